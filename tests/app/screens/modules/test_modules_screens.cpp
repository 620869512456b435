/*
 * Checks the workspace directory screen and the screen of a single workspace: which cards, search
 * hits, tabs and tiles show, and where taps, support and sign-out lead. Role, permissions, usage
 * source and preferences live in process-wide state, so a test sets them first and then builds its
 * screen; init and cleanup put them back around it. The screen registry is process-wide too but
 * outside that reset, so tests that register screens tidy up themselves. Taps and sign-out are
 * judged by the navigator's depth and top widget.
 */
#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/modules/modules_screen.h"
#include "app/screens/modules/workspace_feature_source.h"
#include "app/screens/modules/workspace_screen.h"
#include "app/screens/operations/operations_command_center_screen.h"
#include "app/services/permission_service.h"
#include "app/widgets/nav/usage_source.h"
#include "platform/launcher/launcher.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/navigator.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTest>

using app::Json;

namespace {

// Signs in a role whose matrix allows viewing exactly `modules`.
void signInWith(const QStringList& modules, const char* roleKey = "branch_manager")
{
    // Only allowed modules get a row. A module without one counts as denied once the bootstrap is
    // applied, which is why signInWith({ "waste" }) hides the stock entries.
    Json rows = Json::array();
    for (const QString& m : modules)
        rows.push_back({ { "module", m.toStdString() }, { "can_view", true } });
    app::PermissionService::instance().applyBootstrap(
        Json { { "role_key", roleKey }, { "role_permissions", rows } });
}

// Sets the membership role in AppState, which decides the admin card. It is separate from the
// role_key that signInWith gives PermissionService, so a test that needs both calls both.
void setRole(const char* role)
{
    app::AppState::instance().applyBootstrap(Json { { "membership_role", role } }, QString());
}

} // namespace

