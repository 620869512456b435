// A filtered, ordered and sliced table read (with its count) over 1,000, 10,000,
// 100,000 and 1,000,000 rows: the demo store's REST emulation (a full scan without an index, as the
// demo backend works) paired with the same query on an in-memory SQLite table (also
// without an index); "ratio" is the median of demo time over SQLite time. The growth
// exponent of each side (time ~ rows^k) is printed at the end.

#include "app/demo/demo_rest.h"
#include "bench/bench_pair.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QUrl>
#include <cstdio>
#include <map>
#include <string>

namespace {

const char* const kBranches[] = {"b1", "b2", "b3"};

std::string benchDate(int i)
{
    char buf[16];
    // Days stop at 28 so that the date exists in every month. The sequence repeats after 12 * 28 =
    // 336 steps; 39 gives month 1 + 39 / 28 = 2 and day 1 + 39 % 28 = 12, so "2025-02-12".
    std::snprintf(buf, sizeof buf, "2025-%02d-%02d", 1 + (i / 28) % 12, 1 + i % 28);
    return buf;
}

double benchAmount(int i) { return static_cast<double>((i * 7919) % 5000) + 0.5 * (i % 2); }

app::DemoTables& benchTables(int size)
{
    // Filled once per size and kept for the whole run. References into a std::map stay valid when
    // other sizes are added, so the result can be held.
    static std::map<int, app::DemoTables> bySize;
    auto found = bySize.find(size);
    if (found != bySize.end())
        return found->second;
    app::DemoTables& t = bySize[size];
    {
        app::DemoTables& tables = t;
        app::Rows& rows = tables.ensure("sales");
        rows.reserve(static_cast<std::size_t>(size));
        // The step of 13 shares no factor with the 336 dates, so they come out of order and all
        // get used before one repeats. With 1,000 rows or more, dates recur, which gives the
        // second sort key, amount, ties to settle.
        for (int i = 0; i < size; ++i)
            rows.push_back(app::Json{{"id", i},
                                     {"branch_id", kBranches[i % 3]},
                                     {"date", benchDate(i * 13)},
                                     {"amount", benchAmount(i)},
                                     {"covers", i % 90},
                                     {"status", i % 5 == 0 ? "void" : "closed"},
                                     {"tenant_id", "demo"}});
    }
    return t;
}

sqlite3* benchDb(int size)
{
    static std::map<int, sqlite3*> bySize;
    // A reference to the map's own slot, null on first use; storing the handle at the end of the
    // block makes the next call reuse the filled database.
    sqlite3*& db = bySize[size];
    if (!db) {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        sqlite3_exec(d,
                     "CREATE TABLE sales(id INTEGER, branch_id TEXT, date TEXT, amount REAL, covers INTEGER,"
                     " status TEXT, tenant_id TEXT)",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(d, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(d, "INSERT INTO sales VALUES(?,?,?,?,?,?,?)", -1, &ins, nullptr);
        // The columns must get the same values as in benchTables, or the two queries would answer
        // over different data.
        for (int i = 0; i < size; ++i) {
            const std::string date = benchDate(i * 13);
            sqlite3_bind_int(ins, 1, i);
            sqlite3_bind_text(ins, 2, kBranches[i % 3], -1, SQLITE_STATIC);
            // date dies at the end of the pass, so SQLite takes a copy (SQLITE_TRANSIENT); the
            // string literals last as long as the program and are bound without one.
            sqlite3_bind_text(ins, 3, date.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(ins, 4, benchAmount(i));
            sqlite3_bind_int(ins, 5, i % 90);
            sqlite3_bind_text(ins, 6, i % 5 == 0 ? "void" : "closed", -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 7, "demo", -1, SQLITE_STATIC);
            sqlite3_step(ins);
            // A statement has to be reset before it can be bound and stepped again.
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr);
        db = d;
    }
    return db;
}

quillora_bench::Growth& growth()
{
    static quillora_bench::Growth g { { "demo", "sqlite" }, {} };
    return g;
}

// The same answer: the page of rows and the total count of matching rows.
void BM_DemoRestPageVsSqlite(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    app::DemoTables& t = benchTables(size);
    // Even 1,000 rows fill the page: 333 are in b2, 267 of them not void, and more than the 150
    // that offset and limit need pass the amount test.
    const QUrl url(QStringLiteral("https://x.invalid/rest/v1/sales?select=id,date,amount"
                                  "&branch_id=eq.b2&amount=gte.1000&status=neq.void"
                                  "&order=date.desc.nullslast,amount.asc&offset=100&limit=50"));
    sqlite3* db = benchDb(size);
    sqlite3_stmt* page = nullptr;
    sqlite3_stmt* count = nullptr;
    // Shared by both statements with numbered parameters, so one loop can bind them alike and the
    // count covers the rows the page is cut from.
    const char* where = " FROM sales WHERE branch_id = ?1 AND amount >= ?2 AND status <> ?3";
    sqlite3_prepare_v2(db, (std::string("SELECT id, date, amount") + where
                            + " ORDER BY date DESC, amount ASC LIMIT 50 OFFSET 100").c_str(),
                       -1, &page, nullptr);
    sqlite3_prepare_v2(db, (std::string("SELECT count(*)") + where).c_str(), -1, &count, nullptr);
    std::size_t demoRows = 0, sqliteRows = 0;
    quillora_bench::runPaired(
        state,
        [&] {
            const app::DemoAnswer a = app::DemoRest::rest("GET", url, {}, "sales", std::nullopt, t);
            demoRows = a.value.size();
            benchmark::DoNotOptimize(a);
        },
        [&] {
            for (sqlite3_stmt* s : {page, count}) {
                sqlite3_bind_text(s, 1, "b2", -1, SQLITE_STATIC);
                sqlite3_bind_double(s, 2, 1000);
                sqlite3_bind_text(s, 3, "void", -1, SQLITE_STATIC);
            }
            // Counted afresh on each pass, so the check after the runs sees one page and not a
            // sum.
            sqliteRows = 0;
            while (sqlite3_step(page) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_int(page, 0));
                benchmark::DoNotOptimize(sqlite3_column_text(page, 1));
                benchmark::DoNotOptimize(sqlite3_column_double(page, 2));
                ++sqliteRows;
            }
            sqlite3_step(count);
            benchmark::DoNotOptimize(sqlite3_column_int(count, 0));
            sqlite3_reset(page);
            sqlite3_reset(count);
        });
    sqlite3_finalize(page);
    sqlite3_finalize(count);
    if (demoRows != sqliteRows)
        state.SkipWithError("the two answers differ in size");
    state.counters["rows"] = static_cast<double>(demoRows);
    growth().medians[size] = { state.counters["ours_ms"], state.counters["ref_ms"] };
}
// Fewer passes as the tables grow, from 201 down to 9; the counts are odd, so a median has one
// middle sample. Manual time makes the library report the time set during the run rather than that
// of the loop.
BENCHMARK(BM_DemoRestPageVsSqlite)->Arg(1000)->Iterations(201)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoRestPageVsSqlite)->Arg(10000)->Iterations(51)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoRestPageVsSqlite)->Arg(100000)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoRestPageVsSqlite)->Arg(1000000)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Printed last, as the medians are filled in by the runs above.
    growth().print("a demo GET and its SQLite query");
    return 0;
}
