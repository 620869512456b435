/*
 * Turns raw sales, cost, stock, alert and rating rows into one set of figures, and those figures
 * into the texts, tiles and cards of the executive summary. execCompute runs first; the other
 * functions read its ExecFigures, or lists taken from it, and keep no state between calls.
 * Branches leave execCompute sorted by this week's revenue, which execTopBranch depends on. A zero
 * percentage or rating mostly stands for missing data, so the presenting functions test for values
 * above zero before they judge them. The percentage limits for calling a branch weak differ
 * between functions and are applied by the callers of execWorstBranch.
 */
#include "app/screens/more/executive_summary_model.h"

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/utils/format_exec.h"
#include "app/utils/values.h"
#include "app/utils/format.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {

// A flat daily estimate in EGP for one out-of-stock product: three such products give 1,800 a day
// in the briefing body, the priorities and the opportunities.
constexpr double kExecLostPerProduct = 600;
// Percent of revenue. The texts in execTrendCards and execOpportunities spell out "30%", so a new
// value here needs those strings and their translations changed too.
constexpr double kExecLabourTarget = 30;
// Percent of costed revenue; execOpportunities repeats it as "32%" in its text.
constexpr double kExecFoodTarget = 32;

// Year first and zero-padded, so comparing two of these strings orders them as dates. The range
// checks in execCompute rely on that.
QString execDay(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Adds the discount back to the amount, so revenue here is the figure before discounts: 900 paid
// with 100 off counts as 1,000.
double execGross(const Json& row)
{
    return rowNumber(row, "amount") + rowNumber(row, "discount_amount");
}

// Matches parts of words and is case-sensitive, so callers lower the type first and the word lists
// must be in lower case.
bool execHasAny(const QString& type, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (type.contains(QLatin1String(w)))
            return true;
    return false;
}

QString execWhole(double v)
{
    return fmtPlain(v, 0);
}

// No branch becomes JSON null. Growth and revenue are sent as rounded whole numbers, with 0 where
// wholeNumber yields nothing.
Json execBranchJson(const std::optional<ExecBranch>& b)
{
    if (!b)
        return nullptr;
    return Json { { "name", b->name.toStdString() }, { "growth_pct", wholeNumber(roundHalfAway(b->growth)).value_or(0) },
        { "revenue_7d", wholeNumber(roundHalfAway(b->thisWeek)).value_or(0) } };
}

} // namespace

// Reads a numeric column strictly: null counts as 0 and a number is returned as double, but
// another kind of value throws. Numbers stored as text are therefore reported instead of being
// counted as 0.
double execN(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    if (v.is_null())
        return 0;
    if (v.is_number())
        return v.get<double>();
    throw std::runtime_error("type 'String' is not a subtype of type 'num' (" + std::string(column) + ")");
}

// Expects the first of a month. Stepping by calendar month also crosses the year: 1 January gives
// 1 December of the year before.
QDate execPrevMonthStart(const QDate& monthStart)
{
    return monthStart.addMonths(-1);
}

