/*
 * Builds the typed errors from failed answers. errorBodyJson reads the body and jsonFieldText
 * picks its fields, giving an empty text for what is absent, so each choice can fall back on the
 * next. The database and storage errors share errorMessage, while FunctionError takes details that
 * its caller has already parsed.
 */
#include "platform/backend/backend_errors.h"

#include "platform/backend/json_body.h"
#include "platform/core/utf8.h"

namespace platform::backend {

namespace {

// The message of an error answer: its "message", else its "error", else the body
// text, else the reason phrase.
QString errorMessage(int status, const QByteArray& reasonPhrase, const Json& parsed)
{
    QString message = jsonFieldText(parsed, "message");
    if (message.isEmpty())
        message = jsonFieldText(parsed, "error");
    if (message.isEmpty() && parsed.is_string())
        message = fromUtf8(parsed.get_ref<const std::string&>());
    if (message.isEmpty() && !reasonPhrase.isEmpty())
        message = QString::fromUtf8(reasonPhrase);
    // The last resort keeps the message from being empty: a bare 502 gives "Request failed with
    // status 502".
    if (message.isEmpty())
        message = QStringLiteral("Request failed with status %1").arg(status);
    return message;
}

QString functionErrorWording(const Json& details)
{
    const QString text = jsonFieldText(details, "error");
    return text.isEmpty() ? QStringLiteral("The server could not complete that request.") : text;
}

} // namespace

DatabaseError DatabaseError::fromResponse(int status, const QByteArray& reasonPhrase, const QByteArray& body)
{
    const Json parsed = errorBodyJson(body);
    QString code = jsonFieldText(parsed, "code");
    // Without a code in the body the HTTP status stands in, such as "503", so code() is not empty.
    if (code.isEmpty())
        code = QString::number(status);
    return DatabaseError(code, errorMessage(status, reasonPhrase, parsed), jsonFieldText(parsed, "details"),
        jsonFieldText(parsed, "hint"), status);
}

StorageError StorageError::fromResponse(int status, const QByteArray& reasonPhrase, const QByteArray& body)
{
    const Json parsed = errorBodyJson(body);
    // The storage service names the real status in its body ("404" or 404), often
    // behind a plain 400.
    bool ok = false;
    // "404" and 404 both read as 404 and replace a plain 400; an absent field, a word or a number
    // outside 100 to 599 keeps the HTTP status.
    const int named = jsonFieldText(parsed, "statusCode").trimmed().toInt(&ok);
    const int effective = ok && named >= 100 && named <= 599 ? named : status;
    return StorageError(
        errorMessage(effective, reasonPhrase, parsed), effective, jsonFieldText(parsed, "error"));
}

// The base class is initialised before the members, so the wording is read from details before it
// is moved into _details.
FunctionError::FunctionError(int status, QByteArray reasonPhrase, Json details)
    : BackendError(functionErrorWording(details), status)
    , _reason(std::move(reasonPhrase))
    , _details(std::move(details))
{
}

QString FunctionError::errorText() const
{
    return jsonFieldText(_details, "error");
}

} // namespace platform::backend
