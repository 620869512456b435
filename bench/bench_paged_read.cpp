// A whole-table read of 100,000 rows in 101 pages of 1,000 (the last one empty) from a
// server on the loopback interface: the program's paged reader (backend client,
// network transport, JSON rows) paired with a curl-like raw read of the same pages
// (one kept-alive socket, each body read into memory as bytes). "first_ms" is the
// program's first read of the process, before its heap has grown; "rows_mib" what
// the read rows hold in memory; "cpu_ratio" the median ratio of the process CPU time
// spent on each side (the server's threads left out).
//
// BM_PagedRead/N reads N rows (1k to 1M) through the program's compact rows
// (fetchAllTable over readTable) against the fast-client floor: the same pages on one
// kept-alive socket, each parsed with simdjson On-Demand into typed rows. Beside them
// the JSON rows (fetchAllRows) and the raw read. The growth exponent of each is printed
// at the end.
//
// QUILLORA_BENCH_FIRST=json|table runs only the first read of the process and two more
// (100k rows, or QUILLORA_BENCH_ROWS) and prints them: run it as a process of its own.

#include "app/utils/paged_query.h"
#include "app/utils/row_table.h"
#include "bench/bench_pair.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/session_store.h"
#include "platform/backend/table_read.h"
#include "platform/http/network_transport.h"

// As the system's simdjson library was built.
#ifndef SIMDJSON_THREADS_ENABLED
#define SIMDJSON_THREADS_ENABLED 1
#endif
#include <simdjson.h>

#include <QCoreApplication>
#include <qcorotask.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPages = 100;
constexpr int kPageRows = 1000;
constexpr int kMostPages = 1000;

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
    if (page >= kMostPages)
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
        setPages(kPages);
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
    // Serves `pages` pages of rows (then empty ones); made once, kept for later sizes.
    void setPages(int pages)
    {
        std::lock_guard lock(_made);
        while (int(_bodies.size()) < pages)
            _bodies.push_back(pageBody(int(_bodies.size())));
        _pages = pages;
    }
    std::size_t bytes() const
    {
        std::size_t n = 2;
        for (int p = 0; p < _pages; ++p)
            n += _bodies[std::size_t(p)].size();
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
            const int page = offset / kPageRows;
            const std::string& body = page < _pages.load() ? _bodies[std::size_t(page)] : _empty;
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
    const std::string _empty = "[]";
    std::atomic<int> _pages { 0 };
    std::mutex _made;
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

// The program's read into compact rows: every page through the same paged reader.
std::size_t programTableRead(platform::backend::BackendClient& db, app::RowTable* keep = nullptr)
{
    app::RowTable rows = QCoro::waitFor(app::fetchAllTable([&db](int first, int last) {
        return platform::backend::readTable(db, db.from(QStringLiteral("sales")).select(QStringLiteral("*")).range(first, last));
    }));
    const std::size_t n = rows.size();
    if (keep)
        *keep = std::move(rows);
    return n;
}

// What curl does with the same pages: one connection, each body read into memory and
// handed to `take` (in a buffer with simdjson's padding behind its end).
template <typename Take> std::size_t readPages(int port, Take&& take)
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
        body.reserve(length + simdjson::SIMDJSON_PADDING);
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
        take(body);
        if (length <= 2)
            break;
    }
    close(fd);
    return total;
}

// With `parse`, each body is also parsed into JSON values as a plain parse makes them: a
// read that must hand on rows can go no faster than that.
std::size_t rawRead(int port, bool parse = false)
{
    return readPages(port, [parse](const std::string& body) {
        if (parse) {
            app::Json rows = app::Json::parse(body);
            benchmark::DoNotOptimize(rows);
        }
    });
}

// A row of the sales table as a client built for it holds it.
struct SaleRow {
    std::string id, tenantId, branchId, date, status, createdAt;
    std::optional<std::string> notes;
    double amount = 0, cash = 0, card = 0, discount = 0;
    std::int64_t covers = 0;
};

// The fast client: the same pages on one kept-alive socket, each parsed with simdjson
// On-Demand (one parser kept) into typed rows, all kept in one list.
std::size_t fastClientRead(int port, std::vector<SaleRow>& rows)
{
    static simdjson::ondemand::parser parser;
    rows.clear();
    readPages(port, [&rows](const std::string& body) {
        simdjson::ondemand::document doc
            = parser.iterate(body.data(), body.size(), body.capacity()).value();
        for (simdjson::ondemand::object o : doc.get_array()) {
            SaleRow& r = rows.emplace_back();
            for (simdjson::ondemand::field f : o) {
                const std::string_view key = f.unescaped_key().value();
                simdjson::ondemand::value v = f.value();
                if (key == "id")
                    r.id = std::string_view(v.get_string());
                else if (key == "tenant_id")
                    r.tenantId = std::string_view(v.get_string());
                else if (key == "branch_id")
                    r.branchId = std::string_view(v.get_string());
                else if (key == "date")
                    r.date = std::string_view(v.get_string());
                else if (key == "amount")
                    r.amount = double(v.get_double());
                else if (key == "covers")
                    r.covers = std::int64_t(v.get_int64());
                else if (key == "status")
                    r.status = std::string_view(v.get_string());
                else if (key == "cash")
                    r.cash = double(v.get_double());
                else if (key == "card")
                    r.card = double(v.get_double());
                else if (key == "discount")
                    r.discount = double(v.get_double());
                else if (key == "notes") {
                    if (!v.is_null())
                        r.notes = std::string(std::string_view(v.get_string()));
                } else if (key == "created_at")
                    r.createdAt = std::string_view(v.get_string());
            }
        }
    });
    return rows.size();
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
    s.setPages(kPages);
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
    s.setPages(kPages);
    platform::backend::BackendClient& db = benchClient();
    quillora_bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(programRead(db)); },
        [&] { benchmark::DoNotOptimize(rawRead(s.port(), true)); });
}
BENCHMARK(BM_PagedReadVsRawReadAndParse)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

