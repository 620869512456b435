#pragma once

// The process-wide backend client of a test, pointed at a loopback server through the
// switching client (so demo mode answers locally), its session kept in memory.

#include "app/demo/switching_http_client.h"
#include "platform/backend/backend_client.h"
#include "platform/http/network_transport.h"
#include "platform/prefs/preference_store.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"

#include <QTest>

namespace testsupport {

inline void installAuthBackend(const LoopbackHttpServer& server)
{
    platform::backend::BackendConfig config;
    config.baseUrl = server.baseUrl();
    config.publicKey = QString::fromLatin1(kPublicKey);
    auto transport = std::make_shared<app::SwitchingHttpClient>(std::make_shared<platform::http::NetworkTransport>());
    platform::backend::BackendClient::initialize(
        config, transport, std::make_unique<MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
    platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
}

// Runs the event loop until the condition holds (or the time is up).
template <typename F> bool waitUntil(F condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

inline QByteArray sessionAnswer(const char* email = "ana@azure.eg")
{
    return QByteArray(R"({"access_token":"tok-1","refresh_token":"ref-1","token_type":"bearer","expires_in":3600,)"
                      R"("user":{"id":"u-1","email":")")
        + email + R"("}})";
}

} // namespace testsupport
