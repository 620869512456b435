/*
 * Offers a grid of operational reports and, for the one tapped, reads rows from the backend for a
 * date range and an optional branch, sums them on the client into small records, and shows those
 * as a table that can be exported. A report's key drives the whole path: it picks the query, the
 * fold, the headings and the cells, so the field names a fold writes must be the ones
 * reportCentreRowValues reads. The detail screen loads the branches first and then the report, and
 * each later filter change starts a new load. Loads are numbered, and an answer that is not from
 * the latest one is dropped. Amounts and counts are read strictly in places, and a value of the
 * wrong kind fails the whole load instead of distorting a total.
 */
#include "app/screens/more/report_centre_screen.h"
#include "app/widgets/flat_looks.h"

#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/finance_reads.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/services/report_exporter.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/mirror.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {

using platform::backend::BackendClient;
using platform::backend::QueryBuilder;
using platform::backend::SortOrder;

// The earliest day the date picker offers; setRange does not check against it.
const QDate kCentreFirstDay(2020, 1, 1);
// 30 × 24 × 3,600 seconds. The default From date lies this much elapsed time before now, instead
// of being counted in calendar days.
constexpr int kCentreSecondsIn30Days = 2'592'000;

// --- the rules of values read by the reports

// An amount taken as the number it arrives as: a missing one is 0, any other kind
// fails the load.
double centreAmount(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    if (v.is_null())
        return 0;
    // A number sent as text, such as "12.5", is refused too. The exception leaves the fold and
    // reaches _load, which shows the report as failed.
    if (!v.is_number())
        throw std::runtime_error("The column " + std::string(column) + " is not a number");
    return v.get<double>();
}

// A whole number as it arrives: a missing one is 0, a fraction or any other kind fails.
qint64 centreWhole(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    if (v.is_null())
        return 0;
    if (v.is_number_integer())
        return v.get<qint64>();
    // JSON may carry a whole count as 3.0, which parses as a floating number. That passes because
    // its floor equals itself; 3.5 falls through to the throw below.
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::floor(d) == d)
            return wholeNumber(d).value_or(0);
    }
    throw std::runtime_error("The column " + std::string(column) + " is not a whole number");
}

// The sales amount with the discount added back, through the shared number rule.
double centreRevenue(const Json& row)
{
    // A sale with amount 900 and discount_amount 100 counts as 1,000 of revenue.
    return rowNumber(row, "amount") + rowNumber(row, "discount_amount");
}

// The fallback applies to a null field alone. An empty text is not replaced, so when grouping it
// forms a key of its own.
QString centreText(const Json& row, std::string_view column, const QString& missing)
{
    const Json& v = rowField(row, column);
    return v.is_null() ? missing : toText(v);
}

QString centreBranchName(const Json& row)
{
    const Json& b = rowField(row, "branches");
    return b.is_object() ? centreText(b, "name", QString()) : QString();
}

// With two decimals 1234.5 becomes "1234.50" when plain and "1,234.50" otherwise. The locale is
// fixed, so digits and separators do not follow the interface language.
QString centreFigure(double v, int decimals, CentreFigures figures)
{
    return figures == CentreFigures::plain
        ? QString::number(v, 'f', decimals)
        : QLocale(QLocale::English, QLocale::UnitedStates).toString(v, 'f', decimals);
}
// Counts carry no thousands separator in either figure style: 1234 prints as "1234". The sums are
// stored as floating numbers, and zero decimals keeps a stored 3.0 from showing a fraction.
QString centreCount(const Json& record, std::string_view column)
{
    return QString::number(rowNumber(record, column), 'f', 0);
}

// Records grouped by a key, in the order the keys first occur.
class CentreGroups {
public:
    // Finds the record of a key or appends an empty one. Use the returned reference before the
    // next call: a new key makes the list grow, which may move the records already in it.
    Json& at(const QString& key)
    {
        auto it = _index.find(key);
        if (it == _index.end()) {
            // The size before the append is the position the new record is about to get. Keys A,
            // B, A therefore give positions 0, 1 and 0 again.
            it = _index.insert(key, _records.size());
            _records.push_back(Json::object());
        }
        return _records[*it];
    }
    // Moves the records out but leaves the index filled, so this must be the last call on the
    // object; a later at() would find positions that no longer have a record.
    Rows take() { return std::move(_records); }

private:
    // Holds positions, not pointers, because positions stay right while the list grows.
    QHash<QString, std::size_t> _index;
    Rows _records;
};

// Adds to a running sum inside a record. The first addition for a column reads a field that is not
// there yet and relies on toNum turning that into 0.
void centreAdd(Json& record, const char* column, double by)
{
    record[column] = toNum(rowField(record, column)) + by;
}

// The sort is stable, so records with equal values keep the order in which their keys first
// occurred. Text comparison serves dates written year first, where "2024-03-10" is greater than
// "2024-03-09" both as text and as a day.
Rows centreSortedDesc(Rows rows, const char* column, bool asText = false)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const Json& a, const Json& b) {
        if (asText)
            return rowText(a, column) > rowText(b, column);
        return rowNumber(a, column) > rowNumber(b, column);
    });
    return rows;
}

// The query's range as text for the filters: f is the first day, t the last day and t1 the day
// after the last. For a range ending on 2024-03-31, t is "2024-03-31" and t1 is "2024-04-01". An
// unset branch means all branches.
struct CentreBounds {
    QString f, t, t1;
    std::optional<QString> branch;
};

CentreBounds centreBounds(const ReportCentreQuery& q)
{
    const QString fmt = QStringLiteral("yyyy-MM-dd");
    return { q.from.toString(fmt), q.to.toString(fmt), q.to.addDays(1).toString(fmt), q.branchId };
}

QueryBuilder centreFrom(const QString& table, const QString& columns)
{
    return BackendClient::instance().from(table).select(columns);
}

// Both ends are included, which suits a column holding a day without a time. The first and last
// day are passed apart from the bounds so that the monthly report can start earlier than the From
// date; the branch still comes from the bounds.
void centreByDate(
    QueryBuilder& q, const QString& column, const QString& first, const QString& last, const CentreBounds& b)
{
    q.gte(column, first).lte(column, last);
    if (b.branch)
        q.eq(QStringLiteral("branch_id"), *b.branch);
}

