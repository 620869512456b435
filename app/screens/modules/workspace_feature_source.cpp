#include "app/screens/modules/workspace_feature_source.h"

#include "app/app_state.h"
#include "app/screens/modules/workspace_kpis.h"
#include "app/services/permission_service.h"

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
    a.canView = [](const QString& key) { return PermissionService::instance().canView(key); };
    a.canAccessSettings = AppState::instance().canAccessSettings();
    return a;
}

// ADAPTER until the backend client is on this branch: no workspace has figures yet.
WorkspaceKpiLoader workspaceKpiLoaderFor(const QString&)
{
    return {};
}

} // namespace app
