#include "app/reports/specs/specs_time_people.h"

namespace app {

const std::vector<ReportSpec>& kTimePeopleSpecs()
{
    static const std::vector<ReportSpec> specs;
    return specs;
}

} // namespace app