// Takes creation times from the start of the first day up to, but not including, the day after the
// last. A record made at 18:30 on the last day is kept this way, while "at most the last day"
// would stop at its midnight. The SMS reads pass false for withBranch and so ignore the branch
// filter.
void centreByCreation(QueryBuilder& q, const CentreBounds& b, bool withBranch = true)
{
    q.gte(QStringLiteral("created_at"), b.f).lt(QStringLiteral("created_at"), b.t1);
    if (withBranch && b.branch)
        q.eq(QStringLiteral("branch_id"), *b.branch);
}

// The requests are built and sent by plain functions: each returns the request's task
// with the query already encoded, so no query builder lives in a coroutine frame.
QCoro::Task<Json> centreSend(QueryBuilder q, int limit)
{
    q.limit(limit);
    return q.execute();
}

// One record per value of `column` (missing = `missing`): a count and, with
// `amountColumn`, the sum of that amount.
Rows centreCountBy(const Rows& rows, const char* column, const QString& missing, const char* keyName,
    const char* amountColumn = nullptr, const char* amountName = "amount")
{
    // Rows pending 100, approved 50 and pending 25 give two records in that order: pending with
    // count 2 and amount 125, then approved with count 1 and amount 50. No rows give no records.
    CentreGroups groups;
    for (const Json& row : rows) {
        // "branch" is a marker and not a column: it asks for the joined branch name. Comparing
        // with a string_view compares the characters; two plain char pointers would compare
        // addresses.
        const QString key = column == std::string_view("branch")
            ? (centreBranchName(row).isEmpty() ? missing : centreBranchName(row))
            : centreText(row, column, missing);
        Json& rec = groups.at(key);
        rec[keyName] = key.toStdString();
        centreAdd(rec, "count", 1);
        // A row with a missing amount still counts as one but adds 0. An amount of the wrong kind
        // throws and ends the fold.
        if (amountColumn)
            centreAdd(rec, amountName, centreAmount(row, amountColumn));
    }
    return groups.take();
}

// Takes in mandatory programs that are active, 50 at the most; this list decides which lines the
// training report has.
QCoro::Task<Json> centreProgramsRequest()
{
    QueryBuilder q = centreFrom(QStringLiteral("training_programs"), QStringLiteral("id, name"));
    q.eq(QStringLiteral("is_mandatory"), true).eq(QStringLiteral("is_active"), true);
    return centreSend(q, 50);
}

QCoro::Task<Json> centreSessionsRequest(const QString& programId)
{
    QueryBuilder q = centreFrom(QStringLiteral("training_sessions"), QStringLiteral("id"));
    q.eq(QStringLiteral("program_id"), programId);
    return centreSend(q, 200);
}

// Counts on at least one session id; centreTraining skips the request when a program has no
// sessions. Since at most 500 rows come back, a program's passed figure cannot go above 500.
QCoro::Task<Json> centrePassedRequest(const QStringList& sessionIds)
{
    QueryBuilder q = centreFrom(QStringLiteral("training_enrollments"), QStringLiteral("id"));
    q.eq(QStringLiteral("status"), QStringLiteral("passed")).in(QStringLiteral("session_id"), sessionIds);
    return centreSend(q, 500);
}

// Filters by date but not by branch. Newest entries come first, so when there are more than 500 in
// the range it is the latest ones that are summed.
QCoro::Task<Json> centreSmsLedgerRequest(const ReportCentreQuery& query)
{
    QueryBuilder q
        = centreFrom(QStringLiteral("sms_credit_ledger"), QStringLiteral("delta, reason, created_at"));
    centreByCreation(q, centreBounds(query), false);
    q.order(QStringLiteral("created_at"), SortOrder::Descending);
    return centreSend(q, 500);
}

// The messages sent, in pages up to 2,000.
QCoro::Task<Rows> centreSmsLogRows(const ReportCentreQuery& query)
{
    // Just the id is selected, because the report uses the number of messages and nothing from
    // inside them.
    QueryBuilder q = centreFrom(QStringLiteral("sms_log"), QStringLiteral("id"));
    centreByCreation(q, centreBounds(query), false);
    return readAllPages(q, {}, true, 2000);
}

// Works through the programs one after another: a request for the sessions, then one for the
// passed enrolments in them. With the limit of 50 programs that is at most 1 + 2 × 50 = 101
// requests. Neither the date range nor the branch takes part, so changing a filter repeats the
// same reads.
QCoro::Task<Rows> centreTraining()
{
    const Json programAnswer = co_await centreProgramsRequest();
    const Rows programs = rowsOf(programAnswer);
    Rows out;
    for (const Json& p : programs) {
        const Json sessionAnswer = co_await centreSessionsRequest(rowText(p, "id"));
        QStringList ids;
        for (const Json& s : rowsOf(sessionAnswer))
            ids << rowText(s, "id");
        // A program without sessions keeps this 0 and is still listed, so the table shows it with
        // nobody passed.
        qint64 passed = 0;
        if (!ids.isEmpty()) {
            const Json passedAnswer = co_await centrePassedRequest(ids);
            passed = static_cast<qint64>(rowsOf(passedAnswer).size());
        }
        Json record = Json::object();
        record["program"] = rowText(p, "name").toStdString();
        record["passed"] = passed;
        out.push_back(std::move(record));
    }
    co_return out;
}

// The three figures of SMS usage from the ledger rows and the log rows read.
Rows centreSmsFigures(const Rows& ledger, const Rows& log)
{
    // Positive deltas are credits bought in, the rest are usage, with the sign turned so that the
    // figure is positive. Deltas of 500, -20 and -30 give 500 added and 50 used; a delta of 0
    // changes neither.
    qint64 added = 0;
    qint64 used = 0;
    for (const Json& row : ledger) {
        const qint64 delta = centreWhole(row, "delta");
        if (delta > 0)
            added += delta;
        else
            used += -delta;
    }
    Rows out;
    // The three records are built even when both reads came back empty, so a successful SMS report
    // shows zeros and not the empty picture.
    const std::array<std::pair<const char*, qint64>, 3> figures { { { "Credits Added", added },
        { "Credits Used", used }, { "Messages Sent", static_cast<qint64>(log.size()) } } };
    for (const auto& [label, value] : figures) {
        Json record = Json::object();
        record["label"] = label;
        record["value"] = value;
        out.push_back(std::move(record));
    }
    return out;
}

