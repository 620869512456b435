#pragma once

#include "app/data/maintenance_statuses.h"

// Which dashboard a role lands on, and the role dashboard profiles: what each kind of
// role sees as figures, attention counters, quick actions and open button.

#include "app/dashboards/dashboard_models.h"

#include <QStringList>

namespace app {

// The profile id of a role key: "executive", "operations", "branch", "store", "hr",
// "finance", "kitchen", "maintenance", "it", or "generic" for an absent or unlisted key
// (matched exactly).
QString dashboardProfileId(const std::optional<QString>& roleKey);
// The role keys that have a profile of their own, in table order.
const QStringList& dashboardRoleKeys();

// A new profile for a profile id; any id outside the seven role profiles gives the
// generic one (id "generic").
DashboardProfile buildDashboardProfile(const QString& profileId);

// A builder that opens the registered screen of that class name.
DashScreenBuilder registeredScreen(const QString& className);

// The device's local calendar date, and that of now plus n×24 hours, "yyyy-MM-dd".
QString dashLocalToday();
QString dashLocalDaysAhead(int days);

// The counts the profiles use (branch-scoped unless noted).
struct DashCounts {
    static QCoro::Task<qint64> pendingRequisitions(BranchScope b);
    static QCoro::Task<qint64> openMaintenance(BranchScope b);
    static QCoro::Task<qint64> preventiveDue(BranchScope b);
    static QCoro::Task<qint64> equipment(BranchScope b);
    static QCoro::Task<qint64> pendingItRequests(BranchScope b);
    static QCoro::Task<qint64> openTasks(BranchScope b);
    static QCoro::Task<qint64> pendingProduction(BranchScope b);
    static QCoro::Task<qint64> productionFromToday(BranchScope b);
    static QCoro::Task<qint64> pendingPettyCash(BranchScope b);
    static QCoro::Task<qint64> pendingExpenseClaims(BranchScope b);
    // All branches.
    static QCoro::Task<qint64> chequesFromToday(BranchScope b);
    static QCoro::Task<qint64> chequesDueWithinWeek(BranchScope b);
    static QCoro::Task<qint64> pendingLeave(BranchScope b);
    static QCoro::Task<qint64> contractsEnding30d(BranchScope b);
    static QCoro::Task<qint64> lowReviews48h(BranchScope b);
};

} // namespace app
