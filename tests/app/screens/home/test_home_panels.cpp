#include "app/core/widgets/ql_components.h"
#include "app/core/widgets/tappable.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/home/home_panel_rules.h"
#include "app/screens/home/home_panels.h"
#include "app/screens/home/low_review_board.h"
#include "app/screens/modules/workspace_screen.h"
#include "app/theme/palette.h"
#include "app/widgets/stat_tile.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/navigator.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using app::HomeView;
using app::Json;

namespace {

// Stand-ins for screens other areas register, so that a tap shows where it leads.
const char* const kStandIns[] = { "AttendanceScreen", "LeaveScreen", "PoScreen", "MaintenanceHubScreen",
    "GuestReviewsScreen", "VoidReceiptScreen", "ActivityCenterScreen" };

// Makes one row per entry of a JSON array, with ids counted from 1. A null entry gives a row with
// no score key at all: "[null,95]" becomes Branch 1 without a score and Branch 2 with 95.
app::Rows healthRows(const char* scores)
{
    app::Rows out;
    int i = 0;
    for (const Json& s : Json::parse(scores)) {
        Json r = { { "id", ++i }, { "name", "Branch " + std::to_string(i) } };
        if (!s.is_null())
            r["score"] = s;
        out.push_back(r);
    }
    return out;
}

HomeView loadedView()
{
    HomeView v;
    v.loading = false;
    v.roleKey = QStringLiteral("owner");
    return v;
}

// The figures already in the view stay as they are, so a dash that appears afterwards comes from
// the failed status and not from a missing number.
void failDashboard(HomeView& v)
{
    for (const char* key : { "reviews", "approvals", "alerts", "attendance" })
        v.status.fail(QString::fromLatin1(key), QStringLiteral("offline"), QString::fromLatin1(key));
}

QString textOf(const QWidget* w, const char* name)
{
    auto* t = w->findChild<platform::ui::TextBlock*>(QString::fromLatin1(name));
    return t ? t->text() : QStringLiteral("<none>");
}

// Collects every match in the order findChildren returns them, which todayPanelTaps expects to be
// row order.
QStringList textsOf(const QWidget* w, const char* name)
{
    QStringList out;
    for (auto* t : w->findChildren<platform::ui::TextBlock*>(QString::fromLatin1(name)))
        out << t->text();
    return out;
}

// A navigator whose root page holds the panel under test.
struct Host {
    platform::ui::Navigator nav;
    QWidget* page = new QWidget;
    Host()
    {
        nav.resize(400, 800);
        nav.push(page);
        nav.show();
    }
    // Reparenting hides a widget, so show() has to follow setParent(). The event pass then lets
    // pending layout work run before a test reads geometry. The page owns the panel from here on,
    // and a later panel lies at the same origin, over the earlier ones.
    QWidget* add(QWidget* panel)
    {
        panel->setParent(page);
        panel->setGeometry(0, 0, 400, panel->sizeHint().height());
        panel->show();
        QCoreApplication::processEvents();
        return panel;
    }
    QString top() const { return nav.top()->objectName(); }
};

// Sends Space straight to the widget, so no pointer position matters. QVERIFY returns from this
// helper only: on a null widget the failure is recorded and the calling test carries on.
void tap(QWidget* w)
{
    QVERIFY(w);
    QTest::keyClick(w, Qt::Key_Space);
}

} // namespace

