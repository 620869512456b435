// The home and branch dashboard fakes of the demo backend.

#include "app/data/maintenance_statuses.h"
#include "app/demo/demo_store.h"
#include "app/demo/demo_values.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <set>

namespace app {

namespace {

// The day a dashboard reports on: the parameter's text, or today's business date.
QString dashboardDay(const Json& params)
{
    // The text is passed on unchecked; dashboardDate is what rejects a value that is not a date.
    const Json& d = rowField(params, "p_sales_day");
    return d.is_null() ? cairoBusinessToday() : toText(d);
}

// Throws instead of falling back to today, so a bad parameter cannot pass for a valid report.
QDate dashboardDate(const QString& day)
{
    const QDate date = QDate::fromString(day, Qt::ISODate);
    if (!date.isValid())
        throw DemoValueError("the sales day is not a date");
    return date;
}

// The pointers lead into the store's own rows, in table order, and hold only while the branches
// table is left unchanged.
std::vector<const Json*> activeOutlets()
{
    std::vector<const Json*> out;
    for (const Json& b : DemoStore::tables().rows("branches"))
        if (rowFlag(b, "is_active") && !rowFlag(b, "is_back_office"))
            out.push_back(&b);
    return out;
}

// Anything but text gives an invalid moment, so callers must test isValid before they work out an
// age.
QDateTime parseMoment(const Json& v)
{
    return v.is_string() ? parseIsoDateTime(toText(v)) : QDateTime();
}

// The share of a day's sales reached after so many minutes, as an S-curve that is flat at both
// ends and full after 22 hours. At 330 minutes x is 0.25 and the share 0.15625; at 660 minutes it
// is 0.5; from 1320 on it stays 1.
double smoothShare(double minutes)
{
    const double x = std::clamp(minutes / 60.0 / 22.0, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// A value that does not convert to a whole number counts as no covers.
std::int64_t wholeCovers(const Json& row)
{
    return wholeNumber(demoNum(row, "covers")).value_or(0);
}

// The amount is stored after discount, so the discount is added back: 900 with 100 off is 1000
// gross.
double grossOf(const Json& row)
{
    return demoNum(row, "amount") + demoNum(row, "discount_amount");
}

// The scope of one dashboard call: its day, branch filter and clock reading.
struct DashboardScope {
    // Both days are kept as ISO text because they are compared directly with the date text of the
    // sales rows.
    QString day;
    QString yday;
    // Empty means all branches.
    std::optional<QString> branch;
    // Read once per scope, so every age test made with it uses the same moment.
    QDateTime now = platform::clock().nowUtc();

    explicit DashboardScope(const Json& params)
        : day(dashboardDay(params))
    {
        // Calendar arithmetic, so the first of a month gives the last day of the month before.
        // This also checks the day: a bad one makes the constructor throw before any figure is
        // computed.
        yday = dashboardDate(day).addDays(-1).toString(Qt::ISODate);
        const Json& b = rowField(params, "p_branch");
        if (!b.is_null())
            branch = toText(b);
    }

    // Compares as text, so an id matches whether it is held as a number or a string.
    bool inBranch(const Json& id) const { return !branch || toText(id) == *branch; }

    // Age is judged before type: an alert of seven days or more is only info, even one of a
    // critical type. The results are string literals, so callers can keep the pointers.
    const char* sev(const Json& alert) const
    {
        QDateTime at = parseMoment(rowField(alert, "created_at"));
        // An alert without a readable time is taken as new, so it keeps the weight of its type.
        if (!at.isValid())
            at = now;
        if (at.secsTo(now) >= 7LL * 86400)
            return "info";
        static const std::set<std::string> critical { "card_settlement_variance", "settlement_variance",
            "void_unsigned", "signature_fraud", "po_invoice_mismatch", "eta_sync_failing" };
        const Json& type = rowField(alert, "type");
        return type.is_string() && critical.count(type.get<std::string>()) ? "critical" : "attention";
    }

    // A review of the last 48 whole hours.
    bool recent(const Json& review) const
    {
        const QDateTime at = parseMoment(rowField(review, "review_time"));
        // Whole hours by integer division: 47 hours 59 minutes gives 47 and passes, 48 hours gives
        // 48 and does not.
        return at.isValid() && at.secsTo(now) / 3600 < 48;
    }
    static double ratingOf(const Json& review)
    {
        const Json& rating = rowField(review, "rating");
        // A missing rating reads as 5, so such a review never counts as low.
        return rating.is_null() ? 5.0 : toNum(rating);
    }
    bool recentLow(const Json& review) const { return ratingOf(review) < 5 && recent(review); }
    // A rating of exactly 5 given within 48 hours; a review without a rating is no vote.
    bool recentFive(const Json& review) const
    {
        return !rowField(review, "rating").is_null() && ratingOf(review) == 5 && recent(review);
    }
};

} // namespace

// Works in two steps: each branch's net for the day and the day before, then two curves scaled to
// the sums of those branches. Since the curves are built from the listed branches, a branch filter
// narrows them too.
Json DemoStore::_homeDashboardExtras(const Json& params)
{
    const DashboardScope s(params);
    // The dashboard's day begins at 03:00 UTC, and the minutes of both curves count from there.
    const QDateTime start = QDateTime::fromString(s.day + QStringLiteral("T03:00:00Z"), Qt::ISODate);
    const qint64 minutes = start.secsTo(s.now) / 60;
    // The lower bound gives a day that has barely begun, or not begun, one quarter hour to draw;
    // the upper one makes any past day a full day of 1440 minutes.
    const double elapsed = static_cast<double>(std::clamp<qint64>(minutes, 15, 1440));
    const double share = smoothShare(elapsed);

    const Rows& sales = tables().rows("sales");
    Json perf = Json::array();
    for (const Json* outlet : activeOutlets()) {
        const Json& id = (*outlet)["id"];
        if (!s.inBranch(id))
            continue;
        double net = 0, ydayNet = 0;
        std::int64_t covers = 0;
        for (const Json& row : sales) {
            if (rowField(row, "branch_id") != id)
                continue;
            const QString date = rowText(row, "date");
            if (date == s.day) {
                net += _net(row);
                covers += wholeCovers(row);
            } else if (date == s.yday) {
                ydayNet += _net(row);
            }
        }
        // Today's rows hold the day so far; yesterday at this time stood a little
        // apart from it (by a fixed amount per branch, so the sample stays stable) and
        // reaches yesterday's whole day once the business day is over.
        const double apart = 0.88 + 0.07 * double(perf.size() % 3);
        // The factor follows the number of branches already added: 0.88, 0.95, 1.02, then 0.88
        // again. With half the day's share gone, 1000 yesterday and 0.88, the figure is 1000 *
        // (0.5 + 0.5 * 0.88) = 940; at a share of 1 it is the full 1000.
        const double sameTime = ydayNet * (share + (1.0 - share) * apart);
        perf.push_back(Json { { "id", id }, { "name", rowField(*outlet, "name") }, { "net", net },
            { "covers", covers }, { "yday_same_time", sameTime }, { "yday_net", ydayNet } });
    }
    // Highest net first; the stable sort leaves branches with equal nets in table order.
    std::stable_sort(
        perf.begin(), perf.end(), [](const Json& a, const Json& b) { return rowNumber(a, "net") > rowNumber(b, "net"); });

    double total = 0, ydayTotal = 0, ydaySameTime = 0;
    for (const Json& p : perf) {
        total += rowNumber(p, "net");
        ydayTotal += rowNumber(p, "yday_net");
        ydaySameTime += rowNumber(p, "yday_same_time");
    }
    // Keeps the divisions below valid should the share ever be zero.
    const double d = share == 0 ? 1.0 : share;
    Json today = Json::array();
    // Dividing by the share at this moment makes the line meet the real total now. With 660
    // minutes gone and a total of 8000, the point at 330 is 0.15625 * 8000 / 0.5 = 2500.
    for (int m = 15; m <= elapsed; m += 15)
        today.push_back(Json { { "m", static_cast<double>(m) }, { "net", smoothShare(m) * total / d } });
    Json yday = Json::array();
    // Yesterday's line passes its same-time figure now and ends on its day's total.
    for (int m = 15; m <= 1440; m += 15) {
        // Up to now the curve is scaled to the same-time figure; after that it spreads the rest of
        // the day over the remaining share. With 660 minutes gone, 940 so far and 1000 in total,
        // minute 990 has a share of 0.84375 and gives 940 + 0.6875 * 60 = 981.25. The tiny floor
        // prevents a division by zero once the share is 1.
        const double atM = m <= elapsed ? smoothShare(m) / d * ydaySameTime
                                        : ydaySameTime
                + (smoothShare(m) - share) / std::max(1e-9, 1.0 - share) * (ydayTotal - ydaySameTime);
        yday.push_back(Json { { "m", static_cast<double>(m) }, { "net", atM } });
    }

    // The update time is set four minutes before the clock reading.
    return Json { { "branch_perf", std::move(perf) }, { "curve_today", std::move(today) },
        { "curve_yday", std::move(yday) }, { "updated_at", _isoUtc(s.now.addSecs(-240)) } };
}

// Everything is computed afresh from the tables at each call. Alerts are first narrowed to unread
// ones, then to the branch, and get their severity once, so the counts, the top list and the
// health scores all rest on the same judgement.
Json DemoStore::_homeDashboard(const Json& params)
{
    const DashboardScope s(params);
    DemoTables& t = tables();

    double revenue = 0, netSale = 0, ydayNet = 0;
    std::int64_t covers = 0;
    for (const Json& row : t.rows("sales")) {
        if (!s.inBranch(rowField(row, "branch_id")))
            continue;
        const QString date = rowText(row, "date");
        if (date == s.day) {
            revenue += grossOf(row);
            netSale += _net(row);
            covers += wholeCovers(row);
        } else if (date == s.yday) {
            ydayNet += _net(row);
        }
    }

    // Not narrowed by branch: the unread total and the preview cover all branches, while the
    // severity figures use the scoped list below.
    std::vector<const Json*> unread;
    for (const Json& a : t.rows("alerts"))
        if (!rowFlag(a, "is_read"))
            unread.push_back(&a);
    std::vector<std::pair<const Json*, const char*>> scoped;
    for (const Json* a : unread)
        if (s.inBranch(rowField(*a, "branch_id")))
            scoped.emplace_back(a, s.sev(*a));

    std::vector<std::pair<const Json*, const char*>> top;
    for (const auto& a : scoped)
        if (std::string_view(a.second) != "info")
            top.push_back(a);
    // Critical alerts come first, and within one severity the newest. The times are compared as
    // text, which follows time order as long as they share one ISO format.
    std::stable_sort(top.begin(), top.end(), [](const auto& a, const auto& b) {
        const bool ca = std::string_view(a.second) == "critical";
        const bool cb = std::string_view(b.second) == "critical";
        if (ca != cb)
            return ca;
        return rowText(*a.first, "created_at") > rowText(*b.first, "created_at");
    });

    const std::vector<const Json*> outlets = activeOutlets();
    Json health = Json::array();
    for (const Json* outlet : outlets) {
        const Json& id = (*outlet)["id"];
        if (!s.inBranch(id))
            continue;
        int critical = 0, attention = 0, low = 0;
        for (const auto& [a, sev] : scoped) {
            if (rowField(*a, "branch_id") != id)
                continue;
            critical += std::string_view(sev) == "critical";
            attention += std::string_view(sev) == "attention";
        }
        for (const Json& r : t.rows("guest_reviews"))
            if (rowField(r, "branch_id") == id && s.recentLow(r))
                ++low;
        // One critical alert, two needing attention and one low review give 100 - 15 - 10 - 8 =
        // 67. Info alerts cost nothing, and the clamp stops a bad branch at 0: seven criticals
        // would otherwise give -5.
        const int score = std::clamp(100 - 15 * critical - 5 * attention - 8 * low, 0, 100);
        health.push_back(Json { { "id", id }, { "name", rowField(*outlet, "name") }, { "score", score } });
    }
    // The weakest branch comes first.
    std::stable_sort(health.begin(), health.end(),
        [](const Json& a, const Json& b) { return a["score"].get<int>() < b["score"].get<int>(); });

    int badReviews = 0;
    for (const Json& r : t.rows("guest_reviews"))
        if (s.inBranch(rowField(r, "branch_id")) && s.recentLow(r))
            ++badReviews;

    // The extras answer is held in a local: ranging over a member of the temporary
    // would read it after it is gone.
    double sameTime = 0;
    const Json extras = _homeDashboardExtras(params);
    // The branch filter is already applied in the extras, so adding up the listed branches is
    // enough.
    for (const Json& p : rowsOf(rowField(extras, "branch_perf")))
        sameTime += rowNumber(p, "yday_same_time");

    Json preview = Json::array();
    // The first three unread alerts in table order, unlike the top list, which is sorted by
    // severity and time.
    for (std::size_t i = 0; i < unread.size() && i < 3; ++i)
        preview.push_back(Json { { "id", rowField(*unread[i], "id") }, { "type", rowField(*unread[i], "type") },
            { "message", rowField(*unread[i], "message") } });
    int nCritical = 0, nAttention = 0, nInfo = 0;
    for (const auto& a : scoped) {
        const std::string_view sev = a.second;
        nCritical += sev == "critical";
        nAttention += sev == "attention";
        nInfo += sev == "info";
    }
    Json topList = Json::array();
    for (std::size_t i = 0; i < top.size() && i < 3; ++i) {
        const Json& a = *top[i].first;
        const Json& branchId = rowField(a, "branch_id");
        // Stays null for an alert whose branch id matches no branch.
        Json branch = nullptr;
        for (const Json& b : t.rows("branches"))
            if (rowField(b, "id") == branchId) {
                branch = rowField(b, "name");
                break;
            }
        topList.push_back(
            Json { { "id", rowField(a, "id") }, { "type", rowField(a, "type") }, { "message", rowField(a, "message") },
                { "created_at", rowField(a, "created_at") }, { "sev", top[i].second }, { "branch", branch } });
    }

    // The approval figures count the same rows the request lists show.
    int leavePending = 0, poPending = 0, maintPending = 0;
    // Each test adds 1 when true and 0 when false.
    for (const Json& l : t.rows("leave_requests"))
        leavePending += s.inBranch(rowField(l, "branch_id")) && rowText(l, "status") == QLatin1String("pending");
    for (const Json& po : t.rows("purchase_orders"))
        poPending += s.inBranch(rowField(po, "branch_id")) && rowText(po, "status") == QLatin1String("pending");
    // Maintenance has several statuses that count as open, so the shared set decides here and not
    // one fixed word.
    for (const Json& m : t.rows("maintenance_requests"))
        maintPending
            += s.inBranch(rowField(m, "branch_id")) && openMaintenanceStatuses().contains(rowText(m, "status"));

    int fiveStar = 0;
    std::vector<const Json*> low;
    for (const Json& r : t.rows("guest_reviews")) {
        if (!s.inBranch(rowField(r, "branch_id")))
            continue;
        // A review is low, five-star or neither: an unrated one or one past the 48 hours falls
        // through both tests.
        if (s.recentLow(r))
            low.push_back(&r);
        else if (s.recentFive(r))
            ++fiveStar;
    }
    // Newest first, again by comparing the time text.
    std::stable_sort(low.begin(), low.end(),
        [](const Json* a, const Json* b) { return rowText(*a, "review_time") > rowText(*b, "review_time"); });
    Json recentLow = Json::array();
    // All recent low reviews are listed, so the length matches bad_reviews_48h, which uses the
    // same tests.
    for (const Json* r : low)
        recentLow.push_back(Json { { "rating", rowField(*r, "rating") },
            { "branches", Json { { "name", _branchName(rowField(*r, "branch_id")).toStdString() } } },
            { "text", rowField(*r, "text") }, { "source", rowField(*r, "source") },
            { "review_time", rowField(*r, "review_time") }, { "author", rowField(*r, "author") } });

    // A set, so an employee with two open attendance rows counts once. The id is stored in its
    // JSON form, which works for numbers and strings alike. No date is checked: a row without a
    // clock-out counts whatever its day.
    std::set<std::string> onShift;
    for (const Json& a : t.rows("attendance"))
        if (s.inBranch(rowField(a, "branch_id")) && rowField(a, "clock_out").is_null())
            onShift.insert(rowField(a, "employee_id").dump());

    return Json {
        { "sales", Json { { "revenue", revenue }, { "net_sale", netSale }, { "covers", covers } } },
        { "yesterday_net", ydayNet },
        { "yesterday_same_time_net", sameTime },
        { "bad_reviews_48h", badReviews },
        { "five_star_48h", fiveStar },
        { "recent_low", std::move(recentLow) },
        { "leave_pending", leavePending },
        { "po_pending", poPending },
        { "maint_pending", maintPending },
        { "branches", static_cast<int>(outlets.size()) },
        { "alerts_unread", static_cast<int>(unread.size()) },
        { "alerts_preview", std::move(preview) },
        { "alerts_sev", Json { { "critical", nCritical }, { "attention", nAttention }, { "info", nInfo } } },
        { "alerts_top", std::move(topList) },
        { "branch_health", std::move(health) },
        { "on_shift", static_cast<int>(onShift.size()) },
    };
}

// Settles on one branch, takes that branch's figures for the day, alerts and health from
// _homeDashboard, and adds the month, reviews and store requests from its own passes over the
// tables.
Json DemoStore::_branchDashboard(const Json& params)
{
    const QString day = dashboardDay(params);
    const QDate date = dashboardDate(day);
    const std::vector<const Json*> outlets = activeOutlets();
    // With no active outlet the answer holds the status alone, so a reader has to check it before
    // using other keys.
    if (outlets.empty())
        return Json { { "status", "pick_branch" } };

    const Json& wanted = rowField(params, "p_branch");
    // The first active outlet stands in when no branch is given or the given one is not among the
    // active outlets.
    const Json* chosen = outlets.front();
    for (const Json* o : outlets)
        if (rowField(*o, "id") == wanted) {
            chosen = o;
            break;
        }
    const Json id = rowField(*chosen, "id");

    // The day is passed on as already resolved, so both parts report on the same day even if the
    // business date changes between them.
    const Json home = _homeDashboard(Json { { "p_sales_day", day.toStdString() }, { "p_branch", id } });
    const QString monthStart = QDate(date.year(), date.month(), 1).toString(Qt::ISODate);
    // The same weekday one week earlier; last_week is the net of that single day, not of seven.
    const QString weekAgo = date.addDays(-7).toString(Qt::ISODate);

    double weekNet = 0, monthNet = 0, monthGross = 0, beforeToday = 0;
    for (const Json& row : tables().rows("sales")) {
        if (rowField(row, "branch_id") != id)
            continue;
        const QString d = rowText(row, "date");
        // Not an either-or with the month test: from the eighth on, the day a week ago also
        // belongs to the month.
        if (d == weekAgo)
            weekNet += _net(row);
        // ISO dates sort as text in calendar order, so plain string comparison bounds the month up
        // to the reported day.
        if (d >= monthStart && d <= day) {
            const double n = _net(row);
            monthNet += n;
            monthGross += grossOf(row);
            // With 100 and 200 on earlier days and 50 today, the month is 350 and the part before
            // today 300.
            if (d != day)
                beforeToday += n;
        }
    }

    double ratingSum = 0;
    int count = 0, five = 0, low = 0;
    Json latestLow = Json::array();
    for (const Json& r : tables().rows("guest_reviews")) {
        if (rowField(r, "branch_id") != id)
            continue;
        const Json& ratingValue = rowField(r, "rating");
        // An unrated review enters the average as 5 and adds to the five count here: a 3 and an
        // unrated one give an average of 4.
        const double rating = ratingValue.is_null() ? 5.0 : toNum(ratingValue);
        ratingSum += rating;
        ++count;
        five += rating == 5;
        // The count takes ratings below 4, while the list below takes those under 5, so a 4 can be
        // listed without being counted as low.
        low += rating < 4;
        // Takes the first three in table order; the reviews are not sorted by time here. The
        // stored rating is kept.
        if (rating < 5 && latestLow.size() < 3)
            latestLow.push_back(Json { { "author", rowField(r, "author") }, { "rating", ratingValue },
                { "text", rowField(r, "text") }, { "review_time", rowField(r, "review_time") },
                { "source", rowField(r, "source") } });
    }

    int storePending = 0;
    for (const Json& q : tables().rows("store_requisitions"))
        storePending += rowField(q, "branch_id") == id && rowText(q, "status") == QLatin1String("pending");

    // References into home, which is a local and so lives until the answer is built.
    const Json& health = home["branch_health"];
    const Json& sales = home["sales"];
    // A branch without reviews gets a null average instead of a division by zero, and an empty
    // health list reads as a full score of 100. The first health entry is the right one because
    // the home call was limited to this branch.
    return Json {
        { "status", "ok" },
        { "branch_id", id },
        { "branch_name", rowField(*chosen, "name") },
        { "today",
            Json { { "net", sales["net_sale"] }, { "gross", sales["revenue"] },
                { "covers", sales["covers"] } } },
        { "last_week", Json { { "full_net", weekNet }, { "same_time_net", nullptr } } },
        { "month",
            Json { { "net", monthNet }, { "gross", monthGross }, { "net_before_today", beforeToday },
                { "target", nullptr }, { "days_in_month", date.daysInMonth() }, { "day", date.day() } } },
        { "health",
            Json { { "score", health.empty() ? Json(100) : health[0]["score"] },
                { "critical", home["alerts_sev"]["critical"] },
                { "attention", home["alerts_sev"]["attention"] },
                { "low_reviews_48h", home["bad_reviews_48h"] } } },
        { "reviews",
            Json { { "avg", count ? Json(ratingSum / count) : Json(nullptr) }, { "count", count },
                { "five", five }, { "low", low }, { "latest_low", std::move(latestLow) } } },
        { "store_pending", storePending },
    };
}

} // namespace app
