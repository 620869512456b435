#pragma once

// The module directory: the workspaces the user may see as cards, a search over every
// visible module entry by English or Arabic words, and the account block (profile,
// language, settings, support chat, sign-out and the version footer).

#include "app/screens/modules/workspaces.h"

#include <QWidget>
#include <functional>

#include <qcorotask.h>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace app {

// One found entry of the module search, in walking order.
struct ModuleSearchHit {
    Workspace workspace;
    ModuleEntry entry;
};
// The visible entries whose title, subtitle or workspace title, or the name of a quick
// action opening the same screen (or their Arabic texts, whatever the language), contain
// the query; `query` is already trimmed and lower-cased.
QList<ModuleSearchHit> searchModules(
    const QList<Workspace>& visible, const QString& query, const ModuleAccess& access);
// The support chat's pre-filled text: "Quillora Support — who (role): ".
QString supportMessage(const QString& ownerName, const QString& roleKey);

class ModulesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ModulesScreen(QWidget* parent = nullptr);

    QLineEdit* searchField() const { return _search; }
    QString searchText() const { return _searchText; }
    // The workspace cards shown, in order (empty while searching).
    QStringList shownWorkspaceKeys() const { return _shownKeys; }
    // The result rows of the current search, as "entry title / workspace title".
    QStringList shownResults() const { return _shownResults; }
    // The badge of a workspace card ("12 tools" or "Open").
    static QString cardBadge(const Workspace& ws, const ModuleAccess& access);

    void _open(QWidget* screen);
    QCoro::Task<> _signOut();
    QCoro::Task<> _openSupport();

protected:
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    QWidget* _directory(const QList<Workspace>& visible);
    QWidget* _wsCard(const Workspace& ws, const ModuleAccess& access);
    QWidget* _accountRow(
        const QString& icon, const QString& title, const QString& subtitle, std::function<void()> onTap);
    QWidget* _searchResults(const QList<Workspace>& visible, const QString& query);

    QLineEdit* _search;
    QScrollArea* _scroll;
    QString _searchText;
    QStringList _shownKeys;
    QStringList _shownResults;
};

} // namespace app
