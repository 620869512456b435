/*
 * Turns failures, typed fields and the bootstrap result of a sign-in into messages or plain
 * values, without sending a request itself. Input checks return a message, or nothing when the
 * input may be sent. Failures are sorted by exception type first and by wording only when the type
 * says nothing. The bootstrap reader is the step that throws, so its caller gets either a filled
 * workspace or a SignInFailure.
 */
#include "app/screens/auth/sign_in_rules.h"

#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "platform/http/http_transport.h"

#include <QStringList>

namespace app {

QString withoutExceptionPrefix(const QString& text)
{
    // The search covers the whole text, not just its start: "Login: Exception: bad" becomes
    // "Login: bad". A second prefix stays in place.
    static const QString prefix = QStringLiteral("Exception: ");
    const int at = text.indexOf(prefix);
    if (at < 0)
        return text;
    QString out = text;
    out.remove(at, prefix.size());
    return out;
}

QString failureText(const std::exception& failure)
{
    return withoutExceptionPrefix(QString::fromUtf8(failure.what()));
}

bool looksOffline(const QString& failureText)
{
    // Marks must be written in lower case, because the text is lowered before the comparison; a
    // mark with a capital would never match.
    static const QStringList marks = {
        QStringLiteral("socketexception"),
        QStringLiteral("failed host lookup"),
        QStringLiteral("network is unreachable"),
        QStringLiteral("connection refused"),
        QStringLiteral("connection reset"),
        QStringLiteral("clientexception"),
    };
    const QString lower = failureText.toLower();
    for (const QString& m : marks) {
        if (lower.contains(m))
            return true;
    }
    return false;
}

std::optional<QString> timeOutText(const std::exception& failure)
{
    // The cast gives null for any other exception type, so the stage is read only from a real
    // NetworkError.
    const auto* network = dynamic_cast<const platform::http::NetworkError*>(&failure);
    if (!network || network->stage() != platform::http::NetworkError::Stage::TimedOut)
        return std::nullopt;
    FailureFacts facts;
    facts.kind = FailureFacts::Kind::network;
    facts.timedOut = true;
    return friendlyError(facts);
}

bool looksOffline(const std::exception& failure)
{
    // This test must come first: a time-out is a NetworkError too, and the cast below would report
    // it as offline.
    if (timeOutText(failure))
        return false;
    if (dynamic_cast<const platform::http::NetworkError*>(&failure))
        return true;
    return looksOffline(QString::fromUtf8(failure.what()));
}

SignInMessage& SignInMessage::then(const QString& english)
{
    _parts.push_back({ english, true });
    return *this;
}

SignInMessage& SignInMessage::thenVerbatim(const QString& text)
{
    _parts.push_back({ text, false });
    return *this;
}

QString SignInMessage::shown(const std::function<QString(const QString&)>& tr) const
{
    QString out;
    // Parts are joined with nothing between them, so spaces and line breaks have to be parts
    // themselves or belong to one.
    for (const Part& part : _parts)
        out += part.translate ? tr(part.text) : part.text;
    return out;
}

std::optional<SignInMessage> noBackendNotice(
    const QUrl& backendAddress, const QString& settingsFile, const QString& configuredText)
{
    if (!backendAddress.isEmpty())
        return std::nullopt;
    // A setting of blanks alone counts as not set and falls through to the second notice. The file
    // path is a verbatim part, which keeps the translated sentence a fixed lookup key.
    if (!configuredText.trimmed().isEmpty())
        return SignInMessage::translated(QStringLiteral("The backend address (backend/url in the settings file) was refused: it must start with https://, or with http:// only for a backend on this computer (localhost)."))
            .thenVerbatim(QStringLiteral("\n") + settingsFile);
    return SignInMessage::translated(QStringLiteral("No backend is set up for signing in."))
        .thenVerbatim(QStringLiteral(" "))
        .then(QStringLiteral("Put its address and public key (backend/url and backend/anon_key) in the settings file, or explore the demo:"))
        .thenVerbatim(QStringLiteral("\n") + settingsFile);
}

bool isPlausibleEmail(const QString& trimmedEmail)
{
    return !trimmedEmail.isEmpty() && trimmedEmail.contains(QLatin1Char('@'));
}

SignInCredentials signInCredentials(const QString& emailField, const QString& passwordField)
{
    return { emailField.trimmed(), passwordField };
}

std::optional<QString> signInInputError(const SignInCredentials& c)
{
    // The e-mail is judged first, so with both fields wrong only its message appears. A password
    // of spaces passes, since it is not trimmed.
    if (!isPlausibleEmail(c.email))
        return QStringLiteral("Enter a valid email address");
    if (c.password.isEmpty())
        return QStringLiteral("Enter your password");
    return std::nullopt;
}

SignedInWorkspace workspaceFromBootstrap(const std::optional<Json>& result)
{
    // The checks run from outside in, because each one makes the next read possible: a result,
    // then its tenant id, then the tenant record.
    if (!result || result->is_null())
        throw SignInFailure(kNoWorkspaceLoaded);
    const QString tenantId = rowText(*result, "tenant_id");
    if (tenantId.isEmpty())
        throw SignInFailure(kNoWorkspaceLinked);
    const Json& tenant = rowField(*result, "tenant");
    if (!tenant.is_object())
        throw SignInFailure(kWorkspaceNotFound);
    SignedInWorkspace w;
    w.tenantId = tenantId;
    w.tenantName = rowText(tenant, "name");
    const Json& done = rowField(tenant, "onboarding_completed");
    // A missing or non-boolean flag counts as completed; only an explicit false marks onboarding
    // as still open.
    w.onboardingCompleted = done.is_boolean() ? done.get<bool>() : true;
    return w;
}

std::optional<QString> signupInputError(
    const QString& restaurantName, const QString& email, const QString& password)
{
    if (restaurantName.trimmed().isEmpty() || email.trimmed().isEmpty() || password.trimmed().isEmpty())
        return QStringLiteral("Please fill in all fields");
    return std::nullopt;
}

std::optional<QString> newPasswordError(const QString& password, const QString& repeat)
{
    // Counts Unicode code points rather than UTF-16 units: four emoji outside the basic plane have
    // a QString size of 8 but count as 4 here, and are refused.
    if (password.toUcs4().size() < 8)
        return QStringLiteral("Use at least 8 characters.");
    if (password != repeat)
        return QStringLiteral("The two passwords do not match.");
    return std::nullopt;
}

} // namespace app
