#pragma once

// The newest verified checklists of the tenant, filtered by brand, branch and whether
// the reporting employee is still active, each with its score and four proof badges;
// a sheet shows a report's photos, its position and every step's result.

#include "app/utils/json.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace platform::ui {
class DraggableSheet;
}

namespace app {

// --- rules of the task monitor, callable without a widget

// The score colour of done out of total: green at all done, amber at half or more,
// red below (and for a report without steps).
QColor taskScoreColour(qint64 done, qint64 total);
// "all", "active" or "inactive": a report without an employee, or whose employee's
// `is_active` is null, counts as active.
bool taskPassesStatus(const Json& report, const QString& status);
// The report's time as "d MMM · HH:mm" in the language, at the clock time it was stored
// with (no zone conversion); empty when it does not parse.
QString taskReportTime(const Json& createdAt, bool arabic);
// The branches of a brand (all of them for an empty brand), in load order.
Rows taskBranchesOfBrand(const Rows& branches, const QString& brandId);

class TaskMonitorScreen : public QWidget {
    Q_OBJECT
public:
    explicit TaskMonitorScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& reports() const { return _reports; }
    const Rows& brandRows() const { return _brands; }
    Rows _visibleBranches() const;
    const QString& status() const { return _status; }
    int shownCount() const;

    QCoro::Task<> _loadRefs();
    QCoro::Task<> _loadReports();
    void chooseBrand(const QString& id);
    void chooseBranch(const QString& id);
    void chooseStatus(const QString& status);
    // Reads the report's steps and opens the detail sheet (returned once open).
    QCoro::Task<platform::ui::DraggableSheet*> _detail(Json report);

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _reportTile(const Json& report);

    bool _loading = true;
    Rows _brands;
    Rows _branches;
    Rows _reports;
    QString _brandId;
    QString _branchId;
    QString _status = QStringLiteral("all");
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
