#pragma once

// The one HTTP client of the application. It wraps the network transport and makes
// three decisions per request: a write during a View-As preview is refused with 403
// (in real and demo mode alike); in real mode everything else goes to the network; in
// demo mode table, RPC, storage and edge-function requests are answered from the
// in-memory demo store, while auth traffic still goes to the network.

#include "app/utils/json.h"
#include "platform/http/http_transport.h"

#include <memory>

namespace app {

class SwitchingHttpClient final : public platform::http::HttpTransport {
public:
    explicit SwitchingHttpClient(std::shared_ptr<platform::http::HttpTransport> inner);

    QCoro::Task<platform::http::HttpResponse> send(platform::http::HttpRequest request) override;
    void close() override;

    // The local answer to a demo request whose path lies under "/rest/v1/",
    // "/storage/v1/" or "/functions/v1/"; synchronous, never throws. A refused request
    // answers the backend's error status and body; a function the demo does not
    // answer gives 404 with "Not available in demo mode".
    static platform::http::HttpResponse demoAnswer(const platform::http::HttpRequest& request);
    // The answer to a write refused during a preview.
    static platform::http::HttpResponse refusal();

private:
    // A local answer: status, "content-type" JSON and the extra headers, the value's
    // JSON text as body (empty when the value is null).
    static platform::http::HttpResponse _json(
        const Json& value, int status = 200, const platform::http::Headers& extraHeaders = {});
    // The same with the JSON text already written.
    static platform::http::HttpResponse _jsonText(
        const QByteArray& body, int status, const platform::http::Headers& extraHeaders = {});

    const std::shared_ptr<platform::http::HttpTransport> _inner;
};

} // namespace app
