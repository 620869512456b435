/*
 * Picks the landing page that fits the current user and keeps it in step with the shared state.
 * dashboardLanding() is a pure decision over its five inputs, currentDashboardLanding() feeds it
 * from the singletons, and DashboardHost builds the matching widget. A change signal from
 * permissions, app state or view context runs _rebuild(), which swaps the page only when the
 * decision differs or the page is gone. The host is also registered as a screen, and the shell is
 * given the role-to-profile lookup.
 */
#include "app/dashboards/dashboard_host.h"

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/dashboards/branch_dashboard.h"
#include "app/dashboards/dashboard_registry.h"
#include "app/dashboards/dashboard_ui.h"
#include "app/dashboards/master_dashboard.h"
#include "app/dashboards/role_dashboard.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/services/permission_service.h"
#include "app/state/view_context.h"
#include "app/theme/palette.h"
#include "app/widgets/nav/main_nav_shell.h"
#include "platform/ui/text_block.h"

#include <QVBoxLayout>

namespace app {

DashboardLanding dashboardLanding(bool previewActive, const std::optional<QString>& previewRoleKey,
    const std::optional<QString>& roleKey, bool isMaster, bool demoMode)
{
    std::optional<QString> key;
    // The preview is tested before isMaster, so a master user who previews a role gets that role's
    // page. A preview without a role key falls back to the user's own key.
    if (previewActive)
        key = previewRoleKey ? previewRoleKey : roleKey;
    else if (isMaster)
        return { DashboardLanding::Kind::master, {} };
    else if (demoMode)
        key = QStringLiteral("owner");
    else
        key = roleKey;
    // For example "gm" maps to "executive" and lands on home, "hr_manager" maps to "hr" and gives
    // a role page with that profile id, and a missing key ends as "generic".
    const QString profile = dashboardProfileId(key);
    if (profile == QLatin1String("executive"))
        return { DashboardLanding::Kind::home, {} };
    if (profile == QLatin1String("branch"))
        return { DashboardLanding::Kind::branch, {} };
    return { DashboardLanding::Kind::role, profile };
}

DashboardLanding currentDashboardLanding()
{
    const PermissionService& p = PermissionService::instance();
    return dashboardLanding(ViewContext::instance().active(), p.previewRoleKey(), p.roleKey(),
        AppState::instance().isMaster(), AppConfig::isDemo());
}

DashboardHost::DashboardHost(QWidget* parent)
    : QWidget(parent)
    , _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("DashboardHost"));
    _layout->setContentsMargins(0, 0, 0, 0);
    connect(&PermissionService::instance(), &PermissionService::changed, this, &DashboardHost::_rebuild);
    connect(&AppState::instance(), &AppState::changed, this, &DashboardHost::_rebuild);
    connect(&ViewContext::instance(), &ViewContext::changed, this, &DashboardHost::_rebuild);
    _rebuild();
}

QWidget* DashboardHost::_landingPage(const DashboardLanding& landing)
{
    // Pages are created without a parent; addWidget() in _rebuild() hands them to the host.
    switch (landing.kind) {
    case DashboardLanding::Kind::master:
        return new MasterDashboard;
    case DashboardLanding::Kind::branch:
        return new BranchDashboard;
    case DashboardLanding::Kind::home:
        if (QWidget* home = ScreenRegistry::instance().create(QStringLiteral("HomeScreen")))
            return home;
        {
            auto* missing = new QWidget;
            missing->setObjectName(QStringLiteral("HomeScreen"));
            auto* col = new QVBoxLayout(missing);
            auto* t = dashText(
                app::tr(notAvailableYetText()), 15, QFont::DemiBold, colmera::scheme().mutedText, missing);
            t->setHAlign(Qt::AlignHCenter);
            col->addStretch();
            col->addWidget(t);
            col->addStretch();
            return missing;
        }
    case DashboardLanding::Kind::role:
        break;
    }
    return new RoleDashboard(buildDashboardProfile(landing.profileId));
}

void DashboardHost::_rebuild()
{
    const DashboardLanding next = currentDashboardLanding();
    // A new profile object of the same id keeps the page and its loaded figures.
    if (_built && next == _landing && _page)
        return;
    _built = true;
    _landing = next;
    if (_page) {
        // deleteLater() frees the page only once control returns to the event loop, so it is
        // hidden now. Deleting it at once could destroy a widget whose own handler caused the
        // change.
        _layout->removeWidget(_page);
        _page->hide();
        _page->deleteLater();
    }
    _page = _landingPage(next);
    _layout->addWidget(_page);
}

QUILLORA_REGISTER_SCREEN(DashboardHost)

namespace {
// The shell's configurable tab follows the dashboard profile of the (previewed) role.
const bool profileSourceInstalled = [] {
    MainNavShell::setProfileSource([](const std::optional<QString>& roleKey) -> std::optional<QString> {
        return dashboardProfileId(roleKey);
    });
    return true;
}();
} // namespace

} // namespace app
