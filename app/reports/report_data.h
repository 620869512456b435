#pragma once

// Where report runs reach the backend for their main figures: each call turns a
// ReportFilters value into the parameters of one `rpt_` function, calls it and hands
// back its rows. Nothing is caught here; a failed call fails the operation.

#include "app/reports/report_models.h"
#include "app/utils/json.h"

#include <QString>

#include <qcorotask.h>

namespace app {

// The six row lists of one rpt_discounts answer.
struct ReportDiscounts {
    Rows daily;
    Rows comps;
    Rows compRows;
    Rows voidsByBranch;
    Rows voidsByReason;
    Rows voidRows;
};

class ReportRepo {
public:
    ReportRepo() = delete;

    static QCoro::Task<Rows> salesDaily(ReportFilters f);
    static QCoro::Task<Rows> salesMonthly(ReportFilters f);
    static QCoro::Task<Rows> hourly(ReportFilters f);
    // p_day and the branch list unchanged (null for all branches).
    static QCoro::Task<Rows> live(QString day, Json branchIds);
    static QCoro::Task<Rows> payments(ReportFilters f);
    static QCoro::Task<ReportDiscounts> discounts(ReportFilters f);
    static QCoro::Task<Rows> itemGroups(ReportFilters f);
    static QCoro::Task<Rows> itemsNoSales(ReportFilters f);
    static QCoro::Task<Rows> itemDays(QString itemCode, ReportFilters f);
    // The one server-paged read: the backend filters by category and search, sorts by
    // the filters' sort ("revenue" when none) and pages by limit and offset.
    static QCoro::Task<Rows> salesItems(ReportFilters f, int limit, int offset);
    static QCoro::Task<Rows> waiterSales(ReportFilters f);
    static QCoro::Task<Rows> waiterItems(QString waiterCode, ReportFilters f);
    // p_from and p_to only: the delivery-platform report takes no branch filter.
    static QCoro::Task<Rows> talabat(ReportFilters f);
    // branch_targets rows (branch_id, period, target_amount) with first <= period <= last.
    static QCoro::Task<Rows> targets(QString firstPeriod, QString lastPeriod);

    // p_from, p_to, p_branches.
    static Json _base(const ReportFilters& f);
    // A list answer as row records; anything else gives no rows. An element that is not
    // an object fails with a type error.
    static Rows _rows(const Json& answer);
};

} // namespace app
