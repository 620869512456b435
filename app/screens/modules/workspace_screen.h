#pragma once

// The generic screen of one workspace: its figures in a strip, a "Frequent" tab of the
// entries opened most in the last 30 days, then one tab per section with a tile for
// every entry the user may see. A tile records a visit under the entry's usage key and
// opens the entry's screen.

#include "app/screens/modules/workspaces.h"

#include <QWidget>

class QTabBar;
class QStackedWidget;
class QVBoxLayout;

namespace app {

// The sections shown: the visible sections, with "Frequent" (at most six entries, most
// visited first) in front when any ranked key names a visible entry.
QList<WorkspaceSection> workspaceTabs(
    const Workspace& ws, const ModuleAccess& access, const QStringList& rankedKeys);

class WorkspaceScreen : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceScreen(const Workspace& workspace, QWidget* parent = nullptr);

    const Workspace& workspace() const { return _workspace; }
    // The tab titles shown (empty without a tab bar).
    QStringList tabTitles() const;
    // The figures shown in the strip.
    const std::optional<QList<WorkspaceKpi>>& figures() const { return _figures; }
    QStringList rankedKeys() const { return _rankedKeys; }
    // Taps the tile of an entry title in the current tab; false when there is none.
    bool tapTile(const QString& title);
    void selectTab(int index);

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _tile(const ModuleEntry& entry);
    QWidget* _kpiStrip();
    void start();

    Workspace _workspace;
    std::optional<QList<WorkspaceKpi>> _figures;
    QStringList _rankedKeys;
    QVBoxLayout* _col;
    QWidget* _body = nullptr;
    QTabBar* _tabs = nullptr;
    QStackedWidget* _stack = nullptr;
    QList<WorkspaceSection> _shown;
};

} // namespace app
