#include "app/state/preview_write_lock.h"

#include "app/utils/json.h"
#include "platform/http/http_transport.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

namespace app {

namespace {
bool& previewFlag()
{
    static bool active = false;
    return active;
}

constexpr QLatin1StringView kAuthRoot("/auth/v1/");
constexpr QLatin1StringView kRpcRoot("/rest/v1/rpc/");
constexpr QLatin1StringView kRestRoot("/rest/v1/");
constexpr QLatin1StringView kStorageRoot("/storage/v1/");
constexpr QLatin1StringView kFunctionsRoot("/functions/v1/");
constexpr QLatin1StringView kServiceRoots[] = { kAuthRoot, kRestRoot, kStorageRoot, kFunctionsRoot };
} // namespace

bool previewActive()
{
    return previewFlag();
}

void setPreviewActive(bool active)
{
    previewFlag() = active;
}

namespace {

// The database functions of the backend's contract (app/demo/contract/*.tsv, built into
// the library), split by the contract's own word: an RPC's line says "read only" or
// "writes". The contract is the one list; the demo keeps the same files.
struct RpcLists {
    QStringList readOnly, writing;
};

const RpcLists& contractRpcs()
{
    static const RpcLists lists = [] {
        RpcLists out;
        const QDir folder(QStringLiteral(":/app/demo/contract"));
        for (const QString& name : folder.entryList({ QStringLiteral("*.tsv") }, QDir::Files, QDir::Name)) {
            QFile f(folder.filePath(name));
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            while (!f.atEnd()) {
                QString line = QString::fromUtf8(f.readLine());
                while (line.endsWith(u'\n') || line.endsWith(u'\r'))
                    line.chop(1);
                const QStringList fields = line.split(u'\t');
                // entry, name, member, type, addition, schema: an RPC's own line has no member.
                if (fields.size() < 2 || fields[0] != QLatin1String("rpc") || fields.value(2).size() > 0)
                    continue;
                const bool readOnly = fields.value(5).split(u';').contains(QLatin1String("read only"));
                (readOnly ? out.readOnly : out.writing).append(fields[1]);
            }
        }
        out.readOnly.sort();
        out.writing.sort();
        return out;
    }();
    return lists;
}

} // namespace

const QStringList& PreviewWriteLock::readOnlyRpcs()
{
    return contractRpcs().readOnly;
}

const QStringList& PreviewWriteLock::writeRpcs()
{
    return contractRpcs().writing;
}

const QStringList& PreviewWriteLock::readOnlyFunctions()
{
    static const QStringList names = { QStringLiteral("apex-proxy"), QStringLiteral("talabat-list"),
        QStringLiteral("talabat-customer"), QStringLiteral("talabat-summary") };
    return names;
}

bool PreviewWriteLock::blocks(QByteArrayView method, const QUrl& url)
{
    const QByteArray verb = method.toByteArray().toUpper();
    if (verb == "GET" || verb == "HEAD" || verb == "OPTIONS")
        return false;
    if (platform::http::hasDotSegments(url))
        return true;
    // The path as the server reads it: decoded once. A backslash has no place in any
    // path of the backend.
    const QString path
        = QString::fromUtf8(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8()));
    if (path.contains(u'\\'))
        return true;
    // The service is named by the first service root in the path (what comes before
    // it is the project's own address); everything after is judged exactly.
    qsizetype at = -1;
    for (QLatin1StringView root : kServiceRoots) {
        const qsizetype found = path.indexOf(root, 0, Qt::CaseInsensitive);
        if (found >= 0 && (at < 0 || found < at))
            at = found;
    }
    if (at < 0)
        return false; // not a backend request
    const QStringView rel = QStringView(path).sliced(at);
    const bool post = verb == "POST";

    if (rel.startsWith(kAuthRoot)) {
        // Sign-out and token refresh keep the session's own bookkeeping going; every
        // other auth write (sign-up, recovery, a new password, a sign-in) is refused.
        if (post && rel == QLatin1StringView("/auth/v1/logout"))
            return false;
        const QUrlQuery query(url);
        return !(post && rel == QLatin1StringView("/auth/v1/token")
            && query.allQueryItemValues(QStringLiteral("grant_type"))
                == QStringList { QStringLiteral("refresh_token") });
    }
    if (rel.startsWith(kRpcRoot)) {
        const QStringView name = rel.sliced(kRpcRoot.size());
        if (name.contains(u'/'))
            return true;
        return !readOnlyRpcs().contains(name.toString());
    }
    if (rel.startsWith(kRestRoot))
        return !(post && rel == QLatin1StringView("/rest/v1/screen_visits"));
    if (rel.startsWith(kStorageRoot))
        return !(post
            && (rel.startsWith(QLatin1StringView("/storage/v1/object/sign/"))
                || rel.startsWith(QLatin1StringView("/storage/v1/object/list/"))));
    if (rel.startsWith(kFunctionsRoot)) {
        QStringView name = rel.sliced(kFunctionsRoot.size());
        if (const qsizetype slash = name.indexOf(u'/'); slash >= 0)
            name = name.left(slash);
        return !readOnlyFunctions().contains(name.toString());
    }
    return true; // a service root in other letters
}

QByteArray PreviewWriteLock::refusalBody()
{
    Json body = Json::object();
    body["code"] = kCode;
    body["message"] = kMessage.toStdString();
    body["error"] = kMessage.toStdString();
    body["statusCode"] = "403";
    body["details"] = nullptr;
    body["hint"] = nullptr;
    return QByteArray::fromStdString(body.dump());
}

} // namespace app
