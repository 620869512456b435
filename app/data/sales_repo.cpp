#include "app/data/sales_repo.h"

#include "app/utils/date_helpers.h"
#include "app/utils/values.h"

namespace app {

namespace {

// Ranges starting this many business days back or later are read from the daily view.
constexpr int kDailyViewDays = 85;

} // namespace

double SalesRepo::revenue(const Json& row)
{
    return num(row, "amount") + num(row, "discount_amount");
}

double SalesRepo::netSale(const Json& row)
{
    const double categories = num(row, "food_revenue") + num(row, "beverage_revenue")
        + num(row, "shisha_revenue") + num(row, "dessert_revenue");
    if (categories > 0)
        return categories;
    return num(row, "amount") - num(row, "service") - num(row, "tax_amount") + num(row, "discount_amount");
}

double SalesRepo::charged(const Json& row)
{
    return num(row, "amount");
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
    return first < dailyViewFirstDate();
}

} // namespace app
