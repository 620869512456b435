#pragma once

#include "app/data/maintenance_statuses.h"

// The figure loaders of the workspaces: two or three live counts or sums each, read
// afresh on every call. A figure that cannot be read shows "—" on its own; a loader
// always yields its full list in its fixed order.

#include "app/screens/modules/workspaces.h"

#include <functional>

namespace platform::backend {
class QueryBuilder;
}

namespace app {

// The exact number of matching rows as plain decimal text, or "—" on any failure.
QCoro::Task<QString> workspaceCount(
    QString table, std::function<void(platform::backend::QueryBuilder&)> filter);

QCoro::Task<QList<WorkspaceKpi>> opsKpis();
QCoro::Task<QList<WorkspaceKpi>> workforceKpis();
QCoro::Task<QList<WorkspaceKpi>> stockKpis();
QCoro::Task<QList<WorkspaceKpi>> salesKpis();
QCoro::Task<QList<WorkspaceKpi>> financeKpis();

} // namespace app
