#include "app/reports/report_export.h"

#include "app/l10n/translations.h"
#include "app/reports/report_table.h"
#include "app/services/report_exporter.h"
#include "app/utils/values.h"
#include "platform/documents/csv_writer.h"
#include "platform/documents/export_files.h"
#include "platform/documents/xlsx_writer.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace app {

namespace {

namespace docs = platform::documents;

bool isMissing(const RowValue& value)
{
    return value.kind == RowValue::Kind::Missing || value.kind == RowValue::Kind::Null;
}

// A total (a JSON value) read as a field of a row is: a view into `value`.
RowValue asField(const Json& value)
{
    RowValue v;
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        v.kind = RowValue::Kind::Null;
        break;
    case Json::value_t::boolean:
        v.kind = RowValue::Kind::Bool;
        v.boolean = value.get<bool>();
        break;
    case Json::value_t::number_integer:
        v.kind = RowValue::Kind::Integer;
        v.integer = value.get<std::int64_t>();
        break;
    case Json::value_t::number_unsigned:
        v.kind = RowValue::Kind::Unsigned;
        v.unsignedInteger = value.get<std::uint64_t>();
        break;
    case Json::value_t::number_float:
        v.kind = RowValue::Kind::Real;
        v.real = value.get<double>();
        break;
    case Json::value_t::string:
        v.kind = RowValue::Kind::Text;
        v.text = value.get_ref<const std::string&>();
        break;
    default:
        v.kind = RowValue::Kind::Nested;
        v.nested = &value;
        break;
    }
    return v;
}

// Rounds to `decimals` places (0 to 2), halves away from zero, judged on the exact binary
// value (1.005, stored as 1.00499..., gives 1.00): the number QString::number(value, 'f',
// decimals).toDouble() gives, worked out arithmetically. value * 10^d is rounded; only
// where that product lands exactly on a half can its rounding have crossed the half, and
// the product's exact error (one fma) says which side the true value lies. A zero keeps
// the sign the text had ("-0.00" for a small negative, "0.00" for either zero). Beyond
// 2^52 / 10^d, and for what is not finite, the text still decides.
// value * 10^decimals rounded, as whole units in `units`; false where the text decides.
// Read for every figure of an export: kept where the compiler sees it, no call on the way.
inline bool roundedUnits(double value, int decimals, std::int64_t& units)
{
    static constexpr double kScale[] { 1, 10, 100 };
    if (decimals < 0 || decimals > 2)
        return false;
    const double scale = kScale[decimals];
    const double product = value * scale;
    if (!(std::fabs(product) < 0x1p52))
        return false; // too big, or not finite
    // std::round of the product from its whole part and the half its fraction reaches,
    // both exact below 2^52.
    const auto whole = static_cast<std::int64_t>(product);
    const double fraction = product - static_cast<double>(whole);
    units = whole + (fraction >= 0.5) - (fraction <= -0.5);
    if (fraction == 0.5 || fraction == -0.5) {
        const double error = std::fma(value, scale, -product);
        if ((fraction > 0 && error < 0) || (fraction < 0 && error > 0))
            units = whole;
    }
    return true;
}

// The rounded number from its whole units (roundedUnits of the same value and decimals).
double roundedFixed(double value, int decimals, const std::optional<std::int64_t>& whole)
{
    if (!whole)
        return QString::number(value, 'f', decimals).toDouble();
    if (*whole == 0)
        return value < 0 ? -0.0 : 0.0;
    static constexpr double kScale[] { 1, 10, 100 };
    return static_cast<double>(*whole) / kScale[decimals];
}

// Each column's field, found row after row.
std::vector<FieldFinder> fieldFinders(const std::vector<ReportColumn>& columns)
{
    std::vector<FieldFinder> out;
    out.reserve(columns.size());
    for (const ReportColumn& c : columns)
        out.emplace_back(c.key.toStdString());
    return out;
}

