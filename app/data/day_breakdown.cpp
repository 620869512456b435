/*
 * Adds up one day's rows into a single set of figures. posCompsOf first folds the point-of-sale
 * answer into buckets, and dayBreakdownOf then sets those totals against the signed receipts. Both
 * sort by compSlot, so buckets and receipt types share the same exact, lower-case words.
 */
#include "app/data/day_breakdown.h"

#include "app/utils/values.h"

#include <algorithm>

namespace app {

namespace {

// The slot of a comp bucket or receipt type, or nullptr for any other word.
double* compSlot(PosComps& comps, const QString& kind)
{
    if (kind == QLatin1String("officer"))
        return &comps.officer;
    if (kind == QLatin1String("hospitality"))
        return &comps.hospitality;
    if (kind == QLatin1String("discount"))
        return &comps.discount;
    return nullptr;
}

// Picks one source and never adds the two: 120 and 80 give 120, while 0 and 80 give 80.
double posOrSigned(double pos, double signedTotal)
{
    return pos > 0 ? pos : signedTotal;
}

} // namespace

PosComps posCompsOf(const Json& answer)
{
    PosComps out;
    const Json& comps = rowField(answer, "comps");
    if (!comps.is_array())
        return out;
    for (const Json& c : comps) {
        if (!c.is_object())
            continue;
        if (double* slot = compSlot(out, rowText(c, "bucket")))
            *slot += rowNumber(c, "amount");
    }
    return out;
}

DayBreakdown dayBreakdownOf(
    const Rows& salesRows, const Rows& signedReceipts, const Rows& deliveryOrders, const PosComps& comps)
{
    DayBreakdown b;
    double amount = 0;
    for (const Json& r : salesRows) {
        amount += rowNumber(r, "amount");
        b.totCash += rowNumber(r, "cash");
        b.totCard += rowNumber(r, "card");
        b.totFood += rowNumber(r, "food_revenue");
        b.totBev += rowNumber(r, "beverage_revenue");
        b.totShisha += rowNumber(r, "shisha_revenue");
        b.totDessert += rowNumber(r, "dessert_revenue");
    }
    // The floor applies to the day's sum and not to each row, so rows can offset one another. An
    // amount of 1000 with cash 600 and card 300 leaves 100; with cash 800 and card 300 it leaves 0
    // instead of -100.
    b.cl = std::max(0.0, amount - b.totCash - b.totCard);
    b.catTotal = b.totFood + b.totBev + b.totShisha + b.totDessert;

    PosComps signedTotals;
    for (const Json& r : signedReceipts)
        if (double* slot = compSlot(signedTotals, rowText(r, "receipt_type")))
            *slot += rowNumber(r, "check_amount");
    b.officer = posOrSigned(comps.officer, signedTotals.officer);
    b.hospitality = posOrSigned(comps.hospitality, signedTotals.hospitality);
    b.discSigned = posOrSigned(comps.discount, signedTotals.discount);

    for (const Json& o : deliveryOrders) {
        if (rowText(o, "payment_method").toUpper().contains(QLatin1String("CASH")))
            b.talCash += rowNumber(o, "total");
        else
            b.talCard += rowNumber(o, "total");
    }
    return b;
}

} // namespace app
