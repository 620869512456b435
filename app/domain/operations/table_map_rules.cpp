/*
 * Works out what the table map shows: where tables, seats and rooms lie, and which state, times,
 * checks and waiter belong to a table. Feed data sits in a FeedState whose maps are keyed by tkey
 * texts; fileLiveRows fills the live rows, and the lookup functions find a table's entry through
 * keyLookup. effStatus combines those lookups with the stored status to settle the state.
 * Positions of rooms and tables are fractions of the canvas, so drag distances are divided by its
 * size before they are added.
 */
#include "app/domain/operations/table_map_rules.h"

#include "app/l10n/translations.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <functional>

namespace app::table_map {

namespace {

// Tries the table number first and the label second, and returns the first key that `has` accepts.
// A table numbered 7 with the label "T12" is looked up as "7", then as "12". Empty means neither
// was found, which is why an empty key is never tried.
QString keyLookup(const Json& table, const std::function<bool(const QString&)>& has)
{
    const QString a = tkey(tableNo(table));
    if (!a.isEmpty() && has(a))
        return a;
    const QString b = tkey(rowText(table, "label"));
    if (!b.isEmpty() && has(b))
        return b;
    return {};
}

} // namespace

const QColor& occupied()
{
    // Asked for at each call, unlike the three colours below, which are references bound once.
    return colmera::tableOccupied.current();
}
const QColor& kReserved = colmera::warning;
const QColor& kCleaning = colmera::mutedText;
const QColor& kAvailable = colmera::success;

// Reduces a table's number or label to a common key, so that "T12", "table 12" and "12" meet.
// Digits win if there are any; otherwise the Latin letters are kept, so "Bar" gives "BAR". A text
// with neither, such as an Arabic label, is its own key, trimmed and in upper case. Leading zeros
// stay, so "07" and "7" are different keys.
QString tkey(const QString& s)
{
    const QString u = s.toUpper().trimmed();
    static const QRegularExpression notDigit(QStringLiteral("[^0-9]"));
    static const QRegularExpression notAlnum(QStringLiteral("[^A-Z0-9]"));
    const QString d = QString(u).remove(notDigit);
    if (!d.isEmpty())
        return d;
    const QString a = QString(u).remove(notAlnum);
    return a.isEmpty() ? u : a;
}

std::optional<int> minOfDay(const QString& t)
{
    if (t.isEmpty())
        return std::nullopt;
    const QStringList parts = t.split(QLatin1Char(':'));
    // Hours and minutes are both required, and anything after them is ignored: "18:30" and
    // "18:30:59" both give 1110, while "18" gives none.
    if (parts.size() < 2)
        return std::nullopt;
    bool okH = false, okM = false;
    const int h = parts.at(0).toInt(&okH);
    const int m = parts.at(1).toInt(&okM);
    if (!okH || !okM)
        return std::nullopt;
    return h * 60 + m;
}

QColor statusColor(const QString& status)
{
    if (status == QLatin1String("occupied"))
        return occupied();
    if (status == QLatin1String("reserved"))
        return kReserved;
    if (status == QLatin1String("cleaning"))
        return kCleaning;
    // Any status not named above, an empty one included, gets the colour of a free table.
    return kAvailable;
}

QString capitalised(const QString& s)
{
    return s.isEmpty() ? s : s.left(1).toUpper() + s.mid(1);
}

QString tableNo(const Json& table)
{
    const Json& v = rowField(table, "table_no");
    return v.is_null() ? QString() : toText(v);
}

QString tableLabel(const Json& table)
{
    const QString l = rowText(table, "label").trimmed();
    // A label the tables hold a wording of ("Bar", "VIP") shows in the language shown.
    return l.isEmpty() ? QStringLiteral("T") + tableNo(table) : app::tr(l);
}

QDateTime isoTime(const QString& s)
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return {};
    QString iso = t;
    iso.replace(QLatin1Char(' '), QLatin1Char('T'));
    // "+00" and "+0000" offsets as the database writes them.
    static const QRegularExpression shortOffset(QStringLiteral("([+-]\\d\\d)$"));
    // Each pattern matches just its own form, so the two replacements don't disturb each other:
    // "+00" becomes "+00:00", which no longer ends in four digits in a row, and "+0000" is left
    // alone by the first one.
    static const QRegularExpression compactOffset(QStringLiteral("([+-]\\d\\d)(\\d\\d)$"));
    iso.replace(shortOffset, QStringLiteral("\\1:00"));
    iso.replace(compactOffset, QStringLiteral("\\1:\\2"));
    QDateTime d = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(iso, Qt::ISODate);
    // A text without an offset is read by Qt as local time before this conversion. Whatever can't
    // be parsed gives an invalid time, which callers have to test for.
    return d.isValid() ? d.toUTC() : QDateTime();
}

