/*
 * Puts a QObject face on the shared application state: the setters pass straight through, and the
 * state's change signal is sent on as this object's own. An auth event with a valid session starts
 * a profile read, whose name and role go through applyProfile into the preferences and the state.
 * That path and applyBootstrap write the role field directly, so they call notify themselves.
 */
#include "app/core/app_state.h"

#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/prefs/preference_store.h"

namespace core {

using Keys = app::AppState::Keys;

AppState& AppState::instance()
{
    // Allocated on first use and not deleted here, so references handed out stay good until the
    // process ends.
    static AppState* state = new AppState(app::AppState::instance());
    return *state;
}

AppState::AppState(QObject* parent)
    : AppState(app::AppState::instance(), parent)
{
}

AppState::AppState(app::AppState& state, QObject* parent)
    : QObject(parent)
    , _state(state)
{
    connect(&_state, &app::AppState::changed, this, &AppState::changed);
}

void AppState::loadLocal()
{
    _state.loadLocal();
}

void AppState::setLanguage(const QString& code)
{
    _state.setLanguage(code);
}

void AppState::setHelpMode(bool on)
{
    _state.setHelpMode(on);
}

void AppState::applyBootstrap(const QList<app::BranchEntry>&, const QString&, const QString& role)
{
    // An empty role leaves the current one in place, yet listeners are still notified.
    if (!role.isEmpty())
        _state._role = role;
    _state.notify();
}

void AppState::subscribeToAuth(platform::backend::AuthClient& auth)
{
    auth.subscribe(this, [this](platform::backend::AuthEvent, const platform::backend::Session& session) {
        if (session.isValid())
            loadProfile(); // never fails
    });
}

QCoro::Task<void> AppState::loadProfile()
{
    auto& auth = platform::backend::BackendClient::instance().auth();
    if (!auth.hasSession())
        co_return;
    // Copied before the wait, because the session can change while the request is out.
    const QString userId = auth.currentSession().userId();
    const QString email = auth.currentSession().email();
    try {
        const app::Json row = co_await platform::backend::BackendClient::instance()
                                  .from(QStringLiteral("profiles"))
                                  .select(QStringLiteral("name, role"))
                                  .eq(QStringLiteral("id"), userId)
                                  .maybeSingle()
                                  .execute();
        // Signing out or switching user during the read drops the row, so one user's role is not
        // given to another.
        auto& now = platform::backend::BackendClient::instance().auth();
        if (!now.hasSession() || now.currentSession().userId() != userId)
            co_return;
        QString role = app::rowText(row, "role").trimmed();
        if (role.isEmpty())
            role = _state.role();
        QString name = app::rowText(row, "name").trimmed();
        if (name.isEmpty())
            name = app::nameFromEmail(email);
        applyProfile(name, role);
    } catch (...) {
    }
}

// An empty name keeps the saved one, but an empty role is stored as it is; loadProfile therefore
// falls back to the current role first.
void AppState::applyProfile(const QString& name, const QString& role)
{
    auto& s = platform::prefs();
    if (!name.isEmpty())
        s.setString(Keys::ownerName, name);
    _state._role = role;
    s.setString(Keys::role, role);
    _state.notify();
}

} // namespace core
