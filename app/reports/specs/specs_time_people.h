#pragma once

// The guest, delivery, staff, live and hourly report specs.

#include "app/reports/report_models.h"

#include <vector>

namespace app {

const std::vector<ReportSpec>& kTimePeopleSpecs();

} // namespace app
