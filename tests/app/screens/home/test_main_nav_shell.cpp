/*
 * Exercises MainNavShell, which builds its pages on first visit: 0 dashboard, 1 activity, 2 the
 * configurable slot, 3 modules. Nearly everything the shell depends on is process-wide: the screen
 * registry, preferences, permissions, and the profile, usage and band sources. So init sets a
 * known state before each test, cleanup takes it away, and tests that change more restore it
 * through a scope object. State is put in place before a shell is built, because the slot is
 * checked right after construction. Pages are recognised by object name and rebuilds by a counter
 * or by pointer.
 */
#include "app/core/screens/void_receipt_screen.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/labour_optimizer_screen.h"
#include "app/services/permission_service.h"
#include "app/widgets/nav/main_nav_shell.h"
#include "app/widgets/nav/nav_bar.h"
#include "app/widgets/nav/preview_banner_source.h"
#include "app/widgets/nav/usage_source.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/navigator.h"
#include "tests/support/test_registry.h"

#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using app::MainNavShell;

namespace {

// A page that counts how often it was built.
int g_activityBuilds = 0;

// The widget has no parent, and its object name is what the tests compare.
QWidget* namedPage(const QString& name)
{
    auto* w = new QWidget;
    w->setObjectName(name);
    return w;
}

// Row names carry a 12-character prefix, which mid(12) cuts off: "quickAction_petty_cash" gives
// "petty_cash". The order is that of the widget tree, which the ranking test relies on.
QStringList sheetRowIds(platform::ui::BottomSheet* sheet)
{
    QStringList out;
    for (QWidget* w : sheet->findChildren<QWidget*>())
        if (w->objectName().startsWith("quickAction_"))
            out << w->objectName().mid(12);
    return out;
}

} // namespace