bool hasTotalRow(const std::vector<ReportColumn>& columns)
{
    for (const ReportColumn& c : columns)
        if (c.total != TotalMode::none)
            return true;
    return false;
}

// A cell of a numeric column: the number a spreadsheet reads, and the same number as whole
// units of 10^-decimals where it has at most 15 digits (the CSV writes those digits as they
// are, the text 'g' with 15 digits gives).
struct NumberCell {
    double number = 0;
    std::optional<std::int64_t> units = {};
    int decimals = 0;
};

// Whether whole units are written as their digits: at most 15 of them.
bool fifteenDigits(std::int64_t units)
{
    return units < 1'000'000'000'000'000 && units > -1'000'000'000'000'000;
}

// The cell of a number rounded to `decimals` places.
NumberCell fixedCell(double value, int decimals)
{
    std::int64_t units = 0;
    const std::optional<std::int64_t> whole
        = roundedUnits(value, decimals, units) ? std::optional(units) : std::nullopt;
    NumberCell cell { roundedFixed(value, decimals, whole) };
    if (whole && fifteenDigits(*whole)) {
        cell.units = *whole;
        cell.decimals = decimals;
    }
    return cell;
}

// The cell of a whole number, kept as it is.
NumberCell wholeCell(double whole)
{
    NumberCell cell { whole };
    if (std::fabs(whole) < 1e15)
        cell.units = static_cast<std::int64_t>(whole);
    return cell;
}

// How a numeric column rounds its numbers: to whole units (halves away from zero), to
// `decimals` places (fixedCell), or cut to the whole number below (an hour of the day).
struct NumberRule {
    enum class Way : std::uint8_t { round, places, cut };
    Way way = Way::places;
    int decimals = 2;
};

NumberRule numberRule(ColType type)
{
    switch (type) {
    case ColType::int_:
        return { NumberRule::Way::round, 0 };
    case ColType::money:
        return { NumberRule::Way::places, 0 };
    case ColType::pct:
        return { NumberRule::Way::places, 1 };
    case ColType::hour:
        return { NumberRule::Way::cut, 0 };
    case ColType::num2:
    case ColType::money2:
    case ColType::text:
    case ColType::date:
        break;
    }
    return {};
}

NumberCell numberCell(double v, NumberRule rule)
{
    switch (rule.way) {
    case NumberRule::Way::round:
        return wholeCell(roundHalfAway(v));
    case NumberRule::Way::cut:
        return wholeCell(std::trunc(v));
    case NumberRule::Way::places:
        break;
    }
    return fixedCell(v, rule.decimals);
}

// The number of a numeric column's value, rounded for the column.
NumberCell numberCell(const RowValue& value, ColType type)
{
    return numberCell(toNum(value), numberRule(type));
}

// A cell of an exported file: the number of a numeric column (numberCell), a day stays
// "yyyy-MM-dd" text, a moment is cut to its day (so a sheet sorts and filters it as
// written), the plain text of a text column, or nothing for a missing value.
struct ExportCell {
    std::optional<double> number;
    QString text;
};

ExportCell exportCell(const RowValue& value, ColType type)
{
    if (isMissing(value))
        return {};
    if (!isTextLike(type))
        return { numberCell(value, type).number, {} };
    const QString t = toText(value);
    if (type == ColType::text)
        return { std::nullopt, t };
    const QString day = t.left(10);
    return { std::nullopt,
        t.size() >= 10 && QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid() ? day : t };
}

void writeTypedCell(docs::XlsxWriter& book, int row, int col, const RowValue& value, ColType type)
{
    const ExportCell cell = exportCell(value, type);
    if (cell.number)
        book.setNumber(row, col, *cell.number);
    else if (!cell.text.isEmpty())
        book.setText(row, col, cell.text);
}

// The CSV field of a value: a number as digits with "." ("1234.57", "-12"), so the
// column reads back as numbers.
QString csvField(const Json& value, ColType type)
{
    const ExportCell cell = exportCell(asField(value), type);
    return cell.number ? QString::number(*cell.number, 'g', 15) : cell.text;
}

} // namespace

