#pragma once

// The figures of the role and master dashboards: one static operation per figure, each
// running its own backend read. Figure loaders and counts fail (throw) when their read
// fails, so that a failed figure shows "—" and is named in the screen's status banner
// rather than passing for 0. The breakdown loaders never fail: anything that goes wrong
// gives failedBreakdown().
//
// Branch scope: a loader given a non-empty branch id reads only that branch; without
// one it covers every branch the backend lets the user read. Dates are business dates.

#include "app/dashboards/dashboard_models.h"
#include "app/utils/json.h"

#include <QHash>
#include <functional>

namespace platform::backend {
class QueryBuilder;
}

namespace app {

// Narrows a count's query (adds filters).
using DashFilter = std::function<void(platform::backend::QueryBuilder&)>;

class DashData {
public:
    DashData() = delete;

    // The exact number of rows of `table` (a HEAD request; no rows move), narrowed by
    // `f` and, when `branch` is set and `branchId` is not empty, by branch_id.
    static QCoro::Task<qint64> count(
        QString table, bool branch = false, BranchScope branchId = std::nullopt, DashFilter f = {});

    static QCoro::Task<QString> revenueToday(BranchScope branchId);
    static QCoro::Task<QString> coversToday(BranchScope branchId);
    static QCoro::Task<QString> foodCostPct(BranchScope branchId);
    static QCoro::Task<QString> wasteToday(BranchScope branchId);
    static QCoro::Task<QString> headcount(BranchScope branchId);
    // Who is on shift and who worked in the last 24 hours, from hr_on_shift_now: the
    // whole tenant, or for a branch its own active employees among the ids the answer
    // lists (so the figure agrees with the branch's headcount). An answer that is not a
    // map reads "0". Worked today stays tenant-wide when the answer lists no ids.
    static QCoro::Task<QString> onShiftNow(BranchScope branchId);
    static QCoro::Task<QString> workedToday(BranchScope branchId);
    static QCoro::Task<qint64> noShows();

    static QCoro::Task<DashBreakdown> revenueBreakdown(BranchScope branchId);
    static QCoro::Task<DashBreakdown> coversBreakdown(BranchScope branchId);
    static QCoro::Task<DashBreakdown> foodCostBreakdown(BranchScope branchId);
    static QCoro::Task<DashBreakdown> wasteBreakdown(BranchScope branchId);
    static QCoro::Task<DashBreakdown> headcountBreakdown(BranchScope branchId);
    // Every branch, or the one branch given.
    static QCoro::Task<DashBreakdown> onShiftBreakdown(BranchScope branchId);

    // --- pure parts, reached by tests

    // "1.2M", "48k", "950": millions with one decimal from 1,000,000, thousands from
    // 1,000 (judged before rounding), else whole; negative amounts take the last form.
    static QString shortAmount(double v);
    // The currency word, a space and the short form.
    static QString shortMoney(double v);
    // The English text, or the Arabic one when the application language is Arabic.
    static QString _l(const QString& english, const QString& arabic);
    // The net-sale figure of sales rows.
    static QString revenueText(const Rows& sales);
    // Sum of covers (each truncated) as plain digits.
    static QString coversText(const Rows& sales);
    // The latest day's cogs over costed revenue; "—" without rows or costed revenue.
    static QString foodCostText(const Rows& rowsNewestFirst);
    // The sales of one day summed per branch, largest net sale first: branch_name,
    // net_sale, revenue, covers.
    static Rows todayByBranch(const Rows& sales, const QHash<QString, QString>& branchNames);
    static DashBreakdown revenueBreakdownOf(const Rows& byBranch);
    static DashBreakdown coversBreakdownOf(Rows byBranch);
    static DashBreakdown foodCostBreakdownOf(
        const Rows& rowsNewestFirst, const QHash<QString, QString>& names);
    static DashBreakdown wasteBreakdownOf(const Rows& rows, const QHash<QString, QString>& names);
    static DashBreakdown headcountBreakdownOf(
        const Rows& employees, const QHash<QString, QString>& names, const BranchScope& branchId);
    static DashBreakdown onShiftBreakdownOf(const Json& onShiftAnswer, const Rows& employees,
        const QHash<QString, QString>& names, const BranchScope& branchId = std::nullopt);
    // The number of ids in the answer's list `listKey`: all of them, or with a branch
    // only those of the branch's employees among `employees`. An answer that is not a
    // map, or without the list, counts 0.
    static qint64 staffCountOf(
        const Json& answer, std::string_view listKey, const Rows& employees, const BranchScope& branchId);
    // Branch id -> name from branch rows ("—" for a branch without a name).
    static QHash<QString, QString> branchNamesOf(const Rows& branches);
};

// True for a non-empty branch id.
inline bool hasBranch(const BranchScope& b)
{
    return b && !b->isEmpty();
}

} // namespace app
