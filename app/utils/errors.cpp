#include "app/utils/errors.h"

#include "app/state/preview_write_lock.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "platform/backend/backend_errors.h"
#include "platform/http/http_transport.h"

namespace app {

namespace {

const QString kOffline = QStringLiteral("No internet connection. Check your network and try again.");
const QString kTimedOut = QStringLiteral("The server did not answer in time. Try again in a moment.");
const QString kLateWrite = QStringLiteral(
    "The server did not answer in time, so it is not known whether this went through. Check before trying again.");
const QString kAnswerTooLarge = QStringLiteral("The server's answer is too large to read.");
const QString kCutWrite = QStringLiteral(
    "The server's answer was cut off, so it is not known whether this went through. Check before trying again.");

bool namesNetworkCause(const QString& text)
{
    static const char* const causes[] = { "SocketException", "ClientException", "Failed host lookup",
        "XMLHttpRequest", "Connection refused", "Network is unreachable" };
    for (const char* c : causes)
        if (text.contains(QLatin1String(c)))
            return true;
    return false;
}

} // namespace

QString friendlyError(const FailureFacts& f)
{
    using Kind = FailureFacts::Kind;
    if (f.outcomeUnknown)
        return f.retrySafe || f.worded ? f.text : f.timedOut ? kLateWrite : kCutWrite;
    if (f.timedOut)
        return kTimedOut;
    if (f.kind == Kind::network || namesNetworkCause(f.text))
        return kOffline;
    if (f.kind == Kind::auth)
        return f.text.contains(QLatin1String("Invalid login credentials"))
            ? QStringLiteral("Wrong email or password.")
            : f.message;
    if (f.text.contains(QLatin1String("Preview mode is read-only")))
        return PreviewWriteLock::kMessage;
    if (f.kind == Kind::database) {
        if (f.code == QLatin1String("42501") || f.message.contains(QLatin1String("row-level security")))
            return QStringLiteral("You don't have permission to do that.");
        if (f.code == QLatin1String("23505"))
            return QStringLiteral("That record already exists.");
        return QStringLiteral("Could not save: ") + f.message;
    }
    if (f.kind == Kind::storage)
        return QStringLiteral("Could not upload the file: ") + f.message;
    if (f.kind == Kind::function) {
        const Json& error = field(f.details, "error");
        if (f.details.is_object() && !error.is_null())
            return toText(error);
        return QStringLiteral("The server could not complete that request.");
    }
    QString out = f.text;
    const qsizetype at = out.indexOf(QLatin1String("Exception: "));
    if (at >= 0)
        out.remove(at, 11);
    return out;
}

FailureFacts failureFacts(const std::exception_ptr& failure)
{
    using Kind = FailureFacts::Kind;
    FailureFacts f;
    if (!failure)
        return f;
    try {
        std::rethrow_exception(failure);
    } catch (const platform::backend::InsertOutcomeUnknown& e) {
        f.kind = Kind::network;
        f.text = e.text();
        f.timedOut = e.cause() == platform::backend::InsertOutcomeUnknown::Cause::TimedOut;
        f.outcomeUnknown = true;
        f.retrySafe = true;
    } catch (const WriteStepsUnknown& e) {
        f.kind = Kind::network;
        f.text = e.text();
        f.timedOut = e.timedOut();
        f.outcomeUnknown = true;
        f.worded = true;
    } catch (const platform::http::AnswerTooLarge&) {
        f.text = kAnswerTooLarge;
    } catch (const platform::http::NetworkError& e) {
        f.kind = Kind::network;
        f.text = e.message();
        f.timedOut = e.stage() == platform::http::NetworkError::Stage::TimedOut;
        f.outcomeUnknown = e.outcomeUnknown();
    } catch (const platform::backend::AuthError& e) {
        f.kind = Kind::auth;
        f.text = e.text();
        f.message = e.message();
    } catch (const platform::backend::DatabaseError& e) {
        f.kind = Kind::database;
        f.text = e.text();
        f.message = e.message();
        f.code = e.code();
    } catch (const platform::backend::StorageError& e) {
        f.kind = Kind::storage;
        f.text = e.text();
        f.message = e.message();
    } catch (const platform::backend::FunctionError& e) {
        f.kind = Kind::function;
        f.text = e.text();
        f.details = e.details();
    } catch (const std::exception& e) {
        f.text = QString::fromUtf8(e.what());
    } catch (...) {
        f.text = QStringLiteral("Unknown error");
    }
    return f;
}

QString friendlyError(const std::exception_ptr& failure)
{
    return friendlyError(failureFacts(failure));
}

QString failureOwnText(const std::exception_ptr& failure)
{
    const FailureFacts facts = failureFacts(failure);
    // A write whose answer was lost has no text of its own to show: only that its
    // outcome is not known.
    if (facts.outcomeUnknown)
        return friendlyError(facts);
    return facts.message.isEmpty() ? facts.text : facts.message;
}

} // namespace app
