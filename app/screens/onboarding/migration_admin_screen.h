#pragma once

// The requests for the data-migration service, grouped by status in five tabs, with a
// detail sheet that moves a request to another status.

#include "app/utils/json.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace platform::ui {
class DraggableSheet;
}

namespace app {

struct MigrationStatus {
    QString key;
    QString label;
    QColor color;
};
// The five statuses in tab order.
const QList<MigrationStatus>& migrationStatuses();
QString migrationLabelFor(const QString& status);
QColor migrationStatusColor(const QString& status);
// "5 Mar" in the device's local time; "—" for nothing or text that is not a moment.
QString migrationFmtDate(const Json& value);
// A list joined by ", "; "—" for nothing; any other value as text.
QString migrationSourcesStr(const Json& value);
// The rows whose status is exactly `status`, in read order.
Rows migrationRowsWith(const Rows& rows, const QString& status);

class MigrationAdminScreen : public QWidget {
    Q_OBJECT
public:
    explicit MigrationAdminScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    QTabBar* tabBar() const { return _tabs; }

    QCoro::Task<> _load();
    platform::ui::DraggableSheet* _showDetail(const Json& row);
    QCoro::Task<> _updateStatus(QString id, QString from, QString to);

signals:
    void loaded();
    void statusChanged();

private:
    void rebuild();
    QWidget* _buildList(const Rows& rows);

    Rows _rows;
    bool _loading = true;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _figures = nullptr;
    QTabBar* _tabs = nullptr;
    QStackedWidget* _pages = nullptr;
};

} // namespace app
