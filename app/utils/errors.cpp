/*
 * Turns a caught exception into the sentence shown to the user, in English or Arabic. failureFacts
 * sorts the exception into a FailureFacts record, englishWording picks a sentence from it by
 * ordered rules, and arabicWording translates that choice or falls back to a general sentence for
 * the kind of failure. friendlyError adds the record's `left` text, and failureLine puts a lead in
 * front.
 */
#include "app/utils/errors.h"

#include "app/l10n/translations.h"
#include "app/utils/format.h"
#include "app/utils/preview_wording.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "platform/backend/backend_errors.h"
#include "platform/http/http_transport.h"

#include <optional>

namespace app {

namespace {

const QString kOffline = QStringLiteral("No internet connection. Check your network and try again.");
const QString kTimedOut = QStringLiteral("The server did not answer in time. Try again in a moment.");
const QString kLateWrite = QStringLiteral(
    "The server did not answer in time, so it is not known whether this went through. Check before trying again.");
const QString kAnswerTooLarge = QStringLiteral("The server's answer is too large to read.");
const QString kCutWrite = QStringLiteral(
    "The server's answer was cut off, so it is not known whether this went through. Check before trying again.");

// A case-sensitive search of the error text, so a connection failure that arrives as some other
// kind of exception still gets the offline sentence.
bool namesNetworkCause(const QString& text)
{
    static const char* const causes[] = { "SocketException", "ClientException", "Failed host lookup",
        "XMLHttpRequest", "Connection refused", "Network is unreachable" };
    for (const char* c : causes)
        if (text.contains(QLatin1String(c)))
            return true;
    return false;
}

// The reasons said in Arabic where the English one carries the backend's own words,
// which no table translates.
const QString kAuthRefused = QStringLiteral("The sign-in service refused the request.");
const QString kChangeRefused = QStringLiteral("The server refused the change.");
const QString kFileRefused = QStringLiteral("The server refused the file.");
const QString kFunctionFailed = QStringLiteral("The server could not complete that request.");
const QString kSomethingFailed = QStringLiteral("Something went wrong. Try again.");

bool hasLatinLetters(const QString& text)
{
    for (const QChar c : text)
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return true;
    return false;
}

// The Arabic of a text that may be the backend's or the program's own: its row where
// the tables hold one, the text itself when it holds no Latin letter (already Arabic,
// or only figures), else nothing.
std::optional<QString> arabicOf(const QString& text)
{
    const QString ar = trL(text.trimmed(), true);
    // One ASCII letter is enough to reject the result, so a translated row that keeps a Latin word
    // counts as no translation.
    if (!ar.isEmpty() && !hasLatinLetters(ar))
        return ar;
    return std::nullopt;
}

// The Arabic sentence for a failure whose English reason is the backend's own text.
QString arabicRefusal(const FailureFacts& f)
{
    using Kind = FailureFacts::Kind;
    switch (f.kind) {
    case Kind::auth: return trL(kAuthRefused, true);
    case Kind::database: return trL(kChangeRefused, true);
    case Kind::storage: return trL(kFileRefused, true);
    case Kind::function: return trL(kFunctionFailed, true);
    default: return trL(kSomethingFailed, true);
    }
}

// The English wording of the rules.
QString englishWording(const FailureFacts& f)
{
    using Kind = FailureFacts::Kind;
    // Comes before the plain timeout rule because a write can be both timed out and of unknown
    // outcome, and "Try again in a moment" could lead to a second write. Records marked retrySafe
    // or worded bring their own sentence; for the rest `timedOut` chooses between the late and the
    // cut-off wording.
    if (f.outcomeUnknown)
        return f.retrySafe || f.worded ? f.text : f.timedOut ? kLateWrite : kCutWrite;
    if (f.timedOut)
        return kTimedOut;
    // The text search runs ahead of the rules by kind, so a database or sign-in error whose text
    // names one of these causes also reads as offline.
    if (f.kind == Kind::network || namesNetworkCause(f.text))
        return kOffline;
    if (f.kind == Kind::auth)
        return f.text.contains(QLatin1String("Invalid login credentials"))
            ? QStringLiteral("Wrong email or password.")
            : f.message;
    if (f.text.contains(QLatin1String("Preview mode is read-only")))
        return kPreviewReadOnlyMessage;
    if (f.kind == Kind::database) {
        // 42501 is PostgreSQL's code for insufficient privilege and 23505, below, its code for a
        // unique violation. The message test catches row-level security refusals that come with
        // another code.
        if (f.code == QLatin1String("42501") || f.message.contains(QLatin1String("row-level security")))
            return QStringLiteral("You don't have permission to do that.");
        if (f.code == QLatin1String("23505"))
            return QStringLiteral("That record already exists.");
        return QStringLiteral("Could not save: ") + f.message;
    }
    if (f.kind == Kind::storage)
        return QStringLiteral("Could not upload the file: ") + f.message;
    if (f.kind == Kind::function) {
        const Json& error = rowField(f.details, "error");
        // The function's own words are used only when its details are an object with a non-null
        // `error`; otherwise the general sentence stands in.
        if (f.details.is_object() && !error.is_null())
            return toText(error);
        return QStringLiteral("The server could not complete that request.");
    }
    QString out = f.text;
    const qsizetype at = out.indexOf(QLatin1String("Exception: "));
    // Cuts the 11 characters of the first "Exception: ", so "Exception: No file" becomes "No
    // file".
    if (at >= 0)
        out.remove(at, 11);
    return out;
}

// The same rules in Arabic: the fixed sentences through their rows; where the English
// wording holds the backend's own words, their row if the tables have one, else the
// Arabic sentence for the kind of refusal.
QString arabicWording(const FailureFacts& f)
{
    using Kind = FailureFacts::Kind;
    // Choosing the English sentence first keeps both languages on one order of rules; a sentence
    // that translates whole is finished here.
    const QString english = englishWording(f);
    if (const auto whole = arabicOf(english))
        return *whole;
    // The joined sentence ends in varying backend words, so prefix and message are translated
    // apart. A message without a translation is replaced by the refusal sentence, which keeps
    // English out of the Arabic line.
    if (f.kind == Kind::database && english.startsWith(QLatin1String("Could not save: ")))
        return trL(QStringLiteral("Could not save: "), true) + arabicOf(f.message).value_or(arabicRefusal(f));
    if (f.kind == Kind::storage && english.startsWith(QLatin1String("Could not upload the file: ")))
        return trL(QStringLiteral("Could not upload the file: "), true) + arabicOf(f.message).value_or(arabicRefusal(f));
    // Reached when a record's own sentence has no translation: the fixed wording still says that
    // the outcome is not known, which arabicRefusal would lose.
    if (f.outcomeUnknown)
        return trL(f.timedOut ? kLateWrite : kCutWrite, true);
    return arabicRefusal(f);
}

} // namespace

QString friendlyError(const FailureFacts& f)
{
    const bool arabic = appIsArabic();
    const QString reason = arabic ? arabicWording(f) : englishWording(f);
    // Nothing is put between the two, so `left` has to carry its own leading space.
    return f.left.isEmpty() ? reason : reason + trL(f.left, arabic);
}

QString failureReason(const QString& english, const std::exception_ptr& failure)
{
    if (!appIsArabic())
        return english;
    // The caller's wording wins if it can be said in Arabic; the exception is unpacked only when
    // it cannot.
    if (const auto ar = arabicOf(english))
        return *ar;
    return arabicWording(failureFacts(failure));
}

QString failureLine(const QString& lead, const QString& reason)
{
    QString head = tr(lead);
    // A lead that comes back unchanged is taken as having no row under that spelling, so the other
    // spelling is tried. For "Could not save: " that is "Could not save", with the colon put back
    // after translating.
    if (head == lead && appIsArabic()) {
        // The tables hold some leads with their ": " and some without.
        if (lead.endsWith(QLatin1String(": "))) {
            const QString bare = lead.chopped(2);
            if (const QString ar = tr(bare); ar != bare)
                head = ar + QStringLiteral(": ");
        } else if (const QString withColon = lead + QStringLiteral(": "); tr(withColon) != withColon) {
            head = tr(withColon);
        }
    }
    if (head.isEmpty())
        return reason;
    // The separator depends on how the head ends: "Failed: " is used as it is, "Failed:" gains a
    // space, and "Failed" gains ": ".
    if (head.back().isSpace())
        return head + reason;
    if (head.endsWith(QLatin1Char(':')))
        return head + QLatin1Char(' ') + reason;
    return head + QStringLiteral(": ") + reason;
}

QString failureLine(const QString& lead, const std::exception_ptr& failure)
{
    return failureLine(lead, friendlyError(failure));
}

FailureFacts failureFacts(const std::exception_ptr& failure)
{
    using Kind = FailureFacts::Kind;
    FailureFacts f;
    // Rethrowing a null exception_ptr is undefined behaviour, so an empty failure returns the
    // default record.
    if (!failure)
        return f;
    try {
        // Rethrowing lets the handlers sort the failure by type. They are tried from the top, so a
        // specific type must stay above any base class it has, and std::exception after the
        // project's own types.
        std::rethrow_exception(failure);
    } catch (const platform::backend::InsertOutcomeUnknown& e) {
        f.kind = Kind::network;
        f.text = e.text();
        f.timedOut = e.cause() == platform::backend::InsertOutcomeUnknown::Cause::TimedOut;
        f.outcomeUnknown = true;
        f.retrySafe = true;
    } catch (const RefusedPartLeft& e) {
        // The wrapped reason is unpacked by a recursive call that replaces the whole record, so
        // `left` must be set after it.
        f = failureFacts(e.reason());
        f.left = e.left();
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
        // With neither retrySafe nor worded set, an unknown outcome here gets the fixed late or
        // cut-off sentence, not the transport's message.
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

// Unlike friendlyError, prefers the failure's own message, or its text when there is none, over
// the friendly rules. In Arabic those words are kept only if they can be said in Arabic; otherwise
// arabicWording supplies the sentence.
QString failureOwnText(const std::exception_ptr& failure)
{
    const FailureFacts facts = failureFacts(failure);
    // A write whose answer was lost has no text of its own to show: only that its
    // outcome is not known.
    if (facts.outcomeUnknown)
        return friendlyError(facts);
    const bool arabic = appIsArabic();
    const QString left = facts.left.isEmpty() ? QString() : trL(facts.left, arabic);
    const QString own = facts.message.isEmpty() ? facts.text : facts.message;
    if (!arabic)
        return own + left;
    if (const auto ar = arabicOf(own))
        return *ar + left;
    return arabicWording(facts) + left;
}

} // namespace app
