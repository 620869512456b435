#pragma once

// The maintenance command centre: eight health figures of work orders, preventive
// schedules and assets, the cards of what needs attention, and the maintenance modules.

#include "app/utils/json.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;
class QPushButton;

namespace app {

struct MaintenanceHubFigures {
    int open = 0;
    int highPriority = 0;
    int inProgress = 0;
    int awaitingParts = 0;
    int ageing = 0;
    int doneLast7 = 0;
    int pmOverdue = 0;
    int pmDueSoon = 0;
    int assets = 0;
};

// The hub's finished states (compared in lower case): resolved, completed, closed,
// cancelled, done, and also repaired and rejected.
bool maintenanceHubClosed(const QString& status);
MaintenanceHubFigures maintenanceHubCompute(
    const Rows& requests, const Rows& schedules, int assets, const QDateTime& now);

class MaintenanceHubScreen : public QWidget {
    Q_OBJECT
public:
    explicit MaintenanceHubScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const MaintenanceHubFigures& figures() const { return _figures; }
    QCoro::Task<> _load();
    void _go(const QString& screenClass);

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuild();
    void _health(QVBoxLayout* c);
    void _needsAttention(QVBoxLayout* c);
    void _modulesByPriority(QVBoxLayout* c);

    bool _loading = true;
    MaintenanceHubFigures _figures;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QPushButton* _fab = nullptr;
};

} // namespace app
