#include "platform/documents/csv_writer.h"

#include "platform/documents/cell_text.h"
#include "platform/documents/utf8_text.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform::documents {

namespace {

// What a streaming writer gathers before it sends: small enough to stay in the processor's
// cache, large enough that the writes are few.
constexpr qsizetype kStreamChunk = 256 * 1024;

bool needsQuotes(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'"' || u == u'\r' || u == u'\n')
            return true;
    }
    return false;
}

// A buffer of many megabytes is touched page by page as the records are written into it.
// On Linux it asks for huge pages, so the kernel maps it in a few faults rather than one
// for every 4 KiB (on a virtual machine each of those is dear). Elsewhere, or where the
// kernel declines, nothing changes.
void preferHugePages(QByteArray& bytes, qsizetype length)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    if (length < qsizetype(4 * huge))
        return;
    const auto first = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t start = (first + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (first + std::uintptr_t(length)) & ~(huge - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    Q_UNUSED(bytes);
    Q_UNUSED(length);
#endif
}

void preferHugePages(QByteArray& bytes)
{
    preferHugePages(bytes, bytes.size());
}

// Writes one cell at `p` (3 bytes per UTF-16 unit and 3 more free) and returns its end.
unsigned char* writeCell(unsigned char* p, const QString& cell, bool always)
{
    // The leading "'" and the direction controls never change whether a cell needs quotes.
    const bool quote = always || needsQuotes(cell);
    if (quote)
        *p++ = '"';
    // The usual cell is copied as it is, its direction controls skipped on the way; only
    // one that may start a formula is made into its CSV text first.
    if (cell.isEmpty() || csvCellKeepsText(cell.front().unicode()))
        p = encodeUtf8(p, cell, quote, true);
    else
        p = encodeUtf8(p, csvCellText(cell), quote);
    if (quote)
        *p++ = '"';
    return p;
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
    settle();
    // One growth of the buffer per row, room for the worst case; cut back at the end.
    const qsizetype start = _bytes.size();
    _bytes.resize(start + recordRoom(cells));
    auto* begin = reinterpret_cast<unsigned char*>(_bytes.data());
    _bytes.truncate(sendIfFull(writeRecord(begin + start, cells, quoting) - begin));
}

void CsvWriter::streamTo(QIODevice* device)
{
    settle();
    _device = device;
    _bytes.reserve(kStreamChunk * 2);
}

qsizetype CsvWriter::sendIfFull(qsizetype used)
{
    if (!_device || used < kStreamChunk)
        return used;
    if (!_sendFailed && _device->write(_bytes.constData(), used) != used)
        _sendFailed = true;
    return 0;
}

bool CsvWriter::finish()
{
    settle();
    if (_device && !_bytes.isEmpty()) {
        if (!_sendFailed && _device->write(_bytes) != _bytes.size())
            _sendFailed = true;
        _bytes.clear();
    }
    return !_sendFailed;
}

void CsvWriter::addRows(const QList<QStringList>& rows)
{
    settle();
    // The room from the first rows: about a byte per UTF-16 unit and four per cell, a
    // quarter more for the rest (Arabic takes two bytes a unit; the buffer grows if short).
    // The records are written into it in place and it is cut back once at the end.
    const qsizetype sample = std::min<qsizetype>(rows.size(), 64);
    qsizetype units = 0;
    for (qsizetype r = 0; r < sample; ++r)
        for (const QString& c : rows.at(r))
            units += c.size() + 4;
    qsizetype used = _bytes.size();
    if (_device) {
        // Streaming: one chunk and the room of a record past it, used again after each send.
        _bytes.resize(std::max(_bytes.size(), kStreamChunk * 2));
    } else if (sample > 0) {
        _bytes.resize(used + units / sample * rows.size() * 5 / 4 + 64);
        preferHugePages(_bytes);
    }
    auto* begin = reinterpret_cast<unsigned char*>(_bytes.data());
    // Each row's list and each cell's text is a block of its own somewhere in memory: they
    // are fetched a few rows ahead, so the writing does not wait for them.
    const auto prefetch = fetchAhead;
    constexpr qsizetype listsAhead = 8, textsAhead = 4;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r + listsAhead < rows.size()) {
            const QStringList& later = rows.at(r + listsAhead);
            const auto* first = reinterpret_cast<const char*>(later.constData());
            for (qsizetype b = 0; b < later.size() * qsizetype(sizeof(QString)); b += 64)
                prefetch(first + b);
        }
        if (r + textsAhead < rows.size())
            for (const QString& c : rows.at(r + textsAhead))
                prefetch(c.constData());
        const QStringList& row = rows.at(r);
        const qsizetype room = recordRoom(row);
        if (_bytes.size() - used < room) {
            _bytes.resize(std::max(used + room, _bytes.size() / 2 * 3));
            preferHugePages(_bytes);
            begin = reinterpret_cast<unsigned char*>(_bytes.data());
        }
        used = sendIfFull(writeRecord(begin + used, row, _options.quoting) - begin);
    }
    _bytes.truncate(used);
}

