#include "platform/documents/csv_writer.h"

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

void CsvWriter::appendCell(const QString& text)
{
    const bool quote = _options.quoting == Quoting::Always || needsQuotes(text);
    if (!quote) {
        _bytes.append(text.toUtf8());
        return;
    }
    _bytes.append('"');
    if (!text.contains(QLatin1Char('"'))) {
        _bytes.append(text.toUtf8());
    } else {
        QString doubled = text;
        doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        _bytes.append(doubled.toUtf8());
    }
    _bytes.append('"');
}

void CsvWriter::endLine()
{
    if (_options.lineEnd == LineEnd::CrLf)
        _bytes.append("\r\n", 2);
    else
        _bytes.append('\n');
}

void CsvWriter::addRow(const QStringList& cells)
{
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            _bytes.append(',');
        appendCell(cells.at(i));
    }
    endLine();
}

void CsvWriter::addRawLine(const QString& line)
{
    _bytes.append(line.toUtf8());
    endLine();
}

} // namespace platform::documents
