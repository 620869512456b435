#pragma once

#include "app/app_state.h"

#include <QObject>
#include <QStringList>

namespace app {

// What the shared components read of the session, in one place for both packages:
// KitState::app() answers from the application state and its translation and page
// help; KitState::core() from the core session state and the core tables. It holds
// nothing itself and notifies whenever its state does.
class KitState : public QObject {
    Q_OBJECT
public:
    static KitState& app();
    static KitState& core();

    QString language() const;
    bool arabic() const { return language() == QLatin1String("ar"); }
    bool helpMode() const;
    void setLanguage(const QString& language);
    void setHelpMode(bool on);

    // The English text, or its Arabic row when the language is Arabic.
    QString tr(const QString& english) const;
    // The help text for a screen title (empty when there is none).
    QString pageInfo(const QString& title, bool arabic) const;

    // Branch choice (application package); "" is "all branches".
    QString selectedBranchId() const;
    QString selectedBranchName() const;
    QList<BranchEntry> branches() const;
    QStringList allowedBranchIds() const;
    void selectBranch(const QString& id, const QString& name);

    QString tenantId() const;
    bool demoMode() const;

signals:
    void changed();

private:
    explicit KitState(bool corePackage);
    bool _core;
};

} // namespace app
