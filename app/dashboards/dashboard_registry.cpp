/*
 * Maps role keys to dashboard profile ids and builds the profile for an id: its figures, attention
 * counters, quick actions and open button. Building a profile reads nothing from the backend; it
 * stores loaders, counters and screen builders that run when they are called. The counters here go
 * through DashData::count with a filter, and asText() turns one into a figure loader. Dates are
 * taken from the platform clock when a counter runs, so a profile kept past midnight counts by the
 * new day. Screens are held by class name and looked up in ScreenRegistry when opened.
 */
#include "app/dashboards/dashboard_registry.h"

#include "app/dashboards/dashboard_data.h"
#include "app/navigation/screen_registry.h"
#include "platform/backend/query_builder.h"
#include "platform/clock/clock.h"

#include <QDateTime>

namespace app {

namespace {

using platform::backend::QueryBuilder;
using platform::ui::Glyph;

struct ProfileKey {
    const char* role;
    const char* profile;
};

// Several roles may share a profile, but a role belongs here once, because the lookup stops at the
// first match. "executive" and "branch" have no case in buildDashboardProfile(): the host gives
// them pages of their own. The order here is also the order of dashboardRoleKeys().
const ProfileKey kProfileKeys[] = {
    { "owner", "executive" },
    { "gm", "executive" },
    { "om", "operations" },
    { "dunro_om", "operations" },
    { "zerafa_om", "operations" },
    { "shisha_om", "operations" },
    { "branch_manager", "branch" },
    { "branch_supervisor", "branch" },
    { "head_bar", "store" },
    { "head_shisha", "store" },
    { "head_kitchen", "store" },
    { "hr", "hr" },
    { "hr_manager", "hr" },
    { "hr_coordinator", "hr" },
    { "personnel_payroll", "hr" },
    { "recruiter", "hr" },
    { "finance", "finance" },
    { "cost_control", "finance" },
    { "expense_account", "finance" },
    { "master_kitchen", "kitchen" },
    { "chief_maintenance", "maintenance" },
    { "maintenance_supervisor", "maintenance" },
    { "it", "it" },
};

// Decodes as UTF-8 because some labels hold characters outside ASCII, such as the middle dot in
// "PM due"'s neighbours like "Low reviews · 48h".
QString s(const char* t)
{
    return QString::fromUtf8(t);
}

// A count of one table with an equality on status.
QCoro::Task<qint64> statusCount(const char* table, bool branch, BranchScope b, const char* status)
{
    // The filter captures its own QString by value, so it stays valid however long the count keeps
    // it after this function has returned.
    const QString st = s(status);
    return DashData::count(
        s(table), branch, std::move(b), [st](QueryBuilder& q) { q.eq(QStringLiteral("status"), st); });
}

// Leaving out the breakdown stores an empty function, which marks a tile that does not open.
DashKpi kpi(const char* label, Glyph icon, const char* module, DashValueLoader loader,
    DashBreakdownLoader breakdown = {})
{
    return DashKpi { s(label), icon, s(module), std::move(loader), std::move(breakdown) };
}

using CountFn = QCoro::Task<qint64> (*)(BranchScope);

// A free coroutine rather than a coroutine lambda: its parameters are copied into the coroutine
// frame, while a lambda's captures would live only as long as the lambda object. A failed count
// throws out of co_await and so fails the figure instead of showing a number.
QCoro::Task<QString> countAsText(CountFn counter, BranchScope b)
{
    const qint64 n = co_await counter(std::move(b));
    co_return QString::number(n);
}

// A figure that is a count, shown as its decimal text.
DashValueLoader asText(CountFn counter)
{
    // This lambda is not a coroutine itself. It passes the function pointer on as an argument, so
    // the running task does not depend on the loader still existing.
    return [counter](BranchScope b) { return countAsText(counter, std::move(b)); };
}

// The class name is stored twice, as text in the record and inside the builder, and both come from
// the same argument so they cannot disagree.
DashAlert alert(const char* label, Glyph icon, const char* module, DashCounter counter, const char* screen)
{
    return DashAlert { s(label), icon, s(module), std::move(counter), s(screen),
        registeredScreen(s(screen)) };
}

DashAction action(const char* label, Glyph icon, const char* module, const char* screen)
{
    return DashAction { s(label), icon, s(module), s(screen), registeredScreen(s(screen)) };
}

// Call it after the profile has been assigned as a whole, since that assignment would reset the
// three fields set here. A profile that skips this call has no open button.
void cta(DashboardProfile& p, const char* label, const char* screen)
{
    p.ctaLabel = s(label);
    p.ctaScreen = s(screen);
    p.ctaBuilder = registeredScreen(s(screen));
}

} // namespace

// The match is exact and case-sensitive: "head_bar" gives "store", while "Head_Bar", an unknown
// key or no key gives "generic". The result is therefore never empty.
QString dashboardProfileId(const std::optional<QString>& roleKey)
{
    if (roleKey)
        for (const ProfileKey& k : kProfileKeys)
            if (*roleKey == QLatin1String(k.role))
                return s(k.profile);
    return QStringLiteral("generic");
}

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid.
const QStringList& dashboardRoleKeys()
{
    static const QStringList keys = [] {
        QStringList out;
        for (const ProfileKey& k : kProfileKeys)
            out << s(k.role);
        return out;
    }();
    return keys;
}

// The registry is asked on each call, not when the profile is built, so a screen registered in
// between is still found. The name is captured by value because the builder outlives the argument.
DashScreenBuilder registeredScreen(const QString& className)
{
    return [className]() -> QWidget* { return ScreenRegistry::instance().create(className); };
}

QString dashLocalToday()
{
    return platform::clock().nowLocal().date().toString(Qt::ISODate);
}

// Moves the UTC instant by whole 86400-second steps and converts to the clock's local zone last,
// so the date is in the same form as dashLocalToday(). In a zone with a fixed offset, 2 March plus
// 7 gives 9 March. The qint64 cast keeps the product from overflowing int, which would happen from
// 24856 days on.
QString dashLocalDaysAhead(int days)
{
    return platform::clock()
        .nowUtc()
        .addSecs(qint64(days) * 86400)
        .toTimeZone(platform::clock().localZone())
        .date()
        .toString(Qt::ISODate);
}

QCoro::Task<qint64> DashCounts::pendingRequisitions(BranchScope b)
{
    return statusCount("store_requisitions", true, std::move(b), "pending");
}

// A request counts when its status is any one of openMaintenanceStatuses(), unlike the counters
// that compare with a single status.
QCoro::Task<qint64> DashCounts::openMaintenance(BranchScope b)
{
    return DashData::count(QStringLiteral("maintenance_requests"), true, std::move(b),
        [](QueryBuilder& q) { q.in(QStringLiteral("status"), openMaintenanceStatuses()); });
}

// There is no lower bound, so overdue work stays in the count along with what is due today. Rows
// without a due date are left out explicitly.
QCoro::Task<qint64> DashCounts::preventiveDue(BranchScope b)
{
    const QString today = dashLocalToday();
    return DashData::count(
        QStringLiteral("maintenance_requests"), true, std::move(b), [today](QueryBuilder& q) {
            q.whereNot(platform::backend::Condition::is(
                QStringLiteral("pm_due_date"), platform::backend::IsValue::Null));
            q.lte(QStringLiteral("pm_due_date"), today);
        });
}

QCoro::Task<qint64> DashCounts::equipment(BranchScope b)
{
    return DashData::count(QStringLiteral("equipment"), true, std::move(b));
}

QCoro::Task<qint64> DashCounts::pendingItRequests(BranchScope b)
{
    return statusCount("it_requests", true, std::move(b), "pending");
}

// Only rows where is_done is false match; SQL equality does not match a null.
QCoro::Task<qint64> DashCounts::openTasks(BranchScope b)
{
    return DashData::count(QStringLiteral("tasks"), true, std::move(b),
        [](QueryBuilder& q) { q.eq(QStringLiteral("is_done"), false); });
}

QCoro::Task<qint64> DashCounts::pendingProduction(BranchScope b)
{
    return statusCount("production_orders", true, std::move(b), "pending");
}

// The lower bound is inclusive and there is no upper one, so orders dated after today count too.
QCoro::Task<qint64> DashCounts::productionFromToday(BranchScope b)
{
    const QString today = dashLocalToday();
    return DashData::count(QStringLiteral("production_orders"), true, std::move(b),
        [today](QueryBuilder& q) { q.gte(QStringLiteral("order_date"), today); });
}

QCoro::Task<qint64> DashCounts::pendingPettyCash(BranchScope b)
{
    return statusCount("petty_cash", true, std::move(b), "pending");
}

QCoro::Task<qint64> DashCounts::pendingExpenseClaims(BranchScope b)
{
    return statusCount("expense_claims", true, std::move(b), "pending");
}

// The branch is ignored and the count covers every branch the user may read. The parameter stays
// so that the function fits CountFn and DashCounter.
QCoro::Task<qint64> DashCounts::chequesFromToday(BranchScope)
{
    const QString today = dashLocalToday();
    return DashData::count(QStringLiteral("cheques"), false, std::nullopt,
        [today](QueryBuilder& q) { q.gte(QStringLiteral("due_date"), today); });
}

// Both ends are inclusive, which makes eight calendar dates: on 1 March it counts cheques due from
// 1 to 8 March. Cheques already past their due date are not counted.
QCoro::Task<qint64> DashCounts::chequesDueWithinWeek(BranchScope)
{
    const QString today = dashLocalToday(), last = dashLocalDaysAhead(7);
    return DashData::count(QStringLiteral("cheques"), false, std::nullopt, [today, last](QueryBuilder& q) {
        q.gte(QStringLiteral("due_date"), today).lte(QStringLiteral("due_date"), last);
    });
}

// Not narrowed by branch either, so choosing a branch leaves this number as it is.
QCoro::Task<qint64> DashCounts::pendingLeave(BranchScope)
{
    return statusCount("leave_requests", false, std::nullopt, "pending");
}

// Contracts ending today and on the thirtieth day ahead both count; those that ended earlier, or
// have no end date, do not.
QCoro::Task<qint64> DashCounts::contractsEnding30d(BranchScope)
{
    const QString today = dashLocalToday(), last = dashLocalDaysAhead(30);
    return DashData::count(QStringLiteral("contracts"), false, std::nullopt, [today, last](QueryBuilder& q) {
        q.gte(QStringLiteral("end_date"), today).lte(QStringLiteral("end_date"), last);
    });
}

// A rolling window measured back from this moment in UTC, not two calendar days. The bound is a
// full timestamp because review_time is compared as an instant. The rating test is strict: 4
// counts and 5 does not.
QCoro::Task<qint64> DashCounts::lowReviews48h(BranchScope)
{
    const QString since = platform::clock().nowUtc().addSecs(-48 * 3600).toString(Qt::ISODateWithMs);
    return DashData::count(QStringLiteral("guest_reviews"), false, std::nullopt, [since](QueryBuilder& q) {
        q.lt(QStringLiteral("rating"), 5).gte(QStringLiteral("review_time"), since);
    });
}

// Each case first assigns the whole record by position (id, title, icon, accent, then six empty
// fields), then fills the lists and the open button. Adding a field to DashboardProfile anywhere
// but at its end shifts these initialisers. An id without a case, "executive" and "branch"
// included, gives the generic profile, whose id reads "generic" and not the one asked for.
DashboardProfile buildDashboardProfile(const QString& id)
{
    DashboardProfile p;
    if (id == QLatin1String("operations")) {
        p = { s("operations"), s("Operations Today"), Glyph::Shop, QColor(0xBF, 0x5B, 0x21), {}, {}, {}, {},
            {}, {} };
        p.kpis = { kpi("Net sales today", Glyph::ArrowUp, "operations", DashData::revenueToday,
                       DashData::revenueBreakdown),
            kpi("On shift now", Glyph::Clock, "attendance", DashData::onShiftNow, DashData::onShiftBreakdown),
            kpi("Covers", Glyph::Check, "operations", DashData::coversToday, DashData::coversBreakdown),
            kpi("Food cost", Glyph::Info, "cost_control", DashData::foodCostPct,
                DashData::foodCostBreakdown) };
        p.alerts = { alert("Open maintenance", Glyph::Warning, "maintenance", DashCounts::openMaintenance,
                         "MaintenanceHubScreen"),
            alert("Pending requisitions", Glyph::Shop, "operations", DashCounts::pendingRequisitions,
                "StoreRequisitionScreen"),
            alert("Low reviews · 48h", Glyph::Megaphone, "operations", DashCounts::lowReviews48h,
                "GuestReviewsScreen") };
        p.actions = { action("Sales", Glyph::ArrowUp, "operations", "SalesScreen"),
            action("Requisitions", Glyph::Shop, "operations", "StoreRequisitionScreen"),
            action("Maintenance", Glyph::Warning, "maintenance", "MaintenanceHubScreen"),
            action("Stock", Glyph::City, "inventory", "StockCommandCenterScreen"),
            action("Reviews", Glyph::Megaphone, "operations", "GuestReviewsScreen") };
        cta(p, "Open Operations Center", "OperationsCommandCenterScreen");
    } else if (id == QLatin1String("hr")) {
        p = { s("hr"), s("HR Today"), Glyph::CheckCircle, QColor(0x6D, 0x4C, 0x9F), {}, {}, {}, {}, {}, {} };
        p.kpis = { kpi("Headcount", Glyph::CheckCircle, "hr", DashData::headcount,
                       DashData::headcountBreakdown),
            kpi("On shift now", Glyph::Clock, "attendance", DashData::onShiftNow, DashData::onShiftBreakdown),
            kpi("Worked today", Glyph::Check, "attendance", DashData::workedToday) };
        // noShows() takes no branch, so a small lambda adapts it to DashCounter and drops the
        // argument.
        p.alerts
            = { alert("Leave to approve", Glyph::Calendar, "leave", DashCounts::pendingLeave, "LeaveScreen"),
                  alert("Contracts expiring · 30d", Glyph::Info, "contracts", DashCounts::contractsEnding30d,
                      "ContractsScreen"),
                  alert(
                      "Stopped showing up", Glyph::Warning, "hr",
                      [](BranchScope) { return DashData::noShows(); }, "HrScreen") };
        p.actions = { action("Employees", Glyph::CheckCircle, "hr", "EmployeesScreen"),
            action("Attendance", Glyph::Clock, "attendance", "AttendanceScreen"),
            action("Leave", Glyph::Calendar, "leave", "LeaveScreen"),
            action("Payroll", Glyph::ArrowDown, "payroll", "PayrollScreen"),
            action("Contracts", Glyph::Info, "contracts", "ContractsScreen") };
        cta(p, "Open People Center", "HrScreen");
    } else if (id == QLatin1String("finance")) {
        p = { s("finance"), s("Finance Today"), Glyph::City, QColor(0x1A, 0x4A, 0x7A), {}, {}, {}, {}, {},
            {} };
        // The cheque tile counts everything due from today on, while the cheque counter below
        // stops after seven days. A cheque due in ten days shows in the first and not in the
        // second.
        p.kpis = { kpi("Petty cash pending", Glyph::ArrowDown, "petty_cash",
                       asText(DashCounts::pendingPettyCash)),
            kpi("Cheques upcoming", Glyph::Calendar, "cheques", asText(DashCounts::chequesFromToday)),
            kpi("Claims pending", Glyph::Info, "expense_claims", asText(DashCounts::pendingExpenseClaims)) };
        p.alerts = { alert("Petty cash to approve", Glyph::ArrowDown, "petty_cash",
                         DashCounts::pendingPettyCash, "PettyCashScreen"),
            alert("Expense claims pending", Glyph::Info, "expense_claims", DashCounts::pendingExpenseClaims,
                "ExpenseClaimsScreen"),
            alert("Cheques due soon", Glyph::Calendar, "cheques", DashCounts::chequesDueWithinWeek,
                "ChequesScreen") };
        p.actions = { action("Petty Cash", Glyph::ArrowDown, "petty_cash", "PettyCashScreen"),
            action("Cheques", Glyph::Calendar, "cheques", "ChequesScreen"),
            action("Expense Claims", Glyph::Info, "expense_claims", "ExpenseClaimsScreen"),
            action("Finance Center", Glyph::City, "finance", "FinanceScreen") };
        cta(p, "Open Finance Center", "FinanceScreen");
    } else if (id == QLatin1String("kitchen")) {
        p = { s("kitchen"), s("Kitchen Today"), Glyph::Shop, QColor(0x9A, 0x34, 0x12), {}, {}, {}, {}, {},
            {} };
        p.kpis = { kpi("Food cost", Glyph::Info, "cost_control", DashData::foodCostPct,
                       DashData::foodCostBreakdown),
            kpi("Waste today", Glyph::Warning, "waste", DashData::wasteToday, DashData::wasteBreakdown),
            kpi("Production · today", Glyph::Calendar, "cost_control",
                asText(DashCounts::productionFromToday)) };
        p.alerts = { alert("Production pending", Glyph::Clock, "cost_control", DashCounts::pendingProduction,
            "ProductionOrdersScreen") };
        p.actions = { action("Cost Control", Glyph::Info, "cost_control", "CostControlScreen"),
            action("Production", Glyph::Clock, "cost_control", "ProductionOrdersScreen"),
            action("Recipes", Glyph::Gallery, "cost_control", "RecipesScreen") };
        cta(p, "Open Cost Control", "CostControlScreen");
    } else if (id == QLatin1String("maintenance")) {
        p = { s("maintenance"), s("Maintenance Today"), Glyph::Warning, QColor(0x8A, 0x5A, 0x00), {}, {}, {},
            {}, {}, {} };
        p.kpis = { kpi("Open tickets", Glyph::Warning, "maintenance", asText(DashCounts::openMaintenance)),
            kpi("Equipment", Glyph::Refresh, "equipment", asText(DashCounts::equipment)) };
        // "Open tickets" is also a figure label above, which is allowed because labels need to be
        // unique only within their own list.
        p.alerts = { alert("Open tickets", Glyph::Warning, "maintenance", DashCounts::openMaintenance,
                         "MaintenanceHubScreen"),
            alert("PM due", Glyph::Calendar, "maintenance", DashCounts::preventiveDue,
                "MaintenanceHubScreen") };
        p.actions = { action("Maintenance Hub", Glyph::Warning, "maintenance", "MaintenanceHubScreen"),
            action("Equipment", Glyph::Refresh, "equipment", "EquipmentScreen") };
        cta(p, "Open Maintenance Hub", "MaintenanceHubScreen");
    } else if (id == QLatin1String("it")) {
        p = { s("it"), s("IT Today"), Glyph::NoWifi, QColor(0x47, 0x55, 0x69), {}, {}, {}, {}, {}, {} };
        p.kpis = { kpi("Open IT requests", Glyph::NoWifi, "it", asText(DashCounts::pendingItRequests)),
            kpi("Open tasks", Glyph::CheckCircle, "tasks", asText(DashCounts::openTasks)) };
        p.alerts
            = { alert("IT requests", Glyph::NoWifi, "it", DashCounts::pendingItRequests, "ItSupportScreen") };
        p.actions = { action("IT Support", Glyph::NoWifi, "it", "ItSupportScreen"),
            action("Tasks", Glyph::CheckCircle, "tasks", "TaskMonitorScreen") };
        cta(p, "Open IT Support", "ItSupportScreen");
    } else if (id == QLatin1String("store")) {
        p = { s("store"), s("Store Orders"), Glyph::Shop, QColor(0xBF, 0x5B, 0x21), {}, {}, {}, {}, {}, {} };
        p.kpis
            = { kpi("Pending orders", Glyph::Shop, "store_orders", asText(DashCounts::pendingRequisitions)) };
        p.alerts = { alert("Pending orders", Glyph::Shop, "store_orders", DashCounts::pendingRequisitions,
            "StoreRequisitionScreen") };
        // Both actions open the same screen, so they differ only in label and icon.
        p.actions = { action("New store order", Glyph::Plus, "store_orders", "StoreRequisitionScreen"),
            action("Store orders", Glyph::Shop, "store_orders", "StoreRequisitionScreen") };
        cta(p, "Open Store Orders", "StoreRequisitionScreen");
    } else {
        // The fallback for roles without a profile of their own: one figure and one action, with
        // no counters and no open button, so code using a profile must cope with those being
        // empty.
        p = { s("generic"), s("Today"), Glyph::Calendar, QColor(0xBF, 0x5B, 0x21), {}, {}, {}, {}, {}, {} };
        p.kpis = { kpi("Open tasks", Glyph::CheckCircle, "tasks", asText(DashCounts::openTasks)) };
        p.actions = { action("Tasks", Glyph::CheckCircle, "tasks", "TaskMonitorScreen") };
    }
    return p;
}

} // namespace app
