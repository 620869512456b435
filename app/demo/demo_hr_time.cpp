// The time-and-leave side of the demo: leave entitlements for this year with a few more
// requests (one running low, one over), two long-serving members of staff, the public
// and company holidays of this year and the next, this week's and next week's shifts,
// hand-logged overtime, and the overtime the server derives from the clock punches.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

#include <cmath>
#include <cstdio>

namespace app {

namespace {

// Fills the leave, holiday, shift and overtime tables with rows dated around today, and answers a
// call that works out overtime from clock punches. The seeding adds leave requests first, then
// sums the approved days, then writes the entitlements from that sum, so those three steps must
// keep their order. Row ids come from one shared counter that each seeding sets back to zero. The
// overtime answer only reads employees and attendance; it stores nothing and takes no account of
// the hand-logged overtime rows.
constexpr const char* kHrTimeTenant = "demo";

// Number of the last id handed out. Resetting it at the start of a seeding gives the same ids to
// the same rows each time, provided the order of the hrTimeId calls stays the same.
int hrTimeIdCounter = 0;

std::string hrTimeId()
{
    char buf[40];
    // Puts the counter, padded to twelve digits, in the last group of a UUID-shaped text: 36
    // characters, which fit the buffer with their end mark. The first group differs from the one
    // peopleId uses, so the two counters can both start at 1 without their ids clashing.
    std::snprintf(buf, sizeof buf, "de3a7100-0000-0000-0000-%012d", ++hrTimeIdCounter);
    return buf;
}

std::string hrTimeDate(const QDate& d)
{
    return d.toString(Qt::ISODate).toStdString();
}

// Scans the employees from the front and returns a pointer to the stored row itself, so a write
// through it changes the table. The result is nullptr when no row has the id, and both callers
// check for that.
Json* hrTimeEmployee(DemoTables& t, const std::string& id)
{
    for (Json& e : t.ensure("employees"))
        if (rowText(e, "id").toStdString() == id)
            return &e;
    return nullptr;
}

void hrTimeSeed(DemoTables& t)
{
    hrTimeIdCounter = 0;
    const QDate today = platform::clock().nowLocal().date();
    const int year = today.year();

    // Two people who have served more than ten years.
    for (int n : { 1, 9 })
        if (Json* e = hrTimeEmployee(t, demoStaffId(n)))
            (*e)["hire_date"] = hrTimeDate(today.addDays(-(3650 + 400 + n)));

    // More requests of this year: one employee running low, one over the allowance.
    Rows& requests = t.ensure("leave_requests");
    struct Extra {
        int staff;
        const char* type;
        // Days before today on which the leave starts; a negative value lies ahead, so -1 means
        // tomorrow.
        int daysAgo;
        int days;
        const char* status;
        const char* notes;
    };
    const Extra extras[] = {
        { 5, "Annual", 60, 18, "approved", "Umrah trip" },
        { 12, "Annual", 90, 14, "approved", "Family visit abroad" },
        { 12, "Annual", 30, 9, "approved", "Second half of the family visit" },
        { 3, "Sick", 20, 2, "approved", "Flu" },
        { 7, "Casual", 12, 1, "rejected", "Personal errand" },
        { 14, "Sick", -1, 2, "pending", "Dental surgery" },
    };
    // Its key must be built exactly like the one in the entitlement step below, separator and
    // spelling of the type included; a key that differs finds nothing and shows 0 days taken.
    QHash<QString, double> taken; // employee|type -> approved days this year
    for (const Extra& x : extras) {
        QDate from = today.addDays(-x.daysAgo);
        // Early in the year a start counted back from today can fall in last year, where the tally
        // below would skip it. It then moves to 2 January plus the staff number: for employee 5
        // that is 7 January. The same happens on 31 December to the request that starts tomorrow.
        if (from.year() != year)
            from = QDate(year, 1, 2).addDays(x.staff);
        // Both ends count as leave days, hence the minus one: 18 days from 1 March end on 18
        // March.
        const QDate to = from.addDays(x.days - 1);
        requests.push_back(Json { { "id", hrTimeId() }, { "employee_id", demoStaffId(x.staff) },
            { "branch_id", demoOutletId(demoStaffOutlet(x.staff)) }, { "leave_type", x.type },
            { "from_date", hrTimeDate(from) }, { "to_date", hrTimeDate(to) }, { "days", x.days },
            { "status", x.status }, { "paid", std::string(x.type) != "Sick" || x.days < 3 },
            { "notes", x.notes },
            { "created_at",
                platform::clock()
                    .nowUtc()
                    .addDays(-x.daysAgo - 3)
                    .toString(Qt::ISODateWithMs)
                    .toStdString() },
            { "tenant_id", kHrTimeTenant } });
    }
    // Goes over the whole table, so approved requests that were there before this step count too.
    // The start date alone decides the year; leave running past 31 December counts in full. Of the
    // rows added above, employee 5 gets 18 Annual days and employee 12 gets 14 + 9 = 23.
    for (const Json& r : requests) {
        if (rowText(r, "status") != QLatin1String("approved"))
            continue;
        const QDate from = QDate::fromString(rowText(r, "from_date"), Qt::ISODate);
        if (from.year() == year)
            taken[rowText(r, "employee_id") + QLatin1Char('|') + rowText(r, "leave_type")] += rowNumber(r, "days");
    }

    // This year's entitlements: Annual for everyone, Casual and Sick for the first outlet.
    Rows& entitlements = t.ensure("leave_entitlements");
    for (int n = 1; n <= kDemoStaff; ++n) {
        const std::string id = demoStaffId(n);
        const bool senior = n == 1 || n == 9;
        const auto add = [&](const char* type, double days) {
            const QString key = QString::fromStdString(id) + QLatin1Char('|') + QLatin1String(type);
            // Carried-over days stay in their own field and are not added to entitled_days.
            // Employee 12 has 21 entitled and, as 12 divides by 4, 2 carried over.
            entitlements.push_back(Json { { "id", hrTimeId() }, { "employee_id", id }, { "year", year },
                { "leave_type", type }, { "entitled_days", days }, { "carried_over", n % 4 == 0 ? 2 : 0 },
                { "taken_days", taken.value(key, 0) }, { "tenant_id", kHrTimeTenant } });
        };
        add("Annual", senior ? 30 : 21);
        if (n <= kDemoStaffPerOutlet) {
            add("Casual", 6);
            add("Sick", 7);
        }
    }

    // Holidays of this year and the next.
    struct Day {
        int month, day;
        const char* name;
        const char* type;
    };
    const Day days[] = {
        { 1, 7, "Coptic Christmas", "public" },
        { 1, 25, "Revolution Day (25 January)", "public" },
        { 4, 25, "Sinai Liberation Day", "public" },
        { 5, 1, "Labour Day", "public" },
        { 6, 30, "June 30 Revolution", "public" },
        { 7, 23, "Revolution Day (23 July)", "public" },
        { 9, 15, "Company Anniversary", "company" },
        { 10, 6, "Armed Forces Day", "public" },
        { 12, 31, "New Year's Eve (half day)", "optional" },
    };
    Rows& holidays = t.ensure("holidays");
    for (int y : { year, year + 1 })
        for (const Day& d : days)
            holidays.push_back(Json { { "id", hrTimeId() }, { "date", hrTimeDate(QDate(y, d.month, d.day)) },
                { "name", d.name }, { "type", d.type }, { "tenant_id", kHrTimeTenant } });

    // Shifts: this week and the next, for the first outlet and two of the second.
    const QDate monday = today.addDays(-(today.dayOfWeek() - 1));
    static const char* const kTypes[] = { "Morning", "Afternoon", "Evening", "Night" };
    Rows& shifts = t.ensure("shifts");
    for (int week = 0; week < 2; ++week)
        for (int d = 0; d < 7; ++d)
            for (int n = 1; n <= 10; ++n) {
                // The week number plays no part here, so a person is off on the same weekdays in
                // both weeks: employee 1 on Thursday, employee 4 on Monday and Friday. The shift
                // type does move on by one step in the second week.
                if ((n + d) % 4 == 0)
                    continue; // a day off
                const QDate day = monday.addDays(7 * week + d);
                shifts.push_back(Json { { "id", hrTimeId() }, { "employee_id", demoStaffId(n) },
                    { "date", hrTimeDate(day) }, { "shift_type", kTypes[(n + week) % 4] },
                    { "status", "scheduled" }, { "clock_in", nullptr }, { "clock_out", nullptr },
                    { "tenant_id", kHrTimeTenant } });
            }

    // Hand-logged overtime, priced as the tracker prices it.
    struct Log {
        int staff;
        int daysAgo;
        double hours;
        const char* reason;
    };
    const Log logs[] = {
        { 2, 1, 2, "Private dinner event" },
        { 6, 3, 3.5, "Inventory count" },
        { 11, 6, 1.5, "Covered a late shift" },
        { 4, 9, 4, "Wedding banquet" },
    };
    Rows& overtime = t.ensure("overtime_logs");
    for (const Log& l : logs) {
        const Json* e = hrTimeEmployee(t, demoStaffId(l.staff));
        // A missing employee gives a salary of 0 and so an amount of 0; the log row is still
        // added.
        const double salary = e ? rowNumber(*e, "salary") : 0;
        overtime.push_back(Json { { "id", hrTimeId() }, { "employee_id", demoStaffId(l.staff) },
            { "date", hrTimeDate(today.addDays(-l.daysAgo)) }, { "hours", l.hours },
            { "amount", salary / 26.0 / 8.0 * l.hours * 1.5 }, { "reason", l.reason },
            { "tenant_id", kHrTimeTenant } });
    }
}

// The overtime of the clock punches: days of the last `p_days` whose worked hours pass
// `p_min_hours`, the excess priced at 1.5 times the hourly rate of the monthly salary.
Json hrTimeOvertimeFromPunches(const Json& params)
{
    const DemoTables& t = DemoStore::tables();
    // A missing or non-numeric p_days falls back to 30, as does a number that wholeInt cannot turn
    // into an int.
    const int days = rowField(params, "p_days").is_number() ? wholeInt(rowNumber(params, "p_days")).value_or(30) : 30;
    const double minHours = rowField(params, "p_min_hours").is_number() ? rowNumber(params, "p_min_hours") : 9;
    const QString since = platform::clock().nowLocal().date().addDays(-days).toString(Qt::ISODate);
    QHash<QString, Json> people;
    for (const Json& e : t.rows("employees"))
        people.insert(rowText(e, "id"), e);
    Json out = Json::array();
    for (const Json& a : t.rows("attendance")) {
        // Text comparison works as date order because yyyy-MM-dd puts the largest unit first. The
        // first day is included, so 30 days back plus today spans 31 dates.
        if (rowText(a, "date") < since)
            continue;
        const QDateTime in = QDateTime::fromString(rowText(a, "clock_in"), Qt::ISODateWithMs);
        const QDateTime outAt = QDateTime::fromString(rowText(a, "clock_out"), Qt::ISODateWithMs);
        if (!in.isValid() || !outAt.isValid())
            continue;
        const double worked = in.msecsTo(outAt) / 3600000.0;
        // Exactly the minimum earns nothing. With the default of 9, a row whose two punches are
        // the same moment works out at 0 hours and drops out here too.
        if (worked <= minHours)
            continue;
        const Json person = people.value(rowText(a, "employee_id"));
        // The hours are rounded before they are priced, so the amount agrees with the ot_hours
        // shown. From 08:10 to 18:40 is 10.5 hours, 1.5 over the default; a salary of 10400 makes
        // 50 an hour, so the amount is 50 * 1.5 * 1.5 = 112.5.
        const double ot = std::round((worked - minHours) * 100) / 100;
        const double amount = std::round(rowNumber(person, "salary") / 26.0 / 8.0 * ot * 1.5 * 100) / 100;
        out.push_back(Json { { "employee_id", rowField(a, "employee_id") }, { "name", rowField(person, "name") },
            { "work_date", rowField(a, "date") }, { "worked_hours", std::round(worked * 100) / 100 },
            { "ot_hours", ot }, { "amount", amount } });
    }
    return out;
}

} // namespace

} // namespace app

QUILLORA_DEMO_SEEDER(66_hr_time, [](app::DemoTables& t) { app::hrTimeSeed(t); })
QUILLORA_DEMO_RPC(quillora_overtime_from_punches,
    [](const app::Json& params) { return app::hrTimeOvertimeFromPunches(params); })