// Headings by report key. Their number and order must match the cells reportCentreRowValues
// returns for the same key, because the table pairs them by position. The texts stay in English
// here; the screen and the PDF translate them when used, while the CSV takes them as they stand.
const QHash<QString, QStringList>& centreColumnTable()
{
    static const QHash<QString, QStringList> table {
        { QStringLiteral("sales_daily"), { "Date", "Branch", "Revenue (EGP)", "Covers" } },
        { QStringLiteral("sales_monthly"), { "Month", "Revenue (EGP)" } },
        { QStringLiteral("covers_avg"), { "Branch", "Covers", "Revenue", "Avg Check" } },
        { QStringLiteral("expense_claims"), { "Status", "Count", "Amount (EGP)" } },
        { QStringLiteral("petty_cash"), { "Branch", "Count", "Amount (EGP)" } },
        { QStringLiteral("purchase_orders"), { "Status", "Count" } },
        { QStringLiteral("inventory_moves"), { "Type", "Count", "Value (EGP)" } },
        { QStringLiteral("attendance_sum"), { "Branch", "Days Logged" } },
        { QStringLiteral("maintenance_sum"), { "Status", "Count" } },
        { QStringLiteral("training_compliance"), { "Program", "Passed" } },
        { QStringLiteral("cycle_counts"), { "Status", "Sessions" } },
        { QStringLiteral("sms_usage"), { "Metric", "Value" } },
        { QStringLiteral("headcount"), { "Branch", "Active Staff" } },
    };
    return table;
}

// --- widgets

