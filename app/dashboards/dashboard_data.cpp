/*
 * Turns back-end rows into the figures shown on dashboard tiles and into the per-branch breakdowns
 * behind them. The coroutines read sales, food cost, waste, staff or rpc answers and hand them to
 * synchronous functions (mostly named `...Of` or `...Text`) that add up, sort and format without
 * reading anything themselves. No result is kept here between calls. A tile and its breakdown are
 * separate reads, so they agree only as far as their columns, filters and day rules match.
 * Breakdown coroutines turn an exception into `failedBreakdown()`, while the tile coroutines let
 * it reach whoever awaits them.
 */
#include "app/dashboards/dashboard_data.h"

#include "app/data/finance_reads.h"
#include "app/data/ref_data.h"
#include "app/data/sales_repo.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>

namespace app {

namespace {

using platform::backend::BackendClient;
using platform::backend::QueryBuilder;

// Stands for a ratio that has no divisor and for a branch or person without a known name.
const QString kDash = QStringLiteral("\u2014");

// Without a branch the query gets no filter at all, so the same reader then covers all branches.
void scopeToBranch(QueryBuilder& q, const BranchScope& branchId)
{
    if (hasBranch(branchId))
        q.eq(QStringLiteral("branch_id"), *branchId);
}

// Takes a ratio, not a percentage: 0.316 becomes 31.6, is rounded to 32 and shown as "32%".
QString percentText(double ratio)
{
    return wholeText(roundHalfAway(ratio * 100)) + QLatin1Char('%');
}

// Plain digits without thousands separators, so 12345 stays "12345".
QString digits(qint64 n)
{
    return QString::number(n);
}

QString byBranchTitle()
{
    return DashData::_l(QStringLiteral("By branch"), QStringLiteral("حسب الفرع"));
}

QString noBranchName()
{
    return DashData::_l(QStringLiteral("No branch"), QStringLiteral("بدون فرع"));
}

// An answer that is not an array counts as no rows, but an exception from `execute` passes
// through. The builder is taken by value so that it lives in the coroutine frame while the read is
// suspended.
QCoro::Task<Rows> readRows(QueryBuilder q)
{
    const Json rows = co_await q.execute();
    co_return rows.is_array() ? rows.get<Rows>() : Rows {};
}

// The day is Cairo's business day, not the calendar day of the machine. Reading goes through
// `readAllPages` because the callers sum the rows, and a row left unread would lower the total
// without any sign of it.
QCoro::Task<Rows> todaySales(QString columns, BranchScope branchId)
{
    QueryBuilder q = BackendClient::instance().from(QStringLiteral("sales"));
    q.select(columns).eq(QStringLiteral("date"), cairoBusinessToday());
    scopeToBranch(q, branchId);
    co_return co_await readAllPages(std::move(q));
}

QCoro::Task<Rows> foodCostRows(QString columns, BranchScope branchId)
{
    QueryBuilder q = BackendClient::instance().from(QStringLiteral("v_daily_food_cost"));
    // Six days back plus today makes seven business days, the span named in the empty note of
    // `foodCostBreakdownOf`.
    q.select(columns).gte(QStringLiteral("date"), cairoBusinessDaysAgo(6));
    scopeToBranch(q, branchId);
    // `foodCostText` and `foodCostBreakdownOf` take the first row's date as the day to report, so
    // they depend on this order.
    q.order(QStringLiteral("date")).limit(500);
    co_return co_await readRows(q);
}

QCoro::Task<Rows> wasteRows(QString columns, BranchScope branchId)
{
    QueryBuilder q = BackendClient::instance().from(QStringLiteral("waste_log"));
    q.select(columns).eq(QStringLiteral("date"), cairoBusinessToday());
    scopeToBranch(q, branchId);
    co_return co_await readAllPages(std::move(q));
}

QCoro::Task<QHash<QString, QString>> branchNames()
{
    co_return DashData::branchNamesOf(co_await RefData::branches());
}

// Callers must check the shape of the answer before use; `answerIds` and `workedToday` treat
// anything but an object as nobody.
QCoro::Task<Json> onShiftAnswer()
{
    co_return co_await BackendClient::instance().rpc(QStringLiteral("hr_on_shift_now"));
}

const QString kNetSalesNote
    = QStringLiteral("Net sales of the current business day (closes ~5am), live from the POS sync.");

// Sums per name, sorted by the value (largest first).
std::vector<std::pair<QString, double>> sortedSums(const std::map<QString, double>& sums)
{
    std::vector<std::pair<QString, double>> out(sums.begin(), sums.end());
    // The map yields its pairs in name order and the sort is stable, so names with equal sums stay
    // in that order from one refresh to the next.
    std::stable_sort(
        out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

} // namespace

// The language is asked at each call, so texts already built keep the old language until they are
// built again.
QString DashData::_l(const QString& english, const QString& arabic)
{
    return appIsArabic() ? arabic : english;
}

// Picks the unit from the unrounded value, then rounds: 1,250,000 gives "1.3M", 12,600 gives "13k"
// and 950.4 gives "950". Only millions keep a decimal.
QString DashData::shortAmount(double v)
{
    if (v >= 1000000.0)
        return QString::number(roundHalfAway(v / 1000000.0, 1), 'f', 1) + QLatin1Char('M');
    if (v >= 1000.0)
        return QString::number(roundHalfAway(v / 1000.0), 'f', 0) + QLatin1Char('k');
    return QString::number(roundHalfAway(v), 'f', 0);
}

QString DashData::shortMoney(double v)
{
    return withCurrencyCompact(shortAmount(v));
}

QString DashData::revenueText(const Rows& sales)
{
    return shortMoney(SalesRepo::sumNetSale(sales));
}

// Covers are made whole row by row before they are added; a row that yields no whole number adds 0
// instead of spoiling the sum.
QString DashData::coversText(const Rows& sales)
{
    qint64 sum = 0;
    for (const Json& r : sales)
        sum += wholeNumber(rowNumber(r, "covers")).value_or(0);
    return digits(sum);
}

// Reports one day, not the whole window: the first row's date is taken as the latest and only rows
// of that date are summed. The result is total cost over total costed revenue of that day.
QString DashData::foodCostText(const Rows& rows)
{
    // `front()` on an empty container is undefined, so this test must stay ahead of it.
    if (rows.empty())
        return kDash;
    const QString latest = rowText(rows.front(), "date");
    double cogs = 0, revenue = 0;
    for (const Json& r : rows) {
        // Other days are skipped rather than ending the loop, so the rows of the reported day need
        // not stand together.
        if (rowText(r, "date") != latest)
            continue;
        cogs += rowNumber(r, "cogs");
        revenue += rowNumber(r, "costed_revenue");
    }
    // A day without costed revenue has no ratio, so it shows a dash instead of dividing by zero.
    return revenue > 0 ? percentText(cogs / revenue) : kDash;
}

// A null name becomes a dash, while an empty one stays empty. If an id occurs twice, the later row
// wins.
QHash<QString, QString> DashData::branchNamesOf(const Rows& branches)
{
    QHash<QString, QString> out;
    for (const Json& b : branches) {
        const Json& name = rowField(b, "name");
        out.insert(rowText(b, "id"), name.is_null() ? kDash : toText(name));
    }
    return out;
}

// Gives one row per branch with `branch_name`, `net_sale`, `revenue` and `covers`, the keys that
// `revenueBreakdownOf` and `coversBreakdownOf` read. Grouping is by id, so two branches with the
// same name stay apart, and an id missing from `names` is shown as a dash.
Rows DashData::todayByBranch(const Rows& sales, const QHash<QString, QString>& names)
{
    std::map<QString, Json> groups;
    for (const Json& r : sales) {
        const QString id = rowText(r, "branch_id");
        auto it = groups.find(id);
        if (it == groups.end())
            it = groups
                     .emplace(id,
                         Json { { "branch_name", names.value(id, kDash).toStdString() }, { "net_sale", 0.0 },
                             { "revenue", 0.0 }, { "covers", 0.0 } })
                     .first;
        Json& g = it->second;
        g["net_sale"] = g["net_sale"].get<double>() + SalesRepo::netSale(r);
        // The discount is added back to the amount: 900 paid after 100 off counts as 1000.
        // `revenueBreakdownOf` labels this figure as gross.
        g["revenue"] = g["revenue"].get<double>() + rowNumber(r, "amount") + rowNumber(r, "discount_amount");
        g["covers"] = g["covers"].get<double>() + rowNumber(r, "covers");
    }
    Rows out;
    // Rows are moved out of the local map, which is not read again afterwards.
    for (auto& [id, g] : groups)
        out.push_back(std::move(g));
    std::stable_sort(out.begin(), out.end(),
        [](const Json& a, const Json& b) { return rowNumber(a, "net_sale") > rowNumber(b, "net_sale"); });
    return out;
}

// Keeps the order it is given, so the largest-first listing comes from `todayByBranch`.
DashBreakdown DashData::revenueBreakdownOf(const Rows& byBranch)
{
    const double total = moneySum(byBranch, "net_sale");
    DashGroup group { byBranchTitle(), std::nullopt, {} };
    for (const Json& g : byBranch) {
        QString sub = fmtEgp(rowNumber(g, "revenue")) + QLatin1Char(' ')
            + _l(QStringLiteral("gross"), QStringLiteral("إجمالي")) + QStringLiteral(" · ")
            + fmtNum(rowNumber(g, "covers")) + QLatin1Char(' ')
            + _l(QStringLiteral("covers"), QStringLiteral("زبون"));
        // The branch's share is added only when the total is above zero, which also keeps the
        // division valid. A branch with 750 of 1000 net gets "75%".
        if (moneySign(total) > 0)
            sub += QStringLiteral(" · ") + percentText(rowNumber(g, "net_sale") / total);
        group.rows << DashRow { rowText(g, "branch_name"), fmtEgp(rowNumber(g, "net_sale")), sub };
    }
    return DashBreakdown { fmtEgp(total), { group },
        _l(kNetSalesNote,
            QStringLiteral("صافي مبيعات يوم العمل الحالي (ينتهي حوالي 5 صباحاً) من مزامنة نقاط البيع.")) };
}

// Taken by value because the rows are put in a new order here. The sort is stable, so branches
// with equal covers keep the net sales order of `todayByBranch`.
DashBreakdown DashData::coversBreakdownOf(Rows byBranch)
{
    std::stable_sort(byBranch.begin(), byBranch.end(),
        [](const Json& a, const Json& b) { return rowNumber(a, "covers") > rowNumber(b, "covers"); });
    double total = 0;
    DashGroup group { byBranchTitle(), std::nullopt, {} };
    for (const Json& g : byBranch) {
        const double covers = rowNumber(g, "covers");
        total += covers;
        // The average check is net sales over covers, so 6000 over 40 covers gives 150. A branch
        // without covers gets no second line, as there is nothing to divide by.
        std::optional<QString> sub;
        if (covers > 0)
            sub = _l(QStringLiteral("Avg check"), QStringLiteral("متوسط الفاتورة")) + QLatin1Char(' ')
                + fmtEgp(rowNumber(g, "net_sale") / covers);
        group.rows << DashRow { rowText(g, "branch_name"), fmtNum(covers), sub };
    }
    return DashBreakdown { fmtNum(total), { group }, std::nullopt };
}

// Uses the same day rule as `foodCostText`, so that tile and breakdown speak of the same day. The
// headline is the ratio of the sums, not the mean of the branch percentages: 300 on 1000 (30%) and
// 100 on 250 (40%) give 400 on 1250, which is 32%.
DashBreakdown DashData::foodCostBreakdownOf(const Rows& rows, const QHash<QString, QString>& names)
{
    if (rows.empty())
        return DashBreakdown { std::nullopt, {},
            _l(QStringLiteral("No costed sales in the last 7 days."),
                QStringLiteral("لا توجد مبيعات محسوبة التكلفة في آخر 7 أيام.")) };
    const QString latest = rowText(rows.front(), "date");
    std::map<QString, std::pair<double, double>> perBranch;
    double cogs = 0, revenue = 0;
    for (const Json& r : rows) {
        if (rowText(r, "date") != latest)
            continue;
        // Grouped by the displayed name, unlike `todayByBranch`: rows of unknown branches share
        // the dash entry, and branches of the same name share one line.
        auto& p = perBranch[names.value(rowText(r, "branch_id"), kDash)];
        p.first += rowNumber(r, "cogs");
        p.second += rowNumber(r, "costed_revenue");
        cogs += rowNumber(r, "cogs");
        revenue += rowNumber(r, "costed_revenue");
    }
    std::vector<std::pair<QString, std::pair<double, double>>> sorted(perBranch.begin(), perBranch.end());
    // A branch without costed revenue sorts as 0 although its line shows a dash; this also keeps
    // the comparison free of division by zero.
    auto ratio = [](const std::pair<double, double>& p) { return p.second > 0 ? p.first / p.second : 0.0; };
    std::stable_sort(sorted.begin(), sorted.end(),
        [&](const auto& a, const auto& b) { return ratio(a.second) > ratio(b.second); });
    DashGroup group { byBranchTitle(), std::nullopt, {} };
    for (const auto& [name, p] : sorted)
        group.rows << DashRow { name, p.second > 0 ? percentText(p.first / p.second) : kDash,
            fmtEgp(p.first) + QLatin1Char(' ') + _l(QStringLiteral("cost on"), QStringLiteral("تكلفة على"))
                + QLatin1Char(' ') + fmtEgp(p.second) + QLatin1Char(' ')
                + _l(QStringLiteral("costed sales"), QStringLiteral("مبيعات محسوبة")) };
    return DashBreakdown { revenue > 0 ? percentText(cogs / revenue) : kDash, { group },
        _l(QStringLiteral("Latest day with costed sales"), QStringLiteral("آخر يوم بمبيعات محسوبة"))
            + QStringLiteral(" (") + latest + QStringLiteral(").") };
}

// Groups by displayed name, as the food cost breakdown does. With no rows the total is still given
// as zero, and the note says why the group is empty.
DashBreakdown DashData::wasteBreakdownOf(const Rows& rows, const QHash<QString, QString>& names)
{
    std::map<QString, double> sums;
    double total = 0;
    for (const Json& r : rows) {
        sums[names.value(rowText(r, "branch_id"), kDash)] += rowNumber(r, "cost");
        total += rowNumber(r, "cost");
    }
    DashGroup group { byBranchTitle(), std::nullopt, {} };
    for (const auto& [name, sum] : sortedSums(sums))
        group.rows << DashRow { name, fmtEgp(sum), std::nullopt };
    std::optional<QString> note;
    if (rows.empty())
        note = _l(QStringLiteral("No waste logged today."), QStringLiteral("لا يوجد هالك مسجل اليوم."));
    return DashBreakdown { fmtEgp(total), { group }, note };
}

DashBreakdown DashData::headcountBreakdownOf(
    const Rows& employees, const QHash<QString, QString>& names, const BranchScope& branchId)
{
    std::map<QString, double> counts;
    qint64 kept = 0;
    for (const Json& e : employees) {
        const QString b = rowText(e, "branch_id");
        // With a branch set, an employee without a branch id is left out too, so the "No branch"
        // line appears only in the view of all branches or when the chosen branch itself has no
        // known name.
        if (hasBranch(branchId) && b != *branchId)
            continue;
        ++kept;
        counts[names.contains(b) ? names.value(b) : noBranchName()] += 1;
    }
    DashGroup group { byBranchTitle(), std::nullopt, {} };
    // The counts are doubles only so that `sortedSums` can order them; they are turned back into
    // whole numbers for display.
    for (const auto& [name, n] : sortedSums(counts))
        group.rows << DashRow { name, digits(wholeNumber(n).value_or(0)), std::nullopt };
    return DashBreakdown { digits(kept), { group },
        _l(QStringLiteral("Active employees."), QStringLiteral("الموظفون النشطون.")) };
}

namespace {
// The ids of one list of the on-shift answer, as text.
QSet<QString> answerIds(const Json& answer, std::string_view listKey)
{
    // Ids are held as text so that they compare with `rowText(e, "id")`, and the set counts a
    // repeated id once. A missing or malformed list leaves the set empty.
    QSet<QString> ids;
    if (answer.is_object()) {
        const Json& list = rowField(answer, listKey);
        if (list.is_array())
            for (const Json& id : list)
                ids.insert(toText(id));
    }
    return ids;
}

// Without a chosen branch nobody is outside.
bool outsideBranch(const Json& employee, const BranchScope& branchId)
{
    return hasBranch(branchId) && rowText(employee, "branch_id") != *branchId;
}
} // namespace

// Has two ways of counting. Without a branch it is the number of distinct ids and `employees` is
// never looked at, so callers may pass an empty list. With a branch it is the employees of that
// branch whose id is listed: ids 1, 2 and 3, with only 1 and 2 in the branch, give 2.
qint64 DashData::staffCountOf(
    const Json& answer, std::string_view listKey, const Rows& employees, const BranchScope& branchId)
{
    const QSet<QString> ids = answerIds(answer, listKey);
    if (!hasBranch(branchId))
        return ids.size();
    qint64 n = 0;
    for (const Json& e : employees)
        n += !outsideBranch(e, branchId) && ids.contains(rowText(e, "id"));
    return n;
}

// Lists the people on shift by branch, largest group first. The headline comes from
// `staffCountOf`, so without a chosen branch it also counts ids that match no row in `employees`,
// while the groups can show only people found there.
DashBreakdown DashData::onShiftBreakdownOf(const Json& answer, const Rows& employees,
    const QHash<QString, QString>& names, const BranchScope& branchId)
{
    const QSet<QString> ids = answerIds(answer, "on_shift_ids");
    // Holds pointers into `employees` and owns nothing; they stay valid because the names and
    // roles are copied into the result before this function returns.
    std::map<QString, QList<const Json*>> groups;
    for (const Json& e : employees) {
        if (!ids.contains(rowText(e, "id")) || outsideBranch(e, branchId))
            continue;
        const QString b = rowText(e, "branch_id");
        groups[names.contains(b) ? names.value(b) : noBranchName()] << &e;
    }
    std::vector<std::pair<QString, QList<const Json*>>> sorted(groups.begin(), groups.end());
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    DashBreakdown out { digits(staffCountOf(answer, "on_shift_ids", employees, branchId)), {},
        _l(QStringLiteral("Staff whose latest fingerprint punch is a check-in (no clock-out yet)."),
            QStringLiteral("الموظفون الذين آخر بصمة لهم دخول (لم يسجلوا خروجاً بعد).")) };
    for (auto& [name, people] : sorted) {
        // The groups are the local copy in `sorted`, so ordering the people in place leaves the
        // caller's rows untouched.
        std::stable_sort(people.begin(), people.end(),
            [](const Json* a, const Json* b) { return rowText(*a, "name") < rowText(*b, "name"); });
        DashGroup g { name, digits(people.size()), {} };
        for (const Json* p : people) {
            const QString personName = rowText(*p, "name");
            const QString role = rowText(*p, "role");
            g.rows << DashRow { personName.isEmpty() ? kDash : personName, QString(),
                role.isEmpty() ? std::nullopt : std::optional<QString>(role) };
        }
        out.groups << g;
    }
    return out;
}

// Applies the caller's filter first, if there is one, then the branch. With `branch` false the
// scope is ignored even when `branchId` is set.
QCoro::Task<qint64> DashData::count(QString table, bool branch, BranchScope branchId, DashFilter f)
{
    QueryBuilder q = BackendClient::instance().from(table);
    if (f)
        f(q);
    if (branch)
        scopeToBranch(q, branchId);
    co_return co_await q.count();
}

// The selected columns are all that `SalesRepo::sumNetSale` gets to see, so a change in what it
// reads must be matched here and in `todayBranchRows`.
QCoro::Task<QString> DashData::revenueToday(BranchScope branchId)
{
    co_return revenueText(
        co_await todaySales(QStringLiteral("amount, discount_amount, service, tax_amount, food_revenue, "
                                           "beverage_revenue, shisha_revenue, dessert_revenue"),
            branchId));
}

QCoro::Task<QString> DashData::coversToday(BranchScope branchId)
{
    co_return coversText(co_await todaySales(QStringLiteral("covers"), branchId));
}

QCoro::Task<QString> DashData::foodCostPct(BranchScope branchId)
{
    co_return foodCostText(co_await foodCostRows(QStringLiteral("date,cogs,costed_revenue"), branchId));
}

QCoro::Task<QString> DashData::wasteToday(BranchScope branchId)
{
    double sum = 0;
    for (const Json& r : co_await wasteRows(QStringLiteral("cost"), branchId))
        sum += rowNumber(r, "cost");
    co_return shortMoney(sum);
}

// Asks for a count instead of reading the staff, whereas `headcountBreakdown` counts the rows of
// `RefData::activeEmployees`.
QCoro::Task<QString> DashData::headcount(BranchScope branchId)
{
    const DashFilter active = [](QueryBuilder& q) { q.eq(QStringLiteral("is_active"), true); };
    const qint64 n = co_await count(QStringLiteral("employees"), hasBranch(branchId), branchId, active);
    co_return digits(n);
}

QCoro::Task<QString> DashData::onShiftNow(BranchScope branchId)
{
    const Json a = co_await onShiftAnswer();
    // Ids alone are enough without a branch, so the staff list is not read. An answer that is not
    // an object takes the same path and yields "0".
    if (!a.is_object() || !hasBranch(branchId))
        co_return digits(staffCountOf(a, "on_shift_ids", {}, std::nullopt));
    const Rows staff = co_await RefData::activeEmployees();
    co_return digits(staffCountOf(a, "on_shift_ids", staff, branchId));
}

QCoro::Task<QString> DashData::workedToday(BranchScope branchId)
{
    const Json a = co_await onShiftAnswer();
    if (!a.is_object())
        co_return QStringLiteral("0");
    // A branch figure needs the list of ids, which is matched against the staff. When the answer
    // has no such list, the ready-made `worked_24h` value below is used, and that one is not
    // narrowed to the branch.
    if (hasBranch(branchId) && rowField(a, "worked_24h_ids").is_array()) {
        const Rows staff = co_await RefData::activeEmployees();
        co_return digits(staffCountOf(a, "worked_24h_ids", staff, branchId));
    }
    const Json& v = rowField(a, "worked_24h");
    co_return v.is_null() ? QStringLiteral("0") : toText(v);
}

// The figure is the number of entries in the answer, for all branches together; an answer that is
// not an array counts as 0.
QCoro::Task<qint64> DashData::noShows()
{
    const Json a = co_await BackendClient::instance().rpc(QStringLiteral("hr_attendance_gaps"));
    co_return a.is_array() ? static_cast<qint64>(a.size()) : 0;
}

namespace {
// Today's sales summed per branch, named, as the revenue and covers breakdowns read them.
QCoro::Task<Rows> todayBranchRows(BranchScope branchId)
{
    // The money columns match those of `revenueToday`, so tile and breakdown work out net sales
    // from the same fields; `branch_id` and `covers` are added for grouping.
    const Rows sales
        = co_await todaySales(QStringLiteral("branch_id, covers, amount, discount_amount, service, "
                                             "tax_amount, food_revenue, beverage_revenue, "
                                             "shisha_revenue, dessert_revenue"),
            branchId);
    co_return DashData::todayByBranch(sales, co_await branchNames());
}
} // namespace

QCoro::Task<DashBreakdown> DashData::revenueBreakdown(BranchScope branchId)
{
    try {
        co_return revenueBreakdownOf(co_await todayBranchRows(branchId));
    } catch (...) {
        // C++ allows `co_return` but not `co_await` inside a handler, so the fallback has to be a
        // value available without another read.
        co_return failedBreakdown();
    }
}

QCoro::Task<DashBreakdown> DashData::coversBreakdown(BranchScope branchId)
{
    try {
        co_return coversBreakdownOf(co_await todayBranchRows(branchId));
    } catch (...) {
        co_return failedBreakdown();
    }
}

QCoro::Task<DashBreakdown> DashData::foodCostBreakdown(BranchScope branchId)
{
    try {
        const Rows rows
            = co_await foodCostRows(QStringLiteral("date,branch_id,cogs,costed_revenue"), branchId);
        // With no rows the names would go unused, so their read is skipped and the empty note is
        // returned at once.
        if (rows.empty())
            co_return foodCostBreakdownOf(rows, {});
        co_return foodCostBreakdownOf(rows, co_await branchNames());
    } catch (...) {
        co_return failedBreakdown();
    }
}

QCoro::Task<DashBreakdown> DashData::wasteBreakdown(BranchScope branchId)
{
    try {
        const Rows rows = co_await wasteRows(QStringLiteral("branch_id,cost"), branchId);
        co_return wasteBreakdownOf(rows, co_await branchNames());
    } catch (...) {
        co_return failedBreakdown();
    }
}

QCoro::Task<DashBreakdown> DashData::headcountBreakdown(BranchScope branchId)
{
    try {
        const QHash<QString, QString> names = co_await branchNames();
        // The full staff list is read even for one branch; `headcountBreakdownOf` does the
        // narrowing.
        co_return headcountBreakdownOf(co_await RefData::activeEmployees(), names, branchId);
    } catch (...) {
        co_return failedBreakdown();
    }
}

QCoro::Task<DashBreakdown> DashData::onShiftBreakdown(BranchScope branchId)
{
    try {
        // The three reads run one after another, and a failure in any of them gives the failed
        // breakdown. An answer of the wrong shape is not a failure: it leads to an empty id set,
        // hence "0" and no groups.
        const Json answer = co_await onShiftAnswer();
        const QHash<QString, QString> names = co_await branchNames();
        co_return onShiftBreakdownOf(answer, co_await RefData::activeEmployees(), names, branchId);
    } catch (...) {
        co_return failedBreakdown();
    }
}

} // namespace app