// Takes today as an argument, so the same input gives the same figures. Recent sales need to reach
// back 13 days, and missing days count as 0. Month sales, payroll, invoices and waste are summed
// without a date check, so the caller must pass rows of the right period; payroll has to be last
// month's, as it is divided by last month's revenue. An exception from execN passes through to the
// caller.
ExecFigures execCompute(const ExecInputs& in, const QDate& today)
{
    ExecFigures f;
    const QString yesterday = execDay(today.addDays(-1));
    // Eight days back is the weekday of yesterday, one week earlier: if today is a Wednesday, both
    // days are Tuesdays. Comparing equal weekdays keeps the weekly rhythm out of the trend.
    const QString weekAgoDay = execDay(today.addDays(-8));
    // Sums the whole network for one day, including rows whose branch is unknown.
    auto rev = [&](const QString& day) {
        double s = 0;
        for (const Json& r : in.recentSales)
            if (rowText(r, "date") == day)
                s += execGross(r);
        return s;
    };
    auto cov = [&](const QString& day) {
        double s = 0;
        for (const Json& r : in.recentSales)
            if (rowText(r, "date") == day)
                s += execN(r, "covers");
        return s;
    };
    f.yRev = rev(yesterday);
    f.yCov = cov(yesterday);
    f.wRev = rev(weekAgoDay);
    f.wCov = cov(weekAgoDay);
    // Fourteen values, oldest first, ending with today, whose total may still be growing. Days
    // without sales stay in as 0 so that the positions match the calendar.
    for (int n = 13; n >= 0; --n)
        f.series << rev(execDay(today.addDays(-n)));
    for (const Json& r : in.monthSales) {
        f.monthRev += execGross(r);
        f.monthCash += execN(r, "cash");
        f.monthCard += execN(r, "card");
    }

    const QDate monthStart(today.year(), today.month(), 1);
    const QDate lmFirst = execPrevMonthStart(monthStart);
    // The day before the first of this month, which gives the right month length without a table.
    // On 15 March the range is 1 February to the last day of February.
    const QDate lmLast = monthStart.addDays(-1);
    f.lastMonth = lmFirst.toString(QStringLiteral("yyyy-MM"));
    const QString from = execDay(lmFirst), to = execDay(lmLast);
    double R = 0, C = 0, G = 0;
    for (const Json& r : in.foodCost) {
        const QString d = rowText(r, "date");
        // Both ends are included. The text comparison works because of the year-first format, and
        // an empty date sorts before the range and is dropped.
        if (d < from || d > to)
            continue;
        R += execN(r, "revenue");
        C += execN(r, "costed_revenue");
        G += execN(r, "cogs");
    }
    // Cost is set against the revenue that has a costing, not against total revenue. With revenue
    // 1,000, costed revenue 800 and cost 240, food cost is 30 % and gross profit 760.
    f.foodPct = C > 0 ? G / C * 100 : 0;
    f.grossProfit = R - G;
    double pay = 0;
    for (const Json& r : in.payroll)
        pay += execN(r, "gross_pay");
    // Labour uses the full revenue of last month: pay of 250 on 1,000 is 25 %. Without revenue it
    // stays 0, which the tiles show as missing.
    f.labourPct = R > 0 ? pay / R * 100 : 0;
    f.primePct = f.foodPct + f.labourPct;
    for (const Json& r : in.invoices)
        f.supplierSpend += execN(r, "total");
    for (const Json& r : in.waste)
        f.wasteToday += execN(r, "cost");

    // Branches: this week is today and the six days before, the week before the seven
    // days before that.
    QSet<QString> thisWeek, prevWeek;
    // The two sets share no day, so a sale counts in one week at most, and sales older than 13
    // days count in neither.
    for (int i = 0; i < 7; ++i) {
        thisWeek.insert(execDay(today.addDays(-i)));
        prevWeek.insert(execDay(today.addDays(-7 - i)));
    }
    QList<ExecBranch> all;
    // Holds positions in the list rather than pointers, since appending may move the elements.
    QHash<QString, int> at;
    for (const Json& b : in.branches) {
        const QString id = rowText(b, "id");
        // For a repeated id the first row gives the name; a second entry would split the branch.
        if (at.contains(id))
            continue;
        at.insert(id, int(all.size()));
        all.append(ExecBranch { id, rowText(b, "name"), 0, 0, 0 });
    }
    for (const Json& r : in.recentSales) {
        const QString id = rowText(r, "branch_id");
        // Sales without a known branch are left out here although the network totals include them,
        // so the branch sums can be lower than the network's revenue.
        if (id.isEmpty() || !at.contains(id))
            continue;
        const QString d = rowText(r, "date");
        ExecBranch& b = all[at.value(id)];
        if (thisWeek.contains(d))
            b.thisWeek += execGross(r);
        else if (prevWeek.contains(d))
            b.prevWeek += execGross(r);
    }
    for (ExecBranch& b : all) {
        // From 100 to 120 is 20 %. Without sales in the week before there is no base to divide by,
        // so growth is set to 100 when there are sales now and to 0 otherwise.
        b.growth
            = b.prevWeek != 0 ? (b.thisWeek - b.prevWeek) / b.prevWeek * 100 : (b.thisWeek > 0 ? 100 : 0);
        // Branches without sales in both weeks are dropped, which keeps closed or unused ones out
        // of the rankings.
        if (b.thisWeek > 0 || b.prevWeek > 0)
            f.branches << b;
    }
    // Highest revenue first; execTopBranch simply takes the front. Equal branches keep the order
    // of the input.
    std::stable_sort(f.branches.begin(), f.branches.end(),
        [](const ExecBranch& a, const ExecBranch& b) { return a.thisWeek > b.thisWeek; });

    for (const Json& r : in.inventory) {
        // An unknown quantity is not the same as an empty shelf, so such a row counts as neither
        // out of stock nor low.
        if (!rowField(r, "quantity").is_null()) {
            const double q = execN(r, "quantity");
            const double min = execN(r, "min_quantity");
            // With a minimum of 10, a quantity of 0 is out of stock, 10 is low and 11 is fine.
            // Products without a minimum are not tracked in these two counts.
            if (min > 0 && q <= 0)
                ++f.outOfStock;
            else if (min > 0 && q <= min)
                ++f.lowStock;
        }
        // Independent of the stock test, so one product can be counted both here and above.
        if (execN(r, "reorder_qty") > 0)
            ++f.toReorder;
    }
    f.alerts = in.alerts;
    f.pendingLeave = in.pendingLeave;
    f.draftPo = in.draftPo;
    f.pendingClaims = in.pendingClaims;

    // Ratings: the latest snapshot per known branch, weighted by its reviews.
    QMap<QString, Json> latest;
    // Remembers the order in which branches first appear, because the map sorts by id. The stable
    // sort below then keeps that order for equal ratings.
    QStringList order;
    for (const Json& r : in.ratings) {
        const QString id = rowText(r, "branch_id");
        if (!at.contains(id))
            continue;
        // Keeps the newest snapshot; on equal dates the row seen first stays.
        if (!latest.contains(id)) {
            latest.insert(id, r);
            order << id;
        } else if (rowText(r, "snapshot_date") > rowText(latest.value(id), "snapshot_date"))
            latest[id] = r;
    }
    double rw = 0, w = 0;
    for (const QString& id : order) {
        const Json& r = latest[id];
        const double rating = execN(r, "rating");
        const double c = execN(r, "review_count");
        // A rating without reviews still weighs 1. A 4.8 from 100 reviews and a 4.0 from none
        // average to 484 / 101, about 4.79.
        const double weight = c > 0 ? c : 1;
        // A missing rating would pull the average down as 0, so it is left out, but the branch
        // still adds its reviews and appears in the list with 0.
        if (rating > 0) {
            rw += rating * weight;
            w += weight;
        }
        f.totalReviews += wholeNumber(c).value_or(0);
        f.branchRatings << ExecBranchRating { id, rating };
    }
    f.ratingNow = w > 0 ? rw / w : 0;
    std::stable_sort(f.branchRatings.begin(), f.branchRatings.end(),
        [](const ExecBranchRating& a, const ExecBranchRating& b) { return a.rating > b.rating; });
    // Collects weighted sum and total weight per snapshot date, to rebuild the average as it stood
    // on an earlier day.
    QMap<QString, QPair<double, double>> byDate;
    for (const Json& r : in.ratings) {
        const double rating = execN(r, "rating");
        const double c = execN(r, "review_count");
        const double weight = c > 0 ? c : 1;
        if (rating > 0) {
            auto& s = byDate[rowText(r, "snapshot_date")];
            s.first += rating * weight;
            s.second += weight;
        }
    }
    // Picks the latest snapshot date that is at least seven days old. With snapshots 10, 8 and 3
    // days ago, the one from 8 days ago is used.
    const QString weekAgo = execDay(today.addDays(-7));
    QString nearest;
    for (auto it = byDate.cbegin(); it != byDate.cend(); ++it)
        if (it.key() <= weekAgo && it.key() > nearest)
            nearest = it.key();
    // Without a snapshot that old the field keeps its initial value, and the guest texts treat a
    // value that is not above zero as no comparison.
    if (!nearest.isEmpty() && byDate.value(nearest).second > 0)
        f.ratingWeekAgo = byDate.value(nearest).first / byDate.value(nearest).second;
    return f;
}

