// The dashboards over the demo backend: the master dashboard, View-As previews of the
// sample roles, figures that fail, the branch dashboard, and offscreen pictures in
// English and Arabic written to shots/.

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/dashboards/branch_dashboard.h"
#include "app/dashboards/dashboard_host.h"
#include "app/dashboards/dashboard_registry.h"
#include "app/dashboards/master_dashboard.h"
#include "app/dashboards/preview_banner.h"
#include "app/dashboards/role_dashboard.h"
#include "app/dashboards/view_as_sheet.h"
#include "app/demo/demo_store.h"
#include "app/demo/switching_http_client.h"
#include "app/navigation/screen_registry.h"
#include "app/quillora_app.h"
#include "app/services/permission_service.h"
#include "app/state/preview_write_lock.h"
#include "app/state/view_context.h"
#include "app/theme/fonts.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/branch_switcher.h"
#include "app/widgets/nav/main_nav_shell.h"
#include "platform/backend/backend_client.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/navigator.h"
#include "platform/ui/text_block.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using Kind = app::DashboardLanding::Kind;

namespace {

// The network behind the switching client: never reachable.
class OfflineTransport final : public platform::http::HttpTransport {
public:
    // The coroutine fails on every request, so any call that reaches the transport ends as a
    // NetworkError for whoever awaits it.
    QCoro::Task<platform::http::HttpResponse> send(platform::http::HttpRequest) override
    {
        throw platform::http::NetworkError(QStringLiteral("offline"));
        // Never reached, but the co_return is what makes this function a coroutine. The throw
        // above is therefore kept in the task and raised again at the caller's co_await, instead
        // of leaving send() directly.
        co_return {};
    }
    void close() override { }
};

// Searches the whole widget tree below root by object name. A missing block yields a marker such
// as "<missing branchName>" rather than an empty string, so a failed comparison says which block
// was not found.
QString textOf(QWidget* root, const QString& name)
{
    auto* t = root->findChild<platform::ui::TextBlock*>(name);
    return t ? t->text() : QStringLiteral("<missing %1>").arg(name);
}

// Recounts the open requests straight from the demo table with the app's own list of open
// statuses, giving the dashboard tests an expected figure that does not pass through the
// dashboard's loading code.
qint64 openMaintenanceInDemo()
{
    qint64 n = 0;
    for (const Json& r : app::DemoStore::tables().rows("maintenance_requests"))
        if (app::openMaintenanceStatuses().contains(app::rowText(r, "status")))
            ++n;
    return n;
}

} // namespace

