#pragma once

// The broadcast popups' source over the backend client: the session from its auth
// events, the company from the session bootstrap, and the realtime stream of the
// company's newest 20 "broadcast_messages" rows.

#include "app/widgets/broadcast_listener.h"

#include <QPointer>

namespace platform::backend {
class RealtimeStream;
}

namespace app {

class BackendBroadcastSource final : public BroadcastSource {
    Q_OBJECT
public:
    explicit BackendBroadcastSource(QObject* parent = nullptr);
    bool hasSession() const override;
    QCoro::Task<void> bootstrapped() override;
    void open(const QString& tenantId, std::function<void(const Rows&)> onRows) override;
    void close() override;

private:
    QPointer<platform::backend::RealtimeStream> _stream;
};

} // namespace app
