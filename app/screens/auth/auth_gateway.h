#pragma once

// Everything the screens before the shell ask of the rest of the application, in one
// place: the auth session, the edge functions and tables they use, the session state,
// permissions, biometrics, preferences, navigation and snack bars. The screens call
// only these, so tests can drive them with the loopback servers and the demo backend.

#include "app/utils/json.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <qcorotask.h>

class QWidget;

namespace app::gateway {

// ---- auth session
bool hasSession();
// The e-mail of the signed-in user; empty without a session or address.
QString sessionEmail();
QCoro::Task<void> signInWithPassword(const QString& email, const QString& password);
// Registers an account; the new user's id (empty when the answer carries none).
QCoro::Task<QString> signUp(const QString& email, const QString& password);
QCoro::Task<void> sendPasswordReset(const QString& email);
QCoro::Task<void> updatePassword(const QString& password);
// Signs out; failures are swallowed.
QCoro::Task<void> signOut();
// Opens the provider's sign-in page in the browser (PKCE and state).
QCoro::Task<void> startOAuth(const QString& provider);
// Calls `handler` once for each signed-in event with a session while `context` lives;
// disconnect the returned connection to stop.
QMetaObject::Connection onSignedIn(QObject* context, std::function<void()> handler);

// ---- backend data
// One call of an edge function; throws on a failed call.
QCoro::Task<Json> invokeFunction(const QString& name, const Json& body);
// Inserts one row and gives it back.
QCoro::Task<Json> insertRow(const QString& table, const Json& row, bool returnRow);
QCoro::Task<void> upsertRow(const QString& table, const Json& row);
QCoro::Task<void> updateRows(const QString& table, const Json& values, const QString& idColumn, const QString& id);

// ---- session state and permissions
QCoro::Task<std::optional<Json>> bootstrap();
void applyPermissions(const Json& bootstrapResult);
QCoro::Task<void> loadPermissionsFromTables();
void leaveDemoAndPreview();
QCoro::Task<void> enterDemo();
bool isDemo();
void invalidateBranchCache();
QString language();
void toggleLanguage();
// Connects `handler` to every change of the application state.
QMetaObject::Connection onStateChanged(QObject* context, std::function<void()> handler);
QString versionLabel();

// ---- launch link
std::optional<QString> takePendingCompanyCode();
std::optional<QString> peekPendingCompanyCode();
bool pendingSetPassword();
void clearPendingSetPassword();
void markSplashRouted();

// ---- biometrics
bool biometricEnabled();
QCoro::Task<bool> biometricAvailable();
QCoro::Task<bool> biometricAuthenticate(const QString& reason);
QCoro::Task<QString> biometricLabel();
QCoro::Task<bool> biometricIsFace();

// ---- preferences
QString preference(const QString& key);
void setPreference(const QString& key, const QString& value);
void removePreference(const QString& key);

// ---- translation
QString tr(const QString& english);

// ---- navigation
void push(QWidget* from, QWidget* page);
void replace(QWidget* from, QWidget* page);
// Replaces the shown screen of the root with `page`.
void replaceRoot(QWidget* page);
void pop(QWidget* from);
// The signed-in shell.
QWidget* makeShell();
void showSnack(QWidget* anchor, const QString& text, const QColor& background);

} // namespace app::gateway
