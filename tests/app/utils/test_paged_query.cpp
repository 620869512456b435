#include "app/utils/paged_query.h"
#include "app/utils/row_table.h"
#include "tests/support/test_registry.h"

#include "tests/support/wait_task.h"
#include <QTest>

#include <qcorotask.h>
#include <qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include <stdexcept>

using app::Json;

namespace {

using Ranges = QList<QPair<int, int>>;

// A table of `total` rows served `pageSize` at a time whatever range is asked for
// beyond it; records each requested range.
struct FakeTable {
    explicit FakeTable(int rows, int size = app::kFetchPageSize)
        : total(rows)
        , pageSize(size)
    {
    }
    int total = 0;
    int pageSize = app::kFetchPageSize;
    int failAtFirst = -1;
    bool honoursRange = false; // serves no row past the range's end
    QList<QPair<int, int>> asked;

    app::PageRoutine routine()
    {
        return [this](int first, int last) -> QCoro::Task<Json> {
            asked.append({ first, last });
            if (first == failAtFirst)
                throw std::runtime_error("page failed");
            Json page = Json::array();
            const int end
                = std::min(total, honoursRange ? std::min(first + pageSize, last + 1) : first + pageSize);
            for (int i = first; i < end; ++i)
                page.push_back(Json { { "n", i } });
            co_return page;
        };
    }
    // The same pages kept compactly.
    app::TablePageRoutine tableRoutine()
    {
        return [this](int first, int last) -> QCoro::Task<app::RowTable> {
            const Json page = co_await routine()(first, last);
            co_return app::RowTable::fromJson(page);
        };
    }
};

} // namespace