// Medians of BM_PagedRead by rows, for the growth exponents.
quillora_bench::Growth& growth()
{
    static quillora_bench::Growth g { { "ours", "floor", "json", "raw" }, {} };
    return g;
}

void BM_PagedRead(benchmark::State& state)
{
    const int rows = int(state.range(0));
    PageServer& s = server();
    s.setPages(rows / kPageRows);
    platform::backend::BackendClient& db = benchClient();
    std::vector<double> table, floor, json, raw, ratios, jsonRatios, tableCpu, floorCpu, cpuRatios;
    std::vector<SaleRow> typed;
    std::size_t got = 0;
    int turn = 0;
    for (auto _ : state) {
        // Each side goes first in turn, so none always finds the caches warm.
        // CPU time of the process, the server's threads left out: steadier than the clock
        // on a busy machine.
        double t = 0, f = 0, j = 0, r = 0, tc = 0, fc = 0;
        const auto cpuOf = [&s](double& cpu, auto&& f) {
            const double c0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID), s0 = s.cpu();
            const double wall = quillora_bench::secondsOf(f);
            cpu = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - c0) - (s.cpu() - s0);
            return wall;
        };
        const auto runTable = [&] { t = cpuOf(tc, [&] { got = programTableRead(db); }); };
        const auto runFloor = [&] { f = cpuOf(fc, [&] { fastClientRead(s.port(), typed); }); };
        const auto runJson = [&] { j = quillora_bench::secondsOf([&] { benchmark::DoNotOptimize(programRead(db)); }); };
        const auto runRaw = [&] { r = quillora_bench::secondsOf([&] { benchmark::DoNotOptimize(rawRead(s.port())); }); };
        switch (turn++ % 4) {
        case 0: runTable(); runFloor(); runJson(); runRaw(); break;
        case 1: runFloor(); runJson(); runRaw(); runTable(); break;
        case 2: runJson(); runRaw(); runTable(); runFloor(); break;
        default: runRaw(); runTable(); runFloor(); runJson(); break;
        }
        state.SetIterationTime(t);
        table.push_back(t);
        floor.push_back(f);
        json.push_back(j);
        raw.push_back(r);
        ratios.push_back(f > 0 ? t / f : 0);
        jsonRatios.push_back(f > 0 ? j / f : 0);
        tableCpu.push_back(tc);
        floorCpu.push_back(fc);
        cpuRatios.push_back(fc > 0 ? tc / fc : 0);
        typed = {};
    }
    if (got != std::size_t(rows))
        state.SkipWithError("the read brought the wrong number of rows");
    using quillora_bench::median;
    state.counters["ours_ms"] = median(table) * 1e3;
    state.counters["ref_ms"] = median(floor) * 1e3;
    state.counters["ratio"] = median(ratios);
    state.counters["json_ms"] = median(json) * 1e3;
    state.counters["json_ratio"] = median(jsonRatios);
    state.counters["raw_ms"] = median(raw) * 1e3;
    state.counters["ours_cpu_ms"] = median(tableCpu) * 1e3;
    state.counters["ref_cpu_ms"] = median(floorCpu) * 1e3;
    state.counters["cpu_ratio"] = median(cpuRatios);
    growth().medians[rows] = { median(table), median(floor), median(json), median(raw) };
}
BENCHMARK(BM_PagedRead)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The first read of the process and the one after it, alone (QUILLORA_BENCH_FIRST).
int firstReads(const std::string& kind)
{
    PageServer& s = server();
    const char* rows = std::getenv("QUILLORA_BENCH_ROWS");
    const int pages = rows ? std::max(1, std::atoi(rows) / kPageRows) : kPages;
    s.setPages(pages);
    platform::backend::BackendClient& db = benchClient();
    std::vector<double> times;
    const double rss0 = rssMib();
    for (int i = 0; i < 3; ++i)
        times.push_back(quillora_bench::secondsOf([&] {
            if (kind == "table")
                benchmark::DoNotOptimize(programTableRead(db));
            else
                benchmark::DoNotOptimize(programRead(db));
        }));
    std::printf("%s rows, %d: first read %.1f ms, second %.1f ms, third %.1f ms; resident after %.1f MiB (+%.1f)\n",
        kind.c_str(), pages * kPageRows, times[0] * 1e3, times[1] * 1e3, times[2] * 1e3, rssMib(), rssMib() - rss0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* first = std::getenv("QUILLORA_BENCH_FIRST"))
        return firstReads(first);
    return quillora_bench::benchmarkMain(argc, argv, [] { growth().print("the paged read"); });
}
