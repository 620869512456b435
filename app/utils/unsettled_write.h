#pragma once

// The parts a screen makes for a new record (its id, its number and time, its photo's
// object name), kept while the outcome of writing it is unknown: an answer was lost and
// the look-up after it failed too. Sending the same input again then writes the same
// record, and the idempotent insert recognises it instead of storing a second copy.
// The parts are kept per user and input for a day (at most 200 writes), as the backend
// client keeps the ids of an insert whose outcome is unknown.
//
//   const UnsettledWrite pending(QStringLiteral("purchase order"), input);
//   const QStringList parts = pending.kept().value_or(QStringList { newId(), number });
//   try { ...write with parts...; pending.settled(); }
//   catch (...) { pending.failed(std::current_exception(), parts); throw; }

#include "app/utils/json.h"

#include <QByteArray>
#include <QStringList>
#include <exception>
#include <optional>

namespace app {

class UnsettledWrite {
public:
    // `what` names the kind of record; `input` is what the user entered for it (without
    // the parts the screen makes).
    UnsettledWrite(const QString& what, const Json& input);

    // The parts of an earlier try of the same input whose outcome is unknown.
    std::optional<QStringList> kept() const;
    // The outcome is known (written, or refused): the next try is a new record.
    void settled() const;
    // After a failure: keeps the parts when the failure leaves the outcome unknown,
    // else forgets them.
    void failed(const std::exception_ptr& failure, const QStringList& parts) const;

private:
    QByteArray _key;
};

// The input of a record sent with a photo: the record's fields, the photo by a hash of
// its bytes and its picked name (no photo: the fields alone).
Json inputWithPhoto(Json fields, const std::optional<QByteArray>& photo, const QString& photoName);

// Whether a failed write may have taken effect (a lost answer of a write).
bool outcomeUnknown(const std::exception_ptr& failure);

// A new record id made on the client.
QString newRecordId();

} // namespace app
