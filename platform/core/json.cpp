#include "platform/core/json.h"

#include <utility>
#include <vector>

namespace platform {

namespace {

// Builds the value from the reader's events, refusing nesting past kMaxJsonDepth: an
// array or object that would open deeper stops the read, so nothing deep is built.
// An object starts with room for as many members as the last object closed at its
// depth had (the rows of an answer share their columns), so a row's members take one
// allocation instead of one per doubling.
class ValueBuilder {
public:
    explicit ValueBuilder(Json& root)
        : _root(root)
    {
    }

    bool null() { return place(nullptr); }
    bool boolean(bool v) { return place(v); }
    bool number_integer(Json::number_integer_t v) { return place(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return place(v); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return place(v); }
    bool string(Json::string_t& v) { return place(std::move(v)); }
    bool binary(Json::binary_t& v) { return place(std::move(v)); }

    bool start_object(std::size_t)
    {
        if (!deeper())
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
        _open.push_back(put(Json(Json::value_t::array)));
        return true;
    }
    bool end_array()
    {
        _open.pop_back();
        return true;
    }
    template <typename Error> bool parse_error(std::size_t, const std::string&, const Error&)
    {
        _failed = true;
        return false;
    }

    bool tooDeep() const { return _tooDeep; }
    bool failed() const { return _failed; }

private:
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
        put(Json(std::forward<Value>(v)));
        return true;
    }

    Json& _root;
    std::vector<Json*> _open;
    std::vector<std::size_t> _widths;
    Json* _member = nullptr;
    bool _tooDeep = false;
    bool _failed = false;
};

} // namespace

std::optional<Json> parseJson(std::string_view text, JsonFault* fault)
{
    Json parsed;
    JsonFault why = JsonFault::None;
    try {
        ValueBuilder builder(parsed);
        const bool read = Json::sax_parse(text.begin(), text.end(), &builder);
        why = builder.tooDeep()                  ? JsonFault::TooDeep
            : (!read || builder.failed()) ? JsonFault::NotJson
                                                 : JsonFault::None;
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
