#pragma once

// The core package's session state: the language, role, selected branch and help mode
// that the core package's screens read. It shares the preference keys of the
// application state (one store), and start-up keeps its language and help mode in step
// with the application state, one way.

#include "app/app_state.h"

#include <QObject>
#include <QString>
#include <optional>

namespace core {

class AppState : public QObject {
    Q_OBJECT
public:
    static AppState& instance();
    explicit AppState(QObject* parent = nullptr);

    const QString& language() const { return _language; }
    const QString& role() const { return _role; }
    const std::optional<QString>& selectedBranchId() const { return _selectedBranchId; }
    bool helpMode() const { return _helpMode; }
    bool isArabic() const { return _language == QLatin1String("ar"); }

    // Reads "language", "role", "selectedBranchId" and "helpMode"; notifies.
    void loadLocal();
    void setLanguage(const QString& code);
    void setHelpMode(bool on);
    // Takes the role of a session bootstrap when it is not empty; notifies. The branch
    // list and the name are not kept.
    void applyBootstrap(const QList<app::BranchEntry>& branches, const QString& name, const QString& role);
    // The role and owner name of the user's profile row (loadProfile).
    void applyProfile(const QString& name, const QString& role);

signals:
    void changed();

private:
    QString _language = QStringLiteral("en");
    QString _role = QStringLiteral("owner");
    std::optional<QString> _selectedBranchId;
    bool _helpMode = true;
};

} // namespace core
