// The demo's waiter, hourly and running-day report functions, and the running counts of
// the delivery guests. Waiter figures split the formula item sales of demo_rpt_items.h
// among each outlet's floor staff; hourly and running figures spread each seeded daily
// sale over the hours of the business day.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_rpt_items.h"
#include "app/demo/demo_store.h"
#include "app/demo/demo_values.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace app {

namespace {

// One POS waiter code of an outlet; staff 0 for a code no employee carries.
struct PeopleWaiter {
    QString code;
    int outlet = 0;
    int staff = 0;
};

constexpr int kPeopleWaitersPerOutlet = 3;

// The three tills of each outlet: its two waiters and its cashier; Marina's third code
// belongs to no employee, as a code the POS knows and the staff list does not.
const std::vector<PeopleWaiter>& peopleWaiters()
{
    static const std::vector<PeopleWaiter> waiters = [] {
        std::vector<PeopleWaiter> out;
        for (int o = 0; o < kDemoOutlets; ++o) {
            int slot = 0;
            for (int n = 1; n <= kDemoStaff && slot < kPeopleWaitersPerOutlet; ++n) {
                const std::string_view position = demoStaffPosition(n);
                if (demoStaffOutlet(n) != o || (position != "Waiter" && position != "Cashier"))
                    continue;
                const bool unmatched = o == 1 && slot == kPeopleWaitersPerOutlet - 1;
                out.push_back({ QStringLiteral("W%1").arg(100 * (o + 1) + (unmatched ? 99 : slot + 1)), o,
                    unmatched ? 0 : n });
                ++slot;
            }
        }
        return out;
    }();
    return waiters;
}

// Which of the outlet's tills rang up the item that day: one by the hash, passed on to
// the next when that one has its day off.
const PeopleWaiter& peopleWaiterOf(std::size_t item, int outlet, const QDate& day)
{
    int slot = static_cast<int>(demoRptHash(day.toJulianDay(), outlet, static_cast<std::int64_t>(item), 202)
        * kPeopleWaitersPerOutlet);
    if ((day.toJulianDay() + 3 * slot) % 7 == outlet)
        slot = (slot + 1) % kPeopleWaitersPerOutlet;
    return peopleWaiters()[static_cast<std::size_t>(outlet * kPeopleWaitersPerOutlet + slot)];
}

QString peopleWaiterName(const PeopleWaiter& w)
{
    return w.staff ? QString::fromStdString(demoStaffName(w.staff)) : w.code;
}

// rpt_waiter_sales: one row per till code with sales in the window, highest sales first.
Json rptWaiterSales(const Json& params)
{
    struct Tally {
        std::set<qint64> days;
        std::set<std::size_t> items;
        std::int64_t units = 0;
        double revenue = 0;
    };
    std::map<QString, Tally> tallies;
    demoForEachItemSale(DemoRptWindow::of(params), [&](std::size_t item, int o, const QDate& day, int units) {
        Tally& t = tallies[peopleWaiterOf(item, o, day).code];
        t.days.insert(day.toJulianDay());
        t.items.insert(item);
        t.units += units;
        t.revenue += static_cast<double>(units) * demoRptMenu()[item].price;
    });
    Json out = Json::array();
    for (const PeopleWaiter& w : peopleWaiters()) {
        const auto it = tallies.find(w.code);
        if (it == tallies.end())
            continue;
        out.push_back(Json { { "waiter_name", peopleWaiterName(w).toStdString() },
            { "waiter_code", w.code.toStdString() }, { "branch_id", demoOutletId(w.outlet) },
            { "branch_name", demoOutletName(w.outlet) },
            { "days", static_cast<std::int64_t>(it->second.days.size()) }, { "revenue", it->second.revenue },
            { "units", it->second.units }, { "items", static_cast<std::int64_t>(it->second.items.size()) },
            { "employee_id", w.staff ? Json(demoStaffId(w.staff)) : Json(nullptr) } });
    }
    std::stable_sort(out.begin(), out.end(),
        [](const Json& a, const Json& b) { return rowNumber(a, "revenue") > rowNumber(b, "revenue"); });
    return out;
}

// rpt_waiter_items: the item mix of one till code, highest sales first.
Json rptWaiterItems(const Json& params)
{
    const QString code = rowText(params, "p_waiter_code");
    std::map<std::size_t, std::pair<std::int64_t, double>> items;
    demoForEachItemSale(DemoRptWindow::of(params), [&](std::size_t item, int o, const QDate& day, int units) {
        if (peopleWaiterOf(item, o, day).code != code)
            return;
        auto& [u, r] = items[item];
        u += units;
        r += static_cast<double>(units) * demoRptMenu()[item].price;
    });
    Json out = Json::array();
    for (const auto& [item, t] : items)
        out.push_back(Json {
            { "item_name", demoRptMenu()[item].name }, { "units", t.first }, { "revenue", t.second } });
    std::stable_sort(out.begin(), out.end(),
        [](const Json& a, const Json& b) { return rowNumber(a, "revenue") > rowNumber(b, "revenue"); });
    return out;
}

// The share of a day's takings that falls in each clock hour (0 to 23): quiet mornings,
// a lunch peak and the long evening, trailing off after midnight; nothing from 3 to 8 AM.
constexpr std::array<double, 24> kPeopleHourWeights { 5, 3, 1, 0, 0, 0, 0, 0, 0, 2, 3, 4, 6, 8, 9, 7, 6, 6, 7,
    9, 11, 12, 10, 7 };

// Position of a clock hour in the business day, which opens at 5 AM.
int peopleBusinessSlot(int hour)
{
    return (hour - 5 + 24) % 24;
}

// How much of each hour of `day` has passed by now: 1 for a past day, the share up to
// the current minute for today, 0 for the hours still to come.
std::array<double, 24> peopleHoursPassed(const QDate& day)
{
    std::array<double, 24> out {};
    const QDate today = QDate::fromString(cairoBusinessToday(), Qt::ISODate);
    if (day > today)
        return out;
    const QTime now = platform::clock().nowLocal().time();
    for (int h = 0; h < 24; ++h) {
        if (day < today || peopleBusinessSlot(h) < peopleBusinessSlot(now.hour()))
            out[static_cast<std::size_t>(h)] = 1;
        else if (h == now.hour())
            out[static_cast<std::size_t>(h)] = now.minute() / 60.0;
    }
    return out;
}

// The part of a full day's takings taken by now on `day`.
double peopleDayShare(const QDate& day)
{
    const std::array<double, 24> passed = peopleHoursPassed(day);
    double done = 0, all = 0;
    for (std::size_t h = 0; h < 24; ++h) {
        done += kPeopleHourWeights[h] * passed[h];
        all += kPeopleHourWeights[h];
    }
    return done / all;
}

// The seeded daily sale of an outlet on a day, or nullptr.
const Json* peopleSalesRow(int outlet, const QDate& day)
{
    const std::string date = day.toString(Qt::ISODate).toStdString();
    for (const Json& row : DemoStore::tables().rows("sales"))
        if (rowText(row, "branch_id") == QLatin1String(demoOutletId(outlet)) && rowField(row, "date") == date)
            return &row;
    return nullptr;
}

// rpt_hourly: one row per business date, outlet and hour with takings.
Json rptHourly(const Json& params)
{
    const DemoRptWindow w = DemoRptWindow::of(params);
    Json out = Json::array();
    double all = 0;
    for (double v : kPeopleHourWeights)
        all += v;
    for (QDate day = w.from; day <= w.to; day = day.addDays(1)) {
        const std::array<double, 24> passed = peopleHoursPassed(day);
        for (int o : w.outlets) {
            const Json* sale = peopleSalesRow(o, day);
            if (!sale)
                continue;
            const double net = DemoStore::_net(*sale);
            for (int h = 0; h < 24; ++h) {
                const auto k = static_cast<std::size_t>(h);
                const double noise = 0.85 + 0.3 * demoRptHash(day.toJulianDay(), o, h, 303);
                const double v = roundHalfAway(net * kPeopleHourWeights[k] / all * noise * passed[k]);
                if (v <= 0)
                    continue;
                out.push_back(Json { { "date", day.toString(Qt::ISODate).toStdString() },
                    { "branch_id", demoOutletId(o) }, { "hour", h }, { "net", v } });
            }
        }
    }
    return out;
}

// rpt_live: each outlet's running net of p_day at its latest quarter-hour snapshot,
// beside the snapshot 24 hours earlier and yesterday's close.
Json rptLive(const Json& params)
{
    const QDate day = QDate::fromString(rowText(params, "p_day"), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        throw DemoValueError("not a date in p_day");
    const QDate today = QDate::fromString(cairoBusinessToday(), Qt::ISODate);
    // Today: the last quarter hour passed; a past day: its last snapshot, 02:45 UTC the
    // next calendar day, which misses the late corrections of the close.
    QDateTime captured;
    double share = 0.997;
    if (day == today) {
        const QDateTime now = platform::clock().nowUtc();
        captured = now.addSecs(-(now.time().minute() % 15) * 60 - now.time().second());
        share = peopleDayShare(day);
    } else {
        captured = cairoBusinessDayOpen(day.addDays(1)).addSecs(-15 * 60);
    }
    Json out = Json::array();
    if (day > today)
        return out;
    for (int o : DemoRptWindow::outletsOf(rowField(params, "p_branches"))) {
        const Json* sale = peopleSalesRow(o, day);
        if (!sale)
            continue;
        const Json* before = peopleSalesRow(o, day.addDays(-1));
        const double net = DemoStore::_net(*sale);
        const double gross = demoNum(*sale, "amount") + demoNum(*sale, "discount_amount");
        out.push_back(Json { { "branch_id", demoOutletId(o) }, { "branch_name", demoOutletName(o) },
            { "captured_at", DemoStore::_isoUtc(captured) }, { "net", roundHalfAway(net * share) },
            { "gross", roundHalfAway(gross * share) },
            { "yesterday_same_time",
                before ? Json(roundHalfAway(DemoStore::_net(*before) * share)) : Json(nullptr) },
            { "yesterday_close", before ? Json(DemoStore::_net(*before)) : Json(nullptr) } });
    }
    return out;
}

// The running counts that the order scans keep on each delivery guest: at least the
// seeded orders of the guest's phone, and as many as the guest's spend makes at an
// average order of about EGP 650; the date of the latest order.
void seedDeliveryGuestCounts(DemoTables& t)
{
    const Rows& orders = t.rows("talabat_orders");
    Rows* customers = t.find("talabat_customers");
    if (!customers)
        return;
    int k = 0;
    for (Json& c : *customers) {
        std::int64_t seen = 0;
        QString last;
        for (const Json& o : orders)
            if (rowField(o, "customer_phone") == rowField(c, "phone")) {
                ++seen;
                last = std::max(last, rowText(o, "order_date"));
            }
        const auto bySpend = wholeNumber(roundHalfAway(rowNumber(c, "total_spent") / 650)).value_or(0);
        c["order_count"] = std::max<std::int64_t>({ 1, seen, bySpend });
        c["last_order_date"] = (last.isEmpty() ? cairoBusinessDaysAgo(10 + 2 * k) : last).toStdString();
        ++k;
    }
}

QUILLORA_DEMO_RPC(rpt_waiter_sales, rptWaiterSales)
QUILLORA_DEMO_RPC(rpt_waiter_items, rptWaiterItems)
QUILLORA_DEMO_RPC(rpt_hourly, rptHourly)
QUILLORA_DEMO_RPC(rpt_live, rptLive)
QUILLORA_DEMO_SEEDER(60_delivery_guest_counts, seedDeliveryGuestCounts)

} // namespace

} // namespace app
