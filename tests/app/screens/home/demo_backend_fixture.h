#pragma once

// Points the process-wide backend client at the demo store, as demo mode does, so that
// screens load from the seeded sample group. The network behind it is never reached.

#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/demo/switching_http_client.h"
#include "platform/backend/backend_client.h"
#include "platform/http/http_transport.h"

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

inline void useDemoBackend()
{
    app::AppConfig::mode = app::AppMode::demo;
    app::DemoStore::drop();
    platform::backend::BackendConfig config;
    config.baseUrl = QUrl(QStringLiteral("https://demo.invalid"));
    config.publicKey = QStringLiteral("public-key");
    platform::backend::BackendClient::initialize(config,
        std::make_shared<app::SwitchingHttpClient>(std::make_shared<UnreachableTransport>()));
}

inline void leaveDemoBackend()
{
    app::AppConfig::mode = app::AppMode::real;
}

} // namespace testsupport
