/*
 * Lets tests drive the process-wide backend client against a server whose answers they script. The
 * constructor binds the server's handler to the routes table and then initializes the client with
 * that server's address. A test adds answers with route(), calls the code it checks, and reads the
 * recorded traffic back through count() and requestsTo(). Since initialize() and instance() act on
 * one shared client, only one fixture should be alive at a time.
 */
#pragma once

// The backend client over the network transport, pointed at a loopback server, with
// the session kept in memory. signIn() signs a user in through the scripted auth
// answer; route() scripts the answer of one path.

#include "platform/backend/backend_client.h"
#include "platform/http/network_transport.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/wait_task.h"

#include <QMap>
#include <qcorotask.h>

namespace testsupport {

// An empty optional means no saved session, so a new store starts signed out and clear() returns
// to that state.
class MemorySessionStore final : public platform::backend::SessionStore {
public:
    QCoro::Task<std::optional<QByteArray>> load() override { co_return data; }
    QCoro::Task<> save(QByteArray d) override
    {
        data = std::move(d);
        co_return;
    }
    QCoro::Task<> clear() override
    {
        data.reset();
        co_return;
    }
    std::optional<QByteArray> data;
};

class BackendFixture {
public:
    BackendFixture()
    {
        server.setHandler([this](const RecordedRequest& r) {
            // The table is read when a request arrives, so an answer can be added or replaced
            // after the client has been initialized. The path has to match exactly.
            const auto it = routes.constFind(r.path);
            if (it != routes.cend())
                return it.value()(r);
            return ScriptedResponse::json(404, R"({"message":"no route"})");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QStringLiteral("anon-key");
        platform::backend::BackendClient::initialize(config, std::make_shared<platform::http::NetworkTransport>(),
                                                    std::make_unique<MemorySessionStore>());
    }
    ~BackendFixture()
    {
        // Leave an unconfigured client behind, not one pointing at a closed server.
        platform::backend::BackendClient::initialize(platform::backend::BackendConfig(), std::make_shared<platform::http::NetworkTransport>(),
                                                    std::make_unique<MemorySessionStore>());
    }

    platform::backend::BackendClient& client() { return platform::backend::BackendClient::instance(); }

    void route(const QString& path, std::function<ScriptedResponse(const RecordedRequest&)> answer)
    {
        routes.insert(path, std::move(answer));
    }
    void route(const QString& path, const QByteArray& json, int delayMs = 0)
    {
        // Captures by value because the answer stays in routes and runs after this call has
        // returned.
        route(path, [json, delayMs](const RecordedRequest&) {
            ScriptedResponse r = ScriptedResponse::json(200, json);
            r.delayMs = delayMs;
            return r;
        });
    }

    int count(const QString& path) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.path == path ? 1 : 0;
        return n;
    }
    QList<RecordedRequest> requestsTo(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path)
                out << r;
        return out;
    }

    // Both arguments are spliced into the JSON unescaped, so neither may contain a quote or a
    // backslash. The token route stays in place afterwards, and later requests to that path get
    // the same answer until it is routed again.
    void signIn(const QString& email = QStringLiteral("jd.smith@example.com"), const QString& userId = QStringLiteral("u-1"))
    {
        const QByteArray answer = QByteArray(R"({"access_token":"at-1","refresh_token":"rt-1","token_type":"bearer",)")
                                  + R"("expires_in":3600,"user":{"id":")" + userId.toUtf8() + R"(","email":")"
                                  + email.toUtf8() + R"("}})";
        route(QStringLiteral("/auth/v1/token"), answer);
        QCoro::waitFor(client().auth().signInWithPassword(email, QStringLiteral("pw")));
    }

    LoopbackHttpServer server;
    QMap<QString, std::function<ScriptedResponse(const RecordedRequest&)>> routes;
};

} // namespace testsupport
