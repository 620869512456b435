/*
 * Builds one shared list of status strings on the first call and gives callers a read-only
 * reference to it.
 */
#include "app/data/maintenance_statuses.h"

namespace app {

const QStringList& openMaintenanceStatuses()
{
    static const QStringList statuses { QStringLiteral("open"), QStringLiteral("picked_up"),
        QStringLiteral("parts_pending"), QStringLiteral("parts_approved"), QStringLiteral("purchased") };
    return statuses;
}

} // namespace app
