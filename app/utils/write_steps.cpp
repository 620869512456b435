/*
 * Runs writes that take several requests so that a lost answer is checked before anything further
 * is done. runWriteStep turns one request into a landed, refused or unknown step, and uses its
 * read-back only when the failure leaves the outcome open. The factories build matching pairs of
 * work and check, and the functions that take a job chain such steps, taking an earlier row out
 * again only when the later step is known to be refused. In these chains unknown is tested before
 * refused, and each case leaves by an exception.
 */
#include "app/utils/write_steps.h"

#include "app/l10n/translations.h"
#include "app/utils/errors.h"
#include "app/utils/unsettled_write.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_errors.h"

#include <QStringList>

namespace app {

bool writeOutcomeUnknown(const std::exception_ptr& failure)
{
    // No failure means nothing is in doubt.
    if (!failure)
        return false;
    if (failureFacts(failure).outcomeUnknown)
        return true;
    // An exception_ptr shows its type only by being thrown again, so it is rethrown and caught
    // here. Status 200 with an unreadable body counts as unknown; 409 does not, and neither does a
    // status of 0 by this test.
    try {
        std::rethrow_exception(failure);
    } catch (const platform::backend::DatabaseError& e) {
        // A success status whose body could not be read: the write was done.
        return e.status() > 0 && e.status() < 400;
    } catch (...) {
    }
    return false;
}

QCoro::Task<WriteStep> runWriteStep(WriteStepWork write, WriteStepCheck readBack)
{
    WriteStep step;
    try {
        // `landed` starts as yes, so an answer that arrives needs no more than to be stored.
        step.answer = co_await write();
        co_return step;
    } catch (...) {
        // A coroutine cannot co_await inside a catch block, so the failure is kept and the
        // read-back runs after it.
        step.failure = std::current_exception();
    }
    // The server refused the write, so there is nothing to read back.
    if (!writeOutcomeUnknown(step.failure)) {
        step.landed = WriteStep::Landed::no;
        co_return step;
    }
    step.readBack = true;
    try {
        // A step found to have landed still carries the failure of its lost answer, and its
        // `answer` stays null. Callers must go by `landed`, not by whether `failure` is set.
        step.landed = (co_await readBack()) ? WriteStep::Landed::yes : WriteStep::Landed::no;
    } catch (...) {
        step.landed = WriteStep::Landed::unknown;
    }
    co_return step;
}

WriteStepCheck rowHolds(QString table, QString id, Json values)
{
    // The captures live in the closure and not in the coroutine's frame, so the std::function must
    // outlive the task it returns. runWriteStep sees to that by taking both functions by value.
    return [table, id, values]() -> QCoro::Task<bool> {
        QStringList columns;
        for (auto it = values.begin(); it != values.end(); ++it)
            columns << QString::fromStdString(it.key());
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(table)
                              .select(columns.join(QLatin1Char(',')))
                              .eq(QStringLiteral("id"), id)
                              .execute();
        if (!rows.is_array() || rows.empty())
            co_return false;
        const Json& stored = rows.front();
        for (auto it = values.begin(); it != values.end(); ++it) {
            const auto at = stored.find(it.key());
            // A column missing from the stored row counts as not written. JSON numbers compare by
            // value, so 5 sent and 5.0 stored are equal.
            if (at == stored.end() || *at != it.value())
                co_return false;
        }
        co_return true;
    };
}

WriteStepWork rowUpdate(QString table, QString id, Json values)
{
    return [table, id, values]() -> QCoro::Task<Json> {
        co_return co_await platform::backend::BackendClient::instance()
            .from(table)
            .update(values)
            .eq(QStringLiteral("id"), id)
            .execute();
    };
}

namespace {

// Deletes the rows the filter names (`one`: column=eq.<value>, else column=in.(...)).
WriteStepWork removeWhere(QString table, QString column, QStringList values, bool one)
{
    return [table, column, values, one]() -> QCoro::Task<Json> {
        auto q = platform::backend::BackendClient::instance().from(table);
        q.remove();
        // `one` is set only by rowRemove and rowGone, which pass exactly one value.
        if (one)
            q.eq(column, values.value(0));
        else
            q.in(column, values);
        co_return co_await q.execute();
    };
}

// Whether no row the filter names is left.
WriteStepCheck goneWhere(QString table, QString column, QStringList values, bool one)
{
    return [table, column, values, one]() -> QCoro::Task<bool> {
        auto q = platform::backend::BackendClient::instance().from(table);
        q.select(column);
        if (one)
            q.eq(column, values.value(0));
        else
            q.in(column, values);
        const Json left = co_await q.execute();
        co_return !left.is_array() || left.empty();
    };
}

} // namespace

WriteStepWork rowsRemove(QString table, QString column, QStringList values)
{
    return removeWhere(std::move(table), std::move(column), std::move(values), false);
}

WriteStepCheck rowsGone(QString table, QString column, QStringList values)
{
    return goneWhere(std::move(table), std::move(column), std::move(values), false);
}

WriteStepWork rowRemove(QString table, QString id)
{
    return removeWhere(std::move(table), QStringLiteral("id"), { std::move(id) }, true);
}

WriteStepCheck rowGone(QString table, QString id)
{
    return goneWhere(std::move(table), QStringLiteral("id"), { std::move(id) }, true);
}

QCoro::Task<bool> runDecisionStep(WriteStepWork write, WriteStepCheck moved, QString notKnown)
{
    const WriteStep step = co_await runWriteStep(write, moved);
    if (step.unknown())
        throw WriteStepsUnknown(step.failure, notKnown);
    if (step.refused())
        throwWriteStepFailure(step);
    // After a read-back the answer is null, so the test below would report a row that did move as
    // not moved.
    if (step.readBack)
        co_return true;
    // The update arrived; an empty list means that no row matched its condition any more.
    co_return step.answer.is_array() && !step.answer.empty();
}

QCoro::Task<void> insertLinesOrTakeBackHeader(HeaderLines job)
{
    // Without lines nothing is sent, and the header stays as it is.
    if (job.lines.empty())
        co_return;
    std::exception_ptr linesFailure;
    try {
        // An insert whose answer is lost looks its rows up by their ids itself; it
        // throws only when that fails too.
        co_await platform::backend::BackendClient::instance().from(job.linesTable).insert(job.lines).execute();
    } catch (...) {
        linesFailure = std::current_exception();
    }
    if (!linesFailure)
        co_return;
    // The lines may be stored, so the header must stay: removing it could leave them without one.
    if (writeOutcomeUnknown(linesFailure)) {
        // A repeat of the same header and lines is recognised: the insert's own wording
        // says so, where the caller gives no words of its own.
        if (job.linesNotKnown.isEmpty())
            std::rethrow_exception(linesFailure);
        throw WriteStepsUnknown(linesFailure, job.linesNotKnown, job.headerWritten);
    }
    // The lines are one request, refused: none of them is stored, so the header goes too.
    const bool one = job.headerIds.isEmpty();
    // `headerIds` wins when it is filled; `headerId` is used only when that list is empty.
    const WriteStepWork removeHeader = one ? rowRemove(job.headerTable, job.headerId)
                                           : rowsRemove(job.headerTable, QStringLiteral("id"), job.headerIds);
    const WriteStepCheck headerGone = one ? rowGone(job.headerTable, job.headerId)
                                          : rowsGone(job.headerTable, QStringLiteral("id"), job.headerIds);
    const WriteStep removed = co_await runWriteStep(removeHeader, headerGone);
    if (removed.unknown())
        throw WriteStepsUnknown(removed.failure, job.headerNotKnown);
    if (removed.refused())
        throw RefusedPartLeft(linesFailure, job.headerLeft);
    // The header is gone again, so the caller sees why the lines were refused.
    std::rethrow_exception(linesFailure);
}

QCoro::Task<void> recordThenChange(RecordThenChange job)
{
    const bool recorded = !job.record.is_null();
    // The key is built from the record before its id is added. With the id in it, each try would
    // get a key of its own and a retry would never find the id kept for it.
    const UnsettledWrite pending(job.what, job.record);
    const std::optional<QStringList> kept = pending.kept();
    // An earlier try of this record left its id as the single part; otherwise a new id is made.
    const QString recordId = kept && kept->size() == 1 ? kept->front() : newRecordId();
    if (recorded) {
        Json record = job.record;
        record["id"] = recordId.toStdString();
        try {
            // An insert whose answer is lost looks its row up by its id itself; it
            // throws only when that fails too, and the repeat takes the same id.
            co_await platform::backend::BackendClient::instance().from(job.recordTable).insert(record).execute();
        } catch (...) {
            // Keeps the id only when the insert's outcome is unknown; after a refusal the entry is
            // dropped and the next try gets a new id.
            pending.failed(std::current_exception(), { recordId });
            throw;
        }
    }
    const WriteStep change = co_await runWriteStep(job.change, job.changed);
    if (change.ok()) {
        pending.settled();
        co_return;
    }
    if (change.unknown()) {
        // The record stays, under its id, for the retry.
        const WriteStepsUnknown unknown(change.failure, job.changeNotKnown, recorded ? job.recordWritten : QString());
        // Passes on the exception thrown below, not change.failure: failed() asks outcomeUnknown,
        // which lacks the extra test for a success status with an unreadable body that
        // writeOutcomeUnknown makes.
        pending.failed(std::make_exception_ptr(unknown), { recordId });
        throw unknown;
    }
    // The change is known to be refused, so the id is forgotten and a later try counts as a new
    // record.
    pending.settled();
    if (recorded) {
        const WriteStepWork removeRecord = rowRemove(job.recordTable, recordId);
        const WriteStepCheck recordGone = rowGone(job.recordTable, recordId);
        const WriteStep removed = co_await runWriteStep(removeRecord, recordGone);
        if (removed.unknown())
            throw WriteStepsUnknown(removed.failure, job.recordNotKnown);
        // The reason given is the change's refusal, not the failure of the removal.
        if (removed.refused())
            throw RefusedPartLeft(writeStepRefusal(change), job.recordLeft);
    }
    throwWriteStepFailure(change);
}

QString writeStepFailure(const WriteStep& step)
{
    // The stored failure is still the lost answer here, and its own text would leave open what the
    // read-back has settled.
    if (step.readBack && step.refused())
        return app::tr(QStringLiteral("The server's answer was lost, and reading back shows this was not saved. Try again."));
    return failureOwnText(step.failure);
}

std::exception_ptr writeStepRefusal(const WriteStep& step)
{
    if (step.readBack && step.refused())
        return std::make_exception_ptr(std::runtime_error(writeStepFailure(step).toStdString()));
    return step.failure;
}

void throwWriteStepFailure(const WriteStep& step)
{
    std::rethrow_exception(writeStepRefusal(step));
}

RefusedPartLeft::RefusedPartLeft(std::exception_ptr reason, QString left)
    : std::runtime_error("lines refused, their header left")
    , _reason(std::move(reason))
    , _left(std::move(left))
{
}

namespace {

bool lostLate(const std::exception_ptr& failure)
{
    // Runs while the members are being initialised, so `_timedOut` is ready when the constructor's
    // body builds the text.
    const FailureFacts facts = failureFacts(failure);
    return facts.timedOut;
}

} // namespace

WriteStepsUnknown::WriteStepsUnknown(const std::exception_ptr& failure, const QString& notKnown, const QString& written)
    : std::runtime_error("a step's outcome is not known")
    , _timedOut(lostLate(failure))
{
    // Only these two facts go into the wording, so the text is the general sentence for a lost
    // answer and carries no other detail of `failure`.
    FailureFacts facts;
    facts.outcomeUnknown = true;
    facts.timedOut = _timedOut;
    _text = app::tr(friendlyError(facts)) + QLatin1Char(' ') + notKnown;
    if (!written.isEmpty())
        _text += QLatin1Char(' ') + written;
}

} // namespace app
