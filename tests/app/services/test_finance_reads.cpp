/*
 * Fills the demo sales table, reads it back through the paging helpers and checks the row count,
 * the order and the paged sum.
 */
#include "app/data/finance_reads.h"
#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"

#include <QSet>
#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;

class TestFinanceReads : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { testsupport::leaveDemoBackend(); }

    // 2,345 rows that share their sort column: the reader goes past the first page and
    // the 2,000 cap, and the id tie-break keeps every row exactly once.
    void readsEveryPageInTotalOrder()
    {
        testsupport::useDemoBackend();
        app::Rows& rows = app::DemoStore::tables().ensure("sales");
        rows.clear();
        for (int i = 0; i < 2345; ++i) {
            char id[16];
            // 7919 has no common factor with 2345, so the remainders visit each number from 0 to
            // 2344 once, in shuffled order: i = 1 gives p00884. Rows returned as stored would
            // therefore fail the order check.
            std::snprintf(id, sizeof id, "p%05d", (i * 7919) % 2345);
            rows.push_back(Json { { "id", id }, { "date", "2026-03-01" }, { "amount", 1.5 } });
        }
        auto q = platform::backend::BackendClient::instance().from(QStringLiteral("sales"));
        q.select(QStringLiteral("id, amount")).eq(QStringLiteral("date"), QStringLiteral("2026-03-01"));
        const app::Rows got = testsupport::waitTask(
            app::readAllPages(q, { { QStringLiteral("date"), platform::backend::SortOrder::Descending } }));
        QCOMPARE(int(got.size()), 2345);
        QSet<QString> ids;
        for (std::size_t i = 0; i < got.size(); ++i) {
            ids.insert(app::rowText(got[i], "id"));
            // Ids are zero-padded, so text order is number order, and the strict comparison also
            // rules out duplicates.
            if (i > 0)
                QVERIFY(app::rowText(got[i - 1], "id") < app::rowText(got[i], "id"));
        }
        QCOMPARE(ids.size(), 2345);
        const double sum = testsupport::waitTask(app::sumAllPages(q, QStringLiteral("amount")));
        // 1.5 is exact in binary, so adding it page by page gives 3517.5 without rounding drift.
        QCOMPARE(sum, 2345 * 1.5);
    }
};

QUILLORA_TEST(TestFinanceReads)
#include "test_finance_reads.moc"
