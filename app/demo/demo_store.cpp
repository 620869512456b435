#include "app/demo/demo_store.h"

#include "app/demo/demo_values.h"
#include "app/utils/date_helpers.h"
#include "platform/clock/clock.h"

#include <set>

namespace app {

namespace {

// Who is on shift now (clocked in, not yet out) and who clocked in within the last
// 24 hours, from the seeded attendance. Both are listed by id as well, so a branch
// view can count its own staff.
Json demoOnShiftNow()
{
    const QDateTime now = platform::clock().nowUtc();
    Json ids = Json::array(), workedIds = Json::array();
    std::set<std::string> seenOnShift, worked;
    for (const Json& a : DemoStore::tables().rows("attendance")) {
        const Json& employee = field(a, "employee_id");
        if (employee.is_null())
            continue;
        const QDateTime in = parseIsoDateTime(text(a, "clock_in"));
        // Whoever is on shift now has worked within the last 24 hours too.
        const bool open = field(a, "clock_out").is_null();
        if ((open || (in.isValid() && in <= now && in.secsTo(now) < 24 * 3600))
            && worked.insert(employee.dump()).second)
            workedIds.push_back(employee);
        if (open && seenOnShift.insert(employee.dump()).second)
            ids.push_back(employee);
    }
    return Json { { "on_shift_ids", std::move(ids) }, { "worked_24h", static_cast<int>(worked.size()) },
        { "worked_24h_ids", std::move(workedIds) } };
}

} // namespace

std::unique_ptr<DemoTables> DemoStore::_tables;
std::uint64_t DemoStore::_idCounter = 1;

DemoTables& DemoStore::tables()
{
    if (!_tables)
        _tables = std::make_unique<DemoTables>(_seed());
    return *_tables;
}

void DemoStore::drop()
{
    _tables.reset();
}

bool DemoStore::isSeeded()
{
    return _tables != nullptr;
}

std::string DemoStore::newId()
{
    std::string digits = std::to_string(_idCounter++);
    if (digits.size() < 12)
        digits.insert(0, 12 - digits.size(), '0');
    return "de3aaaaa-0000-0000-0000-" + digits;
}

double DemoStore::_net(const Json& row)
{
    const double parts = demoNum(row, "food_revenue") + demoNum(row, "beverage_revenue")
        + demoNum(row, "shisha_revenue") + demoNum(row, "dessert_revenue");
    if (parts > 0)
        return parts;
    return demoNum(row, "amount") - demoNum(row, "service") - demoNum(row, "tax_amount")
        + demoNum(row, "discount_amount");
}

std::string DemoStore::_isoUtc(const QDateTime& t)
{
    return t.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

std::string DemoStore::_nowIso()
{
    return _isoUtc(platform::clock().nowUtc());
}

Json DemoStore::rpc(const QString& name, const Json& params)
{
    const Json p = params.is_object() ? params : Json::object();
    if (name == QLatin1String("current_user_role"))
        return "owner";
    if (name == QLatin1String("delivery_summary"))
        return _deliverySummary();
    if (name == QLatin1String("delivery_summary_by_store"))
        return _deliverySummaryByStore();
    if (name == QLatin1String("home_dashboard"))
        return _homeDashboard(p);
    if (name == QLatin1String("branch_dashboard"))
        return _branchDashboard(p);
    if (name == QLatin1String("home_dashboard_extras"))
        return _homeDashboardExtras(p);
    if (name == QLatin1String("hr_on_shift_now"))
        return demoOnShiftNow();
    if (name == QLatin1String("dashboard_roles")) {
        Json out = Json::array();
        for (const auto& role : _roleMatrix())
            out.push_back(Json { { "key", role.first } });
        return out;
    }
    if (name == QLatin1String("dashboard_users"))
        return _dashboardUsers();
    if (name == QLatin1String("preview_role_permissions")) {
        const Json& key = field(p, "p_role_key");
        return _previewRolePermissions(key.is_null() ? std::nullopt : std::optional<QString>(toText(key)));
    }
    if (name == QLatin1String("rpt_sales_daily"))
        return _rptSalesDaily(p);
    if (name == QLatin1String("rpt_sales_monthly"))
        return _rptSalesMonthly(p);
    if (name == QLatin1String("rpt_discounts"))
        return _rptDiscounts(p);
    if (name == QLatin1String("rpt_payments"))
        return _rptPayments(p);
    if (name == QLatin1String("rpt_talabat"))
        return _rptTalabat(p);
    return Json::array();
}

} // namespace app
