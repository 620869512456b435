/*
 * Checks the cost summary: how fractions, months and money are written, how group percentages are
 * weighted, and what the screen shows for a chosen month and scope. The pure functions are tested
 * with a small set of rows, and the same rows are put into the demo store's "cost_consumption"
 * table for the screen. That table must be filled or cleared before the screen is built, because
 * the screen starts loading by itself. The labels are then found by object name.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/finance/cost_summary_screen.h"
#include "app/utils/format.h"
#include "app/utils/format_costs.h"
#include "app/utils/format_purchasing.h"
#include "app/utils/values.h"

#include <QLabel>
#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;
using app::Rows;

namespace {

// Two rows for February 2026 and one for January. The February figures are chosen so that a
// weighted share, 33.3%, differs from the plain average of 0.30 and 0.50, which is 40%. The first
// row has a food percentage but no food sales.
Rows costSummaryTwoRows()
{
    return { Json { { "id", "c1" }, { "year_month", "2026-02" }, { "branch_label", "Zamalek" },
                 { "brand", "Grill" }, { "total_net", 30000 }, { "total_sales", 100000 },
                 { "total_cost_pct", 0.30 }, { "food_net", 0 }, { "food_sales", 0 },
                 { "food_cost_pct", 0.30 } },
        Json { { "id", "c2" }, { "year_month", "2026-02" }, { "branch_label", "Maadi" }, { "brand", "Olive" },
            { "total_net", 10000 }, { "total_sales", 20000 }, { "total_cost_pct", 0.50 } },
        Json { { "id", "c3" }, { "year_month", "2026-01" }, { "branch_label", "Maadi" }, { "brand", "Olive" },
            { "total_net", 1 }, { "total_sales", 2 }, { "total_cost_pct", 0.5 } } };
}

// A label that is absent and one without text both come back as an empty string.
QString costSummaryLabel(QWidget* w, const char* name)
{
    // Bodies replaced by a rebuild go on the next turn; let them go first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* l = w->findChild<QLabel*>(QLatin1String(name));
    return l ? l->text() : QString();
}

} // namespace

class TestCostSummary : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // Puts the language back after the Arabic test. Doing it here works even when that test
        // stops early at a failed comparison.
        app::setAppLanguageSource({});
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void formats_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("pct");
        QTest::addColumn<bool>("flagged");
        // The limit itself is not flagged: 0.35 passes and 0.351 does not. The input is a
        // fraction, so 1.2 stands for 120%.
        QTest::newRow("exactly 35") << 0.35 << QStringLiteral("35.0%") << false;
        QTest::newRow("just over") << 0.351 << QStringLiteral("35.1%") << true;
        QTest::newRow("above one") << 1.2 << QStringLiteral("120.0%") << true;
        QTest::newRow("zero") << 0.0 << QStringLiteral("0.0%") << false;
        QTest::newRow("rounds half up") << 0.31425 << QStringLiteral("31.4%") << false;
    }
    void formats()
    {
        QFETCH(double, fraction);
        QFETCH(QString, pct);
        QFETCH(bool, flagged);
        QCOMPARE(app::costsPct(fraction), pct);
        QCOMPARE(app::costSummaryFlagged(fraction), flagged);
    }

    void monthTexts()
    {
        QCOMPARE(app::costsMonthLong(QStringLiteral("2025-03")), QStringLiteral("Mar 2025"));
        QCOMPARE(app::costsMonthChip(QStringLiteral("2025-03")), QStringLiteral("Mar 25"));
        QCOMPARE(app::costsMonthLong(QString()), QString());
        // The half is rounded up, from 41249.5 to 41,250. In the next check a tiny negative amount
        // rounds to zero and loses its minus sign.
        QCOMPARE(app::costsMoney0(41249.5), QStringLiteral("41,250"));
        QCOMPARE(app::costsMoney2(-0.004), QStringLiteral("0.00"));
    }

    // Month names follow the language: the month chips and titles, and the purchasing
    // chart's month labels.
    void monthNamesInArabic_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("arabic");
        QTest::newRow("chip") << "chip" << "2025-03" << QStringLiteral("مارس 25");
        QTest::newRow("long") << "long" << "2025-12" << QStringLiteral("ديسمبر 2025");
        QTest::newRow("purchasing") << "purchasing" << "2025-01" << QStringLiteral("يناير 2025");
    }
    void monthNamesInArabic()
    {
        QFETCH(QString, kind);
        QFETCH(QString, month);
        QFETCH(QString, arabic);
        // Formats anew on each call, so the same call gives the English text before the language
        // switch and the Arabic one after it.
        auto shown = [&] {
            if (kind == QLatin1String("chip"))
                return app::costsMonthChip(month);
            if (kind == QLatin1String("long"))
                return app::costsMonthLong(month);
            return app::purchasingMonthLabel(month);
        };
        const QString english = shown();
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        QCOMPARE(shown(), arabic);
        // The part before the first space is the month name. The English text must not contain it,
        // or the switch would have proved nothing; the year reads the same in both.
        QVERIFY(!english.contains(arabic.section(QLatin1Char(' '), 0, 0)));
    }

    void totalIsWeightedBySales()
    {
        Rows rows = costSummaryTwoRows();
        // Dropping January leaves the two February rows: (30000 + 10000) / (100000 + 20000) =
        // 33.3%. The stored percentages play no part in this.
        rows.pop_back();
        QCOMPARE(app::costsPct(app::costSummaryGroupPct(rows, "total_net", "total_sales")),
            QStringLiteral("33.3%"));
        // With zero sales in the group the result is 0 instead of a division by zero.
        QCOMPARE(app::costSummaryGroupPct(rows, "food_net", "food_sales"), 0.0);
        const app::CostSummaryChoices c = app::costSummaryChoicesOf(costSummaryTwoRows());
        // Each choice appears once, although Olive and Maadi occur in two rows. Months run newest
        // first, brands and branches alphabetically.
        QCOMPARE(c.months, (QStringList { QStringLiteral("2026-02"), QStringLiteral("2026-01") }));
        QCOMPARE(c.brands, (QStringList { QStringLiteral("Grill"), QStringLiteral("Olive") }));
        QCOMPARE(c.branches, (QStringList { QStringLiteral("Maadi"), QStringLiteral("Zamalek") }));
    }

    void screenShowsTheNewestMonthAndItsScopes()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        Rows& table = app::DemoStore::tables().ensure("cost_consumption");
        table = costSummaryTwoRows();
        app::CostSummaryScreen screen;
        // Waits for a month as well as for the end of loading, since the checks below depend on
        // the month the screen picks by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading() && !screen.month().isEmpty(), 8000);
        QCOMPARE(screen.month(), QStringLiteral("2026-02"));
        QCOMPARE(screen.rows().size(), std::size_t(2));
        QCOMPARE(app::rowText(screen.rows().front(), "branch_label"), QStringLiteral("Zamalek"));
        QCOMPARE(costSummaryLabel(&screen, "hero"), QStringLiteral("33.3%"));
        QVERIFY(costSummaryLabel(&screen, "heroLine").startsWith(QStringLiteral("2 branches")));
        QCOMPARE(screen.subtitle(), QStringLiteral("All branches · Feb 2026"));
        // findChildren would also return labels of a replaced body that still waits to be deleted,
        // and the counts below would come out too high.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<QLabel*> pills = screen.findChildren<QLabel*>(QStringLiteral("pill"));
        QCOMPARE(pills.size(), 2);
        QCOMPARE(pills.at(0)->text(), QStringLiteral("30.0%"));
        QCOMPARE(pills.at(1)->text(), QStringLiteral("50.0%"));
        // Only the first row has a category share above 0: one chip.
        const QList<QLabel*> chips = screen.findChildren<QLabel*>(QStringLiteral("chip"));
        QCOMPARE(chips.size(), 1);
        // The chip shows the stored food_cost_pct of 0.30, because a share worked out from this
        // row's zero food sales would be 0.
        QCOMPARE(chips.at(0)->text(), QStringLiteral("Food 30.0%"));

        // The text before the colon says what kind of scope it is. Olive leaves the Maadi row for
        // February: 10000 / 20000 = 50.0%.
        screen.setScope(QStringLiteral("brand:Olive"));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        QCOMPARE(screen.rows().size(), std::size_t(1));
        QCOMPARE(costSummaryLabel(&screen, "hero"), QStringLiteral("50.0%"));
        QCOMPARE(screen.subtitle(), QStringLiteral("Olive · Feb 2026"));
        screen.setMonth(QStringLiteral("2026-01"));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        QCOMPARE(screen.rows().size(), std::size_t(1));
    }

    void noRowsAtAll()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::DemoStore::tables().ensure("cost_consumption").clear();
        app::CostSummaryScreen screen;
        // No month gets chosen without rows, so the wait is for the "empty" label instead. The
        // subtitle then ends right after its separator.
        QTRY_VERIFY_WITH_TIMEOUT(
            !screen.loading() && screen.findChild<QLabel*>(QStringLiteral("empty")), 8000);
        QVERIFY(screen.months().isEmpty());
        QCOMPARE(screen.subtitle(), QStringLiteral("All branches · "));
        QCOMPARE(costSummaryLabel(&screen, "empty"), QStringLiteral("No data for this selection"));
    }
};

QUILLORA_TEST(TestCostSummary)
#include "test_cost_summary.moc"
