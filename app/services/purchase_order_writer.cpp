#include "app/services/purchase_order_writer.h"

#include "app/utils/errors.h"
#include "app/utils/unsettled_write.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/l10n/translations.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"

#include <QDateTime>

#include <exception>
#include <utility>

namespace app {

PurchaseOrderWriteError::PurchaseOrderWriteError(QString cause, bool orderLeft, QString number, bool outcomeUnknown)
    : std::runtime_error(cause.toStdString())
    , _cause(std::move(cause))
    , _orderLeft(orderLeft)
    , _number(std::move(number))
    , _outcomeUnknown(outcomeUnknown)
{
}

namespace {

bool poDuplicate(const std::exception_ptr& failure)
{
    return failureFacts(failure).code == QLatin1String("23505");
}

} // namespace

QCoro::Task<PurchaseOrderWritten> writePurchaseOrder(PurchaseOrderDraft draft)
{
    auto& db = platform::backend::BackendClient::instance();
    // The order as the user made it, without the parts made here: a try of the same
    // draft whose outcome is unknown left its id, number and time under it.
    const UnsettledWrite pending(QStringLiteral("purchase order"),
        Json { purchaseOrderHeaderRow(draft, {}, {}), purchaseOrderLineRows(draft, {}) });
    const std::optional<QStringList> again = pending.kept();
    const bool repeat = again && again->size() == 3;
    const QString orderId = repeat ? again->at(0) : newRecordId();
    const QDateTime now = platform::clock().nowLocal();
    const qint64 ms = platform::clock().nowUtc().toMSecsSinceEpoch();
    // Device-local time without an offset, as the order moments are written.
    const QString createdAt = repeat ? again->at(2) : now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    QString number;
    bool stored = false;
    const auto unknown = [&](const std::exception_ptr& failure) {
        pending.failed(failure, { orderId, number, createdAt });
        return outcomeUnknown(failure);
    };
    for (int attempt = 0; attempt < kPurchaseOrderNumberTries && !stored; ++attempt) {
        // The repeat of an unsettled try sends its number again: the stored order, if
        // it is there, holds it under the same id.
        const bool sameAsBefore = repeat && attempt == 0;
        number = sameAsBefore ? again->at(1) : purchaseOrderNumber(ms, attempt);
        try {
            if (!sameAsBefore) {
                const qint64 taken = co_await db.from(QStringLiteral("purchase_orders"))
                                         .eq(QStringLiteral("po_number"), number)
                                         .count();
                if (taken > 0)
                    continue;
            }
            Json header = purchaseOrderHeaderRow(draft, number, createdAt);
            header["id"] = platform::toUtf8(orderId);
            const Json row = co_await db.from(QStringLiteral("purchase_orders"))
                                 .insert(header)
                                 .select(QStringLiteral("id, po_number"))
                                 .single()
                                 .execute();
            if (toText(row.is_object() && row.contains("id") ? row["id"] : Json(nullptr)).isEmpty())
                throw PurchaseOrderWriteError(
                    QStringLiteral("The new order came back without an id"), false, {});
            stored = true;
        } catch (const PurchaseOrderWriteError&) {
            pending.settled();
            throw;
        } catch (...) {
            // Another order took the number between the check and the insert: next one.
            if (poDuplicate(std::current_exception()))
                continue;
            const bool maybe = unknown(std::current_exception());
            throw PurchaseOrderWriteError(friendlyError(std::current_exception()), false, {}, maybe);
        }
    }
    if (!stored) {
        pending.settled();
        throw PurchaseOrderWriteError(QStringLiteral("No free order number was found"), false, {});
    }
    if (!draft.lines.isEmpty()) {
        // Refused lines take the header out again (its removal read back); lines whose
        // outcome is unknown leave it for the repeat, which takes the same id and so
        // recognises both.
        HeaderLines job;
        job.linesTable = QStringLiteral("po_items");
        job.lines = purchaseOrderLineRows(draft, orderId);
        job.headerTable = QStringLiteral("purchase_orders");
        job.headerId = orderId;
        job.headerNotKnown
            = app::tr(QStringLiteral("Not known: whether the order saved without its lines was taken out again."));
        std::exception_ptr failure;
        try {
            co_await insertLinesOrTakeBackHeader(std::move(job));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            const bool maybe = unknown(failure);
            // The header left without its lines is said by the callers, with its number.
            bool left = false;
            std::exception_ptr reason = failure;
            try {
                std::rethrow_exception(failure);
            } catch (const RefusedPartLeft& e) {
                left = true;
                reason = e.reason();
            } catch (...) {
            }
            throw PurchaseOrderWriteError(friendlyError(reason), left, number, maybe);
        }
    }
    pending.settled();
    PurchaseOrderWritten w;
    w.id = orderId;
    w.number = number;
    w.lines = int(draft.lines.size());
    co_return w;
}

QCoro::Task<bool> movePurchaseOrder(QString orderId, QString seenStatus, QString to, Json extra)
{
    Json values = Json::object();
    if (extra.is_object())
        values = extra;
    values["status"] = platform::toUtf8(to);
    const WriteStepWork move = [orderId, seenStatus, values]() -> QCoro::Task<Json> {
        auto q = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("purchase_orders"))
                     .update(values)
                     .eq(QStringLiteral("id"), orderId);
        if (seenStatus.trimmed().isEmpty())
            q.orWhere({ platform::backend::Condition::is(QStringLiteral("status"), platform::backend::IsValue::Null),
                platform::backend::Condition::eq(QStringLiteral("status"), QStringLiteral("draft")) });
        else
            q.eq(QStringLiteral("status"), seenStatus);
        co_return co_await q.select(QStringLiteral("id")).execute();
    };
    // A lost answer: the order standing in the new status means it moved (its other
    // columns may come back in the backend's own format, timestamps above all).
    Json status = Json::object();
    status["status"] = values["status"];
    const WriteStepCheck moved = rowHolds(QStringLiteral("purchase_orders"), orderId, status);
    co_return co_await runDecisionStep(
        move, moved, app::tr(QStringLiteral("Not known: whether the order's status changed. Reload it and check.")));
}

} // namespace app
