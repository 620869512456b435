#pragma once

// The first page of a master user outside a preview: who they are, the way into the
// View-As preview, four system figures and the way to the business dashboard. A figure
// whose read failed shows "—" and is named in the status banner.

#include "app/widgets/data_status.h"
#include "platform/ui/glyphs.h"

#include <QWidget>
#include <optional>
#include <qcorotask.h>

class QScrollArea;

namespace platform::ui {
class RefreshAction;
}

namespace app {

class MasterDashboard : public QWidget {
    Q_OBJECT
public:
    explicit MasterDashboard(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const std::optional<qint64>& users() const { return _users; }
    const std::optional<qint64>& roles() const { return _roles; }
    const std::optional<qint64>& unread() const { return _unread; }
    const DataStatus& status() const { return _status; }
    // The text of a figure tile now, by its English label.
    QString tileText(const QString& label) const;

    QCoro::Task<void> _load();
    // The number of roles of `dashboard_roles`; fails when the read fails.
    static QCoro::Task<qint64> _roleCount();

private:
    void _build();
    void _startLoad();
    QWidget* _stat(platform::ui::Glyph icon, const QString& value, const QString& label, const QColor& color);
    void _go(QWidget* screen);

    std::optional<qint64> _users, _roles, _unread;
    bool _loading = true;
    DataStatus _status;
    quint64 _generation = 0;
    QScrollArea* _scroll;
    platform::ui::RefreshAction* _refresh;
};

} // namespace app