QStringList ReportExport::headers(const ReportExportJob& job)
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(job.columns.size()));
    for (const ReportColumn& c : job.columns)
        out << (job.arabic ? trL(c.label, true) : c.label);
    return out;
}

QList<QStringList> ReportExport::cellRows(const ReportExportJob& job)
{
    QList<QStringList> out;
    out.reserve(static_cast<qsizetype>(job.rows.size()));
    std::vector<FieldFinder> cellOf = fieldFinders(job.columns);
    for (std::size_t r = 0; r < job.rows.size(); ++r) {
        const RowRef row = job.rows.row(r);
        QStringList cells;
        cells.reserve(static_cast<qsizetype>(job.columns.size()));
        for (std::size_t i = 0; i < job.columns.size(); ++i)
            cells << formatCell(cellOf[i](row).json(), job.columns[i].type);
        out << cells;
    }
    return out;
}

namespace {

// The total row with each total written by `cell`; the first column names it.
std::optional<QStringList> totalRowOf(
    const ReportExportJob& job, const std::function<QString(const Json&, ColType)>& cell)
{
    if (!hasTotalRow(job.columns))
        return std::nullopt;
    QStringList out;
    for (std::size_t i = 0; i < job.columns.size(); ++i) {
        const ReportColumn& c = job.columns[i];
        if (c.total == TotalMode::none)
            out << (i == 0 ? trL(QStringLiteral("Total"), job.arabic) : QString());
        else
            out << cell(totalFor(c, job.rows, job.totals), c.type);
    }
    return out;
}

} // namespace

std::optional<QStringList> ReportExport::totalRow(const ReportExportJob& job)
{
    return totalRowOf(job, formatCell);
}

QStringList ReportExport::notes(const ReportExportJob& job)
{
    QStringList out;
    for (const QString& n : job.notes)
        out << trL(n, job.arabic);
    return out;
}

QString ReportExport::fileName(const QString& title, const ReportFilters& filters, const QString& extension)
{
    // Letters and digits of any script stay: an Arabic title names its file in Arabic.
    static const QRegularExpression others(QStringLiteral("[^\\p{L}\\p{N}\\p{M}]+"));
    QString stem = title;
    stem.replace(others, QStringLiteral("_"));
    QString from = filters.from;
    QString to = filters.to;
    return platform::documents::exportFileName(stem + QLatin1Char('_') + from.remove(QLatin1Char('-'))
        + QLatin1Char('_') + to.remove(QLatin1Char('-')) + QLatin1Char('.') + extension);
}

namespace {

constexpr docs::CsvWriter::Options kCsvOptions { true, docs::CsvWriter::LineEnd::Lf, docs::CsvWriter::Quoting::Always };

// The day a text of a date column starts with, where its first ten letters are plainly
// "dddd-dd-dd": exportCell's day, judged without making the text a QString.
std::optional<std::string_view> plainDay(std::string_view text)
{
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const auto number = [text](std::size_t from, std::size_t to) {
        int n = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            n = n * 10 + (text[i] - '0');
        }
        return n;
    };
    const int year = number(0, 4), month = number(5, 7), day = number(8, 10);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    // QDate's rule for the years 1 to 9999 (there is no year 0), worked out here.
    static constexpr int kMonthDays[] { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const bool valid = year > 0 && month >= 1 && month <= 12 && day >= 1
        && day <= kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0);
    return valid ? text.substr(0, 10) : text;
}