// Gives the percentage change with its colour and arrow. upGood decides which direction is
// coloured as success but does not turn the arrow: labour at 33 against 30 is 10 % up and coloured
// as danger.
ExecTrend execTrend(double current, double previous, bool upGood)
{
    if (previous != 0) {
        const double pct = (current - previous) / previous * 100;
        // Changes below 2 % count as flat: 103 against 100 points up, 101 gets the flat bar. The
        // exact percentage is returned in both cases.
        if (std::abs(pct) >= 2)
            return { pct, (pct > 0) == upGood ? colmera::success : colmera::danger,
                pct > 0 ? QStringLiteral("▲") : QStringLiteral("▼") };
        return { pct, colmera::warning, QStringLiteral("▬") };
    }
    // A previous value of 0 cannot be divided by. Nothing against nothing is a neutral dash, and a
    // rise from nothing is reported as 100 %.
    if (current == 0)
        return { 0, colmera::warning, QStringLiteral("–") };
    return { 100, upGood ? colmera::success : colmera::danger, QStringLiteral("▲") };
}

// Returns 0 for critical, 1 for medium and 2 for the rest. The critical words are tested first, so
// "stock_shortage" is 0 although it also contains "stock", while "stock_variance" is 1.
int execSeverity(const QString& rawType)
{
    const QString t = rawType.toLower();
    if (execHasAny(t, { "temperature", "equipment", "cash", "fire", "shortage" }))
        return 0;
    if (execHasAny(t, { "stock", "mismatch", "variance", "maintenance" }))
        return 1;
    return 2;
}

// The first matching list wins, so "stock_variance" belongs to Inventory and "cash_variance" to
// Finance. The returned names serve as keys: execAlertGroups lists the same five and execRecList
// compares with "Payments", so a renamed or new category must be changed there too.
QString execAlertCategory(const QString& rawType)
{
    const QString t = rawType.toLower();
    if (execHasAny(t, { "settlement", "card", "payment" }))
        return QStringLiteral("Payments");
    if (execHasAny(t, { "stock", "inventory", "reorder" }))
        return QStringLiteral("Inventory");
    if (execHasAny(t, { "void", "sign", "fraud", "variance", "cash" }))
        return QStringLiteral("Finance");
    if (execHasAny(t, { "maintenance", "equipment", "temperature", "it" }))
        return QStringLiteral("Operations");
    return QStringLiteral("Other");
}

int execCriticalAlertCount(const Rows& alerts)
{
    int n = 0;
    for (const Json& a : alerts)
        n += execSeverity(rowText(a, "type")) == 0 ? 1 : 0;
    return n;
}

// Relies on the order set by execCompute. The front branch may have no revenue this week, which is
// why execBriefingText checks thisWeek before praising it.
std::optional<ExecBranch> execTopBranch(const QList<ExecBranch>& branches)
{
    if (branches.isEmpty())
        return std::nullopt;
    return branches.front();
}

// The lowest growth among branches that had sales the week before; without such a base the growth
// is a substitute value and says nothing. The result may still be growing, or be the top branch
// itself, so callers apply their own limit.
std::optional<ExecBranch> execWorstBranch(const QList<ExecBranch>& branches)
{
    std::optional<ExecBranch> worst;
    for (const ExecBranch& b : branches)
        if (b.prevWeek > 0 && (!worst || b.growth < worst->growth))
            worst = b;
    return worst;
}

