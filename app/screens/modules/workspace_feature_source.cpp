#include "app/screens/modules/workspace_feature_source.h"

namespace app {

// ADAPTER until the application state is on this branch: answers as the default
// tenant with no stored switches does (every switch on).
FeatureCheck workspaceFeatureCheck()
{
    return [](const QString&) { return true; };
}

// ADAPTER until the backend client is on this branch: no workspace has figures yet.
WorkspaceKpiLoader workspaceKpiLoaderFor(const QString&)
{
    return {};
}

} // namespace app
