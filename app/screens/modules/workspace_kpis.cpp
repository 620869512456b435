/*
 * Computes the headline figures of the workspaces from backend queries and returns them as pairs
 * of label and text. Each figure comes from a coroutine that turns its own failure into a dash, so
 * one failing table does not blank the rest of the list. Some loaders start their counts together,
 * others wait for one figure before they ask for the next. What counts as today also differs,
 * between the business day and the clock's local date.
 */
#include "app/screens/modules/workspace_kpis.h"

#include "app/domain/home/home_rules.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"

#include <QSet>

namespace app {

namespace {

using platform::backend::BackendClient;
using platform::backend::Condition;
using platform::backend::IsValue;
using platform::backend::QueryBuilder;

const QString kFailed = QStringLiteral("—");

// Figures are awaited into named locals before the list is built: g++ 12 miscompiles a
// co_await inside a braced initialiser.
WorkspaceKpi kpi(const char* label, const QString& value)
{
    return WorkspaceKpi { QString::fromUtf8(label), value };
}

// A null flag counts as unread too; comparing with false alone would miss those rows, since in SQL
// null equals nothing.
void unread(QueryBuilder& q)
{
    q.orWhere({ Condition::eq(QStringLiteral("is_read"), false),
        Condition::is(QStringLiteral("is_read"), IsValue::Null) });
}

void pending(QueryBuilder& q)
{
    q.eq(QStringLiteral("status"), QStringLiteral("pending"));
}

// Counts people, not clock-ins: three rows for two employees since the business day began give
// "2", because the set keeps each id once. Rows without an employee are skipped.
QCoro::Task<QString> onShiftNow()
{
    try {
        const QString start = isoUtcMillis(businessDayStartUtc(platform::clock().nowUtc()));
        const Json rows = co_await BackendClient::instance()
                              .from(QStringLiteral("attendance"))
                              .select(QStringLiteral("employee_id"))
                              .gte(QStringLiteral("clock_in"), start)
                              .limit(1000)
                              .execute();
        QSet<QString> ids;
        if (rows.is_array())
            for (const Json& r : rows)
                if (!rowField(r, "employee_id").is_null())
                    ids.insert(rowText(r, "employee_id"));
        co_return QString::number(ids.size());
    } catch (...) {
        co_return kFailed;
    }
}

// Adds discount_amount on top of amount, so a row with amount 90 and discount 10 puts 100 into the
// sum.
QCoro::Task<QString> salesToday()
{
    try {
        const Json rows = co_await BackendClient::instance()
                              .from(QStringLiteral("sales"))
                              .select(QStringLiteral("amount, discount_amount"))
                              .eq(QStringLiteral("date"), cairoBusinessToday())
                              .limit(500)
                              .execute();
        double sum = 0;
        if (rows.is_array())
            for (const Json& r : rows)
                sum += rowNumber(r, "amount") + rowNumber(r, "discount_amount");
        co_return fmtEgpCompact(sum);
    } catch (...) {
        co_return kFailed;
    }
}

} // namespace

// Takes its parameters by value because the coroutine outlives the call; references to the
// caller's temporaries would dangle after the first suspension. The filter itself runs before the
// count is sent.
QCoro::Task<QString> workspaceCount(QString table, std::function<void(QueryBuilder&)> filter)
{
    try {
        QueryBuilder q = BackendClient::instance().from(table);
        filter(q);
        const qint64 n = co_await q.count();
        co_return QString::number(n);
    } catch (...) {
        co_return kFailed;
    }
}

QCoro::Task<QList<WorkspaceKpi>> opsKpis()
{
    // Tasks start at once; the three counts run side by side.
    auto maintenance = workspaceCount(QStringLiteral("maintenance_requests"),
        [](QueryBuilder& q) { q.in(QStringLiteral("status"), openMaintenanceStatuses()); });
    const QString today = cairoBusinessToday();
    auto reports = workspaceCount(QStringLiteral("task_reports"),
        [today](QueryBuilder& q) { q.gte(QStringLiteral("created_at"), today); });
    auto alerts = workspaceCount(QStringLiteral("alerts"), unread);
    // All three counts are already running, so awaiting them in turn takes about as long as the
    // slowest one.
    const QString maintenanceValue = co_await maintenance;
    const QString reportsValue = co_await reports;
    const QString alertsValue = co_await alerts;
    co_return QList<WorkspaceKpi> { kpi("Open maintenance", maintenanceValue), kpi("Reports today", reportsValue),
        kpi("Alerts", alertsValue) };
}

// Works in sequence: the leave count is not sent until the shift figure is in or has become a
// dash.
QCoro::Task<QList<WorkspaceKpi>> workforceKpis()
{
    const QString onShift = co_await onShiftNow();
    const QString leave = co_await workspaceCount(QStringLiteral("leave_requests"), pending);
    co_return QList<WorkspaceKpi> { kpi("On shift now", onShift), kpi("Pending leave", leave) };
}

QCoro::Task<QList<WorkspaceKpi>> stockKpis()
{
    auto alerts = workspaceCount(QStringLiteral("alerts"), [](QueryBuilder& q) {
        // The pattern ignores case and matches "stock" anywhere in the type, so "LOW_STOCK" would
        // count as well.
        q.ilike(QStringLiteral("type"), QStringLiteral("*stock*"));
        unread(q);
    });
    auto pos = workspaceCount(QStringLiteral("purchase_orders"), pending);
    auto requisitions = workspaceCount(QStringLiteral("store_requisitions"), pending);
    const QString alertsValue = co_await alerts;
    const QString posValue = co_await pos;
    const QString requisitionsValue = co_await requisitions;
    co_return QList<WorkspaceKpi> { kpi("Stock alerts", alertsValue), kpi("Pending POs", posValue),
        kpi("Pending requisitions", requisitionsValue) };
}

QCoro::Task<QList<WorkspaceKpi>> salesKpis()
{
    const QString today = co_await salesToday();
    // Goes back 48 × 3600 = 172,800 seconds from now, a rolling window and not two calendar days.
    const QString since = platform::clock().nowUtc().addSecs(-48 * 3600).toString(Qt::ISODateWithMs);
    // Started only once the first figure is in.
    auto lowReviews = workspaceCount(QStringLiteral("guest_reviews"), [since](QueryBuilder& q) {
        // Strictly below 5, so a rating of 4 counts as low and a 5 does not.
        q.lt(QStringLiteral("rating"), 5).gte(QStringLiteral("review_time"), since);
    });
    const QString low = co_await lowReviews;
    co_return QList<WorkspaceKpi> { kpi("Today", today), kpi("Low reviews · 48h", low) };
}

QCoro::Task<QList<WorkspaceKpi>> financeKpis()
{
    auto petty = workspaceCount(QStringLiteral("petty_cash"), pending);
    // Takes the clock's local date, not the business day used for sales. A cheque due on that very
    // date still counts, because the filter includes its lower bound.
    const QString localToday = platform::clock().nowLocal().date().toString(Qt::ISODate);
    auto cheques = workspaceCount(QStringLiteral("cheques"),
        [localToday](QueryBuilder& q) { q.gte(QStringLiteral("due_date"), localToday); });
    const QString pettyValue = co_await petty;
    const QString chequesValue = co_await cheques;
    co_return QList<WorkspaceKpi> { kpi("Petty cash pending", pettyValue), kpi("Cheques upcoming", chequesValue) };
}

} // namespace app
