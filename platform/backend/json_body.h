#pragma once

// Reading the JSON the backend answers with (shared by every part of the client).

#include "platform/core/json.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform::backend {

// The answer body as JSON: null for an empty body, nothing when it is not JSON.
std::optional<Json> parseJsonBody(const QByteArray& body);
// The answer body as JSON, or its text as a JSON string when it is not JSON.
Json jsonOrText(const QByteArray& body);
// A field of an object as text (strings as they are, other values as JSON text);
// empty when absent, null or when the value is not an object.
QString jsonFieldText(const Json& object, const char* key);

} // namespace platform::backend
