#pragma once

// The rules of the table map, callable without a widget: table keys across the sources,
// the geometry of a drawn table, the floor's places and rooms, and what the live table
// feed and the point-of-sale checks say about each table.

#include "app/utils/json.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

namespace app::table_map {

// The colours of the statuses (theme tokens): occupied, reserved, being cleaned, free.
const QColor& occupied();
extern const QColor& kReserved;
extern const QColor& kCleaning;
extern const QColor& kAvailable;

inline constexpr double kCanvasW = 2250.0;
inline constexpr double kCanvasH = 1000.0;

// The key that matches a table across sources: the digits of the upper-cased trimmed
// text when it has any ("T12" -> "12"), else its letters and digits ("Bar #" -> "BAR"),
// else the upper-cased trimmed text itself ("#" -> "#", "" -> "").
QString tkey(const QString& s);
// The minute of the day of "H:M[:...]": h × 60 + m without a range check ("25:70" ->
// 1570); none for an empty text, one part or parts that are not numbers.
std::optional<int> minOfDay(const QString& t);
// The colour of a status; any value other than the three busy ones is the free green.
QColor statusColor(const QString& status);
// "occupied" -> "Occupied".
QString capitalised(const QString& s);
// The table's name: its trimmed label, or "T" and its number.
QString tableLabel(const Json& table);
// The table number as text ("" when missing).
QString tableNo(const Json& table);
// An ISO-8601 time in UTC; a text without an offset is device-local time. Invalid when
// it does not read.
QDateTime isoTime(const QString& s);
// The device's local time as ISO-8601 text without a zone, and its date.
QString localStamp();
QString localDate();

// Geometry of one drawn table, in canvas units inside its own box.
struct TableGeom {
    QSizeF size;
    QRectF tableRect;
    QList<QRectF> seatRects;
    bool isRound = false;
};
TableGeom geom(const QString& shape, int seats);

// A heartbeat is fresh while fewer than 3 whole minutes (counted toward zero) old; one
// in the future is fresh; none is not.
bool beatFresh(const std::optional<QDateTime>& beatUtc, const QDateTime& nowUtc);

// The default grid place of the i-th table without a position.
QPointF defaultPos(int i);
// A room's rectangle (fractions) from its row: missing x, y 0.1, missing w, h 0.2.
QRectF roomRect(const Json& room);
// A room moved or resized by (dx, dy) canvas units: the corner kept within 0 … 1,
// the size within 0.06 … 1.
QRectF moveRoom(const QRectF& r, double dx, double dy);
QRectF resizeRoom(const QRectF& r, double dx, double dy);
// A table centre moved by (dx, dy) canvas units, kept within 0 … 1.
QPointF moveTable(const QPointF& p, double dx, double dy);
// The number and zone of a table added to these rows.
qint64 nextTableNo(const Rows& tables);
QString newTableZone(const Rows& tables);

// What the feeds say about the tables of one load.
struct FeedState {
    QMap<QString, int> closedToday; // by trimmed point-of-sale table number
    QMap<QString, int> openMinsByKey;
    QMap<QString, Rows> openChecks;
    QMap<QString, int> closeMinsByKey;
    QMap<QString, Json> lastClosed;
    bool posFeedLive = false;
    QMap<QString, Json> liveRows;
    bool liveFresh = false;
};

// Files the live rows updated fewer than 3 minutes before `nowUtc`.
void fileLiveRows(FeedState& state, const Rows& rows, const QDateTime& nowUtc);

std::optional<Json> liveOf(const FeedState& s, const Json& table);
std::optional<int> openMins(const FeedState& s, const Json& table);
std::optional<int> recentCloseMins(const FeedState& s, const Json& table);
Rows openChecksOf(const FeedState& s, const Json& table);
std::optional<Json> lastClosedOf(const FeedState& s, const Json& table);
QString effStatus(const FeedState& s, const Json& table);
// Whole minutes a live row has been open on the Cairo clock (0 when it opened later).
std::optional<int> liveOpenMins(const Json& live, const QDateTime& nowUtc);
// Money in the sheets: "EGP 1,234" / "ج.م 1,234", whole, grouped.
QString money(double amount, bool arabic);
// The waiter text of a check: a name as is, a code as its name or "Waiter " and the code.
std::optional<QString> waiterOf(const Json& check, const QMap<qint64, QString>& names);

} // namespace app::table_map