// One tile of the grid: emoji in a tinted square, chevron, title and two lines of
// subtitle, on a card bordered in the accent colour.
class CentreTile : public QWidget {
public:
    // Takes its own copy of the definition because the title and subtitle in it are about to be
    // overwritten with translations. The shared list and the copy passed on to the detail screen
    // keep the English texts.
    CentreTile(_ReportDef def, QWidget* parent)
        : QWidget(parent)
        , _def(std::move(def))
    {
        QSizePolicy p(QSizePolicy::Expanding, QSizePolicy::Preferred);
        p.setHeightForWidth(true);
        setSizePolicy(p);
        // The same floor as the lower bound in heightForWidth; change the two together.
        setMinimumHeight(110);
        // The tile shows its report in the display language.
        _def.title = app::tr(_def.title);
        _def.subtitle = app::tr(_def.subtitle);
        setAccessibleName(_def.title);
    }
    bool hasHeightForWidth() const override { return true; }
    // 1.35 : 1 on a phone-wide grid; on a wide window the tile stops growing taller
    // than its content needs.
    int heightForWidth(int w) const override { return std::clamp(int(std::lround(w / 1.35)), 110, 136); }
    // At a width of 200 the ratio gives 148, which is cut to 136, so the hint is 200 by 136. A
    // tile 160 wide becomes 119 high, and one 140 wide is raised from 104 to 110.
    QSize sizeHint() const override { return { 200, heightForWidth(200) }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& s = colmera::scheme();
        // The one-pixel pen is centred on the path, so the half-pixel inset keeps the whole border
        // inside the widget and on pixel rows.
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(card, 14, 14);
        p.fillPath(path, s.surface);
        p.setPen(QPen(colmera::withOpacity(_def.accent.current(), 0.2), 1));
        p.drawPath(path);

        // Positions below are written for left-to-right and passed through the mirror, which puts
        // the icon and the chevron on the other side in a right-to-left layout.
        const platform::ui::Mirror mirror = platform::ui::Mirror::of(this);
        const qreal pad = 14;
        const QRectF iconBox = mirror.rect(QRectF(pad, pad, 36, 36));
        QPainterPath iconPath;
        iconPath.addRoundedRect(iconBox, 10, 10);
        p.fillPath(iconPath, colmera::withOpacity(_def.accent.current(), 0.12));
        QFont emoji = font();
        emoji.setPointSizeF(16);
        p.setFont(emoji);
        p.setPen(s.ink);
        p.drawText(iconBox, Qt::AlignCenter, _def.icon);
        platform::ui::paintGlyph(p, mirror.rect(QRectF(width() - pad - 18, pad + 9, 18, 18)),
            platform::ui::Glyph::ChevronEnd, s.mutedText, mirror.rtl());

        QFont title = font();
        title.setPointSizeF(13);
        title.setBold(true);
        QFont sub = font();
        sub.setPointSizeF(10);
        const qreal textWidth = width() - 2 * pad;
        const QFontMetricsF tm(title);
        const QFontMetricsF sm(sub);
        // The side is already chosen from the layout direction. Without AlignAbsolute Qt would
        // swap left and right once more in a right-to-left layout and undo the choice.
        const Qt::Alignment side = (mirror.rtl() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
        // The text starts at 14 + 36 + 10 = 60, ten units below the icon square.
        qreal y = pad + 36 + 10;
        p.setFont(title);
        p.drawText(QRectF(pad, y, textWidth, tm.height()), side | Qt::AlignTop,
            tm.elidedText(_def.title, Qt::ElideRight, textWidth));
        y += tm.height() + 2;
        p.setFont(sub);
        p.setPen(s.mutedText);
        // At most two lines, the second cut with an ellipsis.
        QString rest = _def.subtitle;
        // The first pass breaks at a space if the text is too wide, the second cuts what is left
        // with an ellipsis. A text that fits on the current line empties the remainder and so ends
        // the loop.
        for (int line = 0; line < 2 && !rest.isEmpty(); ++line) {
            QString shown = rest;
            if (sm.horizontalAdvance(rest) > textWidth) {
                if (line == 1) {
                    shown = sm.elidedText(rest, Qt::ElideRight, textWidth);
                    rest.clear();
                } else {
                    // Steps back from the full length to the previous space until the part before
                    // it fits. If "Revenue by branch & day" (23 characters) is too wide but its
                    // first 19 fit, the line shows "Revenue by branch &" and "day" goes to the
                    // next.
                    qsizetype cut = rest.size();
                    while (cut > 0 && sm.horizontalAdvance(rest.left(cut)) > textWidth)
                        cut = rest.lastIndexOf(QLatin1Char(' '), cut - 1);
                    // No space left to break at, as with one very long word: the whole text goes
                    // on this line and nothing remains for a second one.
                    if (cut <= 0)
                        cut = rest.size();
                    shown = rest.left(cut);
                    rest = rest.mid(cut).trimmed();
                }
            } else {
                rest.clear();
            }
            p.drawText(QRectF(pad, y, textWidth, sm.height()), side | Qt::AlignTop, shown);
            y += sm.height();
        }
    }

private:
    _ReportDef _def;
};

// A bar-chart outline, the empty result's picture.
class CentreEmptyChart : public QWidget {
public:
    explicit CentreEmptyChart(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(52, 52);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(
            QPen(colmera::withOpacity(colmera::scheme().mutedText, 0.55), 3, Qt::SolidLine, Qt::RoundCap));
        // The bars end at 26 + 18, 12 + 32 and 20 + 24, each 44, just above this base line at 46.
        // All coordinates assume the fixed size of 52.
        p.drawLine(QPointF(6, 46), QPointF(46, 46));
        p.drawRect(QRectF(10, 26, 8, 18));
        p.drawRect(QRectF(22, 12, 8, 32));
        p.drawRect(QRectF(34, 20, 8, 24));
    }
};

platform::ui::TextBlock* centreLabel(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

} // namespace

// The order here is the order of the tiles, two to a row. A new entry also needs headings, cells,
// a query and a fold under the same key. The list is built once, so the accent colours are
// resolved through current() at each paint and not here.
const QList<_ReportDef>& reportCentreDefs()
{
    static const QList<_ReportDef> defs {
        { "sales_daily", "Daily Sales", "Revenue by branch & day", QStringLiteral("💰"),
            colmera::reportSales },
        { "sales_monthly", "Monthly Revenue", "Revenue trend by month", QStringLiteral("📈"),
            colmera::reportRevenue },
        { "covers_avg", "Avg Check & Covers", "Spend per cover by branch", QStringLiteral("\U0001F37D\uFE0F"),
            colmera::reportCovers },
        { "expense_claims", "Expense Claims", "Claims by status & branch", QStringLiteral("🧾"),
            colmera::reportClaims },
        { "petty_cash", "Petty Cash", "Petty cash by branch", QStringLiteral("💵"), colmera::reportPettyCash },
        { "purchase_orders", "Purchase Orders", "PO status & branch summary", QStringLiteral("📦"),
            colmera::reportOrders },
        { "inventory_moves", "Inventory Movements", "Stock in/out by type", QStringLiteral("🏭"),
            colmera::reportInventory },
        { "attendance_sum", "Attendance Summary", "Hours & headcount by branch", QStringLiteral("🕐"),
            colmera::reportAttendance },
        { "maintenance_sum", "Maintenance Stats", "Requests by status & priority", QStringLiteral("🔧"),
            colmera::reportMaintenance },
        { "training_compliance", "Training Compliance", "Passed vs pending by program", QStringLiteral("🎓"),
            colmera::reportTraining },
        { "cycle_counts", "Cycle Count Summary", "Count sessions & variances", QStringLiteral("📋"),
            colmera::reportCycleCounts },
        { "sms_usage", "SMS Credit Usage", "Credits used & message log", QStringLiteral("📱"),
            colmera::reportSms },
        { "headcount", "Employee Headcount", "Active staff by branch & dept", QStringLiteral("👥"),
            colmera::reportHeadcount },
    };
    return defs;
}

// An unknown key gives an empty list and thus a table without columns.
QStringList reportCentreColumns(const QString& key)
{
    return centreColumnTable().value(key);
}

// Turns one summary record into its cells, in the order of the report's headings. It reads the
// names the folds wrote, such as "avg_check" or "days", so renaming a field in a fold means
// renaming it here as well. The figures argument reaches the amounts and the SMS values; counts
// look the same in both styles.
QStringList reportCentreRowValues(const QString& key, const Json& r, CentreFigures figures)
{
    const auto centreMoney = [figures](double v) { return centreFigure(v, 2, figures); };
    const auto centreGrouped = [figures](double v) { return centreFigure(v, 0, figures); };
    if (key == QLatin1String("sales_daily"))
        return { rowText(r, "date"), rowText(r, "branch"), centreMoney(rowNumber(r, "amount")),
            centreCount(r, "covers") };
    if (key == QLatin1String("sales_monthly"))
        return { rowText(r, "month"), centreMoney(rowNumber(r, "amount")) };
    if (key == QLatin1String("covers_avg"))
        return { rowText(r, "branch"), centreCount(r, "covers"), centreMoney(rowNumber(r, "amount")),
            centreMoney(rowNumber(r, "avg_check")) };
    if (key == QLatin1String("expense_claims"))
        return { rowText(r, "status"), centreCount(r, "count"), centreMoney(rowNumber(r, "amount")) };
    if (key == QLatin1String("petty_cash"))
        return { rowText(r, "branch"), centreCount(r, "count"), centreMoney(rowNumber(r, "amount")) };
    // Underscores in the stored movement type become spaces for display, so "a_b" reads "a b". The
    // grouping was done on the stored text.
    if (key == QLatin1String("inventory_moves"))
        return { rowText(r, "type").replace(QLatin1Char('_'), QLatin1Char(' ')), centreCount(r, "count"),
            centreMoney(rowNumber(r, "value")) };
    if (key == QLatin1String("attendance_sum"))
        return { rowText(r, "branch"), centreCount(r, "days") };
    if (key == QLatin1String("training_compliance"))
        return { rowText(r, "program"), centreCount(r, "passed") };
    // Shown without decimals: 12500 appears as "12,500" on screen and as "12500" in the CSV.
    if (key == QLatin1String("sms_usage"))
        return { rowText(r, "label"), centreGrouped(rowNumber(r, "value")) };
    if (key == QLatin1String("headcount"))
        return { rowText(r, "branch"), centreCount(r, "count") };
    // Status and count: purchase orders, maintenance, cycle counts.
    return { rowText(r, "status"), centreCount(r, "count") };
}

namespace {

// Reports whose rows are read to the end, because a total over part of the sales or attendance
// rows would be too low. The others stop at centreLimit.
bool centreIsPaged(const QString& key)
{
    return key == QLatin1String("sales_daily") || key == QLatin1String("sales_monthly")
        || key == QLatin1String("covers_avg") || key == QLatin1String("attendance_sum");
}

// The largest number of source rows read, not of lines shown: 2,000 expense claims may fold into a
// handful of statuses. A key without an entry gets 500.
int centreLimit(const QString& key)
{
    static const QHash<QString, int> limits { { QStringLiteral("expense_claims"), 2000 },
        { QStringLiteral("petty_cash"), 1000 }, { QStringLiteral("purchase_orders"), 2000 },
        { QStringLiteral("maintenance_sum"), 500 }, { QStringLiteral("cycle_counts"), 500 },
        { QStringLiteral("inventory_moves"), 5000 }, { QStringLiteral("headcount"), 500 } };
    return limits.value(key, 500);
}

// Selects what centreFoldSales reads for each key, so a field newly used there must be added here
// too. The monthly report asks for no branch because it adds all selected branches into one line
// per month.
QString centreSalesColumns(const QString& key)
{
    if (key == QLatin1String("sales_monthly"))
        return QStringLiteral("date, amount, discount_amount");
    if (key == QLatin1String("sales_daily"))
        return QStringLiteral("date, branch_id, amount, discount_amount, covers, branches(name)");
    return QStringLiteral("branch_id, amount, discount_amount, covers, branches(name)");
}

// The one request (or the base of the paged read) of a table report.
QueryBuilder centreQueryFor(const QString& key, const ReportCentreQuery& query)
{
    const CentreBounds b = centreBounds(query);
    if (key.startsWith(QLatin1String("sales_")) || key == QLatin1String("covers_avg")) {
        QueryBuilder q = centreFrom(QStringLiteral("sales"), centreSalesColumns(key));
        // Monthly revenue starts at the first day of the From date's month.
        QString first = b.f;
        // A From date of 2024-03-15 is moved back to 2024-03-01, so the first month shown is
        // complete. The last month still ends at the To date.
        if (key == QLatin1String("sales_monthly"))
            first = QDate(query.from.year(), query.from.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
        centreByDate(q, QStringLiteral("date"), first, b.t, b);
        // Sales without covers would add to the amount but not to the divisor and push the average
        // check up, so they are left out of this report, its revenue included.
        if (key == QLatin1String("covers_avg"))
            q.gt(QStringLiteral("covers"), 0);
        q.order(QStringLiteral("date"), SortOrder::Descending);
        return q;
    }
    // Reports filtered by creation time, each with its table and columns. The report key and the
    // table name can differ: maintenance_sum reads maintenance_requests.
    static const QHash<QString, QPair<QString, QString>> created {
        { QStringLiteral("expense_claims"),
            { "expense_claims", "amount, status, branch_id, branches(name)" } },
        { QStringLiteral("petty_cash"), { "petty_cash", "amount, status, branch_id, branches(name)" } },
        { QStringLiteral("purchase_orders"), { "purchase_orders", "status, branch_id, branches(name)" } },
        { QStringLiteral("maintenance_sum"), { "maintenance_requests", "status, priority, branch_id" } },
        { QStringLiteral("cycle_counts"), { "cycle_count_sessions", "status, branch_id, branches(name)" } },
    };
    if (created.contains(key)) {
        QueryBuilder q = centreFrom(created.value(key).first, created.value(key).second);
        centreByCreation(q, b);
        return q;
    }
    if (key == QLatin1String("inventory_moves")) {
        QueryBuilder q = centreFrom(
            QStringLiteral("inventory_movements"), QStringLiteral("movement_type, qty, total_value"));
        // The movement has a date of its own, so the range applies to that day and not to when the
        // record was entered.
        centreByDate(q, QStringLiteral("movement_date"), b.f, b.t, b);
        return q;
    }
    if (key == QLatin1String("attendance_sum")) {
        QueryBuilder q
            = centreFrom(QStringLiteral("attendance"), QStringLiteral("branch_id, branches(name)"));
        centreByDate(q, QStringLiteral("date"), b.f, b.t, b);
        q.order(QStringLiteral("date"), SortOrder::Descending);
        return q;
    }
    if (key == QLatin1String("headcount")) {
        // Headcount has no date filter: it counts the employees active at the time of the read,
        // and the chosen range has no effect.
        QueryBuilder q = centreFrom(
            QStringLiteral("employees"), QStringLiteral("branch_id, department, branches(name)"));
        q.eq(QStringLiteral("is_active"), true);
        if (b.branch)
            q.eq(QStringLiteral("branch_id"), *b.branch);
        return q;
    }
    // The training and SMS reports are handled before this function is called. A key added to the
    // list without a query ends here, and the screen reports it as a failed load.
    throw std::runtime_error("Unknown report " + key.toStdString());
}

// One pass over the sales rows with a different group key per report: day and branch, month, or
// branch. Sums are built in the records first; sorting and averages follow once all rows are in.
Rows centreFoldSales(const QString& key, const Rows& rows)
{
    const bool daily = key == QLatin1String("sales_daily");
    const bool monthly = key == QLatin1String("sales_monthly");
    CentreGroups groups;
    for (const Json& row : rows) {
        if (daily) {
            // The key joins day and branch, as in "2024-03-05|7", so two branches on the same day
            // stay separate lines.
            Json& rec = groups.at(rowText(row, "date") + QLatin1Char('|') + rowText(row, "branch_id"));
            rec["date"] = rowText(row, "date").toStdString();
            rec["branch"] = centreBranchName(row).toStdString();
            centreAdd(rec, "amount", centreRevenue(row));
            centreAdd(rec, "covers", static_cast<double>(centreWhole(row, "covers")));
        } else if (monthly) {
            // The first seven characters of "2024-03-05" are "2024-03", the month, which also
            // sorts correctly as text.
            const QString month = rowText(row, "date").left(7);
            Json& rec = groups.at(month);
            rec["month"] = month.toStdString();
            centreAdd(rec, "amount", centreRevenue(row));
        } else {
            // Grouped by id and not by name, so two branches sharing a name are not merged. The
            // name is for display, with the id in its place when there is none.
            Json& rec = groups.at(rowText(row, "branch_id"));
            const QString name = centreBranchName(row);
            rec["branch"] = (name.isEmpty() ? rowText(row, "branch_id") : name).toStdString();
            centreAdd(rec, "amount", centreRevenue(row));
            centreAdd(rec, "covers", static_cast<double>(centreWhole(row, "covers")));
        }
    }
    Rows out = groups.take();
    // Newest day first; branches of the same day stay in the order in which they were read.
    if (daily)
        return centreSortedDesc(std::move(out), "date", true);
    if (monthly)
        return centreSortedDesc(std::move(out), "month", true);
    // The average comes from the totals, not from the averages of single rows. Sales of 100 with 2
    // covers and 300 with 10 give 400 / 12 = 33.33, where averaging 50 and 30 would give 40.
    for (Json& rec : out) {
        const double covers = rowNumber(rec, "covers");
        // With no covers the division is skipped and the average shows as 0.
        rec["avg_check"] = covers >= 1 ? rowNumber(rec, "amount") / covers : 0.0;
    }
    return centreSortedDesc(std::move(out), "amount");
}

// The summary records of a table report from the rows it read.
Rows centreFold(const QString& key, const Rows& rows)
{
    if (key.startsWith(QLatin1String("sales_")) || key == QLatin1String("covers_avg"))
        return centreFoldSales(key, rows);
    if (key == QLatin1String("expense_claims"))
        return centreCountBy(rows, "status", QStringLiteral("pending"), "status", "amount");
    if (key == QLatin1String("petty_cash"))
        return centreSortedDesc(
            centreCountBy(rows, "branch", QStringLiteral("Unknown"), "branch", "amount"), "amount");
    if (key == QLatin1String("purchase_orders"))
        return centreCountBy(rows, "status", QStringLiteral("unknown"), "status");
    // The sum is stored as "value" instead of the usual "amount", which is the name the cells of
    // this report are read from.
    if (key == QLatin1String("inventory_moves"))
        return centreCountBy(
            rows, "movement_type", QStringLiteral("unknown"), "type", "total_value", "value");
    if (key == QLatin1String("attendance_sum")) {
        // Each attendance row counts as one day logged, so two people present on the same day make
        // two.
        Rows out = centreCountBy(rows, "branch", QStringLiteral("Unknown"), "branch");
        for (Json& rec : out)
            rec["days"] = rec["count"];
        return centreSortedDesc(std::move(out), "days");
    }
    if (key == QLatin1String("headcount"))
        return centreSortedDesc(centreCountBy(rows, "branch", QStringLiteral("Unknown"), "branch"), "count");
    // Maintenance requests and cycle counts.
    return centreCountBy(rows, "status", QStringLiteral("open"), "status");
}

} // namespace

// Both parameters are taken by value because this is a coroutine: it may continue after the
// caller's objects are gone, and a reference would then dangle. Errors are not caught here but
// pass to whoever awaits the task.
QCoro::Task<Rows> fetchReportCentre(QString key, ReportCentreQuery query)
{
    Rows out;
    if (key == QLatin1String("training_compliance")) {
        out = co_await centreTraining();
    } else if (key == QLatin1String("sms_usage")) {
        // The two reads run one after the other, and the figures are built when both are in; a
        // failure of either fails the report.
        const Json ledger = co_await centreSmsLedgerRequest(query);
        const Rows log = co_await centreSmsLogRows(query);
        out = centreSmsFigures(rowsOf(ledger), log);
    } else {
        // In pages, by id after the report's own order: the sales and attendance reports
        // read every row, the others up to their report's count.
        const int atMost = centreIsPaged(key) ? kAllRows : centreLimit(key);
        const Rows rows = co_await readAllPages(centreQueryFor(key, query), {}, true, atMost);
        out = centreFold(key, rows);
    }
    co_return out;
}

// --- the centre

ReportCentreScreen::ReportCentreScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportCentreScreen"));
    auto* col = app::screenColumn(this);
    col->addWidget(new AppTopBar(
        QStringLiteral("Report Centre"), QStringLiteral("13 operational reports"), nullptr, this));

