#pragma once

// Slip photos of the core package's receipt screens: the storage path a picked photo
// is kept under, the type it is sent as, the upload itself and the signed link that
// shows it again. Also the alert row the receipt screens raise, written best-effort.

#include "app/utils/json.h"

#include <QByteArray>
#include <QString>
#include <optional>

#include <qcorotask.h>

namespace core {

// The extension a stored photo keeps: the text after the last "." of the file's base
// name (after its last "/" or "\"; a base name without "." is taken whole), as written,
// when it is 1 to 5 letters or digits; otherwise "jpg".
QString receiptPhotoExtension(const QString& fileName);

// "<branch>/<day>_<msecs>.<extension>". The branch part is reduced to letters, digits,
// "-", "_" and "." so that it stays one folder; an empty file name uses `fallbackName`.
// Nothing for an empty (or blank) branch: the photo would land at the bucket's root.
std::optional<QString> receiptPhotoPath(const QString& branchId, const QString& day, qint64 msecsSinceEpoch,
    const QString& fileName, const QString& fallbackName);

// The type a slip photo is sent as, read from its bytes: "image/png" for PNG bytes,
// "image/jpeg" for JPEG bytes; none for anything else (the pick is refused).
std::optional<QByteArray> receiptPhotoContentType(const QByteArray& bytes);

// Uploads to the bucket with cache lifetime "3600", never replacing an object.
QCoro::Task<> uploadReceiptPhoto(QString bucket, QString path, QByteArray bytes, QByteArray contentType);

// A signed link valid for `seconds`, or none when it cannot be made or is not an
// https address. The link is never logged.
QCoro::Task<std::optional<QString>> receiptPhotoLink(QString bucket, QString path, int seconds = 3600);
// True for an https link with a host.
bool isSecurePhotoLink(const QString& link);

// Inserts one unread alert; a failure is ignored. `refTable`/`refId` go in only when
// the id is not empty.
QCoro::Task<> insertReceiptAlert(
    QString type, app::Json branchId, QString message, QString refTable, QString refId);

} // namespace core
