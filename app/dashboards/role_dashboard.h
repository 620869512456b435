#pragma once

// The first page for every role whose profile is neither executive nor branch: a
// header, the profile's figures (some open a breakdown), its open button, its attention
// counters and its quick actions; each item only when the user may view its module.
// Everything loads together for the branch in view and reloads when the profile id or
// that branch changes, or on refresh. A figure or count whose read failed shows "—" and
// is named in the status banner.

#include "app/dashboards/dashboard_models.h"
#include "app/widgets/data_status.h"

#include <QHash>
#include <QWidget>

class QScrollArea;

namespace platform::ui {
class DraggableSheet;
class RefreshAction;
} // namespace platform::ui

namespace app {

// The load key: profile id, "|", the branch id or "all".
QString roleDashboardKey(const QString& profileId, const BranchScope& branch);
// Columns and width-to-height ratio of the figure grid for a number of visible figures.
struct KpiGridShape {
    int columns;
    double aspect;
    bool operator==(const KpiGridShape&) const = default;
};
KpiGridShape kpiGridShape(int visible);
// The pill of an alert count: "…" while loading, "—" when its read failed, else the number.
QString alertCountText(bool loading, bool failed, qint64 count);

class RoleDashboard : public QWidget {
    Q_OBJECT
public:
    explicit RoleDashboard(DashboardProfile profile, QWidget* parent = nullptr);

    const DashboardProfile& profile() const { return _profileData; }
    QList<DashKpi> _kpis() const;
    QList<DashAlert> _alerts() const;
    QList<DashAction> _actions() const;

    bool loading() const { return _loading; }
    const QHash<QString, QString>& values() const { return _values; }
    const QHash<QString, qint64>& counts() const { return _counts; }
    const DataStatus& status() const { return _status; }
    const std::optional<QString>& loadedKey() const { return _loadedKey; }
    // The text a figure tile shows now.
    QString kpiText(const QString& label) const;
    QString alertText(const QString& label) const;
    int loadsStarted() const { return _loadsStarted; }

    QCoro::Task<void> _load();
    platform::ui::DraggableSheet* _showBreakdown(const DashKpi& kpi);

private:
    void _changed();
    void _build();
    void _startLoad();
    QWidget* _header();
    QWidget* _kpiRow(const QList<DashKpi>& kpis);
    QWidget* _kpiTile(const DashKpi& kpi);
    QWidget* _attention(const QList<DashAlert>& alerts);
    QWidget* _alertRow(const DashAlert& alert);
    QWidget* _quickActions(const QList<DashAction>& actions);
    void _go(QWidget* screen);

    DashboardProfile _profileData;
    QHash<QString, QString> _values;
    QHash<QString, qint64> _counts;
    DataStatus _status;
    bool _loading = true;
    std::optional<QString> _loadedKey;
    quint64 _generation = 0;
    int _loadsStarted = 0;
    QScrollArea* _scroll;
    platform::ui::RefreshAction* _refresh;
};

} // namespace app
