#pragma once

// Display rules shared by every view of activity events: module styles, the record
// destinations, the fixed UTC+3 wall clock, relative ages, the person and subject of an
// event, metadata rows, grouping of runs of alike events, and the activity centre's
// filters, day sections and paging cursor. English texts come back untranslated except
// where a function says otherwise.

#include "app/utils/json.h"
#include "platform/backend/query_builder.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

struct ActivityModuleStyle {
    QString key; // module key; empty for the "System" fallback
    QString label;
    QColor color;
    QString icon;
};

// The style table in the order of the module filter chips, "System" last.
const QList<ActivityModuleStyle>& activityModuleStyles();
// The style of a module key; any other key (or none) gets "System".
const ActivityModuleStyle& activityStyleOf(const QString& module);

struct ActivityDestination {
    QString label;
    QString screen; // registered class name
};
// The screen of an event's record table, or none.
std::optional<ActivityDestination> activityDestinationFor(const QString& recordTable);

// The label of a metadata key, or the key itself.
QString activityMetaLabel(const QString& key);
bool activityIsMoneyKey(const QString& key);
// A metadata value as shown: money keys with a number get the currency word and
// "#,##0"; a numeric "rating" gets stars; anything else its plain text.
QString activityMetaValue(const QString& key, const Json& value, bool arabic);
// The value's text, cut to 8 characters and "…".
QString activityShortId(const Json& value);

// The fixed wall clock: the moment in UTC plus exactly 3 hours (fields read as UTC).
QDateTime activityCairo(const QDateTime& moment);
// "5 Mar" day and month of the fixed clock, English month abbreviation.
QString activityDayMonth(const QDateTime& cairo);
// "5 Mar 2026, 2:07 PM".
QString activityTimeRow(const QDateTime& moment);
// "now" (English; translate it), "5m", the clock on the same fixed-clock date,
// otherwise "5 Mar, 2:07 PM".
QString activityRelTimeAt(const QDateTime& moment, const QDateTime& now);
// The same against platform::clock(), with "now" translated.
QString activityRelTime(const QDateTime& moment);
// ISO-8601 text of a row column as a moment, or an invalid QDateTime.
QDateTime activityMoment(const Json& row, std::string_view column = "happened_at");

// The person an event concerns: the actor, else the first non-blank of the metadata's
// "supplier", "author", "customer", "employee", "reported_by", "name".
QString activityWho(const Json& event);
// The heading of an event: its title translated, or "Event" translated.
QString activityTitleText(const Json& event);

// One row of an event's detail card: label and value as shown (translated where the
// sheet translates them).
struct ActivityDetailRow {
    QString label;
    QString value;
};
// "Branch", "By", "Time", "Severity", one row per non-blank metadata entry in its own
// order, then "Ref" when the event names both its record table and id.
QList<ActivityDetailRow> activityDetailRows(const Json& event, bool arabic);

// The subject of an event in a group: the metadata's "supplier", "customer",
// "employee", "author", "reported_by", "name", else the branch name.
QString activitySubjectOf(const Json& event);
// The metadata object, or an empty object.
Json activityMetadata(const Json& event);

struct ActivityGroup {
    Rows events; // never empty
};
// Runs of consecutive events with equal title, module, actor and severity whose
// neighbours lie at most 2 hours apart.
QList<ActivityGroup> groupActivityRuns(const Rows& events);
// Money total of the run's "total" values and up to two subjects ("A, B +3").
QString activityGroupSummary(const ActivityGroup& group, bool arabic);

// --- the activity centre ---

enum class ActivityWindow { Today, Hours24, Hours48, Week, All };
struct ActivityFilters {
    ActivityWindow window = ActivityWindow::Hours48;
    std::optional<QString> module;
    QString severity = QStringLiteral("all"); // "all", "critical" or "warning"
    std::optional<QString> branch;
    QString search;
};
// The earliest moment a row may have in the window; none for "all".
std::optional<QDateTime> activityWindowBound(ActivityWindow window, const QDateTime& nowUtc);
bool activityRowPasses(const Json& row, const ActivityFilters& filters, const QDateTime& nowUtc);
// The live rows then the older rows, the first row of each id kept.
Rows activityMerge(const Rows& live, const Rows& older);
// Distinct trimmed non-empty branch names, in character-code order.
QStringList activityBranchOptions(const Rows& rows);

enum class ActivityDay { Today, Yesterday, Older };
ActivityDay activityDayOf(const Json& row, const QDateTime& nowUtc);
QString activityDayName(ActivityDay day);

// Where the next older page starts: the earliest moment among the rows and the ids of
// the rows at exactly that moment, so that a page neither skips nor repeats events
// that share it.
struct ActivityCursor {
    QDateTime at;
    QStringList idsAt;
    // The boundary row's own happened_at text, sent back as it came so that the
    // backend compares at its full (microsecond) precision.
    QString atText;
};
std::optional<ActivityCursor> activityCursor(const Rows& rows);
// Narrows a read to the events older than the cursor: happened_at at most the cursor,
// and either before it or with an id not yet shown. The rows at the boundary need not
// form an id range (the live window is ordered by time only), so the ids already shown
// are named rather than bounded.
platform::backend::QueryBuilder& activityOlderThan(
    platform::backend::QueryBuilder& query, const ActivityCursor& cursor);

} // namespace app
