/*
 * Tests the tax filing list: its header figures, the check on typed amounts, and the path from the
 * dialog to a stored and then filed record. The first cases call free functions on hand-made rows.
 * The last one drives the screen and its dialog against the demo store and waits for each save to
 * finish. Every case starts with a pinned clock, an in-memory preference store, demo mode and
 * English texts, since the expected strings are English.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/more/etax_screen.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;

class TestEtaxScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        // Preferences go to memory before demo mode and the language are set, so what those steps
        // may store does not reach the real preferences.
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::AppState::instance().setLanguage("en");
    }
    void cleanup()
    {
        testsupport::waitTask(app::AppState::instance().exitDemo());
        // The mode is a static shared by the whole test program, so it is put back to real for the
        // tests that follow.
        app::AppConfig::mode = app::AppMode::real;
        platform::setPrefs(nullptr);
    }

    void headerCountsPendingOnly()
    {
        const app::Rows rows { Json { { "status", "pending" }, { "amount", 12500 } },
            Json { { "status", "pending" }, { "amount", nullptr } },
            Json { { "status", "filed" }, { "amount", 900 } },
            Json { { "status", "review" }, { "amount", 50 } } };
        const app::EtaxHeader h = app::etaxHeaderOf(rows);
        QCOMPARE(h.pending, 2);
        QCOMPARE(app::etaxSubtitle(h), QStringLiteral("2 pending · EGP 12,500 due"));
        // The latest due day is the same calendar day ten years on.
        QCOMPARE(app::etaxLastDueDay(QDate(2026, 3, 10)), QDate(2036, 3, 10));
    }

    void typedAmounts_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("taken");
        QTest::newRow("plain") << "12500" << true;
        QTest::newRow("decimals") << "12500.50" << true;
        // A grouping comma is refused instead of being stripped, since "12,500" could also be read
        // as a decimal.
        QTest::newRow("grouped") << "12,500" << false;
        QTest::newRow("letters") << "12k" << false;
        QTest::newRow("empty") << "" << false;
    }
    void typedAmounts()
    {
        QFETCH(QString, amount);
        QFETCH(bool, taken);
        const auto made = app::etaxRecordOf(app::EtaxDraft { QStringLiteral(" Jun 2025 "),
                                                QStringLiteral("VAT Return"), amount, std::nullopt },
            QStringLiteral("demo"));
        // The result is a variant: it holds the finished row when the amount is accepted and
        // another alternative when it is refused.
        QCOMPARE(std::holds_alternative<Json>(made), taken);
        if (taken) {
            const Json& r = std::get<Json>(made);
            QCOMPARE(r["period"], Json("Jun 2025"));
            // With no due date the key is left out altogether, not stored as null.
            QVERIFY(!r.contains("due_date"));
            QCOMPARE(r["status"], Json("pending"));
        }
    }

    // A refused amount keeps the dialog and its text; a good one is stored, then the
    // list reloads with it.
    void addAndMarkFiled()
    {
        app::EtaxScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
        const int pendingBefore = app::etaxHeaderOf(screen.rows()).pending;
        QVERIFY(pendingBefore >= 1);
        app::EtaxFilingDialog* dialog = screen._addFiling();
        // The guard turns null if the dialog is destroyed, which lets the check after the refused
        // save tell an open dialog from a closed one.
        QPointer<app::EtaxFilingDialog> guard(dialog);
        dialog->periodField()->setText(QStringLiteral("Test 2099"));
        dialog->amountField()->setText(QStringLiteral("1,250"));
        testsupport::waitTask(screen._saveFiling(guard));
        QVERIFY(guard);
        QCOMPARE(dialog->amountField()->text(), QStringLiteral("1,250"));
        QCOMPARE(dialog->amountNumber()->error(),
            QStringLiteral("Use a point for decimals and no thousands separators"));
        // The refusal is shown at the field itself, so no snack bar appears on the dialog.
        QVERIFY(!platform::ui::SnackBar::current(dialog));
        dialog->amountField()->setText(QStringLiteral("1250.5"));
        dialog->setDueDate(QDate(2026, 3, 31));
        // The spy is created after the refused attempt, so it counts only signals from the save
        // that should succeed.
        QSignalSpy changed(&screen, &app::EtaxScreen::changed);
        testsupport::waitTask(screen._saveFiling(guard));
        QVERIFY(changed.count() >= 1);
        // The comparisons in the loop run only for a matching row; without this flag a list
        // lacking the new filing would pass.
        bool found = false;
        for (const Json& r : screen.rows())
            if (app::rowText(r, "period") == QLatin1String("Test 2099")) {
                found = true;
                QCOMPARE(app::rowNumber(r, "amount"), 1250.5);
                QCOMPARE(app::rowText(r, "due_date"), QStringLiteral("2026-03-31"));
            }
        QVERIFY(found);
        // The new filing starts as pending, so the header count rises by exactly one.
        QCOMPARE(app::etaxHeaderOf(screen.rows()).pending, pendingBefore + 1);

        // Marking twice: the second finds nothing still pending.
        const QString id = [&] {
            for (const Json& r : screen.rows())
                if (app::rowText(r, "period") == QLatin1String("Test 2099"))
                    return app::rowText(r, "id");
            return QString();
        }();
        testsupport::waitTask(screen._markFiled(id, QStringLiteral("pending")));
        QCOMPARE(app::etaxHeaderOf(screen.rows()).pending, pendingBefore);
        // The caller still passes "pending", but the stored row is already filed. The update
        // therefore finds no row in the expected state, and the screen reports that instead of a
        // second success.
        testsupport::waitTask(screen._markFiled(id, QStringLiteral("pending")));
        QCOMPARE(platform::ui::SnackBar::current(&screen)->text(),
            QStringLiteral("This filing was already marked filed"));
        // Read from the demo store directly, so the filing time is checked in the stored row and
        // not just in the screen's copy.
        for (const Json& r : app::DemoStore::tables().rows("tax_filings"))
            if (app::rowText(r, "id") == id)
                QVERIFY(!app::rowText(r, "filed_at").isEmpty());
    }
};

QUILLORA_TEST(TestEtaxScreen)
#include "test_etax_screen.moc"
