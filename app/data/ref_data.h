#pragma once

// Process-wide caches of the tenant's branches and active employees, fresh for five
// minutes. Each list loads at most once at a time (concurrent callers share the load),
// callers always get their own copies, and the caches are dropped whenever the data
// behind them may have changed: sign-out, entering or leaving demo mode, and after a
// branch or employee is added. The session bootstrap seeds the branch cache.
//
// A load carries the cache generation it started in: after invalidate() or
// invalidateEmployees() it still answers its own callers but no longer fills the cache,
// so rows of a signed-out session or of the other mode never come back.

#include "app/utils/json.h"

#include <QDateTime>
#include <optional>
#include <qcorotask.h>

namespace app {

class RefData {
public:
    static constexpr int kFreshSeconds = 300;
    static constexpr int kBranchLimit = 500;

    // Copies of the branch rows (read with id, name, location, is_active,
    // is_back_office, brand_id, floorplan_url; ordered by name descending, nulls last;
    // at most 500), filtered: with the defaults every active branch, back-office ones
    // included. A failed read reaches every caller that waited for it.
    static QCoro::Task<Rows> branches(bool activeOnly = true, bool includeBackOffice = true);
    // Copies of the active employees (id, name, role, branch_id, hire_date, phone, by
    // name, read whole in pages of 1,000) with their private fields merged in.
    static QCoro::Task<Rows> activeEmployees();

    // Copies of the seeded rows (inactive and back-office ones included), filled now.
    static void seedBranches(const Rows& rows);
    // Drops both caches and both loads in flight.
    static void invalidate();
    // Drops the employee cache and its load in flight (after an employee is added).
    static void invalidateEmployees();

    // The filter of branches(): keeps a row when (activeOnly is false or its is_active
    // is exactly true) and (includeBackOffice is true or its is_back_office is not true).
    static Rows filterBranches(const Rows& rows, bool activeOnly, bool includeBackOffice);

    // The cached branch rows when fresh (test support and quick reads).
    static std::optional<Rows> cachedBranches();

protected:
    struct List {
        std::optional<Rows> rows;
        QDateTime filledAt;
        quint64 generation = 0;
        bool fresh() const;
    };
    static List& branchList();
    static List& employeeList();
    static QCoro::Task<Rows> loadBranches(quint64 generation);
    static QCoro::Task<Rows> loadEmployees(quint64 generation);
};

} // namespace app
