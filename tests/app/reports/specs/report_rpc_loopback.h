#pragma once

// A loopback backend for report runs: each path answers with a fixed body (or through a
// handler), every request is recorded, and the body of a function call reads back as
// JSON.

#include "platform/backend/backend_client.h"
#include "platform/http/network_transport.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"

#include <QMap>
#include <memory>

namespace testsupport {

struct ReportRpcLoopback {
    LoopbackHttpServer server;
    QMap<QString, QByteArray> answers; // path -> JSON body; anything else an empty list
    std::function<std::optional<ScriptedResponse>(const RecordedRequest&)> handler;

    ReportRpcLoopback()
    {
        server.setHandler([this](const RecordedRequest& r) {
            if (handler)
                if (std::optional<ScriptedResponse> own = handler(r))
                    return *own;
            return ScriptedResponse::json(200, answers.value(r.path, QByteArray("[]")));
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
    }

    void answer(const char* rpc, const QByteArray& body)
    {
        answers.insert(QStringLiteral("/rest/v1/rpc/") + QString::fromLatin1(rpc), body);
    }

    QList<RecordedRequest> to(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests())
            if (r.path == path)
                out << r;
        return out;
    }
    // The JSON body of the last call of a database function.
    app::Json lastCall(const char* rpc) const
    {
        const QList<RecordedRequest> calls = to(QStringLiteral("/rest/v1/rpc/") + QString::fromLatin1(rpc));
        return calls.isEmpty() ? app::Json() : app::Json::parse(calls.last().body.toStdString());
    }
};

} // namespace testsupport
