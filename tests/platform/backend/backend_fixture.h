/*
 * Builds a client whose requests go over HTTP to a local server, while its saved session sits in a
 * slot that the test can hold too. Passing a slot in lets a test fill it before the client starts
 * and read what is left in it afterwards.
 */
#pragma once

// A backend client over the network transport, pointed at a loopback server, with its
// session kept in memory.

#include "platform/backend/backend_client.h"
#include "platform/http/network_transport.h"
#include "tests/support/wait_task.h"
#include "tests/support/loopback_http_server.h"

#include <memory>

namespace testsupport {

class MemorySessionStore final : public platform::backend::SessionStore {
public:
    explicit MemorySessionStore(std::shared_ptr<std::optional<QByteArray>> slot) : _slot(std::move(slot)) { }
    QCoro::Task<std::optional<QByteArray>> load() override
    {
        const std::optional<QByteArray> copy = *_slot; // co_return would move from an lvalue
        co_return copy;
    }
    QCoro::Task<> save(QByteArray data) override
    {
        *_slot = std::move(data);
        co_return;
    }
    QCoro::Task<> clear() override
    {
        _slot->reset();
        co_return;
    }

private:
    // An empty optional means nothing is saved, which differs from a saved text of no length.
    std::shared_ptr<std::optional<QByteArray>> _slot;
};

inline constexpr const char* kPublicKey = "public-key-123";

// The default slot is made anew at every call, so two clients built without one do not see each
// other's session.
inline std::unique_ptr<platform::backend::BackendClient>
makeBackend(const LoopbackHttpServer& server,
            std::shared_ptr<std::optional<QByteArray>> slot = std::make_shared<std::optional<QByteArray>>(),
            const QUrl& realtimeUrl = {})
{
    platform::backend::BackendConfig config;
    config.baseUrl = server.baseUrl();
    config.realtimeUrl = realtimeUrl;
    config.publicKey = QString::fromLatin1(kPublicKey);
    return std::make_unique<platform::backend::BackendClient>(config, std::make_shared<platform::http::NetworkTransport>(),
                                                              std::make_unique<MemorySessionStore>(std::move(slot)));
}

} // namespace testsupport
