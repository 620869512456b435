#pragma once

// The item sales behind the demo's product, waiter and hourly report functions. The
// demo keeps no item rows: each item's units on a business day at an outlet come from a
// fixed formula (its popularity, the outlet's size, the weekday and a hash of the three),
// so every report over the same window reads the same figures and a window of any length
// costs no storage.

#include "app/utils/json.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace app {

struct DemoMenuItem {
    const char* code;
    const char* name;
    const char* category; // "Uncategorised" for items with no group
    int price;
    double unitCost; // 0: the item has no costed recipe
    double perDay; // mean units a day at the largest outlet
    int stoppedDaysAgo; // 0: still selling; n: the last sale was n business days ago
};

// The demo menu, in code order.
const std::vector<DemoMenuItem>& demoRptMenu();

// The window and outlets of one rpt_ call: p_from and p_to ("yyyy-MM-dd"), p_branches
// (null for every outlet). A date that is not "yyyy-MM-dd" fails the call.
struct DemoRptWindow {
    QDate from;
    QDate to;
    std::vector<int> outlets; // demo outlet positions, ascending

    static DemoRptWindow of(const Json& params);
    // The outlet positions that p_branches names (every outlet for null).
    static std::vector<int> outletsOf(const Json& branches);
};

// Units of menu item `item` sold at `outlet` on `day`.
int demoItemUnits(std::size_t item, int outlet, const QDate& day);

// Visits every sale (units > 0) of the window, day by day, outlet by outlet, item by item.
using DemoItemVisit = std::function<void(std::size_t item, int outlet, const QDate& day, int units)>;
void demoForEachItemSale(const DemoRptWindow& window, const DemoItemVisit& visit);

// A number parameter, or none when it is missing or null.
std::optional<double> demoRptNumber(const Json& params, std::string_view key);

// A fraction in [0, 1) from the hash of the given numbers (the same numbers give
// the same fraction on every machine).
double demoRptHash(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t salt);

} // namespace app