class TestMainNavShell : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A fresh store for each test, so a slot picked in one test is not found by the next.
        _prefs = std::make_shared<platform::MemoryPreferenceStore>();
        platform::setPrefs(_prefs);
        app::PermissionService::instance().clear();
        MainNavShell::setProfileSource({});
        app::setUsageSource({});
        auto& r = app::ScreenRegistry::instance();
        r.add("DashboardHost", [](const app::Json&) { return namedPage("dashboard"); });
        // The counter tells a page that was kept from one that was built again under the same
        // name.
        r.add("ActivityCenterScreen", [](const app::Json&) {
            ++g_activityBuilds;
            return namedPage("activity");
        });
        r.add("SalesScreen", [](const app::Json&) { return namedPage("sales"); });
        r.add("HrScreen", [](const app::Json&) { return namedPage("hr"); });
        r.add("FinanceScreen", [](const app::Json&) { return namedPage("finance"); });
        r.add("PettyCashScreen", [](const app::Json&) { return namedPage("pettyCash"); });
        g_activityBuilds = 0;
    }
    void cleanup()
    {
        // The test still holds the store through _prefs; this only detaches it from the rest of
        // the process.
        platform::setPrefs(nullptr);
        MainNavShell::setProfileSource({});
        app::setUsageSource({});
        for (const char* n : { "DashboardHost", "ActivityCenterScreen", "SalesScreen", "HrScreen",
                 "FinanceScreen", "PettyCashScreen" })
            app::ScreenRegistry::instance().remove(n);
    }

    void firstLaunchBuildsOnlyTheDashboard()
    {
        MainNavShell shell;
        QCOMPARE(shell.bar()->slotItem()->label(), QStringLiteral("AI"));
        QCOMPARE(shell.currentPage(), 0);
        QCOMPARE(shell.builtPage(0)->objectName(), QStringLiteral("dashboard"));
        // A page that was never visited is a null pointer, not an empty widget.
        QCOMPARE(shell.builtPage(1), nullptr);
        QCOMPARE(g_activityBuilds, 0);
        QVERIFY(shell.bar()->dashboardItem()->isCurrent());
    }

    void pagesStayAlive()
    {
        MainNavShell shell;
        shell.bar()->activityItem()->tap();
        QCOMPARE(shell.currentPage(), 1);
        QWidget* activity = shell.builtPage(1);
        QCOMPARE(activity->objectName(), QStringLiteral("activity"));
        shell.bar()->dashboardItem()->tap();
        shell.bar()->activityItem()->tap();
        // The same pointer and a build count of 1 together show that the page was hidden and shown
        // again, not replaced.
        QCOMPARE(shell.builtPage(1), activity);
        QCOMPARE(g_activityBuilds, 1);
        QCOMPARE(shell.visitedPages(), QSet<int>({ 0, 1 }));
        // The slot's page is the registered screen itself (the AI slot builds the chat).
        shell.bar()->slotItem()->tap();
        QCOMPARE(shell.builtPage(2)->objectName(), QStringLiteral("AiScreen"));
        // Unregistered screens show as not available rather than a stand-in. Every slot's
        // screen is registered now, so one is taken out for the check and put back after.
        app::ScreenRegistry::instance().remove(QStringLiteral("LabourOptimizerScreen"));
        // A failing QCOMPARE returns from the test function, so the screen is put back by a guard
        // and not by a last line that might be skipped.
        const auto restore = qScopeGuard([] {
            app::ScreenRegistry::instance().add(QStringLiteral("LabourOptimizerScreen"),
                [](const app::Json&) -> QWidget* { return new app::LabourOptimizerScreen(); });
        });
        // Page 2 is already built and current here, so the pick has to replace it at once, without
        // another tap.
        shell.pickSlot(app::navSlotById(QStringLiteral("labour")));
        QCOMPARE(shell.builtPage(2)->objectName(), QStringLiteral("notAvailablePage"));
        shell.bar()->modulesItem()->tap();
        QCOMPARE(shell.builtPage(3)->objectName(), QStringLiteral("ModulesScreen"));
    }

    // The View-As band comes from the source the dashboards register: the shell keeps
    // the band it is given above its bar, and without a source it has none and still
    // lays its pages and bar out.
    void previewBandComesFromItsSource()
    {
        // The copy is needed because the band registers itself only at load: once overwritten, it
        // would not come back for later tests.
        const app::PreviewBannerSource registered = app::previewBannerSource();
        QVERIFY(registered.make); // the dashboards' band registers itself at load
        const auto restore = qScopeGuard([registered] { app::setPreviewBannerSource(registered); });

        app::setPreviewBannerSource({ [](QWidget* parent) -> QWidget* {
            auto* band = new QLabel(QStringLiteral("Preview"), parent);
            band->setObjectName(QStringLiteral("band"));
            return band;
        } });
        {
            MainNavShell shell;
            shell.resize(420, 900);
            shell.show();
            // Direct children only: the band must belong to the shell itself, not to one of its
            // pages.
            auto* band = shell.findChild<QWidget*>(QStringLiteral("band"), Qt::FindDirectChildrenOnly);
            QVERIFY(band);
            // QRect::bottom() is the last row inside the rectangle, so 1 is added before the 8
            // pixel gap. A band at 700 with a height of 40 has its bottom at 739 and puts the bar
            // at 748.
            QCOMPARE(band->geometry().bottom() + 1 + 8, shell.bar()->geometry().top());
            QCOMPARE(band->width(), shell.bar()->width());
            QCOMPARE(band->height(), band->sizeHint().height());
        }

        // A source without a make function stands for no band at all.
        app::setPreviewBannerSource({});
        MainNavShell shell;
        shell.resize(420, 900);
        shell.show();
        QVERIFY(!shell.findChild<QWidget*>(QStringLiteral("band")));
        QVERIFY(shell.bar()->isVisible());
        QVERIFY(shell.bar()->geometry().bottom() < shell.height());
        QCOMPARE(shell.builtPage(0)->objectName(), QStringLiteral("dashboard"));
    }

    void slotFollowsProfileUntilPicked()
    {
        // An absent role key equals neither string, so it falls through to "executive", just like
        // a role that is not listed.
        MainNavShell::setProfileSource([](const std::optional<QString>& roleKey) -> std::optional<QString> {
            if (roleKey == QStringLiteral("hr_manager"))
                return QStringLiteral("hr");
            if (roleKey == QStringLiteral("accountant"))
                return QStringLiteral("finance");
            return QStringLiteral("executive");
        });
        auto& perms = app::PermissionService::instance();
        // Applied before the shell exists, so the very first label already follows the role.
        perms.applyBootstrap(app::Json::parse(R"({"role_key":"hr_manager","role_permissions":[]})"));
        MainNavShell shell;
        QCOMPARE(shell.bar()->slotItem()->label(), QStringLiteral("HR"));
        shell.bar()->slotItem()->tap();
        QCOMPARE(shell.builtPage(2)->objectName(), QStringLiteral("hr"));

        // The slot page is open while the previewed role changes. The checks follow without a
        // wait, so the shell must update its label and page within this call.
        perms.applyPreview(app::Json::array(), "accountant");
        QCOMPARE(shell.bar()->slotItem()->label(), QStringLiteral("Finance"));
        QCOMPARE(shell.builtPage(2)->objectName(), QStringLiteral("finance")); // rebuilt for the new option
        // Ending the preview brings back the role from the bootstrap, not a default.
        perms.clearPreview();
        QCOMPARE(shell.bar()->slotItem()->label(), QStringLiteral("HR"));

        // A pick wins for every role, and stays on the device.
        shell.pickSlot(app::navSlotById("sales"));
        QCOMPARE(shell.bar()->slotItem()->label(), QStringLiteral("Sales"));
        // A pick is stored as two values: the slot id and a flag saying that somebody chose it.
        // The flag is what lets a stored id win over the profile.
        QCOMPARE(_prefs->getString("nav_s3"), std::optional<QString>("sales"));
        QCOMPARE(_prefs->getBool("nav_s3_set"), std::optional<bool>(true));
        // With the role gone, the profile source answers "executive", so the second shell can know
        // "Sales" only from the stored pick.
        perms.clear();
        MainNavShell next;
        QCOMPARE(next.bar()->slotItem()->label(), QStringLiteral("Sales"));
    }

    // The flag marks the stored id as a pick, but no option has that id, so the lookup falls back
    // to AI instead of leaving the slot blank.
    void unknownStoredSlotShowsAi()
    {
        _prefs->setString("nav_s3", "gone");
        _prefs->setBool("nav_s3_set", true);
        MainNavShell shell;
        QCOMPARE(shell.bar()->slotItem()->label(), QStringLiteral("AI"));
    }

    void longPressOpensPickerAndKeepsPage()
    {
        QWidget window;
        // The window owns the shell and deletes it at the end of the test. Both get a size by hand
        // because the window is never shown.
        auto* shell = new MainNavShell(&window);
        window.resize(400, 800);
        shell->resize(400, 800);
        QSignalSpy pages(shell, &MainNavShell::pageChanged);
        // Opens the picker directly instead of timing a real press. Opening it must neither turn
        // the page nor emit pageChanged.
        platform::ui::BottomSheet* picker = shell->_showPicker();
        QCOMPARE(shell->currentPage(), 0);
        QCOMPARE(pages.count(), 0);
        QStringList cells, marked;
        // "slotCell_" has 9 characters, so mid(9) leaves the slot id. The ten cells match the ten
        // options in the navigation list.
        for (QWidget* w : picker->findChildren<QWidget*>())
            if (w->objectName().startsWith("slotCell_"))
                cells << w->objectName().mid(9);
        QCOMPARE(cells.size(), 10);
        QVERIFY(cells.contains("labour"));
        picker->reject();
    }

    void quickActionsRankAndTurnThePlus()
    {
        app::UsageSource usage;
        // The answer comes through a coroutine task, so the rows may appear after the sheet does;
        // that is why they are polled for below.
        usage.topScreens = []() -> QCoro::Task<QStringList> {
            co_return QStringList { "ws:waste_log", "direct_order", "petty_cash" };
        };
        app::setUsageSource(usage);
        QWidget window;
        auto* shell = new MainNavShell(&window);
        platform::ui::BottomSheet* sheet = shell->_openQuickActions();
        QVERIFY(shell->quickActionsOpen());
        QCOMPARE(shell->bar()->plusItem()->angle(), 135.0);
        // The "ws:" key names no quick action and is dropped. The two used actions lead, and the
        // default order fills the list up to five.
        QTRY_COMPARE(sheetRowIds(sheet),
            QStringList(
                { "direct_order", "petty_cash", "void_receipt", "signed_receipt", "receipt_scanner" }));
        // Closing the sheet by any other means than a row must also turn the plus back from 135 to
        // 0 degrees.
        sheet->reject();
        QVERIFY(!shell->quickActionsOpen());
        QCOMPARE(shell->bar()->plusItem()->angle(), 0.0);
    }

    void quickActionOpensOverTheShell()
    {
        // An action whose screen is not registered shows disabled: take the void screen
        // out of the registry for this check, and put it back after.
        app::ScreenRegistry::instance().remove(QStringLiteral("VoidReceiptScreen"));
        // The destructor also runs when a check returns early. It is declared before the
        // navigator, so the screen is registered again only after the navigator is gone.
        struct Restore {
            ~Restore()
            {
                app::ScreenRegistry::instance().add(QStringLiteral("VoidReceiptScreen"),
                    [](const app::Json&) -> QWidget* { return new core::VoidReceiptScreen(); });
            }
        } restore;
        platform::ui::Navigator nav;
        auto* shell = new MainNavShell;
        nav.push(shell);
        platform::ui::BottomSheet* sheet = shell->_openQuickActions();
        // Without a usage source the default five actions show, among them the petty cash and void
        // rows needed here.
        QTRY_VERIFY(!sheetRowIds(sheet).isEmpty());
        QWidget* row = sheet->findChild<QWidget*>("quickAction_petty_cash");
        QVERIFY(row && row->isEnabled());
        QWidget* voidRow = sheet->findChild<QWidget*>("quickAction_void_receipt");
        QVERIFY(voidRow && !voidRow->isEnabled()); // its screen is not registered
        QTest::mouseClick(row, Qt::LeftButton);
        // Depth 2 is the shell plus the new page: the action is pushed over the shell and does not
        // replace one of its pages.
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.top()->objectName(), QStringLiteral("pettyCash"));
    }

private:
    // Shared with the platform layer, so tests can plant stored values before a shell is built and
    // read back what it wrote.
    std::shared_ptr<platform::MemoryPreferenceStore> _prefs;
};

QUILLORA_TEST(TestMainNavShell)
#include "test_main_nav_shell.moc"
