#include "app/screens/auth/auth_gateway.h"

#include "app/app_state.h"
#include "app/auth/auth_link_intent.h"
#include "app/config/app_config.h"
#include "app/config/app_version.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/services/permission_service.h"
#include "app/state/view_context.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QStackedWidget>
#include <QWidget>
#include <stdexcept>

// Stand-ins remain for the backend client (auth, functions, tables) and biometrics.

namespace app::gateway {

namespace {

[[noreturn]] void notWired()
{
    throw std::runtime_error("The backend is not configured.");
}

} // namespace

bool hasSession() { return false; }
QString sessionEmail() { return {}; }
QCoro::Task<void> signInWithPassword(const QString&, const QString&) { notWired(); co_return; }
QCoro::Task<QString> signUp(const QString&, const QString&) { notWired(); co_return QString(); }
QCoro::Task<void> sendPasswordReset(const QString&) { notWired(); co_return; }
QCoro::Task<void> updatePassword(const QString&) { notWired(); co_return; }
QCoro::Task<void> signOut() { co_return; }
QCoro::Task<void> startOAuth(const QString&) { notWired(); co_return; }
QMetaObject::Connection onSignedIn(QObject*, std::function<void()>) { return {}; }

QCoro::Task<Json> invokeFunction(const QString&, const Json&) { notWired(); co_return Json(); }
QCoro::Task<Json> insertRow(const QString&, const Json&, bool) { notWired(); co_return Json(); }
QCoro::Task<void> upsertRow(const QString&, const Json&) { notWired(); co_return; }
QCoro::Task<void> updateRows(const QString&, const Json&, const QString&, const QString&) { notWired(); co_return; }

QCoro::Task<std::optional<Json>> bootstrap() { co_return std::nullopt; }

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
    if (!AppConfig::isDemo())
        return;
    // Started, not waited for: the sign-in screen opens at once.
    [](AppState* state) -> QCoro::Task<void> {
        try {
            co_await state->exitDemo();
        } catch (...) {
        }
    }(&AppState::instance());
    ViewContext::instance().exit();
    PermissionService::instance().clearPreview();
}

QCoro::Task<void> enterDemo()
{
    co_await AppState::instance().enterDemo();
}

bool isDemo() { return AppConfig::isDemo(); }
void invalidateBranchCache() { RefData::invalidate(); }
QString language() { return AppState::instance().language(); }
void toggleLanguage() { AppState::instance().toggleLanguage(); }

QMetaObject::Connection onStateChanged(QObject* context, std::function<void()> handler)
{
    return QObject::connect(&AppState::instance(), &AppState::changed, context, [handler] { handler(); });
}

QString versionLabel() { return AppVersion::label; }

std::optional<QString> takePendingCompanyCode()
{
    auto code = AuthLinkIntent::pendingCompanyCode;
    AuthLinkIntent::pendingCompanyCode.reset();
    return code;
}

std::optional<QString> peekPendingCompanyCode() { return AuthLinkIntent::pendingCompanyCode; }
bool pendingSetPassword() { return AuthLinkIntent::pendingSetPassword; }
void clearPendingSetPassword() { AuthLinkIntent::pendingSetPassword = false; }
void markSplashRouted() { AuthLinkIntent::splashRouted = true; }

bool biometricEnabled() { return false; }
QCoro::Task<bool> biometricAvailable() { co_return false; }
QCoro::Task<bool> biometricAuthenticate(const QString&) { co_return false; }
QCoro::Task<QString> biometricLabel() { co_return QStringLiteral("Biometric"); }
QCoro::Task<bool> biometricIsFace() { co_return false; }

QString preference(const QString& key) { return platform::prefs().getString(key).value_or(QString()); }
void setPreference(const QString& key, const QString& value) { platform::prefs().setString(key, value); }
void removePreference(const QString& key) { platform::prefs().remove(key); }

QString tr(const QString& english) { return app::tr(english); }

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
    auto* w = new QLabel(QStringLiteral("Quillora ERP"));
    w->setAlignment(Qt::AlignCenter);
    return w;
}

void showSnack(QWidget* anchor, const QString& text, const QColor& background)
{
    platform::ui::showSnackBar(anchor, text, background);
}

} // namespace app::gateway
