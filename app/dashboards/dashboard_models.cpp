/*
 * Holds the breakdown's emptiness test, where groups without rows count as empty, and the failure
 * result.
 */
#include "app/dashboards/dashboard_models.h"

namespace app {

bool DashBreakdown::empty() const
{
    for (const DashGroup& g : groups)
        if (!g.rows.isEmpty())
            return false;
    return true;
}

DashBreakdown failedBreakdown()
{
    return DashBreakdown { std::nullopt, {}, failedBreakdownNote() };
}

} // namespace app
