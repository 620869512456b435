#include "app/reports/specs/specs_products.h"

namespace app {

const std::vector<ReportSpec>& kProductSpecs()
{
    static const std::vector<ReportSpec> specs;
    return specs;
}

} // namespace app