// Scores a branch from 0 to 100 out of rating (45 %), growth (30 %) and revenue relative to the
// strongest branch (25 %). Rating 4.5, growth of 10 % and half the best revenue give 40.5 + 18 +
// 12.5 = 71.
QList<ExecBranchHealth> execBranchHealth(
    const QList<ExecBranch>& branches, const QList<ExecBranchRating>& ratings)
{
    QList<ExecBranchHealth> out;
    double best = 0;
    for (const ExecBranch& b : branches)
        best = std::max(best, b.thisWeek);
    for (const ExecBranch& b : branches) {
        double rating = 0;
        for (const ExecBranchRating& r : ratings)
            if (r.branchId == b.id) {
                rating = r.rating;
                break;
            }
        // An unrated branch gets 70, the same as a rating of 3.5, so missing reviews do not count
        // as bad ones.
        const double ratingPart = rating > 0 ? rating / 5 * 100 : 70;
        // No growth is worth 50 points. A fall of 50 % or more gives 0 and a rise of 50 % or more
        // gives 100, so one extreme week cannot dominate the score.
        const double growthPart = std::clamp(50 + b.growth, 0.0, 100.0);
        const double sharePart = best > 0 ? b.thisWeek / best * 100 : 0;
        const double score = std::clamp(0.45 * ratingPart + 0.30 * growthPart + 0.25 * sharePart, 0.0, 100.0);
        out << ExecBranchHealth { b.id, b.name, b.thisWeek, b.growth, rating, int(roundHalfAway(score)) };
    }
    // Compares the rounded scores, and ties keep the order of the branches passed in.
    std::stable_sort(out.begin(), out.end(),
        [](const ExecBranchHealth& a, const ExecBranchHealth& b) { return a.score > b.score; });
    return out;
}

// Takes the levels of execSeverity; a value other than 0 or 1 gets the info colour.
QColor execLevelColor(int level)
{
    return level == 0 ? colmera::danger : level == 1 ? colmera::warning : colmera::info;
}

// Both limits belong to the better colour: 80 is success, 60 is warning and 59 is danger.
QColor execScoreColor(int score)
{
    return score >= 80 ? colmera::success : score >= 60 ? colmera::warning : colmera::danger;
}

// Builds the request body for the briefing. The key names are what the receiver reads, so renaming
// one changes the contract. The date is yesterday's, while waste and stock describe the present
// state.
Json execBriefingBody(const ExecFigures& f, bool salesOk, const QString& yesterday)
{
    auto whole = [](double v) { return Json(wholeNumber(roundHalfAway(v)).value_or(0)); };
    // When the sales read failed, the sales figures are sent as null, so the receiver can tell
    // "unknown" from a day with no revenue.
    auto sales = [&](double v) { return salesOk ? whole(v) : Json(nullptr); };
    Json m = Json::object();
    m["currency"] = "EGP";
    m["revenue_yesterday"] = sales(f.yRev);
    m["revenue_vs_same_weekday_last_week_pct"] = sales(execTrend(f.yRev, f.wRev).pct);
    m["covers_yesterday"] = sales(f.yCov);
    m["avg_check_yesterday"] = sales(f.yCov > 0 ? f.yRev / f.yCov : 0);
    m["month_to_date_revenue"] = sales(f.monthRev);
    m["top_branch"] = execBranchJson(execTopBranch(f.branches));
    m["worst_branch"] = execBranchJson(execWorstBranch(f.branches));
    m["products_out_of_stock"] = f.outOfStock;
    m["low_stock_items"] = f.lowStock;
    m["open_alerts"] = qint64(f.alerts.size());
    m["critical_alerts"] = execCriticalAlertCount(f.alerts);
    m["food_cost_pct_last_month"] = whole(f.foodPct);
    m["labour_pct_last_month"] = whole(f.labourPct);
    m["gross_profit_last_month"] = whole(f.grossProfit);
    // Keeps two decimals, since a difference such as 4.52 to 4.47 would vanish in a whole number.
    m["avg_google_rating"] = roundHalfAway(f.ratingNow, 2);
    m["waste_today"] = whole(f.wasteToday);
    m["estimated_recoverable_revenue_per_day"] = whole(f.outOfStock * kExecLostPerProduct);
    m["pending_purchase_orders"] = f.draftPo;
    m["items_to_reorder"] = f.toReorder;
    Json body = Json::object();
    body["date"] = yesterday.toStdString();
    body["metrics"] = std::move(m);
    return body;
}

// Composes the briefing locally from fixed English sentences: revenue, then branches, stock and
// alerts, then a closing line. Sentences without a matching figure are left out, and the rest are
// joined by spaces.
QString execBriefingText(const ExecFigures& f)
{
    QStringList s;
    const double p = execTrend(f.yRev, f.wRev).pct;
    // Uses the same 2 % band as execTrend: 2 or more is up, -2 or less is down, and anything
    // between is roughly flat.
    const QString move = p >= 2 ? QStringLiteral("up ") + execWhole(std::abs(p)) + QLatin1Char('%')
        : p > -2                ? QStringLiteral("roughly flat")
                                : QStringLiteral("down ") + execWhole(std::abs(p)) + QLatin1Char('%');
    s << QStringLiteral("Yesterday revenue closed at ") + fmtEgpTenths(f.yRev) + QStringLiteral(", ") + move
            + QStringLiteral(" versus the same weekday last week.");
    const auto worst = execWorstBranch(f.branches);
    const auto top = execTopBranch(f.branches);
    // Growth must be below -8 %; with -12 % for the worst and 7 % for the top branch, one sentence
    // names both.
    if (worst && worst->growth < -8) {
        QString t = QStringLiteral("The decline was led by ") + worst->name + QStringLiteral(" (")
            + execWhole(worst->growth) + QStringLiteral("%)");
        if (top && top->growth > 5 && top->id != worst->id)
            t += QStringLiteral(", while ") + top->name + QStringLiteral(" kept outperforming the network");
        // Half the revenue or more gone within a week points to missing data rather than missing
        // guests, so the text suggests a check of the connection.
        if (worst->growth <= -50)
            t += QStringLiteral(
                " (a drop this steep is usually a POS-sync issue — check the branch internet)");
        s << t + QLatin1Char('.');
    } else if (top && top->thisWeek > 0) {
        s << top->name + QStringLiteral(" continued to lead the network.");
    }
    if (f.outOfStock > 0)
        s << QStringLiteral("Inventory risk has increased — ") + QString::number(f.outOfStock)
                + QStringLiteral(" product(s) are unavailable across the network.");
    // The two alert sentences exclude each other: the number of open alerts is mentioned only when
    // none of them is critical.
    const int critical = execCriticalAlertCount(f.alerts);
    if (critical >= 1)
        s << QString::number(critical) + QStringLiteral(" critical alert(s) remain unresolved.");
    else if (!f.alerts.empty())
        s << QString::number(f.alerts.size()) + QStringLiteral(" operational alert(s) are open.");
    s << QStringLiteral("Today's biggest lever is improving availability in high-selling categories.");
    return s.join(QLatin1Char(' '));
}

