/*
 * Reads rows back out of a table's shared pages and joins tables. A row entry leads to its cells
 * in a page and, through its shape, to the column names; cell i belongs to name i. A Row holds
 * just a table pointer and an index, so moving the table does not carry its Rows along. Appending
 * moves whole pages over and renumbers the row entries.
 */
#include "platform/core/row_table.h"

#include <algorithm>
#include <utility>

namespace platform {

Json RowValue::json() const
{
    switch (kind) {
    case Kind::Missing:
    case Kind::Null:
        return nullptr;
    case Kind::Bool:
        return boolean;
    case Kind::Integer:
        return integer;
    case Kind::Unsigned:
        return unsignedInteger;
    case Kind::Real:
        return real;
    case Kind::Text:
        return std::string(text);
    case Kind::Nested:
        return nested ? *nested : Json();
    }
    return nullptr;
}

RowTable::RowTable() = default;
RowTable::~RowTable() = default;
RowTable::RowTable(RowTable&&) noexcept = default;
RowTable& RowTable::operator=(RowTable&&) noexcept = default;

bool RowTable::Row::isMap() const
{
    return _table->_rows[_index].shape != kNoMap;
}

std::size_t RowTable::Row::columnCount() const
{
    const RowEntry& e = _table->_rows[_index];
    return e.shape == kNoMap ? 0 : _table->_shapes[e.shape].names.size();
}

std::string_view RowTable::Row::columnName(std::size_t i) const
{
    // The caller sees to it that the row is a map and i is below columnCount().
    return _table->_shapes[_table->_rows[_index].shape].names[i];
}

RowValue RowTable::Row::value(std::string_view column) const
{
    const RowEntry& e = _table->_rows[_index];
    if (e.shape == kNoMap)
        return {};
    const std::vector<std::string>& names = _table->_shapes[e.shape].names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == column)
            return _table->valueOf(e, i);
    return {};
}

Json RowTable::Row::json() const
{
    const RowEntry& e = _table->_rows[_index];
    if (e.shape == kNoMap)
        return _table->valueOf(e, 0).json();
    Json out(Json::value_t::object);
    // Appending to the vector beneath ordered_json's object skips the key search of a normal
    // insert, so the names of a shape must be distinct.
    auto& members = out.get_ref<Json::object_t&>();
    const std::vector<std::string>& names = _table->_shapes[e.shape].names;
    members.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        members.emplace_back(names[i], _table->valueOf(e, i).json());
    return out;
}

void RowTable::truncate(std::size_t rows)
{
    // Only row entries go: the pages keep the dropped rows' cells and texts.
    if (rows < _rows.size())
        _rows.resize(rows);
}

std::uint32_t RowTable::shapeIndex(Shape shape)
{
    // Searched from the newest shape back; names must match in order, so (a, b) and (b, a) are two
    // shapes.
    for (std::size_t i = _shapes.size(); i-- > 0;)
        if (_shapes[i] == shape)
            return static_cast<std::uint32_t>(i);
    _shapes.push_back(std::move(shape));
    return static_cast<std::uint32_t>(_shapes.size() - 1);
}

void RowTable::append(RowTable&& other)
{
    if (_rows.empty() && _pages.empty()) {
        *this = std::move(other);
        return;
    }
    std::vector<std::uint32_t> shapes;
    shapes.reserve(other._shapes.size());
    for (Shape& s : other._shapes)
        shapes.push_back(shapeIndex(std::move(s)));
    const auto pageBase = static_cast<std::uint32_t>(_pages.size());
    for (Page& p : other._pages)
        _pages.push_back(std::move(p));
    // Grown by doubling: a read of many pages appends page after page.
    if (_rows.capacity() < _rows.size() + other._rows.size())
        _rows.reserve(std::max(_rows.size() + other._rows.size(), 2 * _rows.capacity()));
    // firstCell counts within its page, so it stays. With 3 pages here before, page 1 of `other`
    // becomes 4; kNoMap is passed on as it is, being no index into `shapes`.
    for (const RowEntry& e : other._rows)
        _rows.push_back(RowEntry { e.firstCell, e.shape == kNoMap ? kNoMap : shapes[e.shape], e.page + pageBase });
    other = RowTable();
}

std::vector<Json> RowTable::toJson() const
{
    std::vector<Json> out;
    out.reserve(_rows.size());
    for (std::size_t i = 0; i < _rows.size(); ++i)
        out.push_back(row(i).json());
    return out;
}

} // namespace platform
