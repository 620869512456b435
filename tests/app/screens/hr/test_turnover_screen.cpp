/*
 * Checks how exit rows become turnover figures, first through free functions on rows built in
 * memory, then through the whole screen on the demo backend. The function tests cover rounding,
 * the default period, filters, options, branch groups and leaver names, and need no backend. The
 * screen test switches demo mode on itself, waits for the first load, changes the filters and
 * loads again. Cleanup puts the clock back after each test and leaves demo mode if a test entered
 * it.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/hr/turnover_screen.h"
#include "app/utils/values.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::Json;
using testsupport::waitTask;

namespace {

// The number defaults to null, so a row made without it has no link to the roster. Tests that only
// count, filter or group leave it out.
Json turnoverExit(const char* date, const char* reason, const char* branch, Json number = nullptr)
{
    return Json { { "ter_date", date }, { "ter_reason", reason }, { "branch_name", branch },
        { "ihalvern_id", number } };
}

} // namespace

class TestTurnoverScreen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this by name after every test function and every data row, so the demo check
    // lets the in-memory tests through without touching a backend they never set up.
    void cleanup()
    {
        testsupport::pinDefaultClock();
        if (app::AppConfig::isDemo()) {
            // Leaving demo mode is waited for before the backend goes, the reverse of the set-up
            // order in screenLoadsAndReloads.
            waitTask(app::AppState::instance().exitDemo());
            testsupport::leaveDemoBackend();
        }
    }

    // Each share is rounded on its own, halves up, so the two may add to 99 or 101.
    void percentages_data()
    {
        QTest::addColumn<int>("resign");
        QTest::addColumn<int>("term");
        QTest::addColumn<int>("resignPct");
        QTest::addColumn<int>("termPct");
        QTest::newRow("1 and 2") << 1 << 2 << 33 << 67;
        // 1 of 8 is 12.5 and 7 of 8 is 87.5; both go up, giving 13 and 88, which add to 101.
        QTest::newRow("1 and 7") << 1 << 7 << 13 << 88;
        QTest::newRow("1 and 1") << 1 << 1 << 50 << 50;
        // With no leavers there is nothing to divide by, and both shares must read 0.
        QTest::newRow("none") << 0 << 0 << 0 << 0;
    }
    void percentages()
    {
        QFETCH(int, resign);
        QFETCH(int, term);
        app::Rows rows;
        for (int i = 0; i < resign; ++i)
            rows.push_back(turnoverExit("2025-03-01", "resignation", "Marina"));
        for (int i = 0; i < term; ++i)
            rows.push_back(turnoverExit("2025-03-02", "termination", "Marina"));
        const app::TurnoverFigures f = app::turnoverFigures(rows);
        QCOMPARE(f.leavers, resign + term);
        QTEST(f.resignationPct, "resignPct");
        QTEST(f.terminationPct, "termPct");
        // The amber part equals the rounded percentage, not the raw share: 1 of 3 gives 33 parts.
        QCOMPARE(f.amberParts, f.resignationPct);
    }

    // The previous calendar month of the device's date; its year when it has exits.
    void defaultPeriod_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QList<int>>("years");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::newRow("March") << QDate(2026, 3, 10) << QList<int> { 2026, 2025 } << 2026 << 2;
        // The month before January is December of the year before, so both the month and the year
        // step back.
        QTest::newRow("January, last year has exits")
            << QDate(2026, 1, 15) << QList<int> { 2026, 2025 } << 2025 << 12;
        // The wanted year, 2025, has no exits, so the newest year in the list is used, while the
        // month stays 12.
        QTest::newRow("January, only older years")
            << QDate(2026, 1, 15) << QList<int> { 2024, 2023 } << 2024 << 12;
        // An empty list leaves no year to fall back on; the year is then today's own, 2026, and
        // not the previous month's.
        QTest::newRow("no exits at all") << QDate(2026, 1, 15) << QList<int> {} << 2026 << 12;
    }
    void defaultPeriod()
    {
        QFETCH(QDate, today);
        QFETCH(QList<int>, years);
        const auto [year, month] = app::turnoverDefaultPeriod(today, years);
        QTEST(year, "year");
        QTEST(month, "month");
    }

    // Exact reasons and non-blank branches only; malformed dates give year 0 and no option.
    void filtersAndOptions()
    {
        const app::Rows rows { turnoverExit("2025-03-05", "resignation", " Marina "),
            turnoverExit("2025-03-09", "Resignation", "Marina"),
            turnoverExit("2025-04-01", "termination", "  "), turnoverExit("25-3", "termination", "Downtown"),
            turnoverExit("2024-11-30", "termination", "Downtown") };
        // Years come newest first and without repeats; the malformed date adds no 0 to the list.
        QCOMPARE(app::turnoverYearOptions(rows), (QList<int> { 2025, 2024 }));
        QCOMPARE(app::turnoverBranchOptions(rows), (QStringList { "Downtown", "Marina" }));
        QCOMPARE(app::turnoverYearOf(rows[3]), 0);
        app::TurnoverFilters f;
        f.branches = { QStringLiteral("Marina"), QStringLiteral("Downtown") };
        f.year = 2025;
        // Only the first row passes: its branch matches once the blanks are trimmed. The second
        // has a capital in its reason, the third a blank branch, the fourth year 0 and the last
        // year 2024.
        QCOMPARE(app::turnoverFiltered(rows, f).size(), std::size_t(1));
        f.month = 4;
        QVERIFY(app::turnoverFiltered(rows, f).empty());
        // The monthly counts ignore the month filter: April is still selected, yet the one March
        // exit shows at index 2, as months are counted from 0 here.
        const std::array<int, 12> monthly = app::turnoverMonthly(rows, f);
        QCOMPARE(monthly[2], 1);
        QCOMPARE(std::accumulate(monthly.begin(), monthly.end(), 0), 1);
        QCOMPARE(app::turnoverPeriodText(2025, 3), QStringLiteral("Mar 2025"));
        QCOMPARE(app::turnoverPeriodText(2025, std::nullopt), QStringLiteral("2025"));

        const app::Rows byBranch { turnoverExit("2025-01-05", "termination", "Downtown"),
            turnoverExit("2025-02-05", "resignation", "Marina"),
            turnoverExit("2025-03-05", "termination", "Marina"),
            turnoverExit("2025-01-25", "termination", "Downtown"),
            turnoverExit("2025-01-09", "resignation", "City Walk") };
        // Groups are ordered by size, largest first: Downtown and Marina have 2 exits each, City
        // Walk has 1.
        const auto groups = app::turnoverByBranch(byBranch);
        QCOMPARE(groups.size(), std::size_t(3));
        QCOMPARE(groups[0].name, QStringLiteral("Downtown")); // tie with Marina: first seen first
        QCOMPARE(groups[0].resignations, 0);
        // Inside a group the newest exit comes first, so January 25 stands before January 5
        // although it was added later.
        QCOMPARE(app::rowText(groups[0].rows.front(), "ter_date"), QStringLiteral("2025-01-25"));
        QCOMPARE(groups[2].name, QStringLiteral("City Walk"));
    }

    void leaverNames()
    {
        const app::Rows people { Json { { "ihalvern_id", 7 }, { "name", "  " }, { "name_ar", "سارة" } },
            Json { { "ihalvern_id", 8.0 }, { "name", nullptr }, { "name_ar", "" } } };
        const auto index = app::turnoverEmployeeIndex(people);
        // A name of blanks counts as no name, so the Arabic one is used.
        QCOMPARE(app::turnoverLeaverName(Json { { "ihalvern_id", 7 } }, index), QStringLiteral("سارة"));
        // Number 8 is on the roster but has neither name, so it reads like a leaver who is not
        // there at all.
        QCOMPARE(app::turnoverLeaverName(Json { { "ihalvern_id", 8 } }, index),
            QStringLiteral("Unknown employee"));
        QCOMPARE(app::turnoverLeaverName(Json { { "ihalvern_id", "x" } }, index),
            QStringLiteral("Unknown employee"));
        // A number held as text is an error in the roster, while in an exit row, as just above, it
        // only leaves the leaver unnamed.
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error, app::turnoverEmployeeIndex({ Json { { "ihalvern_id", "12" } } }));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, app::turnoverHires(Json { { "yr", 2025 } }));
        // Null hires mean an empty result; an object where a list belongs throws.
        QCOMPARE(app::turnoverHires(nullptr).size(), std::size_t(0));
    }

    // Through the demo backend: the default period, every roster match named, and a
    // reload that puts branches, year and month back while the reasons stay.
    void screenLoadsAndReloads()
    {
        // The backend has to be in place before demo mode is entered, and both before the screen
        // is built, because the screen loads from them.
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
        QWidget window;
        window.resize(900, 900);
        auto* screen = new app::TurnoverScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(screen->filters().year, 2026);
        QCOMPARE(screen->filters().month, std::optional<int>(2));
        QVERIFY(screen->subtitle().endsWith(QStringLiteral(" leavers · Feb 2026")));
        // After a load all branches are selected, so the two sizes agree.
        QCOMPARE(screen->filters().branches.size(), screen->branchOptions().size());
        QVERIFY(screen->hiresOfYear() > 0);
        // Every employee carrying an old number is indexed, so only leavers missing from
        // the roster read "Unknown employee".
        int numbered = 0;
        for (const Json& e : app::DemoStore::tables().rows("employees"))
            numbered += app::rowField(e, "ihalvern_id").is_null() ? 0 : 1;
        QCOMPARE(int(screen->employeesByNumber().size()), numbered);
        for (const Json& r : screen->exitRows()) {
            const bool known = screen->employeesByNumber().contains(app::toNum(app::rowField(r, "ihalvern_id")));
            QCOMPARE(
                app::turnoverLeaverName(r, screen->employeesByNumber()) != QLatin1String("Unknown employee"),
                known);
        }

        // Both reasons start selected, so this toggle takes termination out and leaves resignation
        // alone, which the last check expects to survive the reload.
        screen->_toggleReason(QStringLiteral("termination"));
        screen->filters().branches.clear();
        screen->filters().year = 2025;
        screen->_tapMonth(2); // the selected month again: all months
        QVERIFY(!screen->filters().month);
        // No selected branch means no leavers, not a filter that lets everything through.
        QVERIFY(screen->subtitle().startsWith(QStringLiteral("0 leavers · ")));
        waitTask(screen->_load());
        QCOMPARE(screen->filters().year, 2026);
        QCOMPARE(screen->filters().month, std::optional<int>(2));
        QCOMPARE(screen->filters().branches.size(), screen->branchOptions().size());
        QCOMPARE(screen->filters().reasons, QSet<QString> { QStringLiteral("resignation") });
    }
};

QUILLORA_TEST(TestTurnoverScreen)
#include "test_turnover_screen.moc"
