#pragma once

#include <QStringList>

namespace app {

// The statuses of a maintenance request that is still open: every status a writer of
// `maintenance_requests` sets before the request is repaired or closed.
const QStringList& openMaintenanceStatuses();

} // namespace app
