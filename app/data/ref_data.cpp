#include "app/data/ref_data.h"

#include "app/utils/values.h"
#include "platform/clock/clock.h"

namespace app {

RefData::List& RefData::branchList()
{
    static List l;
    return l;
}

RefData::List& RefData::employeeList()
{
    static List l;
    return l;
}

bool RefData::List::fresh() const
{
    if (!rows || !filledAt.isValid())
        return false;
    return filledAt.secsTo(platform::clock().nowUtc()) < kFreshSeconds;
}

void RefData::seedBranches(const Rows& rows)
{
    auto& l = branchList();
    l.rows = rows;
    l.filledAt = platform::clock().nowUtc();
}

void RefData::invalidate()
{
    for (List* l : { &branchList(), &employeeList() }) {
        l->rows.reset();
        l->filledAt = {};
        ++l->generation;
    }
}

void RefData::invalidateEmployees()
{
    auto& l = employeeList();
    l.rows.reset();
    l.filledAt = {};
    ++l.generation;
}

Rows RefData::filterBranches(const Rows& rows, bool activeOnly, bool includeBackOffice)
{
    Rows out;
    for (const Json& r : rows) {
        const Json& active = field(r, "is_active");
        const bool isActive = active.is_boolean() && active.get<bool>();
        if ((!activeOnly || isActive) && (includeBackOffice || !flag(r, "is_back_office")))
            out.push_back(r);
    }
    return out;
}

std::optional<Rows> RefData::cachedBranches()
{
    const auto& l = branchList();
    if (!l.fresh())
        return std::nullopt;
    return l.rows;
}

} // namespace app
