/*
 * Keeps the demo's tables and storage as a pair built on first use, and answers named function
 * calls by reading them. The first call of tables() seeds, trims and localizes the rows, then
 * fills the storage; later calls return the same objects until drop() discards both. rpc() and
 * invoke() try their own names first, then DemoExtensions, and throw when neither has an answer.
 * The calculations in this part go through the rows at each call, so a changed row shows in the
 * next answer.
 */
#include "app/demo/demo_store.h"

#include "app/demo/demo_contract.h"
#include "app/demo/demo_language.h"
#include "app/demo/demo_extensions.h"

#include "app/demo/demo_values.h"
#include "app/utils/date_helpers.h"
#include "platform/clock/clock.h"

#include <map>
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
    // The sets hold ids in dumped form to filter repeats, while the arrays keep them as JSON
    // values in row order. Someone with two attendance rows is thus listed once.
    std::set<std::string> seenOnShift, worked;
    for (const Json& a : DemoStore::tables().rows("attendance")) {
        const Json& employee = rowField(a, "employee_id");
        if (employee.is_null())
            continue;
        const QDateTime in = parseIsoDateTime(rowText(a, "clock_in"));
        // Whoever is on shift now has worked within the last 24 hours too.
        const bool open = rowField(a, "clock_out").is_null();
        // A closed row counts when its clock-in is less than 24 hours old: 23:59 hours ago counts,
        // exactly 24 hours ago or a future time doesn't. The insert stands last so that only rows
        // that qualify enter the set.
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

// A null pointer here is what "not seeded" means; the storage is created in the same step.
std::unique_ptr<DemoTables> DemoStore::_tables;
std::unique_ptr<DemoStorage> DemoStore::_storage;
// Outlives drop(), so a reseeded store doesn't hand out ids from before again.
std::uint64_t DemoStore::_idCounter = 1;

DemoTables& DemoStore::tables()
{
    if (!_tables) {
        // The pointer is set before the later steps, so a call of tables() from within them
        // returns the rows as they stand. _seed() itself must not call tables(): the pointer is
        // still null while it runs, and seeding would start over.
        _tables = std::make_unique<DemoTables>(_seed());
        // The seeded rows hold their tables' contract columns only.
        DemoContract::product().keepContractColumns(*_tables);
        localizeDemoTables(*_tables);
        _storage = std::make_unique<DemoStorage>();
        // Runs after trimming and localizing because it draws the slips from the rows and writes
        // links and receipt paths into them, which should rest on the prepared rows.
        _storage->seedPhotos(*_tables);
        DemoExtensions::seedStorage(*_tables, *_storage);
    }
    return *_tables;
}

DemoStorage& DemoStore::storage()
{
    // Called for its side effect: seeding creates the storage too, and without it the pointer
    // could be null.
    tables();
    return *_storage;
}

// Both go together because the stored photos belong to the seeded rows; signed links vanish with
// them. References obtained from tables() or storage() are dangling afterwards and must be fetched
// again.
void DemoStore::drop()
{
    _tables.reset();
    _storage.reset();
}

bool DemoStore::isSeeded()
{
    return _tables != nullptr;
}

std::string DemoStore::newId()
{
    std::string digits = std::to_string(_idCounter++);
    // 42 ends in "000000000042", and longer numbers stay whole. The first group differs from that
    // of storage object ids, so the two counters can't produce the same id.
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
    // The discount is added back: amount 1140, service 100, tax 140 and discount 50 give 950. This
    // applies only without category revenues; with food 300 and beverage 200 the result is 500
    // whatever the amount.
    return demoNum(row, "amount") - demoNum(row, "service") - demoNum(row, "tax_amount")
        + demoNum(row, "discount_amount");
}

// Converting to UTC first gives all stamps one form, so comparing them as text also orders them by
// time, which the storage listing relies on.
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
    // Parameters that aren't an object count as none given, so the handlers can look up fields
    // without testing the type.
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
        const Json& key = rowField(p, "p_role_key");
        // A null key is passed on as "no role given", which keeps it distinct from a role whose
        // name is empty text.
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
    if (name == QLatin1String("employee_private"))
        return _employeePrivate(p);
    if (name == QLatin1String("hr_attendance_gaps"))
        return _attendanceGaps();
    // Asked last, so a name handled above can't be overridden there. An empty optional means the
    // name is unknown, whereas a JSON null inside it still counts as an answer.
    if (std::optional<Json> answer = DemoExtensions::rpc(name, p))
        return std::move(*answer);
    throw DemoNotAvailable(name);
}

