#pragma once

// The failures the backend client throws. Each kind is its own type so the error
// wording can tell them apart; what() is the text a screen may show. A failure with
// no answer at all stays platform::http::NetworkError with the platform's wording.

#include "platform/core/json.h"

#include <QByteArray>
#include <QString>
#include <exception>

namespace platform::backend {

class BackendError : public std::exception {
public:
    const char* what() const noexcept override { return _utf8.constData(); }
    // The text form (what() as a QString).
    QString text() const { return QString::fromUtf8(_utf8); }
    // HTTP status of the answer; 0 when the failure arose in the client.
    int status() const { return _status; }

protected:
    BackendError(const QString& text, int status)
        : _utf8(text.toUtf8())
        , _status(status)
    {
    }

private:
    QByteArray _utf8;
    int _status;
};

// Any failure of the auth service (wrong password, expired link, a refused OAuth
// callback). The text form is the message.
class AuthError : public BackendError {
public:
    explicit AuthError(QString message, int status = 0, QString code = {})
        : BackendError(message, status)
        , _message(std::move(message))
        , _code(std::move(code))
    {
    }
    const QString& message() const { return _message; }
    // The service's error code ("invalid_credentials", ...), when it gave one.
    const QString& code() const { return _code; }

private:
    QString _message;
    QString _code;
};

// A failed table read or write or database function: the database's error code
// ("42501", "23505", "PGRST116", ...), message, details and hint. The text form is
// the message.
class DatabaseError : public BackendError {
public:
    DatabaseError(QString code, QString message, QString details = {}, QString hint = {}, int status = 0)
        : BackendError(message, status)
        , _code(std::move(code))
        , _message(std::move(message))
        , _details(std::move(details))
        , _hint(std::move(hint))
    {
    }
    const QString& code() const { return _code; }
    const QString& message() const { return _message; }
    const QString& details() const { return _details; }
    const QString& hint() const { return _hint; }

    // Reads the REST error body ({"code","message","details","hint"}); a body that is
    // not such an object gives its text (or the reason phrase) as the message.
    static DatabaseError fromResponse(int status, const QByteArray& reasonPhrase, const QByteArray& body);

private:
    QString _code, _message, _details, _hint;
};

// A failed storage call (upload, link, listing, removal). The text form is the message.
class StorageError : public BackendError {
public:
    explicit StorageError(QString message, int status = 0, QString error = {})
        : BackendError(message, status)
        , _message(std::move(message))
        , _error(std::move(error))
    {
    }
    const QString& message() const { return _message; }
    // The storage service's short error name ("Duplicate", "not_found", ...), if any.
    const QString& error() const { return _error; }

    // The status is the body's "statusCode" (text or number) when it names one.
    static StorageError fromResponse(int status, const QByteArray& reasonPhrase, const QByteArray& body);

private:
    QString _message;
    QString _error;
};

// An edge function that answered with a failure status. details() is its answer as
// JSON (an object when the function answered one, else the body text as a JSON
// string, null for no body); the text form is the answer's "error" text when it has
// one, else "The server could not complete that request.".
class FunctionError : public BackendError {
public:
    FunctionError(int status, QByteArray reasonPhrase, Json details);
    const Json& details() const { return _details; }
    const QByteArray& reasonPhrase() const { return _reason; }
    // The non-null "error" value of an object answer as text; empty otherwise.
    QString errorText() const;

private:
    QByteArray _reason;
    Json _details;
};

// An insert whose answer did not arrive whole or could not be read (cut off, timed
// out, unreadable) and whose rows a look-up by their ids could not find: whether it
// was stored is not known. Its rows carry client-made ids whose repeat the backend
// ignores, so sending them again cannot make a second copy; the text form says both.
class InsertOutcomeUnknown : public BackendError {
public:
    enum class Cause { TimedOut, AnswerCut, Unreadable };
    explicit InsertOutcomeUnknown(Cause cause)
        : BackendError(wording(cause), 0)
        , _cause(cause)
    {
    }
    Cause cause() const { return _cause; }
    static QString wording(Cause cause)
    {
        return cause == Cause::TimedOut
            ? QStringLiteral("The server did not answer in time, so it is not known whether this was saved. "
                             "Trying again will not save it twice.")
            : QStringLiteral("The server's answer was cut off or could not be read, so it is not known "
                             "whether this was saved. Trying again will not save it twice.");
    }

private:
    Cause _cause;
};

} // namespace platform::backend
