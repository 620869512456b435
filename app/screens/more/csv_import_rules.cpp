/*
 * Turns the bytes of a CSV file into JSON records for one table out of a fixed list, then inserts
 * them in batches. planImport checks size and encoding, pulls records one at a time from
 * CsvReader, checks the header against the target and converts the cells, so an unusable file is
 * refused before anything is inserted. runImportBatches takes the plan's records and stops at the
 * first failed insert, keeping the count stored until then. The text functions turn those counts
 * into the line shown to the user. Between calls only constant tables and patterns stay in memory.
 */
#include "app/screens/more/csv_import_rules.h"

#include "app/services/permission_service.h"
#include "app/l10n/translations.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "platform/backend/backend_client.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {

namespace {

// U+FEFF is a format character that isSpace does not count, so it is named here; a stray mark in
// front of a header word would otherwise make it a different column name.
bool csvImportSpace(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF) || c == QChar(0x0085) || c == QChar(0x180E);
}

// The four lists share one type, so swapping two of them still compiles; their order is required,
// numeric, allowed, modules. They come by value so that the temporaries of the table below are
// moved into the target.
ImportTarget csvImportTarget(const char* id, const char* table, const char* label, const char* fields,
    QStringList required, QStringList numeric, QStringList allowed, QStringList modules)
{
    return ImportTarget { QString::fromLatin1(id), QString::fromLatin1(table), QString::fromLatin1(label),
        QString::fromLatin1(fields), std::move(required), std::move(numeric), std::move(allowed),
        std::move(modules) };
}

QStringList csvImportList(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names)
        out << QString::fromLatin1(n);
    return out;
}

} // namespace

const QList<ImportTarget>& importTargets()
{
    // Built once on first use and unchanged afterwards, so pointers into it stay valid. Each name
    // in the required or numeric list must also stand in the allowed list, or planImport would
    // refuse a file for naming that column.
    static const QList<ImportTarget> targets {
        csvImportTarget("employees", "employees", "Employees", "name, role, phone, salary, branch_id",
            csvImportList({ "name" }), csvImportList({ "salary" }),
            csvImportList(
                { "name", "role", "position", "phone", "email", "salary", "branch_id", "hire_date" }),
            csvImportList({ "hr", "payroll" })), // people with their salary
        csvImportTarget("inventory", "inventory", "Inventory Items",
            "name, current_stock, minimum_stock, unit, category", csvImportList({ "name" }),
            csvImportList({ "current_stock", "minimum_stock" }),
            csvImportList({ "name", "name_en", "current_stock", "minimum_stock", "unit", "category" }),
            csvImportList({ "inventory" })),
        csvImportTarget("menu_items", "menu_items", "Menu Items", "name, category, price",
            csvImportList({ "name" }), csvImportList({ "price" }),
            csvImportList({ "name", "category", "price" }), csvImportList({ "recipes" })),
        csvImportTarget("sales", "sales", "Historical Sales", "date, amount, covers, branch_id",
            csvImportList({ "date", "amount" }),
            csvImportList({ "amount", "covers", "discount_amount", "service", "cash", "card" }),
            csvImportList(
                { "date", "amount", "covers", "branch_id", "discount_amount", "service", "cash", "card" }),
            csvImportList({ "finance" })),
        csvImportTarget("suppliers", "suppliers", "Suppliers", "name_en, contact, email, phone",
            csvImportList({ "name_en" }), {},
            csvImportList({ "name_en", "name_ar", "contact", "email", "phone" }), csvImportList({ "suppliers" })),
    };
    return targets;
}

const ImportTarget* importTargetById(const QString& id)
{
    // The loop variable must stay a reference: the address returned is that of the list's own
    // element.
    for (const ImportTarget& t : importTargets())
        if (t.id == id)
            return &t;
    return nullptr;
}

