#pragma once

// The demo backend behind a transport whose requests a test can spoil the way a real
// network now and then does: a chosen request is answered late, refused before the store
// sees it (an error answer), or stored with its answer lost on the way back (a time-out).

#include "tests/app/screens/home/demo_backend_fixture.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <qcorotimer.h>

namespace testsupport {

class DemoFaults final : public platform::http::HttpTransport {
public:
    enum class Fault {
        Delay, // answered after `delayMs`
        Refuse, // a 500 answer; the store never sees the request
        LoseAnswer, // the store takes the request; its answer never arrives
    };
    struct Rule {
        QByteArray method; // empty: any method
        QString path; // a part of the address path ("/rest/v1/payroll")
        Fault fault = Fault::Refuse;
        int delayMs = 0;
        int times = -1; // how many matching requests it spoils; -1 every one
        int after = 0; // how many matching requests it lets through first
    };

    DemoFaults()
        : _demo(std::make_shared<app::SwitchingHttpClient>(std::make_shared<UnreachableTransport>()))
    {
    }

    void add(Rule rule) { _rules.append(std::move(rule)); }
    void clear() { _rules.clear(); }
    // How many requests a rule has spoiled so far.
    int spoiled() const { return _spoiled; }

    QCoro::Task<platform::http::HttpResponse> send(platform::http::HttpRequest request) override
    {
        Rule* hit = nullptr;
        for (Rule& r : _rules)
            if (r.times != 0 && (r.method.isEmpty() || r.method == request.method)
                && request.url.path().contains(r.path)) {
                if (r.after > 0) {
                    --r.after;
                    continue;
                }
                hit = &r;
                break;
            }
        if (!hit)
            co_return co_await _demo->send(std::move(request));
        if (hit->times > 0)
            --hit->times;
        ++_spoiled;
        const Fault fault = hit->fault;
        const int delay = hit->delayMs;
        if (fault == Fault::Delay) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
            co_return co_await _demo->send(std::move(request));
        }
        if (fault == Fault::Refuse) {
            platform::http::HttpResponse r;
            r.status = 500;
            r.reasonPhrase = "Internal Server Error";
            r.headers.set("content-type", "application/json");
            r.body = R"({"code":"XX000","details":null,"hint":null,"message":"the write failed"})";
            co_return r;
        }
        co_await _demo->send(std::move(request));
        throw platform::http::NetworkError(QStringLiteral("Operation timed out"));
    }
    void close() override { }

private:
    std::shared_ptr<platform::http::HttpTransport> _demo;
    QList<Rule> _rules;
    int _spoiled = 0;
};

// The demo backend as useDemoBackend() sets it up, reached through a DemoFaults.
inline std::shared_ptr<DemoFaults> useFaultyDemoBackend()
{
    useDemoBackend();
    auto faults = std::make_shared<DemoFaults>();
    platform::backend::BackendConfig config;
    config.baseUrl = QUrl(QStringLiteral("https://demo.invalid"));
    config.publicKey = QStringLiteral("public-key");
    platform::backend::BackendClient::initialize(config, faults);
    return faults;
}

} // namespace testsupport