class TestPagedQuery : public QObject {
    Q_OBJECT
private slots:
    void pages_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("requests");
        QTest::newRow("0 rows") << 0 << 1;
        QTest::newRow("999 rows") << 999 << 1;
        QTest::newRow("1,000 rows") << 1000 << 2;
        QTest::newRow("1,001 rows") << 1001 << 2;
        QTest::newRow("2,000 rows") << 2000 << 3;
    }
    void pages()
    {
        QFETCH(int, total);
        QFETCH(int, requests);
        FakeTable table(total);
        const app::Rows rows = testsupport::waitTask(app::fetchAllRows(table.routine()));
        QCOMPARE(int(rows.size()), total);
        for (int i = 0; i < total; ++i)
            QCOMPARE(rows[size_t(i)]["n"], Json(i));
        QCOMPARE(table.asked.size(), requests);
        for (int i = 0; i < requests; ++i)
            QCOMPARE(table.asked[i], qMakePair(i * 1000, i * 1000 + 999));
    }

    // A bounded read asks only the rows still wanted and stops at the bound.
    void boundedReads_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("atMost");
        QTest::addColumn<int>("rows");
        QTest::addColumn<Ranges>("asked");
        QTest::newRow("bound inside the first page") << 5000 << 300 << 300 << Ranges { { 0, 299 } };
        QTest::newRow("bound on a page edge")
            << 5000 << 2000 << 2000 << Ranges { { 0, 999 }, { 1000, 1999 } };
        QTest::newRow("bound inside a later page")
            << 5000 << 2500 << 2500 << Ranges { { 0, 999 }, { 1000, 1999 }, { 2000, 2499 } };
        QTest::newRow("fewer rows than the bound")
            << 1200 << 5000 << 1200 << Ranges { { 0, 999 }, { 1000, 1999 } };
    }
    void boundedReads()
    {
        QFETCH(int, total);
        QFETCH(int, atMost);
        QFETCH(int, rows);
        QFETCH(Ranges, asked);
        FakeTable table(total);
        table.honoursRange = true;
        const app::Rows got = testsupport::waitTask(app::fetchAllRows(table.routine(), atMost));
        QCOMPARE(int(got.size()), rows);
        QCOMPARE(got.back()["n"], Json(rows - 1));
        QCOMPARE(table.asked, asked);
    }

    void largerServerPagesDoNotStopTheLoop()
    {
        FakeTable table(2500, 1200);
        const app::Rows rows = testsupport::waitTask(app::fetchAllRows(table.routine()));
        // The server answers 0-1199, 1000-2199, 2000-2499; the loop goes by multiples of
        // 1,000 and keeps no more rows of a page than it asked, so none comes twice.
        QCOMPARE(table.asked.size(), 3);
        QCOMPARE(table.asked[1].first, 1000);
        QCOMPARE(table.asked[2].first, 2000);
        QCOMPARE(int(rows.size()), 2500);
        for (int i = 0; i < 2500; ++i)
            QCOMPARE(rows[size_t(i)]["n"], Json(i));
    }

    // A server that ignores the range (and the backend's cap) cannot grow a bounded read
    // past its bound.
    void aServerIgnoringTheRangeKeepsTheBound()
    {
        FakeTable table(50000, 50000);
        const app::Rows rows = testsupport::waitTask(app::fetchAllRows(table.routine(), 200));
        QCOMPARE(int(rows.size()), 200);
        QCOMPARE(table.asked.size(), 1);
    }

    // Compact rows page as JSON rows do: the same ranges asked, the same rows kept, the
    // same bound, a failed page failing the read.
    void tablesPageAsRows_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("atMost");
        QTest::addColumn<bool>("honoursRange");
        QTest::addColumn<int>("failAtFirst");
        QTest::newRow("0 rows") << 0 << 1000 << app::kAllRows << false << -1;
        QTest::newRow("1,000 rows") << 1000 << 1000 << app::kAllRows << false << -1;
        QTest::newRow("2,500 rows") << 2500 << 1000 << app::kAllRows << false << -1;
        QTest::newRow("bound inside a later page") << 5000 << 1000 << 2500 << true << -1;
        QTest::newRow("larger server pages") << 2500 << 1200 << app::kAllRows << false << -1;
        QTest::newRow("a server ignoring the range") << 50000 << 50000 << 200 << false << -1;
        QTest::newRow("a failed page") << 3000 << 1000 << app::kAllRows << false << 1000;
    }
    void tablesPageAsRows()
    {
        QFETCH(int, total);
        QFETCH(int, pageSize);
        QFETCH(int, atMost);
        QFETCH(bool, honoursRange);
        QFETCH(int, failAtFirst);
        FakeTable plain(total, pageSize), compact(total, pageSize);
        plain.honoursRange = compact.honoursRange = honoursRange;
        plain.failAtFirst = compact.failAtFirst = failAtFirst;
        if (failAtFirst >= 0) {
            QVERIFY_THROWS_EXCEPTION(
                std::runtime_error, testsupport::waitTask(app::fetchAllTable(compact.tableRoutine(), atMost)));
            QVERIFY_THROWS_EXCEPTION(
                std::runtime_error, testsupport::waitTask(app::fetchAllRows(plain.routine(), atMost)));
        } else {
            const app::Rows rows = testsupport::waitTask(app::fetchAllRows(plain.routine(), atMost));
            const app::RowTable table = testsupport::waitTask(app::fetchAllTable(compact.tableRoutine(), atMost));
            QCOMPARE(Json(table.toJson()).dump(), Json(rows).dump());
        }
        // Compact rows ask each page while the one before it is read: the same ranges,
        // and at most the one page after the last, within the bound.
        Ranges expected = plain.asked;
        const int after = plain.asked.back().first + app::kFetchPageSize;
        if (after < atMost)
            expected.append({ after, after + std::min(app::kFetchPageSize, atMost - after) - 1 });
        QCOMPARE(compact.asked, expected);
    }

    // A page asked ahead finishes while the pages before it are still read (the later
    // the page, the sooner its answer): the pages are kept in their order, and the page
    // after a short or failed one is never kept, whatever it brings.
    void pagesAskedAhead_data()
    {
        QTest::addColumn<QList<int>>("pageRows"); // the rows each page brings, page after page
        QTest::addColumn<int>("failAtFirst");
        QTest::addColumn<int>("rows"); // -1: the read fails
        QTest::newRow("answers out of order") << QList<int> { 1000, 1000, 1000, 0 } << -1 << 3000;
        QTest::newRow("a short page before a full one") << QList<int> { 1000, 500, 1000, 1000 } << -1 << 1500;
        QTest::newRow("an empty page before a full one") << QList<int> { 1000, 0, 1000 } << -1 << 1000;
        QTest::newRow("a failed page before a full one") << QList<int> { 1000, 1000, 1000 } << 1000 << -1;
        QTest::newRow("a failing page after a short one") << QList<int> { 1000, 500, 1000 } << 2000 << 1500;
    }
    void pagesAskedAhead()
    {
        QFETCH(QList<int>, pageRows);
        QFETCH(int, failAtFirst);
        QFETCH(int, rows);
        struct Script {
            QList<int> pageRows;
            int failAtFirst = -1;
            int running = 0;
        };
        const auto script = std::make_shared<Script>(Script { pageRows, failAtFirst });
        // A free coroutine holding the script: a page asked ahead may outlive the read.
        const auto page = [](std::shared_ptr<Script> s, int first, int) -> QCoro::Task<app::RowTable> {
            const int index = first / app::kFetchPageSize;
            ++s->running;
            co_await QCoro::sleepFor(std::chrono::milliseconds(40 - 10 * std::min(index, 3)));
            --s->running;
            if (first == s->failAtFirst)
                throw std::runtime_error("page failed");
            Json list = Json::array();
            for (int i = 0; i < (index < s->pageRows.size() ? s->pageRows[index] : 0); ++i)
                list.push_back(Json { { "n", first + i } });
            co_return app::RowTable::fromJson(list);
        };
        const app::TablePageRoutine routine
            = [script, page](int first, int last) { return page(script, first, last); };
        if (rows < 0) {
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitTask(app::fetchAllTable(routine)));
        } else {
            const app::RowTable table = testsupport::waitTask(app::fetchAllTable(routine));
            QCOMPARE(int(table.size()), rows);
            for (int i = 0; i < rows; ++i)
                QCOMPARE(table[std::size_t(i)].json()["n"], Json(i));
        }
        // What was asked ahead finishes on its own.
        QTRY_COMPARE(script->running, 0);
    }

    void failedPageFailsTheRead()
    {
        FakeTable table(3000);
        table.failAtFirst = 1000;
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error, testsupport::waitTask(app::fetchAllRows(table.routine())));
        QCOMPARE(table.asked.size(), 2);
    }
};

QUILLORA_TEST(TestPagedQuery)
#include "test_paged_query.moc"
