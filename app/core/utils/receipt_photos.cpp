/*
 * Names, checks, uploads and links receipt photos, and inserts the alert row that goes with a
 * receipt. The naming and checking functions are pure; the coroutines go to the backend. Link and
 * alert failures are absorbed here, whereas an exception during an upload reaches the awaiting
 * caller.
 */
#include "app/core/utils/receipt_photos.h"

#include "app/config/app_config.h"
#include "app/utils/media_type.h"
#include "platform/backend/backend_client.h"
#include "platform/core/utf8.h"

#include <QRegularExpression>
#include <QUrl>

namespace core {

// "C:\pics\slip.PNG" gives "PNG", with its case kept; "slip.", "a.tar_gz" and "photo.backup" all
// give "jpg".
QString receiptPhotoExtension(const QString& fileName)
{
    // lastIndexOf gives -1 when a separator is absent, so a bare file name makes slash -1 and
    // mid(0) keeps it whole.
    const qsizetype slash
        = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const QString base = fileName.mid(slash + 1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? base : base.mid(dot + 1);
    // Anchored at the very end: "$" alone also matches before a final line feed, which
    // would carry it into the object name.
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]{1,5}")));
    return plain.match(ext).hasMatch() ? ext : QStringLiteral("jpg");
}

// Branch "b 1/x", day "2024-03-05", 1000 ms and "s.png" give "b_1_x/2024-03-05_1000.png". The
// milliseconds keep two photos of the same branch and day apart.
std::optional<QString> receiptPhotoPath(const QString& branchId, const QString& day, qint64 msecsSinceEpoch,
    const QString& fileName, const QString& fallbackName)
{
    QString branch = branchId.trimmed();
    if (branch.isEmpty())
        return std::nullopt;
    // isLetterOrNumber also accepts letters of other scripts, so the bound of 128 limits the name
    // to ASCII. A slash becomes "_" too, which keeps the branch a single folder.
    for (QChar& c : branch)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    QString safeDay = day;
    for (QChar& c : safeDay)
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    const QString name = fileName.isEmpty() ? fallbackName : fileName;
    return branch.left(64) + QLatin1Char('/') + safeDay + QLatin1Char('_') + QString::number(msecsSinceEpoch)
        + QLatin1Char('.') + receiptPhotoExtension(name);
}

std::optional<QByteArray> receiptPhotoContentType(const QByteArray& bytes)
{
    const std::optional<app::SniffedType> type = app::sniffImageType(bytes);
    if (!type)
        return std::nullopt;
    // The sniffer may recognise further image types; those are refused just like unknown bytes.
    if (type->contentType == "image/png" || type->contentType == "image/jpeg")
        return type->contentType;
    return std::nullopt;
}

// The parameters are taken by value because the coroutine may suspend, and a reference to a
// caller's temporary could dangle by the time it resumes.
QCoro::Task<> uploadReceiptPhoto(QString bucket, QString path, QByteArray bytes, QByteArray contentType)
{
    platform::backend::UploadOptions options;
    options.contentType = contentType;
    options.cacheControl = QStringLiteral("3600");
    options.upsert = false;
    co_await platform::backend::BackendClient::instance().storage(bucket).upload(path, bytes, options);
}

bool isSecurePhotoLink(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

QCoro::Task<std::optional<QString>> receiptPhotoLink(QString bucket, QString path, int seconds)
{
    QString link;
    try {
        link = co_await platform::backend::BackendClient::instance().storage(bucket).createSignedUrl(
            path, seconds);
    } catch (...) {
        co_return std::nullopt;
    }
    // Without a backend address the demo hands out links relative to itself; they are
    // answered inside the program whatever host they name.
    if (app::AppConfig::isDemo() && link.startsWith(QLatin1String("/storage/v1/object/sign/")))
        link.prepend(QStringLiteral("https://demo.invalid"));
    // This check has to follow the demo prefix above, since a relative link would be turned away
    // here.
    if (!isSecurePhotoLink(link))
        co_return std::nullopt;
    co_return link;
}

QCoro::Task<> insertReceiptAlert(
    QString type, app::Json branchId, QString message, QString refTable, QString refId)
{
    app::Json row { { "type", platform::toUtf8(type) }, { "branch_id", branchId },
        { "message", platform::toUtf8(message) }, { "is_read", false } };
    // Without an id both reference columns are left out of the row, so a table name is never
    // stored alone.
    if (!refId.isEmpty()) {
        row["ref_table"] = platform::toUtf8(refTable);
        row["ref_id"] = platform::toUtf8(refId);
    }
    try {
        app::Json rows = app::Json::array();
        rows.push_back(std::move(row));
        auto q = platform::backend::BackendClient::instance().from(QStringLiteral("alerts"));
        q.insert(std::move(rows));
        co_await q.execute();
    } catch (...) {
        // The record stands without its alert.
    }
}

} // namespace core
