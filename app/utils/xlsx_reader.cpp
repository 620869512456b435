#include "app/utils/xlsx_reader.h"

#include <QXmlStreamReader>

#include <zip.h>

namespace app {

namespace {

QByteArray zipEntry(zip_t* archive, const char* name)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive, name, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return {};
    zip_file_t* f = zip_fopen(archive, name, 0);
    if (!f)
        return {};
    QByteArray out(static_cast<qsizetype>(st.size), '\0');
    const zip_int64_t n = zip_fread(f, out.data(), st.size);
    zip_fclose(f);
    if (n < 0)
        return {};
    out.truncate(static_cast<qsizetype>(n));
    return out;
}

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

// "C12" -> column 2, row 11 (zero-based).
bool cellPosition(QStringView ref, int& row, int& col)
{
    col = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        col = col * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        ++i;
    }
    bool ok = false;
    row = ref.mid(i).toInt(&ok) - 1;
    col -= 1;
    return ok && row >= 0 && col >= 0;
}

} // namespace

QList<QList<XlsxCell>> readXlsxFirstSheet(const QByteArray& workbook)
{
    QList<QList<XlsxCell>> rows;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(
        workbook.constData(), static_cast<zip_uint64_t>(workbook.size()), 0, &error);
    if (!source)
        return rows;
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(source);
        return rows;
    }
    const QStringList shared = readSharedStrings(zipEntry(archive, "xl/sharedStrings.xml"));
    const QByteArray sheetXml = zipEntry(archive, "xl/worksheets/sheet1.xml");
    zip_close(archive);

    QXmlStreamReader r(sheetXml);
    int row = -1, col = -1;
    QString type;
    XlsxCell cell;
    auto place = [&] {
        if (row < 0 || col < 0)
            return;
        while (rows.size() <= row)
            rows.append(QList<XlsxCell>());
        QList<XlsxCell>& cells = rows[row];
        while (cells.size() <= col)
            cells.append(XlsxCell());
        cells[col] = cell;
    };
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("c")) {
            const auto a = r.attributes();
            if (!cellPosition(a.value(QLatin1String("r")), row, col))
                row = col = -1;
            type = a.value(QLatin1String("t")).toString();
            cell = XlsxCell();
        } else if (r.isStartElement() && r.name() == QLatin1String("f")) {
            cell.kind = XlsxCell::Kind::Formula;
            cell.text = r.readElementText();
        } else if (r.isStartElement() && r.name() == QLatin1String("v")
            && cell.kind != XlsxCell::Kind::Formula) {
            const QString v = r.readElementText();
            if (type == QLatin1String("s")) {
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
    return rows;
}

} // namespace app
