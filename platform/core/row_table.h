#pragma once

// Rows of a large answer held compactly: the values of every row in one array of
// fixed-size cells, their texts in one buffer per page, and each distinct list of
// column names (the rows of an answer share their columns) kept once. A read of
// 100,000 rows makes a few dozen allocations instead of one heap node per value.
//
//   std::optional<RowTable> page = parseJsonTable(body, &fault, 1000);
//   for (std::size_t r = 0; r < page->size(); ++r) {
//       const RowTable::Row row = page->row(r);
//       RowValue amount = row.value("amount");   // kind, number, text
//   }
//
// A row reads back as the value parseJson makes of it (row.json()): key order, integers
// apart from reals, a repeated key keeping its first place and its last value, nested
// lists and maps as they were. An element of the answer that is not a map is a row
// with no columns whose json() is that element.

#include "platform/core/json.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One value of a row, as read: a view into the table that holds it (valid while the
// table lives and is not changed).
struct RowValue {
    enum class Kind : std::uint8_t { Missing, Null, Bool, Integer, Unsigned, Real, Text, Nested };
    Kind kind = Kind::Missing;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    double real = 0;
    // The text of a Text value.
    std::string_view text;
    // The list or map of a Nested value.
    const Json* nested = nullptr;

    bool isNumber() const { return kind == Kind::Integer || kind == Kind::Unsigned || kind == Kind::Real; }
    // The number as a double (0 for anything that is not a number).
    double number() const
    {
        switch (kind) {
        case Kind::Integer:
            return static_cast<double>(integer);
        case Kind::Unsigned:
            return static_cast<double>(unsignedInteger);
        case Kind::Real:
            return real;
        default:
            return 0;
        }
    }
    // The value as parseJson makes it (null when missing).
    Json json() const;
};

class RowTable {
public:
    class Row {
    public:
        Row(const RowTable* table, std::size_t index)
            : _table(table)
            , _index(index)
        {
        }
        // The value of a column; Missing when the row has no such column or is no map.
        RowValue value(std::string_view column) const;
        bool isMap() const;
        std::size_t columnCount() const;
        std::string_view columnName(std::size_t i) const;
        RowValue valueAt(std::size_t i) const;
        // The row's values by position, the row looked up once (valueAt for each of them).
        class Values;
        Values values() const;
        // The row as parseJson makes it.
        Json json() const;
        std::size_t index() const { return _index; }
        // Which list of column names the row has: rows with the same one have the same
        // columns in the same order (kNoColumns for an element that is not a map).
        std::uint32_t shape() const;

    private:
        const RowTable* _table;
        std::size_t _index;
    };

    RowTable();
    ~RowTable();
    RowTable(RowTable&&) noexcept;
    RowTable& operator=(RowTable&&) noexcept;
    RowTable(const RowTable&) = delete;
    RowTable& operator=(const RowTable&) = delete;

    std::size_t size() const { return _rows.size(); }
    bool empty() const { return _rows.empty(); }
    Row row(std::size_t i) const { return Row(this, i); }
    Row operator[](std::size_t i) const { return Row(this, i); }

    // Keeps the first `rows` rows.
    void truncate(std::size_t rows);
    // Moves the rows of `other` after these; `other` is left empty.
    void append(RowTable&& other);
    // Every row as parseJson makes it, in order.
    std::vector<Json> toJson() const;
    // The elements of a list answer as rows (anything else gives no rows).
    static RowTable fromJson(const Json& list);
    static RowTable fromJson(const std::vector<Json>& rows);

    static constexpr std::uint32_t kNoColumns = 0xffffffffu;

    // How the reader fills a table (see parseJsonTable).
    class Builder;

private:
    friend class Builder;
    enum class CellKind : std::uint8_t { Missing, Null, False, True, Integer, Unsigned, Real, Text, Nested };
    struct Cell {
        union {
            std::int64_t integer;
            std::uint64_t unsignedInteger;
            double real;
            std::uint64_t offset; // Text: where the text starts in its page's buffer; Nested: which
        };
        std::uint32_t size = 0; // Text: the text's length
        CellKind kind = CellKind::Missing;
    };
    // Where a row's cells are and which columns they are.
    struct RowEntry {
        std::uint64_t firstCell; // in its page
        std::uint32_t shape; // kNoMap for an element that is not a map (one Nested cell)
        std::uint32_t page;
    };
    struct Shape {
        std::vector<std::string> names;
        bool operator==(const Shape&) const = default;
    };
    static constexpr std::uint32_t kNoMap = kNoColumns;

