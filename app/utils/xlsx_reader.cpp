/*
 * Unpacks the shared-string table and the first sheet's XML into memory, each under a byte limit,
 * then walks the sheet once with a streaming parser and fills a list of rows. The archive is
 * closed before parsing starts, so later error paths have no handle to release. In the walk, a
 * cell's start tag resets the pending cell, its child elements set kind and value, and its end tag
 * stores it. Growth of the grid is counted before it happens, which bounds memory even for sparse
 * sheets.
 */
#include "app/utils/xlsx_reader.h"

#include "platform/documents/workbook_libraries.h"

#include <QXmlStreamReader>

namespace app {

namespace {

// An entry's bytes, read in chunks up to `limit`: the size the archive claims is not
// trusted (a small file can claim gigabytes). Returns false when the entry unpacks past
// the limit or cannot be read; a missing entry reads as empty.
bool zipEntry(const platform::documents::ZipFunctions& zip, zip_t* archive, const char* name, qint64 limit, QByteArray& out)
{
    out.clear();
    zip_stat_t st;
    zip.zip_stat_init(&st);
    // No such entry counts as success with no bytes, which makes the shared strings optional; for
    // the sheet, the caller turns emptiness into an error.
    if (zip.zip_stat(archive, name, 0, &st) != 0)
        return true;
    if ((st.valid & ZIP_STAT_SIZE) && st.size > static_cast<zip_uint64_t>(limit))
        return false;
    zip_file_t* f = zip.zip_fopen(archive, name, 0);
    if (!f)
        return false;
    char chunk[64 * 1024];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip.zip_fread(f, chunk, sizeof chunk);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // Checked before appending, so `out` does not grow past the limit; an entry of exactly
        // `limit` bytes still passes.
        if (out.size() + n > limit) {
            ok = false;
            break;
        }
        out.append(chunk, static_cast<qsizetype>(n));
    }
    zip.zip_fclose(f);
    if (!ok)
        out.clear();
    return ok;
}

// Cells refer to these strings by position, so each closing `si` adds one entry, even an empty
// one. Text split over several `t` runs is joined: "Net " and "total" give the single string "Net
// total".
QStringList readSharedStrings(const QByteArray& xml)
{
    QStringList strings;
    QXmlStreamReader r(xml);
    QString current;
    bool inItem = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("si")) {
            inItem = true;
            current.clear();
        } else if (r.isStartElement() && r.name() == QLatin1String("t") && inItem) {
            current += r.readElementText();
        } else if (r.isEndElement() && r.name() == QLatin1String("si")) {
            strings << current;
            inItem = false;
        }
    }
    return strings;
}

// "C12" -> column 2, row 11 (zero-based). False past column XFD or row 1,048,576,
// and for anything but letters followed by digits.
bool cellPosition(QStringView ref, int& row, int& col)
{
    row = col = -1;
    int column = 0;
    qsizetype i = 0;
    // Base 26 without a zero digit, A = 1 to Z = 26: "AB" gives 1, then 1 * 26 + 2 = 28, so
    // zero-based column 27. "XFD" gives 16384, the last column allowed. Testing the limit after
    // each letter also keeps a long run of letters from overflowing the int.
    while (i < ref.size() && ref[i].unicode() < 128 && QChar::isLetter(ref[i].unicode())) {
        column = column * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        if (column > kXlsxMaxColumns)
            return false;
        ++i;
    }
    // Refuses a reference with no letters or no digits. At most seven digits remain, enough for
    // 1048576, and even 9999999 fits the int below.
    if (i == 0 || i == ref.size() || ref.size() - i > 7)
        return false;
    int line = 0;
    for (qsizetype j = i; j < ref.size(); ++j) {
        if (ref[j] < u'0' || ref[j] > u'9')
            return false;
        line = line * 10 + (ref[j].unicode() - u'0');
    }
    if (line < 1 || line > kXlsxMaxRows)
        return false;
    row = line - 1;
    col = column - 1;
    return true;
}

} // namespace

