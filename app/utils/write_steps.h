#pragma once

// The one rule for a write of more than one step (a status and a balance, a header and
// its lines, marks and the rows they belong to):
//   - a step whose answer arrived is landed (its answer in hand) or refused (an error
//     answer: nothing of it was written);
//   - a step whose outcome is unknown (its answer cut off, the connection closed, no
//     answer in time, an answer that could not be read) is followed, before anything
//     else, by reading back the state it would have changed: the read-back decides
//     whether it landed;
//   - when the read-back fails too, the outcome stays unknown: the write goes no
//     further, compensates nothing, and throws WriteStepsUnknown, which says what was
//     written and what is not known.
// A caller continues after a landed step, and compensates (takes back) only steps it
// knows landed; never a step whose outcome is unknown.
//
//   const WriteStep marks = co_await runWriteStep(markAdvances, advancesMarked);
//   if (marks.unknown())
//       throw WriteStepsUnknown(marks.failure, tr("Not known: whether the advances were marked."));

#include "app/utils/json.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <stdexcept>

#include <qcorotask.h>

namespace app {

// Whether a failed write may have taken effect: its answer was lost (cut off, closed,
// late) or arrived with a success status but could not be read.
bool writeOutcomeUnknown(const std::exception_ptr& failure);

struct WriteStep {
    enum class Landed { yes, no, unknown };
    Landed landed = Landed::yes;
    Json answer = nullptr; // the step's own answer when it arrived; null after a read-back
    std::exception_ptr failure; // why it did not land, or why its outcome is unknown
    bool readBack = false; // its outcome was settled by reading back

    bool ok() const { return landed == Landed::yes; }
    bool refused() const { return landed == Landed::no; }
    bool unknown() const { return landed == Landed::unknown; }
};

using WriteStepWork = std::function<QCoro::Task<Json>()>;
// Reads back whether the step's change stands (true: it landed).
using WriteStepCheck = std::function<QCoro::Task<bool>()>;

// Runs one step under the rule. Never throws: the outcome says what happened.
// Pass named functions, not lambdas written into the call: g++ 12 destroys a lambda
// temporary of a co_await's full-expression twice.
//   const WriteStepWork write = [ids]() -> QCoro::Task<Json> { ... };
//   const WriteStepCheck check = [ids]() -> QCoro::Task<bool> { ... };
//   const WriteStep step = co_await runWriteStep(write, check);
QCoro::Task<WriteStep> runWriteStep(WriteStepWork write, WriteStepCheck readBack);

// A read-back for a step that writes `values` to the row `id` of `table`: whether the
// row holds every one of them (numbers compared as numbers).
WriteStepCheck rowHolds(QString table, QString id, Json values);
// The step that writes `values` to the row `id` of `table` (rowHolds reads it back).
WriteStepWork rowUpdate(QString table, QString id, Json values);
// The step that deletes the rows of `table` whose `column` is one of `values`, and its
// read-back: whether none of them is left.
WriteStepWork rowsRemove(QString table, QString column, QStringList values);
WriteStepCheck rowsGone(QString table, QString column, QStringList values);
// The same for the one row `id` of `table` (filtered as id=eq.<id>).
WriteStepWork rowRemove(QString table, QString id);
WriteStepCheck rowGone(QString table, QString id);

// A decision: a conditional update that changes the row only while it is in the state
// the user saw, answering the rows it changed. True when it moved the row, false when
// none was left in that state (already decided). A lost answer is read back with
// `moved` (whether the row holds the decision now); a refusal is thrown as worded
// (throwWriteStepFailure); an outcome that stays unknown throws WriteStepsUnknown with
// `notKnown`.
QCoro::Task<bool> runDecisionStep(WriteStepWork write, WriteStepCheck moved, QString notKnown);

// The lines of a header that is stored already: they go in as one insert. When that is
// refused, none of them is stored and the header is taken out again (its removal read
// back), so nothing half is left; when their outcome is unknown nothing is taken back.
// Throws: the lines' refusal as it came (the header taken out again), RefusedPartLeft
// when the header could not be taken out, or WriteStepsUnknown with `linesNotKnown`
// (and `headerWritten`; without a `linesNotKnown`, the insert's own failure, for a
// caller whose repeat recognises the header and its lines), or with `headerNotKnown`
// when the header's removal stays unknown.
struct HeaderLines {
    QString linesTable;
    Json lines = Json::array();
    QString headerTable;
    QString headerId;
    QStringList headerIds; // or several header rows, all taken out again
    QString linesNotKnown; // "Not known: whether the items were saved."
    QString headerWritten; // "Its header was saved; open it and check."
    QString headerNotKnown; // "Not known: whether the header saved without items was taken out again."
    QString headerLeft; // in English: " — the header was saved without its items; open it and check"
};
QCoro::Task<void> insertLinesOrTakeBackHeader(HeaderLines job);

// A record of something done (a service log, a table's turn), then the change it
// brings (the task's dates, the table's status): the record goes in first, under the
// id an earlier try of the same record left when its outcome stayed unknown, so a
// retry stores it once; then the change, its lost answer read back. A refused change
// takes the record out again (its removal read back), so nothing half is left; when
// the change's outcome stays unknown the record stays for the retry. Throws: the
// change's refusal (writeStepFailure's wording), RefusedPartLeft with `recordLeft` when
// the record could not be taken out, or WriteStepsUnknown with `changeNotKnown` (and
// `recordWritten`), or with `recordNotKnown`. With a null `record` only the change is
// made.
struct RecordThenChange {
    QString what; // names the kind of record for a retry ("service log")
    QString recordTable;
    Json record = nullptr; // without its id
    WriteStepWork change;
    WriteStepCheck changed;
    QString changeNotKnown; // "Not known: whether the task's next date was saved. Reload and check."
    QString recordWritten; // "The service was logged."
    QString recordNotKnown; // "Not known: whether the service log was taken out again."
    QString recordLeft; // in English: " — the service was logged"
};
QCoro::Task<void> recordThenChange(RecordThenChange job);

// What a step that did not land says: its failure's own text (failureOwnText); after a
// lost answer whose read-back shows nothing was written, that it was not saved.
QString writeStepFailure(const WriteStep& step);
// Throws the step's failure as it should be shown (writeStepFailure's wording).
[[noreturn]] void throwWriteStepFailure(const WriteStep& step);
// The same failure, to be carried (as RefusedPartLeft's reason).
std::exception_ptr writeStepRefusal(const WriteStep& step);

// A step refused after an earlier one landed, and that earlier one could not be taken
// back (lines refused, their header left): the refusal (`reason`) and what it left
// behind (`left`, in English: " — the header was saved without its items"). The error
// wording says both in the interface language.
class RefusedPartLeft : public std::runtime_error {
public:
    RefusedPartLeft(std::exception_ptr reason, QString left);
    const std::exception_ptr& reason() const { return _reason; }
    const QString& left() const { return _left; }

private:
    std::exception_ptr _reason;
    QString _left;
};

// A multi-step write stopped where a step's outcome stays unknown. text(): the wording
// routine's sentence for the lost answer, then `notKnown` (what is not known), then
// `written` (what is known to be written) when given. The error wording shows it as it
// stands and counts it as an unknown outcome.
class WriteStepsUnknown : public std::runtime_error {
public:
    WriteStepsUnknown(const std::exception_ptr& failure, const QString& notKnown, const QString& written = {});
    QString text() const { return _text; }
    bool timedOut() const { return _timedOut; }

private:
    QString _text;
    bool _timedOut = false;
};

} // namespace app