qsizetype CsvWriter::recordRoom(const QStringList& cells)
{
    // Three bytes per UTF-16 unit at most; per cell two quotes, a comma and a leading "'";
    // the line end.
    qsizetype room = 2;
    for (const QString& c : cells)
        room += 3 * c.size() + 4;
    return room;
}

unsigned char* CsvWriter::writeRecord(unsigned char* p, const QStringList& cells, Quoting quoting) const
{
    const bool always = quoting == Quoting::Always;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            *p++ = ',';
        p = writeCell(p, cells.at(i), always);
    }
    if (_options.lineEnd == LineEnd::CrLf)
        *p++ = '\r';
    *p++ = '\n';
    return p;
}

void CsvWriter::growRecord(qsizetype bytes)
{
    // The records are written past the text's end and it is cut to size once they are
    // done (settle); all the room the buffer has is taken at a time.
    const qsizetype need = _at + bytes + 256;
    if (_bytes.capacity() < need)
        _bytes.reserve(std::max(need, _bytes.capacity() * 2));
    _bytes.resize(_bytes.capacity());
}

void CsvWriter::addCell(const QString& cell)
{
    unsigned char* p = cellRoom(3 * cell.size() + 4);
    if (_cellsInRecord++ > 0)
        *p++ = ',';
    cellDone(writeCell(p, cell, _options.quoting == Quoting::Always));
}

void CsvWriter::addUtf8Text(std::string_view text)
{
    // Not empty: a text with a formula starter, a comma, a double quote, a line break or a
    // letter beyond ASCII.
    const bool keeps = csvCellKeepsText(static_cast<unsigned char>(text.front()));
    bool ascii = keeps;
    bool special = false; // a comma, a double quote, a carriage return or a line feed
    qsizetype quotes = 0;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        ascii &= u < 0x80;
        special |= u == ',' || u == '"' || u == '\r' || u == '\n';
        quotes += u == '"';
    }
    if (!ascii) {
        addCell(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return;
    }
    const bool quote = _options.quoting == Quoting::Always || special;
    unsigned char* p = cellRoom(static_cast<qsizetype>(text.size()) + quotes + 3);
    if (_cellsInRecord++ > 0)
        *p++ = ',';
    if (quote)
        *p++ = '"';
    if (quotes == 0) {
        p = std::copy(text.begin(), text.end(), p);
    } else {
        for (const char c : text) {
            if (c == '"')
                *p++ = '"';
            *p++ = static_cast<unsigned char>(c);
        }
    }
    if (quote)
        *p++ = '"';
    cellDone(p);
}

void CsvWriter::addNumber(double value)
{
    // Not a number and the infinities take the text path: "-inf" is no plain number, so
    // it gets the formula guard there, as its text always did.
    if (!std::isfinite(value)) {
        addCell(QString::number(value, 'g', 15));
        return;
    }
    // At most "-1.23456789012345e-308": 23 characters, a comma and two quotes; digits
    // never need quotes of their own.
    unsigned char* p = cellStart(32);
    if (value == 0) {
        *p++ = '0'; // Qt writes the negative zero as "0" too
    } else {
        // The digits are ASCII; a leading "-" starts a plain number, which stays as it is.
        char* digits = reinterpret_cast<char*>(p);
        p = reinterpret_cast<unsigned char*>(
            std::to_chars(digits, digits + 24, value, std::chars_format::general, 15).ptr);
    }
    cellEnd(p);
}

void CsvWriter::reserveRecords(qsizetype more)
{
    settle();
    if (_device || _records == 0 || more <= 0)
        return;
    // A quarter more than the mean, for longer records later; the buffer grows if short.
    const qsizetype room = _bytes.size() + _recordBytes / _records * more * 5 / 4 + 256;
    if (_bytes.capacity() >= room)
        return;
    _bytes.reserve(room);
    preferHugePages(_bytes, _bytes.capacity());
}

void CsvWriter::addRawLine(const QString& line)
{
    settle();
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
