#include "app/core/app_state.h"

#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/prefs/preference_store.h"

namespace core {

using Keys = app::AppState::Keys;

AppState& AppState::instance()
{
    static AppState* state = new AppState;
    return *state;
}

AppState::AppState(QObject* parent)
    : QObject(parent)
{
}

void AppState::loadLocal()
{
    auto& s = platform::prefs();
    if (s.getBool(Keys::demoMode).value_or(true))
        s.setBool(Keys::demoMode, false);
    _language = s.getString(Keys::language).value_or(QStringLiteral("en"));
    _role = s.getString(Keys::role).value_or(QStringLiteral("owner"));
    _selectedBranchId = s.getString(Keys::selectedBranchId);
    _helpMode = s.getBool(Keys::helpMode).value_or(true);
    emit changed();
}

void AppState::setLanguage(const QString& code)
{
    _language = code;
    platform::prefs().setString(Keys::language, code);
    emit changed();
}

void AppState::setHelpMode(bool on)
{
    _helpMode = on;
    platform::prefs().setBool(Keys::helpMode, on);
    emit changed();
}

void AppState::applyBootstrap(const QList<app::BranchEntry>&, const QString&, const QString& role)
{
    if (!role.isEmpty())
        _role = role;
    emit changed();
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
    const QString userId = auth.currentSession().userId();
    const QString email = auth.currentSession().email();
    try {
        const app::Json row = co_await platform::backend::BackendClient::instance()
                                  .from(QStringLiteral("profiles"))
                                  .select(QStringLiteral("name, role"))
                                  .eq(QStringLiteral("id"), userId)
                                  .maybeSingle()
                                  .execute();
        auto& now = platform::backend::BackendClient::instance().auth();
        if (!now.hasSession() || now.currentSession().userId() != userId)
            co_return;
        QString role = app::text(row, "role").trimmed();
        if (role.isEmpty())
            role = _role;
        QString name = app::text(row, "name").trimmed();
        if (name.isEmpty())
            name = app::nameFromEmail(email);
        applyProfile(name, role);
    } catch (...) {
    }
}

void AppState::applyProfile(const QString& name, const QString& role)
{
    auto& s = platform::prefs();
    if (!name.isEmpty())
        s.setString(Keys::ownerName, name);
    _role = role;
    s.setString(Keys::role, role);
    emit changed();
}

} // namespace core
