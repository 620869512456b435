/*
 * Checks the figures behind the stock command centre and the screen that shows them. Inline
 * valuation, inventory and waste rows go through stockCcCompute, and its result feeds the
 * attention cards and the healthy percentage. The last test puts known rows into the demo tables,
 * then lets the screen load them and compares its figures and widgets. Two pieces of shared state
 * are in play, the app language source and the demo store, and cleanup resets both.
 */
#include "app/demo/demo_store.h"
#include "app/screens/inventory/stock_command_center_screen.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QRegularExpression>
#include <QTest>

using app::Json;
using app::Rows;
using app::StockCcFigures;

namespace {

// Inline JSON lets a case spell out nulls, numbers held as text and missing keys, which typed rows
// could not show.
Rows sccRows(const char* json)
{
    return app::rowsOf(Json::parse(json));
}

} // namespace

class TestStockCommandCenterScreen : public QObject {
    Q_OBJECT
private slots:
    // A failed QCOMPARE returns from the test at once and skips the reset at its end, so the
    // language source is cleared here as well; otherwise the next test would run in the wrong
    // language.
    void cleanup()
    {
        app::setAppLanguageSource({});
        opstest::leaveDemo();
    }

    // One stock row at a time: which of the counts it lands in.
    void classification_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<int>("tracked");
        QTest::addColumn<int>("out");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("reorder");
        QTest::newRow("min 5, none left: out")
            << QByteArray(R"({"quantity":0,"min_quantity":5})") << 1 << 1 << 0 << 0;
        // As with stock alerts, the minimum itself is low: 5 of 5 counts, 5.01 does not.
        QTest::newRow("min 5, 5 left: low")
            << QByteArray(R"({"quantity":5,"min_quantity":5})") << 1 << 0 << 1 << 0;
        QTest::newRow("min 5, 5.01 left: healthy")
            << QByteArray(R"({"quantity":5.01,"min_quantity":5})") << 1 << 0 << 0 << 0;
        // Differs from stockAlertKind, where -2 with a minimum of 5 is low: here anything at or
        // below 0 is out, and out and low never count the same row.
        QTest::newRow("negative stock: out")
            << QByteArray(R"({"quantity":-2,"min_quantity":5})") << 1 << 1 << 0 << 0;
        QTest::newRow("no minimum: not tracked")
            << QByteArray(R"({"quantity":0,"min_quantity":0})") << 0 << 0 << 0 << 0;
        // A missing quantity is unknown, not 0, so the row is left out of tracked and cannot be
        // out.
        QTest::newRow("no quantity: not tracked") << QByteArray(R"({"min_quantity":5})") << 0 << 0 << 0 << 0;
        // Numbers that arrive as text are still read as numbers: 2 against a minimum of 5 is low.
        QTest::newRow("quantity as text")
            << QByteArray(R"({"quantity":"2","min_quantity":"5"})") << 1 << 0 << 1 << 0;
        // A reorder quantity counts on its own: 90 in stock is far above the minimum of 5, yet
        // reorder is 1. The next case does the same with no stock or minimum at all.
        QTest::newRow("reorder whatever the stock")
            << QByteArray(R"({"quantity":90,"min_quantity":5,"reorder_qty":3})") << 1 << 0 << 0 << 1;
        QTest::newRow("reorder untracked") << QByteArray(R"({"reorder_qty":3})") << 0 << 0 << 0 << 1;
    }
    void classification()
    {
        QFETCH(QByteArray, row);
        QFETCH(int, tracked);
        QFETCH(int, out);
        QFETCH(int, low);
        QFETCH(int, reorder);
        // The arguments are valuation rows, inventory rows, pending transfers, waste rows and
        // unread alerts; only the inventory matters here.
        const StockCcFigures f = app::stockCcCompute({}, { Json::parse(row.toStdString()) }, 0, {}, 0);
        QCOMPARE(f.tracked, tracked);
        QCOMPARE(f.out, out);
        QCOMPARE(f.low, low);
        QCOMPARE(f.reorder, reorder);
    }

    void figuresAndCards()
    {
        Rows inventory;
        // Twelve items are enough to pass both limits on names: eight in the figures and three in
        // the card's subtitle.
        for (int i = 0; i < 12; ++i)
            inventory.push_back(
                Json { { "name", "Item " + std::to_string(i) }, { "quantity", 0 }, { "min_quantity", 2 } });
        const Rows valuation
            = sccRows(R"([{"product_name":"A","total_value":10},{"product_name":null,"total_value":"900"},
            {"product_name":"C","total_value":0},{"product_name":"D","total_value":5},{"total_value":4},
            {"product_name":"F","total_value":3},{"product_name":"G","total_value":2}])");
        StockCcFigures f = app::stockCcCompute(
            valuation, inventory, 1, sccRows(R"([{"cost":120.5},{"cost":null},{}])"), 2);
        QCOMPARE(f.skuCount, 7);
        // 10 + 900 + 0 + 5 + 4 + 3 + 2 = 924, so the value given as the text "900" is part of the
        // sum.
        QCOMPARE(f.stockValue, 924.0);
        QCOMPARE(f.topHoldings.size(), 6);
        // The largest value leads although it stood second in the input, and its null name is
        // shown as a dash.
        QCOMPARE(f.topHoldings.front().first, QStringLiteral("—"));
        QCOMPARE(f.topHoldings.front().second, 900.0);
        QCOMPARE(f.out, 12);
        // The list of names stops at eight while the count above stays at twelve.
        QCOMPARE(f.outNames.size(), 8);
        // A null cost and a missing one both add 0, which leaves 120.5.
        QCOMPARE(f.wasteToday, 120.5);
        // Cards come in a fixed order: out of stock, pending transfers, then alerts. Waste of
        // 120.5 raises no card, and figures that are all zero give an empty list.
        const QList<app::StockCcAttention> cards = app::stockCcAttention(f);
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards[0].title, QStringLiteral("12 item(s) out of stock"));
        QCOMPARE(cards[0].subtitle, QStringLiteral("Item 0, Item 1, Item 2"));
        QCOMPARE(cards[0].screen, QStringLiteral("StockAlertsScreen"));
        QCOMPARE(cards[1].title, QStringLiteral("1 transfer(s) pending"));
        QCOMPARE(cards[2].title, QStringLiteral("2 stock alert(s)"));
        QVERIFY(app::stockCcAttention(StockCcFigures {}).isEmpty());

        StockCcFigures three;
        three.tracked = 3;
        three.out = 1;
        // Two of three tracked items are healthy: 66.67 is rounded to 67, not cut to 66.
        QCOMPARE(app::stockCcHealthyPct(three), 67);
        // With nothing tracked there is no ratio to take, so the result is 100 instead of a
        // division by zero.
        QCOMPARE(app::stockCcHealthyPct(StockCcFigures {}), 100);
        QCOMPARE(app::stockCcHealthyColor(90), app::colmera::success);
        // 75 is the lowest percentage that still gets the warning colour; 74 already falls to
        // danger.
        QCOMPARE(app::stockCcHealthyColor(75), app::colmera::warning);
        QCOMPARE(app::stockCcHealthyColor(74), app::colmera::danger);
    }

    void shortMoney()
    {
        app::setAppLanguageSource([] { return QStringLiteral("en"); });
        // Millions keep one decimal, thousands are shown whole (48200 becomes 48k) and smaller
        // sums are written out.
        QCOMPARE(app::stockCcEgp(12500000), QStringLiteral("EGP 12.5M"));
        QCOMPARE(app::stockCcEgp(48200), QStringLiteral("EGP 48k"));
        QCOMPARE(app::stockCcEgp(950), QStringLiteral("EGP 950"));
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        const QString ar = app::stockCcEgp(2500000);
        QVERIFY(ar.contains(QStringLiteral("ج.م")));
        // Arabic reads "2.5 مليون ج.م": the number, its unit word, then the currency word.
        QVERIFY(ar.contains(QStringLiteral("2.5")) && !ar.contains(QLatin1Char('M')));
        // indexOf compares stored order, which right-to-left display does not change. As it gives
        // -1 for missing text, each strict comparison also proves that the later word is present.
        QVERIFY(ar.indexOf(QStringLiteral("2.5")) < ar.indexOf(QStringLiteral("مليون")));
        QVERIFY(ar.indexOf(QStringLiteral("مليون")) < ar.indexOf(QStringLiteral("ج.م")));
        app::setAppLanguageSource({});
    }

    // Where a row has both names each language shows its own, and an item stocked at two
    // branches is named once.
    void attentionNamesFollowTheLanguage()
    {
        // Lemon appears twice to check that repeats are dropped, and the last row has no English
        // name, so both languages must fall back to the same one.
        const Rows inventory = sccRows(R"([
            {"name":"طماطم","name_en":"Tomato","quantity":0,"min_quantity":2},
            {"name":"ليمون","name_en":"Lemon","quantity":0,"min_quantity":2},
            {"name":"ليمون","name_en":"Lemon","quantity":0,"min_quantity":3},
            {"name":"فاروص","name_en":null,"quantity":0,"min_quantity":2}])");
        app::setAppLanguageSource([] { return QStringLiteral("en"); });
        StockCcFigures f = app::stockCcCompute({}, inventory, 0, {}, 0);
        QCOMPARE(f.outNames.join(QLatin1Char('|')), QStringLiteral("Tomato|Lemon|فاروص"));
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        // The names are picked while the figures are computed, so a change of language shows only
        // after computing again.
        f = app::stockCcCompute({}, inventory, 0, {}, 0);
        QCOMPARE(f.outNames.join(QLatin1Char('|')), QStringLiteral("طماطم|ليمون|فاروص"));
        app::setAppLanguageSource({});
    }

    // The demo network: today's waste counts on the business day the log writes, and
    // unread stock alerts are counted whatever the case of their type.
    void loadsTheNetwork()
    {
        opstest::enterDemo();
        app::DemoTables& t = app::DemoStore::tables();
        const std::string today = app::cairoBusinessToday().toStdString();
        // The waste already in the demo for today is summed before the test adds its own, so the
        // check below holds whatever the demo starts with.
        double expected = 0;
        for (const Json& w : t.rows("waste_log"))
            if (app::rowText(w, "date") == QString::fromStdString(today))
                expected += app::rowNumber(w, "cost");
        t.ensure("waste_log").push_back(Json { { "id", "w-today" }, { "date", today }, { "cost", 250 } });
        // An old entry with a large cost: if the date filter failed, 999 would show up in today's
        // waste.
        t.ensure("waste_log")
            .push_back(Json { { "id", "w-old" }, { "date", "2020-01-01" }, { "cost", 999 } });
        Rows& alerts = t.ensure("alerts");
        // Of the four alerts two count: a1, which has no is_read field and so is unread, and a2.
        // a3 is already read and a4 is not about stock.
        alerts.push_back(Json { { "id", "a1" }, { "type", "LOW_STOCK" } });
        alerts.push_back(Json { { "id", "a2" }, { "type", "stock" }, { "is_read", false } });
        alerts.push_back(Json { { "id", "a3" }, { "type", "stock" }, { "is_read", true } });
        alerts.push_back(Json { { "id", "a4" }, { "type", "maintenance" }, { "is_read", false } });
        // Constructed only after the tables are filled, since its load takes the rows from them.
        app::StockCommandCenterScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        const StockCcFigures& f = s.figures();
        QCOMPARE(f.wasteToday, expected + 250);
        QCOMPARE(f.unreadAlerts, qint64(2));
        QCOMPARE(f.pendingTransfers, qint64(1));
        QVERIFY(f.skuCount > 0);
        QVERIFY(f.out > 0 && f.low > 0 && f.reorder > 0);
        opstest::flushDeletes();
        QCOMPARE(s.findChildren<QWidget*>(QStringLiteral("healthTile")).size(), 8);
        QVERIFY(s.findChildren<QWidget*>(QStringLiteral("attentionCard")).size() >= 4);
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("stockStatus")));
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("topHoldings")));
        // The anchored pattern finds every widget whose object name starts with module_, whatever
        // follows.
        QVERIFY(s.findChildren<QWidget*>(QRegularExpression(QStringLiteral("^module_"))).size() >= 7);
    }
};

QUILLORA_TEST(TestStockCommandCenterScreen)
#include "test_stock_command_center_screen.moc"
