#pragma once

// Rules of the sign-in road shared by the sign-in screen, its sheets, the sign-up and
// the set-password screen: how a failure reads, when it means "offline", what the
// entered credentials must look like and what a bootstrap result must hold before the
// shell may open.

#include "app/utils/json.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace app {

// The auth redirect address: Google sign-in and password-reset links come back here.
inline constexpr const char* kLoginCallbackUrl = "app.quillora.erp://login-callback";

// The text with its first "Exception: " removed.
QString withoutExceptionPrefix(const QString& text);
// A failure's own text, its first "Exception: " removed.
QString failureText(const std::exception& failure);

// Whether a failure text reads as lost connectivity.
bool looksOffline(const QString& failureText);
// The same for a failure: a request that got no answer at all is offline whatever
// its wording; otherwise the text decides. A time-out is not: the server was reached
// and did not answer in time.
bool looksOffline(const std::exception& failure);
// The program's time-out wording when the failure is a time-out, else nothing.
std::optional<QString> timeOutText(const std::exception& failure);

// A banner text kept in parts, so that it reads again in the other language when the
// language changes: each part is looked up when the text is shown, except a verbatim
// part (a failure's own words, a file path), which is shown as it is.
class SignInMessage {
public:
    SignInMessage() = default;
    static SignInMessage translated(const QString& english) { return SignInMessage().then(english); }
    static SignInMessage verbatim(const QString& text) { return SignInMessage().thenVerbatim(text); }
    SignInMessage& then(const QString& english);
    SignInMessage& thenVerbatim(const QString& text);

    bool isEmpty() const { return _parts.isEmpty(); }
    // The text in the language of `tr`.
    QString shown(const std::function<QString(const QString&)>& tr) const;
    bool operator==(const SignInMessage&) const = default;

private:
    struct Part {
        QString text;
        bool translate = true;
        bool operator==(const Part&) const = default;
    };
    QList<Part> _parts;
};

// What a sign-in says instead of trying when no backend address is configured: that
// none is set up, the settings file to put it in and its keys. Nothing when an
// address is configured. When the setting holds an address the client refused
// (`configuredText` not empty: plain http to another computer, or no web address), it
// says so and names the setting.
std::optional<SignInMessage> noBackendNotice(
    const QUrl& backendAddress, const QString& settingsFile, const QString& configuredText = {});

// An e-mail address as entered: trimmed, then usable when not empty and holding "@".
bool isPlausibleEmail(const QString& trimmedEmail);

// The credentials of a password sign-in. The e-mail is trimmed; the password is kept
// exactly as typed (a password may begin or end with spaces).
struct SignInCredentials {
    QString email;
    QString password;
};
SignInCredentials signInCredentials(const QString& emailField, const QString& passwordField);
// The message (English) of a sign-in the screen must not send, or nothing.
std::optional<QString> signInInputError(const SignInCredentials& c);

// A message failure raised by the finishing step of a sign-in; the banner shows the
// message alone.
class SignInFailure : public std::runtime_error {
public:
    explicit SignInFailure(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

inline const QString kNoWorkspaceLoaded
    = QStringLiteral("Could not load your workspace. Check your connection and try again.");
inline const QString kNoWorkspaceLinked
    = QStringLiteral("Account is not linked to a workspace. Contact your administrator.");
inline const QString kWorkspaceNotFound = QStringLiteral("Workspace not found. Contact your administrator.");

// What a sign-in leads into, read from the session bootstrap result.
struct SignedInWorkspace {
    QString tenantId;
    QString tenantName;
    bool onboardingCompleted = true;
};
// Throws SignInFailure with one of the three workspace messages when the result is
// missing, names no tenant id or carries no tenant record.
SignedInWorkspace workspaceFromBootstrap(const std::optional<Json>& result);

// Company sign-up: "Please fill in all fields" when a field is blank, else nothing.
std::optional<QString> signupInputError(
    const QString& restaurantName, const QString& email, const QString& password);

// Setting a password: "Use at least 8 characters." or "The two passwords do not
// match." (English), else nothing. Both texts are taken exactly as typed.
std::optional<QString> newPasswordError(const QString& password, const QString& repeat);

} // namespace app
