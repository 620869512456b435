#pragma once

// CSV files of the whole program: UTF-8, an optional byte-order mark, RFC 4180 quoting
// and the line end the caller asks for. Every cell goes through csvCellText: no
// direction controls, and a text that a spreadsheet would run as a formula ("=", "+",
// "-", "@", a tab or a carriage return first) is written with a leading "'".

#include "platform/documents/cell_text.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

class QIODevice;

namespace platform::documents {

// Asks for the memory at `address` ahead of its use: the writers fetch the blocks of the
// rows to come (lists, texts, fields) while they write the one at hand.
inline void fetchAhead(const void* address)
{
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

class CsvWriter {
public:
    enum class LineEnd { Lf, CrLf };
    // Always: every cell in double quotes. Minimal: only cells holding a comma, a double
    // quote, a carriage return or a line feed (RFC 4180).
    enum class Quoting { Always, Minimal };

    struct Options {
        bool byteOrderMark = false;
        LineEnd lineEnd = LineEnd::Lf;
        Quoting quoting = Quoting::Always;
    };

    CsvWriter();
    explicit CsvWriter(const Options& options);

    // One record: the cells quoted by the writer's rule and joined by ",".
    void addRow(const QStringList& cells);
    // One record quoted by the given rule instead (a title line of plain cells).
    void addRow(const QStringList& cells, Quoting quoting);
    // Many records by the writer's rule, as addRow does one by one, with room for all of
    // them reserved at once.
    void addRows(const QList<QStringList>& rows);
    // One record written cell by cell straight into the text, no list of cells made:
    // beginRecord(), then addCell / addNumber in the record's order, then endRecord().
    // The cells follow the writer's quoting rule and csvCellText, as addRow's do.
    void beginRecord()
    {
        _cellsInRecord = 0;
        if (!_open)
            _at = _bytes.size();
        _recordStart = _at;
    }
    void addCell(const QString& text);
    // A text given as UTF-8, written as addCell writes it: plain ASCII straight from the
    // bytes, anything else through its QString.
    void addUtf8Cell(std::string_view text)
    {
        if (!plainAsciiCell(text)) {
            addUtf8Text(text);
            return;
        }
        unsigned char* p = cellStart(static_cast<qsizetype>(text.size()) + 3);
        if (text.size() > 0)
            std::memcpy(p, text.data(), text.size());
        cellEnd(p + text.size());
    }
    // A number as QString::number(value, 'g', 15) writes it ("1234.57", "-12", "1e+15",
    // "0" for either zero), its digits made once with std::to_chars.
    void addNumber(double value);
    // The number units / 10^decimals (|units| below 10^15) as addNumber writes it: its
    // digits and the point, trailing zeros of the fraction dropped.
    void addFixed(std::int64_t units, int decimals)
    {
        // At most "-999999999999999" and a point, a comma and two quotes.
        unsigned char* p = cellStart(32);
        if (units == 0) {
            *p++ = '0';
        } else {
            if (units < 0) {
                *p++ = '-';
                units = -units;
            }
            p = fixedDigits(p, units, decimals);
        }
        cellEnd(p);
    }
    void endRecord()
    {
        unsigned char* p = cellRoom(2);
        if (_options.lineEnd == LineEnd::CrLf)
            *p++ = '\r';
        *p++ = '\n';
        cellDone(p);
        ++_records;
        _recordBytes += _at - _recordStart;
        if (_device)
            _at = sendIfFull(_at);
        // The bytes past the record stay as room for the next one; the text is cut to
        // its end when it is read or written otherwise (settle).
        _open = true;
    }
    // One line of fixed text written as given, then the line end.
    void addRawLine(const QString& line);
    void reserve(qsizetype bytes)
    {
        settle();
        _bytes.reserve(bytes);
    }
    // Room for `more` records of the mean size of those written by beginRecord ... endRecord
    // so far, so that the text is not moved as it grows; nothing while streaming.
    void reserveRecords(qsizetype more);

    // From now on the text goes to `device` (open for writing) as it is written, through
    // a buffer of a few hundred kilobytes that is used again and again, so a big file is
    // never held whole in memory; what was written before goes first. finish() sends the
    // rest and says whether every write succeeded.
    void streamTo(QIODevice* device);
    bool finish();

    // The text written so far; while streaming, only the part not sent yet.
    const QByteArray& bytes() const
    {
        settle();
        return _bytes;
    }

    // The field as it goes into the file: the text, or it quoted with inner quotes doubled.
    static QString field(const QString& text, Quoting quoting);

private:
    // The most bytes a record of these cells takes.
    static qsizetype recordRoom(const QStringList& cells);
    // Writes the record at `p` (recordRoom bytes free) and returns its end.
    unsigned char* writeRecord(unsigned char* p, const QStringList& cells, Quoting quoting) const;
    // While streaming, sends the first `used` bytes once they pass the buffer's size and
    // returns what is left in it (0 after a send).
    qsizetype sendIfFull(qsizetype used);

    // Makes room for `bytes` more at the record's end and returns where they go; cellDone
    // moves the record's end to `end`.
    unsigned char* cellRoom(qsizetype bytes)
    {
        if (_bytes.size() - _at < bytes)
            growRecord(bytes);
        return reinterpret_cast<unsigned char*>(_bytes.data()) + _at;
    }
    void growRecord(qsizetype bytes);
    // Cuts the text to the end of the last record where room was left past it.
    void settle() const
    {
        if (_open) {
            _bytes.truncate(_at);
            _open = false;
        }
    }
    void cellDone(const unsigned char* end)
    {
        _at = end - reinterpret_cast<const unsigned char*>(_bytes.constData());
    }
    // A cell of digits or plain text: room for `bytes` (its text, the comma and the quotes),
    // the comma before it and its opening quote written; cellEnd writes the closing quote.
    unsigned char* cellStart(qsizetype bytes)
    {
        unsigned char* p = cellRoom(bytes);
        if (_cellsInRecord++ > 0)
            *p++ = ',';
        if (_options.quoting == Quoting::Always)
            *p++ = '"';
        return p;
    }
    void cellEnd(unsigned char* p)
    {
        if (_options.quoting == Quoting::Always)
            *p++ = '"';
        cellDone(p);
    }
    // The digits of units / 10^decimals (units above 0) at `p`, trailing zeros of the
    // fraction dropped; returns their end.
    static unsigned char* fixedDigits(unsigned char* p, std::int64_t units, int decimals)
    {
        auto rest = static_cast<std::uint64_t>(units);
        int fraction = std::max(decimals, 0);
        while (fraction > 0 && rest % 10 == 0)
            rest /= 10, --fraction;
        // The length once known, the digits go in from the last one back: the fraction's,
        // the point, then the whole number's ("0" below 1).
        const int digits = digitCount(rest);
        unsigned char* const end = p + (fraction == 0 ? digits : std::max(digits, fraction + 1) + 1);
        unsigned char* q = end;
        for (int i = 0; i < fraction; ++i, rest /= 10)
            *--q = static_cast<unsigned char>('0' + rest % 10);
        if (fraction > 0)
            *--q = '.';
        // Two digits at a time.
        static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324"
                                         "25262728293031323334353637383940414243444546474849"
                                         "50515253545556575859606162636465666768697071727374"
                                         "75767778798081828384858687888990919293949596979899";
        for (; rest >= 100; rest /= 100) {
            q -= 2;
            std::memcpy(q, kPairs + 2 * (rest % 100), 2);
        }
        if (rest >= 10)
            std::memcpy(q - 2, kPairs + 2 * rest, 2);
        else
            q[-1] = static_cast<unsigned char>('0' + rest);
        return end;
    }
    // The number of decimal digits of n (1 for 0).
    static int digitCount(std::uint64_t n)
    {
        static constexpr std::uint64_t kPowers[] { 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
            100000000, 1000000000, 10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000,
            1000000000000000, 10000000000000000, 100000000000000000, 1000000000000000000,
            10000000000000000000u };
        // log10(2) ~ 1233 / 4096: the digits of the highest power of two in n, one more at
        // most.
        const int bits = std::bit_width(n | 1);
        const int guess = (bits * 1233) >> 12;
        return guess + ((n | 1) >= kPowers[guess]);
    }
    // Whether any of the eight bytes is not ASCII or is a comma, a double quote, a carriage
    // return or a line feed.
    static bool eightNotPlain(std::uint64_t w)
    {
        constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
        const auto hasByte = [w](unsigned char c) {
            const std::uint64_t x = w ^ (ones * c);
            return (x - ones) & ~x & highs;
        };
        return ((w & highs) | hasByte(',') | hasByte('"') | hasByte('\r') | hasByte('\n')) != 0;
    }
    // Whether the text is plain ASCII without a comma, a double quote or a line break: eight
    // bytes at a time, the last few as the eight ending at the text's end.
    static bool plainAscii(std::string_view text)
    {
        const std::size_t n = text.size();
        if (n < 8) {
            for (const char c : text) {
                const auto u = static_cast<unsigned char>(c);
                if (u >= 0x80 || u == ',' || u == '"' || u == '\r' || u == '\n')
                    return false;
            }
            return true;
        }
        std::uint64_t w;
        for (std::size_t i = 0; i + 8 <= n; i += 8) {
            std::memcpy(&w, text.data() + i, sizeof w);
            if (eightNotPlain(w))
                return false;
        }
        std::memcpy(&w, text.data() + n - 8, sizeof w);
        return !eightNotPlain(w);
    }
    // Whether the text goes in as its bytes: plain ASCII holds no direction control, and
    // one that may start a formula takes the text path.
    static bool plainAsciiCell(std::string_view text)
    {
        return text.empty()
            || (csvCellKeepsText(static_cast<unsigned char>(text.front())) && plainAscii(text));
    }
    // addUtf8Cell for any other text.
    void addUtf8Text(std::string_view text);

    Options _options;
    // The text; past _at while _open, room for more records (settle cuts it there).
    mutable QByteArray _bytes;
    mutable bool _open = false;
    int _cellsInRecord = 0;
    qsizetype _at = 0; // the end of the record being written
    qsizetype _recordStart = 0;
    qsizetype _records = 0; // written by beginRecord ... endRecord
    qsizetype _recordBytes = 0; // their bytes
    QIODevice* _device = nullptr;
    bool _sendFailed = false;
};

} // namespace platform::documents
