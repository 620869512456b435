#pragma once

// The control report specs: discounts, voids, signed receipts, card settlements, cash.

#include "app/reports/report_models.h"

#include <vector>

namespace app {

const std::vector<ReportSpec>& kControlSpecs();

} // namespace app
