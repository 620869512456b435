#pragma once

#include <QAction>
#include <functional>

namespace platform::ui {

// The desktop form of pull-to-refresh: an action on a page, triggered by F5 (while
// the page or one of its children has focus) or from a toolbar button. While a refresh
// runs, further triggers are ignored until setBusy(false).
class RefreshAction : public QAction {
    Q_OBJECT
public:
    RefreshAction(QWidget* page, std::function<void()> onRefresh);
    void setBusy(bool busy);
    bool busy() const { return _busy; }

private:
    std::function<void()> _onRefresh;
    bool _busy = false;
};

} // namespace platform::ui