    // Created without a parent because the scroll area takes ownership of it in setWidget.
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 12, 16, 24);
    grid->setSpacing(10);
    const QList<_ReportDef>& defs = reportCentreDefs();
    for (qsizetype i = 0; i < defs.size(); ++i) {
        // A copy, so that the tap handler holds its own definition. The detail screen is built
        // from it at the tap, not when the grid is created.
        const _ReportDef def = defs.at(i);
        auto* tile = new CentreTile(def, page);
        QPointer<ReportCentreScreen> self(this);
        auto* tap = new core::Tappable(
            tile,
            [self, def] {
                if (self)
                    openScreenBuilt(self, [def] { return new _ReportDetailScreen(def); });
            },
            14, false, page);
        tap->setObjectName(QStringLiteral("tile_") + def.key);
        _tiles << tap;
        // Two tiles to a row: index 5 lands in row 2, column 1, and the thirteenth, index 12,
        // stands alone in row 6.
        grid->addWidget(tap, int(i / 2), int(i % 2));
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // For 13 tiles this is row 7, the empty one below the last tile. It takes up the spare height,
    // which would otherwise spread the tiles apart.
    grid->setRowStretch(int((defs.size() + 1) / 2), 1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    col->addWidget(scroll, 1);
}

// --- one report

_ReportDetailScreen::_ReportDetailScreen(_ReportDef def, QWidget* parent)
    : QWidget(parent)
    , _def(std::move(def))
{
    setObjectName(QStringLiteral("ReportCentreDetail"));
    // The clock is read once so both ends of the range come from the same moment. Opened on 31
    // January, the screen starts with 1 January to 31 January, which is 31 days because both ends
    // count.
    const QDateTime now = platform::clock().nowLocal();
    _to = now.date();
    _from = now.addSecs(-kCentreSecondsIn30Days).date();

    _col = app::screenColumn(this);

    auto* actions = new QWidget;
    auto* ah = new QHBoxLayout(actions);
    ah->setContentsMargins(0, 0, 0, 0);
    _exportButton = new QToolButton(actions);
    _exportButton->setObjectName(QStringLiteral("exportButton"));
    _exportButton->setText(app::tr(QStringLiteral("Export")));
    _exportButton->setToolTip(app::tr(QStringLiteral("Export")));
    _exportButton->setPopupMode(QToolButton::InstantPopup);
    _exportButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // QToolButton::setMenu does not take ownership, so the menu gets the button as its parent and
    // goes away with it.
    auto* menu = new QMenu(_exportButton);
    QPointer<_ReportDetailScreen> self(this);
    menu->addAction(app::tr(QStringLiteral("Export PDF")), this, [self] {
        if (self)
            self->exportPdf();
    });
    menu->addAction(app::tr(QStringLiteral("Export CSV")), this, [self] {
        if (self)
            self->exportCsv();
    });
    _exportButton->setMenu(menu);
    // Hidden until rebuildBody finds rows to export.
    _exportButton->setVisible(false);
    ah->addWidget(_exportButton);
    _col->addWidget(new AppTopBar(_def.title, {}, actions, this));

    _filters = new QWidget(this);
    _col->addWidget(_filters);
    _body = new QWidget(this);
    _col->addWidget(_body, 1);
    // The filters and body containers and the export button must exist by now, since the rebuild
    // functions use them without a check. Loading starts last; its task is not awaited, and it
    // goes on from the event loop.
    rebuildFilters();
    rebuildBody();
    _loadBranches();
}

QStringList _ReportDetailScreen::_columns() const
{
    return reportCentreColumns(_def.key);
}

QList<QStringList> _ReportDetailScreen::_rowValues(const Json& record) const
{
    return { reportCentreRowValues(_def.key, record) };
}

// Formats the loaded records anew on each call. The screen and the PDF use the default figure
// style, the CSV asks for the plain one.
QList<QStringList> _ReportDetailScreen::cellRows(CentreFigures figures) const
{
    QList<QStringList> out;
    for (const Json& r : _rows)
        out << reportCentreRowValues(_def.key, r, figures);
    return out;
}

// The filter values are copied into locals before the first wait, and no member is touched after
// it. The screen may therefore be closed while the read is still running.
QCoro::Task<Rows> _ReportDetailScreen::_fetchReport() const
{
    const QString key = _def.key;
    ReportCentreQuery query;
    query.from = _from;
    query.to = _to;
    query.branchId = _branchId;
    Rows rows = co_await fetchReportCentre(key, query);
    co_return rows;
}

QCoro::Task<> _ReportDetailScreen::_loadBranches()
{
    // The screen can be closed during any wait, so this pointer is checked after each one before a
    // member is used.
    QPointer<_ReportDetailScreen> self(this);
    try {
        Rows branches = co_await RefData::branches();
        if (!self)
            co_return;
        self->_branches = std::move(branches);
        // Rebuilt because the branch picker is left out as long as the list is empty.
        self->rebuildFilters();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load branches: "), why), colmera::danger);
    }
    // Reached after success and after failure alike: without branches the picker is missing, but
    // the report still loads. It stands outside the try block because C++ does not allow co_await
    // inside a catch handler.
    if (self)
        co_await self->_load();
}

QCoro::Task<> _ReportDetailScreen::_load()
{
    QPointer<_ReportDetailScreen> self(this);
    // Two quick filter changes may start loads 2 and 3. If load 2 answers last, its number no
    // longer equals the member's 3 and its rows are dropped.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuildBody();
    try {
        Rows rows = co_await _fetchReport();
        // A dropped load leaves the loading flag alone; the latest load is the one that clears it.
        if (!self || generation != self->_generation)
            co_return;
        // Stored before the load is settled, because rebuildBody reads these rows to draw the
        // table.
        self->_rows = std::move(rows);
        app::settleLoad(self.data(), self->_loading, &_ReportDetailScreen::rebuildBody);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // Without this, the figures of the previous range would stand under the new filters after
        // a failed load.
        self->_rows.clear();
        app::settleLoad(self.data(), self->_loading, &_ReportDetailScreen::rebuildBody,
            failureLine(QStringLiteral("Could not load report: "), why));
    }
}

// The date fields show plain labels made from these members, so the filters are rebuilt along with
// starting the load.
void _ReportDetailScreen::setRange(const QDate& from, const QDate& to)
{
    _from = from;
    _to = to;
    rebuildFilters();
    _load();
}

// No value means all branches.
void _ReportDetailScreen::setBranch(const std::optional<QString>& branchId)
{
    _branchId = branchId;
    rebuildFilters();
    _load();
}

// Changes one end of the range and keeps the other. Today is read at the time of the tap, so a
// screen left open past midnight offers the new day. Closing the picker without a choice starts no
// load.
void _ReportDetailScreen::_pickDate(bool from)
{
    const QDate today = platform::clock().nowLocal().date();
    const std::optional<QDate> picked = platform::ui::pickDate(this, from ? _from : _to, kCentreFirstDay,
        today, app::tr(from ? QStringLiteral("From") : QStringLiteral("To")), app::tr(QStringLiteral("OK")),
        app::tr(QStringLiteral("Cancel")));
    if (!picked)
        return;
    if (from)
        setRange(*picked, _to);
    else
        setRange(_from, *picked);
}

// No value comes back both when no branch is chosen and when the chosen id is not in the loaded
// list.
std::optional<QString> _ReportDetailScreen::branchName() const
{
    if (!_branchId)
        return std::nullopt;
    for (const Json& b : _branches)
        if (rowText(b, "id") == *_branchId)
            return rowText(b, "name");
    return std::nullopt;
}

// Exports the rows already loaded and does not read again. The range and branch are taken from the
// current filters; they fit the rows because each filter change starts a load, and the export
// button is hidden while one runs.
void _ReportDetailScreen::exportPdf()
{
    try {
        ReportExporter::PdfInput in;
        in.branch = branchName();
        // The printed report speaks the interface's language, like the table on screen.
        for (const QString& head : _columns())
            in.headers << app::tr(head);
        in.first = _from;
        in.rows = cellRows();
        in.subtitle = app::tr(_def.subtitle);
        in.title = app::tr(_def.title);
        // The file title stays in English while the title printed in the report is translated.
        in.fileTitle = _def.title;
        in.arabic = appIsArabic();
        in.rightToLeft = in.arabic;
        in.last = _to;
        ReportExporter::exportPdf(this, in);
    } catch (...) {
        platform::ui::showSnackBar(this,
            failureLine(QStringLiteral("Export failed"), std::current_exception()),
            colmera::danger);
    }
}

// Meant for other programs to read: headings stay in English and amounts have no thousands
// separators, so 1,234.50 is written as 1234.50.
void _ReportDetailScreen::exportCsv()
{
    try {
        ReportExporter::exportCsv(this, _columns(), _from, cellRows(CentreFigures::plain), _def.title, _to);
    } catch (...) {
        platform::ui::showSnackBar(this,
            failureLine(QStringLiteral("Export failed"), std::current_exception()),
            colmera::danger);
    }
}

// Returned without a parent; the layout in rebuildBody adopts it. The stretches above and below
// keep the picture and text in the middle.
QWidget* _ReportDetailScreen::_emptyState()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("emptyState"));
    auto* col = new QVBoxLayout(w);
    col->addStretch();
    auto* pic = new CentreEmptyChart(w);
    col->addWidget(pic, 0, Qt::AlignHCenter);
    auto* t = centreLabel(app::tr(QStringLiteral("No data for this period")), 14, QFont::Normal,
        colmera::scheme().mutedText, w);
    t->setHAlign(Qt::AlignHCenter);
    col->addWidget(t);
    col->addStretch();
    return w;
}

