#pragma once

// The maintenance operation on one page: open and closed work orders, time to repair,
// this month's parts spend, assets, overdue preventive schedules with a compliance
// gauge, and the work orders by category and by branch.

#include "app/utils/json.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

struct MaintenanceAnalyticsFigures {
    int open = 0;
    int closedThisMonth = 0;
    int totalAssets = 0;
    int pmOverdue = 0;
    int pmActive = 0;
    double avgRepairDays = 0;
    double partsSpend = 0;
    QList<QPair<QString, int>> byCategory; // highest count first
    QList<QPair<QString, int>> byBranch;
};

// Adds one to the count of `key`, appending it in first-seen order.
void maintenanceCount(QList<QPair<QString, int>>& counts, const QString& key);
// Open work as the analytics and the copilot count it.
bool maintenanceIsOpenStatus(const QString& status);
// A parts row's amount: `total_cost` when present, else `unit_cost` × `qty`.
double maintenancePartAmount(const Json& part);
// Every figure from the rows read; `monthStart` and `today` are local midnights.
MaintenanceAnalyticsFigures maintenanceAnalyticsCompute(const Rows& requests, const Rows& parts,
    const Rows& schedules, int assets, const QHash<QString, QString>& branchNames,
    const QDateTime& monthStart, const QDate& today);
// (active − overdue) ÷ active; 1 without active schedules.
double maintenanceCompliance(int active, int overdue);
// "3.5d" ("3.5 يوم" in Arabic), or "—" for 0.
QString maintenanceRepairText(double days);

class MaintenanceAnalyticsScreen : public QWidget {
    Q_OBJECT
public:
    explicit MaintenanceAnalyticsScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const MaintenanceAnalyticsFigures& figures() const { return _figures; }
    QCoro::Task<> _load();

signals:
    void loaded();

private:
    void rebuild();

    bool _loading = true;
    MaintenanceAnalyticsFigures _figures;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
