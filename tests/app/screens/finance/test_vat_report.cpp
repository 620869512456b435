/*
 * Checks the VAT figures, first from literal rows and then through the screen over seeded demo
 * tables. Both tests are built to reach the same totals, 105,000 revenue, 14,000 output and 5,600
 * input VAT, so a difference in the second points to loading and not to arithmetic. The seed adds
 * rows that must be left out by date or by movement type. Each change of range or branch starts a
 * reload that has to finish before the figures are read.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/finance/vat_screen.h"
#include "app/utils/format_costs.h"
#include "app/utils/values.h"

#include <QComboBox>
#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;
using app::Rows;

namespace {

// 1,250 sales rows over January and February 2026 (amount 100,000, discount 5,000 in
// all), one row outside the range and 2,500 purchase receipts of 16 each (40,000), more
// than one page and more than the old 2,000-row cap, beside movements of other types.
void vatReportSeed()
{
    // Both tables are emptied first, so that the totals depend on these rows alone. Call this
    // after entering demo mode and before building the screen, as the test does.
    app::DemoTables& t = app::DemoStore::tables();
    Rows& sales = t.ensure("sales");
    sales.clear();
    for (int k = 0; k < 1250; ++k) {
        // The first 500 rows fall in January and the other 750 in February. Days run from 1 to 28,
        // so each date exists in both months.
        const QString date = k < 500 ? QStringLiteral("2026-01-%1").arg(1 + k % 28, 2, 10, QLatin1Char('0'))
                                     : QStringLiteral("2026-02-%1").arg(1 + k % 28, 2, 10, QLatin1Char('0'));
        sales.push_back(
            Json { { "id", QStringLiteral("vs-%1").arg(k, 5, 10, QLatin1Char('0')).toStdString() },
                { "branch_id", k % 2 ? "b-east" : "b-west" }, { "date", date.toStdString() },
                { "amount", 80 }, { "discount_amount", "4" } });
    }
    // Dated one day after the range ends and given to b-east, so neither the branch filter nor a
    // loose end date would hide it.
    sales.push_back(Json {
        { "id", "vs-out" }, { "branch_id", "b-east" }, { "date", "2026-03-01" }, { "amount", 999999 } });
    Rows& moves = t.ensure("inventory_movements");
    moves.clear();
    for (int k = 0; k < 2500; ++k)
        moves.push_back(
            Json { { "id", QStringLiteral("vm-%1").arg(k, 5, 10, QLatin1Char('0')).toStdString() },
                { "branch_id", k % 2 ? "b-east" : "b-west" }, { "movement_type", "purchase_receipt" },
                { "total_value", 16 }, { "movement_date", "2026-02-10" } });
    // Has a date and branch that pass the filters; only its type keeps the 50,000 out of the input
    // VAT.
    moves.push_back(Json { { "id", "vm-waste" }, { "branch_id", "b-east" }, { "movement_type", "waste" },
        { "total_value", 50000 }, { "movement_date", "2026-02-10" } });
}

} // namespace

class TestVatReport : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    // Leaves demo mode only if the test entered it, which figuresOfTheRange does not.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void figuresOfTheRange()
    {
        // Revenue adds the discount back, 100000 + 5000, while output VAT is 14% of the amounts
        // alone, 14000. The last row has a date without a month and must not create a third
        // monthly entry.
        const Rows sales { Json {
                               { "date", "2026-01-05" }, { "amount", 60000 }, { "discount_amount", 3000 } },
            Json { { "date", "2026-02-01" }, { "amount", "40000" }, { "discount_amount", 2000 } },
            Json { { "date", "26" }, { "amount", 0 } } };
        // A null value counts as nothing: 25000 + 15000 at 14% makes 5600.
        const Rows purchases { Json { { "total_value", 25000 } }, Json { { "total_value", 15000 } },
            Json { { "total_value", nullptr } } };
        const app::VatFigures f = app::vatFiguresOf(sales, purchases);
        QCOMPARE(app::costsMoney2(f.revenue), QStringLiteral("105,000.00"));
        QCOMPARE(app::costsMoney2(f.outputVat), QStringLiteral("14,000.00"));
        QCOMPARE(app::costsMoney2(f.inputVat), QStringLiteral("5,600.00"));
        QCOMPARE(app::costsMoney2(f.net()), QStringLiteral("8,400.00"));
        QCOMPARE(f.monthly.size(), 2);
        QCOMPARE(f.monthly.at(0).month, QStringLiteral("2026-01"));
        QCOMPARE(f.monthly.at(0).revenue, 63000.0);
        QCOMPARE(f.monthly.at(1).month, QStringLiteral("2026-02"));
        // The months have to add up to the total: 60000 and 40000 at 14% give 8400 and 5600.
        QCOMPARE(
            app::costsMoney2(f.monthly.at(0).vatOut + f.monthly.at(1).vatOut), QStringLiteral("14,000.00"));
        // Input above output: a negative net position keeps its sign.
        const app::VatFigures loss = app::vatFiguresOf({}, purchases);
        QCOMPARE(app::costsMoney2(loss.net()), QStringLiteral("-5,600.00"));
    }

    void readsEveryPageOfBothTablesAndFiltersTheBranch()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        vatReportSeed();
        app::VatScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        // The last day is included: the seed has rows on 28 February, and the totals below need
        // them.
        screen.setRange(QDate(2026, 1, 1), QDate(2026, 2, 28));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        const app::VatFigures& f = screen.figures();
        QCOMPARE(app::costsMoney2(f.revenue), QStringLiteral("105,000.00"));
        QCOMPARE(app::costsMoney2(f.outputVat), QStringLiteral("14,000.00"));
        QCOMPARE(app::costsMoney2(f.inputVat), QStringLiteral("5,600.00"));
        QCOMPARE(app::costsMoney2(f.net()), QStringLiteral("8,400.00"));
        QCOMPARE(f.monthly.size(), 2);
        // January holds 500 rows of 80 plus a discount of 4, so 84 each.
        QCOMPARE(f.monthly.at(0).revenue, 500 * 84.0);

        screen.setBranch(QStringLiteral("b-east"));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        // Odd k went to b-east, half of each table: 625 sales make 7000 output VAT and 1250
        // receipts make 2800 input VAT.
        QCOMPARE(screen.figures().outputVat, 625 * 80 * app::kVatRate);
        QCOMPARE(screen.figures().inputVat, 1250 * 16 * app::kVatRate);
        // No branch means all branches, so the full total has to come back.
        screen.setBranch(std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        QCOMPARE(app::costsMoney2(screen.figures().outputVat), QStringLiteral("14,000.00"));
    }
};

QUILLORA_TEST(TestVatReport)
#include "test_vat_report.moc"
