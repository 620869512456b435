/*
 * Drives the report screen, its branch sheet, its export and the drill sheet through real widgets.
 * Most tests hand the screen a fake report whose run function records its calls and returns rows
 * the test chose, so reloads can be counted; two tests go through the demo backend instead. Loads
 * are coroutines, so a test starts an action, lets the event loop run until the load has ended and
 * reads the state afterwards. AppState, preferences, timings and the export runner are shared by
 * the process, and init and cleanup bring them back to a known state.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/core/widgets/qc_kit.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/reports/report_data.h"
#include "app/reports/report_prefs.h"
#include "app/reports/report_screen.h"
#include "app/reports/report_table.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/overlay.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <qcorotimer.h>

using app::ColType;
using app::DatePreset;
using app::FilterKind;
using app::Json;
using app::ReportColumn;
using app::ReportFilters;
using app::ReportResult;
using app::ReportScreen;
using app::ReportSpec;
using app::ReportView;
using app::Rows;
using app::TotalMode;

namespace {

// A report over rows the test holds; counts its runs and remembers their arguments.
struct FakeReport {
    Rows rows;
    // Counted when a run starts, so slow and failing runs are included.
    int runs = 0;
    QList<ReportFilters> filters;
    QList<int> pages;
    // Read together with fail when a run starts; changing either one later affects the following
    // runs, not one that is already sleeping.
    int delayMs = 0;
    bool fail = false;
    // When set, a run makes up numbered rows for the requested page and ignores the rows above.
    std::optional<int> totalCount;
    // Copied into the spec by fakeSpec and read again by each run, so it has to be set before the
    // spec is made or the two will differ.
    int pageSize = 50;
};

// The run function shares ownership of the fake report, so a test can change rows, delay or
// failure after the screen is built and see it in the next load.
ReportSpec fakeSpec(std::shared_ptr<FakeReport> r, app::FilterSet kinds, bool serverPaged = false)
{
    ReportSpec s;
    s.id = QStringLiteral("fake");
    s.group = QStringLiteral("performance");
    s.title = QStringLiteral("Fake Report");
    s.description = QStringLiteral("Rows for tests.");
    s.filters = std::move(kinds);
    s.defaultPreset = DatePreset::last7;
    // The last flag of the cost column keeps it out of the simple view; just the accountant view
    // shows it.
    s.columns = { ReportColumn { "name", "Name" },
        ReportColumn { "amount", "Amount", ColType::money, TotalMode::sum },
        ReportColumn { "cost", "Cost", ColType::money, TotalMode::sum, true } };
    // The first option is also the sort a screen opens with when the report has a sort filter.
    s.sortOptions = { { "amount", "Amount" }, { "name", "Name" } };
    s.serverPaged = serverPaged;
    s.pageSize = r->pageSize;
    // A coroutine lambda reaches its captures through the lambda object, so the spec's function
    // must outlive a run that is suspended.
    s.run = [r](const ReportFilters& f, ReportView, int page) -> QCoro::Task<ReportResult> {
        // The filters come in by reference and the caller's object may be gone after the sleep, so
        // they are copied before the first suspension.
        const ReportFilters mine = f;
        ++r->runs;
        r->filters << mine;
        r->pages << page;
        const int delay = r->delayMs;
        const bool fail = r->fail;
        if (delay > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
        if (fail)
            throw std::runtime_error("boom");
        ReportResult out;
        // The second figure carries the same accountant flag as the cost column, so the simple
        // view shows one figure and the accountant view two.
        out.kpis = { app::ReportKpi { "Total", "1" },
            app::ReportKpi { "Cost", "2", std::nullopt, std::nullopt, true } };
        if (r->totalCount) {
            // Pages count from zero. Page 2 with 100 rows per page and 230 in total starts at 200
            // and stops at 229, giving 30 rows.
            const int first = page * r->pageSize;
            for (int i = first; i < std::min(*r->totalCount, first + r->pageSize); ++i)
                out.rows.push_back(Json { { "name", "n" + std::to_string(i) }, { "amount", i } });
            out.totalCount = r->totalCount;
        } else {
            out.rows = r->rows;
        }
        out.notes = { QStringLiteral("A caveat.") };
        co_return out;
    };
    return s;
}

Rows threeRows()
{
    // The rows are in neither name nor amount order, so a sort is visible. Two names begin with
    // "Za" for the search tests, and one cost is null.
    return { Json { { "name", "Zamalek" }, { "amount", 300 }, { "cost", 10 } },
        Json { { "name", "Maadi" }, { "amount", 100 }, { "cost", 5 } },
        Json { { "name", "Zayed" }, { "amount", 200 }, { "cost", nullptr } } };
}

// Taps the tap target inside w through its press layer.
void tapOn(QWidget* w)
{
    // The widget may itself be the tap target or merely contain one; in the second case the first
    // one found inside is used.
    auto* tap = qobject_cast<core::Tappable*>(w);
    if (!tap)
        tap = w->findChild<core::Tappable*>();
    QVERIFY(tap);
    QVERIFY(QTest::qWaitFor([&] { return tap->isVisible(); }, 1000)); // shown once the layout ran
    const QPoint at = tap->rect().center();
    // QTest sends the click straight to the widget it is given, without looking for a child under
    // the point. The topmost child is therefore looked up here and the point is mapped into its
    // coordinates.
    QWidget* layer = tap->childAt(at);
    QTest::mouseClick(layer ? layer : tap, Qt::LeftButton, {}, layer ? layer->mapFrom(tap, at) : at);
}

bool waitLoaded(ReportScreen& s)
{
    // Returns at once when no load is running, so it has to be called after the load has begun.
    // Where the start may lag behind the action, the tests first wait for another sign, such as
    // the run count.
    return QTest::qWaitFor([&] { return !s.loading(); }, 5000);
}

QStringList columnKeys(const std::vector<ReportColumn>& cols)
{
    // Keys in column order let one comparison check both which columns there are and how they are
    // arranged.
    QStringList out;
    for (const auto& c : cols)
        out << c.key;
    return out;
}

} // namespace

class TestReportScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        // The search pause is cut to 20 ms so that tests needn't sit through the real one. The
        // value is shared by all screens, hence the reset in cleanup.
        ReportScreen::timings().searchDebounceMs = 20;
        app::reportExportRunner() = {};
    }
    void cleanup()
    {
        // The demo session is left while its backend is still installed; the backend is taken away
        // afterwards.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        app::reportExportRunner() = {};
        ReportScreen::timings() = {};
        // The empty store has to be in place before loadLocal, which makes AppState read its
        // settings again. The other way round it would pick up what the test saved, such as the
        // single allowed branch.
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        app::AppState::instance().loadLocal();
    }

    void opensOnTheDefaultPresetThroughTheDemoBackend()
    {
        // The backend is installed first, so that entering the demo already talks to it.
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        ReportSpec spec;
        spec.id = QStringLiteral("demo_daily");
        spec.title = QStringLiteral("Daily Sales");
        spec.filters = { FilterKind::dates, FilterKind::branches };
        spec.defaultPreset = DatePreset::last30;
        spec.columns
            = { ReportColumn { "date", "Date", ColType::date }, ReportColumn { "branch_name", "Branch" } };
        // Goes through the real repository call, so this test covers the way from the filters to
        // the backend and back to the rows.
        spec.run = [](const ReportFilters& f, ReportView, int) -> QCoro::Task<ReportResult> {
            Rows rows = co_await app::ReportRepo::salesDaily(f);
            ReportResult r;
            r.rows = std::move(rows);
            co_return r;
        };
        ReportScreen s(spec);
        QVERIFY(waitLoaded(s));
        QVERIFY(!s.error());
        // The last 30 days count the pinned day, 10 March, and so begin on 9 February.
        QCOMPARE(s.filters().from, QStringLiteral("2026-02-09"));
        QCOMPARE(s.filters().to, QStringLiteral("2026-03-10"));
        QVERIFY(!s.result()->rows.empty());
        // The branch list arrives by a load of its own, which may end after the report's, so it
        // gets a separate wait.
        QVERIFY(QTest::qWaitFor([&] { return !s.branchOptions().isEmpty(); }, 3000));
        QVERIFY(s.chipTexts().contains(QStringLiteral("All branches")));
        // Opening a screen is enough to put its report among the recent ones.
        QCOMPARE(testsupport::waitTask(app::ReportPrefs::recents()), QStringList({ "demo_daily" }));
    }

    // A report page shows one ⓘ, its metric definitions, in help mode too: the top bar's
    // page help, keyed by the title, opened the manual daily-sales form's help on the
    // "Daily Sales" report.
    void oneInfoButtonOnAReport()
    {
        // Help mode is switched on before the screen is built, so a top bar that adds its button
        // during construction would be caught too.
        app::AppState::instance().setHelpMode(true);
        auto r = std::make_shared<FakeReport>();
        r->rows = threeRows();
        ReportSpec spec = fakeSpec(r, { FilterKind::dates });
        spec.title = QStringLiteral("Daily Sales");
        ReportScreen s(spec);
        s.resize(1200, 800);
        s.show();
        QVERIFY(waitLoaded(s));
        auto* bar = s.findChild<app::TopBarFrame*>(QStringLiteral("reportTopBar"));
        QVERIFY(bar);
        QVERIFY(!bar->hasInfoButton());
        QVERIFY(s.findChild<QToolButton*>(QStringLiteral("definitionsButton")));
        // Help mode lives in the shared AppState, so it is switched off again for the tests that
        // follow.
        app::AppState::instance().setHelpMode(false);
    }

    // In Arabic every fixed text of the screen reads in Arabic: the date chips, the view
    // switch, the ranking chip, the title, the figure labels and the "/ day" caption.
    void arabicScreenHasNoEnglishFixedTexts()
    {
        // Set before the screen exists, so texts made during construction are covered as well.
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        auto r = std::make_shared<FakeReport>();
        r->rows = threeRows();
        ReportSpec spec = fakeSpec(r, { FilterKind::dates, FilterKind::sort });
        spec.title = QStringLiteral("Daily Sales");
        // Replaces the fake run to get a figure with a caption. Its label is given in English and
        // has to be translated on the way to the screen, while the report translates the word in
        // the caption itself.
        spec.run = [](const ReportFilters&, ReportView, int) -> QCoro::Task<ReportResult> {
            ReportResult out;
            out.kpis
                = { app::ReportKpi { "Average check", "1", QStringLiteral("EGP 5 / ") + app::tl("day") } };
            out.rows = threeRows();
            co_return out;
        };
        ReportScreen s(spec);
        s.resize(1400, 900);
        s.show();
        QVERIFY(waitLoaded(s));
        QStringList shown;
        // Fixed texts sit in three kinds of widgets, so all three are gathered. The separator
        // keeps the end of one text and the start of the next from forming a phrase that isn't on
        // the screen.
        for (auto* t : s.findChildren<platform::ui::TextBlock*>())
            shown << t->text();
        for (auto* b : s.findChildren<QAbstractButton*>())
            shown << b->text();
        for (auto* l : s.findChildren<QLabel*>())
            shown << l->text();
        const QString all = shown.join(QLatin1Char('|'));
        for (const char* english : { "Last 7 days", "Custom", "Simple", "Accountant", "Rank by",
                 "Daily Sales", "Average check", "/ day" })
            QVERIFY2(!all.contains(QString::fromUtf8(english)), english);
        // The absence of English would also hold on an empty screen; finding the Arabic texts
        // shows that they were really there.
        for (const char* arabic : { "آخر 7 أيام", "مخصص", "مبسّط", "محاسبي", "الترتيب حسب", "المبيعات اليومية",
                 "متوسط الفاتورة", "/ يوم" })
            QVERIFY2(all.contains(QString::fromUtf8(arabic)), arabic);
    }

    void pickerBoundsFollowTheBusinessDay()
    {
        // The last day to pick is the business day itself. The first stays at 1 January 2020 for
        // 2026 and 2031, but a business day in 2022 moves it back to 1 January 2019.
        QCOMPARE(app::reportPickerBounds(QDate(2026, 3, 10)),
            std::make_pair(QDate(2020, 1, 1), QDate(2026, 3, 10)));
        QCOMPARE(app::reportPickerBounds(QDate(2031, 1, 1)).first, QDate(2020, 1, 1));
        QCOMPARE(app::reportPickerBounds(QDate(2022, 6, 1)).first, QDate(2019, 1, 1));
    }

    void givenFiltersAndSingleDay()
    {
        auto r = std::make_shared<FakeReport>();
        {
            ReportScreen s(fakeSpec(r, { FilterKind::singleDay, FilterKind::branches }));
            QVERIFY(waitLoaded(s));
            // A report for a single day opens on today although the spec's default preset is
            // last7.
            QCOMPARE(s.filters().preset, DatePreset::today);
            QCOMPARE(s.filters().from, QStringLiteral("2026-03-10"));
            QCOMPARE(s.filters().to, QStringLiteral("2026-03-10"));
            // The "Today" chip is a way back, so it is missing while today is shown and appears
            // once another day has been applied.
            QVERIFY(!s.chipTexts().contains(QStringLiteral("Today")));
            s.apply(s.filters().copyWith({ .preset = DatePreset::custom,
                .from = QStringLiteral("2026-03-08"),
                .to = QStringLiteral("2026-03-08") }));
            QVERIFY(waitLoaded(s));
            QVERIFY(s.chipTexts().contains(QStringLiteral("Today")));
        }
        // Filters handed to the screen win over its own defaults. Even a whole month on a
        // single-day report reaches the run function unchanged.
        ReportFilters given = ReportFilters::ofPreset(DatePreset::lastMonth, { QStringLiteral("b2") });
        ReportScreen s(fakeSpec(r, { FilterKind::singleDay, FilterKind::branches }), given);
        QVERIFY(waitLoaded(s));
        QCOMPARE(s.filters(), given);
        QCOMPARE(r->filters.last(), given);
    }

    void onlyBranchIsTheDefault()
    {
        auto& prefs = platform::prefs();
        // AppState reads the allowed branches from the preferences in loadLocal, so both keys are
        // written before that call.
        prefs.setStringList(app::AppState::Keys::allowedBranchIds, { QStringLiteral("b7") });
        prefs.setString(app::AppState::Keys::selectedBranchId, QStringLiteral("b7"));
        app::AppState::instance().loadLocal();
        auto r = std::make_shared<FakeReport>();
        ReportScreen s(fakeSpec(r, { FilterKind::dates, FilterKind::branches }));
        QVERIFY(waitLoaded(s));
        QCOMPARE(s.filters().branchIds, QStringList({ "b7" }));
        QVERIFY(s.limitedToOneBranch());
        QVERIFY(!s.findChild<QWidget*>(QStringLiteral("branchChip")));
        // Leaving out the chip is not the only guard: asking for the sheet directly must open
        // nothing either.
        s.pickBranches();
        QVERIFY(!s.findChild<platform::ui::BottomSheet*>(QStringLiteral("branchSheet")));
    }

    void presetChipKeepsTheOtherFilters()
    {
        auto r = std::make_shared<FakeReport>();
        r->rows = threeRows();
        ReportScreen s(
            fakeSpec(r, { FilterKind::dates, FilterKind::branches, FilterKind::search, FilterKind::sort }));
        // The screen is shown because tapOn waits for its target to become visible.
        s.resize(1000, 800);
        s.show();
        QVERIFY(waitLoaded(s));
        QCOMPARE(s.filters().sort, QStringLiteral("amount"));
        // Each filter is moved away from its default, so one that the preset chip resets by
        // mistake shows up below.
        s.apply(s.filters().copyWith({ .preset = DatePreset::custom,
            .from = QStringLiteral("2026-01-01"),
            .to = QStringLiteral("2026-01-31"),
            .branchIds = QStringList { "b1", "b2" },
            .category = std::optional<QString>(QStringLiteral("Tea")),
            .search = QStringLiteral("za"),
            .sort = QStringLiteral("name") }));
        QVERIFY(waitLoaded(s));
        QVERIFY(s.chipTexts().contains(QStringLiteral("1 Jan 2026 \u2013 31 Jan 2026")));
        QVERIFY(s.chipTexts().contains(QStringLiteral("2 branches")));
        // Tap "Last 7 days".
        core::QcChip* last7 = nullptr;
        // The chips share one class, so the wanted one is found by the text inside it.
        for (auto* chip : s.findChildren<core::QcChip*>())
            for (auto* t : chip->findChildren<platform::ui::TextBlock*>())
                if (t->text() == QStringLiteral("Last 7 days"))
                    last7 = chip;
        QVERIFY(last7);
        tapOn(last7);
        // The new preset is awaited first, since waitLoaded alone could return before the tap has
        // started its load.
        QVERIFY(QTest::qWaitFor([&] { return s.filters().preset == DatePreset::last7; }, 2000));
        QVERIFY(waitLoaded(s));
        const ReportFilters f = s.filters();
        QCOMPARE(f.preset, DatePreset::last7);
        // The dates are worked out again from the preset: 4 March replaces the January range, and
        // the other filters stay.
        QCOMPARE(f.from, QStringLiteral("2026-03-04"));
        QCOMPARE(f.branchIds, QStringList({ "b1", "b2" }));
        QCOMPARE(f.sort, QStringLiteral("name"));
        QCOMPARE(f.category, std::optional<QString>(QStringLiteral("Tea")));
        QCOMPARE(f.search, QStringLiteral("za"));
    }

    void viewSearchAndSortStayLocal()
    {
        auto r = std::make_shared<FakeReport>();
        r->rows = threeRows();
        ReportScreen s(fakeSpec(r, { FilterKind::dates, FilterKind::search }));
        QVERIFY(waitLoaded(s));
        // The run count is the measure for the whole test: it must still be 1 at the end.
        QCOMPARE(r->runs, 1);
        QCOMPARE(columnKeys(s.visibleColumns()), QStringList({ "name", "amount" }));
        QCOMPARE(s.visibleKpis().size(), std::size_t(1));
        s.setView(ReportView::accountant);
        QCOMPARE(columnKeys(s.visibleColumns()), QStringList({ "name", "amount", "cost" }));
        QCOMPARE(s.visibleKpis().size(), std::size_t(2));
        // The table has to follow the view as well, not just the list of visible columns.
        QCOMPARE(s.table()->headerTexts().size(), 3);
        s.setView(ReportView::simple);
        QCOMPARE(s.table()->headerTexts().size(), 2);

        QLineEdit* search = s.searchField();
        // Case doesn't matter: "ZA" matches Zamalek and Zayed and leaves Maadi out.
        search->setText(QStringLiteral("ZA"));
        // No event loop has run since the text was set, so the pause timer cannot have fired yet.
        QCOMPARE(s.sortedRows().size(), std::size_t(3)); // not before the pause
        QVERIFY(QTest::qWaitFor([&] { return s.sortedRows().size() == 2; }, 2000));
        QCOMPARE(s.searchField(), search); // the same field after the rebuild: typing goes on
        // False asks for descending order, which puts Zamalek with 300 before Zayed with 200.
        s.setLocalSort(QStringLiteral("amount"), false);
        const Rows shown = s.sortedRows();
        QCOMPARE(app::rowText(shown[0], "name"), QStringLiteral("Zamalek"));
        QCOMPARE(app::rowText(shown[1], "name"), QStringLiteral("Zayed"));
        QCOMPARE(s.table()->cellText(0, 0), QStringLiteral("Zamalek"));
        QCOMPARE(r->runs, 1); // nothing reloaded
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("reportNotes")));
        // The fake spec has nothing to drill into, so no hint about tapping rows may appear.
        QVERIFY(!s.findChild<QWidget*>(QStringLiteral("drillHint")));
    }

    // The table shows the result's own rows: sorting and searching pick and order them,
    // nothing is copied (a page costs the same at ten rows and at a million).
    void tableSharesTheResultRows()
    {
        auto r = std::make_shared<FakeReport>();
        r->rows = threeRows();
        ReportScreen s(fakeSpec(r, { FilterKind::dates, FilterKind::search }));
        QVERIFY(waitLoaded(s));
        // A reference into the current result, good as long as no load replaces it. The local
        // sorting and searching below start none.
        const Rows& held = s.result()->rows;
        // Addresses are compared and not values, because a copied row would hold the same values
        // and go unnoticed.
        QCOMPARE(&s.table()->options().rows[0], &held[0]);
        s.setLocalSort(QStringLiteral("amount"), true);
        QCOMPARE(s.table()->cellText(0, 0), QStringLiteral("Maadi"));
        // Ascending by amount the order is Maadi 100, Zayed 200, Zamalek 300, which are the rows
        // 1, 2 and 0 of the result.
        QCOMPARE(&s.table()->options().rows[0], &held[1]);
        QCOMPARE(&s.table()->options().rows[2], &held[0]);
        s.searchField()->setText(QStringLiteral("za"));
        // The sort set before stays in force while the search narrows the rows.
        QVERIFY(QTest::qWaitFor([&] { return s.table()->rowCount() == 2; }, 2000));
        QCOMPARE(&s.table()->options().rows[0], &held[2]); // Zayed (200) before Zamalek (300)
        QCOMPARE(&s.table()->options().rows[1], &held[0]);
    }

    void serverSearchReloadsPageZero()
    {
        auto r = std::make_shared<FakeReport>();
        // 230 rows at 100 per page make pages 0, 1 and 2, the last one with 30 rows.
        r->totalCount = 230;
        r->pageSize = 100;
        ReportScreen s(fakeSpec(r, { FilterKind::dates, FilterKind::search }, true));
        QVERIFY(waitLoaded(s));
        QCOMPARE(s.table()->rangeText(), QStringLiteral("1\u2013100 of 230"));
        s.table()->goToPage(2);
        // Waiting for the second run makes sure the new load has begun before waitLoaded looks at
        // it.
        QVERIFY(QTest::qWaitFor([&] { return r->runs == 2; }, 2000));
        QVERIFY(waitLoaded(s));
        QCOMPARE(s.page(), 2);
        // Page numbers count from zero but the shown range counts from one: 2 * 100 + 1 is 201.
        QCOMPARE(s.table()->rangeText(), QStringLiteral("201\u2013230 of 230"));
        s.onSearch(QStringLiteral("  tea "));
        QVERIFY(QTest::qWaitFor([&] { return r->runs == 3; }, 2000));
        // The spaces around the word are trimmed before it reaches the report.
        QCOMPARE(r->filters.last().search, QStringLiteral("tea"));
        // A new search goes back to the first page, as page 2 of the old result need not exist in
        // the new one.
        QCOMPARE(r->pages.last(), 0);
        QVERIFY(waitLoaded(s));
        s.refresh(); // keeps the page
        QVERIFY(QTest::qWaitFor([&] { return r->runs == 4; }, 2000));
        QCOMPARE(r->pages.last(), 0);
    }

    void errorsAndOverlappingLoads()
    {
        auto r = std::make_shared<FakeReport>();
        r->rows = threeRows();
        ReportScreen s(fakeSpec(r, { FilterKind::dates }));
        QVERIFY(waitLoaded(s));
        r->fail = true;
        s.refresh();
        QVERIFY(waitLoaded(s));
        QVERIFY(s.error());
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("reportError")));
        // The error takes the place of the figures, although the last good result is still held.
        QVERIFY(!s.findChild<QWidget*>(QStringLiteral("reportKpis")));
        QVERIFY(s.result()); // kept, not shown
        r->fail = false;
        QTest::mouseClick(s.findChild<QPushButton*>(QStringLiteral("retryButton")), Qt::LeftButton);
        // Both conditions are needed: while the retry is running, the earlier error says nothing
        // about how it will end.
        QVERIFY(QTest::qWaitFor([&] { return !s.loading() && !s.error(); }, 3000));
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("reportKpis")));

        // A slow load overtaken by a fast one changes nothing when it ends.
        r->delayMs = 200;
        r->rows = { Json { { "name", "old" }, { "amount", 1 } } };
        s.apply(s.filters().copyWith({ .search = QStringLiteral("slow") }));
        QVERIFY(!s.exportButton()->isEnabled()); // no export while a load runs
        r->delayMs = 0;
        r->rows = { Json { { "name", "new" }, { "amount", 2 } } };
        s.apply(s.filters().copyWith({ .search = QStringLiteral("fast") }));
        QVERIFY(waitLoaded(s));
        // Longer than the 200 ms delay, so the slow load has had time to end before the result is
        // checked.
        QTest::qWait(300);
        QCOMPARE(app::rowText(s.result()->rows.front(), "name"), QStringLiteral("new"));
        QVERIFY(s.exportButton()->isEnabled());
    }

    void exportOfAServerPagedReportStopsAtTheCap()
    {
        auto r = std::make_shared<FakeReport>();
        r->totalCount = 8000;
        r->pageSize = 100;
        ReportScreen s(fakeSpec(r, { FilterKind::dates, FilterKind::branches }, true));
        QVERIFY(waitLoaded(s));
        std::optional<app::ReportExportJob> job;
        // Stands in for the real writer and keeps the job, so the test can examine what would be
        // written without making a document.
        app::reportExportRunner() = [&](QWidget*, app::ReportExportJob j) -> QCoro::Task<> {
            job = std::move(j);
            co_return;
        };
        // The spy is set up before the export starts, or an early signal would be missed.
        QSignalSpy done(&s, &ReportScreen::exported);
        s.exportAs(app::ExportKind::csv);
        // The signal may already have come, and wait looks for new ones only, so the count is
        // tested first.
        QVERIFY(done.count() == 1 || done.wait(5000));
        QVERIFY(job);
        // The export fetches the pages itself, from 0 to 50: 51 pages of 100 rows make 5100 of the
        // 8000.
        QCOMPARE(job->rows.size(), std::size_t(5100));
        QCOMPARE(r->pages.last(), 50);
        // With no branch chosen the job carries no branch label at all.
        QVERIFY(!job->branchLabel);
        QCOMPARE(job->title, QStringLiteral("Fake Report"));
        // The job takes the columns of the current view, so the cost column stays out in the
        // simple view.
        QCOMPARE(columnKeys(job->columns), QStringList({ "name", "amount" }));
        // The note about the cut comes after the report's own notes.
        QCOMPARE(job->notes.last(), QStringLiteral("Export cut at row 5100 of 8000"));

        // A failing writer is said in red, and the screen keeps its state.
        app::reportExportRunner() = [](QWidget*, app::ReportExportJob) -> QCoro::Task<> {
            // The co_return below is not reached, but it makes the lambda a coroutine, so the
            // exception is held in the task and thrown when that is awaited, not at the call.
            throw std::runtime_error("disk full");
            co_return;
        };
        s.exportAs(app::ExportKind::pdf);
        // The signal also comes after a failed export, so a second one marks the end of this
        // attempt.
        QVERIFY(done.count() == 2 || done.wait(5000));
        auto* snack = platform::ui::SnackBar::current(&s);
        QVERIFY(snack);
        QCOMPARE(snack->text(), QStringLiteral("Export failed: disk full"));
        QCOMPARE(snack->background(), platform::ui::snackColor(platform::ui::SnackTone::Error));
        QVERIFY(s.result());
    }

    void branchSheetAllAndApply()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        auto r = std::make_shared<FakeReport>();
        ReportScreen s(fakeSpec(r, { FilterKind::dates, FilterKind::branches }));
        s.resize(900, 800);
        s.show();
        QVERIFY(waitLoaded(s));
        // At least two branches are needed: one that is applied and another that is ticked and
        // then given up.
        QVERIFY(QTest::qWaitFor([&] { return s.branchOptions().size() >= 2; }, 3000));
        const QString first = app::rowText(s.branchOptions()[0], "id");
        const QString second = app::rowText(s.branchOptions()[1], "id");
        s.apply(s.filters().copyWith({ .branchIds = QStringList { first } }));
        QVERIFY(waitLoaded(s));
        QCOMPARE(s.branchLabel(), app::rowText(s.branchOptions()[0], "name"));

        // Closed without Apply: nothing changes.
        s.pickBranches();
        auto* sheet = s.findChild<platform::ui::BottomSheet*>(QStringLiteral("branchSheet"));
        QVERIFY(sheet);
        // Ticking a box changes the sheet alone; the filters are touched by Apply.
        sheet->findChild<QCheckBox*>(QStringLiteral("branch_") + second)->setChecked(true);
        sheet->reject();
        // Gives a change that arrives late the time to show itself before the filters are
        // compared.
        QTest::qWait(50);
        QCOMPARE(s.filters().branchIds, QStringList({ first }));

        s.pickBranches();
        sheet = s.findChild<platform::ui::BottomSheet*>(QStringLiteral("branchSheet"));
        QVERIFY(sheet);
        // A reopened sheet starts from the filters in force, not from the ticks given up before.
        QVERIFY(sheet->findChild<QCheckBox*>(QStringLiteral("branch_") + first)->isChecked());
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("branchesAll")), Qt::LeftButton);
        // All branches is stored as an empty list, so the button clears the ticks instead of
        // setting each one.
        QVERIFY(!sheet->findChild<QCheckBox*>(QStringLiteral("branch_") + first)->isChecked());
        auto* apply = sheet->findChild<QWidget*>(QStringLiteral("branchesApply"));
        tapOn(apply);
        QVERIFY(QTest::qWaitFor([&] { return s.filters().branchIds.isEmpty(); }, 2000));
        QCOMPARE(s.branchLabel(), QStringLiteral("All branches"));
    }

    void drillSheetShowsRowsOrTheFailure()
    {
        QWidget host;
        host.resize(800, 700);
        host.show();
        const std::vector<ReportColumn> cols { ReportColumn { "d", "Day", ColType::date },
            ReportColumn { "v", "Sales", ColType::money, TotalMode::sum } };
        // The sheet is returned before its rows are there: it runs the loader itself and adds the
        // table once the rows have come.
        auto* sheet = app::showDrillSheet(
            &host, cols,
            []() -> QCoro::Task<Rows> {
                co_return Rows { Json { { "d", "2026-03-01" }, { "v", 10 } },
                    Json { { "d", "2026-03-02" }, { "v", 5 } } };
            },
            QStringLiteral("Item I-9"), QStringLiteral("Sales by day"));
        QVERIFY(QTest::qWaitFor([&] { return sheet->findChild<app::ReportTable*>() != nullptr; }, 2000));
        auto* t = sheet->findChild<app::ReportTable*>();
        QCOMPARE(t->options().pageSize, 100);
        // Totals are listed by column, so index 1 is the sales column: 10 + 5 = 15.
        QCOMPARE(t->totalTexts().at(1), app::fmtEgp(15));
        // Rows inside a drill sheet lead nowhere further, so they take no tap.
        QVERIFY(!t->options().onRowTap);
        sheet->reject();

        auto* failing = app::showDrillSheet(
            &host, cols,
            []() -> QCoro::Task<Rows> {
                throw std::runtime_error("no rows today");
                co_return Rows {};
            },
            {}, QStringLiteral("Sales by day"));
        QVERIFY(QTest::qWaitFor(
            [&] { return failing->findChild<QWidget*>(QStringLiteral("drillError")) != nullptr; }, 2000));
        // The cast is unchecked, so the widget named drillError has to stay a TextBlock.
        QCOMPARE(
            static_cast<platform::ui::TextBlock*>(failing->findChild<QWidget*>(QStringLiteral("drillError")))
                ->text(),
            QStringLiteral("Could not load: no rows today"));
    }

    // A long drill on a window 900 high: the sheet stays inside the window and the rows
    // scroll inside it.
    void drillSheetFitsTheWindowAndScrolls()
    {
        // The program's root sits inside the window below its frame: the sheet's host is
        // shorter than the window.
        QWidget window;
        window.resize(1400, 900);
        auto* root = new QWidget(&window);
        // The root starts 80 below the top of the window and is 820 high. A sheet measured against
        // the 900 of the window would reach beyond it.
        root->setGeometry(0, 80, 1400, 820);
        // The sheet is opened from a widget deeper down; this mark makes the root the area it
        // covers, and not the window.
        platform::ui::markOverlayHost(root);
        auto* context = new QWidget(root);
        window.show();
        const std::vector<ReportColumn> cols { ReportColumn { "d", "Day", ColType::date },
            ReportColumn { "v", "Sales", ColType::money, TotalMode::sum } };
        auto* sheet = app::showDrillSheet(
            context, cols,
            []() -> QCoro::Task<Rows> {
                Rows rows;
                // Ninety rows fit on one page of 100, so they are all laid out together and the
                // content is taller than the window.
                for (int i = 0; i < 90; ++i)
                    rows.push_back(Json { { "d", "2026-03-01" }, { "v", i } });
                co_return rows;
            },
            QStringLiteral("Item I-9"), QStringLiteral("Sales by day"));
        QVERIFY(QTest::qWaitFor([&] { return sheet->findChild<app::ReportTable*>() != nullptr; }, 2000));
        // Gives the layout a moment to settle after the table has appeared, as the geometry is
        // read next.
        QTest::qWait(50);
        const QRect panel = sheet->panel()->geometry();
        QVERIFY2(panel.top() >= 0 && panel.bottom() < sheet->height(),
            qPrintable(QStringLiteral("panel %1..%2 in %3")
                           .arg(panel.top())
                           .arg(panel.bottom())
                           .arg(sheet->height())));
        // The panel may take up to 85% of the sheet's height, which is 697 for a sheet 820 high;
        // the extra 1 allows for rounding.
        QVERIFY(panel.height() <= int(sheet->height() * 0.85) + 1);
        // The sheet may hold more than one scroll area, since the table can bring its own. The
        // wanted one is the area whose content contains the drill body.
        QScrollArea* outer = nullptr;
        for (auto* a : sheet->findChildren<QScrollArea*>())
            if (a->widget() && a->widget()->findChild<QWidget*>(QStringLiteral("drillBody")))
                outer = a;
        QVERIFY(outer);
        // A maximum above zero means the content is taller than the visible part, so there really
        // is something to scroll.
        QVERIFY(outer->verticalScrollBar()->maximum() > 0);
        // The scroll area has to end inside the panel, or its last rows could not be brought into
        // view.
        QVERIFY(outer->geometry().bottom() < sheet->panel()->height());
        sheet->reject();
    }
};

QUILLORA_TEST(TestReportScreen)
#include "test_report_screen.moc"
