/*
 * Thin functions that pass the requests of the screens before the shell on to the application's
 * shared instances: the backend client, the application state, permissions, biometrics and
 * preferences. Nothing is stored here; the launch-link values live in AuthLinkIntent and are read,
 * taken or cleared from here. Backend calls are coroutines that let a failure reach the awaiting
 * screen, except signing out, leaving the demo and loading permissions, which swallow it. The
 * navigation functions take over the page they are given, whether or not it can be shown.
 */
#include "app/screens/auth/auth_gateway.h"

#include "app/app_state.h"
#include "app/auth/auth_link_intent.h"
#include "app/config/app_config.h"
#include "app/config/app_version.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/screens/auth/login_callback_relay.h"
#include "app/screens/auth/sign_in_rules.h"
#include "app/services/biometric_service.h"
#include "app/services/permission_service.h"
#include "app/state/view_context.h"
#include "app/utils/values.h"
#include "app/widgets/nav/main_nav_shell.h"
#include "platform/backend/backend_client.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>
#include <stdexcept>

namespace app::gateway {

namespace {

platform::backend::BackendClient& gatewayDb()
{
    return platform::backend::BackendClient::instance();
}

} // namespace

bool hasSession()
{
    return gatewayDb().auth().hasSession();
}
QString sessionEmail()
{
    return gatewayDb().auth().currentSession().email();
}

// There is no catch here, so whatever the client throws for a refused sign-in reaches the awaiting
// caller, which has to word it for the user.
QCoro::Task<void> signInWithPassword(const QString& email, const QString& password)
{
    co_await gatewayDb().auth().signInWithPassword(email, password);
}

QCoro::Task<QString> signUp(const QString& email, const QString& password)
{
    // The answer must stay a named local, because `user` below is a reference into it. Both
    // {"user":{"id":"u1"}} and {"id":"u1"} give "u1".
    const Json answer = co_await gatewayDb().auth().signUp(email, password);
    // A session answer carries the user inside; otherwise the answer is the user.
    const Json& user = answer.is_object() && answer.contains("user") ? answer["user"] : answer;
    co_return rowText(user, "id");
}

QCoro::Task<void> sendPasswordReset(const QString& email)
{
    // The relay is started before the request, so it is already running when the link in the mail
    // leads back to the callback address.
    LoginCallbackRelay::instance().start();
    co_await gatewayDb().auth().resetPasswordForEmail(email, QString::fromLatin1(kLoginCallbackUrl));
}

QCoro::Task<void> updatePassword(const QString& password)
{
    co_await gatewayDb().auth().updatePassword(password);
}

QCoro::Task<void> signOut()
{
    // Swallowing the failure lets a caller that awaits this carry on to its next step even when
    // the backend cannot be reached.
    try {
        co_await gatewayDb().auth().signOut();
    } catch (...) {
    }
}

QCoro::Task<void> startOAuth(const QString& provider)
{
    // The browser comes back through the relay, which hands the address to the auth
    // client; the client trades the code for a session with the verifier it stored.
    LoginCallbackRelay::instance().start();
    co_await gatewayDb().auth().signInWithOAuth(provider, QString::fromLatin1(kLoginCallbackUrl));
}

QMetaObject::Connection onSignedIn(QObject* context, std::function<void()> handler)
{
    using platform::backend::AuthEvent;
    // Other auth events, and a sign-in whose session is not valid, are dropped here. The handler
    // is copied into the lambda, so the caller's own copy may go out of scope.
    return gatewayDb().auth().subscribe(
        context, [handler](AuthEvent event, const platform::backend::Session& s) {
            if (event == AuthEvent::SignedIn && s.isValid())
                handler();
        });
}

QCoro::Task<Json> invokeFunction(const QString& name, const Json& body)
{
    co_return co_await gatewayDb().invoke(name, body);
}

QCoro::Task<Json> insertRow(const QString& table, const Json& row, bool returnRow)
{
    // With `returnRow` only the id column is asked for, so a caller must not expect the other
    // columns in the answer.
    if (returnRow)
        co_return co_await gatewayDb().from(table).insert(row).select(QStringLiteral("id")).execute();
    co_return co_await gatewayDb().from(table).insert(row).execute();
}

QCoro::Task<void> upsertRow(const QString& table, const Json& row)
{
    co_await gatewayDb().from(table).upsert(row, QStringLiteral("id")).execute();
}

// Changes every row whose `idColumn` equals `id`; with a column that is not unique, one call can
// change several rows.
QCoro::Task<void> updateRows(
    const QString& table, const Json& values, const QString& idColumn, const QString& id)
{
    co_await gatewayDb().from(table).update(values).eq(idColumn, id).execute();
}

// Empty when the application state has no result to give, so test it before handing the value to
// applyPermissions.
QCoro::Task<std::optional<Json>> bootstrap()
{
    co_return co_await AppState::instance().bootstrap();
}

void applyPermissions(const Json& bootstrapResult)
{
    PermissionService::instance().applyBootstrap(bootstrapResult);
}

QCoro::Task<void> loadPermissionsFromTables()
{
    try {
        co_await PermissionService::instance().load();
    } catch (...) {
        // The shell then shows what an unloaded permission service allows.
    }
}

void leaveDemoAndPreview()
{
    // Outside the demo nothing below runs, so the view context and the permission preview are left
    // as they are.
    if (!AppConfig::isDemo())
        return;
    // Started, not waited for: the sign-in screen opens at once.
    [](AppState* state) -> QCoro::Task<void> {
        // The state arrives as a parameter, which is copied into the coroutine frame. A capture
        // would live in the temporary lambda, which is gone while the coroutine is still
        // suspended.
        try {
            co_await state->exitDemo();
        } catch (...) {
        }
    }(&AppState::instance());
    // This may run before exitDemo has finished, since that task is not awaited.
    ViewContext::instance().exit();
    PermissionService::instance().clearPreview();
}

QCoro::Task<void> enterDemo()
{
    co_await AppState::instance().enterDemo();
}

bool isDemo()
{
    return AppConfig::isDemo();
}
void invalidateBranchCache()
{
    RefData::invalidate();
}
QString language()
{
    return AppState::instance().language();
}
void toggleLanguage()
{
    AppState::instance().toggleLanguage();
}

QMetaObject::Connection onStateChanged(QObject* context, std::function<void()> handler)
{
    // The connection has `context` as its receiver, so Qt drops it when that object is destroyed
    // and the handler cannot run on a dead screen.
    return QObject::connect(&AppState::instance(), &AppState::changed, context, [handler] { handler(); });
}

QString versionLabel()
{
    return AppVersion::label;
}

std::optional<QString> takePendingCompanyCode()
{
    // Copied before the reset, so a code is handed out once: the first call gives it, a second
    // gives nullopt until a new one is set.
    auto code = AuthLinkIntent::pendingCompanyCode;
    AuthLinkIntent::pendingCompanyCode.reset();
    return code;
}

// Leaves the code in place, so a later takePendingCompanyCode still gets it.
std::optional<QString> peekPendingCompanyCode()
{
    return AuthLinkIntent::pendingCompanyCode;
}
// Reading does not lower the flag; it stays up until clearPendingSetPassword is called.
bool pendingSetPassword()
{
    return AuthLinkIntent::pendingSetPassword;
}
void clearPendingSetPassword()
{
    AuthLinkIntent::pendingSetPassword = false;
}
void markSplashRouted()
{
    AuthLinkIntent::splashRouted = true;
}

bool biometricEnabled()
{
    return BiometricService::instance().isEnabled();
}
QCoro::Task<bool> biometricAvailable()
{
    co_return co_await BiometricService::instance().isAvailable();
}
QCoro::Task<bool> biometricAuthenticate(const QString& reason)
{
    co_return co_await BiometricService::instance().authenticate(reason);
}
QCoro::Task<QString> biometricLabel()
{
    co_return co_await BiometricService::instance().biometricLabel();
}
QCoro::Task<bool> biometricIsFace()
{
    co_return co_await BiometricService::instance().hasFaceId();
}

QString preference(const QString& key)
{
    // A key that was never set and one stored as empty text both come back as an empty string, so
    // callers cannot tell them apart.
    return platform::prefs().getString(key).value_or(QString());
}
void setPreference(const QString& key, const QString& value)
{
    platform::prefs().setString(key, value);
}
void removePreference(const QString& key)
{
    platform::prefs().remove(key);
}

QString tr(const QString& english)
{
    // The qualifier is needed: a plain tr here would name this very function and recurse without
    // end.
    return app::tr(english);
}

// The page belongs to this call from here on. Without a navigator around `from` it is deleted at
// once, so the caller must not touch it afterwards unless it knows it was shown.
void push(QWidget* from, QWidget* page)
{
    if (auto* nav = platform::ui::Navigator::of(from))
        nav->push(page);
    else
        delete page;
}

void replace(QWidget* from, QWidget* page)
{
    if (auto* nav = platform::ui::Navigator::of(from))
        nav->replace(page);
    else
        delete page;
}

void replaceRoot(QWidget* page)
{
    // Needs no widget of the caller, unlike push and replace. The cast gives null when the key
    // holds no navigator, and the page is then deleted.
    auto* nav = qobject_cast<platform::ui::Navigator*>(AuthLinkIntent::navigatorKey.data());
    if (nav)
        nav->replace(page);
    else
        delete page;
}

void pop(QWidget* from)
{
    platform::ui::Navigator::popFrom(from);
}

QWidget* makeShell()
{
    auto* shell = new MainNavShell;
    // Built anew (after a switch of language or theme) on the page it showed.
    platform::ui::Navigator::setRenewal(shell, [old = QPointer<MainNavShell>(shell)] {
        // Going through makeShell registers a renewal on the new shell too, so the next switch
        // works the same way. The cast holds because makeShell builds nothing but a MainNavShell.
        auto* fresh = static_cast<MainNavShell*>(makeShell());
        // `old` turns null if the earlier shell was destroyed first; the new one then stays on its
        // starting page.
        if (old && old->currentPage() != fresh->currentPage())
            fresh->selectPage(old->currentPage());
        return fresh;
    });
    return shell;
}

void showSnack(QWidget* anchor, const QString& text, const QColor& background)
{
    platform::ui::showSnackBar(anchor, text, background);
}

} // namespace app::gateway
