#pragma once

// Points the process-wide backend client at the demo store, as demo mode does, so that
// screens load from the seeded sample group. The network behind it is never reached.

#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/demo/switching_http_client.h"
#include "platform/backend/backend_client.h"
#include "platform/http/http_transport.h"

#include <exception>
#include <functional>

namespace testsupport {

class UnreachableTransport final : public platform::http::HttpTransport {
public:
    QCoro::Task<platform::http::HttpResponse> send(platform::http::HttpRequest) override
    {
        throw platform::http::NetworkError(QStringLiteral("offline in tests"));
        co_return {};
    }
    void close() override { }
};

// Hears every request a test's screens send and how it ended: the answer's status, or 0
// with the failure's text when no answer came.
using RequestObserver = std::function<void(const platform::http::HttpRequest&, int status, const QString& failure)>;

class ObservedTransport final : public platform::http::HttpTransport {
public:
    ObservedTransport(std::shared_ptr<platform::http::HttpTransport> inner, RequestObserver observer)
        : _inner(std::move(inner))
        , _observer(std::move(observer))
    {
    }
    QCoro::Task<platform::http::HttpResponse> send(platform::http::HttpRequest request) override
    {
        const platform::http::HttpRequest copy = request;
        std::exception_ptr failure;
        QString why;
        try {
            platform::http::HttpResponse r = co_await _inner->send(std::move(request));
            _observer(copy, r.status, QString());
            co_return r;
        } catch (const std::exception& e) {
            failure = std::current_exception();
            why = QString::fromUtf8(e.what());
        }
        _observer(copy, 0, why);
        std::rethrow_exception(failure);
        co_return {};
    }
    void close() override { _inner->close(); }

private:
    std::shared_ptr<platform::http::HttpTransport> _inner;
    RequestObserver _observer;
};

// `observer`, when given, hears every request (see RequestObserver).
inline void useDemoBackend(RequestObserver observer = {})
{
    app::AppConfig::mode = app::AppMode::demo;
    app::DemoStore::drop();
    platform::backend::BackendConfig config;
    config.baseUrl = QUrl(QStringLiteral("https://demo.invalid"));
    config.publicKey = QStringLiteral("public-key");
    std::shared_ptr<platform::http::HttpTransport> transport
        = std::make_shared<app::SwitchingHttpClient>(std::make_shared<UnreachableTransport>());
    if (observer)
        transport = std::make_shared<ObservedTransport>(transport, std::move(observer));
    platform::backend::BackendClient::initialize(config, transport);
}

inline void leaveDemoBackend()
{
    app::AppConfig::mode = app::AppMode::real;
}

} // namespace testsupport
