/*
 * Checks the smallwares register: the text forms of quantities and dates, then which lines the
 * screen shows for a branch. The second test replaces the demo table with two branches whose
 * snapshots have different dates, and only then builds the screen, which loads from that table.
 * From there it narrows by category and switches branch. The expected counts follow from one rule,
 * that the latest snapshot date is taken over the whole register.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/finance/smallwares_screen.h"
#include "app/utils/values.h"

#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;
using app::Rows;

class TestSmallwares : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    // Also runs after each data row of quantitiesAndDates, where demo mode was never entered and
    // only the backend call applies.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // Quantities come as numbers, text or null. Text is parsed and loses its trailing zero, text
    // that is no number counts as 0, and null shows a dash, so an absent figure differs from a
    // zero one.
    void quantitiesAndDates_data()
    {
        QTest::addColumn<Json>("qty");
        QTest::addColumn<QString>("shown");
        QTest::newRow("decimal") << Json(1234.5) << QStringLiteral("1,234.5");
        QTest::newRow("whole") << Json(12) << QStringLiteral("12");
        QTest::newRow("numeric text") << Json("12.50") << QStringLiteral("12.5");
        QTest::newRow("no number") << Json("box") << QStringLiteral("0");
        QTest::newRow("missing") << Json(nullptr) << QStringLiteral("—");
    }
    void quantitiesAndDates()
    {
        QFETCH(Json, qty);
        QFETCH(QString, shown);
        QCOMPARE(app::smallwaresQty(qty), shown);
        QCOMPARE(app::smallwaresDate(QStringLiteral("2025-03-05")), QStringLiteral("5 Mar 2025"));
        // Text that is not a date is returned unchanged.
        QCOMPARE(app::smallwaresDate(QStringLiteral("soon")), QStringLiteral("soon"));
    }

    void latestSnapshotOfTheBranchPastOnePage()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        Rows& table = app::DemoStore::tables().ensure("smallwares_register");
        table.clear();
        // 1,200 lines of "Zamalek" sort before "Azhar" in descending order: its label stands
        // beyond the first page and must still be found.
        for (int k = 0; k < 1200; ++k)
            table.push_back(
                Json { { "id", QStringLiteral("z-%1").arg(k, 5, 10, QLatin1Char('0')).toStdString() },
                    { "branch_label", "Zamalek" }, { "snapshot_date", "2026-02-01" }, { "seq_num", k },
                    { "item_name_ar", "مغرفة" }, { "qty", 1 }, { "category", k % 2 ? "Prep" : "Knives" } });
        // Three lines of the newest snapshot: one complete with its quantity as text, one without
        // a name, one without quantity or category.
        table.push_back(
            Json { { "id", "a-1" }, { "branch_label", "Azhar" }, { "snapshot_date", "2026-03-01" },
                { "seq_num", 1 }, { "item_name_ar", "طاسة" }, { "qty", "3" }, { "category", "Prep" } });
        table.push_back(Json { { "id", "a-2" }, { "branch_label", "Azhar" },
            { "snapshot_date", "2026-03-01" }, { "seq_num", 2 }, { "item_name_ar", nullptr }, { "qty", 9 } });
        table.push_back(Json { { "id", "a-3" }, { "branch_label", "Azhar" },
            { "snapshot_date", "2026-03-01" }, { "seq_num", 3 }, { "item_name_ar", "ميزان" } });
        app::SmallwaresScreen screen;
        // Waits for a branch as well, because the checks below depend on the one the screen picks
        // by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading() && !screen.branch().isEmpty(), 8000);
        QCOMPARE(screen.branches(), (QStringList { QStringLiteral("Azhar"), QStringLiteral("Zamalek") }));
        QCOMPARE(screen.branch(), QStringLiteral("Azhar"));
        // Of a-1, a-2 and a-3 only a-2 drops out, for its null name; a-3 stays although it has no
        // quantity.
        QCOMPARE(screen.total(), 2); // the line without a name is left out
        QCOMPARE(screen.subtitle(), QStringLiteral("Azhar · 1 Mar 2026 · 2 items"));
        // Only categories of the lines on show are offered: Knives exists in Zamalek alone, and
        // the empty category of a-3 adds no entry.
        QCOMPARE(screen.categories(), QStringList { QStringLiteral("Prep") });
        screen.setCategory(QStringLiteral("Prep"));
        // The filter keeps a-1 and drops a-3, which has no category.
        QCOMPARE(screen.filtered().size(), std::size_t(1));
        // The other branch has no line of the latest snapshot.
        screen.setBranch(QStringLiteral("Zamalek"));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        // Zamalek has 1200 lines, but dated 2026-02-01, while the latest snapshot is 2026-03-01. A
        // latest date taken per branch would give 1200 here.
        QCOMPARE(screen.total(), 0);
        QVERIFY(screen.filtered().empty());
    }
};

QUILLORA_TEST(TestSmallwares)
#include "test_smallwares.moc"
