/*
 * Connects the module catalogue to the session singletons by handing out the feature check, the
 * access data and the figure loader of a workspace.
 */
#include "app/screens/modules/workspace_feature_source.h"

#include "app/app_state.h"
#include "app/screens/modules/workspace_kpis.h"
#include "app/services/permission_service.h"

#include <QHash>

namespace app {

FeatureCheck workspaceFeatureCheck()
{
    return [](const QString& key) { return AppState::hasFeature(key); };
}

ModuleAccess currentModuleAccess()
{
    const PermissionService& p = PermissionService::instance();
    ModuleAccess a;
    a.loaded = p.loaded();
    a.roleKey = p.previewRoleKey() ? p.previewRoleKey() : p.roleKey();
    // Asks the service at each call, while the other fields are a snapshot taken now.
    a.canView = [](const QString& key) { return PermissionService::instance().canView(key); };
    a.canAccessSettings = AppState::instance().canAccessSettings();
    return a;
}

WorkspaceKpiLoader workspaceKpiLoaderFor(const QString& workspaceKey)
{
    static const QHash<QString, WorkspaceKpiLoader> loaders {
        { QStringLiteral("operations"), opsKpis },
        { QStringLiteral("people"), workforceKpis },
        { QStringLiteral("stock"), stockKpis },
        { QStringLiteral("sales"), salesKpis },
        { QStringLiteral("finance"), financeKpis },
    };
    // An unknown key gives an empty loader, which must be tested before it is called.
    return loaders.value(workspaceKey);
}

} // namespace app