Json DemoStore::invoke(const QString& name, const Json& body)
{
    if (name == QLatin1String("apex-shift-delivery"))
        return _shiftComps(body.is_object() ? body : Json::object());
    if (std::optional<Json> answer = DemoExtensions::function(name, body.is_object() ? body : Json::object()))
        return std::move(*answer);
    throw DemoNotAvailable(name);
}

Json DemoStore::_employeePrivate(const Json& params)
{
    static const char* const fields[] = {"salary",      "ins_sal", "bank_name",   "bank_account", "bank_code",
                                         "bank_ledger", "bank_id", "national_id", "insurance_no"};
    std::set<std::string> wanted;
    // Ids are compared as text on both sides. If p_ids isn't an array, nothing is wanted and the
    // answer is an empty object.
    const Json& ids = rowField(params, "p_ids");
    if (ids.is_array())
        for (const Json& id : ids)
            wanted.insert(toText(id).toStdString());
    Json out = Json::object();
    for (const Json& e : tables().rows("employees")) {
        const std::string id = rowText(e, "id").toStdString();
        if (!wanted.count(id))
            continue;
        Json fieldsOf = Json::object();
        for (const char* f : fields)
            fieldsOf[f] = rowField(e, f);
        out[id] = std::move(fieldsOf);
    }
    return out;
}

Json DemoStore::_attendanceGaps()
{
    const QDate today = QDate::fromString(cairoBusinessToday(), Qt::ISODate);
    std::map<std::string, std::pair<QDate, int>> seen; // employee: last day present, days present in 30
    for (const Json& a : tables().rows("attendance")) {
        const QDate day = QDate::fromString(rowText(a, "date"), Qt::ISODate);
        const std::string employee = rowText(a, "employee_id").toStdString();
        // Keeps rows from today back to 30 days ago, both ends included, and drops future ones.
        if (!day.isValid() || employee.empty() || day > today || day.daysTo(today) > 30)
            continue;
        auto& entry = seen[employee];
        // The date starts out invalid, so an employee's first row sets it; after that the latest
        // day wins, and the rows may come in any order.
        if (!entry.first.isValid() || day > entry.first)
            entry.first = day;
        ++entry.second;
    }
    Json out = Json::array();
    for (const Json& e : tables().rows("employees")) {
        const auto it = seen.find(rowText(e, "id").toStdString());
        // Someone without a row in the window is left out, not reported as a long gap. Only an
        // explicit false excludes an employee; a null is_active keeps them in.
        if (it == seen.end() || rowField(e, "is_active") == Json(false))
            continue;
        const qint64 since = it->second.first.daysTo(today);
        // Last present on the 7th with today the 10th gives 3 and is listed; the 8th gives 2 and
        // is not.
        if (since < 3)
            continue;
        out.push_back(Json{{"employee_id", e["id"]}, {"name", rowField(e, "name")},
                           {"branch_name", _branchName(rowField(e, "branch_id")).toStdString()}, {"days_since", since},
                           {"days_present", it->second.second}});
    }
    return out;
}

Json DemoStore::_shiftComps(const Json& body)
{
    // Compared as text with each receipt's date, so it must be written the same way as in the
    // rows.
    const QString day = rowText(body, "date");
    // Null means every branch: receipts are then summed without looking at their branch.
    const Json& branch = rowField(body, "branch_id");
    Json comps = Json::array();
    // Each bucket is reported even when no receipt matches, with amount 0, so the answer has these
    // three entries in this order.
    for (const char* bucket : {"officer", "hospitality", "discount"}) {
        Json amount = 0;
        for (const Json& r : tables().rows("signed_receipts"))
            if (rowText(r, "date") == day && rowText(r, "receipt_type") == QLatin1String(bucket)
                && (branch.is_null() || rowField(r, "branch_id") == branch))
                demoAdd(amount, rowField(r, "check_amount"));
        comps.push_back(Json{{"bucket", bucket}, {"amount", amount}});
    }
    return Json{{"comps", std::move(comps)}};
}

} // namespace app
