#include "app/screens/modules/workspace_kpis.h"

#include "app/screens/home/home_rules.h"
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

void unread(QueryBuilder& q)
{
    q.orWhere({ Condition::eq(QStringLiteral("is_read"), false),
        Condition::is(QStringLiteral("is_read"), IsValue::Null) });
}

void pending(QueryBuilder& q)
{
    q.eq(QStringLiteral("status"), QStringLiteral("pending"));
}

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
                if (!field(r, "employee_id").is_null())
                    ids.insert(text(r, "employee_id"));
        co_return QString::number(ids.size());
    } catch (...) {
        co_return kFailed;
    }
}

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
                sum += num(r, "amount") + num(r, "discount_amount");
        co_return fmtEgpCompact(sum);
    } catch (...) {
        co_return kFailed;
    }
}

} // namespace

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
    QList<WorkspaceKpi> out;
    out << WorkspaceKpi { QStringLiteral("Open maintenance"), co_await maintenance };
    out << WorkspaceKpi { QStringLiteral("Reports today"), co_await reports };
    out << WorkspaceKpi { QStringLiteral("Alerts"), co_await alerts };
    co_return out;
}

QCoro::Task<QList<WorkspaceKpi>> workforceKpis()
{
    QList<WorkspaceKpi> out;
    out << WorkspaceKpi { QStringLiteral("On shift now"), co_await onShiftNow() };
    out << WorkspaceKpi { QStringLiteral("Pending leave"),
        co_await workspaceCount(QStringLiteral("leave_requests"), pending) };
    co_return out;
}

QCoro::Task<QList<WorkspaceKpi>> stockKpis()
{
    auto alerts = workspaceCount(QStringLiteral("alerts"), [](QueryBuilder& q) {
        q.ilike(QStringLiteral("type"), QStringLiteral("*stock*"));
        unread(q);
    });
    auto pos = workspaceCount(QStringLiteral("purchase_orders"), pending);
    auto requisitions = workspaceCount(QStringLiteral("store_requisitions"), pending);
    QList<WorkspaceKpi> out;
    out << WorkspaceKpi { QStringLiteral("Stock alerts"), co_await alerts };
    out << WorkspaceKpi { QStringLiteral("Pending POs"), co_await pos };
    out << WorkspaceKpi { QStringLiteral("Pending requisitions"), co_await requisitions };
    co_return out;
}

QCoro::Task<QList<WorkspaceKpi>> salesKpis()
{
    QList<WorkspaceKpi> out;
    out << WorkspaceKpi { QStringLiteral("Today"), co_await salesToday() };
    const QString since = platform::clock().nowUtc().addSecs(-48 * 3600).toString(Qt::ISODateWithMs);
    out << WorkspaceKpi { QStringLiteral("Low reviews · 48h"),
        co_await workspaceCount(QStringLiteral("guest_reviews"), [since](QueryBuilder& q) {
            q.lt(QStringLiteral("rating"), 5).gte(QStringLiteral("review_time"), since);
        }) };
    co_return out;
}

QCoro::Task<QList<WorkspaceKpi>> financeKpis()
{
    auto petty = workspaceCount(QStringLiteral("petty_cash"), pending);
    const QString localToday = platform::clock().nowLocal().date().toString(Qt::ISODate);
    auto cheques = workspaceCount(QStringLiteral("cheques"),
        [localToday](QueryBuilder& q) { q.gte(QStringLiteral("due_date"), localToday); });
    QList<WorkspaceKpi> out;
    out << WorkspaceKpi { QStringLiteral("Petty cash pending"), co_await petty };
    out << WorkspaceKpi { QStringLiteral("Cheques upcoming"), co_await cheques };
    co_return out;
}

} // namespace app
