#pragma once

// The core package's session state: the language, role, selected branch and help mode
// that the core package's screens read. It holds none of them itself: it is a view over
// the application state (by default its one instance()), reading its fields, writing
// through its setters and notifying whenever it does.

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
    // The view over app::AppState::instance().
    static AppState& instance();
    explicit AppState(QObject* parent = nullptr);
    explicit AppState(app::AppState& state, QObject* parent = nullptr);

    const QString& language() const { return _state.language(); }
    const QString& role() const { return _state.role(); }
    const std::optional<QString>& selectedBranchId() const { return _state.selectedBranchId(); }
    bool helpMode() const { return _state.helpMode(); }
    bool isArabic() const { return _state.isArabic(); }

    // Reads the saved state ("language", "role", "selectedBranchId", "helpMode" among
    // the rest); notifies.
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
    app::AppState& _state;
};

} // namespace core