// Qt Test runs each private slot as a test on one shared object, with init and cleanup around it
// and the _data slots feeding rows.
class TestModulesScreens : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // An in-memory store keeps preferences written by one test away from the next and off the
        // machine's real settings.
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        app::PermissionService::instance().clear();
        app::AppState::instance().signOutClear();
        app::setUsageSource({});
    }
    // Runs after a failed test as well, so a half-finished sign-in or a usage source that captured
    // a test's locals does not reach the next test.
    void cleanup()
    {
        app::PermissionService::instance().clear();
        app::AppState::instance().signOutClear();
        app::setUsageSource({});
        platform::setPrefs(nullptr);
    }

    // Permissions are not loaded here, so six of the seven workspaces show and only admin depends
    // on the role.
    void adminCardFollowsTheSessionRole()
    {
        setRole("branch_manager");
        app::ModulesScreen screen;
        QVERIFY(!screen.shownWorkspaceKeys().contains("admin"));
        QCOMPARE(screen.shownWorkspaceKeys().size(), 6);
        // The screen is not rebuilt: the role change has to reach a directory that already exists.
        setRole("gm");
        QVERIFY(screen.shownWorkspaceKeys().contains("admin"));
    }

    // The owner role alone does not keep the admin card, because its entries are denied too.
    // Operations stays for its waste entry, and people stays for My HR, the one entry without a
    // module key.
    void deniedWorkspacesDisappear()
    {
        setRole("owner");
        signInWith({ "waste" });
        app::ModulesScreen screen;
        QCOMPARE(screen.shownWorkspaceKeys(), QStringList({ "operations", "people" }));
        screen.searchField()->setText("Inventory");
        QVERIFY(screen.shownResults().isEmpty()); // the stock entries are denied
        const auto ops = app::workspaceById("operations");
        // The badge counts the entries visible under the given access, not the whole workspace,
        // and its wording stays plural for one.
        QCOMPARE(app::ModulesScreen::cardBadge(ops, app::currentModuleAccess()), QStringLiteral("1 tools"));
    }

    // Nobody is signed in, so no entry is filtered out by permission. Each setText replaces the
    // previous query, and a hit reads "entry / workspace".
    void search()
    {
        app::ModulesScreen screen;
        screen.searchField()->setText("   ");
        QVERIFY(!screen.shownWorkspaceKeys().isEmpty()); // blanks keep the directory
        // Upper case still matches, and hits keep the order of the catalogue: operations before
        // kitchen.
        screen.searchField()->setText("WASTE");
        QCOMPARE(screen.shownResults(),
            QStringList({ "Waste Log / Operations", "Waste Costing / Kitchen & Cost" }));
        // One title listed in two workspaces gives two hits, told apart by the part after the
        // slash.
        screen.searchField()->setText("reports");
        QVERIFY(screen.shownResults().contains("Sales Reports / Sales & Guests"));
        QVERIFY(screen.shownResults().contains("Sales Reports / Finance"));
        screen.searchField()->setText("zzzz");
        QVERIFY(screen.shownResults().isEmpty());
        screen.searchField()->setText(QStringLiteral("الهدر")); // Arabic words find entries in English
        QCOMPARE(screen.shownResults(),
            QStringList({ "Waste Log / Operations", "Waste Costing / Kitchen & Cost" }));
        // An entry marked as coming soon is still found by search.
        screen.searchField()->setText("cash variance");
        QCOMPARE(screen.shownResults(), QStringList({ "Cash Variance / Finance" }));
        // The quick action's word finds the entry of its screen.
        screen.searchField()->setText("requisition");
        // Only the entry's title is pinned here, so the check does not depend on which workspace
        // lists it or on other hits.
        bool storeOrders = false;
        for (const QString& hit : screen.shownResults())
            storeOrders = storeOrders || hit.startsWith(QLatin1String("Store Orders / "));
        QVERIFY2(storeOrders, qPrintable(screen.shownResults().join(", ")));
    }

    // An empty name falls back to "Owner", and an empty role drops the brackets altogether.
    void supportMessage()
    {
        QCOMPARE(app::supportMessage("", ""), QStringLiteral("Quillora Support — Owner: "));
        QCOMPARE(app::supportMessage("Mona", "gm"), QStringLiteral("Quillora Support — Mona (gm): "));
    }

    void supportOpensWhatsApp()
    {
        // The recording launcher keeps the opened addresses in a list instead of starting a
        // browser; the test holds its own pointer so it can read them afterwards.
        auto launcher = std::make_shared<platform::launcher::RecordingLauncher>();
        platform::launcher::setLauncher(launcher);
        app::ModulesScreen screen;
        QCoro::waitFor(screen._openSupport());
        QCOMPARE(launcher->opened.size(), 1);
        QCOMPARE(launcher->opened[0].host(), QStringLiteral("wa.me"));
        // The message travels percent-encoded, so the query has to be fully decoded before its
        // space can match.
        QVERIFY(launcher->opened[0].query(QUrl::FullyDecoded).contains("Quillora Support"));
        platform::launcher::setLauncher(nullptr);
    }

    // Two routes are on the stack before signing out. One must remain, the splash stub, so that
    // going back cannot return to a signed-in screen.
    void signOutReplacesEveryRoute()
    {
        signInWith({ "hr" });
        app::ScreenRegistry::instance().add("SplashScreen", [](const Json&) {
            auto* w = new QWidget;
            w->setObjectName("splash");
            return w;
        });
        platform::ui::Navigator nav;
        nav.push(new QWidget);
        auto* screen = new app::ModulesScreen;
        nav.push(screen);
        testsupport::useDemoBackend();
        QCoro::waitFor(screen->_signOut());
        testsupport::leaveDemoBackend();
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.top()->objectName(), QStringLiteral("splash"));
        // Sign-out also drops the loaded permissions, not just the routes.
        QVERIFY(!app::PermissionService::instance().loaded());
        app::ScreenRegistry::instance().remove("SplashScreen");
    }

    void workspaceCardOpensTheCommandCentreOnceItIsRegistered()
    {
        signInWith({ "operations", "maintenance", "tasks" });
        platform::ui::Navigator nav;
        // The window gets a size and is shown so that the card is laid out and its centre is a
        // real point to click.
        nav.resize(1000, 800);
        auto* screen = new app::ModulesScreen;
        nav.push(screen);
        nav.show();
        const auto tapCard = [&] {
            auto* card = screen->findChild<QWidget*>("wsCard_operations");
            QVERIFY(card);
            auto* tap = card->findChild<core::Tappable*>();
            QVERIFY(tap);
            const QPoint at = tap->rect().center();
            // childAt gives the deepest child under the point, or null when there is none. The
            // click goes to that child, with the point moved from the tappable's coordinates into
            // the child's own.
            QWidget* layer = tap->childAt(at); // the press layer above the content
            QTest::mouseClick(layer ? layer : tap, Qt::LeftButton, {}, layer ? layer->mapFrom(tap, at) : at);
        };
        // Without its command centre registered the workspace opens its own screen.
        app::ScreenRegistry::instance().remove("OperationsCommandCenterScreen");
        tapCard();
        QCOMPARE(nav.depth(), 2); // no command centre yet: the workspace screen
        QVERIFY(qobject_cast<app::WorkspaceScreen*>(nav.top()));
        nav.back();
        // Registered after the directory was built, so the next tap passes only if the card looks
        // its target up when tapped.
        app::ScreenRegistry::instance().add("OperationsCommandCenterScreen", [](const Json&) {
            auto* w = new QWidget;
            w->setObjectName("opsCentre");
            return w;
        });
        tapCard();
        QCOMPARE(nav.top()->objectName(), QStringLiteral("opsCentre"));
        // The registry outlives the test, so the stub must not be the last thing registered under
        // this name.
        app::ScreenRegistry::instance().add("OperationsCommandCenterScreen",
            [](const Json&) { return new app::OperationsCommandCenterScreen; });
    }

    // Nine usage keys give six tiles in usage order. The plain petty_cash lacks the ws: prefix and
    // gives none, ws:waste_log belongs to no finance entry, and ws:petty_cash comes after the six.
    void frequentTab()
    {
        const app::Workspace finance = app::workspaceById("finance");
        app::ModuleAccess all; // permissions not loaded: everything shows
        QStringList keys = { "petty_cash", "ws:bank_reconciliation", "ws:p_l", "ws:vat", "ws:treasury",
            "ws:funds", "ws:cheques", "ws:petty_cash", "ws:waste_log" };
        const auto tabs = app::workspaceTabs(finance, all, keys);
        QCOMPARE(tabs[0].title, QStringLiteral("Frequent"));
        QStringList frequent;
        for (const auto& e : tabs[0].modules)
            frequent << e.title;
        QCOMPARE(
            frequent, QStringList({ "Bank Reconciliation", "P&L", "VAT", "Treasury", "Funds", "Cheques" }));
        // With no matching key there is no Frequent tab at all, and the first section leads.
        QCOMPARE(app::workspaceTabs(finance, all, { "ws:waste_log" }).first().title,
            QStringLiteral("Revenue Control"));

        // An often-visited entry that is now denied is in no tab.
        signInWith({ "vat" });
        const auto denied
            = app::workspaceTabs(finance, app::currentModuleAccess(), { "ws:bank_reconciliation" });
        // Sections left without a visible entry vanish as well, so one tab with one tile remains.
        QCOMPARE(denied.size(), 1);
        QCOMPARE(denied[0].title, QStringLiteral("Treasury & Compliance"));
        QCOMPARE(denied[0].modules.size(), 1);
    }

    void workspaceScreenTabsAndVisits()
    {
        QStringList logged;
        app::UsageSource usage;
        usage.logVisit = [&logged](const QString& key) { logged << key; };
        usage.topScreens
            = []() -> QCoro::Task<QStringList> { co_return QStringList { "ws:bank_reconciliation" }; };
        app::setUsageSource(usage);
        app::ScreenRegistry::instance().add(
            "BankReconciliationScreen", [](const Json&) { return new QWidget; });

        platform::ui::Navigator nav;
        auto* screen = new app::WorkspaceScreen(app::workspaceById("finance"));
        nav.push(screen);
        // topScreens is a coroutine, so the Frequent tab may arrive after the screen is built; the
        // check retries until it does.
        QTRY_COMPARE(screen->tabTitles().value(0), QStringLiteral("Frequent"));
        // Finance has five sections, and Frequent in front makes six. That also shifts Revenue
        // Control from index 0 to 1.
        QCOMPARE(screen->tabTitles().size(), 6);
        QVERIFY(screen->tapTile("Bank Reconciliation"));
        QCOMPARE(logged, QStringList({ "ws:bank_reconciliation" }));
        QCOMPARE(nav.depth(), 2);

        nav.back();
        screen->selectTab(1); // Revenue Control
        // A true result means the tile was found, not that a screen opened, so the log and the
        // depth are checked separately.
        QVERIFY(screen->tapTile("Cash Variance")); // coming soon: nothing recorded or opened
        QCOMPARE(logged.size(), 1);
        QCOMPARE(nav.depth(), 1);
        app::ScreenRegistry::instance().remove("BankReconciliationScreen");
    }

    // The only allowed key, settings, matches nothing in kitchen, so there are no tabs and no tile
    // to tap. In operations it still matches Geofencing.
    void workspaceScreenForEveryDenial()
    {
        setRole("owner");
        signInWith({ "settings" });
        app::WorkspaceScreen screen(app::workspaceById("kitchen"));
        QVERIFY(screen.tabTitles().isEmpty());
        QVERIFY(!screen.tapTile("Recipes"));
        // One visible section and no usage: no tab bar, its tiles only.
        app::WorkspaceScreen ops(app::workspaceById("operations"));
        QVERIFY(ops.tabTitles().isEmpty());
        QVERIFY(ops.tapTile("Geofencing"));
    }

    void tabTitlesShowTheirAmpersand()
    {
        setRole("owner");
        app::WorkspaceScreen screen(app::workspaceById("kitchen"));
        // QTabBar reads a single & as a shortcut marker and draws && as one ampersand. The bar
        // therefore holds the doubled text while tabTitles() gives the plain title.
        auto* tabs = screen.findChild<QTabBar*>(QStringLiteral("sectionTabs"));
        QVERIFY(tabs);
        QCOMPARE(screen.tabTitles().value(0), QStringLiteral("Recipes & Menu"));
        QCOMPARE(tabs->tabText(0), QStringLiteral("Recipes && Menu")); // not a shortcut marker
    }
};

QUILLORA_TEST(TestModulesScreens)
#include "test_modules_screens.moc"
