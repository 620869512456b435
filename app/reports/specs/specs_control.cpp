#include "app/reports/specs/specs_control.h"

namespace app {

const std::vector<ReportSpec>& kControlSpecs()
{
    static const std::vector<ReportSpec> specs;
    return specs;
}

} // namespace app
