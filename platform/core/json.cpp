#include "platform/core/json.h"
#include "platform/core/row_table.h"

// As the system's simdjson library was built.
#ifndef SIMDJSON_THREADS_ENABLED
#define SIMDJSON_THREADS_ENABLED 1
#endif
#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Builds the value from the reader's events, refusing nesting past kMaxJsonDepth: an
// array or object that would open deeper stops the read, so nothing deep is built.
// An object starts with room for as many members as the last object closed at its
// depth had (the rows of an answer share their columns), so a row's members take one
// allocation instead of one per doubling.
// The read stops at the first element of the root array past `maxRows`: what the
// caller will not keep is neither built nor read.
class ValueBuilder {
public:
    ValueBuilder(Json& root, std::size_t maxRows)
        : _root(root)
        , _maxRows(maxRows)
    {
    }

    bool null() { return place(nullptr); }
    bool boolean(bool v) { return place(v); }
    bool number_integer(Json::number_integer_t v) { return place(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return place(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& written)
    {
        // A whole number past the 64-bit range arrives here as a rounded real: refused
        // rather than read as another number.
        if (written.find_first_of(".eE") == std::string::npos)
            return tooLarge();
        return place(v);
    }
    bool string(Json::string_t& v) { return place(std::move(v)); }
    bool binary(Json::binary_t& v) { return place(std::move(v)); }

    bool start_object(std::size_t)
    {
        if (!deeper())
            return false;
        if (full())
            return false;
        Json* object = put(Json(Json::value_t::object));
        const std::size_t depth = _open.size();
        if (depth < _widths.size() && _widths[depth] > 0)
            object->get_ref<Json::object_t&>().reserve(_widths[depth]);
        _open.push_back(object);
        return true;
    }
    bool key(Json::string_t& name)
    {
        _member = &(*_open.back())[name];
        return true;
    }
    bool end_object()
    {
        const std::size_t members = _open.back()->size();
        _open.pop_back();
        const std::size_t depth = _open.size();
        if (_widths.size() <= depth)
            _widths.resize(depth + 1, 0);
        _widths[depth] = members;
        return true;
    }
    bool start_array(std::size_t)
    {
        if (!deeper())
            return false;
        if (full())
            return false;
        _open.push_back(put(Json(Json::value_t::array)));
        return true;
    }
    bool end_array()
    {
        _open.pop_back();
        return true;
    }
    template <typename Error> bool parse_error(std::size_t, const std::string&, const Error& error)
    {
        // 406: a number past the range of a double ("1e400").
        if (error.id == 406)
            _numberTooLarge = true;
        _failed = true;
        return false;
    }

    bool tooDeep() const { return _tooDeep; }
    bool failed() const { return _failed; }
    bool numberTooLarge() const { return _numberTooLarge; }
    bool cut() const { return _cut; }

private:
    bool tooLarge()
    {
        _numberTooLarge = true;
        return false;
    }
    // True (and the read cut there) at an element of the root array once it holds
    // `maxRows`.
    bool full()
    {
        if (_open.size() == 1 && _open.front() == &_root && _root.is_array() && _root.size() >= _maxRows)
            _cut = true;
        return _cut;
    }
    bool deeper()
    {
        if (static_cast<int>(_open.size()) >= kMaxJsonDepth) {
            _tooDeep = true;
            return false;
        }
        return true;
    }
    // Puts a value where the text has it: the root, the next element of the open
    // array, or the member whose key was just read.
    Json* put(Json value)
    {
        if (_open.empty()) {
            _root = std::move(value);
            return &_root;
        }
        Json& parent = *_open.back();
        if (parent.is_array()) {
            auto& elements = parent.get_ref<Json::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        *_member = std::move(value);
        return _member;
    }
    template <typename Value> bool place(Value&& v)
    {
        if (full())
            return false;
        put(Json(std::forward<Value>(v)));
        return true;
    }

    Json& _root;
    std::vector<Json*> _open;
    std::vector<std::size_t> _widths;
    Json* _member = nullptr;
    std::size_t _maxRows;
    bool _cut = false;
    bool _tooDeep = false;
    bool _failed = false;
    bool _numberTooLarge = false;
};

// simdjson's tree into the program's value, objects reserved to their member count. A
// repeated key keeps its first place and its last value, as the event reader does.
void build(simdjson::dom::element e, Json& out)
{
    using simdjson::dom::element_type;
    switch (e.type()) {
    case element_type::ARRAY: {
        const simdjson::dom::array items(e);
        out = Json(Json::value_t::array);
        auto& elements = out.get_ref<Json::array_t&>();
        elements.reserve(items.size());
        for (simdjson::dom::element item : items)
            build(item, elements.emplace_back());
        break;
    }
    case element_type::OBJECT: {
        const simdjson::dom::object members(e);
        out = Json(Json::value_t::object);
        auto& object = out.get_ref<Json::object_t&>();
        object.reserve(members.size());
        for (const simdjson::dom::key_value_pair member : members) {
            auto placed = object.emplace(std::string(member.key), Json());
            build(member.value, placed.first->second);
        }
        break;
    }
    case element_type::STRING:
        out = std::string(std::string_view(e));
        break;
    case element_type::INT64: {
        // A whole number that is not negative is held unsigned, as the event reader does.
        const std::int64_t v = int64_t(e);
        out = v >= 0 ? Json(static_cast<Json::number_unsigned_t>(v)) : Json(v);
        break;
    }
    case element_type::UINT64:
        out = uint64_t(e);
        break;
    case element_type::DOUBLE:
        out = double(e);
        break;
    case element_type::BOOL:
        out = bool(e);
        break;
    case element_type::NULL_VALUE:
        out = nullptr;
        break;
    }
}

// Texts up to this size are read by a reader kept per thread (it keeps its buffers
// between reads); a larger one gets a reader of its own, so no thread holds on to the
// buffers of its largest answer.
constexpr std::size_t kKeptReaderText = std::size_t(4) << 20;

// The reader for a text of this size: the thread's own for a text up to
// kKeptReaderText, else one made for it in `own`; nothing when none can be made.
simdjson::dom::parser* readerFor(std::size_t size, std::unique_ptr<simdjson::dom::parser>& own)
{
    thread_local std::unique_ptr<simdjson::dom::parser> kept;
    if (size <= kKeptReaderText) {
        if (!kept) {
            kept = std::make_unique<simdjson::dom::parser>();
            if (kept->allocate(4096, kMaxJsonDepth) != simdjson::SUCCESS) {
                kept.reset();
                return nullptr;
            }
        }
        return kept.get();
    }
    own = std::make_unique<simdjson::dom::parser>();
    if (own->allocate(size, kMaxJsonDepth) != simdjson::SUCCESS)
        return nullptr;
    return own.get();
}

// simdjson's tree of a well-formed text within the depth bound into `root` (valid while
// the reader lives: the thread's own, or `own`); false for any text simdjson refuses.
bool readTree(std::string_view text, std::unique_ptr<simdjson::dom::parser>& own, simdjson::dom::element& root)
{
    simdjson::dom::parser* reader = readerFor(text.size(), own);
    return reader && reader->parse(text.data(), text.size()).get(root) == simdjson::SUCCESS;
}

// The fast read: a well-formed text within the depth bound, built at once. Nothing for
// any text simdjson refuses; the event reader then finds the fault (and its order), or
// the rows before a cut that ill-formed text follows.
std::optional<Json> parseFast(std::string_view text, std::size_t maxRows, bool* cut)
{
    std::unique_ptr<simdjson::dom::parser> own;
    simdjson::dom::element root;
    if (!readTree(text, own, root))
        return std::nullopt;
    Json parsed;
    if (root.type() == simdjson::dom::element_type::ARRAY) {
        const simdjson::dom::array items(root);
        const std::size_t total = items.size();
        const std::size_t kept_rows = std::min(total, maxRows);
        parsed = Json(Json::value_t::array);
        auto& elements = parsed.get_ref<Json::array_t&>();
        elements.reserve(kept_rows);
        for (simdjson::dom::element item : items) {
            if (elements.size() == kept_rows)
                break;
            build(item, elements.emplace_back());
        }
        if (cut)
            *cut = total > maxRows;
    } else {
        build(root, parsed);
    }
    return parsed;
}

} // namespace

// Fills a table row by row. A map row whose columns are those of the row before (the
// rows of an answer share their columns) is placed straight into cells; any other map
// is built as parseJson builds it first, so a repeated key keeps its first place and
// its last value there too.
class RowTable::Builder {
public:
    Builder(RowTable& table, std::size_t rows, std::size_t textCapacity)
        : _t(table)
    {
        _page = &_t._pages.emplace_back();
        _page->text.reserve(textCapacity);
        _t._rows.reserve(rows);
    }

    void add(simdjson::dom::element e)
    {
        if (e.type() != simdjson::dom::element_type::OBJECT) {
            Json other;
            build(e, other);
            addOther(std::move(other));
            return;
        }
        const simdjson::dom::object members(e);
        if (matchesShape(members)) {
            const std::uint64_t first = _page->cells.size();
            for (const simdjson::dom::key_value_pair member : members)
                _page->cells.push_back(cellOf(member.value));
            _t._rows.push_back(RowEntry { first, _shape, page() });
            return;
        }
        Json row;
        build(e, row);
        add(row);
    }

    void add(const Json& row)
    {
        if (!row.is_object()) {
            addOther(row);
            return;
        }
        if (!matchesShape(row.get_ref<const Json::object_t&>())) {
            Shape shape;
            shape.names.reserve(row.size());
            for (const auto& [name, value] : row.items())
                shape.names.push_back(name);
            _shape = _t.shapeIndex(std::move(shape));
        }
        // The rows that follow most likely have these columns too.
        if (_page->cells.empty())
            _page->cells.reserve(_t._rows.capacity() * row.size());
        const std::uint64_t first = _page->cells.size();
        for (const auto& member : row.items())
            _page->cells.push_back(cellOf(member.value()));
        _t._rows.push_back(RowEntry { first, _shape, page() });
    }

    // A map row read in one pass: its cells are placed as they are read and its column
    // names compared with those of the row before on the way. False for what this pass
    // does not take (a list or map inside a row, a repeated column, a number past 64
    // bits, anything ill-formed): the tree reader then reads the whole text.
    bool add(simdjson::ondemand::object members)
    {
        const std::uint64_t first = _page->cells.size();
        const std::vector<std::string>* names = _shape == kNoMap ? nullptr : &_t._shapes[_shape].names;
        bool same = names != nullptr;
        std::size_t count = 0;
        std::vector<std::string> own; // the names, once they differ from the row before's
        for (auto member : members) {
            simdjson::ondemand::field field;
            if (std::move(member).get(field))
                return false;
            std::string_view name;
            const bool known = same && count < names->size() && sameKey(field.key(), count);
            if (known)
                name = (*names)[count];
            else if (field.unescaped_key().get(name))
                return false;
            simdjson::ondemand::value value = field.value();
            if (same && !known && (count >= names->size() || (*names)[count] != name)) {
                same = false;
                own.assign(names->begin(), names->begin() + static_cast<std::ptrdiff_t>(count));
            }
            if (!same) {
                if (std::find(own.begin(), own.end(), name) != own.end())
                    return false;
                own.emplace_back(name);
            }
            Cell cell;
            if (!readCell(value, cell))
                return false;
            _page->cells.push_back(cell);
            ++count;
        }
        if (same && count != names->size()) {
            same = false;
            own.assign(names->begin(), names->begin() + static_cast<std::ptrdiff_t>(count));
        }
        if (!same) {
            Shape shape;
            shape.names = std::move(own);
            _shape = _t.shapeIndex(std::move(shape));
        }
        _t._rows.push_back(RowEntry { first, _shape, page() });
        return true;
    }

    // Room for about `rows` rows in all of `columns` columns.
    void expect(std::size_t rows, std::size_t columns)
    {
        _t._rows.reserve(rows);
        _page->cells.reserve(rows * columns);
    }

private:
    std::uint32_t page() const { return static_cast<std::uint32_t>(_t._pages.size() - 1); }

    // True when the key as written is the name of column `i` of the row before, letter
    // for letter: a name without a backslash reads the same escaped or not, so the key
    // need not be unescaped.
    bool sameKey(simdjson::ondemand::raw_json_string key, std::size_t i)
    {
        if (_plainShape != _shape) {
            _plainShape = _shape;
            _plain.clear();
            for (const std::string& name : _t._shapes[_shape].names)
                _plain.push_back(name.find('\\') == std::string::npos);
        }
        const std::string& name = _t._shapes[_shape].names[i];
        const char* raw = key.raw();
        if (!_plain[i])
            return false;
        // Column names are short: compared here rather than through a call per key.
        const char* letters = name.data();
        for (std::size_t k = 0; k < name.size(); ++k)
            if (raw[k] != letters[k])
                return false;
        return raw[name.size()] == '"';
    }

    bool readCell(simdjson::ondemand::value value, Cell& c)
    {
        using simdjson::ondemand::json_type;
        using simdjson::ondemand::number_type;
        json_type type;
        if (value.type().get(type))
            return false;
        switch (type) {
        case json_type::string: {
            std::string_view text;
            if (value.get_string().get(text))
                return false;
            c = textCell(text);
            return true;
        }
        case json_type::number: {
            simdjson::ondemand::number n;
            if (value.get_number().get(n))
                return false;
            switch (n.get_number_type()) {
            case number_type::signed_integer:
                c = signedCell(n.get_int64());
                return true;
            case number_type::unsigned_integer:
                c.kind = CellKind::Unsigned;
                c.unsignedInteger = n.get_uint64();
                return true;
            case number_type::floating_point_number:
                c.kind = CellKind::Real;
                c.real = n.get_double();
                return true;
            default:
                return false;
            }
        }
        case json_type::boolean: {
            bool v = false;
            if (value.get_bool().get(v))
                return false;
            c.kind = v ? CellKind::True : CellKind::False;
            return true;
        }
        case json_type::null: {
            bool isNull = false;
            if (value.is_null().get(isNull) || !isNull)
                return false;
            c.kind = CellKind::Null;
            return true;
        }
        default:
            return false;
        }
    }

    static std::string_view keyOf(const simdjson::dom::key_value_pair& member) { return member.key; }
    static std::string_view keyOf(const Json::object_t::value_type& member) { return member.first; }

    // True when the members' names are those of the row before, in the same order.
    template <typename Members> bool matchesShape(const Members& members) const
    {
        if (_shape == kNoMap)
            return false;
        const std::vector<std::string>& names = _t._shapes[_shape].names;
        if (members.size() != names.size())
            return false;
        std::size_t i = 0;
        for (const auto& member : members)
            if (keyOf(member) != names[i++])
                return false;
        return true;
    }

    void addOther(Json value)
    {
        _t._rows.push_back(RowEntry { _page->cells.size(), kNoMap, page() });
        _page->cells.push_back(nestedCell(std::move(value)));
    }

    // A whole number read as signed: one that is not negative is held unsigned, as
    // parseJson does.
    static Cell signedCell(std::int64_t v)
    {
        Cell c;
        if (v >= 0) {
            c.kind = CellKind::Unsigned;
            c.unsignedInteger = static_cast<std::uint64_t>(v);
        } else {
            c.kind = CellKind::Integer;
            c.integer = v;
        }
        return c;
    }

    Cell textCell(std::string_view text)
    {
        std::string& buffer = _page->text;
        Cell c;
        c.kind = CellKind::Text;
        c.offset = buffer.size();
        c.size = static_cast<std::uint32_t>(text.size());
        buffer.append(text);
        return c;
    }

    Cell nestedCell(Json value)
    {
        Cell c;
        c.kind = CellKind::Nested;
        c.offset = _page->nested.size();
        _page->nested.push_back(std::move(value));
        return c;
    }

    Cell cellOf(simdjson::dom::element e)
    {
        using simdjson::dom::element_type;
        Cell c;
        switch (e.type()) {
        case element_type::STRING:
            return textCell(std::string_view(e));
        case element_type::INT64:
            return signedCell(int64_t(e));
        case element_type::UINT64:
            c.kind = CellKind::Unsigned;
            c.unsignedInteger = uint64_t(e);
            return c;
        case element_type::DOUBLE:
            c.kind = CellKind::Real;
            c.real = double(e);
            return c;
        case element_type::BOOL:
            c.kind = bool(e) ? CellKind::True : CellKind::False;
            return c;
        case element_type::NULL_VALUE:
            c.kind = CellKind::Null;
            return c;
        default: {
            Json nested;
            build(e, nested);
            return nestedCell(std::move(nested));
        }
        }
    }

    Cell cellOf(const Json& v)
    {
        Cell c;
        switch (v.type()) {
        case Json::value_t::string:
            return textCell(v.get_ref<const std::string&>());
        case Json::value_t::number_integer:
            c.kind = CellKind::Integer;
            c.integer = v.get<std::int64_t>();
            return c;
        case Json::value_t::number_unsigned:
            c.kind = CellKind::Unsigned;
            c.unsignedInteger = v.get<std::uint64_t>();
            return c;
        case Json::value_t::number_float:
            c.kind = CellKind::Real;
            c.real = v.get<double>();
            return c;
        case Json::value_t::boolean:
            c.kind = v.get<bool>() ? CellKind::True : CellKind::False;
            return c;
        case Json::value_t::null:
        case Json::value_t::discarded:
            c.kind = CellKind::Null;
            return c;
        default:
            return nestedCell(v);
        }
    }

    RowTable& _t;
    Page* _page;
    std::uint32_t _shape = kNoMap;
    // Which names of shape _plainShape hold no backslash (see sameKey).
    std::uint32_t _plainShape = kNoMap;
    std::vector<char> _plain;
};

RowTable RowTable::fromJson(const Json& list)
{
    if (!list.is_array())
        return RowTable();
    return fromJson(list.get_ref<const Json::array_t&>());
}

RowTable RowTable::fromJson(const std::vector<Json>& rows)
{
    RowTable table;
    Builder builder(table, rows.size(), 0);
    for (const Json& row : rows)
        builder.add(row);
    return table;
}

namespace {

// The one-pass read of a table whose root is a list of flat maps, all kept: nothing
// for anything else (a root that is no list, an element that is no map, a list or map
// inside a row, more elements than `maxRows`, any fault), which tableFast then reads.
// Rows are taken as they are read, without a tree of the whole text first.
std::optional<RowTable> tableOnDemand(std::string_view text, std::size_t maxRows, std::size_t spare)
{
    // The reader needs room to read past the text's end: a text without it is copied
    // into a buffer kept per thread (a large one into a buffer of its own, as readerFor
    // does).
    thread_local std::unique_ptr<simdjson::ondemand::parser> kept;
    thread_local std::string keptRoom;
    std::unique_ptr<simdjson::ondemand::parser> own;
    std::string ownRoom;
    const bool large = text.size() > kKeptReaderText;
    if (!large && !kept)
        kept = std::make_unique<simdjson::ondemand::parser>();
    if (large)
        own = std::make_unique<simdjson::ondemand::parser>();
    simdjson::ondemand::parser& reader = large ? *own : *kept;
    const char* start = text.data();
    std::size_t capacity = text.size() + spare;
    if (spare < simdjson::SIMDJSON_PADDING) {
        std::string& room = large ? ownRoom : keptRoom;
        room.resize(text.size() + simdjson::SIMDJSON_PADDING);
        std::memcpy(room.data(), text.data(), text.size());
        start = room.data();
        capacity = room.size();
    }

    simdjson::ondemand::document doc;
    simdjson::ondemand::array items;
    if (reader.iterate(start, text.size(), capacity).get(doc) || doc.get_array().get(items))
        return std::nullopt;
    RowTable table;
    RowTable::Builder builder(table, 0, text.size());
    std::size_t taken = 0;
    for (auto item : items) {
        simdjson::ondemand::object members;
        // Past the bound the tree reader decides (the cut, and what follows it).
        if (taken == maxRows || item.get_object().get(members) || !builder.add(members))
            return std::nullopt;
        if (++taken == 1) {
            // The rows of an answer are alike: the first one's length tells how many
            // the text holds, room is made for them at once.
            const char* at = nullptr;
            if (doc.current_location().get(at) == simdjson::SUCCESS && at > start)
                builder.expect(text.size() / std::size_t(at - start) + 1, table.row(0).columnCount());
        }
    }
    // Nothing may follow the list: a place still inside the text is something after it.
    const char* after = nullptr;
    if (doc.current_location().get(after) == simdjson::SUCCESS)
        return std::nullopt;
    return table;
}

// parseFast for a table: nothing for any text simdjson refuses.
std::optional<RowTable> tableFast(std::string_view text, std::size_t maxRows, bool* cut, bool* list)
{
    std::unique_ptr<simdjson::dom::parser> own;
    simdjson::dom::element root;
    if (!readTree(text, own, root))
        return std::nullopt;
    RowTable table;
    if (root.type() != simdjson::dom::element_type::ARRAY) {
        if (list)
            *list = false;
        return table;
    }
    const simdjson::dom::array items(root);
    const std::size_t total = items.size();
    const std::size_t keep = std::min(total, maxRows);
    // The texts of the rows are never longer than the text they are read from.
    RowTable::Builder builder(table, keep, keep == total ? text.size() : text.size() / total * keep);
    std::size_t taken = 0;
    for (simdjson::dom::element item : items) {
        if (taken++ == keep)
            break;
        builder.add(item);
    }
    if (cut)
        *cut = total > maxRows;
    return table;
}

} // namespace

std::optional<RowTable> parseJsonTable(
    std::string_view text, JsonFault* fault, std::size_t maxRows, bool* cut, bool* list, std::size_t room)
{
    if (cut)
        *cut = false;
    if (list)
        *list = true;
    try {
        std::optional<RowTable> fast = tableOnDemand(text, maxRows, room);
        if (!fast)
            fast = tableFast(text, maxRows, cut, list);
        if (fast) {
            if (fault)
                *fault = JsonFault::None;
            return fast;
        }
    } catch (...) {
        // Allocation failure: the event reader below gives its own verdict.
    }
    if (list)
        *list = true;
    std::optional<Json> parsed = parseJson(text, fault, maxRows, cut);
    if (!parsed)
        return std::nullopt;
    if (!parsed->is_array()) {
        if (list)
            *list = false;
        return RowTable();
    }
    return RowTable::fromJson(*parsed);
}

std::optional<Json> parseJson(std::string_view text, JsonFault* fault, std::size_t maxRows, bool* cut)
{
    if (cut)
        *cut = false;
    try {
        if (std::optional<Json> fast = parseFast(text, maxRows, cut)) {
            if (fault)
                *fault = JsonFault::None;
            return fast;
        }
    } catch (...) {
        // Allocation failure: the event reader below gives its own verdict.
    }
    Json parsed;
    JsonFault why = JsonFault::None;
    if (cut)
        *cut = false;
    try {
        ValueBuilder builder(parsed, maxRows);
        const bool read = Json::sax_parse(text.begin(), text.end(), &builder);
        // A read cut at the row bound keeps the rows before it, whatever follows.
        why = builder.cut()               ? JsonFault::None
            : builder.tooDeep()           ? JsonFault::TooDeep
            : builder.numberTooLarge()    ? JsonFault::NumberTooLarge
            : (!read || builder.failed()) ? JsonFault::NotJson
                                          : JsonFault::None;
        if (cut)
            *cut = builder.cut();
    } catch (...) {
        // Allocation failure: the same as text that could not be read.
        why = JsonFault::NotJson;
    }
    if (fault)
        *fault = why;
    if (why != JsonFault::None)
        return std::nullopt;
    return parsed;
}

} // namespace platform
