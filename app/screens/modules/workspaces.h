#pragma once

// The workspace catalogue: seven workspaces of titled sections of module entries, each
// entry naming the screen it opens (by its registered class name) and the permission
// module that decides whether the user sees it. Every call builds the catalogue anew,
// so the entries that depend on the tenant's integration switches are always current.
// Texts are stored in English and translated where they are shown.

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QWidget;

namespace app {

// One figure of a workspace's strip; `value` is already formatted ("—" when it could
// not be read).
struct WorkspaceKpi {
    QString label;
    QString value;
    bool operator==(const WorkspaceKpi&) const = default;
};

using WorkspaceKpiLoader = std::function<QCoro::Task<QList<WorkspaceKpi>>()>;

struct ModuleEntry {
    QString icon; // name in the application's line-icon set
    QString title; // display title, also the source of usageKey()
    QString subtitle; // may be empty
    QString screen; // registered class name of the screen it opens
    std::optional<QString> moduleKey; // permission module; none = shown to everyone
    bool comingSoon = false;

    // "ws:" and the English title in lower case, every run of characters other than
    // a-z and 0-9 made one "_" ("P&L Compare" -> "ws:p_l_compare"). Stored visits are
    // counted under this key, so it must not change for a given title.
    QString usageKey() const;
    // Whether the screen is registered, so that the entry can open it.
    bool available() const;
    // A new instance of the entry's screen, or nullptr while it is not registered.
    QWidget* builder() const;
};

struct WorkspaceSection {
    QString title;
    QList<ModuleEntry> modules;
};

struct Workspace {
    QString key;
    QString title;
    QString subtitle;
    QString icon;
    QColor accent;
    QColor tint;
    QList<WorkspaceSection> sections;
    bool adminOnly = false;
    WorkspaceKpiLoader kpis; // empty = no figure strip
    QString dashboard; // command-centre screen class name; empty = none

    bool hasDashboard() const { return !dashboard.isEmpty(); }
    // A new instance of the command-centre screen, or nullptr (none, or not registered).
    QWidget* dashboardBuilder() const;
};

// The usage key of a title (see ModuleEntry::usageKey).
QString usageKeyOf(const QString& title);

// Answers an integration switch ("biotime", "apex_pos").
using FeatureCheck = std::function<bool(const QString& key)>;

// The seven workspaces in catalogue order: operations, people, stock, kitchen, sales,
// finance, admin. The first form asks the tenant's switches of the application state.
QList<Workspace> kWorkspaces();
QList<Workspace> kWorkspaces(const FeatureCheck& hasFeature);

// One workspace by key, understanding the older ids "workforce", "medical",
// "inventory", "purchasing", "maintenance" and "executive" (those return the target
// workspace under the old id, with only the old id's sections and no command centre).
// An id that matches nothing yields the Operations workspace.
Workspace workspaceById(const QString& id);
Workspace workspaceById(const QString& id, const FeatureCheck& hasFeature);

// What the visibility rules read of the permissions and the session.
struct ModuleAccess {
    bool loaded = false; // permissions are loaded
    std::optional<QString> roleKey; // the preview role key, else the user's own
    std::function<bool(const QString& moduleKey)> canView;
    bool canAccessSettings = false; // the session role is "owner" or "gm"
};

// An entry is visible without a module key, while permissions are not loaded or no
// role key is known, and otherwise exactly when its key may be viewed.
bool entryVisible(const ModuleEntry& entry, const ModuleAccess& access);
// An admin-only workspace needs canAccessSettings; a workspace with sections needs one
// visible entry; one without sections needs a command centre.
bool workspaceVisible(const Workspace& ws, const ModuleAccess& access);
// The workspace's sections holding only visible entries, empty sections dropped.
QList<WorkspaceSection> visibleSections(const Workspace& ws, const ModuleAccess& access);
// The number of visible entries over all sections, coming-soon entries included.
int visibleEntryCount(const Workspace& ws, const ModuleAccess& access);
// The catalogue's visible workspaces, in order.
QList<Workspace> visibleWorkspaces(const QList<Workspace>& all, const ModuleAccess& access);

} // namespace app