QString localStamp()
{
    return platform::clock()
        .nowUtc()
        .toTimeZone(platform::clock().localZone())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString localDate()
{
    // The zone is applied before the date is taken, since near midnight the local day differs from
    // the UTC one: 22:30 UTC is already the next day in a zone two hours ahead.
    return platform::clock().nowUtc().toTimeZone(platform::clock().localZone()).date().toString(Qt::ISODate);
}

TableGeom geom(const QString& shape, int seats)
{
    // Holding the count within 1 and 12 keeps the divisions and the seat split below valid: 0
    // seats draws one, 20 draws twelve.
    const int n = std::clamp(seats, 1, 12);
    TableGeom g;
    // Takes the centre of a seat and stores a square of 26 around it.
    auto seat = [&g](qreal x, qreal y) { g.seatRects << QRectF(x - 13, y - 13, 26, 26); };
    if (shape == QLatin1String("round")) {
        const qreal d = n <= 4 ? 82 : n <= 6 ? 96 : 112;
        g.isRound = true;
        g.size = QSizeF(d + 68, d + 68);
        g.tableRect = QRectF(34, 34, d, d);
        const QPointF c(g.size.width() / 2, g.size.height() / 2);
        for (int i = 0; i < n; ++i) {
            // Starts at the top and goes clockwise, as y grows downwards. Four seats give d = 82,
            // a size of 150 and a centre at 75, so the first seat lies at (75, 18), 16 outside the
            // table's edge.
            const double a = 2 * M_PI * i / n - M_PI / 2;
            seat(c.x() + std::cos(a) * (d / 2 + 16), c.y() + std::sin(a) * (d / 2 + 16));
        }
    } else if (shape == QLatin1String("bar")) {
        // The left side gets the odd seat: 5 seats split into 3 and 2. The length would be 3 × 40
        // + 20 = 140 and is raised to 170, which puts the left seats at 42.5, 85 and 127.5.
        const int a = (n + 1) / 2, b = n - a;
        const qreal L = std::clamp<qreal>(a * 40 + 20, 170, 380);
        g.size = QSizeF(176, L);
        g.tableRect = QRectF(QPointF(34, 0), QPointF(142, L));
        for (int j = 1; j <= a; ++j)
            seat(17, j * L / (a + 1));
        for (int j = 1; j <= b; ++j)
            seat(159, j * L / (b + 1));
    } else if (shape == QLatin1String("square")) {
        g.size = QSizeF(148, 148);
        g.tableRect = QRectF(QPointF(34, 34), QPointF(114, 114));
        int side[4] = { 0, 0, 0, 0 };
        // Deals the seats out in turn to top, right, bottom and left, so 5 seats give 2, 1, 1, 1.
        // Each side then spaces its own seats evenly.
        for (int i = 0; i < n; ++i)
            ++side[i % 4];
        for (int j = 1; j <= side[0]; ++j)
            seat(34 + j * 80.0 / (side[0] + 1), 17);
        for (int j = 1; j <= side[1]; ++j)
            seat(131, 34 + j * 80.0 / (side[1] + 1));
        for (int j = 1; j <= side[2]; ++j)
            seat(34 + j * 80.0 / (side[2] + 1), 131);
        for (int j = 1; j <= side[3]; ++j)
            seat(17, 34 + j * 80.0 / (side[3] + 1));
    } else {
        const int a = (n + 1) / 2, b = n - a;
        // The fuller side sets the width: 5 seats put 3 on top, so the table is 3 × 40 + 26 = 146
        // wide.
        const int c = std::clamp(std::max(a, b), 1, 6);
        const qreal W = std::clamp<qreal>(c * 40 + 26, 90, 300);
        g.size = QSizeF(W, 128);
        g.tableRect = QRectF(QPointF(0, 34), QPointF(W, 94));
        for (int j = 1; j <= a; ++j)
            seat(j * W / (a + 1), 17);
        for (int j = 1; j <= b; ++j)
            seat(j * W / (b + 1), 111);
    }
    return g;
}

bool beatFresh(const std::optional<QDateTime>& beatUtc, const QDateTime& nowUtc)
{
    if (!beatUtc || !beatUtc->isValid())
        return false;
    // The division drops the seconds, so a beat 179 seconds old is still fresh and one of 180
    // seconds is not.
    return beatUtc->secsTo(nowUtc) / 60 < 3;
}

QPointF defaultPos(int i)
{
    // Places tables without a position in rows of six: index 7 is the second column of the second
    // row, at (0.25, 0.31).
    return QPointF((i % 6) * 0.13 + 0.12, (i / 6) * 0.16 + 0.15);
}

QRectF roomRect(const Json& room)
{
    auto part = [&room](const char* k, double fallback) {
        const Json& v = rowField(room, k);
        // Each missing part gets its own fallback; a stored 0 is kept as 0.
        return v.is_null() ? fallback : rowNumber(room, k);
    };
    return QRectF(part("x", 0.1), part("y", 0.1), part("w", 0.2), part("h", 0.2));
}

QRectF moveRoom(const QRectF& r, double dx, double dy)
{
    // Just the top left corner is held within the canvas and the size never changes, so a room can
    // reach past the right or bottom edge.
    return QRectF(std::clamp(r.left() + dx / kCanvasW, 0.0, 1.0),
        std::clamp(r.top() + dy / kCanvasH, 0.0, 1.0), r.width(), r.height());
}

QRectF resizeRoom(const QRectF& r, double dx, double dy)
{
    // The lower bound of 0.06 stops a room from being shrunk to nothing.
    return QRectF(r.left(), r.top(), std::clamp(r.width() + dx / kCanvasW, 0.06, 1.0),
        std::clamp(r.height() + dy / kCanvasH, 0.06, 1.0));
}

QPointF moveTable(const QPointF& p, double dx, double dy)
{
    return QPointF(std::clamp(p.x() + dx / kCanvasW, 0.0, 1.0), std::clamp(p.y() + dy / kCanvasH, 0.0, 1.0));
}

qint64 nextTableNo(const Rows& tables)
{
    qint64 top = 0;
    // A number that isn't whole counts as 0. Gaps aren't refilled: tables 1, 2 and 9 give 10, and
    // an empty list gives 1.
    for (const Json& t : tables)
        top = std::max<qint64>(top, wholeNumber(rowNumber(t, "table_no")).value_or(0));
    return top + 1;
}

QString newTableZone(const Rows& tables)
{
    if (tables.empty())
        return QStringLiteral("Main Hall");
    return rowText(tables.back(), "zone");
}

void fileLiveRows(FeedState& state, const Rows& rows, const QDateTime& nowUtc)
{
    for (const Json& r : rows) {
        const QDateTime at = isoTime(rowText(r, "updated_at"));
        // Rows without a readable time, or 180 seconds old and more, are left out. Nothing is
        // removed from the map here, and of two rows with the same key the later one stays.
        if (!at.isValid() || at.secsTo(nowUtc) / 60 > 2)
            continue;
        const QString key = tkey(rowText(r, "table_no"));
        if (!key.isEmpty())
            state.liveRows[key] = r;
    }
}

std::optional<Json> liveOf(const FeedState& s, const Json& table)
{
    const QString k = keyLookup(table, [&s](const QString& key) { return s.liveRows.contains(key); });
    if (k.isEmpty())
        return std::nullopt;
    return s.liveRows.value(k);
}

std::optional<int> openMins(const FeedState& s, const Json& table)
{
    const QString k = keyLookup(table, [&s](const QString& key) { return s.openMinsByKey.contains(key); });
    if (k.isEmpty())
        return std::nullopt;
    return s.openMinsByKey.value(k);
}

std::optional<int> recentCloseMins(const FeedState& s, const Json& table)
{
    const QString k = keyLookup(table, [&s](const QString& key) { return s.closeMinsByKey.contains(key); });
    if (k.isEmpty())
        return std::nullopt;
    const int m = s.closeMinsByKey.value(k);
    // A close exactly 20 minutes ago still counts. Once the number's key is found its value
    // decides, even if the label's key has a newer close.
    if (m > 20)
        return std::nullopt;
    return m;
}

Rows openChecksOf(const FeedState& s, const Json& table)
{
    const QString k = keyLookup(table, [&s](const QString& key) { return s.openChecks.contains(key); });
    return k.isEmpty() ? Rows {} : s.openChecks.value(k);
}

std::optional<Json> lastClosedOf(const FeedState& s, const Json& table)
{
    const QString k = keyLookup(table, [&s](const QString& key) { return s.lastClosed.contains(key); });
    if (k.isEmpty())
        return std::nullopt;
    return s.lastClosed.value(k);
}

QString effStatus(const FeedState& s, const Json& table)
{
    const QString stored = rowText(table, "status");
    // What a table falls back to when a feed shows nobody on it. A stored "occupied" isn't kept,
    // so such a table becomes available.
    const QString hold = stored == QLatin1String("reserved") || stored == QLatin1String("cleaning")
        ? stored
        : QStringLiteral("available");
    // Fresh live rows decide alone, ahead of the open and recently closed checks below.
    if (s.liveFresh)
        return liveOf(s, table) ? QStringLiteral("occupied") : hold;
    // With no feed at all the stored status is the only source, so here "occupied" is taken as it
    // stands.
    if (!s.posFeedLive)
        return rowField(table, "status").is_null() ? QStringLiteral("available") : stored;
    // Tests whether a value is present, not its size, so a check opened 0 minutes ago makes the
    // table occupied.
    if (openMins(s, table) || recentCloseMins(s, table))
        return QStringLiteral("occupied");
    return hold;
}

std::optional<int> liveOpenMins(const Json& live, const QDateTime& nowUtc)
{
    // The agent writes the Cairo wall clock with a UTC marker: compare it with the
    // Cairo clock read the same way.
    const QDateTime opened = isoTime(rowText(live, "opened_at"));
    if (!opened.isValid())
        return std::nullopt;
    QDateTime cairo = nowUtc.toUTC().addSecs(3 * 3600);
    const qint64 mins = opened.secsTo(cairo) / 60;
    // An opening time ahead of the clock shows as 0 minutes, not as a negative number.
    return int(std::max<qint64>(0, mins));
}

QString money(double amount, bool arabic)
{
    return withCurrencyIn(arabic, fmtNum(roundHalfAway(amount)), QLatin1Char(' '));
}

std::optional<QString> waiterOf(const Json& check, const QMap<qint64, QString>& names)
{
    const QString raw = rowText(check, "waiter_name").trimmed();
    if (raw.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 code = raw.toLongLong(&ok);
    // Text that isn't a number is already a name. A number is a code: "12" gives the name listed
    // for 12, or "Waiter 12" when that is unknown or blank.
    if (!ok)
        return raw;
    const QString name = names.value(code).trimmed();
    return name.isEmpty() ? QStringLiteral("Waiter ") + raw : name;
}

} // namespace app::table_map
