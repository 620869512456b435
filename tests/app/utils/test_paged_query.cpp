#include "app/utils/paged_query.h"
#include "tests/support/test_registry.h"

#include "tests/support/wait_task.h"
#include <QTest>

#include <qcorotask.h>

#include <stdexcept>

using app::Json;

namespace {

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
    QList<QPair<int, int>> asked;

    app::PageRoutine routine()
    {
        return [this](int first, int last) -> QCoro::Task<Json> {
            asked.append({ first, last });
            if (first == failAtFirst)
                throw std::runtime_error("page failed");
            Json page = Json::array();
            for (int i = first; i < std::min(total, first + pageSize); ++i)
                page.push_back(Json { { "n", i } });
            co_return page;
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

    void largerServerPagesDoNotStopTheLoop()
    {
        FakeTable table(2500, 1200);
        const app::Rows rows = testsupport::waitTask(app::fetchAllRows(table.routine()));
        // 0-1199, 1000-2199, 2000-2499: pages overlap; the loop goes by multiples of 1,000.
        QCOMPARE(table.asked.size(), 3);
        QCOMPARE(table.asked[1].first, 1000);
        QCOMPARE(table.asked[2].first, 2000);
        QCOMPARE(int(rows.size()), 1200 + 1200 + 500);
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