// The tests work on process-wide singletons (AppState, PermissionService, ViewContext, DemoStore,
// the preferences), so init() and cleanup() put that state back around each test function and each
// data row. Tests start in demo mode with no preview. Those that need failing calls switch the
// mode themselves.
class TestDashboardScreens : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test. The backend client is initialised here and then shared by
    // all of them.
    void initTestCase()
    {
        app::loadBundledFonts();
        platform::backend::BackendConfig config;
        config.baseUrl = QUrl("https://backend.invalid");
        config.publicKey = "test-key";
        // The switching client wraps the offline transport, so demo mode can answer from the demo
        // store while real mode ends in a network error. The "invalid" top-level domain is
        // reserved and does not resolve.
        platform::backend::BackendClient::initialize(config,
            std::make_shared<app::SwitchingHttpClient>(std::make_shared<OfflineTransport>()));
    }
    // Qt Test calls this before every test function and again for every data row.
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        app::exitPreview();
        app::PermissionService::instance().clear();
        // The store is dropped before entering demo mode, so rows changed by an earlier test do
        // not carry over into this one.
        app::DemoStore::drop();
        // Entering demo mode is asynchronous. Waiting here means the branches and tables are in
        // place before a test builds its first widget.
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::AppState::instance().setLanguage("en");
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
    // Qt Test also calls this after a failed test. A failed check returns from the test early and
    // can leave a preview active, so the preview is ended here as well as in the tests.
    void cleanup()
    {
        app::exitPreview();
        testsupport::waitTask(app::AppState::instance().exitDemo());
        app::AppConfig::mode = app::AppMode::real;
        platform::setPrefs(nullptr);
    }

    void masterDashboardInDemo()
    {
        app::DashboardHost host;
        QCOMPARE(int(host.landing().kind), int(Kind::master));
        auto* master = qobject_cast<app::MasterDashboard*>(host.page());
        QVERIFY(master);
        // Checked before the wait below because this tile is compared with the branch list already
        // held by AppState, while the other figures are read after the load has finished.
        QCOMPARE(master->tileText("Branches"), QString::number(app::AppState::instance().branches().size()));
        // QTRY_VERIFY keeps the event loop running while it polls, which the dashboard's
        // asynchronous load needs in order to finish.
        QTRY_VERIFY(!master->loading());
        QCOMPARE(master->tileText("Active users"),
            QString::number(app::DemoStore::tables().rows("tenant_users").size()));
        QCOMPARE(master->tileText("Roles"), QStringLiteral("10"));
        qint64 unread = 0;
        // The negated flag adds 1 for an unread alert and 0 for a read one.
        for (const Json& a : app::DemoStore::tables().rows("alerts"))
            unread += !app::rowFlag(a, "is_read");
        QCOMPARE(master->tileText("Unread alerts"), QString::number(unread));
        QVERIFY(!master->status().hasFailures());
    }

    // One data row per offered role, so a role added to the options is tested without a change
    // here.
    void previewOfEachSampleRole_data()
    {
        QTest::addColumn<QString>("roleKey");
        for (const app::PreviewRoleOption& o : app::previewRoleOptions())
            QTest::newRow(qPrintable(o.roleKey)) << o.roleKey;
    }
    void previewOfEachSampleRole()
    {
        QFETCH(QString, roleKey);
        // The host and the banner are built before the preview starts. The checks below therefore
        // show that existing widgets follow the change, not just that new ones are built
        // correctly.
        app::DashboardHost host;
        app::PreviewBanner banner;
        // With no preview the banner asks for no height, so it takes up no room. The same check at
        // the end shows that it collapses again.
        QCOMPARE(banner.sizeHint().height(), 0);
        testsupport::waitTask(app::enterRolePreview(roleKey, std::nullopt, "All Branches"));
        QVERIFY(app::previewActive());
        QCOMPARE(app::PermissionService::instance().previewRoleKey(), std::optional<QString>(roleKey));
        // The expected landing comes from the same rule function the app uses. This test proves
        // that the host follows that rule, not that the rule picks a particular profile for a
        // role.
        const app::DashboardLanding expected = app::dashboardLanding(true, roleKey, std::nullopt, true, true);
        QCOMPARE(host.landing(), expected);
        QVERIFY(banner.sizeHint().height() > 0);
        QVERIFY(banner.titleText().startsWith("Preview mode — viewing as "));
        // Some roles do not land on a role dashboard. For example, branch_manager opens the branch
        // dashboard, which has its own test.
        if (expected.kind == Kind::role) {
            auto* role = qobject_cast<app::RoleDashboard*>(host.page());
            QVERIFY(role);
            QCOMPARE(role->profile().id, expected.profileId);
            // Each figure on the dashboard must belong to a module the previewed role may view,
            // since the preview replaces the rights that PermissionService reports.
            for (const app::DashKpi& k : role->_kpis())
                QVERIFY(app::PermissionService::instance().can(k.moduleKey));
            QTRY_VERIFY(!role->loading());
            QVERIFY2(!role->status().hasFailures(), qPrintable(role->status().failedLabels().join(",")));
        }
        // Every write is refused with the read-only sentence.
        try {
            testsupport::waitTask(platform::backend::BackendClient::instance()
                                      .from("tasks")
                                      .insert(Json { { "title", "x" } })
                                      .execute());
            QFAIL("the write went through");
        } catch (...) {
            // The comparison is made on the message shown to the user, so an insert that failed
            // for another reason, such as a network error, would not pass.
            QCOMPARE(app::friendlyError(std::current_exception()), app::PreviewWriteLock::kMessage);
        }
        banner.exitTapped();
        QVERIFY(!app::previewActive());
        QVERIFY(!app::PermissionService::instance().previewRoleKey());
        // The same host object must return to the master dashboard without being rebuilt.
        QCOMPARE(int(host.landing().kind), int(Kind::master));
        QCOMPARE(banner.sizeHint().height(), 0);
    }

    void roleFiguresFromPinnedDemoData()
    {
        testsupport::waitTask(app::enterRolePreview("maintenance_supervisor", std::nullopt, "All Branches"));
        // Built with the preview already active, so the host's first page is the role dashboard.
        // The role maintenance_supervisor maps to the profile "maintenance".
        app::DashboardHost host;
        auto* role = qobject_cast<app::RoleDashboard*>(host.page());
        QVERIFY(role);
        QCOMPARE(role->profile().id, QStringLiteral("maintenance"));
        QTRY_VERIFY(!role->loading());
        const QString open = QString::number(openMaintenanceInDemo());
        // The tile and the alert share a label but are read through separate accessors, and both
        // must agree with the count taken from the table.
        QCOMPARE(role->kpiText("Open tickets"), open);
        QCOMPARE(role->alertText("Open tickets"), open);
        // The demo's equipment register is seeded.
        const QString assets = QString::number(app::DemoStore::tables().rows("equipment").size());
        QCOMPARE(role->kpiText("Equipment"), assets);
        QCOMPARE(role->alertText("PM due"), QStringLiteral("0"));
        // Choosing a branch reloads with it.
        const int loads = role->loadsStarted();
        // The branch is copied out of the list, so its id and name stay available for the checks
        // after the selection changes.
        const app::BranchEntry b = app::AppState::instance().branches().first();
        app::AppState::instance().selectBranch(b.id, b.name);
        // Both conditions are needed. Straight after the selection loading() may still be false
        // from the previous load, so the higher load count proves that a new load began before its
        // end is accepted.
        QTRY_VERIFY(role->loadsStarted() > loads && !role->loading());
        // The key joins the profile id and the branch id, so a branch with id "b-2" gives
        // "maintenance|b-2". It shows that the finished load belongs to the chosen branch.
        QCOMPARE(*role->loadedKey(), "maintenance|" + b.id);
    }

    // A figure that could not be loaded must not look like a real count of zero, so tiles and
    // alerts show a dash and the failure is recorded in the status.
    void failedFiguresShowDashNotZero()
    {
        app::AppConfig::mode = app::AppMode::real; // the network is offline
        // Rights are granted directly, without entering a role preview, because figures for
        // modules that may not be viewed would not be shown and so could not be seen to fail.
        app::PermissionService::instance().applyPreview(
            Json::array({ Json { { "module", "it" }, { "can_view", true } },
                Json { { "module", "tasks" }, { "can_view", true } } }),
            "it");
        app::RoleDashboard role(app::buildDashboardProfile("it"));
        QTRY_VERIFY(!role.loading());
        QCOMPARE(role.kpiText("Open IT requests"), QStringLiteral("\u2014"));
        QCOMPARE(role.alertText("IT requests"), QStringLiteral("\u2014"));
        QVERIFY(role.status().hasFailures());
        // Failures are kept per label, so this fixes the exact number of figures reported as
        // failed for these two modules.
        QCOMPARE(role.status().failedLabels().size(), 3);
        // The master dashboard follows the same rule, checked here while the network is still
        // offline.
        app::MasterDashboard master;
        QTRY_VERIFY(!master.loading());
        QCOMPARE(master.tileText("Active users"), QStringLiteral("\u2014"));
        QCOMPARE(master.tileText("Roles"), QStringLiteral("\u2014"));
        QVERIFY(master.status().hasFailures());
        app::PermissionService::instance().clearPreview();
    }

    void branchDashboardInDemo()
    {
        testsupport::waitTask(app::enterRolePreview("branch_manager", std::nullopt, "All Branches"));
        app::DashboardHost host;
        auto* branch = qobject_cast<app::BranchDashboard*>(host.page());
        QVERIFY(branch);
        QTRY_VERIFY(!branch->loading());
        QCOMPARE(*branch->status(), QStringLiteral("ok"));
        QCOMPARE(textOf(branch, "branchName"), app::rowText(*branch->data(), "branch_name"));
        const qint64 score = app::bdCount(app::_m(branch->data(), "health"), "score", 100);
        // The band name is worked out from the score in the loaded data, so the test follows the
        // demo figures instead of fixing a band.
        QCOMPARE(textOf(branch, "healthBand"), app::branchHealthBand(score).name);
        QCOMPARE(textOf(branch, "noTarget"), QStringLiteral("No target set for March"));
        // A successful first answer must not be followed by another call. The failing case below
        // makes two.
        QCOMPARE(branch->callsMade(), 1);
    }

    void branchDashboardFailsAfterTwoTries()
    {
        app::AppConfig::mode = app::AppMode::real;
        // The timing is set through a static function, before the dashboard is built, so that its
        // first load already uses these values.
        app::BranchDashboard::setTimingForTests(2000, 10);
        app::BranchDashboard branch;
        QTRY_VERIFY(!branch.loading());
        // Both attempts must be used up before the error state appears. loading() stays true
        // between them, otherwise the wait above could end after the first.
        QCOMPARE(branch.callsMade(), 2);
        QCOMPARE(*branch.status(), QStringLiteral("error"));
        QVERIFY(!branch.data());
        QCOMPARE(textOf(&branch, "noticeTitle"), QStringLiteral("Could not load your branch"));
        // The timing outlives this dashboard object. Without this line the short values would
        // still apply to branch dashboards built by later tests.
        app::BranchDashboard::setTimingForTests(20000, 1500);
    }

    void viewAsSheetEntersAndUsers()
    {
        QWidget window;
        window.resize(420, 860);
        window.show();
        const app::Rows users = testsupport::waitTask(app::_tenantUsers());
        QVERIFY(!users.empty());
        auto* sheet = new app::ViewAsSheet(
            &window, app::offeredRoleOptions(testsupport::waitTask(app::_existingRoleKeys())), users);
        sheet->open();
        QCOMPARE(sheet->chosenBranchName(), QStringLiteral("All Branches"));
        // The second branch is taken, so the demo data must hold at least two. Choosing it
        // replaces the "All Branches" default checked above.
        const app::BranchEntry b = app::AppState::instance().branches().at(1);
        sheet->chooseBranch(b.id, b.name);
        // The sheet passes on the branch chosen earlier, so the view context must carry that
        // branch's id and name along with the role. Entering also closes the sheet.
        testsupport::waitTask(sheet->_enter("hr"));
        QCOMPARE(app::ViewContext::instance().branchId(), std::optional<QString>(b.id));
        QCOMPARE(app::ViewContext::instance().branch(), std::optional<QString>(b.name));
        QVERIFY(!sheet->isVisible());
        // A user preview uses the user's own branch and names the user.
        Json user = users.front();
        testsupport::waitTask(app::enterUserPreview(user));
        // The label joins the user's display name and role key with a spaced long dash, as in "Amy
        // — chef".
        QCOMPARE(*app::ViewContext::instance().userLabel(),
            app::previewUserName(user) + " — " + app::rowText(user, "role_key"));
        // A user whose role key is null has no role to preview, so the call reports false.
        QVERIFY(
            !testsupport::waitTask(app::enterUserPreview(Json { { "name", "x" }, { "role_key", nullptr } })));
        app::exitPreview();
        // The spy is attached after the first exit, so it sees only the second one. Leaving when
        // no preview is active must not emit changed, which would make listeners refresh for
        // nothing.
        QSignalSpy spy(&app::ViewContext::instance(), &app::ViewContext::changed);
        app::exitPreview();
        QCOMPARE(spy.count(), 0);
        delete sheet;
    }

    void permissionsDecideWhatShows()
    {
        // An empty rights list stands for a role that may view nothing, so gated tiles, alerts and
        // actions must not be created at all, rather than merely hidden.
        app::PermissionService::instance().applyPreview(Json::array(), "nobody");
        app::RoleDashboard none(app::buildDashboardProfile("hr"));
        QVERIFY(!none.findChild<QWidget*>("kpiGrid"));
        QVERIFY(!none.findChild<QWidget*>("alert_Leave to approve"));
        QVERIFY(!none.findChild<QWidget*>("action_Employees"));
        QVERIFY(none.findChild<QWidget*>("openButton")); // the open button is not gated
        // Rights change while the dashboard exists, and it must rebuild its parts in place. Here
        // "leave" holds the boolean true and counts, while "hr" holds the string "true" and does
        // not, which leaves one alert.
        app::PermissionService::instance().applyPreview(
            Json::array({ Json { { "module", "leave" }, { "can_view", true } },
                Json { { "module", "hr" }, { "can_view", "true" } } }),
            "x");
        QCOMPARE(none._alerts().size(), 1); // a right is granted only by the boolean true
        QVERIFY(none.findChild<QWidget*>("alert_Leave to approve"));
        QCOMPARE(none.alertText("Leave to approve"),
            QStringLiteral("0")); // shown at once, counted at the next load
        app::PermissionService::instance().clearPreview();
    }

    void breakdownSheet()
    {
        QWidget window;
        window.resize(420, 860);
        window.show();
        app::PermissionService::instance().applyPreview(
            Json::array({ Json { { "module", "hr" }, { "can_view", true } } }), "hr");
        auto* role = new app::RoleDashboard(app::buildDashboardProfile("hr"), &window);
        role->show();
        // A copy, so replacing its breakdown function leaves the dashboard's own profile
        // untouched.
        app::DashKpi failing = role->profile().kpis[0];
        // The lambda captures nothing, so the coroutine depends on no closure data when it resumes
        // later. It returns the result that stands for a breakdown that could not be loaded.
        failing.breakdown
            = [](app::BranchScope) -> QCoro::Task<app::DashBreakdown> { co_return app::failedBreakdown(); };
        platform::ui::DraggableSheet* sheet = role->_showBreakdown(failing);
        // The sheet is returned at once and filled when the breakdown arrives, hence the wait for
        // the empty-state block.
        QTRY_VERIFY(sheet->findChild<platform::ui::TextBlock*>("breakdownEmpty"));
        QCOMPARE(textOf(sheet, "breakdownNote"), app::failedBreakdownNote());
        QCOMPARE(sheet->heightFraction(), 0.6);
        sheet->close();
        app::DashKpi two = failing;
        // The sample has a total of 5 and two groups, Downtown with 2 and Marina with 1. The
        // groups add up to 3, so finding "5" later shows that the given total is displayed and not
        // a sum. Amy has no trailing text and Bo has "chef".
        two.breakdown = [](app::BranchScope) -> QCoro::Task<app::DashBreakdown> {
            co_return app::DashBreakdown { QString("5"),
                { { "Downtown", QString("2"), { { "Amy", "", std::nullopt } } },
                    { "Marina", QString("1"), { { "Bo", "", QString("chef") } } } },
                std::nullopt };
        };
        sheet = role->_showBreakdown(two);
        QTRY_VERIFY(!sheet->findChild<platform::ui::TextBlock*>("breakdownEmpty")
            && !sheet->findChildren<platform::ui::TextBlock*>().isEmpty());
        QStringList texts;
        // QTRY_VERIFY evaluates its expression again on each try, so the texts are collected
        // afresh until the groups have appeared. The assignment keeps the last list for the check
        // below. Group headings are shown in capitals, so "Downtown" is looked up as "DOWNTOWN".
        QTRY_VERIFY((texts =
                         [&] {
                             QStringList o;
                             for (auto* t : sheet->findChildren<platform::ui::TextBlock*>())
                                 o << t->text();
                             return o;
                         }())
                        .contains("DOWNTOWN"));
        QVERIFY(texts.contains("MARINA") && texts.contains("chef") && texts.contains("5"));
        sheet->close();
        app::PermissionService::instance().clearPreview();
    }

    void shellShowsPreviewAndReturns()
    {
        app::MainNavShell shell;
        shell.resize(420, 900);
        // The shell has to be shown, because isVisible() is false for any child of a hidden window
        // and the banner checks below would mean nothing.
        shell.show();
        auto* host = qobject_cast<app::DashboardHost*>(shell.builtPage(0));
        QVERIFY(host);
        QCOMPARE(int(host->landing().kind), int(Kind::master));
        auto* banner = shell.findChild<app::PreviewBanner*>();
        QVERIFY(banner);
        QVERIFY(!banner->isVisible());
        testsupport::waitTask(app::enterRolePreview("hr", std::nullopt, "All Branches"));
        QCOMPARE(host->landing().profileId, QStringLiteral("hr"));
        QVERIFY(banner->isVisible());
        // The shell must give the banner exactly the height it asks for, including after that
        // height has changed from zero.
        QCOMPARE(banner->height(), banner->sizeHint().height());
        // Leaving through the banner must bring back both the dashboard and the hidden banner in
        // the same shell.
        banner->exitTapped();
        QCOMPARE(int(host->landing().kind), int(Kind::master));
        QVERIFY(!banner->isVisible());
    }

    // The preview shows on every screen: a page opened from it (pushed over the shell)
    // carries the compact band naming the previewed branch, the shell keeps its own
    // band alone, and the header's branch chip names the previewed branch and offers no
    // picker until the preview ends. The band is a component: the catalogue has no
    // screen of that name.
    void previewShowsOnEveryScreen()
    {
        QVERIFY(!app::ScreenRegistry::instance().create(QStringLiteral("PreviewBanner")));
        app::QuilloraApp root;
        root.resize(1100, 800);
        root.show();
        auto* shell = new app::MainNavShell;
        root.navigator()->removeAllAndPush(shell);
        QWidget* strip = root.previewStrip();
        QVERIFY(strip && !strip->isVisible());
        // The chip exists before the preview starts, so its later text proves that it follows the
        // view context. The original text is kept to compare with after the exit.
        app::BranchSwitcher chip;
        const QString before = chip.chipText();

        testsupport::waitTask(app::enterRolePreview(
            QStringLiteral("branch_manager"), QStringLiteral("b-2"), QStringLiteral("Marina")));
        // The strip is not wanted over the shell, which shows its own banner. Otherwise the user
        // would see two.
        QVERIFY(!app::previewStripWanted(true, shell));
        QVERIFY(!strip->isVisible());
        QVERIFY(shell->findChild<app::PreviewBanner*>()->isVisible());
        // A plain widget is enough, since the strip belongs to the root and needs no help from the
        // page pushed over the shell.
        auto* pettyCash = new QWidget;
        root.navigator()->push(pettyCash);
        QVERIFY(app::previewStripWanted(true, pettyCash));
        // isVisibleTo() asks whether the strip would show once the root does, so the answer does
        // not depend on the root window's own state.
        QVERIFY(strip->isVisibleTo(&root));
        auto* band = qobject_cast<app::PreviewBanner*>(strip);
        QCOMPARE(band->form(), app::PreviewBanner::Form::Compact);
        QVERIFY(band->titleText().startsWith(QStringLiteral("Preview mode — viewing as ")));
        QVERIFY(band->titleText().endsWith(QStringLiteral(" · Marina")));
        QCOMPARE(chip.chipText(), QStringLiteral("Marina"));
        QVERIFY(chip.locked());

        band->exitTapped();
        // The pushed page is still on top here, so the strip disappears because the preview ended
        // and not because of navigation.
        QVERIFY(!strip->isVisibleTo(&root));
        QVERIFY(!app::previewStripWanted(false, pettyCash));
        QCOMPARE(chip.chipText(), before);
        root.navigator()->back();
        QVERIFY(!strip->isVisibleTo(&root));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    void screenshots()
    {
        QFETCH(QString, language);
        app::AppState::instance().setLanguage(language);
        // Layout direction is application-wide and is set before any widget of this row is built,
        // so the Arabic pictures are mirrored from the start.
        QApplication::setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        const QString dir = QStringLiteral(QUILLORA_SOURCE_DIR "/shots");
        QDir().mkpath(dir);
        // Saves one picture as, for example, dash_master_en.png. The short wait runs the event
        // loop so that pending layout and painting are done before the grab. A failed check inside
        // the lambda returns only from the lambda, and the failure is still recorded for the test.
        auto shoot = [&](QWidget* w, const QString& name) {
            w->resize(420, 900);
            w->show();
            QTest::qWait(50);
            QVERIFY(w->grab().save(dir + "/dash_" + name + "_" + language + ".png"));
        };
        {
            app::DashboardHost host;
            auto* master = qobject_cast<app::MasterDashboard*>(host.page());
            QTRY_VERIFY(!master->loading());
            shoot(&host, "master");
        }
        {
            // The preview is entered before the widgets are built, so the host opens on the role
            // dashboard and the banner already has a height to be placed with.
            testsupport::waitTask(app::enterRolePreview("om", std::nullopt, "All Branches"));
            QWidget frame;
            auto* host = new app::DashboardHost(&frame);
            auto* banner = new app::PreviewBanner(&frame);
            frame.resize(420, 900);
            host->setGeometry(0, 0, 420, 900);
            // Placed by hand, as the frame has no layout. The banner's lower edge sits 100 pixels
            // above the bottom: a banner 60 high starts at 900 - 100 - 60 = 740. The width of 396
            // leaves 12 pixels on each side of the 420.
            banner->setGeometry(
                12, 900 - 100 - banner->sizeHint().height(), 396, banner->sizeHint().height());
            auto* role = qobject_cast<app::RoleDashboard*>(host->page());
            QTRY_VERIFY(!role->loading());
            shoot(&frame, "role_operations");
            // Ended before the next scene, which enters a preview of its own.
            app::exitPreview();
        }
        {
            testsupport::waitTask(app::enterRolePreview("branch_manager", std::nullopt, "All Branches"));
            app::DashboardHost host;
            auto* branch = qobject_cast<app::BranchDashboard*>(host.page());
            QTRY_VERIFY(!branch->loading());
            shoot(&host, "branch");
            app::exitPreview();
        }
        {
            QWidget window;
            window.resize(420, 900);
            window.show();
            // The sheet is a stack object with a parent, so it must be declared after the window.
            // It is then destroyed first and detaches itself, and the window does not try to
            // delete it.
            app::ViewAsSheet sheet(
                &window, app::previewRoleOptions(), testsupport::waitTask(app::_tenantUsers()));
            sheet.resize(420, 900);
            sheet.show();
            QTest::qWait(50);
            QVERIFY(sheet.grab().save(dir + "/dash_view_as_" + language + ".png"));
        }
        app::AppState::instance().setLanguage("en");
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

// Registers the class with the test runner. The moc file is included below because a class with
// Q_OBJECT defined in a .cpp file needs its generated code in the same translation unit.
QUILLORA_TEST(TestDashboardScreens)
#include "test_dashboard_screens.moc"
