/*
 * Answers object storage requests from memory. The path after "/storage/v1/object/" is split into
 * segments, and the first segment together with the method picks signing, listing, download,
 * upload or removal. Objects sit in one ordered map keyed "bucket/path", signed links in a second
 * one keyed by token, so a link must be signed before it can be fetched. A signed fetch still
 * looks the object up at that moment, hence a removed object's links answer not found. Seeding
 * reuses the same store, drawing a slip for settlements whose receipt has no object yet.
 */
#include "app/demo/demo_storage.h"

#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QUrlQuery>
#include <algorithm>
#include <set>

namespace app {

namespace {

// A settlement's receipt_url holds only the path inside this bucket, without the bucket's name.
constexpr char kSlipBucket[] = "settlement-receipts";

// The HTTP status is 400 whatever the code, which travels as text in the body: failure(404, ...)
// gives status 400 with "statusCode": "404". Telling a missing object from a duplicate therefore
// means reading the body.
DemoStorageAnswer failure(int code, const char* error, const std::string& message)
{
    DemoStorageAnswer a;
    a.status = 400;
    a.value = Json { { "statusCode", std::to_string(code) }, { "error", error }, { "message", message } };
    return a;
}

DemoStorageAnswer notFound()
{
    return failure(404, "not_found", "Object not found");
}

// The path after "/storage/v1/object/", decoded, split into its segments.
QStringList objectSegments(const QString& path)
{
    // The last occurrence counts, so a base path in front of it is ignored.
    const qsizetype at = path.lastIndexOf(QLatin1String("/storage/v1/object/"));
    if (at < 0)
        return {};
    // sizeof counts the literal's terminating zero, hence the minus one. Empty parts are dropped,
    // so "/storage/v1/object/a//b/" gives "a" and "b".
    return path.mid(at + qsizetype(sizeof("/storage/v1/object/") - 1))
        .split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// With the segments sign, b, x, y.png, an index of 1 gives the full key "b/x/y.png" and 2 gives
// the path "x/y.png".
std::string joinFrom(const QStringList& segments, qsizetype from)
{
    return platform::toUtf8(segments.mid(from).join(QLatin1Char('/')));
}

// Parsing runs with exceptions off: an empty or malformed body becomes an empty object, so the
// handlers see missing fields instead of an error.
Json bodyJson(const QByteArray& body)
{
    if (body.isEmpty())
        return Json::object();
    Json parsed = Json::parse(body.toStdString(), nullptr, false);
    return parsed.is_discarded() ? Json::object() : parsed;
}

} // namespace

// Stores or replaces without asking; checking for a duplicate is up to the caller. A replaced
// object gets a new id and creation time, since its record is built from scratch.
void DemoStorage::put(
    const std::string& bucket, const std::string& path, QByteArray data, QByteArray contentType)
{
    Object o;
    o.data = std::move(data);
    o.contentType = contentType.isEmpty() ? QByteArray("application/octet-stream") : std::move(contentType);
    // Ids of their own, so objects leave the row id counter alone.
    std::string digits = std::to_string(++_counter);
    // Pads the counter to twelve digits, the length of a UUID's last group: 7 ends in
    // "000000000007". The size test keeps the unsigned subtraction from wrapping when the number
    // is longer.
    o.id
        = "de3bbbbb-0000-0000-0000-" + std::string(digits.size() < 12 ? 12 - digits.size() : 0, '0') + digits;
    o.createdAt = DemoStore::_nowIso();
    _objects[bucket + "/" + path] = std::move(o);
}

// Null means no such object. The pointer leads into the map: it survives additions of other
// objects, but not the removal of its own.
const DemoStorage::Object* DemoStorage::find(const std::string& bucket, const std::string& path) const
{
    const auto it = _objects.find(bucket + "/" + path);
    return it == _objects.end() ? nullptr : &it->second;
}

std::string DemoStorage::bucketOf(const platform::http::HttpRequest& request)
{
    // "sign/photos/a.png" and "photos/a.png" both give "photos", because four leading words are
    // route names that stand before the bucket.
    const QStringList s = objectSegments(request.url.path(QUrl::FullyDecoded));
    if (s.isEmpty())
        return {};
    const QString& first = s.front();
    const bool prefixed = first == QLatin1String("sign") || first == QLatin1String("list")
        || first == QLatin1String("public") || first == QLatin1String("authenticated");
    // A route word with nothing after it names no bucket, and reading s[1] would then run past the
    // list.
    if (prefixed)
        return s.size() >= 2 ? platform::toUtf8(s[1]) : std::string();
    return platform::toUtf8(first);
}

// The order of the tests matters. A POST to "sign/photos/a.png" also fits the plain upload test
// further down, which would store an object in a bucket called "sign", so the prefixed routes come
// first.
DemoStorageAnswer DemoStorage::answer(const platform::http::HttpRequest& request)
{
    const QStringList s = objectSegments(request.url.path(QUrl::FullyDecoded));
    const QByteArray& method = request.method;
    if (s.isEmpty())
        return failure(400, "not_available", "Not available in demo mode");
    const QString& first = s.front();
    if (first == QLatin1String("sign") && s.size() >= 3 && method == "GET") {
        const std::string key = joinFrom(s, 1);
        const std::string token
            = platform::toUtf8(QUrlQuery(request.url).queryItemValue(QStringLiteral("token")));
        const auto grant = _grants.find(token);
        // The token must have been granted for this very key; one signed for another object is
        // refused with the same answer as an unknown one.
        if (grant == _grants.end() || grant->second.key != key)
            return failure(400, "InvalidJWT", "invalid signature");
        // The instant of expiry already counts as expired.
        if (platform::clock().nowUtc() >= grant->second.expires)
            return failure(400, "InvalidJWT", "\"exp\" claim timestamp check failed");
        return _download(key);
    }
    if (first == QLatin1String("sign") && s.size() >= 3 && method == "POST")
        return _sign(platform::toUtf8(s[1]), joinFrom(s, 2), bodyJson(request.body));
    if (first == QLatin1String("list") && s.size() == 2 && method == "POST")
        return _list(platform::toUtf8(s[1]), bodyJson(request.body));
    // Both route words lead to the same lookup, and HEAD gets the same answer as GET, bytes
    // included.
    if ((first == QLatin1String("public") || first == QLatin1String("authenticated")) && s.size() >= 3
        && (method == "GET" || method == "HEAD"))
        return _download(joinFrom(s, 1));
    // The path names just the bucket here; the objects to delete come in the body.
    if (s.size() == 1 && method == "DELETE")
        return _remove(platform::toUtf8(s[0]), bodyJson(request.body));
    if (s.size() >= 2 && (method == "POST" || method == "PUT"))
        return _upload(platform::toUtf8(s[0]), joinFrom(s, 1), request);
    // No route word stands before the bucket in this form, so all segments together are the key.
    if (s.size() >= 2 && method == "GET")
        return _download(joinFrom(s, 0));
    return failure(400, "not_available", "Not available in demo mode");
}

DemoStorageAnswer DemoStorage::_upload(
    const std::string& bucket, const std::string& path, const platform::http::HttpRequest& request)
{
    // POST creates and PUT replaces, while "x-upsert: true" lets POST do either. So POST on a
    // taken path is a duplicate, PUT on a free path is not found, and an upserting POST passes
    // both tests.
    const bool replace = request.method == "PUT" || request.headers.value("x-upsert") == "true";
    if (!replace && find(bucket, path))
        return failure(409, "Duplicate", "The resource already exists");
    if (request.method == "PUT" && !find(bucket, path))
        return notFound();
    QByteArray data = request.body;
    QByteArray type = request.headers.value("Content-Type");
    // For a form, the request's own body and type describe the whole envelope, so the first part
    // with a file name, or named "file", takes their place. If no part fits, the request's values
    // stay.
    if (request.multipart) {
        // The file part of a form upload.
        for (const platform::http::MultipartPart& part : *request.multipart)
            if (!part.fileName.isEmpty() || part.name == "file") {
                data = part.data;
                type = part.contentType;
                break;
            }
    }
    put(bucket, path, std::move(data), std::move(type));
    DemoStorageAnswer a;
    // The object was stored just above, so this lookup can't give null.
    a.value = Json { { "Key", bucket + "/" + path }, { "Id", find(bucket, path)->id } };
    return a;
}

// The link starts at "/object/sign/", so "/storage/v1" has to go before it for answer() to
// recognise it. Signing an object again adds a token and leaves earlier ones valid until their own
// expiry.
DemoStorageAnswer DemoStorage::_sign(const std::string& bucket, const std::string& path, const Json& body)
{
    if (!find(bucket, path))
        return notFound();
    const Json& seconds = rowField(body, "expiresIn");
    // A missing or non-numeric value becomes 0 and is refused below. Fractions are cut, so 1.9
    // means one second and 0.5 is refused.
    const qint64 lifetime = seconds.is_number() ? seconds.get<qint64>() : 0;
    if (lifetime <= 0)
        return failure(400, "InvalidRequest", "expiresIn must be a positive number");
    // The counter alone makes each token unique, so two paths with equal hashes don't clash.
    const std::string token = "demo-" + std::to_string(++_counter) + "-"
        + std::to_string(qHash(QByteArray::fromStdString(bucket + path)));
    _grants[token] = Grant { bucket + "/" + path, platform::clock().nowUtc().addSecs(lifetime) };
    QByteArray link = "/object/sign/";
    // Segments are encoded one by one so the slashes between them survive: "b/my slip.png" becomes
    // "b/my%20slip.png/", and the chop below takes off the last slash.
    for (const QString& segment : platform::fromUtf8(bucket + "/" + path).split(QLatin1Char('/')))
        link += QUrl::toPercentEncoding(segment) + '/';
    link.chop(1);
    link += "?token=" + QByteArray::fromStdString(token);
    DemoStorageAnswer a;
    a.value = Json { { "signedURL", link.toStdString() } };
    return a;
}

DemoStorageAnswer DemoStorage::_download(const std::string& key) const
{
    const auto it = _objects.find(key);
    if (it == _objects.end())
        return notFound();
    DemoStorageAnswer a;
    // bytes is set even for an object of zero length, which tells that answer apart from a JSON
    // one.
    a.bytes = it->second.data;
    a.contentType = it->second.contentType;
    return a;
}

// Shows one level below the prefix. With prefix "x" and the objects "x/a.png", "x/sub/b.png" and
// "x/sub/c.png", the answer is the folder "sub" and the file "a.png".
DemoStorageAnswer DemoStorage::_list(const std::string& bucket, const Json& body) const
{
    std::string prefix = rowText(body, "prefix").toStdString();
    // The closing slash makes the prefix match whole folder names, so "ab" doesn't pick up
    // "abc/a.png".
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    const std::string search = rowText(body, "search").toStdString();
    const std::string head = bucket + "/" + prefix;
    std::vector<Json> files;
    std::set<std::string> folders;
    for (const auto& [key, o] : _objects) {
        if (key.compare(0, head.size(), head) != 0)
            continue;
        const std::string rest = key.substr(head.size());
        const std::size_t slash = rest.find('/');
        const std::string name = slash == std::string::npos ? rest : rest.substr(0, slash);
        // The search is case-sensitive and looks at this level's name only; a match deeper down
        // doesn't bring its folder in.
        if (!search.empty() && name.find(search) == std::string::npos)
            continue;
        if (slash != std::string::npos) {
            // Many objects can share a folder, and the set keeps one entry for them.
            folders.insert(name);
            continue;
        }
        files.push_back(Json { { "name", name }, { "id", o.id }, { "updated_at", o.createdAt },
            { "created_at", o.createdAt }, { "last_accessed_at", o.createdAt },
            { "metadata",
                Json { { "size", o.data.size() }, { "mimetype", o.contentType.toStdString() } } } });
    }
    std::vector<Json> all;
    // The null id and metadata are what mark an entry as a folder.
    for (const std::string& f : folders)
        all.push_back(Json { { "name", f }, { "id", nullptr }, { "updated_at", nullptr },
            { "created_at", nullptr }, { "last_accessed_at", nullptr }, { "metadata", nullptr } });
    all.insert(all.end(), files.begin(), files.end());
    const Json& sortBy = rowField(body, "sortBy");
    const std::string column
        = rowText(sortBy, "column").isEmpty() ? "name" : rowText(sortBy, "column").toStdString();
    const bool descending = rowText(sortBy, "order") == QLatin1String("desc");
    // Values compare as text. Equal ones keep the order built above, folders before files, and
    // swapping the operands for descending order preserves that too.
    std::stable_sort(all.begin(), all.end(), [&](const Json& a, const Json& b) {
        const std::string x = rowText(a, column).toStdString(), y = rowText(b, column).toStdString();
        return descending ? y < x : x < y;
    });
    const Json& limitValue = rowField(body, "limit");
    const Json& offsetValue = rowField(body, "offset");
    // Negative numbers are raised to 0 before they turn unsigned, where -1 would become a huge
    // offset. An offset past the end gives an empty array.
    const std::size_t offset = offsetValue.is_number() ? std::max<qint64>(0, offsetValue.get<qint64>()) : 0;
    const std::size_t limit = limitValue.is_number() ? std::max<qint64>(0, limitValue.get<qint64>()) : 100;
    DemoStorageAnswer a;
    a.value = Json::array();
    for (std::size_t i = offset; i < all.size() && i < offset + limit; ++i)
        a.value.push_back(all[i]);
    return a;
}

// Answers with the objects that were really there, so repeating a call succeeds with an empty
// array. Each entry of "prefixes" is matched as one whole path, not as a folder.
DemoStorageAnswer DemoStorage::_remove(const std::string& bucket, const Json& body)
{
    DemoStorageAnswer a;
    a.value = Json::array();
    const Json& prefixes = rowField(body, "prefixes");
    if (!prefixes.is_array())
        return a;
    for (const Json& p : prefixes) {
        if (!p.is_string())
            continue;
        const auto it = _objects.find(bucket + "/" + p.get<std::string>());
        if (it == _objects.end())
            continue;
        // Must come before the erase, which invalidates the iterator the id is read from.
        a.value.push_back(Json { { "name", p }, { "bucket_id", bucket }, { "id", it->second.id } });
        _objects.erase(it);
    }
    return a;
}

QByteArray DemoStorage::slipImage(const Json& settlement)
{
    QImage image(360, 560, QImage::Format_RGB32);
    image.fill(QColor(0xF4, 0xF1, 0xEA));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(30, 20, 300, 520), Qt::white);
    p.setPen(QColor(0xC8, 0xC2, 0xB4));
    p.drawRect(QRect(30, 20, 300, 520));
    // The slip's lines: drawn as text when a font system is there, else as bars.
    const QStringList lines { QStringLiteral("CARD SETTLEMENT"),
        QStringLiteral("Terminal ") + rowText(settlement, "terminal_id"),
        QStringLiteral("Batch ") + rowText(settlement, "batch_number"), rowText(settlement, "settled_on"),
        QString(), QStringLiteral("VISA        ") + rowText(settlement, "visa"),
        QStringLiteral("MASTERCARD  ") + rowText(settlement, "mastercard"),
        QStringLiteral("MEEZA       ") + rowText(settlement, "meeza"),
        QStringLiteral("AMEX        ") + rowText(settlement, "amex"), QString(),
        QStringLiteral("TOTAL       ") + rowText(settlement, "card_total"),
        QStringLiteral("TXNS        ") + rowText(settlement, "txn_count") };
    p.setPen(QColor(0x30, 0x30, 0x30));
    int y = 70;
    for (const QString& line : lines) {
        if (!line.isEmpty()) {
            // Text needs a running GUI application. Without one, a line becomes a bar of 9 pixels
            // per character, so ten characters are 90 pixels wide; y is a text baseline, hence the
            // bar starts 12 pixels above it.
            if (qGuiApp) {
                QFont f(QStringLiteral("DejaVu Sans Mono"));
                f.setPixelSize(16);
                p.setFont(f);
                p.drawText(QPoint(52, y), line);
            } else {
                p.fillRect(QRect(52, y - 12, int(line.size()) * 9, 10), QColor(0x30, 0x30, 0x30));
            }
        }
        // Empty lines advance too, which leaves the gaps around the card amounts. The last of the
        // twelve lines lands at 70 + 11 * 34 = 444, above the slip's lower edge at 540.
        y += 34;
    }
    // Finishes painting before the image is encoded, as the painter itself lives until the method
    // returns.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Changes the tables as well as the storage. It fills only links and paths that are null and
// images that are absent, so running it again would overwrite none of them.
void DemoStorage::seedPhotos(DemoTables& tables)
{
    Rows* settlements = tables.find("card_settlements");
    Rows* alerts = tables.find("alerts");
    if (!settlements || settlements->empty())
        return;
    // The variance alert opens the settlement of its branch.
    if (alerts) {
        for (Json& alert : *alerts) {
            if (rowText(alert, "type") != QLatin1String("card_settlement_variance")
                || !rowField(alert, "ref_id").is_null())
                continue;
            for (const Json& s : *settlements)
                if (rowField(s, "branch_id") == rowField(alert, "branch_id")) {
                    // The first settlement of the branch in row order wins; an alert whose branch
                    // has none stays unlinked.
                    alert["ref_table"] = "card_settlements";
                    alert["ref_id"] = s["id"];
                    break;
                }
        }
        // Covers every alert that points at a settlement, including those the seed had linked
        // itself, so it has to follow the linking above.
        for (const Json& alert : *alerts) {
            if (rowText(alert, "ref_table") != QLatin1String("card_settlements"))
                continue;
            // The path is built from branch, day and batch: branch "b1" and batch "12" give "b1/",
            // the day, then "-batch-12.png".
            for (Json& s : *settlements)
                if (rowField(s, "id") == rowField(alert, "ref_id") && rowField(s, "receipt_url").is_null())
                    s["receipt_url"]
                        = platform::toUtf8(rowText(s, "branch_id") + QLatin1Char('/') + rowText(s, "settled_on")
                            + QStringLiteral("-batch-") + rowText(s, "batch_number") + QStringLiteral(".png"));
        }
    }
    for (const Json& s : *settlements) {
        const std::string path = rowText(s, "receipt_url").toStdString();
        // Settlements that share a path get one image, drawn from the first of them.
        if (!path.empty() && !find(kSlipBucket, path))
            put(kSlipBucket, path, slipImage(s), "image/png");
    }
}

} // namespace app
