// A whole-table read of 100,000 rows in 101 pages of 1,000 (the last one empty) from a
// server on the loopback interface: the program's paged reader (backend client,
// network transport, JSON rows) paired with a curl-like raw read of the same pages
// (one kept-alive socket, each body read into memory as bytes). "first_ms" is the
// program's first read of the process, before its heap has grown; "rows_mib" what
// the read rows hold in memory; "cpu_ratio" the median ratio of the process CPU time
// spent on each side (the server's threads left out).

#include "app/utils/paged_query.h"
#include "bench/bench_pair.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/session_store.h"
#include "platform/http/network_transport.h"

#include <QCoreApplication>
#include <qcorotask.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPages = 100;
constexpr int kPageRows = 1000;

double cpuSeconds(clockid_t clock)
{
    timespec t {};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double rssMib()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A page of sales rows as the REST layer answers them.
std::string pageBody(int page)
{
    if (page >= kPages)
        return "[]";
    std::string out = "[";
    char row[512];
    for (int i = 0; i < kPageRows; ++i) {
        const int n = page * kPageRows + i;
        std::snprintf(row, sizeof row,
            "%s{\"id\":\"de3aaaaa-0000-0000-0000-%012d\",\"tenant_id\":\"7c1e8a52-5b7f-4a35-9d1e-2f4a6b8c0d11\","
            "\"branch_id\":\"b%d\",\"date\":\"2025-%02d-%02d\",\"amount\":%d.%02d,\"covers\":%d,"
            "\"status\":\"%s\",\"cash\":%d.5,\"card\":%d,\"discount\":%d,\"notes\":%s,"
            "\"created_at\":\"2025-%02d-%02dT%02d:%02d:00.000Z\"}",
            i ? "," : "", n, n % 9, 1 + n % 12, 1 + n % 28, (n * 7919) % 50000, n % 100, n % 90,
            n % 5 ? "closed" : "void", (n * 31) % 9000, (n * 17) % 7000, n % 40,
            n % 3 ? "null" : "\"Private dinner, table 12\"", 1 + n % 12, 1 + n % 28, n % 24, n % 60);
        out += row;
    }
    return out + "]";
}

// A minimal HTTP/1.1 server on 127.0.0.1: keeps connections alive and answers each GET
// with the page its "offset" names. Each connection has a thread of its own.
class PageServer {
public:
    PageServer()
    {
        for (int p = 0; p <= kPages; ++p)
            _bodies.push_back(pageBody(p));
        _listener = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(_listener, 16);
        socklen_t len = sizeof addr;
        getsockname(_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
        std::thread([this] {
            for (;;) {
                const int client = accept(_listener, nullptr, nullptr);
                if (client < 0)
                    return;
                std::thread([this, client] { serve(client); }).detach();
            }
        }).detach();
    }
    int port() const { return _port; }
    std::size_t bytes() const
    {
        std::size_t n = 0;
        for (const auto& b : _bodies)
            n += b.size();
        return n;
    }
    // CPU time the server's threads have spent answering.
    double cpu() const { return _cpuNanos.load() / 1e9; }

private:
    void serve(int client)
    {
        int yes = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        std::string in;
        char buf[8192];
        for (;;) {
            std::size_t end;
            while ((end = in.find("\r\n\r\n")) == std::string::npos) {
                const ssize_t got = read(client, buf, sizeof buf);
                if (got <= 0) {
                    close(client);
                    return;
                }
                in.append(buf, std::size_t(got));
            }
            const double start = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            const std::string head = in.substr(0, end);
            in.erase(0, end + 4);
            int offset = 0;
            if (const std::size_t at = head.find("offset="); at != std::string::npos)
                offset = std::atoi(head.c_str() + at + 7);
            const std::string& body = _bodies[std::size_t(std::min(offset / kPageRows, kPages))];
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n"
                                      "Content-Length: "
                + std::to_string(body.size()) + "\r\n\r\n";
            writeAll(client, reply.data(), reply.size());
            writeAll(client, body.data(), body.size());
            _cpuNanos += static_cast<long long>((cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start) * 1e9);
        }
    }
    static void writeAll(int fd, const char* data, std::size_t size)
    {
        while (size > 0) {
            const ssize_t put = write(fd, data, size);
            if (put <= 0)
                return;
            data += put;
            size -= std::size_t(put);
        }
    }

    std::vector<std::string> _bodies;
    int _listener = -1;
    int _port = 0;
    std::atomic<long long> _cpuNanos { 0 };
};

PageServer& server()
{
    static PageServer s;
    return s;
}

class NoSessionStore final : public platform::backend::SessionStore {
public:
    QCoro::Task<std::optional<QByteArray>> load() override { co_return std::nullopt; }
    QCoro::Task<> save(QByteArray) override { co_return; }
    QCoro::Task<> clear() override { co_return; }
};

QCoreApplication& benchApp()
{
    static int argc = 1;
    static char name[] = "bench_paged_read";
    static char* argv[] = { name, nullptr };
    // Never destroyed: a static one would go after Qt's own globals at exit and crash there.
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// The program's read: every page through the one paged reader.
std::size_t programRead(platform::backend::BackendClient& db, app::Rows* keep = nullptr)
{
    app::Rows rows = QCoro::waitFor(app::fetchAllRows([&db](int first, int last) {
        return db.from(QStringLiteral("sales")).select(QStringLiteral("*")).range(first, last).execute();
    }));
    const std::size_t n = rows.size();
    if (keep)
        *keep = std::move(rows);
    return n;
}

// What curl does with the same pages: one connection, each body read into memory.
// With `parse`, each body is also parsed into JSON values as a plain parse makes them: a
// read that must hand on rows can go no faster than that.
std::size_t rawRead(int port, bool parse = false)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(std::uint16_t(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        std::abort();
    std::size_t total = 0;
    std::string in;
    std::vector<char> buf(1 << 16);
    for (int first = 0;; first += kPageRows) {
        const std::string request = "GET /rest/v1/sales?select=*&offset=" + std::to_string(first)
            + "&limit=1000 HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n";
        if (write(fd, request.data(), request.size()) != ssize_t(request.size()))
            std::abort();
        std::size_t end;
        while ((end = in.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t got = read(fd, buf.data(), buf.size());
            if (got <= 0)
                std::abort();
            in.append(buf.data(), std::size_t(got));
        }
        const std::size_t at = in.find("Content-Length: ");
        const std::size_t length = std::strtoull(in.c_str() + at + 16, nullptr, 10);
        std::string body = in.substr(end + 4);
        body.reserve(length);
        while (body.size() < length) {
            const ssize_t got = read(fd, buf.data(), buf.size());
            if (got <= 0)
                std::abort();
            body.append(buf.data(), std::size_t(got));
        }
        in = body.substr(length);
        body.resize(length);
        total += body.size();
        benchmark::DoNotOptimize(body.data());
        if (parse) {
            app::Json rows = app::Json::parse(body);
            benchmark::DoNotOptimize(rows);
        }
        if (length <= 2)
            break;
    }
    close(fd);
    return total;
}

// The program's backend client, pointed at the page server; made once, never destroyed
// (as the application).
platform::backend::BackendClient& benchClient()
{
    benchApp();
    static auto* db = [] {
        platform::backend::BackendConfig config;
        config.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server().port()));
        config.publicKey = QStringLiteral("public-key");
        return new platform::backend::BackendClient(config, std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<NoSessionStore>());
    }();
    return *db;
}

void BM_PagedReadVsRawRead(benchmark::State& state)
{
    PageServer& s = server();
    platform::backend::BackendClient& db = benchClient();

    // The first read of the process, alone, with what its rows hold.
    const double rssBefore = rssMib();
    app::Rows kept;
    const double first = quillora_bench::secondsOf([&] { programRead(db, &kept); });
    const double held = rssMib() - rssBefore;
    if (kept.size() != std::size_t(kPages * kPageRows))
        state.SkipWithError("the read brought the wrong number of rows");
    kept = {};

    std::vector<double> oursCpu, rawCpu;
    std::size_t rows = 0;
    const auto cpuOf = [&s](auto&& f) {
        const double c0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID), s0 = s.cpu();
        f();
        return (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - c0) - (s.cpu() - s0);
    };
    quillora_bench::runPaired(
        state, [&] { oursCpu.push_back(cpuOf([&] { rows = programRead(db); })); },
        [&] { rawCpu.push_back(cpuOf([&] { benchmark::DoNotOptimize(rawRead(s.port())); })); });
    std::vector<double> cpuRatios;
    for (std::size_t i = 0; i < oursCpu.size() && i < rawCpu.size(); ++i)
        cpuRatios.push_back(rawCpu[i] > 0 ? oursCpu[i] / rawCpu[i] : 0);
    state.counters["first_ms"] = first * 1e3;
    state.counters["rows_mib"] = held;
    state.counters["cpu_ratio"] = quillora_bench::median(cpuRatios);
    state.counters["page_mib"] = double(s.bytes()) / (1024.0 * 1024.0);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_PagedReadVsRawRead)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same read against the floor of any reader that hands on rows: the raw read with a
// plain parse of each page into JSON values (no depth limit, no moving into one list).
void BM_PagedReadVsRawReadAndParse(benchmark::State& state)
{
    PageServer& s = server();
    platform::backend::BackendClient& db = benchClient();
    quillora_bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(programRead(db)); },
        [&] { benchmark::DoNotOptimize(rawRead(s.port(), true)); });
}
BENCHMARK(BM_PagedReadVsRawReadAndParse)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
