/*
 * Feeds hand-built JSON rows to the receivables helpers and checks the chips, badges, references,
 * totals and bucket labels they return, then runs the receivables screen on the demo backend. The
 * helper tests need no backend; demoReceivables enters demo mode and saves an invoice through the
 * screen. QTest calls init before and cleanup after every test function and data row, so the clock
 * is pinned first and demo mode is left even when a check fails midway.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/l10n/translations.h"
#include "app/screens/accounting/ar_screen.h"
#include "app/utils/values.h"

#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;

class TestArScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // Tests that never entered demo mode skip the exit. The task is waited for, so it has
        // ended before the backend fixture is left.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void chipsAndBadges()
    {
        // 100 − 150 is −50, so neither chip is flagged although d30 alone is positive.
        const Json mixed { { "d30", 100 }, { "d90plus", -150 } };
        QVERIFY(!app::arChipFlagged(mixed, 1)); // the overdue sum is not above 0
        QVERIFY(!app::arChipFlagged(mixed, 3));
        // Here 200 + 10 is overdue, which flags chips 2 and 3 but not chip 0, the current amount.
        const Json late { { "current", 50 }, { "d60", 200 }, { "d90plus", 10 } };
        QVERIFY(!app::arChipFlagged(late, 0));
        QVERIFY(app::arChipFlagged(late, 2));
        QVERIFY(app::arChipFlagged(late, 3));
        QCOMPARE(app::arStatusBadge(QStringLiteral("PAID")).text, QStringLiteral("Paid"));
        QCOMPARE(app::arStatusBadge(QStringLiteral("Overdue")).text, QStringLiteral("Overdue"));
        // A status without a badge of its own keeps its stored text and is marked as not to be
        // translated; an empty one reads as Open.
        const app::ArBadge stored = app::arStatusBadge(QStringLiteral("open"));
        QCOMPARE(stored.text, QStringLiteral("open"));
        QVERIFY(!stored.translate);
        QCOMPARE(app::arStatusBadge(QString()).text, QStringLiteral("Open"));
        QCOMPARE(app::arReference(Json { { "due_date", "2025-02-01" } }, QStringLiteral("Due")),
            QStringLiteral("No. · Due 2025-02-01"));
        QCOMPARE(app::arReference(Json { { "invoice_no", "INV-1024" }, { "due_date", "2025-02-01" } },
                     QStringLiteral("Due")),
            QStringLiteral("#INV-1024 · Due 2025-02-01"));
        // Numeric text counts as its number and other text as 0, so d90plus is 400 + 0.
        const app::ArTotals t = app::arTotals({ Json { { "d90plus", "400" }, { "total", 400 } },
            Json { { "d90plus", "x" }, { "current", 10 }, { "total", 10 } } });
        QCOMPARE(t.d90plus, 400.0);
        QCOMPARE(t.total, 410.0);
    }

    // The summary names the buckets as the backend cuts them: the last starts at sixty
    // days, in both languages.
    void summaryBucketLabels_data()
    {
        QTest::addColumn<int>("bucket");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("ar");
        QTest::newRow("current") << 0 << "Current" << "";
        QTest::newRow("1-30") << 1 << "1–30 days" << "1–30 يوم";
        QTest::newRow("31-60") << 2 << "31–60 days" << "31–60 يوم";
        // Not "+60 يوم": a sign before a figure comes out on the wrong side in a
        // right-to-left line.
        QTest::newRow("past sixty") << 3 << "60+ days" << "أكثر من 60 يومًا";
    }
    void summaryBucketLabels()
    {
        QFETCH(int, bucket);
        QFETCH(QString, en);
        QFETCH(QString, ar);
        QCOMPARE(app::arBucketLabel(bucket), en);
        if (!ar.isEmpty())
            QCOMPARE(app::trL(en, true), ar);
    }

    void typedTotals()
    {
        // A grouped amount gives no row at all, rather than a row with 1 or 1250.
        QVERIFY(!app::arInvoiceRow("c", "", QDate(2025, 1, 1), QDate(2025, 1, 31), "1,250"));
        const auto row = app::arInvoiceRow("c", "  ", QDate(2025, 1, 1), QDate(2025, 1, 31), "1250");
        QVERIFY(row);
        QCOMPARE(app::rowNumber(*row, "total"), 1250.0);
        QVERIFY(app::rowField(*row, "invoice_no").is_string()); // an empty number stays empty text
    }

    void demoReceivables()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::ArScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QVERIFY(!s.aging().empty());
        QVERIFY(!s.invoices().empty());
        QVERIFY(s.totals().d90plus > 0);
        QVERIFY(s.totals().total > 0);
        // No customer chosen: nothing is sent.
        const auto none = app::arInvoiceRow(QString(), "X", QDate(2025, 1, 1), QDate(2025, 1, 31), "10");
        // arInvoiceRow builds a row even without a customer, so it is _saveInvoice that refuses,
        // and its task yields false.
        QVERIFY(!testsupport::waitTask(s._saveInvoice(*none)));
        const auto row = app::arInvoiceRow(
            app::rowText(s.customers().front(), "id"), "INV-9", QDate(2025, 1, 1), QDate(2025, 1, 31), "10");
        const int before = int(s.invoices().size());
        QVERIFY(testsupport::waitTask(s._saveInvoice(*row)));
        // The list is read again after the save, so the wait needs both the end of loading and the
        // extra row.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading() && int(s.invoices().size()) == before + 1, 8000);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QUILLORA_TEST(TestArScreen)
#include "test_ar_screen.moc"
