#pragma once

// The process-wide backend client pointed at a loopback server (session in memory), for
// the tests of the shared data services.

#include "platform/backend/backend_client.h"
#include "platform/http/network_transport.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/wait_task.h"

#include <QRegularExpression>
#include <memory>

namespace testsupport {

inline platform::backend::BackendClient& useLoopbackBackend(const LoopbackHttpServer& server)
{
    platform::backend::BackendConfig config;
    config.baseUrl = server.baseUrl();
    config.publicKey = QString::fromLatin1(kPublicKey);
    return platform::backend::BackendClient::initialize(config,
        std::make_shared<platform::http::NetworkTransport>(),
        std::make_unique<MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
}

// Signs the loopback client in as the given user (the server answers the token call).
inline void signInLoopback(LoopbackHttpServer& server, const QByteArray& userId, const QByteArray& email)
{
    server.enqueue(ScriptedResponse::json(200,
        R"({"access_token":"tok","refresh_token":"ref","token_type":"bearer","expires_in":3600,)"
        R"("user":{"id":")"
            + userId + R"(","email":")" + email + R"("}})"));
    waitTask(platform::backend::BackendClient::instance().auth().signInWithPassword(
        QString::fromUtf8(email), QStringLiteral("pw")));
    server.clear();
}

// The JSON body of a recorded request.
inline platform::Json bodyOf(const RecordedRequest& r)
{
    return platform::Json::parse(r.body.toStdString(), nullptr, false);
}

// The JSON body of a recorded insert without the id the client made for each row (a
// version-4 UUID); any other id stays, so a comparison still shows it.
inline platform::Json insertedBody(const RecordedRequest& r)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    platform::Json body = bodyOf(r);
    const auto strip = [](platform::Json& row) {
        if (row.is_object() && row.contains("id") && row["id"].is_string()
            && uuid.match(QString::fromStdString(row["id"].get<std::string>())).hasMatch())
            row.erase("id");
    };
    if (body.is_array())
        for (platform::Json& row : body)
            strip(row);
    else
        strip(body);
    return body;
}

} // namespace testsupport