    RowValue valueOf(const RowEntry& entry, std::size_t i) const;
    std::uint32_t shapeIndex(Shape shape);

    // What one page of an answer brought: its cells, the texts they point into and the
    // lists and maps they hold. A table of several pages moves them in whole.
    struct Page {
        std::string text;
        std::vector<Cell> cells;
        std::vector<Json> nested;
    };

    std::vector<Shape> _shapes;
    std::vector<Page> _pages;
    std::vector<RowEntry> _rows;
};

// The values of one row, where its page and first cell were found once: a writer of
// every cell of a row reads them without finding the row again for each one.
class RowTable::Row::Values {
public:
    RowValue operator[](std::size_t i) const;
    // What operator[] gives, read straight from the cell: whether it is a number, and
    // its number (number()); whether it is a text, and its text; whether the value is
    // missing or null. (Answers in plain values, which stay in registers in a loop.)
    bool numberAt(std::size_t i, double& number) const
    {
        const Cell& cell = _cells[i];
        switch (cell.kind) {
        case CellKind::Integer:
            number = static_cast<double>(cell.integer);
            return true;
        case CellKind::Unsigned:
            number = static_cast<double>(cell.unsignedInteger);
            return true;
        case CellKind::Real:
            number = cell.real;
            return true;
        default:
            return false;
        }
    }
    bool textAt(std::size_t i, std::string_view& text) const
    {
        const Cell& cell = _cells[i];
        if (cell.kind != CellKind::Text)
            return false;
        text = std::string_view(_text + cell.offset, cell.size);
        return true;
    }
    bool blankAt(std::size_t i) const
    {
        return _cells[i].kind == CellKind::Missing || _cells[i].kind == CellKind::Null;
    }

private:
    friend class RowTable;
    friend class Row;
    Values(const Page& page, std::uint64_t firstCell)
        : _cells(page.cells.data() + firstCell)
        , _text(page.text.data())
        , _nested(page.nested.data())
    {
    }
    const Cell* _cells;
    const char* _text;
    const Json* _nested;
};

// Read cell after cell by every export and sort: kept where the compiler sees them.
inline RowValue RowTable::Row::Values::operator[](std::size_t i) const
{
    const Cell& cell = _cells[i];
    RowValue v;
    switch (cell.kind) {
    case CellKind::Missing:
        break;
    case CellKind::Null:
        v.kind = RowValue::Kind::Null;
        break;
    case CellKind::False:
    case CellKind::True:
        v.kind = RowValue::Kind::Bool;
        v.boolean = cell.kind == CellKind::True;
        break;
    case CellKind::Integer:
        v.kind = RowValue::Kind::Integer;
        v.integer = cell.integer;
        break;
    case CellKind::Unsigned:
        v.kind = RowValue::Kind::Unsigned;
        v.unsignedInteger = cell.unsignedInteger;
        break;
    case CellKind::Real:
        v.kind = RowValue::Kind::Real;
        v.real = cell.real;
        break;
    case CellKind::Text:
        v.kind = RowValue::Kind::Text;
        v.text = std::string_view(_text + cell.offset, cell.size);
        break;
    case CellKind::Nested:
        v.kind = RowValue::Kind::Nested;
        v.nested = _nested + cell.offset;
        break;
    }
    return v;
}

inline RowValue RowTable::valueOf(const RowEntry& entry, std::size_t i) const
{
    return Row::Values(_pages[entry.page], entry.firstCell)[i];
}

inline std::uint32_t RowTable::Row::shape() const
{
    return _table->_rows[_index].shape;
}

inline RowValue RowTable::Row::valueAt(std::size_t i) const
{
    return _table->valueOf(_table->_rows[_index], i);
}

inline RowTable::Row::Values RowTable::Row::values() const
{
    const RowEntry& entry = _table->_rows[_index];
    return Values(_table->_pages[entry.page], entry.firstCell);
}

// parseJson for an answer whose rows are to be kept compactly: the same verdicts, faults,
// row bound and cut, the root array's elements as rows. A root that is not an array
// gives an empty table with `list` false (when given). `room` is how many bytes past the
// text's end may be read (its buffer's spare capacity): with enough the text is read where
// it lies, else from a copy.
std::optional<RowTable> parseJsonTable(std::string_view text, JsonFault* fault = nullptr,
    std::size_t maxRows = kAllJsonRows, bool* cut = nullptr, bool* list = nullptr, std::size_t room = 0);

} // namespace platform
