#include "platform/documents/csv_writer.h"

#include "platform/documents/cell_text.h"
#include "platform/documents/utf8_text.h"

namespace platform::documents {

namespace {

bool needsQuotes(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'"' || u == u'\r' || u == u'\n')
            return true;
    }
    return false;
}

} // namespace

CsvWriter::CsvWriter()
    : CsvWriter(Options {})
{
}

CsvWriter::CsvWriter(const Options& options)
    : _options(options)
{
    if (_options.byteOrderMark)
        _bytes.append("\xEF\xBB\xBF", 3);
}

QString CsvWriter::field(const QString& text, Quoting quoting)
{
    if (quoting == Quoting::Minimal && !needsQuotes(text))
        return text;
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

void CsvWriter::addRow(const QStringList& cells)
{
    addRow(cells, _options.quoting);
}

void CsvWriter::addRow(const QStringList& cells, Quoting quoting)
{
    // One growth of the buffer per row, room for the worst case (a cell may gain a
    // leading "'"); cut back once at the end.
    qsizetype room = 2;
    for (const QString& c : cells)
        room += 3 * c.size() + 4;
    const qsizetype start = _bytes.size();
    _bytes.resize(start + room);
    auto* begin = reinterpret_cast<unsigned char*>(_bytes.data());
    unsigned char* p = begin + start;
    const bool always = quoting == Quoting::Always;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            *p++ = ',';
        const QString text = csvCellText(cells.at(i));
        const bool quote = always || needsQuotes(text);
        if (quote)
            *p++ = '"';
        p = encodeUtf8(p, text, quote);
        if (quote)
            *p++ = '"';
    }
    if (_options.lineEnd == LineEnd::CrLf)
        *p++ = '\r';
    *p++ = '\n';
    _bytes.truncate(p - begin);
}

void CsvWriter::addRawLine(const QString& line)
{
    const qsizetype start = _bytes.size();
    _bytes.resize(start + 3 * line.size() + 2);
    auto* begin = reinterpret_cast<unsigned char*>(_bytes.data());
    unsigned char* p = encodeUtf8(begin + start, line, false);
    if (_options.lineEnd == LineEnd::CrLf)
        *p++ = '\r';
    *p++ = '\n';
    _bytes.truncate(p - begin);
}

} // namespace platform::documents
