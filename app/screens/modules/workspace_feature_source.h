#pragma once

// Where the catalogue and its visibility rules read the session: the tenant's
// integration switches, the permissions and the session role.

#include "app/screens/modules/workspaces.h"

namespace app {

// The tenant's integration switches (AppState::hasFeature).
FeatureCheck workspaceFeatureCheck();

// The permissions as they stand: loaded flag, the preview role key else the user's
// own, canView, and whether the session role may open the settings.
ModuleAccess currentModuleAccess();

// The figure loader of a workspace key ("operations", "people", "stock", "sales",
// "finance"); empty for the others.
WorkspaceKpiLoader workspaceKpiLoaderFor(const QString& workspaceKey);

} // namespace app