// Hours are 0 to 23: up to 11 is morning, 12 to 16 afternoon, and 17 onwards evening. The dot is
// added after translation so that both forms share one translation key.
QString execGreeting(int hour, bool withDot)
{
    const QString g = hour < 12 ? QStringLiteral("Good morning")
        : hour < 17             ? QStringLiteral("Good afternoon")
                                : QStringLiteral("Good evening");
    return withDot ? app::tr(g) + QLatin1Char('.') : app::tr(g);
}

// Entries are added from HIGH to LOW and not sorted afterwards, so their place in the code is
// their rank on the screen. Each carries level, title, detail, button text and the name of the
// screen to open.
QList<ExecPriority> execPriorities(const ExecFigures& f)
{
    QList<ExecPriority> out;
    const QString po = QStringLiteral("PurchaseOrdersScreen");
    const QString alerts = QStringLiteral("AlertsScreen");
    if (f.outOfStock > 0)
        out << ExecPriority { QStringLiteral("HIGH"),
            fmtCount(f.outOfStock, QStringLiteral("products unavailable")),
            app::tr(QStringLiteral("Est. lost sales")) + QLatin1Char(' ')
                + fmtEgpTenths(f.outOfStock * kExecLostPerProduct) + app::tr(QStringLiteral("/day")),
            app::tr(QStringLiteral("Generate Purchase Orders")), po };
    const auto worst = execWorstBranch(f.branches);
    // Stricter than the -8 % used in the texts: a branch at -9 % is mentioned in the briefing but
    // does not become a priority.
    if (worst && worst->growth < -10)
        out << ExecPriority { QStringLiteral("HIGH"),
            worst->name + QLatin1Char(' ') + app::tr(QStringLiteral("revenue dropped")) + QLatin1Char(' ')
                + execWhole(std::abs(worst->growth)) + QLatin1Char('%'),
            app::tr(QStringLiteral("Week over week")), app::tr(QStringLiteral("Investigate")),
            QStringLiteral("BranchDetailScreen"),
            Json { { "branch_id", worst->id.toStdString() }, { "branch_name", worst->name.toStdString() } } };
    const int critical = execCriticalAlertCount(f.alerts);
    if (critical > 0)
        out << ExecPriority { QStringLiteral("HIGH"),
            fmtCount(critical, QStringLiteral("critical alert(s) unresolved")),
            app::tr(QStringLiteral("Needs review")), app::tr(QStringLiteral("Review alerts")), alerts };
    if (f.draftPo > 0 || f.toReorder > 0)
        out << ExecPriority { QStringLiteral("MEDIUM"),
            QString::number(f.draftPo) + QLatin1Char(' ') + app::tr(QStringLiteral("draft PO"))
                + QStringLiteral(" · ") + fmtCount(f.toReorder, QStringLiteral("items to reorder")),
            app::tr(QStringLiteral("Approve before noon")), app::tr(QStringLiteral("Review orders")), po };
    // Leave requests and expense claims share one entry: 2 and 3 give 5 pending approvals. No
    // single screen covers both, so the screen name stays empty.
    const qint64 pending = f.pendingLeave + f.pendingClaims;
    if (pending > 0)
        out << ExecPriority { QStringLiteral("MEDIUM"),
            fmtCount(pending, QStringLiteral("pending approval(s)")),
            app::tr(QStringLiteral("Leave & expense claims")), app::tr(QStringLiteral("Clear")), QString() };
    // Applies only without critical alerts; otherwise the same alerts would appear twice, as HIGH
    // and as LOW.
    if (!f.alerts.empty() && critical == 0)
        out << ExecPriority { QStringLiteral("LOW"),
            fmtCount(f.alerts.size(), QStringLiteral("open alert(s)")),
            app::tr(QStringLiteral("Routine review")), app::tr(QStringLiteral("Review alerts")), alerts };
    // The critical and the LOW alert entries exclude each other, so the steps above add five at
    // most. With a further kind of entry, this cut would drop the last one.
    return out.mid(0, 5);
}