QList<QList<XlsxCell>> readXlsxFirstSheet(
    const QByteArray& workbook, QString* error, const XlsxLimits& limits, int* firstRow)
{
    QList<QList<XlsxCell>> rows;
    int top = -1; // the sheet row of rows[0]; -1 until a cell is placed
    if (firstRow)
        *firstRow = 0;
    // Drops rows already placed, so a failure found midway gives an empty list and not part of the
    // sheet.
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        rows.clear();
        return rows;
    };
    if (error)
        error->clear();
    QString missing;
    const platform::documents::ZipFunctions* zip = platform::documents::zipFunctions(&missing);
    if (!zip)
        return fail(QStringLiteral("Workbooks cannot be read here: ") + missing);
    zip_error_t zerror;
    zip->zip_error_init(&zerror);
    // The 0 leaves the buffer with the caller: libzip reads straight from `workbook`, which has to
    // stay alive until the archive is closed.
    zip_source_t* source = zip->zip_source_buffer_create(
        workbook.constData(), static_cast<zip_uint64_t>(workbook.size()), 0, &zerror);
    if (!source)
        return fail(QStringLiteral("The file is not a readable workbook."));
    zip_t* archive = zip->zip_open_from_source(source, ZIP_RDONLY, &zerror);
    if (!archive) {
        // A successful open takes over the source; after a failed one it still belongs to this
        // function and has to be freed here.
        zip->zip_source_free(source);
        return fail(QStringLiteral("The file is not a readable workbook."));
    }
    QByteArray sharedXml, sheetXml;
    const bool entriesOk = zipEntry(*zip, archive, "xl/sharedStrings.xml", limits.maxEntryBytes, sharedXml)
        && zipEntry(*zip, archive, "xl/worksheets/sheet1.xml", limits.maxEntryBytes, sheetXml);
    zip->zip_close(archive);
    if (!entriesOk)
        return fail(QStringLiteral("The workbook is too large or damaged: a part of it unpacks past %1 MB.")
                        .arg(limits.maxEntryBytes / (1024 * 1024)));
    if (sheetXml.isEmpty())
        return fail(QStringLiteral("The workbook has no first sheet."));
    const QStringList shared = readSharedStrings(sharedXml);

    QXmlStreamReader r(sheetXml);
    int row = -1, col = -1;
    QString type;
    XlsxCell cell;
    qint64 cells = 0; // empty rows count one cell each, so a far row is bounded too
    bool tooLarge = false;
    // Stores the finished cell, counting the growth first. With C5 as the first cell, `top` is 4
    // and the cost is 1 row + 3 cells = 4. If A2 follows, three empty rows go in front (7), `top`
    // becomes 1 and the new cell makes 8. A repeated reference overwrites the earlier cell at no
    // cost; a cell without a reference is skipped.
    auto place = [&] {
        if (row < 0 || col < 0)
            return;
        if (top < 0)
            top = row;
        if (row < top) {
            // A cell above the first one met (rows out of order): the rows in between
            // come in front.
            const qint64 above = top - row;
            if (cells + above > limits.maxCells) {
                tooLarge = true;
                return;
            }
            cells += above;
            rows.insert(0, above, QList<XlsxCell>());
            top = row;
        }
        const int at = row - top;
        const qint64 grow = qMax<qint64>(0, at + 1 - rows.size())
            + qMax<qint64>(0, col + 1 - (at < rows.size() ? rows[at].size() : 0));
        if (cells + grow > limits.maxCells) {
            tooLarge = true;
            return;
        }
        cells += grow;
        while (rows.size() <= at)
            rows.append(QList<XlsxCell>());
        QList<XlsxCell>& line = rows[at];
        while (line.size() <= col)
            line.append(XlsxCell());
        line[col] = cell;
    };
    bool badReference = false;
    while (!r.atEnd() && !tooLarge && !badReference) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("c")) {
            const auto a = r.attributes();
            const QStringView ref = a.value(QLatin1String("r"));
            if (!ref.isEmpty() && !cellPosition(ref, row, col))
                badReference = true;
            else if (ref.isEmpty())
                row = col = -1;
            type = a.value(QLatin1String("t")).toString();
            cell = XlsxCell();
        } else if (r.isStartElement() && r.name() == QLatin1String("f")) {
            // The formula wins: once it is set, the stored result in a following `v` is passed
            // over.
            cell.kind = XlsxCell::Kind::Formula;
            cell.text = r.readElementText();
        } else if (r.isStartElement() && r.name() == QLatin1String("v")
            && cell.kind != XlsxCell::Kind::Formula) {
            const QString v = r.readElementText();
            if (type == QLatin1String("s")) {
                // Here `v` is a position in the shared strings; one out of range gives an empty
                // text.
                const int index = v.toInt();
                cell.kind = XlsxCell::Kind::Text;
                cell.text = index >= 0 && index < shared.size() ? shared.at(index) : QString();
            } else if (type == QLatin1String("str")) {
                cell.kind = XlsxCell::Kind::Text;
                cell.text = v;
            } else if (type == QLatin1String("b")) {
                cell.kind = XlsxCell::Kind::Boolean;
                cell.number = v.toDouble();
                cell.text = v;
            } else {
                cell.kind = XlsxCell::Kind::Number;
                cell.number = v.toDouble();
                cell.text = v;
            }
        } else if (r.isStartElement() && r.name() == QLatin1String("is")) {
            cell.kind = XlsxCell::Kind::Text;
            cell.text.clear();
        } else if (r.isStartElement() && r.name() == QLatin1String("t")
            && type == QLatin1String("inlineStr")) {
            cell.text += r.readElementText();
        } else if (r.isEndElement() && r.name() == QLatin1String("c")) {
            place();
        }
    }
    if (badReference)
        return fail(
            QStringLiteral("The workbook names a cell outside the sheet (past column XFD or row 1048576)."));
    if (tooLarge)
        return fail(QStringLiteral("The workbook is too large: its first sheet holds more than %1 cells.")
                        .arg(limits.maxCells));
    // `top` is still -1 when no cell was placed, which is reported as row 0.
    if (firstRow)
        *firstRow = std::max(top, 0);
    return rows;
}

} // namespace app
