#pragma once

#include "app/widgets/broadcast_listener.h"

#include <QPointer>

namespace platform::backend {
class BackendClient;
class RealtimeStream;
} // namespace platform::backend

namespace app {

// The broadcast source of the running application: the backend client's auth events
// and its realtime stream of the company's 20 newest "broadcast_messages" rows, newest
// first. Stream failures (an unreachable backend) are ignored, so the listener simply
// shows nothing.
class BackendBroadcastSource final : public BroadcastSource {
    Q_OBJECT
public:
    explicit BackendBroadcastSource(platform::backend::BackendClient& client, QObject* parent = nullptr);
    bool hasSession() const override;
    QCoro::Task<void> bootstrapped() override;
    void open(const QString& tenantId, std::function<void(const Rows&)> onRows) override;
    void close() override;

private:
    platform::backend::BackendClient& _client;
    QPointer<platform::backend::RealtimeStream> _stream;
};

} // namespace app
