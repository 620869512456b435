/*
 * Keeps a listener supplied with the current rows of one table query, reading them over REST and
 * using a websocket channel only as the signal to read again. Construction starts the first read
 * and the first connection. Each accepted connection joins the channel, and change frames lead
 * through handleFrame to requestRows, which lets one read run and remembers whether another is
 * due. Heartbeats, a handshake limit and socket errors all end a failed connection in
 * onDisconnected, which plans the next attempt. Setting _cancelled stops all of this for good.
 */
#include "platform/backend/realtime_stream.h"

#include "platform/backend/backend_client.h"
#include "platform/backend/json_body.h"
#include "platform/core/utf8.h"

#include <QPointer>
#include <QWebSocket>

namespace platform::backend {

namespace {

// The arguments are taken by value because the coroutine goes on after fetchRows has returned. The
// client is a plain pointer, so it has to outlive the read. A failed read reaches done as a null
// pointer with a message, never as an exception for the caller.
QCoro::Task<> readRowsInto(QPointer<RealtimeStream> stream, BackendClient* client, RealtimeQuery query,
    std::function<void(const Json*, const QString&)> done)
{
    try {
        QueryBuilder q = client->from(query.table);
        q.select();
        if (!query.filterColumn.isEmpty())
            q.eq(query.filterColumn, query.filterValue);
        if (!query.orderColumn.isEmpty())
            q.order(query.orderColumn, query.ascending ? SortOrder::Ascending : SortOrder::Descending);
        // Zero or a negative limit means that the query names none.
        if (query.limit > 0)
            q.limit(query.limit);
        // The rows live in this coroutine, so the pointer handed to done is good only during that
        // call.
        const Json rows = co_await q.execute();
        // The stream may have been destroyed during the wait, and done uses it through a bare
        // this, so it may run only while the QPointer is still set.
        if (stream)
            done(&rows, {});
    } catch (const std::exception& e) {
        if (stream)
            done(nullptr, QString::fromUtf8(e.what()));
    } catch (...) {
        if (stream)
            done(nullptr, QStringLiteral("Could not read the rows"));
    }
}

} // namespace

RealtimeStream::RealtimeStream(BackendClient* client, RealtimeQuery query, QObject* parent)
    : QObject(parent)
    , _client(client)
    , _query(std::move(query))
    , _socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
{
    _heartbeat.setInterval(30000);
    connect(&_heartbeat, &QTimer::timeout, this, &RealtimeStream::beat);
    _reconnect.setSingleShot(true);
    connect(&_reconnect, &QTimer::timeout, this, &RealtimeStream::connectSocket);
    // A join counts as held when the connection lasts 10 seconds after the ok reply. Only then
    // does the reconnect delay go back to its first step, so a server that accepts and soon drops
    // connections still meets growing waits.
    _joinHeld.setSingleShot(true);
    _joinHeld.setInterval(10000);
    connect(&_joinHeld, &QTimer::timeout, this, [this] { _attempt = 0; });
    _handshakeLimit.setSingleShot(true);
    _handshakeLimit.setInterval(15000);
    connect(&_handshakeLimit, &QTimer::timeout, this, &RealtimeStream::giveUpConnection);
    connect(_socket, &QWebSocket::connected, this, &RealtimeStream::onConnected);
    connect(_socket, &QWebSocket::disconnected, this, &RealtimeStream::onDisconnected);
    // Qt 6.4 names the socket's error signal error() (errorOccurred from 6.5).
    connect(_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, &RealtimeStream::onSocketError);
    connect(_socket, &QWebSocket::textMessageReceived, this, &RealtimeStream::onMessage);
    // A renewed token has to reach a channel that is already joined. Without a connection nothing
    // is sent, since onConnected reads the current session itself.
    connect(&client->auth(), &AuthClient::authStateChanged, this,
        [this](AuthEvent event, const Session& session) {
            if (event == AuthEvent::TokenRefreshed && _socket->state() == QAbstractSocket::ConnectedState
                && session.isValid())
                sendFrame(
                    QStringLiteral("access_token"), Json { { "access_token", toUtf8(session.accessToken) } });
        });
    requestRows();
    connectSocket();
}

RealtimeStream::~RealtimeStream()
{
    cancel();
}

// The interval is also how long an answer may take: a heartbeat still unanswered at the next beat
// ends the connection. With 30 seconds, one sent at 0:30 is judged at 1:00.
void RealtimeStream::setHeartbeatInterval(int ms)
{
    _heartbeat.setInterval(ms);
}

// Final, and harmless to repeat. The flag is set before the socket closes, so the disconnect this
// causes plans no new attempt; a read still under way ends without a signal.
void RealtimeStream::cancel()
{
    if (_cancelled)
        return;
    _cancelled = true;
    _heartbeat.stop();
    _reconnect.stop();
    _joinHeld.stop();
    _handshakeLimit.stop();
    if (_socket->state() == QAbstractSocket::ConnectedState)
        sendFrame(QStringLiteral("phx_leave"), Json::object());
    _socket->close();
}

// Used both to address outgoing frames and to recognise incoming ones, so the two always agree.
// Table orders in schema public, filtered on id 5, gives "realtime:public:orders:id=eq.5".
QString RealtimeStream::topic() const
{
    QString t = QStringLiteral("realtime:") + _query.schema + QLatin1Char(':') + _query.table;
    if (!_query.filterColumn.isEmpty())
        t += QLatin1Char(':') + _query.filterColumn + QStringLiteral("=eq.") + _query.filterValue;
    return t;
}

void RealtimeStream::connectSocket()
{
    if (_cancelled)
        return;
    const QUrl base
        = _client->config().realtimeUrl.isEmpty() ? _client->config().baseUrl : _client->config().realtimeUrl;
    // The trailing slash is stripped because the path added below begins with one.
    QByteArray address = base.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    // Only the scheme's letters are replaced, five for https and four for http; the colon stays.
    if (address.startsWith("https:"))
        address.replace(0, 5, "wss");
    else if (address.startsWith("http:"))
        address.replace(0, 4, "ws");
    address += "/realtime/v1/websocket?apikey=" + QUrl::toPercentEncoding(_client->config().publicKey)
        + "&vsn=1.0.0";
    // Started before open(), so an attempt that neither connects nor fails is given up after 15
    // seconds.
    _handshakeLimit.start();
    _socket->open(QUrl::fromEncoded(address, QUrl::StrictMode));
}

void RealtimeStream::onConnected()
{
    _handshakeLimit.stop();
    if (_cancelled)
        return;
    // An accepted connection is not yet a working one: the delay starts over only
    // after the join has held (see _joinHeld).
    const bool reconnected = std::exchange(_connectedBefore, true);
    Json change
        = { { "event", "*" }, { "schema", toUtf8(_query.schema) }, { "table", toUtf8(_query.table) } };
    if (!_query.filterColumn.isEmpty())
        change["filter"] = toUtf8(_query.filterColumn + QStringLiteral("=eq.") + _query.filterValue);
    Json payload = { { "config",
        { { "broadcast", { { "ack", false }, { "self", false } } }, { "presence", { { "key", "" } } },
            { "postgres_changes", Json::array({ change }) } } } };
    // Read anew on each connection, so a reconnect uses the latest token; without a session the
    // public key stands in.
    const QString token = _client->auth().currentSession().accessToken;
    payload["access_token"] = toUtf8(token.isEmpty() ? _client->config().publicKey : token);
    // Two numbers are used here. On the first connection, if _ref is 0, _joinRef becomes "1" and
    // sendFrame gives the join frame ref "2", which _joinFrameRef then keeps to recognise the
    // reply.
    _joinRef = QString::number(++_ref);
    sendFrame(QStringLiteral("phx_join"), payload);
    _joinFrameRef = QString::number(_ref);
    _heartbeat.start();
    // Rows may have changed while there was no connection.
    if (reconnected)
        requestRows();
}

void RealtimeStream::beat()
{
    if (!_pendingHeartbeat.isEmpty()) {
        // The last heartbeat got no answer: the connection is dead.
        _pendingHeartbeat.clear();
        _socket->abort();
        return;
    }
    sendFrame(QStringLiteral("heartbeat"), Json::object(), QStringLiteral("phoenix"));
    // sendFrame has just raised _ref, so it now holds this heartbeat's number.
    _pendingHeartbeat = QString::number(_ref);
}

void RealtimeStream::onSocketError()
{
    // A refused handshake on a connection the server keeps alive ends in an error
    // and no disconnect: the attempt is over either way.
    if (_socket->state() != QAbstractSocket::ConnectedState)
        giveUpConnection();
}

void RealtimeStream::giveUpConnection()
{
    if (_cancelled)
        return;
    // abort() may report the disconnect itself, which plans the next attempt.
    _socket->abort();
    // Needed when abort() reports nothing. If it did report, the reconnect timer is already
    // running and this second call plans nothing more.
    onDisconnected();
}

void RealtimeStream::onDisconnected()
{
    _heartbeat.stop();
    _joinHeld.stop();
    _handshakeLimit.stop();
    _joinFrameRef.clear();
    // A heartbeat left pending from the old connection would make the first beat on the new one
    // abort it.
    _pendingHeartbeat.clear();
    // One attempt ends once, however many of error, time limit and disconnect say so.
    if (_cancelled || _reconnect.isActive())
        return;
    // Past the end of the list the last delay repeats: with three entries, attempts 0, 1, 2 and 3
    // use entries 0, 1, 2 and 2. An empty list gives one second each time.
    const int delay = _reconnectDelays.isEmpty()
        ? 1000
        : _reconnectDelays.value(std::min<int>(_attempt, _reconnectDelays.size() - 1));
    ++_attempt;
    _reconnect.start(delay);
}

namespace {

// The fields of a server frame that the stream reads, each checked for its type.
struct Frame {
    QString topic;
    QString event;
    std::optional<QString> ref;
    Json payload; // an object, or null
};

// A frame is an object whose "topic" and "event" are strings, whose "ref" is a string
// or null and whose "payload", when present, is an object with a string "status" when
// it has one. Anything else is nothing: a malformed frame is dropped.
std::optional<Frame> readFrame(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::optional<Json> parsed = parseJsonBody(utf8);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    Frame frame;
    const std::optional<QString> topic = jsonString(*parsed, "topic");
    const std::optional<QString> event = jsonString(*parsed, "event");
    if (!topic || !event)
        return std::nullopt;
    frame.topic = *topic;
    frame.event = *event;
    if (const auto ref = parsed->find("ref"); ref != parsed->end() && !ref->is_null()) {
        if (!ref->is_string())
            return std::nullopt;
        frame.ref = fromUtf8(ref->get_ref<const std::string&>());
    }
    if (const auto payload = parsed->find("payload"); payload != parsed->end() && !payload->is_null()) {
        if (!payload->is_object())
            return std::nullopt;
        // A status of another type rejects the whole frame, so handleFrame sees either a string or
        // none.
        if (payload->contains("status") && !jsonString(*payload, "status"))
            return std::nullopt;
        frame.payload = std::move(*payload);
    }
    return frame;
}

} // namespace

void RealtimeStream::onMessage(const QString& text)
{
    // A socket slot: nothing may leave it.
    try {
        const std::optional<Frame> frame = readFrame(text);
        if (frame)
            handleFrame(frame->topic, frame->event, frame->ref, frame->payload);
    } catch (...) {
        // A frame that cannot be acted on is dropped like a malformed one.
    }
}

void RealtimeStream::handleFrame(
    const QString& frameTopic, const QString& event, const std::optional<QString>& ref, const Json& payload)
{
    // Heartbeat answers come on their own topic, so they are handled before the comparison with
    // the stream's topic. The ref must match, so a late answer to an earlier heartbeat does not
    // count.
    if (frameTopic == QLatin1String("phoenix")) {
        if (event == QLatin1String("phx_reply") && ref && *ref == _pendingHeartbeat)
            _pendingHeartbeat.clear();
        return;
    }
    if (frameTopic != topic())
        return;
    if (event == QLatin1String("postgres_changes") || event == QLatin1String("INSERT")
        || event == QLatin1String("UPDATE") || event == QLatin1String("DELETE")) {
        // The frame's own data is not used: reading again lets the backend apply the filter, order
        // and limit.
        requestRows();
    } else if (event == QLatin1String("phx_reply")) {
        const std::optional<QString> status = jsonString(payload, "status");
        // Other frames on this topic can be answered with ok too; only the answer to the current
        // join starts the hold time.
        if (ref && *ref == _joinFrameRef && status == QStringLiteral("ok"))
            _joinHeld.start();
        if (status == QStringLiteral("error")) {
            const Json& response = payload.contains("response") ? payload["response"] : Json();
            emit failed(jsonString(response, "reason")
                            .value_or(QStringLiteral("The realtime channel refused the subscription")));
        }
    } else if (event == QLatin1String("phx_error") || event == QLatin1String("phx_close")) {
        // The channel ended on the server: start over with a new connection.
        _socket->abort();
    }
}

// An empty frameTopic means the stream's own topic. Each call takes a new ref, and a caller that
// waits for the answer reads _ref straight afterwards.
void RealtimeStream::sendFrame(const QString& event, const Json& payload, const QString& frameTopic)
{
    const Json frame = { { "topic", toUtf8(frameTopic.isEmpty() ? topic() : frameTopic) },
        { "event", toUtf8(event) }, { "payload", payload }, { "ref", toUtf8(QString::number(++_ref)) },
        { "join_ref", toUtf8(_joinRef) } };
    _socket->sendTextMessage(fromUtf8(frame.dump()));
}

// Requests made during a read collapse into one: five changes arriving meanwhile cause a single
// further read, which starts after the current one ends and so sees them all.
void RealtimeStream::requestRows()
{
    if (_cancelled)
        return;
    if (_fetching) {
        _fetchAgain = true;
        return;
    }
    fetchRows();
}

void RealtimeStream::fetchRows()
{
    _fetching = true;
    _fetchAgain = false;
    QPointer<RealtimeStream> self(this);
    readRowsInto(self, _client, _query, [this](const Json* rows, const QString& error) {
        // Cleared before the signals go out, so a slot that asks for rows can start a read at
        // once.
        _fetching = false;
        if (_cancelled)
            return;
        // An answer that is not an array is passed on as an empty list, so listeners always get an
        // array.
        if (rows)
            emit rowsChanged(rows->is_array() ? *rows : Json::array());
        else
            emit failed(error);
        // This also runs after a failed read, but a failure alone causes no retry; the next change
        // or reconnect does.
        if (_fetchAgain)
            fetchRows();
    });
}

} // namespace platform::backend
