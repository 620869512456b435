#pragma once

// The vocabulary of the reports engine. A report is a value, a ReportSpec, that names
// its columns, filters, default date range and the run that fetches and shapes its rows;
// the one report screen shows any of them. This module also holds the filter state with
// its business-day date presets, the values a run gives back and the one cell format
// that the table and the exports share. No widgets and no backend access live here.
//
// Dates are business dates (app/utils/date_helpers.h) written "yyyy-MM-dd" and computed
// as calendar dates, so day arithmetic is always in whole days.

#include "app/utils/json.h"
#include "platform/ui/glyphs.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include <qcorotask.h>

class QWidget;

namespace app {

enum class DatePreset {
    today,
    yesterday,
    last7,
    last30,
    thisMonth,
    lastMonth,
    last90,
    thisYear,
    lastYear,
    custom
};

// Every preset, in chip order (custom last).
const std::vector<DatePreset>& allDatePresets();
// The chip label: "Today", "Yesterday", "Last 7 days", … "Custom" (English; translate at display).
QString presetLabel(DatePreset preset);

enum class ReportView { simple, accountant };

enum class FilterKind { dates, singleDay, branches, category, search, sort };
using FilterSet = std::set<FilterKind>;

// How a cell is formatted, aligned, sorted and searched. `int_` is the whole-number type.
enum class ColType { text, int_, num2, money, money2, pct, date, hour };
// True for the types aligned to the start side and sorted as text (text, date).
bool isTextLike(ColType type);

enum class TotalMode { none, sum, avg };

enum class ExportKind { csv, xlsx, pdf };
// The export menu's entry: "CSV", "Excel", "PDF / Print".
QString exportKindLabel(ExportKind kind);

// A bad date text in a filter: not "yyyy-MM-dd".
class ReportDateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReportColumn {
    QString key = {};
    QString label = {}; // English
    ColType type = ColType::text;
    TotalMode total = TotalMode::none;
    bool accountantOnly = false;
    double width = 0; // 0: 180 for text columns, 110 for the others
    bool sortable = true;
    // A ratio column (an average check) totals as the total of one column over the total
    // of another (net ÷ covers), not as the mean of its rows, so the table, the files and
    // the KPI give one figure.
    std::optional<std::pair<QString, QString>> totalRatio = {};

    // The width the table lays the column out from.
    double preferredWidth() const;
};

struct ReportMetricDef {
    QString name = {}; // English
    QString definition = {}; // English
    QString formula = {}; // shown as written, monospace
};

struct ReportKpi {
    QString label = {}; // English
    QString value = {}; // formatted
    std::optional<QString> sub = {};
    std::optional<QColor> color = {};
    bool accountantOnly = false;
};

struct ReportChart {
    QString title = {}; // English
    QStringList labels = {};
    QList<double> values = {};
    std::optional<QList<double>> previous = {};
    // A value's display text; empty means the money format (fmtEgp).
    std::function<QString(double)> format = {};
    // The legend's names of the two series (English, shown through tr).
    QString seriesLabel = QStringLiteral("This period");
    QString previousLabel = QStringLiteral("Previous period");

    QString formatValue(double v) const;
};

struct ReportResult {
    std::vector<ReportKpi> kpis = {};
    std::vector<ReportChart> charts = {};
    Rows rows = {};
    std::optional<Json> totals = {}; // column key to total value
    std::optional<int> totalCount = {};
    QStringList notes = {}; // English
};

class ReportFilters {
public:
    DatePreset preset = DatePreset::last30;
    QString from = {};
    QString to = {};
    QStringList branchIds = {}; // empty: all branches the user may see
    std::optional<QString> category = {};
    QString search = {};
    QString sort = {};

    // The preset, its presetRange dates, the branch ids and the sort; no search, no category.
    static ReportFilters ofPreset(DatePreset preset, QStringList branchIds = {}, QString sort = {});

    // What copyWith replaces: a field left out keeps its value. `category` holding an
    // empty optional clears the category; left out (nullopt) keeps it.
    struct Changes {
        std::optional<DatePreset> preset = {};
        std::optional<QString> from = {};
        std::optional<QString> to = {};
        std::optional<QStringList> branchIds = {};
        std::optional<std::optional<QString>> category = {};
        std::optional<QString> search = {};
        std::optional<QString> sort = {};
    };
    ReportFilters copyWith(const Changes& changes) const;

    // Null when no branch is chosen, else the ids as a JSON list.
    Json branchParam() const;
    // "3 May 2026", or "1 May 2026 – 3 May 2026" for a range, in the display language.
    QString rangeLabel() const;
    // Whole days from `from` to `to`, plus 1.
    int days() const;
    // Both dates one calendar year back (29 February gives 1 March), preset custom.
    ReportFilters lastYear() const;
    // The equally long range ending the day before `from`, preset custom.
    ReportFilters previousPeriod() const;

    bool operator==(const ReportFilters&) const = default;
};

struct ReportSpec {
    using Run = std::function<QCoro::Task<ReportResult>(const ReportFilters&, ReportView, int page)>;
    using Categories = std::function<QCoro::Task<QStringList>(const ReportFilters&)>;
    using Drill = std::function<void(QWidget* context, const Json& row, const ReportFilters&)>;

    QString id = {};
    QString group = {};
    QString title = {}; // English
    QString description = {}; // English
    platform::ui::Glyph icon = platform::ui::Glyph::Info;
    int order = 0;
    FilterSet filters = {};
    DatePreset defaultPreset = DatePreset::last30;
    std::vector<ReportColumn> columns = {};
    std::vector<ReportMetricDef> metricDefs = {};
    std::vector<std::pair<QString, QString>> sortOptions = {}; // (key, English label)
    bool serverPaged = false;
    int pageSize = 50;
    Run run = {};
    Categories categories = {}; // may be empty
    Drill drill = {}; // may be empty

    bool offers(FilterKind kind) const { return filters.count(kind) > 0; }
};

// The (from, to) dates of a preset, counted from today's business date, or from `today`.
std::pair<QString, QString> presetRange(DatePreset preset);
std::pair<QString, QString> presetRange(DatePreset preset, const QDate& today);

// "yyyy-MM-dd".
QString _ymd(const QDate& date);
// A "yyyy-MM-dd" text as a date; ReportDateError when it is not one.
QDate _day(const QString& text);

// "—" when previous is 0; else the change in percent with one decimal, "+" before a
// change of at least 0: 112.5 against 100 gives "+12.5%".
QString pctDelta(double now, double previous);

// The translation of an English text in the display language, for code without a screen.
QString tl(const QString& text);

// A missing number stays missing: null stays none, a number is a double, a text is
// parsed (none when it is not a number), anything else is none.
std::optional<double> rnOrNull(const Json& value);

// The cell text of a value in a column of the type; "—" for a missing value.
QString formatCell(const Json& value, ColType type);

// The dash shown for a missing value or a ratio without a base.
inline QString noValue()
{
    return QStringLiteral("\u2014");
}

} // namespace app
