#include "platform/core/json.h"

namespace platform {

std::optional<Json> parseJson(std::string_view text, JsonFault* fault)
{
    bool tooDeep = false;
    // The parser itself keeps its own stack; a value that starts below the limit is
    // dropped as it is read, so nothing deep is ever built.
    const Json::parser_callback_t limit = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
            && depth >= kMaxJsonDepth) {
            tooDeep = true;
            return false;
        }
        return !tooDeep;
    };
    Json parsed;
    try {
        parsed = Json::parse(text.begin(), text.end(), limit, false);
    } catch (...) {
        // Allocation failure: the same as text that could not be read.
        parsed = Json(Json::value_t::discarded);
    }
    const JsonFault why = tooDeep ? JsonFault::TooDeep
        : parsed.is_discarded()   ? JsonFault::NotJson
                                  : JsonFault::None;
    if (fault)
        *fault = why;
    if (why != JsonFault::None)
        return std::nullopt;
    return parsed;
}

} // namespace platform
