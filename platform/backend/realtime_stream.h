#pragma once

#include "platform/core/json.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class QWebSocket;

namespace platform::backend {

class BackendClient;

// What a realtime stream watches: the rows of one table that match one equality
// filter, in one order, at most `limit` rows (0: no limit).
struct RealtimeQuery {
    QString table;
    QString primaryKey = QStringLiteral("id");
    QString filterColumn; // empty: every row
    QString filterValue;
    QString orderColumn; // empty: the table's own order
    bool ascending = false;
    int limit = 0;
    QString schema = QStringLiteral("public");
};

// A live list of a table's matching rows. It reads the current rows by a REST select
// and emits them; it joins the table's change channel over the realtime websocket
// (a Phoenix channel at /realtime/v1/websocket) and after every change event reads and
// emits the whole list again. It keeps the connection alive with heartbeats and,
// when the connection drops or a heartbeat goes unanswered until the next one,
// reconnects with a growing delay and reads the list again. The delay goes back to
// its first step only once a join has held for a while, so a server that accepts each
// connection and drops it at once is retried ever more slowly, not every second. A
// refused or failed handshake (the socket's error, which on a kept-alive connection
// comes without a disconnect) and a handshake that is not done within its time limit
// take the same back-off.
// The join carries the access token and is never logged. Stops on cancel() or
// destruction.
class RealtimeStream : public QObject {
    Q_OBJECT
public:
    RealtimeStream(BackendClient* client, RealtimeQuery query, QObject* parent = nullptr);
    ~RealtimeStream() override;

    void cancel();
    bool isCancelled() const { return _cancelled; }
    const RealtimeQuery& query() const { return _query; }

    // Tuning (tests): heartbeat interval and the reconnect delays, last one repeating.
    void setHeartbeatInterval(int ms);
    void setReconnectDelays(QList<int> ms) { _reconnectDelays = std::move(ms); }
    // How long an accepted join must stay up before the reconnect delay starts over.
    void setJoinHoldTime(int ms) { _joinHeld.setInterval(ms); }
    // How long the websocket handshake may take before the attempt is given up.
    void setHandshakeTimeLimit(int ms) { _handshakeLimit.setInterval(ms); }

signals:
    void rowsChanged(const platform::Json& rows);
    // A failed read or a refused join; the stream goes on.
    void failed(const QString& message);

private:
    void connectSocket();
    void onConnected();
    void onDisconnected();
    void onSocketError();
    // Ends this connection attempt (when it is not ended yet) and plans the next one.
    void giveUpConnection();
    void onMessage(const QString& text);
    void handleFrame(const QString& frameTopic, const QString& event, const std::optional<QString>& ref,
        const Json& payload);
    void sendFrame(const QString& event, const Json& payload, const QString& topic = {});
    void beat();
    void requestRows();
    void fetchRows();
    QString topic() const;

    BackendClient* _client;
    RealtimeQuery _query;
    QWebSocket* _socket;
    QTimer _heartbeat;
    QTimer _reconnect;
    QTimer _joinHeld; // runs from an accepted join; when it fires, the delay starts over
    QTimer _handshakeLimit; // runs from open() until connected
    QList<int> _reconnectDelays { 1000, 2000, 5000, 10000, 30000 };
    int _attempt = 0;
    int _ref = 0;
    QString _joinRef;
    QString _joinFrameRef; // ref of the join frame, whose reply accepts or refuses it
    QString _pendingHeartbeat; // ref of a heartbeat not yet answered
    bool _cancelled = false;
    bool _connectedBefore = false;
    bool _fetching = false;
    bool _fetchAgain = false;
};

} // namespace platform::backend
