#pragma once

// Reading the JSON the backend answers with (shared by every part of the client).
// Every answer goes through platform::parseJson, so no answer nests deeper than
// kMaxJsonDepth levels once read.

#include "platform/core/json.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcorotask.h>

namespace platform::backend {

// The answer body as JSON: null for an empty body, nothing when it is not JSON or
// nests too deeply (the reason in `fault`).
// At most `maxRows` elements of an array answer are kept (see parseJson).
std::optional<Json> parseJsonBody(const QByteArray& body, JsonFault* fault = nullptr,
    std::size_t maxRows = kAllJsonRows);

// An answer body longer than this is parsed on a worker thread (parseJsonBodyOffThread),
// so the interface thread never spends more than a few milliseconds on one.
inline constexpr qsizetype kParseOnThreadBytes = 64 * 1024;

struct ParsedBody {
    std::optional<Json> value; // nothing when the body gave no JSON
    JsonFault fault = JsonFault::None;
};
// parseJsonBody for an answer: on the calling thread for a short body, else on a
// worker thread, the value handed back whole when it is built.
QCoro::Task<ParsedBody> parseJsonBodyOffThread(QByteArray body, std::size_t maxRows = kAllJsonRows);
// The body of an error answer, to read its message from: its JSON; its text as a JSON
// string when it is not JSON; or, when it is longer than http::kMaxErrorBodyBytes or
// nests too deeply, a JSON string that says so (and `refused` set).
Json errorBodyJson(const QByteArray& body, bool* refused = nullptr);
// What a client says of an answer body that gave no JSON, for the reason given.
QString unreadableAnswerWording(JsonFault fault);
// A field of an object as text (strings as they are, other values as JSON text);
// empty when absent, null or when the value is not an object.
QString jsonFieldText(const Json& object, const char* key);
// A field of an object when it is a string; nothing when the value is not an
// object, the field is absent or holds anything else.
std::optional<QString> jsonString(const Json& object, const char* key);

} // namespace platform::backend
