#pragma once

// Error wording: one line of English for any failure a backend or device call raised,
// for a snack bar or an inline error. Rules, first match wins:
//   0. a write whose answer was lost (late or cut off): that its outcome is unknown;
//      an insert (whose repeat the backend ignores) adds that a retry will not save it
//      twice, any other write to check before trying again; a multi-step write stopped
//      on such a step (WriteStepsUnknown) says itself what is not known;
//   1. a time-out: "The server did not answer in time…"; no network (a failure
//      without an answer, or a text naming a network cause): "No internet…";
//   2. an auth failure: "Wrong email or password." for invalid credentials, else its
//      own message;
//   3. the View-As refusal;
//   4. a database failure: permission (code 42501 or row-level security), duplicate
//      (23505), else "Could not save: " and the message;
//   5. a storage failure: "Could not upload the file: " and the message;
//   6. an edge-function failure: its answer's "error" text, else a fixed sentence;
//   7. anything else: the text with its first "Exception: " removed (an answer past
//      the transport's size cap: "The server's answer is too large to read.").
// In the Arabic interface every reason is Arabic: the fixed sentences through their
// rows; the backend's own words (an auth message, a database or storage message, an
// edge function's "error", any other failure's text) through their row where the tables
// hold one, else a fixed Arabic sentence for that kind of refusal in their place.
//
// A failure line is the failed action's lead and the reason: failureLine(lead, failure)
// is the one join every snack bar and inline error uses.

#include "app/utils/json.h"

#include <QString>
#include <exception>

namespace app {

// What the rules read of a failure.
struct FailureFacts {
    enum class Kind { other, network, auth, database, storage, function };
    Kind kind = Kind::other;
    bool timedOut = false; // no whole answer in time
    bool outcomeUnknown = false; // a write that may have taken effect
    bool retrySafe = false; // ...an insert whose repeat the backend ignores (text: its wording)
    bool worded = false; // ...a multi-step write that says itself what is not known (text)
    QString text; // the failure's text form
    QString message; // auth, database, storage: the message
    QString code; // database: the error code
    Json details = nullptr; // edge function: the answer
    // What the failed write left behind, said after the reason (in English; worded in
    // the interface language): lines refused whose header stayed (RefusedPartLeft).
    QString left;
};

QString friendlyError(const FailureFacts& facts);
// Classifies the failure (the backend client's typed errors, the transport's network
// error, any other exception) and applies the rules. Never fails. In a catch block:
// friendlyError(std::current_exception()).
QString friendlyError(const std::exception_ptr& failure);

// The facts of a thrown failure.
FailureFacts failureFacts(const std::exception_ptr& failure);
// The failure's own text, not reworded: the backend's message where it gave one, else
// the failure's text form (for messages that end in "the error's own text"). A write
// whose answer was lost has none: rule 0's sentence stands for it.
// In the Arabic interface, as every reason: its row, or the wording of the rules.
QString failureOwnText(const std::exception_ptr& failure);
// A reason some routine worded in English from `failure` (say its what() text), in the
// interface language: as it stands in English; in Arabic its row, else the rules' Arabic.
QString failureReason(const QString& english, const std::exception_ptr& failure);

// The failed action's lead, looked up in the interface language (a lead already
// translated stays as it is; "Could not load x: " also finds the row of "Could not load
// x"), joined to a reason already worded: the lead as it stands when it ends in a space,
// one space after a lead ending in ":", else ": " between them.
QString failureLine(const QString& lead, const QString& reason);
// The same with the reason worded from the failure (friendlyError).
QString failureLine(const QString& lead, const std::exception_ptr& failure);

} // namespace app
