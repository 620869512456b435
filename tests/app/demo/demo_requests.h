#pragma once

// What the demo tests share: a request as the client sends it to the backend's address,
// and the seeded branch that several of them read.

#include "platform/http/http_transport.h"

#include <QString>

namespace demotest {

// The Downtown branch of the seeded company.
inline constexpr const char* kDowntown = "de300000-0000-0000-0000-000000000101";

// A request to the backend; a body is sent as JSON, as the client sends it.
inline platform::http::HttpRequest request(
    const QByteArray& method, const QString& pathAndQuery, const QByteArray& body = {})
{
    platform::http::HttpRequest r;
    r.method = method;
    r.url = QUrl(QStringLiteral("https://backend.invalid") + pathAndQuery);
    r.body = body;
    if (!body.isEmpty())
        r.headers.set("Content-Type", "application/json");
    return r;
}

} // namespace demotest
