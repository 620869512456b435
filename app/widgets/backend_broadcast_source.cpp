/*
 * Turns backend auth events into the two session signals of the broadcast source and feeds
 * realtime rows to a callback. One stream is held at a time: open() cancels the previous one
 * before it starts the next, and close() may be called with none open.
 */
#include "app/widgets/backend_broadcast_source.h"

#include "app/app_state.h"
#include "platform/backend/backend_client.h"

namespace app {

BackendBroadcastSource::BackendBroadcastSource(platform::backend::BackendClient& client, QObject* parent)
    : BroadcastSource(parent), _client(client)
{
    connect(&client.auth(), &platform::backend::AuthClient::authStateChanged, this,
            [this](platform::backend::AuthEvent event, const platform::backend::Session& session) {
                // Sign-out needs no session, while a start is announced just for a valid one,
                // whether freshly signed in or found as the initial session. Other events pass
                // without a signal.
                if (event == platform::backend::AuthEvent::SignedOut)
                    emit signedOut();
                else if (session.isValid()
                         && (event == platform::backend::AuthEvent::SignedIn
                             || event == platform::backend::AuthEvent::InitialSession))
                    emit sessionStarted();
            });
}

bool BackendBroadcastSource::hasSession() const { return _client.auth().hasSession(); }

// The company of the session is known once the bootstrap has run (it is single-flight,
// so this joins a bootstrap already under way).
QCoro::Task<void> BackendBroadcastSource::bootstrapped()
{
    co_await AppState::instance().bootstrap();
}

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
        // Anything but a JSON array is ignored, so the callback keeps what it last received; an
        // empty array does reach it, as an empty list.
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
        // Deleted from the event loop, so close() can also be called from inside the stream's own
        // rowsChanged handler.
        _stream->deleteLater();
    }
    _stream = nullptr;
}

} // namespace app