bool importAllowed(const ImportTarget& target)
{
    const PermissionService& perms = PermissionService::instance();
    // One refused module is enough to refuse the target: "employees" needs both "hr" and
    // "payroll". A target with an empty module list would be open to everyone, since all_of is
    // true for no elements.
    return std::all_of(target.modules.cbegin(), target.modules.cend(),
        [&](const QString& module) { return perms.canCreate(module); });
}

QList<ImportTarget> allowedImportTargets()
{
    QList<ImportTarget> out;
    for (const ImportTarget& t : importTargets())
        if (importAllowed(t))
            out << t;
    return out;
}

QString csvTrim(const QString& s)
{
    // Two indexes close in on the text, so only one copy is made. For "  a " they stop at 2 and 3,
    // which gives "a"; for blank text they meet and the result is empty.
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && csvImportSpace(s.at(b)))
        ++b;
    while (e > b && csvImportSpace(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

bool csvIsBlank(const QString& s)
{
    return csvTrim(s).isEmpty();
}

// A single pass over the characters in which only _at survives the call, so each call starts
// outside quotes at the start of a record. The line a,"b ""c""",d gives the fields a, b "c" and d.
std::optional<QStringList> CsvReader::next()
{
    QStringList row;
    QString buffer;
    bool quoted = false;
    const qsizetype n = _text.size();
    while (_at < n) {
        const QChar c = _text.at(_at++);
        if (quoted) {
            if (c == u'"') {
                // A quote directly after a quote is text, and the second one is skipped here. Any
                // other quote, also one at the very end of the text, closes the quoting.
                if (_at < n && _text.at(_at) == u'"') {
                    buffer += u'"';
                    ++_at;
                } else {
                    quoted = false;
                }
            } else {
                // Commas and line breaks inside quotes land here as plain text, so one record can
                // span several lines.
                buffer += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << buffer;
            buffer.clear();
        } else if (c == u'\n' || c == u'\r') {
            // The LF of a CR LF pair is consumed with its CR; left behind, it would read as a
            // further, empty line.
            if (c == u'\r' && _at < n && _text.at(_at) == u'\n')
                ++_at;
            row << buffer;
            buffer.clear();
            if (row.size() >= 2 || !csvIsBlank(row.front()))
                return row;
            // An empty line is one blank field. It is dropped and the scan goes on, so a gap in
            // the file is not taken for its end.
            row.clear();
        } else {
            buffer += c;
        }
    }
    // The last record may lack a line break. Testing the row as well as the buffer keeps the empty
    // last field of "a,". A quote left open also ends here, with the rest of the text as one
    // field.
    if (!buffer.isEmpty() || !row.isEmpty()) {
        row << buffer;
        if (std::any_of(row.cbegin(), row.cend(), [](const QString& f) { return !csvIsBlank(f); }))
            return row;
    }
    return std::nullopt;
}

QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows;
    CsvReader reader(text);
    while (std::optional<QStringList> row = reader.next())
        rows << std::move(*row);
    return rows;
}

std::optional<QString> decodeUtf8Strictly(const QByteArray& bytes)
{
    // Stateless decoding treats a sequence cut off at the end of the bytes as an error instead of
    // holding it back for a further call. The error flag can be read only after decode has run.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<Json> readImportNumber(const QString& cell)
{
    // At least one comma group is needed here, so "1250" falls through to the plain pattern.
    // "1,250.50" is captured as an empty sign, "1,250" and ".50", and is joined again without the
    // comma.
    static const QRegularExpression grouped(QStringLiteral("^([+-]?)(\\d{1,3}(?:,\\d{3})+)(\\.\\d+)?$"));
    static const QRegularExpression plain(
        QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
    QString s = csvTrim(cell);
    if (s.isEmpty())
        return std::nullopt;
    if (const auto m = grouped.match(s); m.hasMatch())
        s = m.captured(1) + m.captured(2).remove(QLatin1Char(',')) + m.captured(3);
    else if (!plain.match(s).hasMatch())
        return std::nullopt;
    // Whole numbers stay 64-bit integers, because a double loses digits above 2^53. A number too
    // long for 64 bits falls through to the double below.
    if (whole.match(s).hasMatch()) {
        bool ok = false;
        const qlonglong v = s.toLongLong(&ok);
        if (ok)
            return Json(static_cast<std::int64_t>(v));
    }
    bool ok = false;
    const double v = s.toDouble(&ok);
    // Catches text of the right form but out of range, such as "1e999".
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return Json(v);
}

// A cell that is not a number refuses the whole file, while a row lacking a required value is only
// left out of the records. The string alternative of the result is the refusal.
std::variant<ImportPlan, QString> planImport(const ImportTarget& target, const QByteArray& bytes,
    const QString& tenantId, const std::function<void(int rowsRead)>& progress)
{
    if (bytes.isEmpty())
        return QStringLiteral("Could not read file bytes");
    if (bytes.size() > kImportMaxBytes)
        return QStringLiteral("File too large (the limit is %1 MB)").arg(kImportMaxBytes / (1024 * 1024));
    const std::optional<QString> text = decodeUtf8Strictly(bytes);
    if (!text)
        return QStringLiteral(
            "The file is not UTF-8 text. Save it again as \"CSV UTF-8\" (in Excel: Save As → CSV UTF-8) and "
            "import that file.");
    // The reader holds only a view, so the decoded text must live as long as it does.
    CsvReader reader(*text);
    const std::optional<QStringList> header = reader.next();
    // The first data row is read before the header is judged, so a file with only a header gets
    // its own message. The loop below starts with this row.
    std::optional<QStringList> fields = header ? reader.next() : std::nullopt;
    if (!fields)
        return QStringLiteral("File has no data rows (need a header row + at least one row)");

    QStringList headers;
    for (const QString& h : *header)
        headers << csvTrim(h);
    // The required columns first: a header "Name" is a missing "name", not a stray column.
    QStringList missing;
    for (const QString& r : target.required)
        if (!headers.contains(r))
            missing << r;
    if (!missing.isEmpty())
        return QStringLiteral("Missing required column(s): ") + missing.join(QStringLiteral(", "))
            + QStringLiteral(". Found: ") + headers.join(QStringLiteral(", "));
    const QString tenantColumn = QStringLiteral("tenant_id");
    QStringList unknown;
    // A tenant_id column is let through here and ignored in the loop, where the tenantId argument
    // sets the value. Columns with an empty header are ignored the same way.
    for (const QString& h : headers)
        if (!h.isEmpty() && h != tenantColumn && !target.allowed.contains(h) && !unknown.contains(h))
            unknown << h;
    if (!unknown.isEmpty())
        return QStringLiteral("Unknown column(s): ") + unknown.join(QStringLiteral(", "))
            + QStringLiteral(". Allowed: ") + target.allowed.join(QStringLiteral(", "));

    ImportPlan plan;
    const std::string tenant = tenantId.toStdString();
    for (; fields; fields = reader.next()) {
        // Tested before counting, so exactly 50,000 rows pass and the refusal needs one more.
        if (plan.dataRows == kImportMaxRows)
            return kImportTooManyRows;
        ++plan.dataRows;
        if (progress && plan.dataRows % 1000 == 0)
            progress(plan.dataRows);
        Json record = Json::object();
        record["tenant_id"] = tenant;
        bool stored = false;
        // A short row leaves its last columns unset, and cells beyond the header are ignored.
        const qsizetype width = std::min(headers.size(), fields->size());
        for (qsizetype j = 0; j < width; ++j) {
            const QString& h = headers.at(j);
            if (h.isEmpty() || h == tenantColumn)
                continue;
            const QString value = csvTrim(fields->at(j));
            if (value.isEmpty())
                continue;
            if (target.numeric.contains(h)) {
                const std::optional<Json> number = readImportNumber(value);
                // The header counts as row 1, so the first data row is reported as row 2. Column
                // and cell are filled in by one arg call, so a "%3" typed in a cell stays as it
                // is.
                if (!number)
                    return QStringLiteral("Row %1, column %2: \"%3\" is not a number (write it as 1250.5 or "
                                          "1,250.5)")
                        .arg(plan.dataRows + 1)
                        .arg(h, value);
                record[h.toStdString()] = *number;
            } else {
                record[h.toStdString()] = value.toStdString();
            }
            stored = true;
        }
        // Rows left out here or below still count in dataRows. With 12 rows of which 2 lack the
        // name, the plan holds 10 records and the result line says 2 were skipped.
        if (!stored)
            continue;
        const bool complete = std::all_of(target.required.cbegin(), target.required.cend(),
            [&](const QString& r) { return record.contains(r.toStdString()); });
        if (complete)
            plan.records.push_back(std::move(record));
    }
    if (plan.records.empty())
        return QStringLiteral("No valid rows to import (check required columns are filled)");
    return plan;
}

QList<QPair<int, int>> importBatches(int count, int size)
{
    QList<QPair<int, int>> out;
    // 1200 records in batches of 500 give (0, 500), (500, 500) and (1000, 200); no records give no
    // batches. The size must be positive for the loop to end.
    for (int start = 0; start < count; start += size)
        out << qMakePair(start, std::min(size, count - start));
    return out;
}

// The result lines read as written in English; in Arabic the counts go through the
// plural rule ("3 صفوف") and the target's label is its translation.
QString importSuccessText(int inserted, const QString& label, int taken, int dataRows)
{
    if (!appIsArabic()) {
        const QString skipped
            = taken == dataRows ? QString() : QStringLiteral(" (%1 skipped)").arg(dataRows - taken);
        return QStringLiteral("✓ Imported %1 %2 row(s)%3.").arg(inserted).arg(label, skipped);
    }
    const QString skipped = taken == dataRows
        ? QString()
        : app::tr(QStringLiteral(" (%1 skipped)")).arg(fmtCount(dataRows - taken, QStringLiteral("rows")));
    return app::tr(QStringLiteral("✓ Imported %1 into %2%3."))
        .arg(fmtCount(inserted, QStringLiteral("rows")), app::tr(label), skipped);
}

QString importFailureText(int inserted, int total, const QString& why)
{
    // Once something is stored the longer text is needed, because the batches before the failure
    // stay in the table.
    if (inserted <= 0)
        return failureLine(QStringLiteral("Import failed: "), why);
    if (!appIsArabic())
        return QStringLiteral("Imported %1 of %2 row(s), then failed: %3").arg(inserted).arg(total).arg(why);
    return app::tr(QStringLiteral("Imported %1 of %2, then failed: %3"))
        .arg(QString::number(inserted), fmtCount(total, QStringLiteral("rows")), why);
}

QCoro::Task<ImportOutcome> runImportBatches(
    QString table, Rows records, const std::function<void(int stored, int total)>& progress)
{
    // Table and records are parameters by value, so they live in the coroutine across its awaits.
    // A refused insert is reported in the outcome, not thrown to the caller.
    ImportOutcome outcome;
    const int total = int(records.size());
    for (const auto& [start, length] : importBatches(total)) {
        Json batch = Json::array();
        for (int k = start; k < start + length; ++k)
            batch.push_back(records[std::size_t(k)]);
        try {
            co_await platform::backend::BackendClient::instance()
                .from(table)
                .insert(std::move(batch))
                .execute();
        } catch (...) {
            outcome.failure = friendlyError(std::current_exception());
            co_return outcome;
        }
        // Counted only after the insert has returned: if the third batch of 1200 records fails,
        // inserted is 1000.
        outcome.inserted += length;
        if (progress)
            progress(outcome.inserted, total);
    }
    co_return outcome;
}

} // namespace app
