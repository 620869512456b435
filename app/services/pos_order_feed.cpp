/*
 * Fetches the day's point-of-sale orders, gives each one the tenant's branch name, and reads
 * single fields out of the loosely typed records. An answer passes through posOrdersOf, which
 * either returns orders or throws PosFeedError with a text fit for display. Branch names come from
 * one process-wide label table, looked up by a normalised key, so labels must go through
 * posStoreKey both when stored and when sought. The remaining functions take one order or a list
 * and derive times, tables, waiter codes and links without changing it.
 */
#include "app/config/map_links.h"
#include "app/services/pos_order_feed.h"

#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/core/utf8.h"
#include "platform/http/http_transport.h"
#include "platform/launcher/launcher.h"

#include <QRegularExpression>

namespace app {

namespace {

// The deployment's store labels as the point of sale writes them, one per store in use.
QMap<QString, QString> posBuiltInLabels()
{
    // The labels contain "é", so they are read as UTF-8 below. Normalising does not strip accents,
    // which is why "coast cafe city walk" and "coast café city walk" are separate entries.
    const std::initializer_list<std::pair<const char*, const char*>> entries {
        { "azure downtown", "Azure Bistro Downtown" },
        { "azure dt", "Azure Bistro Downtown" },
        { "azure bistro downtown", "Azure Bistro Downtown" },
        { "azure marina", "Azure Bistro Marina" },
        { "marina", "Azure Bistro Marina" },
        { "azure bistro marina", "Azure Bistro Marina" },
        { "coast city walk", "Coast Café City Walk" },
        { "coast cw", "Coast Café City Walk" },
        { "city walk", "Coast Café City Walk" },
        { "coast cafe city walk", "Coast Café City Walk" },
        { "coast café city walk", "Coast Café City Walk" },
    };
    QMap<QString, QString> out;
    for (const auto& [label, branch] : entries)
        out.insert(posStoreKey(QString::fromUtf8(label)), QString::fromUtf8(branch));
    return out;
}

QMap<QString, QString>& posLabelTable()
{
    // Built on first use and then shared. The reference is mutable so that setPosStoreLabels can
    // swap the contents, and later lookups see the new table.
    static QMap<QString, QString> table = posBuiltInLabels();
    return table;
}

const QString& posNoFeedText()
{
    static const QString t = QStringLiteral("The live order feed is not available yet.");
    return t;
}

// The text of a failed call: the answer's own words where an error status carries
// them, else the client's wording.
QString posCallFailureText(const std::exception_ptr& failure, int timeoutMs)
{
    // Rethrowing lets the handlers sort the stored exception by type. The specific ones must stay
    // above std::exception: PosFeedError derives from it and would otherwise be caught there.
    try {
        std::rethrow_exception(failure);
    } catch (const platform::backend::FunctionError& e) {
        // The fallback sentence doubles as the sign that the details held no usable words; in that
        // case the client's own text is shown.
        const QString own = posFeedFailureText(e.details());
        return own == posNoFeedText() ? e.text() : own;
    } catch (const platform::http::NetworkError& e) {
        const QString why = QString::fromUtf8(e.what());
        // The limit is shown in whole seconds: 15000 ms reads as "within 15 s".
        if (why.contains(QLatin1String("timed out"), Qt::CaseInsensitive))
            return QStringLiteral("the feed did not answer within %1 s").arg(timeoutMs / 1000);
        return why;
    } catch (const PosFeedError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return posNoFeedText();
    }
}

bool posLooksLikeDate(const QString& t)
{
    // Only the start is anchored: a date, then "T" or a blank, then a digit. A bare "2025-03-01"
    // or a clock time does not match.
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d"));
    return re.match(t).hasMatch();
}

} // namespace

QString posStoreKey(const QString& label)
{
    // "  Azure   DT " becomes "azure dt", the same key as the built-in entry.
    return label.simplified().toLower();
}

const QMap<QString, QString>& posStoreLabels()
{
    return posLabelTable();
}

void setPosStoreLabels(const QMap<QString, QString>& labels)
{
    // The new table replaces the old one entirely, built-in labels included. If two given labels
    // share a normal form, the one later in the map's key order wins.
    QMap<QString, QString> table;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        table.insert(posStoreKey(it.key()), it.value());
    posLabelTable() = std::move(table);
}

QString posCanonBranch(const Json& label)
{
    if (label.is_null() || label.is_discarded())
        return QStringLiteral("-");
    const QString raw = toText(label);
    const auto it = posLabelTable().constFind(posStoreKey(raw));
    return it != posLabelTable().cend() ? *it : raw.trimmed();
}

QString posFeedFailureText(const Json& answer)
{
    if (!answer.is_object())
        return posNoFeedText();
    QStringList parts;
    // The parts follow this fixed order, not the answer's: a detail "B" and an error "A" give "A ·
    // B".
    for (const char* key : { "error", "detail", "message" }) {
        const Json& v = rowField(answer, key);
        if (v.is_null())
            continue;
        const QString t = toText(v);
        if (!t.isEmpty())
            parts << t;
    }
    const QString joined = parts.join(QStringLiteral(" · "));
    return joined.isEmpty() ? posNoFeedText() : joined;
}

Rows posOrdersOf(const Json& answer)
{
    // The type checks come first, so a status that is not text or a data value that is not an
    // object counts as a failure and goes to the error text.
    const bool success = answer.is_object() && rowField(answer, "status").is_string()
        && rowText(answer, "status") == QLatin1String("success") && rowField(answer, "data").is_object();
    if (!success)
        throw PosFeedError(posFeedFailureText(answer));
    Rows out;
    for (const Json& o : rowsOf(rowField(rowField(answer, "data"), "orders"))) {
        // The order is copied so that the answer stays untouched while the branch name is
        // replaced.
        Json order = o;
        order["branch_name"] = platform::toUtf8(posCanonBranch(rowField(o, "branch_name")));
        out.push_back(std::move(order));
    }
    return out;
}

QCoro::Task<Rows> fetchPosOrdersToday(int timeoutMs)
{
    Json body = Json::object();
    body["action"] = "orders_today";
    body["date"] = platform::toUtf8(cairoBusinessToday());
    Json answer;
    std::exception_ptr failure;
    try {
        answer = co_await platform::backend::BackendClient::instance().invoke(
            QStringLiteral("apex-proxy"), std::move(body), timeoutMs);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the call itself sits in the try block. A PosFeedError from posOrdersOf below goes
    // straight to the caller with its text intact.
    if (failure)
        throw PosFeedError(posCallFailureText(failure, timeoutMs));
    co_return posOrdersOf(answer);
}

std::optional<int> posMinuteOfDay(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (posLooksLikeDate(t)) {
        const QDateTime moment = parseIsoDateTime(t);
        if (!moment.isValid())
            return std::nullopt;
        // A moment with an offset is moved to business-local time; one without is
        // already the point of sale's own clock.
        const bool hasZone = t.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive)
            || QRegularExpression(QStringLiteral("[+-]\\d{2}(:?\\d{2})?$")).match(t.mid(10)).hasMatch();
        // "2025-03-01T22:30:00Z" becomes 01:30 on the next day and gives 90; the date is dropped.
        // The zone pattern looks only past the ten characters of the date, so the hyphens there
        // are not taken for an offset.
        const QTime clock = hasZone ? moment.toUTC().addSecs(3 * 3600).time() : moment.time();
        return clock.hour() * 60 + clock.minute();
    }
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return std::nullopt;
    bool okH = false;
    bool okM = false;
    const int h = parts.at(0).trimmed().toInt(&okH);
    const int m = parts.at(1).trimmed().toInt(&okM);
    if (!okH || !okM)
        return std::nullopt;
    // "14:05:30" gives 14 * 60 + 5 = 845; the seconds are ignored.
    return h * 60 + m;
}

QDateTime posMomentOf(const QString& text)
{
    const QString t = text.trimmed();
    return posLooksLikeDate(t) ? parseIsoDateTime(t) : QDateTime();
}

bool posOrderClosed(const Json& order)
{
    const QString out = rowText(order, "time_out").trimmed();
    // The prefix test covers "00:00" as well as "00:00:00".
    return !out.isEmpty() && !out.startsWith(QLatin1String("00:00"));
}

QString posTableOf(const Json& order)
{
    return rowText(order, "table_no").trimmed();
}

bool posHasTable(const Json& order)
{
    const QString t = posTableOf(order);
    return !t.isEmpty() && t != QLatin1String("0");
}

std::optional<qint64> posWaiterCode(const Json& order)
{
    bool ok = false;
    // The whole text must be a number: "12" gives a code, while a name or "12a" gives none.
    const qint64 code = rowText(order, "waiter_name").trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(code) : std::nullopt;
}

QList<qint64> posUnknownWaiterCodes(const Rows& orders, const QMap<qint64, QString>& known)
{
    QList<qint64> out;
    // With 7 known, waiters "12", "Sara", "12" and "7" give just 12.
    for (const Json& o : orders)
        if (const auto code = posWaiterCode(o); code && !known.contains(*code) && !out.contains(*code))
            out.append(*code);
    return out;
}

QCoro::Task<QMap<qint64, QString>> fetchPosWaiterNames(QList<qint64> codes)
{
    QMap<qint64, QString> out;
    // No codes means no query at all.
    if (codes.isEmpty())
        co_return out;
    QStringList values;
    for (const qint64 c : codes)
        values << QString::number(c);
    const Json rows = co_await platform::backend::BackendClient::instance()
                          .from(QStringLiteral("employees"))
                          .select(QStringLiteral("ihalvern_id, name"))
                          .in(QStringLiteral("ihalvern_id"), values)
                          .execute();
    for (const Json& r : rowsOf(rows)) {
        const Json& id = rowField(r, "ihalvern_id");
        if (!id.is_number())
            continue;
        // Ids come as JSON numbers and are read as double; one that wholeNumber gives no value for
        // is left out.
        if (const std::optional<qint64> code = wholeNumber(id.get<double>()))
            out.insert(*code, rowText(r, "name").trimmed());
    }
    co_return out;
}

} // namespace app

namespace app {

QUrl posPhoneLink(const Json& order)
{
    const QString phone = rowText(order, "phone").trimmed();
    if (phone.isEmpty())
        return {};
    const QUrl url = platform::launcher::telUrl(phone);
    // The built link must pass both the scheme test and the launcher's own check; otherwise the
    // caller gets an empty QUrl, the same as for a missing phone.
    return url.scheme() == QLatin1String("tel") && platform::launcher::isAllowed(url) ? url : QUrl();
}

QUrl posMapLink(const Json& order)
{
    // Line breaks and runs of blanks in the address collapse to single blanks before it becomes a
    // search text.
    const QString address = rowText(order, "address").simplified();
    if (address.isEmpty())
        return {};
    // The map service is the configured one (no address is built in); none set, no link.
    const QUrl url = mapSearchUrl(address);
    return !url.isEmpty() && platform::launcher::isAllowed(url) ? url : QUrl();
}

} // namespace app