// One cell of a row as exportCell makes it; a text stays in its UTF-8 bytes on the way and
// a number goes in as its digits, no cell text made.
void writeCsvCell(docs::CsvWriter& csv, const RowValue& value, ColType type)
{
    if (isMissing(value)) {
        csv.addUtf8Cell({});
        return;
    }
    if (!isTextLike(type)) {
        const NumberCell cell = numberCell(value, type);
        if (cell.units)
            csv.addFixed(*cell.units, cell.decimals);
        else
            csv.addNumber(cell.number);
        return;
    }
    if (value.kind == RowValue::Kind::Text) {
        const std::string_view text = value.text;
        if (type == ColType::text) {
            csv.addUtf8Cell(text);
            return;
        }
        if (const auto day = plainDay(text)) {
            csv.addUtf8Cell(*day);
            return;
        }
    }
    csv.addCell(exportCell(value, type).text);
}

// numberCell(v, rule).units in `units` where they come without a call: |v| well inside
// what a double holds whole, the usual figure. Rounding to whole units is roundedUnits at
// no places (a product of 1 is exact). False leaves the cell to numberCell.
inline bool unitsInLine(double v, NumberRule rule, std::int64_t& units)
{
    if (rule.way == NumberRule::Way::cut) {
        if (!(std::fabs(v) < 1e15))
            return false;
        units = static_cast<std::int64_t>(v); // cut toward zero
        return true;
    }
    return roundedUnits(v, rule.decimals, units) && fifteenDigits(units);
}

// How a column's cells go into the file, decided once for the column.
struct CsvColumn {
    FieldFinder field;
    ColType type;
    NumberRule rule;
    bool figure; // a numeric column
    std::size_t at = FieldFinder::kAbsent; // the field's place in rows of the shape at hand
};

// writeCsvCell for the cells that make up nearly every report, worked out here: a number
// of a numeric column, a text of a text column, a plain day of a date column and a
// missing value. Anything else goes through writeCsvCell.
inline void writeCsvCell(docs::CsvWriter& csv, const RowTable::Row::Values& values, const CsvColumn& column)
{
    const std::size_t at = column.at;
    if (at == FieldFinder::kAbsent) {
        csv.addUtf8Cell({});
        return;
    }
    double number = 0;
    std::int64_t units = 0;
    std::string_view text;
    if (column.figure) {
        if (values.numberAt(at, number) && unitsInLine(number, column.rule, units)) {
            csv.addFixed(units, column.rule.decimals);
            return;
        }
    } else if (values.textAt(at, text)) {
        if (column.type == ColType::text) {
            csv.addUtf8Cell(text);
            return;
        }
        if (const auto day = plainDay(text)) {
            csv.addUtf8Cell(*day);
            return;
        }
    }
    if (values.blankAt(at)) {
        csv.addUtf8Cell({});
        return;
    }
    writeCsvCell(csv, values[at], column.type);
}

void writeCsv(docs::CsvWriter& csv, const ReportExportJob& job)
{
    QStringList title { job.title, job.filters.from + QStringLiteral(" to ") + job.filters.to };
    if (job.branchLabel)
        title << *job.branchLabel;
    csv.addRow(title, docs::CsvWriter::Quoting::Minimal);
    csv.addRow(ReportExport::headers(job));
    // Each column's field found once for each shape of rows; each cell goes straight into
    // the text. The rows' cells and texts lie in a few blocks, read front to back.
    std::vector<CsvColumn> columns;
    columns.reserve(job.columns.size());
    for (const ReportColumn& c : job.columns)
        columns.push_back({ FieldFinder(c.key.toStdString()), c.type, numberRule(c.type), !isTextLike(c.type) });
    std::uint32_t shape = RowTable::kNoColumns;
    constexpr std::size_t sampleRows = 64;
    for (std::size_t r = 0; r < job.rows.size(); ++r) {
        const RowRef row = job.rows.row(r);
        if (r == 0 || row.shape() != shape) {
            shape = row.shape();
            for (CsvColumn& c : columns)
                c.at = c.field.at(row);
        }
        const RowTable::Row::Values values = row.values();
        csv.beginRecord();
        for (const CsvColumn& c : columns)
            writeCsvCell(csv, values, c);
        csv.endRecord();
        if (r + 1 == sampleRows)
            csv.reserveRecords(static_cast<qsizetype>(job.rows.size() - sampleRows));
    }
    if (const auto total = totalRowOf(job, csvField))
        csv.addRow(*total);
    for (const QString& n : ReportExport::notes(job))
        csv.addRow({ n });
}

} // namespace

