/*
 * Reads sales from the backend and turns rows into money figures. The sum over a range picks its
 * source by the first day alone: an early start is added up row by row from `sales`, a later one
 * from the per-day rows that `daily` returns. Both range reads rebuild their query for each page
 * and add up only after the last page is in.
 */
#include "app/data/sales_repo.h"

#include "app/data/finance_reads.h"
#include "app/utils/date_helpers.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"

namespace app {

namespace {

// Ranges starting this many business days back or later are read from the daily view.
constexpr int kDailyViewDays = 85;

} // namespace

QCoro::Task<Rows> SalesRepo::dayRows(QString table, QString columns, QString dateColumn, QString day,
    QString scopeColumn, std::optional<QString> scopeValue, int atMost)
{
    auto q = platform::backend::BackendClient::instance().from(table).select(columns).eq(dateColumn, day);
    // Without a scope value `scopeColumn` is ignored and the day's rows of every scope are read.
    if (scopeValue)
        q.eq(scopeColumn, *scopeValue);
    co_return co_await readAllPages(std::move(q), {}, true, atMost);
}

QCoro::Task<Rows> SalesRepo::daily(std::optional<QString> branchId, QString first, QString last)
{
    using platform::backend::SortOrder;
    // The dates and the branch are captured by value, so each page repeats the same filters and
    // only the row range differs.
    const PageRoutine page = [=](int from, int to) {
        auto q = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("v_sales_daily"))
                     .select(QStringLiteral("branch_id,branch_name,brand_name,date,covers,revenue,net_sale"))
                     .gte(QStringLiteral("date"), first)
                     .lte(QStringLiteral("date"), last);
        if (branchId)
            q.eq(QStringLiteral("branch_id"), *branchId);
        // Newest first; the branch keeps pages stable within a day.
        return q.order(QStringLiteral("date"), SortOrder::Descending)
            .order(QStringLiteral("branch_id"), SortOrder::Ascending)
            .range(from, to)
            .execute();
    };
    co_return co_await fetchAllRows(page);
}

QCoro::Task<double> SalesRepo::revenueBetween(QString first, QString last, std::optional<QString> branchId)
{
    using platform::backend::Condition;
    using platform::backend::IsValue;
    using platform::backend::SortOrder;
    // A range that starts before the boundary is read raw to its end, even when most of its days
    // lie in the daily view; the two sources are not mixed in one sum.
    if (readsRawSales(first)) {
        const PageRoutine page = [=](int from, int to) {
            auto q = platform::backend::BackendClient::instance()
                         .from(QStringLiteral("sales"))
                         .select(QStringLiteral("amount,discount_amount"))
                         .gte(QStringLiteral("date"), first)
                         .lte(QStringLiteral("date"), last);
            if (branchId)
                q.eq(QStringLiteral("branch_id"), *branchId);
            else
                q.whereNot(Condition::is(QStringLiteral("branch_id"), IsValue::Null));
            // A fixed order by id keeps rows from being repeated or skipped between pages.
            return q.order(QStringLiteral("id"), SortOrder::Ascending).range(from, to).execute();
        };
        const Rows rows = co_await fetchAllRows(page);
        co_return sumRevenue(rows);
    }
    const Rows days = co_await daily(branchId, first, last);
    double total = 0;
    for (const Json& d : days)
        total += rowNumber(d, "revenue");
    co_return total;
}

double SalesRepo::revenue(const Json& row)
{
    // The discount is added back to what was charged: an amount of 90 with a discount of 10 is a
    // revenue of 100.
    return rowNumber(row, "amount") + rowNumber(row, "discount_amount");
}

double SalesRepo::netSale(const Json& row)
{
    const double categories = rowNumber(row, "food_revenue") + rowNumber(row, "beverage_revenue")
        + rowNumber(row, "shisha_revenue") + rowNumber(row, "dessert_revenue");
    // Rows without a category split take the second formula: amount 114, service 12, tax 14 and
    // discount 10 give 114 - 12 - 14 + 10 = 98.
    if (categories > 0)
        return categories;
    return rowNumber(row, "amount") - rowNumber(row, "service") - rowNumber(row, "tax_amount") + rowNumber(row, "discount_amount");
}

double SalesRepo::charged(const Json& row)
{
    return rowNumber(row, "amount");
}

double SalesRepo::sumRevenue(const Rows& rows)
{
    double total = 0;
    for (const Json& r : rows)
        total += revenue(r);
    return total;
}

double SalesRepo::sumNetSale(const Rows& rows)
{
    double total = 0;
    for (const Json& r : rows)
        total += netSale(r);
    return total;
}

QString SalesRepo::dailyViewFirstDate()
{
    return cairoBusinessDaysAgo(kDailyViewDays);
}

bool SalesRepo::readsRawSales(const QString& first)
{
    // Compares text, which follows date order only while both sides are "yyyy-MM-dd". A range
    // starting exactly on the boundary uses the daily view.
    return first < dailyViewFirstDate();
}

} // namespace app
