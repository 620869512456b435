/*
 * Answers branch and employee requests from process-wide lists, or loads them when a list is empty
 * or too old. Callers that miss the cache go through the single flight of that list, and the load
 * stores its rows only if the list's generation has not moved since it began. Branch filters are
 * applied to the answer, not to the cache, so one stored list serves every combination of flags.
 */
#include "app/data/ref_data.h"

#include "app/data/employee_private.h"
#include "app/state/single_flight.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"

namespace app {

namespace {
SingleFlight<Rows>& branchFlight()
{
    static SingleFlight<Rows> f;
    return f;
}
SingleFlight<Rows>& employeeFlight()
{
    static SingleFlight<Rows> f;
    return f;
}
// Inactive employees are left out in the query itself, so the employee cache needs no filter when
// it is read.
QCoro::Task<Json> employeePage(int first, int last)
{
    co_return co_await platform::backend::BackendClient::instance()
        .from(QStringLiteral("employees"))
        .select(QStringLiteral("id, name, role, branch_id, hire_date, phone"))
        .eq(QStringLiteral("is_active"), true)
        .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
        .range(first, last)
        .execute();
}

} // namespace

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

// Age is counted in whole seconds: 299 is fresh, 300 is not. A loaded list without rows is also
// fresh, because `rows` is then set but holds nothing.
bool RefData::List::fresh() const
{
    if (!rows || !filledAt.isValid())
        return false;
    return filledAt.secsTo(platform::clock().nowUtc()) < kFreshSeconds;
}

void RefData::seedBranches(const Rows& rows)
{
    // The generation stays as it is, so a branch load already under way still replaces these rows
    // when it ends.
    auto& l = branchList();
    l.rows = rows;
    l.filledAt = platform::clock().nowUtc();
}

void RefData::invalidate()
{
    for (List* l : { &branchList(), &employeeList() }) {
        l->rows.reset();
        l->filledAt = {};
        // The new generation keeps a running load from refilling the list; forgetting the flight
        // below lets the next caller start a new load.
        ++l->generation;
    }
    branchFlight().forget();
    employeeFlight().forget();
}

void RefData::invalidateEmployees()
{
    auto& l = employeeList();
    l.rows.reset();
    l.filledAt = {};
    ++l.generation;
    employeeFlight().forget();
}

QCoro::Task<Rows> RefData::loadBranches(quint64 generation)
{
    const Json answer = co_await platform::backend::BackendClient::instance()
                            .from(QStringLiteral("branches"))
                            .select(QStringLiteral("id, name, location, is_active, is_back_office, brand_id, floorplan_url"))
                            .order(QStringLiteral("name"))
                            .limit(kBranchLimit)
                            .execute();
    Rows rows;
    // An answer that is not an array counts as no branches, and that empty result is cached as
    // well.
    if (answer.is_array())
        for (const Json& r : answer)
            rows.push_back(r);
    auto& l = branchList();
    // A load started before the caches were dropped answers its own callers only.
    if (l.generation == generation) {
        l.rows = rows;
        l.filledAt = platform::clock().nowUtc();
    }
    co_return rows;
}

QCoro::Task<Rows> RefData::loadEmployees(quint64 generation)
{
    Rows rows = co_await fetchAllRows(&employeePage);
    // Merged before the rows are stored, so cached and newly loaded employees carry the same
    // fields.
    rows = co_await EmployeePrivate::merge(std::move(rows));
    auto& l = employeeList();
    if (l.generation == generation) {
        l.rows = rows;
        l.filledAt = platform::clock().nowUtc();
    }
    co_return rows;
}

QCoro::Task<Rows> RefData::branches(bool activeOnly, bool includeBackOffice)
{
    const auto& l = branchList();
    if (l.fresh())
        co_return filterBranches(*l.rows, activeOnly, includeBackOffice);
    // The generation is copied into the call before the wait; read afterwards, it would match the
    // list every time.
    const Rows rows = co_await branchFlight().run(std::bind(&RefData::loadBranches, l.generation));
    co_return filterBranches(rows, activeOnly, includeBackOffice);
}

QCoro::Task<Rows> RefData::activeEmployees()
{
    const auto& l = employeeList();
    if (l.fresh())
        co_return *l.rows;
    co_return co_await employeeFlight().run(std::bind(&RefData::loadEmployees, l.generation));
}

Rows RefData::filterBranches(const Rows& rows, bool activeOnly, bool includeBackOffice)
{
    Rows out;
    for (const Json& r : rows) {
        const Json& active = rowField(r, "is_active");
        const bool isActive = active.is_boolean() && active.get<bool>();
        if ((!activeOnly || isActive) && (includeBackOffice || !rowFlag(r, "is_back_office")))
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
