/*
 * Checks how stock rows are classed as out, low or no alert, how alert rows become a draft
 * purchase order, and how the screen writes such drafts to the demo store. The rule tests call
 * free functions on inline JSON. The screen tests enter the demo, construct the screen and wait
 * for loading to end before they read its lists or look for its widgets. The demo tables are
 * shared state, so the demo is left after each test function, including one that stopped at a
 * failed check.
 */
#include "app/demo/demo_store.h"
#include "app/screens/inventory/stock_alerts_screen.h"
#include "app/utils/values.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::Rows;
using app::StockAlertKind;

// QTest columns go through Qt's meta-type system, so the enum is declared to it here, at global
// scope as the macro requires.
Q_DECLARE_METATYPE(app::StockAlertKind)

class TestStockAlertsScreen : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { opstest::leaveDemo(); }

    void kinds_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<StockAlertKind>("kind");
        // A minimum of 0, like a null one below, means no alert is wanted, even with nothing on
        // the shelf.
        QTest::newRow("0 with min 0")
            << QByteArray(R"({"current_stock":0,"minimum_stock":0})") << StockAlertKind::none;
        QTest::newRow("0 with min null")
            << QByteArray(R"({"current_stock":0,"minimum_stock":null})") << StockAlertKind::none;
        QTest::newRow("0 with min 5")
            << QByteArray(R"({"current_stock":0,"minimum_stock":5})") << StockAlertKind::out;
        // Only a stock of exactly 0 counts as out in these cases; -2 is at or under the minimum of
        // 5 and comes out as low.
        QTest::newRow("-2 with min 5")
            << QByteArray(R"({"current_stock":-2,"minimum_stock":5})") << StockAlertKind::low;
        // A null stock is unknown rather than 0, so it raises nothing.
        QTest::newRow("no stock figure")
            << QByteArray(R"({"current_stock":null,"minimum_stock":5})") << StockAlertKind::none;
        // The low bound includes the minimum itself: 5 of 5 is low, 5.01 is not.
        QTest::newRow("5 with min 5")
            << QByteArray(R"({"current_stock":5,"minimum_stock":5})") << StockAlertKind::low;
        QTest::newRow("5.01 with min 5")
            << QByteArray(R"({"current_stock":5.01,"minimum_stock":5})") << StockAlertKind::none;
    }
    void kinds()
    {
        QFETCH(QByteArray, row);
        QFETCH(StockAlertKind, kind);
        QCOMPARE(app::stockAlertKind(Json::parse(row.toStdString())), kind);
    }

    void draftOrder()
    {
        // The second row has null fields and the third has no name at all, which drives the
        // fallbacks checked below.
        const Rows alerts
            = app::rowsOf(Json::parse(R"([{"name_en":"Flour","name":"دقيق","minimum_stock":5,"unit":"kg"},
            {"name_en":null,"name":"كمون","minimum_stock":1.5,"unit":null},{"minimum_stock":2,"unit":"L"}])"));
        const app::PurchaseOrderDraft d = app::stockAlertDraft(alerts);
        QCOMPARE(d.category, QStringLiteral("warehouse"));
        QCOMPARE(d.status, QStringLiteral("draft"));
        QCOMPARE(d.notes, QStringLiteral("Auto-generated from low stock alert"));
        QCOMPARE(d.lines.size(), 3);
        QCOMPARE(d.lines[0].itemName, QStringLiteral("Flour"));
        // The draft orders twice the minimum: 5 gives 10 here and 1.5 gives 3 on the next line.
        QCOMPARE(d.lines[0].quantity, 10.0);
        QCOMPARE(d.lines[1].itemName, QStringLiteral("كمون"));
        QCOMPARE(d.lines[1].unit, QStringLiteral("kg"));
        QCOMPARE(d.lines[1].quantity, 3.0);
        QCOMPARE(d.lines[2].itemName, QStringLiteral("Unknown"));
        QCOMPARE(d.lines[2].notes, QStringLiteral("Low stock alert"));
    }

    // Two presses write two drafts with the same lines and different numbers; the
    // alerts stay on screen.
    void createsDrafts()
    {
        opstest::enterDemo();
        app::StockAlertsScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        QVERIFY(!s.outOfStock().empty());
        QVERIFY(!s.lowStock().empty());
        // Out of stock first, each list in ascending stock order.
        for (std::size_t i = 1; i < s.lowStock().size(); ++i)
            QVERIFY(
                app::rowNumber(s.lowStock()[i - 1], "current_stock") <= app::rowNumber(s.lowStock()[i], "current_stock"));
        // findChild also returns children whose deleteLater is still pending, so those are cleared
        // before any lookup.
        opstest::flushDeletes();
        auto* button = s.findChild<QPushButton*>(QStringLiteral("createPoButton"));
        QVERIFY(button);
        const std::size_t alerts = s.outOfStock().size() + s.lowStock().size();
        QVERIFY(button->text().contains(QString::number(alerts) + QStringLiteral(" items)")));
        // A separate copy of both lists, out of stock first, so the same input can be handed over
        // twice whatever the screen does with its own rows.
        Rows all = s.outOfStock();
        all.insert(all.end(), s.lowStock().begin(), s.lowStock().end());
        // A spy records only what is emitted after it is made, so it has to exist before the first
        // order.
        QSignalSpy done(&s, &app::StockAlertsScreen::orderDone);
        testsupport::waitTask(s._createPO(all));
        const app::PurchaseOrderWritten first = s.lastOrder();
        QCOMPARE(done.takeFirst().at(0).toString(), QStringLiteral("PO created: ") + first.number);
        testsupport::waitTask(s._createPO(all));
        const app::PurchaseOrderWritten second = s.lastOrder();
        QVERIFY(first.number != second.number);
        // Counting by the second order's id shows that its lines hang on their own header: one
        // line per alert, not twice as many under a shared id.
        int lines = 0;
        for (const Json& r : app::DemoStore::tables().rows("po_items"))
            lines += app::rowText(r, "po_id") == second.id ? 1 : 0;
        QCOMPARE(std::size_t(lines), alerts);
        for (const Json& r : app::DemoStore::tables().rows("purchase_orders"))
            if (app::rowText(r, "id") == first.id)
                QCOMPARE(app::rowText(r, "category"), QStringLiteral("warehouse"));
        QVERIFY(!s.creating());
        QCOMPARE(s.outOfStock().size() + s.lowStock().size(), alerts);
    }

    void noAlerts()
    {
        opstest::enterDemo();
        // Zero minimums switch every alert off. They are written before the screen is constructed,
        // because it loads its rows from these tables.
        for (Json& r : app::DemoStore::tables().ensure("inventory"))
            r["minimum_stock"] = 0;
        app::StockAlertsScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        opstest::flushDeletes();
        QVERIFY(!s.findChild<QPushButton*>(QStringLiteral("createPoButton")));
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("allHealthy")));
    }
};

QUILLORA_TEST(TestStockAlertsScreen)
#include "test_stock_alerts_screen.moc"