QByteArray ReportExport::csvBytes(const ReportExportJob& job)
{
    docs::CsvWriter csv(kCsvOptions);
    writeCsv(csv, job);
    return csv.bytes();
}

QByteArray ReportExport::xlsxBytes(const ReportExportJob& job)
{
    docs::XlsxWriter book;
    int r = 0;
    book.setText(r, 0, job.title);
    book.setText(r, 1, job.filters.from + QStringLiteral(" \u2192 ") + job.filters.to);
    if (job.branchLabel)
        book.setText(r, 2, *job.branchLabel);
    book.setText(++r, 0, job.description);
    ++r;
    const QStringList heads = headers(job);
    for (qsizetype c = 0; c < heads.size(); ++c)
        book.setText(r, static_cast<int>(c), heads.at(c));
    std::vector<FieldFinder> cellOf = fieldFinders(job.columns);
    for (std::size_t i = 0; i < job.rows.size(); ++i) {
        const RowRef row = job.rows.row(i);
        ++r;
        for (std::size_t c = 0; c < job.columns.size(); ++c)
            writeTypedCell(book, r, static_cast<int>(c), cellOf[c](row), job.columns[c].type);
    }
    if (hasTotalRow(job.columns)) {
        ++r;
        for (std::size_t c = 0; c < job.columns.size(); ++c) {
            const ReportColumn& col = job.columns[c];
            if (col.total == TotalMode::none) {
                if (c == 0)
                    book.setText(r, 0, trL(QStringLiteral("Total"), job.arabic));
            } else {
                writeTypedCell(
                    book, r, static_cast<int>(c), asField(totalFor(col, job.rows, job.totals)), col.type);
            }
        }
    }
    for (const QString& n : notes(job))
        book.setText(++r, 0, n);
    return book.finish();
}

namespace {

ReportExporter::PdfInput pdfInputOf(const ReportExportJob& job)
{
    ReportExporter::PdfInput in;
    in.branch = job.branchLabel;
    in.headers = ReportExport::headers(job);
    in.first = _day(job.filters.from);
    in.last = _day(job.filters.to);
    in.rows = ReportExport::cellRows(job);
    if (const auto total = ReportExport::totalRow(job)) {
        in.boldRows.insert(static_cast<int>(in.rows.size()));
        in.rows << *total;
    }
    for (const QString& n : ReportExport::notes(job)) {
        QStringList line(in.headers.size());
        if (!line.isEmpty())
            line[0] = n;
        else
            line << n;
        in.rows << line;
    }
    in.subtitle = job.description;
    in.title = job.title;
    in.rightToLeft = job.arabic;
    return in;
}

} // namespace

QByteArray ReportExport::pdfBytes(const ReportExportJob& job)
{
    return ReportExporter::pdfBytes(pdfInputOf(job));
}

QCoro::Task<> ReportExport::run(QWidget* context, ReportExportJob job)
{
    switch (job.kind) {
    case ExportKind::csv:
        // Written into the file as it is made: a big report is never held whole.
        ReportExporter::share(context, fileName(job.title, job.filters, QStringLiteral("csv")),
            [&job](QIODevice& file) {
                docs::CsvWriter csv(kCsvOptions);
                csv.streamTo(&file);
                writeCsv(csv, job);
                return csv.finish();
            });
        break;
    case ExportKind::xlsx:
        ReportExporter::share(
            context, fileName(job.title, job.filters, QStringLiteral("xlsx")), xlsxBytes(job));
        break;
    case ExportKind::pdf:
        ReportExporter::exportPdf(context, pdfInputOf(job));
        break;
    }
    co_return;
}

} // namespace app
