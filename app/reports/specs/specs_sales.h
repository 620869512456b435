#pragma once

// The sales report specs: daily, period, branch, weekday, monthly, target and mix.

#include "app/reports/report_models.h"

#include <vector>

namespace app {

const std::vector<ReportSpec>& kSalesSpecs();

} // namespace app
