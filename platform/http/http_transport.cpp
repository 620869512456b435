/*
 * Implements the header list, the rules a request address must meet and the process-wide limit on
 * answer size. checkRequestUrl() refuses a foreign scheme first and dot segments second, both as
 * RequestRefused. normalizedBaseUrl() is stricter, since it judges the configured backend address:
 * it answers a bad one with an empty URL and rebuilds a good one from its accepted parts. Header
 * names are compared without regard to case throughout.
 */
#include "platform/http/http_transport.h"

#include <QHostAddress>
#include <atomic>

namespace platform::http {

Headers::Headers(std::initializer_list<QPair<QByteArray, QByteArray>> fields)
{
    for (const auto& f : fields)
        add(f.first, f.second);
}

// The first field of the name wins. A field that is present but empty gives its empty value, not
// the fallback.
QByteArray Headers::value(const QByteArray& name, const QByteArray& fallback) const
{
    for (const auto& f : _fields)
        if (f.first.compare(name, Qt::CaseInsensitive) == 0)
            return f.second;
    return fallback;
}

bool Headers::contains(const QByteArray& name) const
{
    for (const auto& f : _fields)
        if (f.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The new field goes to the end of the list, even when the name stood further up before.
void Headers::set(const QByteArray& name, const QByteArray& value)
{
    remove(name);
    _fields.append(qMakePair(name, value));
}

void Headers::add(const QByteArray& name, const QByteArray& value)
{
    _fields.append(qMakePair(name, value));
}

QList<QPair<QByteArray, QByteArray>> Headers::joinedFields() const
{
    QList<QPair<QByteArray, QByteArray>> out;
    for (const auto& [name, value] : _fields) {
        // Fields "Accept: a", "X: 1", "accept: b" become "Accept: a, b", "X: 1": the first
        // spelling and place of a name are kept.
        auto it = std::find_if(out.begin(), out.end(),
            [&](const auto& f) { return f.first.compare(name, Qt::CaseInsensitive) == 0; });
        if (it == out.end())
            out.append(qMakePair(name, value));
        else
            it->second += ", " + value;
    }
    return out;
}

void Headers::remove(const QByteArray& name)
{
    _fields.removeIf([&](const auto& f) { return f.first.compare(name, Qt::CaseInsensitive) == 0; });
}

namespace {

// The port written in the URL, else the scheme's default, so https without a port and https with
// :443 both give 443. Other schemes without a port give -1.
int effectivePort(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    const int fallback = scheme == QLatin1String("https") || scheme == QLatin1String("wss") ? 443
        : scheme == QLatin1String("http") || scheme == QLatin1String("ws")                  ? 80
                                                                                            : -1;
    return url.port(fallback);
}

bool knownScheme(const QString& scheme)
{
    return scheme == QLatin1String("https") || scheme == QLatin1String("http")
        || scheme == QLatin1String("wss") || scheme == QLatin1String("ws");
}

} // namespace

namespace {
// Atomic, so one thread may change the limit while another reads it.
std::atomic<qint64> answerCap { kDefaultMaxAnswerBytes };
} // namespace

qint64 maxAnswerBytes()
{
    return answerCap.load();
}

void setMaxAnswerBytes(qint64 bytes)
{
    answerCap.store(bytes > 0 ? bytes : kDefaultMaxAnswerBytes);
}

// Unknown methods count as writes. An empty one does not, which keeps
// NetworkError::outcomeUnknown() false when the method is not known.
bool isWriteMethod(const QByteArray& method)
{
    const QByteArray m = method.toUpper();
    return !m.isEmpty() && m != "GET" && m != "HEAD" && m != "OPTIONS";
}

bool hasDotSegments(const QUrl& url)
{
    // Decoded once, as a server decodes it; split on both separators a server may honour.
    const QByteArray decoded = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8());
    qsizetype start = 0;
    // Runs one step past the end so that the last segment, with no separator after it, is tested
    // too. "/a/%2e%2e" decodes to "/a/..", five bytes: at i = 5 the segment from 3, two bytes
    // long, is "..". A doubly encoded "%252e" decodes only to "%2e" and does not count as a dot.
    for (qsizetype i = 0; i <= decoded.size(); ++i) {
        if (i < decoded.size() && decoded[i] != '/' && decoded[i] != '\\')
            continue;
        const QByteArrayView segment = QByteArrayView(decoded).sliced(start, i - start);
        if (segment == "." || segment == "..")
            return true;
        start = i + 1;
    }
    return false;
}

// The message shows the path alone, so user info and query stay out of the error text.
void refuseDotSegments(const QUrl& url)
{
    if (hasDotSegments(url))
        throw RequestRefused(
            QStringLiteral("The request path holds \".\" or \"..\" segments and was not sent: ")
            + url.path(QUrl::FullyEncoded));
}

void checkRequestUrl(const QUrl& url)
{
    // An address without a scheme (no backend configured) fails in the network
    // layer with its own wording.
    if (!url.scheme().isEmpty() && !knownScheme(url.scheme().toLower()))
        throw RequestRefused(QStringLiteral("The request address is not a web address: ")
            + url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemovePath));
    refuseDotSegments(url);
}

// The scheme has to match by itself: http and ws share port 80 but are different origins.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Parses a literal address and looks no name up: a host name other than localhost gives a null
    // address and is refused, wherever it may resolve to.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl normalizedBaseUrl(const QString& text)
{
    // Strict mode makes malformed text an invalid URL instead of repairing it.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Plain http would carry the tokens in the clear: only to this computer.
    const bool secure = scheme == QLatin1String("https")
        || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
    // User info and dot segments refuse the whole address, whereas a query or fragment is merely
    // dropped, because the rebuilt URL never takes it over.
    if (!url.isValid() || !secure || url.host().isEmpty() || !url.userInfo().isEmpty() || hasDotSegments(url))
        return {};
    QUrl base;
    base.setScheme(scheme);
    base.setHost(url.host());
    // port() is -1 when none is written, and setPort(-1) leaves it unset.
    base.setPort(url.port());
    // Splitting the encoded path keeps a "%2f" inside its segment. "/api//v1/" becomes "/api/v1",
    // and "/" leaves the path empty. Strict mode below then takes the percent codes as they are;
    // the default mode would encode each "%" again.
    QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!segments.isEmpty())
        base.setPath(QLatin1Char('/') + segments.join(QLatin1Char('/')), QUrl::StrictMode);
    return base;
}

} // namespace platform::http