// Qt Test runs the private slots as tests. One ending in _data fills the table for the slot of the
// same name, which then runs once per row, with init() and cleanup() around each run.
class TestHomePanels : public QObject {
    Q_OBJECT
    QStringList _added;

private slots:
    void initTestCase()
    {
        for (const char* name : kStandIns) {
            const QString cls = QString::fromLatin1(name);
            if (app::ScreenRegistry::instance().has(cls))
                continue;
            // Only names added here are remembered, so cleanupTestCase() leaves factories that
            // were already in the shared registry where they are.
            _added << cls;
            app::ScreenRegistry::instance().add(cls, [cls](const Json&) {
                auto* w = new QWidget;
                w->setObjectName(cls);
                return w;
            });
        }
    }
    void cleanupTestCase()
    {
        for (const QString& cls : std::as_const(_added))
            app::ScreenRegistry::instance().remove(cls);
    }
    void init()
    {
        testsupport::pinDefaultClock();
        testsupport::useDemoBackend();
    }
    // Qt Test calls this after a failed run too, so the demo backend is left either way. Sheets
    // still alive as top-level widgets would otherwise outlast the test that opened them.
    void cleanup()
    {
        testsupport::leaveDemoBackend();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<platform::ui::BottomSheet*>(w))
                delete w;
    }

    void healthPanel_data()
    {
        QTest::addColumn<QByteArray>("scores"); // "absent" for no list
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("summary");
        // (90 + 88 + 40) / 3 is 72.67, shown as 73. That average alone would be in the Good band,
        // but a single critical branch turns the headline to "Needs attention".
        QTest::newRow("one critical among good") << QByteArray("[90,88,40]") << false << false << "73"
                                                 << "Needs attention"
                                                 << "2 healthy · 1 critical";
        // The absent score counts as 0: (0 + 95) / 2 is 47.5, rounded up to 48. That is under 50,
        // so the headline is Critical even with a healthy branch beside it.
        QTest::newRow("missing score is critical") << QByteArray("[null,95]") << false << false << "48"
                                                   << "Critical"
                                                   << "1 healthy · 1 critical";
        QTest::newRow("empty list") << QByteArray("[]") << false << false << "—"
                                    << "—"
                                    << "—";
        QTest::newRow("reloading") << QByteArray("[90,88,40]") << true << false << "—"
                                   << "—"
                                   << "—";
        QTest::newRow("dashboard failed") << QByteArray("absent") << false << true << "—"
                                          << "—"
                                          << "—";
    }
    void healthPanel()
    {
        QFETCH(QByteArray, scores);
        QFETCH(bool, loading);
        QFETCH(bool, failed);
        QFETCH(QString, figure);
        QFETCH(QString, headline);
        QFETCH(QString, summary);
        HomeView v = loadedView();
        v.loading = loading;
        // "absent" leaves healthRows unset, which is a different state from "[]", a list that is
        // present but has no branches. Both must end in dashes.
        if (scores != "absent")
            v.figures.healthRows = healthRows(scores.constData());
        if (failed)
            failDashboard(v);
        std::unique_ptr<QWidget> panel(app::homeHealthPanel(v));
        QCOMPARE(textOf(panel.get(), "healthFigure"), figure);
        QCOMPARE(textOf(panel.get(), "healthHeadline"), headline);
        QCOMPARE(textOf(panel.get(), "healthSummary"), summary);
        // The panel has a tap target exactly when it shows a figure; behind a dash there must be
        // none.
        const bool live = figure != QStringLiteral("—");
        QCOMPARE(static_cast<core::QlPanel*>(panel.get())->tapTarget() != nullptr, live);
        auto* head = panel->findChild<platform::ui::TextBlock*>(QStringLiteral("healthHeadline"));
        if (headline == QStringLiteral("Needs attention"))
            QCOMPARE(head->color(), app::colmera::warning);
        if (headline == QStringLiteral("—"))
            QCOMPARE(head->color(), app::colmera::mutedText);
    }

    void bandBar()
    {
        // One gap of 2 px leaves 300 of the 302 px for three branches, 100 each. Bands without
        // branches get neither a segment nor a gap, and the remaining segments keep their band
        // number, so the second one is band 3 and not 1.
        const auto segments = app::healthBarSegments({ 2, 0, 0, 1 }, 302);
        QCOMPARE(segments.size(), 2);
        QCOMPARE(segments[0].band, 0);
        QCOMPARE(segments[1].band, 3);
        QCOMPARE(segments[0].length, 200.0); // twice the red one, 2 px between them
        QCOMPARE(segments[1].start, 202.0);
        QCOMPARE(segments[1].length, 100.0);
        QVERIFY(app::healthBarSegments({ 0, 0, 0, 0 }, 300).isEmpty()); // grey bar
    }

    void branchHealthSheet()
    {
        Host host;
        HomeView v = loadedView();
        // 40.9 is cut to 40, not rounded to 41. The second row has neither name nor score and must
        // still be listed, as a dash with score 0 in the Critical band.
        v.figures.healthRows = app::Rows { { { "name", "Zamalek" }, { "score", 40.9 } }, { { "id", 2 } } };
        QWidget* panel = host.add(app::homeHealthPanel(v));
        tap(static_cast<core::QlPanel*>(panel)->tapTarget());
        auto* sheet
            = panel->window()->findChild<platform::ui::BottomSheet*>(QStringLiteral("branchHealthSheet"));
        QVERIFY(sheet);
        QCOMPARE(sheet->maxHeightFraction(), 0.75);
        const auto rows = sheet->findChildren<QWidget*>(QStringLiteral("branchHealthRow"));
        QCOMPARE(rows.size(), 2);
        QStringList first;
        for (auto* t : rows[0]->findChildren<platform::ui::TextBlock*>())
            first << t->text();
        QCOMPARE(first, QStringList({ "Zamalek", "Critical", "40" }));
        QStringList second;
        for (auto* t : rows[1]->findChildren<platform::ui::TextBlock*>())
            second << t->text();
        QCOMPARE(second, QStringList({ "—", "Critical", "0" }));
        QCOMPARE(rows[1]->findChild<core::QlSeverityDot*>()->color(), app::colmera::danger);
        const int shortPanel = sheet->panel()->height();
        // Two rows need less than the cap, so the panel follows the height of its content.
        QVERIFY(shortPanel > 100 && shortPanel < int(sheet->height() * 0.75));
        sheet->reject();

        // A long list stops at three quarters of the window and scrolls.
        app::Rows many;
        for (int i = 0; i < 40; ++i)
            many.push_back({ { "name", "B" }, { "score", 80 } });
        auto* tall = app::showBranchHealth(panel, many);
        QCOMPARE(tall->panel()->height(), int(tall->height() * 0.75));
    }

    void staffLines_data()
    {
        QTest::addColumn<bool>("branchSelected");
        QTest::addColumn<int>("onShiftNow"); // -1 absent
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        const QString since = QStringLiteral("since the business day opened");
        QTest::newRow("all branches on shift") << false << 12 << false << false << "12"
                                               << "on shift now"
                                               << "1,035 worked in the last 24 h";
        // Selecting a branch switches to the clocked-in figure of 33, even though an on-shift
        // count of 12 is present.
        QTest::newRow("one branch") << true << 12 << false << false << "33"
                                    << "clocked in today" << since;
        QTest::newRow("no on-shift list") << false << -1 << false << false << "33"
                                          << "clocked in today" << since;
        // Loading blanks the figure only; label and caption are still chosen as in the first row.
        QTest::newRow("loading") << false << 12 << true << false << "—"
                                 << "on shift now"
                                 << "1,035 worked in the last 24 h";
        QTest::newRow("attendance failed") << true << -1 << false << true << "—"
                                           << "clocked in today" << since;
        // The on-shift count does not hang on the failed attendance group, so 12 stays. In the row
        // above, the clocked-in figure does, and turns to a dash.
        QTest::newRow("failed but on shift") << false << 12 << false << true << "12"
                                             << "on shift now"
                                             << "1,035 worked in the last 24 h";
    }
    void staffLines()
    {
        QFETCH(bool, branchSelected);
        QFETCH(int, onShiftNow);
        QFETCH(bool, loading);
        QFETCH(bool, failed);
        QFETCH(QString, figure);
        QFETCH(QString, label);
        QFETCH(QString, caption);
        HomeView v = loadedView();
        v.branchSelected = branchSelected;
        v.loading = loading;
        v.figures.clockedIn = 33;
        v.figures.worked24hCount = 1035;
        // -1 keeps the optional count unset, which is not the same as a count of 0: unset falls
        // back to the clocked-in lines.
        if (onShiftNow >= 0)
            v.figures.onShiftNowCount = onShiftNow;
        if (failed)
            failDashboard(v);
        const app::StaffLines s = app::homeStaffLines(v);
        QCOMPARE(s.figure, figure);
        QCOMPARE(s.label, label);
        QCOMPARE(s.caption, caption);
    }

    void staffPanelOpensAttendance()
    {
        Host host;
        // No figure is set, yet the panel shows 0 and can be tapped, because the view is loaded
        // and nothing has failed.
        QWidget* panel = host.add(app::homeStaffPanel(loadedView()));
        QCOMPARE(textOf(panel, "staffFigure"), QStringLiteral("0"));
        tap(static_cast<core::QlPanel*>(panel)->tapTarget());
        QCOMPARE(host.top(), QStringLiteral("AttendanceScreen"));
    }

    void todayRows()
    {
        // The rules take the current time as an argument, so ages are measured against this moment
        // and not against the pinned clock.
        const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-10T09:00:00Z"), Qt::ISODate);
        HomeView hr = loadedView();
        hr.roleKey = QStringLiteral("hr");
        hr.figures.pendingLeave = 3;
        QCOMPARE(app::homeTodayHeader(hr.roleKey), QStringLiteral("People today"));
        auto rows = app::homeTodayRows(hr, now);
        QCOMPARE(rows[0].label, QStringLiteral("Pending leave"));
        QCOMPARE(rows[0].value, QStringLiteral("3"));
        QCOMPARE(rows[0].valueColor, app::colmera::warning);
        QCOMPARE(rows[1].label, QStringLiteral("Unread alerts"));
        QCOMPARE(rows[1].value, QStringLiteral("0"));
        QCOMPARE(rows[1].valueColor, app::colmera::secondaryText);
        QCOMPARE(rows[2].label, QStringLiteral("Recent activity"));
        QCOMPARE(rows[2].value, QString());

        HomeView owner = loadedView();
        owner.figures.pendingLeave = 2;
        owner.figures.pendingPo = 1;
        owner.figures.approvalTotal = 3;
        owner.figures.unreadAlerts = 1200;
        // 07:00 seen from 09:00 gives "2 h ago". The event has no title, so the row keeps its
        // general label.
        owner.latestEvent = Json { { "happened_at", "2026-03-10T07:00:00Z" } };
        QCOMPARE(app::homeTodayHeader(owner.roleKey), QStringLiteral("Today"));
        rows = app::homeTodayRows(owner, now);
        QCOMPARE(rows[0].label, QStringLiteral("Pending approvals"));
        QCOMPARE(rows[0].value, QStringLiteral("3"));
        QCOMPARE(rows[0].valueColor, app::colmera::warning);
        QCOMPARE(rows[1].label, QStringLiteral("Reviews under 5★ · 48 h"));
        QCOMPARE(rows[1].value, QStringLiteral("0"));
        QCOMPARE(rows[1].valueColor, app::colmera::success);
        QCOMPARE(rows[2].label, QStringLiteral("Recent activity"));
        QCOMPARE(rows[2].value, QStringLiteral("2 h ago"));

        // Label and value fall back separately: the title is shown although "soon" cannot be read
        // as a time, and only the value stays empty.
        owner.latestEvent = Json { { "title", "Stock count closed" }, { "happened_at", "soon" } };
        owner.figures.lowReviews48h = 4;
        rows = app::homeTodayRows(owner, now);
        QCOMPARE(rows[1].valueColor, app::colmera::danger);
        QCOMPARE(rows[2].label, QStringLiteral("Stock count closed"));
        QCOMPARE(rows[2].value, QString());

        owner.loading = true; // only the review figure waits for the load
        QCOMPARE(app::homeTodayRows(owner, now)[1].value, QStringLiteral("—"));
        QCOMPARE(app::homeTodayRows(owner, now)[0].value, QStringLiteral("3"));
        // pendingLeave is still 3 in this view; the failed groups alone turn both values to
        // dashes.
        failDashboard(hr);
        rows = app::homeTodayRows(hr, now);
        QCOMPARE(rows[0].value, QStringLiteral("—"));
        QCOMPARE(rows[1].value, QStringLiteral("—"));
    }

    void todayPanelTaps()
    {
        Host host;
        HomeView hr = loadedView();
        hr.roleKey = QStringLiteral("hr");
        QWidget* panel = host.add(app::homeActionsPanel(hr));
        const auto rows = panel->findChildren<core::Tappable*>(QStringLiteral("todayRow"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(textsOf(panel, "todayValue"), QStringList({ "0", "0", "" }));
        tap(rows[0]);
        QCOMPARE(host.top(), QStringLiteral("LeaveScreen"));
        // The tap pushed a screen, so the root page must be back on top before the next tap;
        // otherwise top() would not show where that one leads from the root.
        host.nav.back();
        tap(rows[2]); // no event: the activity centre
        QCOMPARE(host.top(), QStringLiteral("ActivityCenterScreen"));
        host.nav.back();

        // An event, even without a title: its own sheet, not the centre.
        hr.latestEvent = Json { { "happened_at", "2026-03-10T08:00:00Z" }, { "module", "finance" } };
        QWidget* withEvent = host.add(app::homeActionsPanel(hr));
        tap(withEvent->findChildren<core::Tappable*>(QStringLiteral("todayRow"))[2]);
        // Depth 1 means that only the root page is on the navigator: the sheet opened over it and
        // no screen was pushed.
        QCOMPARE(host.nav.depth(), 1);
        QVERIFY(withEvent->window()->findChild<QWidget*>(QStringLiteral("activityEventSheet")));
    }

    void approvalsSheet()
    {
        Host host;
        HomeView v = loadedView();
        v.figures.pendingLeave = 2;
        v.figures.pendingPo = 1;
        v.figures.approvalTotal = 3;
        QWidget* panel = host.add(app::homeActionsPanel(v));
        tap(panel->findChildren<core::Tappable*>(QStringLiteral("todayRow"))[0]);
        auto* sheet
            = panel->window()->findChild<platform::ui::BottomSheet*>(QStringLiteral("approvalsSheet"));
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(textOf(sheet, "approvalsTitle"), QStringLiteral("Pending approvals · 3"));
        // The pills follow the rows: 2 for leave, 1 for PO and 0 for maintenance. A kind with
        // nothing pending keeps its row and pill, in the neutral fill.
        const auto pills = sheet->findChildren<platform::ui::Surface*>(QStringLiteral("approvalPill"));
        QCOMPARE(pills.size(), 3);
        QStringList counts;
        for (auto* p : pills)
            counts << p->findChild<platform::ui::TextBlock*>()->text();
        QCOMPARE(counts, QStringList({ "2", "1", "0" }));
        QCOMPARE(pills[2]->fill(), app::colmera::paper); // 0: neutral
        QCOMPARE(pills[0]->fill(), app::colmera::withOpacity(app::colmera::success, 0.12));

        tap(sheet->findChildren<core::Tappable*>(QStringLiteral("approvalRow"))[1]);
        QVERIFY(!sheet || !sheet->isVisible());
        QCOMPARE(host.top(), QStringLiteral("PoScreen"));

        // approvalTotal is still 3 here. The failed group replaces the counts in title and rows
        // with dashes, while the rows keep their target screens.
        failDashboard(v);
        const auto rows = app::homeApprovalRows(v);
        QCOMPARE(app::homeApprovalsTitle(v), QStringLiteral("Pending approvals · —"));
        QCOMPARE(rows[0].count, QStringLiteral("—"));
        QCOMPARE(rows[2].screen, QStringLiteral("MaintenanceHubScreen"));
    }

    void lowReviewsSheet()
    {
        Host host;
        HomeView v = loadedView();
        QWidget* from = host.add(new QWidget);
        auto* empty = app::showLowReviews(from, v);
        QVERIFY(empty->findChild<platform::ui::TextBlock*>(QStringLiteral("noLowReviews")));
        QVERIFY(!empty->findChild<app::LowReviewBoard*>());
        empty->reject();

        v.figures.lowReviewRows = { { { "rating", 2 } }, { { "rating", 4 } } };
        auto* sheet = app::showLowReviews(from, v);
        auto* board = sheet->findChild<app::LowReviewBoard*>();
        QVERIFY(board);
        QCOMPARE(board->reviews().size(), size_t(2));
        QVERIFY(board->autoFlipActive());
        // QPointer turns null once the board is destroyed. QTRY_VERIFY keeps the event loop
        // running while it waits, which a deferred deletion needs in order to happen.
        QPointer<app::LowReviewBoard> alive(board);
        sheet->findChild<QPushButton*>(QStringLiteral("seeAllReviews"))->click();
        QCOMPARE(host.top(), QStringLiteral("GuestReviewsScreen"));
        QTRY_VERIFY(!alive); // closing the sheet ends the board and its timer
    }

    void tileGrids()
    {
        Host host;
        QWidget* revenue = host.add(app::homeRevenueControl());
        auto* grid = revenue->findChild<app::StatGrid*>(QStringLiteral("homeTileGrid"));
        QCOMPARE(grid->width(), 400);
        QCOMPARE(grid->rows(), 1);
        // Four cells of 94 px and three gaps of 8 px fill the 400. The last cell starts at 3 × 102
        // = 306, and right() of a QRect is left + width − 1, hence 399.
        QCOMPARE(grid->cellRect(0).width(), 94);
        QCOMPARE(grid->cellRect(3).right(), 399);
        tap(revenue->findChildren<core::Tappable*>(QStringLiteral("homeTile"))[0]);
        QCOMPARE(host.top(), QStringLiteral("VoidReceiptScreen"));
        host.nav.back();

        QWidget* spaces = host.add(app::homeQuickAccess());
        const auto tiles = spaces->findChildren<core::Tappable*>(QStringLiteral("homeTile"));
        QCOMPARE(tiles.size(), 4);
        tap(tiles[1]);
        // The cast gives null for any other kind of screen, so ws has to be verified before its
        // key is read.
        auto* ws = qobject_cast<app::WorkspaceScreen*>(host.nav.top());
        QVERIFY(ws);
        QCOMPARE(ws->workspace().key, QStringLiteral("sales"));
    }
};

QUILLORA_TEST(TestHomePanels)
#include "test_home_panels.moc"