// Compares with the level strings written by execPriorities; LOW and unknown levels share the info
// colour.
QColor execPriorityColor(const QString& level)
{
    return level == QLatin1String("HIGH")  ? colmera::danger
        : level == QLatin1String("MEDIUM") ? colmera::warning
                                           : colmera::info;
}

// Recommendations in order of importance, as fixed English sentences. Later ones are the first to
// go when the list is full.
QStringList execRecList(const ExecFigures& f)
{
    QStringList out;
    const auto worst = execWorstBranch(f.branches);
    const auto top = execTopBranch(f.branches);
    if (worst && worst->growth < -8)
        out << QStringLiteral("Investigate the ") + worst->name + QStringLiteral(" shift trend — down ")
                + execWhole(std::abs(worst->growth)) + QStringLiteral("% week over week.");
    if (f.draftPo > 0 || f.toReorder > 0)
        out << QStringLiteral("Approve pending purchase orders before noon (") + QString::number(f.draftPo)
                + QStringLiteral(" draft, ") + QString::number(f.toReorder) + QStringLiteral(" to reorder).");
    if (f.outOfStock > 0)
        out << QStringLiteral("Replenish top-selling items — ") + QString::number(f.outOfStock)
                + QStringLiteral(" are out of stock across the network.");
    // Cannot name the branch from the first recommendation, as growth cannot be both below -8 and
    // above 5.
    if (top && top->growth > 5)
        out << QStringLiteral("Add steward cover at ") + top->name
                + QStringLiteral(" tomorrow — it is leading the network.");
    // Counts through execAlertCategory, so it agrees with the Payments group built by
    // execAlertGroups.
    int payments = 0;
    for (const Json& a : f.alerts)
        payments += execAlertCategory(rowText(a, "type")) == QLatin1String("Payments") ? 1 : 0;
    if (payments > 0)
        out << QStringLiteral("Review the ") + QString::number(payments)
                + QStringLiteral(" flagged card-settlement variance(s).");
    if (f.wasteToday > 0 && out.size() < 5)
        out << QStringLiteral("Tighten prep controls — ") + fmtEgpTenths(f.wasteToday)
                + QStringLiteral(" of waste logged today.");
    // Keeps the section from being empty on a quiet day.
    if (out.isEmpty())
        out << QStringLiteral("No urgent decisions — the network is operating within expected ranges.");
    return out.mid(0, 5);
}

// The groups follow the fixed order of the list, not their severity, and alerts inside a group
// keep their input order. Categories without alerts are left out.
QList<ExecAlertGroup> execAlertGroups(const Rows& alerts)
{
    QList<ExecAlertGroup> out;
    for (const char* c : { "Payments", "Inventory", "Operations", "Finance", "Other" }) {
        // Starts at 2, the mildest level, and drops to the most severe alert found: levels 2, 1
        // and 2 give a group level of 1.
        ExecAlertGroup g { QString::fromLatin1(c), {}, 2 };
        for (const Json& a : alerts)
            if (execAlertCategory(rowText(a, "type")) == g.category) {
                g.alerts.push_back(a);
                g.level = std::min(g.level, execSeverity(rowText(a, "type")));
            }
        if (!g.alerts.empty())
            out << g;
    }
    return out;
}

// Compares two averages: 4.52 now and 4.47 a week ago give an up arrow with 0.05, while a
// difference below 0.02 reads as flat. With no earlier rating the text is "Stable", and with no
// current one a dash.
QString execGuestObsShort(double now, double weekAgo)
{
    if (now > 0 && weekAgo > 0) {
        const double d = now - weekAgo;
        if (std::abs(d) < 0.02)
            return app::tr(QStringLiteral("Flat vs last wk"));
        return (d > 0 ? QStringLiteral("▲") : QStringLiteral("▼")) + QLatin1Char(' ')
            + fmtPlain(std::abs(d), 2) + QLatin1Char(' ') + app::tr(QStringLiteral("vs last wk"));
    }
    if (now > 0)
        return app::tr(QStringLiteral("Stable"));
    return QStringLiteral("—");
}

