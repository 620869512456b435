#pragma once

#include "platform/http/http_transport.h"

#include <QPointer>
#include <QSet>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform::http {

class WriteExchange;

// The transport over the network: QNetworkAccessManager with TLS peer verification
// always on, a per-call timeout, multipart form bodies. A call that gets no answer
// throws NetworkError carrying Qt's own wording ("Connection refused", "Host x not
// found", ...); a call that outlives its timeout throws NetworkError("Operation timed
// out"). An HTTP error status is an ordinary response. Reads go through Qt's
// network access manager; a write goes through a one-shot exchange of its own
// (write_exchange.h), because Qt's HTTP channel sends a request again when its
// connection closes early. Nothing here sends a write twice and nothing here logs a
// request or its headers.
class NetworkTransport final : public HttpTransport {
public:
    NetworkTransport();
    ~NetworkTransport() override;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    void close() override;

private:
    QCoro::Task<HttpResponse> sendWrite(HttpRequest request);

    QNetworkAccessManager* _manager;
    QSet<QNetworkReply*> _inFlight;
    QSet<WriteExchange*> _writes;
    bool _closed = false;
};

} // namespace platform::http
