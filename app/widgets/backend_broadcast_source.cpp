#include "app/widgets/backend_broadcast_source.h"

#include "platform/backend/backend_client.h"

namespace app {

BackendBroadcastSource::BackendBroadcastSource(platform::backend::BackendClient& client, QObject* parent)
    : BroadcastSource(parent), _client(client)
{
    connect(&client.auth(), &platform::backend::AuthClient::authStateChanged, this,
            [this](platform::backend::AuthEvent event, const platform::backend::Session& session) {
                if (event == platform::backend::AuthEvent::SignedOut)
                    emit signedOut();
                else if (session.isValid())
                    emit sessionStarted();
            });
}

bool BackendBroadcastSource::hasSession() const { return _client.auth().hasSession(); }

// ADAPTER: completes at once until the session bootstrap offers a completion to wait
// for; rows of any other company than the state's are skipped by the listener anyway.
QCoro::Task<void> BackendBroadcastSource::bootstrapped() { co_return; }

void BackendBroadcastSource::open(const QString& tenantId, std::function<void(const Rows&)> onRows)
{
    close();
    platform::backend::RealtimeQuery q;
    q.table = QStringLiteral("broadcast_messages");
    q.primaryKey = QStringLiteral("id");
    q.filterColumn = QStringLiteral("tenant_id");
    q.filterValue = tenantId;
    q.orderColumn = QStringLiteral("created_at");
    q.ascending = false;
    q.limit = 20;
    _stream = _client.stream(q, this);
    connect(_stream, &platform::backend::RealtimeStream::rowsChanged, this, [onRows](const Json& rows) {
        if (!rows.is_array())
            return;
        Rows list(rows.begin(), rows.end());
        onRows(list);
    });
}

void BackendBroadcastSource::close()
{
    if (_stream) {
        _stream->cancel();
        _stream->deleteLater();
    }
    _stream = nullptr;
}

} // namespace app
