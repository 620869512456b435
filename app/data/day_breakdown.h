#pragma once

// How one business day's takings split: payments (cash, card and the rest, "C.L"),
// comps (officer, hospitality, discount), menu categories and delivery-platform orders.
// The sales screen's day cards and the daily WhatsApp report both read a day through
// here, so a day splits the same way everywhere.

#include "app/utils/json.h"

namespace app {

// The point-of-sale comps of a day, per bucket.
struct PosComps {
    double officer = 0;
    double hospitality = 0;
    double discount = 0;
};

// The comps of the `apex-shift-delivery` answer ({"comps": [{bucket, amount}]}): each
// map element adds its amount to its bucket; other elements, other buckets and any
// other answer shape add nothing.
PosComps posCompsOf(const Json& answer);

// One day's split; every figure in EGP.
struct DayBreakdown {
    double totCash = 0;
    double totCard = 0;
    double cl = 0; // sum of amount - cash - card, never below 0
    double totFood = 0;
    double totBev = 0;
    double totShisha = 0;
    double totDessert = 0;
    double catTotal = 0;
    double officer = 0;
    double hospitality = 0;
    double discSigned = 0;
    double talCard = 0;
    double talCash = 0;
};

// The split of a day from its `sales` rows, its `signed_receipts` rows, its
// delivery-platform orders and the point-of-sale comps. Each comp kind takes the
// point-of-sale total when it is above 0, else the signed receipts of that type; an
// order whose payment method contains "CASH" (any case) is cash, every other order
// (also one without a method) card. A missing value counts 0.
DayBreakdown dayBreakdownOf(
    const Rows& salesRows, const Rows& signedReceipts, const Rows& deliveryOrders, const PosComps& comps);

} // namespace app