void _ReportDetailScreen::rebuildFilters()
{
    // The old fields go later: a rebuild starts from their own tap or choice, and a
    // widget must not be deleted inside its own event.
    delete _filters->layout();
    // Detaching each widget at once keeps the next rebuild from finding it again, while the
    // deletion itself waits for the event loop. The old layout had to go first, since a widget
    // accepts no second one.
    for (QWidget* old : _filters->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // The old picker is awaiting deletion, so the member must not point to it; it stays null when
    // there are no branches to offer.
    _branchPicker = nullptr;
    auto* col = new QVBoxLayout(_filters);
    col->setContentsMargins(16, 8, 16, 8);
    col->setSpacing(8);
    auto* dates = new QHBoxLayout;
    dates->setSpacing(10);
    QPointer<_ReportDetailScreen> self(this);
    for (const bool isFrom : { true, false }) {
        auto* box = new QWidget;
        auto* bl = new QVBoxLayout(box);
        bl->setContentsMargins(12, 8, 12, 8);
        bl->setSpacing(2);
        bl->addWidget(centreLabel(app::tr(isFrom ? QStringLiteral("From") : QStringLiteral("To")), 11,
            QFont::Normal, colmera::scheme().mutedText, box));
        // Noon is used because a clock change can skip midnight in some time zones, and the label
        // is to show the day alone.
        auto* value = centreLabel(fmtDate(QDateTime(isFrom ? _from : _to, QTime(12, 0))), 14, QFont::DemiBold,
            colmera::scheme().ink, box);
        value->setObjectName(isFrom ? QStringLiteral("fromValue") : QStringLiteral("toValue"));
        bl->addWidget(value);
        box->setAutoFillBackground(false);
        auto* tap = new core::Tappable(
            box,
            [self, isFrom] {
                if (self)
                    self->_pickDate(isFrom);
            },
            10, false, _filters);
        tap->setObjectName(isFrom ? QStringLiteral("fromField") : QStringLiteral("toField"));
        paintBox(tap, colmera::scheme().surface, colmera::scheme().line, 10);
        // A plain QWidget subclass draws a style sheet background only when this attribute is set.
        tap->setAttribute(Qt::WA_StyledBackground, true);
        dates->addWidget(tap, 1);
    }
    col->addLayout(dates);
    if (!_branches.empty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(centreLabel(app::tr(QStringLiteral("Branch (All)")), 12, QFont::Normal,
                           colmera::scheme().mutedText, _filters),
            0, Qt::AlignVCenter);
        _branchPicker = new QComboBox(_filters);
        _branchPicker->setObjectName(QStringLiteral("branchPicker"));
        // The first entry carries an empty id, which the handler below turns into "no branch
        // filter".
        _branchPicker->addItem(app::tr(QStringLiteral("All Branches")), QString());
        for (const Json& b : _branches)
            _branchPicker->addItem(rowText(b, "name"), rowText(b, "id"));
        if (_branchId) {
            const int at = _branchPicker->findData(*_branchId);
            _branchPicker->setCurrentIndex(at < 0 ? 0 : at);
        }
        // The activated signal comes from a user's choice and not from setCurrentIndex, so
        // restoring the selection during a rebuild does not start another load.
        connect(_branchPicker, &QComboBox::activated, this, [self](int index) {
            if (!self || !self->_branchPicker)
                return;
            // The id is read out before setBranch is called, because that call rebuilds the
            // filters and replaces this picker.
            const QString id = self->_branchPicker->itemData(index).toString();
            self->setBranch(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
        });
        row->addWidget(_branchPicker, 1);
        col->addLayout(row);
    }
}

// Draws one of three states from the members: loading, empty or the table. Run it after any change
// to the loading flag or the rows.
void _ReportDetailScreen::rebuildBody()
{
    delete _body->layout();
    // Deleted at once, unlike the filter fields: the rebuilds start from the constructor, a load
    // or a filter, not from an event of a widget in the body.
    qDeleteAll(_body->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    _table = nullptr;
    auto* col = new QVBoxLayout(_body);
    col->setContentsMargins(16, 4, 16, 16);
    // Ties the export to a finished load with rows, so neither old nor missing data can be
    // exported from the menu.
    _exportButton->setVisible(!_loading && !_rows.empty());
    // Tested before the empty case, because the rows are empty during the first load too and "No
    // data" would show too early.
    if (_loading) {
        col->addWidget(new LoadingWidget({}, _body));
        return;
    }
    if (_rows.empty()) {
        col->addWidget(_emptyState());
        return;
    }
    QStringList heads;
    for (const QString& head : _columns())
        heads << app::tr(head);
    const QList<QStringList> cells = cellRows();
    _table = new QTableWidget(int(cells.size()), int(heads.size()), _body);
    _table->setObjectName(QStringLiteral("reportTable"));
    _table->setHorizontalHeaderLabels(heads);
    _table->verticalHeader()->setVisible(false);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setFocusPolicy(Qt::NoFocus);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const auto& s = colmera::scheme();
    // Must come before the padding rule below, which is appended to whatever style sheet the table
    // has at that point.
    paintTable(_table, s.surface, s.ink, s.line, 8, colmera::ink, colmera::white,
        QStringLiteral("font-size:12pt;padding:8px;"));
    // Room between the columns, so that a figure and the name beside it read apart.
    _table->setStyleSheet(_table->styleSheet() + QStringLiteral("QTableView::item{padding:0 10px;}"));
    // Cells are placed by position under the headings; any beyond the last heading are skipped.
    for (qsizetype r = 0; r < cells.size(); ++r)
        for (qsizetype c = 0; c < cells.at(r).size() && c < heads.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(r).at(c));
            _table->setItem(int(r), int(c), item);
        }
    // Polished first, so the columns are measured with the cells' room.
    _table->ensurePolished();
    _table->resizeColumnsToContents();
    // The last column keeps its measured width; a table wider than the window scrolls sideways.
    _table->horizontalHeader()->setStretchLastSection(false);
    col->addWidget(_table, 1);
}

// The detail screen is not registered here, since it cannot be built without a report definition;
// the tiles open it directly.
QUILLORA_REGISTER_SCREEN(ReportCentreScreen)

} // namespace app
