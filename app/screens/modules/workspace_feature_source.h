#pragma once

#include "app/screens/modules/workspaces.h"

namespace app {

// The integration switches the catalogue asks when it is built without an explicit
// check: the tenant's switches of the application state.
FeatureCheck workspaceFeatureCheck();

// The figure loader of a workspace key ("operations", "people", "stock", "sales",
// "finance"); empty for the others.
WorkspaceKpiLoader workspaceKpiLoaderFor(const QString& workspaceKey);

} // namespace app
