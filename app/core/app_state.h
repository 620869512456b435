#pragma once

// The core package's session state: the language, role, selected branch and help mode
// that the core package's screens read. It shares the preference keys of the
// application state (one store), and start-up keeps its language and help mode in step
// with the application state, one way.

#include "app/app_state.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qcorotask.h>

namespace platform::backend {
class AuthClient;
}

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
    // Listens for the life of the process: every auth event that carries a session
    // starts loadProfile.
    void subscribeToAuth(platform::backend::AuthClient& auth);
    // Reads the signed-in user's profile row (name, role): the role when not empty, the
    // name (else the e-mail's local part) saved as "ownerName". Failures change nothing.
    // A read that ends after the user changed is dropped.
    QCoro::Task<void> loadProfile();
    // Takes a profile's name and role: saves the name when not empty; sets, saves and
    // notifies the role.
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
