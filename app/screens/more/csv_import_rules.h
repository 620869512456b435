#pragma once

// The rules of the data import, callable without a widget: the five import targets
// with the columns each accepts, the CSV reader, the reading of numbers in numeric
// columns, the plan of records taken from a file and the batches they are sent in.

#include "app/utils/json.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <variant>

#include <qcorotask.h>

namespace app {

// One table a file can be imported into.
struct ImportTarget {
    QString id;
    QString table;
    QString label;
    QString fields; // shown to the user
    QStringList required;
    QStringList numeric;
    // Every column a file may name. System columns (id, created_at, tenant_id) are never
    // among them: the program sets the tenant itself.
    QStringList allowed;
    // The permission modules the import writes into; the user needs "create" on each.
    QStringList modules;
};

// The five targets, in the order of their cards.
const QList<ImportTarget>& importTargets();
// The target of an id, or nullptr.
const ImportTarget* importTargetById(const QString& id);
// True when the signed-in user's permissions (the previewed role's during View-As) allow
// creating records in every module the target writes. The backend's row security still
// decides each insert; this keeps the screen from offering what the role may not do.
bool importAllowed(const ImportTarget& target);
// The targets importAllowed, in card order.
QList<ImportTarget> allowedImportTargets();

// The largest file the import reads.
constexpr qint64 kImportMaxBytes = 5 * 1024 * 1024;
// The most data rows one file may hold: the reader stops at the next one and refuses the
// file (kImportTooManyRows), so a file of millions of short lines costs no more than this.
constexpr int kImportMaxRows = 50000;
inline const QString kImportTooManyRows = QStringLiteral(
    "The file has more than 50,000 rows. Split it into files of at most 50,000 rows and import each.");
// Records sent in one insert.
constexpr int kImportBatchSize = 500;

// Text with leading and trailing white space (Unicode White_Space) and U+FEFF removed.
QString csvTrim(const QString& s);
bool csvIsBlank(const QString& s);

// The CSV reader: commas separate fields, a double quote opens and closes quoting
// anywhere in a field, a doubled quote inside quoting is one quote, CR LF, LF and a lone
// CR end a line, and lines without any non-blank field are dropped. Nothing is trimmed.
// It hands out one record at a time, so a caller holds only what it keeps.
class CsvReader {
public:
    explicit CsvReader(QStringView text)
        : _text(text)
    {
    }
    // The next record, or none at the end of the text.
    std::optional<QStringList> next();
    // The UTF-16 units read so far.
    qsizetype position() const { return _at; }

private:
    QStringView _text;
    qsizetype _at = 0;
};
// Every record of the text, through CsvReader.
QList<QStringList> parseCsv(const QString& text);

// The file's text when its bytes are well-formed UTF-8 (a leading byte-order mark is
// allowed), else nothing.
std::optional<QString> decodeUtf8Strictly(const QByteArray& bytes);

// A cell of a numeric column as a JSON number: an optional sign, digits (grouped by
// commas only in groups of three after the first one to three digits), an optional
// fraction and, without grouping, an optional exponent. "1,250.50" gives 1250.5, "007"
// gives 7, "1e3" gives 1000. "12,5", "1,25", "EGP 100" and "" give nothing.
std::optional<Json> readImportNumber(const QString& cell);

// What a file yields for a target: the records to insert and how many data rows the
// reader found after the header.
struct ImportPlan {
    Rows records;
    int dataRows = 0;
};
// Builds the plan, or the reason the file is refused before anything is sent: the file's
// size, its encoding, no data rows, then the required columns, then the columns the
// target allows, then more than kImportMaxRows data rows or a cell of a numeric column
// that is not a number, each met while reading. Safe to run on a worker thread:
// `progress`, when given, hears the data rows read so far every 1,000 rows on the
// thread that runs it.
std::variant<ImportPlan, QString> planImport(const ImportTarget& target, const QByteArray& bytes,
    const QString& tenantId, const std::function<void(int rowsRead)>& progress = {});

// The batches of `count` records: (first index, length), in order.
QList<QPair<int, int>> importBatches(int count, int size = kImportBatchSize);

// "✓ Imported 12 Employees row(s) (2 skipped)."
QString importSuccessText(int inserted, const QString& label, int taken, int dataRows);
// The failure text: "Import failed: …" when nothing was stored, else
// "Imported n of m row(s), then failed: …".
QString importFailureText(int inserted, int total, const QString& why);

// How one run of batches ended.
struct ImportOutcome {
    int inserted = 0;
    std::optional<QString> failure; // the backend's words, when a batch was refused
};
// Inserts the records into the table batch after batch, each awaited before the next;
// `progress` hears the stored count after each batch. Stops at the first refused batch.
// `progress` is held by reference: it must outlive the run (a named local of the caller).
QCoro::Task<ImportOutcome> runImportBatches(
    QString table, Rows records, const std::function<void(int stored, int total)>& progress);

} // namespace app
