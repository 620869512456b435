/*
 * Links the broadcast source to the live backend: sign-in changes become signals, and a realtime
 * query feeds a tenant's messages to a callback. At most one stream is held, since open closes the
 * previous one first.
 */
#include "app/state/backend_broadcast_source.h"

#include "app/app_state.h"
#include "platform/backend/backend_client.h"

namespace app {

BackendBroadcastSource::BackendBroadcastSource(QObject* parent)
    : BroadcastSource(parent)
{
    using platform::backend::AuthEvent;
    platform::backend::BackendClient::instance().auth().subscribe(
        this, [this](AuthEvent event, const platform::backend::Session& session) {
            // Signing out is reported whatever the session holds; a start needs a valid session,
            // and other events emit nothing.
            if (event == AuthEvent::SignedOut)
                emit signedOut();
            else if (session.isValid() && (event == AuthEvent::SignedIn || event == AuthEvent::InitialSession))
                emit sessionStarted();
        });
}

bool BackendBroadcastSource::hasSession() const
{
    return platform::backend::BackendClient::instance().auth().hasSession();
}

QCoro::Task<void> BackendBroadcastSource::bootstrapped()
{
    co_await AppState::instance().bootstrap();
}

void BackendBroadcastSource::open(const QString& tenantId, std::function<void(const Rows&)> onRows)
{
    close();
    platform::backend::RealtimeQuery q;
    q.table = QStringLiteral("broadcast_messages");
    q.filterColumn = QStringLiteral("tenant_id");
    q.filterValue = tenantId;
    q.orderColumn = QStringLiteral("created_at");
    // Newest first, so the limit keeps the latest 20 messages.
    q.ascending = false;
    q.limit = 20;
    _stream = platform::backend::BackendClient::instance().stream(q, this);
    // The callback is copied into the handler to outlive this call; an answer that is no array
    // reaches it as an empty list.
    connect(_stream, &platform::backend::RealtimeStream::rowsChanged, this, [onRows](const platform::Json& rows) {
        Rows list;
        if (rows.is_array())
            for (const Json& r : rows)
                list.push_back(r);
        onRows(list);
    });
}

void BackendBroadcastSource::close()
{
    if (_stream) {
        _stream->cancel();
        // Deferred deletion lets close be called from within the stream's own signal.
        _stream->deleteLater();
    }
    _stream.clear();
}

} // namespace app
