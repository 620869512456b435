#pragma once

// The product report specs: best sellers, item report, item groups, items without sales.

#include "app/reports/report_models.h"

#include <vector>

namespace app {

const std::vector<ReportSpec>& kProductSpecs();

} // namespace app