// Returns six tiles in a fixed order. A dash replaces a figure that is not available, and the
// muted colour marks tiles without data to judge.
QList<ExecHealthMetric> execHealthTiles(const ExecFigures& f, bool salesOk)
{
    const QString dash = QStringLiteral("—");
    QList<ExecHealthMetric> out;
    const ExecTrend t = execTrend(f.yRev, f.wRev);
    out << ExecHealthMetric { QStringLiteral("Revenue"), salesOk ? fmtEgpTenths(f.yRev) : dash,
        t.arrow + QLatin1Char(' ') + execWhole(std::abs(t.pct)) + QStringLiteral("% ")
            + app::tr(QStringLiteral("vs last wk")),
        app::tr(QStringLiteral("Yesterday · last full day")), t.color };
    // Food and labour cost together: 32 % and 30 % make 62 %, which is fine, while anything above
    // 65 % is coloured as danger. Zero means that last month has no costs to show.
    const double P = f.primePct;
    out << ExecHealthMetric { QStringLiteral("Profit"),
        f.grossProfit > 0 ? fmtEgpTenths(f.grossProfit) : dash,
        P > 0 ? app::tr(QStringLiteral("Prime")) + QLatin1Char(' ') + execWhole(P) + QLatin1Char('%') : dash,
        app::tr(QStringLiteral("Gross")) + QStringLiteral(" · ") + f.lastMonth,
        P > 65      ? colmera::danger
            : P > 0 ? colmera::success
                    : colmera::mutedText };
    // Cash as a share of cash and card together: 300 beside 700 is 30 %. The sum is tested first
    // because a month can start without takings.
    const double kd = f.monthCash + f.monthCard;
    out << ExecHealthMetric { QStringLiteral("Cash"), salesOk ? fmtEgpTenths(f.monthCash) : dash,
        kd > 0 ? execWhole(f.monthCash / kd * 100) + QStringLiteral("% ")
                + app::tr(QStringLiteral("of collections"))
               : dash,
        app::tr(QStringLiteral("Collected this month")), colmera::success };
    // Exactly 30 % is still on target; only a higher share counts as above it.
    const double L = f.labourPct;
    out << ExecHealthMetric { QStringLiteral("Labour"), L > 0 ? execWhole(L) + QLatin1Char('%') : dash,
        L > kExecLabourTarget ? app::tr(QStringLiteral("Above target"))
            : L > 0           ? app::tr(QStringLiteral("On target"))
                              : dash,
        app::tr(QStringLiteral("Of revenue")) + QStringLiteral(" · ") + f.lastMonth,
        L > kExecLabourTarget ? colmera::danger
            : L != 0          ? colmera::success
                              : colmera::mutedText };
    // The tile shows the sum of both counts, but a single product out of stock decides text and
    // colour, whatever the number of low ones.
    const int O = f.outOfStock, S = f.lowStock;
    out << ExecHealthMetric { QStringLiteral("Inventory"),
        fmtCount(O + S, QStringLiteral("issues")),
        O >= 1       ? fmtCount(O, QStringLiteral("out of stock"))
            : S >= 1 ? QString::number(S) + QLatin1Char(' ') + app::tr(QStringLiteral("low"))
                     : app::tr(QStringLiteral("Stable")),
        app::tr(QStringLiteral("Stockouts & low stock")),
        O >= 1       ? colmera::danger
            : S >= 1 ? colmera::warning
                     : colmera::success };
    // From 4.5 the rating is good, from 4.3 a warning and below that danger; 0 means no rating.
    const double A = f.ratingNow;
    out << ExecHealthMetric { QStringLiteral("Guest"), A > 0 ? fmtPlain(A, 2) + QStringLiteral("★") : dash,
        execGuestObsShort(A, f.ratingWeekAgo),
        QString::number(f.totalReviews) + QLatin1Char(' ') + app::tr(QStringLiteral("Google reviews")),
        A >= 4.5       ? colmera::success
            : A >= 4.3 ? colmera::warning
            : A > 0    ? colmera::danger
                       : colmera::mutedText };
    return out;
}

// Builds the cards for revenue, average check, guest rating and labour, each with a value, a trend
// and a sentence explaining it.
QList<ExecTrendCard> execTrendCards(const ExecFigures& f)
{
    QList<ExecTrendCard> out;
    const ExecTrend t1 = execTrend(f.yRev, f.wRev);
    // Revenue per guest, for yesterday and for the same weekday a week before. A day without
    // covers gives 0, which the sentence below treats as no history.
    const double C = f.yCov > 0 ? f.yRev / f.yCov : 0;
    const double C7 = f.wCov > 0 ? f.wRev / f.wCov : 0;
    const ExecTrend t2 = execTrend(C, C7);
    const ExecTrend t3 = execTrend(f.yCov, f.wCov);
    const auto worst = execWorstBranch(f.branches);
    QString r1 = (t1.pct >= 0 ? app::tr(QStringLiteral("Up")) : app::tr(QStringLiteral("Down")))
        + QLatin1Char(' ') + execWhole(std::abs(t1.pct)) + QStringLiteral("% ")
        + app::tr(QStringLiteral("vs last week"));
    r1 += worst && worst->growth < -8
        ? app::tr(QStringLiteral(", pulled down by")) + QLatin1Char(' ') + worst->name
        : app::tr(QStringLiteral(", broadly steady across the network"));
    out << ExecTrendCard { app::tr(QStringLiteral("Revenue · 14 days")), fmtEgpTenths(f.yRev), t1,
        r1 + QLatin1Char('.') };
    QString r2;
    // Names better upselling only when the check rose by more than 3 % while covers fell by more
    // than 2 %. For example, 9,500 from 95 covers against 9,000 from 100 is 100 against 90: the
    // check is up 11 % and covers are down 5 %.
    if (C7 > 0 && t2.pct > 3 && t3.pct < -2)
        r2 = app::tr(QStringLiteral("Average check rose")) + QLatin1Char(' ') + execWhole(std::abs(t2.pct))
            + QStringLiteral("% ") + app::tr(QStringLiteral("despite")) + QLatin1Char(' ')
            + execWhole(std::abs(t3.pct)) + QStringLiteral("% ")
            + app::tr(QStringLiteral("fewer covers — improved upselling."));
    else if (C7 > 0)
        r2 = (t2.pct >= 0 ? app::tr(QStringLiteral("Average check up"))
                          : app::tr(QStringLiteral("Average check down")))
            + QLatin1Char(' ') + execWhole(std::abs(t2.pct)) + QStringLiteral("% ")
            + app::tr(QStringLiteral("versus last week."));
    else
        r2 = app::tr(QStringLiteral("Not enough history yet for an average-check trend."));
    out << ExecTrendCard { app::tr(QStringLiteral("Average Check")), fmtEgpTenths(C), t2, r2 };
    const double A = f.ratingNow, A7 = f.ratingWeekAgo;
    const QString r3 = A7 > 0
        ? (A - A7 >= 0 ? app::tr(QStringLiteral("Rating up")) : app::tr(QStringLiteral("Rating down")))
            + QLatin1Char(' ') + fmtPlain(std::abs(A - A7), 2) + QLatin1Char(' ')
            + app::tr(QStringLiteral("vs last week across")) + QLatin1Char(' ')
            + QString::number(f.totalReviews) + QLatin1Char(' ') + app::tr(QStringLiteral("reviews."))
        : app::tr(QStringLiteral("Awaiting more review snapshots."));
    out << ExecTrendCard { app::tr(QStringLiteral("Guest Rating")),
        A > 0 ? fmtPlain(A, 2) + QStringLiteral("★") : QStringLiteral("—"), execTrend(A, A7), r3 };
    const double L = f.labourPct;
    // Stays in place unless last month has a labour percentage.
    QString r4 = app::tr(QStringLiteral("Payroll for last month not available yet."));
    if (L > 0)
        r4 = app::tr(QStringLiteral("Labour")) + QLatin1Char(' ') + execWhole(L) + QStringLiteral("% ")
            + app::tr(QStringLiteral("of revenue last month"))
            + (L > kExecLabourTarget ? app::tr(QStringLiteral(", above the 30% target"))
                                     : app::tr(QStringLiteral(", within target")))
            + QLatin1Char('.');
    // The trend is measured against the target, not against an earlier month, and upGood is false
    // because a higher share is worse.
    out << ExecTrendCard { app::tr(QStringLiteral("Labour")),
        L > 0 ? execWhole(L) + QLatin1Char('%') : QStringLiteral("—"), execTrend(L, kExecLabourTarget, false),
        r4 };
    return out;
}

