#include "platform/backend/json_body.h"

#include "platform/core/utf8.h"

namespace platform::backend {

std::optional<Json> parseJsonBody(const QByteArray& body)
{
    if (body.trimmed().isEmpty())
        return Json(nullptr);
    Json parsed = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

Json jsonOrText(const QByteArray& body)
{
    std::optional<Json> parsed = parseJsonBody(body);
    return parsed ? std::move(*parsed) : Json(body.toStdString());
}

QString jsonFieldText(const Json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return fromUtf8(it->get_ref<const std::string&>());
    return fromUtf8(it->dump());
}

} // namespace platform::backend
