#include "app/reports/specs/specs_sales.h"

namespace app {

const std::vector<ReportSpec>& kSalesSpecs()
{
    static const std::vector<ReportSpec> specs;
    return specs;
}

} // namespace app