// Scales to pixels with the highest day at 38: beside a maximum of 1,000, a day of 500 gets 19.
// The floor of 2 keeps days without sales visible, and a series of zeros gets 2 throughout instead
// of a division by zero.
QList<double> execLightBarHeights(const QList<double>& series)
{
    QList<double> out;
    double max = 0;
    for (double v : series)
        max = std::max(max, v);
    for (double v : series)
        out << (max > 0 ? std::clamp(v / max * 38, 2.0, 38.0) : 2.0);
    return out;
}

// Lists possible savings, each added only when its figure exceeds the limit. The amounts are
// estimates from simple formulas and are not added up.
QList<ExecOpp> execOpportunities(const ExecFigures& f)
{
    QList<ExecOpp> out;
    const double M = f.monthRev;
    if (f.outOfStock > 0)
        out << ExecOpp { app::tr(QStringLiteral("Revenue recovery")),
            fmtEgpTenths(f.outOfStock * kExecLostPerProduct) + app::tr(QStringLiteral("/day")),
            fmtCount(f.outOfStock, QStringLiteral("products out of stock")) + QStringLiteral(" · ")
                + app::tr(QStringLiteral("est.")) + QStringLiteral(" ~") + fmtEgpTenths(kExecLostPerProduct)
                + app::tr(QStringLiteral("/item/day")),
            QStringLiteral("inventory"), colmera::success };
    // The share above target applied to this month's revenue so far: 33 % with 1,000,000 gives
    // 30,000. The percentage itself is last month's.
    if (f.labourPct > kExecLabourTarget && M > 0)
        out << ExecOpp { app::tr(QStringLiteral("Labour optimization")),
            fmtEgpTenths((f.labourPct - kExecLabourTarget) / 100 * M) + app::tr(QStringLiteral("/mo")),
            app::tr(QStringLiteral("Labour at")) + QLatin1Char(' ') + execWhole(f.labourPct)
                + QStringLiteral("% ") + app::tr(QStringLiteral("vs 30% target")),
            QStringLiteral("badge"), colmera::info };
    // The same calculation for food cost: 36 % with 500,000 gives 4 % of it, 20,000.
    if (f.foodPct > kExecFoodTarget && M > 0)
        out << ExecOpp { app::tr(QStringLiteral("Food cost optimization")),
            fmtEgpTenths((f.foodPct - kExecFoodTarget) / 100 * M) + app::tr(QStringLiteral("/mo")),
            app::tr(QStringLiteral("Food cost at")) + QLatin1Char(' ') + execWhole(f.foodPct)
                + QStringLiteral("% ") + app::tr(QStringLiteral("vs 32% target")),
            QStringLiteral("restaurant"), colmera::accent };
    if (f.wasteToday > 0)
        out << ExecOpp { app::tr(QStringLiteral("Waste reduction")), fmtEgpTenths(f.wasteToday),
            app::tr(QStringLiteral("Today's logged waste — recoverable with tighter prep")),
            QStringLiteral("bin"), colmera::warning };
    // Assumes a flat 2 % discount on the invoice total, so 50,000 gives 1,000. The rate is
    // repeated in the text and must be changed in both places.
    if (f.supplierSpend > 0)
        out << ExecOpp { app::tr(QStringLiteral("Supplier early-pay discount")),
            fmtEgpTenths(f.supplierSpend * 0.02),
            app::tr(QStringLiteral("Est. 2% on")) + QLatin1Char(' ') + fmtEgpTenths(f.supplierSpend)
                + QLatin1Char(' ') + app::tr(QStringLiteral("ETA invoices MTD")),
            QStringLiteral("percent"), colmera::success };
    return out;
}

} // namespace app
