/*
 * Remembers the parts of writes whose outcome is unknown in one process-wide table, so that a
 * repeat of the same input finds them again. The constructor reduces kind, user and input to a
 * key; kept() looks that key up, and failed() stores or removes its entry. The table lives in
 * memory and nothing here locks it, so calls must come from one thread.
 */
#include "app/utils/unsettled_write.h"

#include "app/utils/errors.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"

#include <QCryptographicHash>
#include <QHash>
#include <QUuid>

namespace app {

namespace {

constexpr qint64 kUnsettledKeptMs = 24LL * 3600 * 1000;
constexpr qsizetype kUnsettledKept = 200;

struct UnsettledKept {
    QStringList parts;
    qint64 sinceMs = 0;
};

QHash<QByteArray, UnsettledKept>& unsettledKept()
{
    static QHash<QByteArray, UnsettledKept> kept;
    return kept;
}

qint64 unsettledNowMs()
{
    return platform::clock().nowUtc().toMSecsSinceEpoch();
}

} // namespace

UnsettledWrite::UnsettledWrite(const QString& what, const Json& input)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The user id is read once, at construction, so the key stays with that user for the object's
    // life.
    hash.addData(what.toUtf8() + '\n'
        + platform::backend::BackendClient::instance().auth().currentSession().userId().toUtf8() + '\n');
    hash.addData(QByteArray::fromStdString(input.dump()));
    _key = hash.result().toHex();
}

std::optional<QStringList> UnsettledWrite::kept() const
{
    const qint64 now = unsettledNowMs();
    // Expired entries are dropped here, on a look-up, and not by a timer.
    unsettledKept().removeIf([now](const auto& it) { return now - it.value().sinceMs > kUnsettledKeptMs; });
    const auto found = unsettledKept().constFind(_key);
    if (found == unsettledKept().cend())
        return std::nullopt;
    return found->parts;
}

void UnsettledWrite::settled() const
{
    unsettledKept().remove(_key);
}

void UnsettledWrite::failed(const std::exception_ptr& failure, const QStringList& parts) const
{
    if (!outcomeUnknown(failure)) {
        settled();
        return;
    }
    QHash<QByteArray, UnsettledKept>& kept = unsettledKept();
    // Only a new key needs room; an entry that is already there is replaced. The table holds
    // entries at this point, so begin() can be read.
    if (!kept.contains(_key) && kept.size() >= kUnsettledKept) {
        // The oldest goes: it is the least likely to be retried.
        auto oldest = kept.begin();
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->sinceMs < oldest->sinceMs)
                oldest = it;
        kept.erase(oldest);
    }
    // Storing a key again restarts its 24 hours.
    kept.insert(_key, UnsettledKept { parts, unsettledNowMs() });
}

Json inputWithPhoto(Json fields, const std::optional<QByteArray>& photo, const QString& photoName)
{
    if (photo) {
        // The hash stands in for the bytes: the same picture gives the same input text, and so the
        // same key.
        fields["photo"] = QCryptographicHash::hash(*photo, QCryptographicHash::Sha256).toHex().toStdString();
        fields["photo_name"] = photoName.toStdString();
    }
    return fields;
}

bool outcomeUnknown(const std::exception_ptr& failure)
{
    return failureFacts(failure).outcomeUnknown;
}

QString newRecordId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace app
