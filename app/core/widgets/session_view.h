#pragma once

#include "app/app_state.h"

#include <QObject>
#include <QStringList>

namespace app {

// What the shared components read of the session, in one place for both packages. Both
// views read and write the one application state; they differ only in the words they
// answer with: SessionView::appWords() with the application's translation and page help,
// SessionView::coreWords() with the core package's tables. It holds nothing itself and
// notifies whenever the state does.
class SessionView : public QObject {
    Q_OBJECT
public:
    static SessionView& appWords();
    static SessionView& coreWords();

    QString language() const;
    bool arabic() const { return language() == QLatin1String("ar"); }
    bool helpMode() const;
    void setLanguage(const QString& language);
    void setHelpMode(bool on);

    // The English text, or its Arabic row when the language is Arabic.
    QString tr(const QString& english) const;
    // The help text for a screen title (empty when there is none).
    QString pageInfo(const QString& title, bool arabic) const;

    // Branch choice; "" is "all branches".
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
    explicit SessionView(bool coreWords);
    bool _coreWords;
};

} // namespace app
