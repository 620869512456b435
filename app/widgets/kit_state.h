#pragma once

#include "app/utils/json.h"

#include <QObject>
#include <QStringList>
#include <functional>

namespace app {

// What the shared components read from the session: language, help mode, the branch
// choice, the tenant and the mode; and how they translate and find page help.
//
// ADAPTER: the application state, the core session state and the translation tables are
// being built beside this kit. Until the start-up code binds them here (one KitState
// for the application package, one for the core package), these values are the
// components' source and can be set directly by tests and the gallery.
class KitState : public QObject {
    Q_OBJECT
public:
    using Translator = std::function<QString(const QString& english, bool arabic)>;
    using PageHelp = std::function<QString(const QString& title, bool arabic)>;

    // The application package's state and the core package's state.
    static KitState& app();
    static KitState& core();

    QString language() const { return _language; }
    bool arabic() const { return _language == QLatin1String("ar"); }
    bool helpMode() const { return _helpMode; }
    void setLanguage(const QString& language);
    void setHelpMode(bool on);

    // The English text, or its Arabic row when the language is Arabic.
    QString tr(const QString& english) const;
    // The help text for a screen title (empty when there is none).
    QString pageInfo(const QString& title, bool arabic) const;
    void setTranslator(Translator t);
    void setPageHelp(PageHelp h);

    // Branch choice (application package).
    QString selectedBranchId() const { return _selectedBranchId; }
    QString selectedBranchName() const { return _selectedBranchName; }
    const Rows& branches() const { return _branches; }
    QStringList allowedBranchIds() const { return _allowedBranchIds; }
    void setBranches(Rows branches, QStringList allowedIds);
    // Stores the choice (an empty id is "all branches") and notifies; the bound state
    // saves it in the preferences.
    void selectBranch(const QString& id, const QString& name);
    void setOnSelectBranch(std::function<void(const QString& id, const QString& name)> hook);

    QString tenantId() const { return _tenantId; }
    void setTenantId(const QString& id);
    bool demoMode() const { return _demo; }
    void setDemoMode(bool on);

    // Restores the start values (tests).
    void reset();

signals:
    void changed();

private:
    QString _language = QStringLiteral("en");
    bool _helpMode = true;
    Translator _translator;
    PageHelp _pageHelp;
    QString _selectedBranchId;
    QString _selectedBranchName = QStringLiteral("All Branches");
    Rows _branches;
    QStringList _allowedBranchIds;
    std::function<void(const QString&, const QString&)> _onSelectBranch;
    QString _tenantId = QStringLiteral("00000000-0000-0000-0000-000000000001");
    bool _demo = false;
};

// Reads an English-to-Arabic table of "English<TAB>Arabic" lines (blank lines and lines
// starting with "#" skipped).
QHash<QString, QString> readTranslationRows(const QString& path);

} // namespace app
