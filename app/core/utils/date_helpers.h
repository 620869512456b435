#pragma once

// The core package's business-day dates: the same functions as the application's
// (one implementation, app/utils/date_helpers.h), reached from the core namespace.

#include "app/utils/date_helpers.h"

namespace core {

using app::cairoBusinessDaysAgo;
using app::cairoBusinessMonth;
using app::cairoBusinessMonthStart;
using app::cairoBusinessNow;
using app::cairoBusinessToday;

} // namespace core
