/*
 * Turns raw JSON event rows into what the activity views show, and decides which rows they list.
 * activityMoment reads a row's time, and activityCairo shifts it by three hours for the day
 * sections, the Today window and the printed times. The wording helpers feed activityDetailRows,
 * while groupActivityRuns builds the runs that activityGroupSummary totals. For paging,
 * activityCursor takes the oldest moment of the rows already held, activityOlderThan turns it into
 * query conditions, and activityMerge joins the lists without repeated ids. Nothing is kept
 * between calls except lookup tables and the style list, whose colours are refreshed in place.
 */
#include "app/domain/home/activity_rules.h"

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QHash>
#include <QSet>

namespace app {

namespace {

QString trimmedText(const Json& row, std::string_view column)
{
    return rowText(row, column).trimmed();
}

// The first metadata key of `keys` whose value is non-blank text, trimmed.
QString firstMetaText(const Json& meta, std::initializer_list<const char*> keys)
{
    // The order of `keys` is the priority: a blank value is passed over, so a later key can still
    // supply the text.
    for (const char* k : keys) {
        const QString v = trimmedText(meta, k);
        if (!v.isEmpty())
            return v;
    }
    return {};
}

// Equality of a column where a missing (or null) value differs from every text, the
// empty text included (titles, modules).
bool sameStrict(const Json& a, const Json& b, const char* column)
{
    const Json& va = rowField(a, column);
    const Json& vb = rowField(b, column);
    // Two missing values count as equal, so two events without a title can still belong to one
    // run; a missing title against "" does not match.
    if (va.is_null() || vb.is_null())
        return va.is_null() && vb.is_null();
    return toText(va) == toText(vb);
}

// A number in its shortest form (3 for 3.0, 2.5 for 2.5).
QString plainNumber(const Json& v)
{
    // Fifteen significant digits hide binary rounding, so 0.30000000000000004 prints as 0.3.
    // Integers go through toText and never pass through a double.
    return v.is_number_float() ? QString::number(v.get<double>(), 'g', 15) : toText(v);
}

} // namespace

// Built once, then recoloured on every call. Callers get the shared list itself, so a colour they
// read through an old reference changes after a later call.
const QList<ActivityModuleStyle>& activityModuleStyles()
{
    static QList<ActivityModuleStyle> styles = {
        { "hr", "HR", {}, "people" },
        { "finance", "Finance", {}, "bank" },
        { "purchasing", "Purchasing", {}, "cart" },
        { "inventory", "Inventory", {}, "box" },
        { "operations", "Operations", {}, "operations" },
        { "maintenance", "Maintenance", {}, "wrench" },
        { "crm", "CRM", {}, "people" },
        { "it", "IT", {}, "laptop" },
        { "", "System", {}, "gear" },
    };
    // The colours are the installed theme's words, read at every call (the theme may
    // have changed); set in place, so references handed out stay valid.
    const QColor colors[] = { colmera::info, colmera::success, colmera::accentInk(), colmera::warning,
        colmera::success, colmera::danger, colmera::danger, colmera::secondaryText, colmera::mutedText };
    // Colours pair with styles by position alone. A module added to the list needs its colour at
    // the same index here, or the later modules take the wrong one and the last read runs past the
    // array.
    for (qsizetype i = 0; i < styles.size(); ++i)
        styles[i].color = colors[i];
    return styles;
}

const ActivityModuleStyle& activityStyleOf(const QString& module)
{
    const auto& styles = activityModuleStyles();
    if (!module.isEmpty())
        for (const auto& s : styles)
            if (s.key == module)
                return s;
    // Reached for an empty module and for an unknown one alike. This relies on "System" staying
    // the last entry of the list.
    return styles.last();
}

// An exact, case-sensitive lookup in a table built on the first call. A table name that is not
// listed gives nullopt, so callers have to handle an event without a screen.
std::optional<ActivityDestination> activityDestinationFor(const QString& recordTable)
{
    static const QHash<QString, ActivityDestination> table = {
        { "sales", { "Sales", "SalesScreen" } },
        { "employees", { "Employees", "EmployeesScreen" } },
        { "staff_terminations", { "Staff Turnover", "TurnoverScreen" } },
        { "guest_reviews", { "Reviews", "GuestReviewsScreen" } },
        { "purchase_invoices", { "Purchasing", "PurchasingScreen" } },
        { "purchase_orders", { "Purchase Orders", "PurchaseOrdersScreen" } },
        { "store_requisitions", { "Requisitions", "StoreRequisitionScreen" } },
        { "petty_cash", { "Petty Cash", "PettyCashScreen" } },
        { "cheques", { "Cheques", "ChequesScreen" } },
        { "card_settlements", { "Card Settlements", "CardSettlementsScreen" } },
        { "leave_requests", { "Leave", "LeaveScreen" } },
        { "it_requests", { "IT Support", "ItSupportScreen" } },
        { "tasks", { "Task Monitor", "TaskMonitorScreen" } },
        { "maintenance_requests", { "Maintenance", "MaintenanceAppScreen" } },
        { "alerts", { "Alerts", "AlertsScreen" } },
    };
    const auto it = table.constFind(recordTable);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

// Falls back to the raw key, so metadata with an unlisted key still gets a row. The label is
// English; activityDetailRows passes it through trL. Different keys may share a label, as "date"
// and "txn_date" do.
QString activityMetaLabel(const QString& key)
{
    static const QHash<QString, QString> labels = {
        { "amount", "Amount" },
        { "approved_amount", "Approved Amount" },
        { "total", "Total" },
        { "grand_total", "Grand Total" },
        { "tax", "VAT" },
        { "covers", "Covers" },
        { "date", "Date" },
        { "invoice_no", "Invoice #" },
        { "po_number", "PO #" },
        { "cheque_no", "Cheque #" },
        { "supplier", "Supplier" },
        { "name", "Name" },
        { "name_ar", "Name (Ar)" },
        { "department", "Department" },
        { "position", "Position" },
        { "hire_date", "Hire Date" },
        { "last_day", "Last Working Day" },
        { "reason", "Reason" },
        { "rating", "Rating" },
        { "author", "Customer" },
        { "text", "Review" },
        { "source", "Source" },
        { "status", "Status" },
        { "category", "Category" },
        { "priority", "Priority" },
        { "description", "Description" },
        { "leave_type", "Leave Type" },
        { "from", "From" },
        { "to", "To" },
        { "days", "Days" },
        { "employee", "Employee" },
        { "due_date", "Due Date" },
        { "variance", "Variance" },
        { "invoice_date", "Invoice Date" },
        { "txn_date", "Date" },
        { "message", "Message" },
        { "type", "Type" },
        { "title", "Title" },
        { "service", "Service" },
        { "notes", "Notes" },
        { "reported_by", "Reported By" },
        { "ihalvern_id", "Employee ID" },
    };
    return labels.value(key, key);
}

// Membership affects numeric values only: activityMetaValue also checks the JSON type, so a money
// key holding text is shown as that text.
bool activityIsMoneyKey(const QString& key)
{
    static const QSet<QString> keys
        = { "amount", "approved_amount", "total", "grand_total", "tax", "variance", "service" };
    return keys.contains(key);
}

QString activityMetaValue(const QString& key, const Json& value, bool arabic)
{
    // Tested before the plain number case, which would otherwise print the amount without its
    // currency.
    if (value.is_number() && activityIsMoneyKey(key))
        return withCurrencyIn(arabic, fmtNum(value.get<double>()), QLatin1Char(' '));
    if (value.is_number() && key == QLatin1String("rating")) {
        const double n = value.get<double>();
        // A rating that wholeInt cannot turn into an int gives no stars, and a negative one is
        // raised to zero because it is used as a repeat count. The figure follows in brackets
        // either way: 4 becomes four stars and " (4)".
        const int stars = std::max(0, wholeInt(n).value_or(0));
        return QString(stars, QChar(0x2605)) + QStringLiteral(" (") + plainNumber(value) + QLatin1Char(')');
    }
    return value.is_number() ? plainNumber(value) : toText(value);
}

QString activityShortId(const Json& value)
{
    const QString t = toText(value);
    // Text of eight characters or fewer stays whole. "a1b2c3d4e5" becomes "a1b2c3d4…", so the
    // result has at most nine characters.
    return t.size() <= 8 ? t : t.left(8) + QChar(0x2026);
}

// The result is for reading date and time fields, not for use as a moment: it is still marked UTC
// but lies three hours ahead. 22:30 UTC on 4 March reads as 01:30 on 5 March. Passing it through
// here again would add another three hours.
QDateTime activityCairo(const QDateTime& moment)
{
    QDateTime utc = moment.toUTC().addSecs(3 * 3600);
    return utc;
}

// Expects a value already shifted by activityCairo and does no shifting itself; an unshifted
// moment could show the wrong day.
QString activityDayMonth(const QDateTime& cairo)
{
    return fmtDate(cairo, QStringLiteral("d MMM"));
}

// Shifts once and takes the day, year and clock from that one value, so they agree when the shift
// crosses midnight or New Year.
QString activityTimeRow(const QDateTime& moment)
{
    const QDateTime c = activityCairo(moment);
    return activityDayMonth(c) + QLatin1Char(' ') + QString::number(c.date().year()) + QStringLiteral(", ")
        + fmtDate(c, QStringLiteral("h:mm a"));
}

QString activityRelTimeAt(const QDateTime& moment, const QDateTime& now)
{
    // Whole minutes, cut toward zero: 119 seconds count as 1. A moment later than `now` gives zero
    // or less and so also reads "now".
    const qint64 m = moment.toUTC().secsTo(now.toUTC()) / 60;
    if (m < 1)
        return QStringLiteral("now");
    if (m < 60)
        return QString::number(m) + QLatin1Char('m');
    const QDateTime c = activityCairo(moment);
    // Both sides are shifted before their dates are compared, so "same day" follows the fixed
    // clock and not the UTC date.
    if (c.date() == activityCairo(now).date())
        return fmtDate(c, QStringLiteral("h:mm a"));
    return activityDayMonth(c) + QStringLiteral(", ") + fmtDate(c, QStringLiteral("h:mm a"));
}

QString activityRelTime(const QDateTime& moment)
{
    // Of the possible results just the bare word "now" is a translation key; the others are built
    // from figures and fmtDate and pass through unchanged.
    const QString t = activityRelTimeAt(moment, platform::clock().nowUtc());
    return t == QLatin1String("now") ? tr(t) : t;
}

// A value that is missing, null or not text yields an invalid QDateTime, which callers must test
// with isValid() before doing arithmetic on it.
QDateTime activityMoment(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    if (!v.is_string())
        return {};
    return parseIsoDateTime(QString::fromStdString(v.get<std::string>()));
}

// Returns a copy, and an empty object for anything that is not an object, so callers can look up
// keys or iterate without checking the type.
Json activityMetadata(const Json& event)
{
    const Json& m = rowField(event, "metadata");
    return m.is_object() ? m : Json::object();
}

// A blank actor name counts as none, so the metadata gets its turn. The key order differs from
// activitySubjectOf, which puts "customer" and "employee" ahead of "author" and never looks at the
// actor.
QString activityWho(const Json& event)
{
    const QString actor = trimmedText(event, "actor_name");
    if (!actor.isEmpty())
        return actor;
    return firstMetaText(
        activityMetadata(event), { "supplier", "author", "customer", "employee", "reported_by", "name" });
}

QString activityTitleText(const Json& event)
{
    const QString title = rowText(event, "title");
    // Trimming decides only whether there is a title; the untrimmed text is what goes to tr as the
    // lookup key.
    return title.trimmed().isEmpty() ? tr(QStringLiteral("Event")) : tr(title);
}

// Builds the rows in display order. Branch, actor and time are left out when absent, whereas
// severity is always listed and reads "info" when the event has none.
QList<ActivityDetailRow> activityDetailRows(const Json& event, bool arabic)
{
    QList<ActivityDetailRow> rows;
    if (const QString branch = rowText(event, "branch_name"); !branch.isEmpty())
        rows.append({ trL(QStringLiteral("Branch"), arabic), branch });
    if (const QString actor = rowText(event, "actor_name"); !actor.isEmpty())
        rows.append({ trL(QStringLiteral("By"), arabic), actor });
    if (const QDateTime at = activityMoment(event); at.isValid())
        rows.append({ trL(QStringLiteral("Time"), arabic), activityTimeRow(at) });
    const Json& severity = rowField(event, "severity");
    rows.append({ trL(QStringLiteral("Severity"), arabic),
        trL(severity.is_null() ? QStringLiteral("info") : toText(severity), arabic) });
    // Held in a named variable because activityMetadata returns by value and the iterators below
    // must not outlive the object.
    const Json meta = activityMetadata(event);
    for (auto it = meta.begin(); it != meta.end(); ++it) {
        // The blank test uses the plain text, before formatting, since activityMetaValue adds
        // currency or brackets to a number.
        if (it.value().is_null() || toText(it.value()).trimmed().isEmpty())
            continue;
        const QString key = QString::fromStdString(it.key());
        rows.append({ trL(activityMetaLabel(key), arabic), activityMetaValue(key, it.value(), arabic) });
    }
    const QString recordTable = rowText(event, "record_table");
    const QString recordId = rowText(event, "record_id");
    // Half a reference identifies nothing, so both parts are needed. The id is tested in full but
    // shown shortened.
    if (!recordTable.isEmpty() && !recordId.isEmpty())
        rows.append({ QStringLiteral("Ref"),
            recordTable + QStringLiteral(" · ") + activityShortId(rowField(event, "record_id")) });
    return rows;
}

// Falls back to the branch name, so a run without people or suppliers can still be told apart by
// place. The result is empty when that is blank too.
QString activitySubjectOf(const Json& event)
{
    const QString s = firstMetaText(
        activityMetadata(event), { "supplier", "customer", "employee", "author", "reported_by", "name" });
    return s.isEmpty() ? trimmedText(event, "branch_name") : s;
}

// One pass that compares an event with the last one of the newest group, so the input must already
// be ordered by time, in either direction.
QList<ActivityGroup> groupActivityRuns(const Rows& events)
{
    QList<ActivityGroup> groups;
    for (const Json& e : events) {
        if (!groups.isEmpty()) {
            const Json& p = groups.last().events.back();
            const QDateTime tp = activityMoment(p);
            const QDateTime te = activityMoment(e);
            // The gap is measured between neighbours, not from the start of the run: events at
            // 10:00, 08:30 and 07:00 form one group although they span three hours. A gap of
            // exactly two hours still joins, and an event without a valid time always stands
            // alone.
            const bool alike = sameStrict(p, e, "title") && sameStrict(p, e, "module")
                && rowText(p, "actor_name") == rowText(e, "actor_name")
                && rowText(p, "severity") == rowText(e, "severity") && tp.isValid() && te.isValid()
                && std::abs(tp.msecsTo(te)) <= 2LL * 3600 * 1000;
            if (alike) {
                groups.last().events.push_back(e);
                continue;
            }
        }
        groups.append(ActivityGroup { { e } });
    }
    return groups;
}

// Joins the money total and the subjects, leaving out whichever part has nothing to show; the
// result may be empty.
QString activityGroupSummary(const ActivityGroup& group, bool arabic)
{
    double total = 0;
    bool seen = false;
    QStringList subjects;
    for (const Json& e : group.events) {
        const QString t = trimmedText(activityMetadata(e), "total");
        bool ok = false;
        const qlonglong whole = t.toLongLong(&ok);
        // Whole numbers are tried first and parseNum takes the rest: "1200" and "350.5" add up to
        // 1550.5. An unreadable total is skipped, and `seen` separates a true total of 0 from a
        // run without totals.
        if (ok) {
            total += double(whole);
            seen = true;
        } else if (const auto real = parseNum(t); real && !t.isEmpty()) {
            total += *real;
            seen = true;
        }
        const QString s = activitySubjectOf(e);
        // Keeps the first appearance of each subject, so repeats do not use up the two visible
        // places.
        if (!s.isEmpty() && !subjects.contains(s))
            subjects << s;
    }
    QStringList parts;
    if (seen)
        parts << withCurrencyIn(arabic, fmtNum(total), QLatin1Char(' '));
    if (!subjects.isEmpty()) {
        QString s = subjects.mid(0, 2).join(QStringLiteral(", "));
        // Five distinct subjects show the first two and "+3"; exactly two show no counter.
        if (subjects.size() >= 3) {
            // "+2" keeps its sign before the figure inside a right-to-left line.
            const QString more = QStringLiteral("+") + QString::number(subjects.size() - 2);
            s += QLatin1Char(' ') + (arabic ? QChar(0x2066) + more + QChar(0x2069) : more);
        }
        parts << s;
    }
    return parts.join(QStringLiteral("  ·  "));
}

std::optional<QDateTime> activityWindowBound(ActivityWindow window, const QDateTime& nowUtc)
{
    const QDateTime now = nowUtc.toUTC();
    switch (window) {
    case ActivityWindow::Today: {
        // Takes midnight of the fixed clock's date and moves it back to UTC. At 22:30 UTC on 4
        // March the local date is the 5th, so the bound is 21:00 UTC on the 4th.
        const QDate d = activityCairo(now).date();
        return QDateTime(d, QTime(0, 0), QTimeZone::utc()).addSecs(-3 * 3600);
    }
    case ActivityWindow::Hours24:
        return now.addSecs(-24 * 3600);
    case ActivityWindow::Hours48:
        return now.addSecs(-48 * 3600);
    case ActivityWindow::Week:
        return now.addDays(-7);
    case ActivityWindow::All:
        break;
    }
    return std::nullopt;
}

// Every filter must pass. An unset module or branch and the severity "all" switch their filter
// off.
bool activityRowPasses(const Json& row, const ActivityFilters& f, const QDateTime& nowUtc)
{
    if (const auto bound = activityWindowBound(f.window, nowUtc)) {
        const QDateTime at = activityMoment(row);
        // A row without a readable time fails every bounded window and can pass under All alone. A
        // row exactly at the bound passes.
        if (!at.isValid() || at < *bound)
            return false;
    }
    if (f.module && rowText(row, "module") != *f.module)
        return false;
    if (f.severity != QLatin1String("all") && rowText(row, "severity") != f.severity)
        return false;
    // Trimmed in the same way as activityBranchOptions builds its choices; otherwise a name stored
    // with stray spaces would not match its own option.
    if (f.branch && trimmedText(row, "branch_name") != *f.branch)
        return false;
    const QString q = f.search.trimmed().toLower();
    if (q.isEmpty())
        return true;
    const Json& meta = rowField(row, "metadata");
    const QString metaText = meta.is_null() ? QString() : toText(meta);
    // The query is matched as one piece, not word by word. The fields are joined with spaces, so a
    // query may also match across the end of one field and the start of the next.
    const QString hay = QStringList { rowText(row, "title"), rowText(row, "description"), rowText(row, "branch_name"),
        rowText(row, "actor_name"), rowText(row, "module"), rowText(row, "event_type"), metaText }
                            .join(QLatin1Char(' '))
                            .toLower();
    return hay.contains(q);
}

Rows activityMerge(const Rows& live, const Rows& older)
{
    Rows out;
    QSet<QString> seen;
    // The order of the two lists decides which copy survives: for an id present in both, the live
    // row is kept and the older one dropped.
    for (const Rows* list : { &live, &older })
        for (const Json& r : *list) {
            const QString id = rowText(r, "id");
            if (seen.contains(id))
                continue;
            seen.insert(id);
            out.push_back(r);
        }
    return out;
}

QStringList activityBranchOptions(const Rows& rows)
{
    QSet<QString> names;
    for (const Json& r : rows) {
        const QString n = trimmedText(r, "branch_name");
        if (!n.isEmpty())
            names.insert(n);
    }
    QStringList out(names.cbegin(), names.cend());
    // A QSet has no dependable order, so the sort is what keeps the options steady between calls.
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return out;
}

ActivityDay activityDayOf(const Json& row, const QDateTime& nowUtc)
{
    const QDateTime at = activityMoment(row);
    if (!at.isValid())
        return ActivityDay::Older;
    const QDate today = activityCairo(nowUtc).date();
    const QDate d = activityCairo(at).date();
    // A future date counts as Today, so an event slightly ahead of the local clock does not drop
    // into Older.
    if (d >= today)
        return ActivityDay::Today;
    if (d == today.addDays(-1))
        return ActivityDay::Yesterday;
    return ActivityDay::Older;
}

QString activityDayName(ActivityDay day)
{
    switch (day) {
    case ActivityDay::Today:
        return QStringLiteral("Today");
    case ActivityDay::Yesterday:
        return QStringLiteral("Yesterday");
    case ActivityDay::Older:
        break;
    }
    return QStringLiteral("Older");
}

// Finds the earliest valid moment whatever the order of the rows. Rows without a readable time are
// ignored, and nullopt means there is no point to page from.
std::optional<ActivityCursor> activityCursor(const Rows& rows)
{
    std::optional<ActivityCursor> c;
    for (const Json& r : rows) {
        const QDateTime at = activityMoment(r);
        if (!at.isValid())
            continue;
        const QString atText = rowText(r, "happened_at");
        // An earlier moment starts a fresh cursor with no ids. The next test then holds for this
        // same row and records its id, so idsAt is never empty in a returned cursor.
        if (!c || at < c->at)
            c = ActivityCursor { at, {}, atText };
        if (at == c->at) {
            c->idsAt << rowText(r, "id");
            // Equal to the millisecond: the texts of one server order the microseconds.
            if (atText < c->atText)
                c->atText = atText;
        }
    }
    return c;
}

platform::backend::QueryBuilder& activityOlderThan(
    platform::backend::QueryBuilder& query, const ActivityCursor& cursor)
{
    using platform::backend::Condition;
    const QString column = QStringLiteral("happened_at");
    QList<platform::backend::FilterValue> seen;
    for (const QString& id : cursor.idsAt)
        seen.append(platform::backend::FilterValue(id));
    // Both conditions apply together. If a and b were shown at the cursor's time, an unseen c at
    // that time still comes, while a and b are excluded by id. Sending atText rather than `at`
    // avoids rounding the boundary to milliseconds.
    query.lte(column, cursor.atText);
    query.orWhere(
        { Condition::lt(column, cursor.atText), Condition::not_(Condition::in(QStringLiteral("id"), seen)) });
    return query;
}

} // namespace app
