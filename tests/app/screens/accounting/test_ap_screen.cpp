/*
 * Checks the payables arithmetic and text rules on plain values first, then the same rules through
 * live screens. The cases that need data switch to the demo backend, enter the demo and wait for
 * the screen to finish loading before they touch it; cleanup() reverses that. The pinned clock is
 * set before every case. One sheet test covers payables and receivables alike, and the last case
 * saves a bill and looks for it in the reloaded list.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/accounting/ap_screen.h"
#include "app/screens/accounting/ar_screen.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QPushButton>
#include <QTest>
#include <memory>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;

class TestApScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    // Cases on plain values never enter the demo, so leaving it is conditional.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void agingBuckets()
    {
        // Covers numbers, numeric text, unreadable text and missing fields. In the second row
        // "abc" counts as 0, so d30 stays at 1500.5.
        const app::Rows aging { Json { { "current", 500 }, { "d30", "1500.50" }, { "d60", 0 },
                                    { "d90plus", 250 }, { "total", 2250.5 } },
            Json { { "current", 1000 }, { "d30", "abc" }, { "total", 1000 } }, Json { { "d90plus", 4000 } } };
        const app::ApAgingSummary s = app::apAgingSummary(aging);
        // The total adds up the rows' own total fields, 2250.5 + 1000. The third row has none, so
        // its 4000 shows in the last bucket but not here.
        QCOMPARE(s.total, 3250.5);
        QCOMPARE(s.current, 1500.0);
        QCOMPARE(s.d30, 1500.5);
        QCOMPARE(s.d90plus, 4250.0);
        // Overdue leaves out the current bucket: 1500.5 from d30, 0 from d60 and 4250 from
        // d90plus.
        QCOMPARE(s.overdue(), 5750.5);
        QCOMPARE(app::apAgingSummary({}).overdue(), 0.0);
        // The last bucket starts at sixty days, and says so.
        QCOMPARE(app::apBucketLabel(2), QStringLiteral("60d+"));
    }

    void billRules()
    {
        // Status matching is case sensitive, and a value that is not recognised falls back to
        // Open.
        QCOMPARE(app::apStatusLabel(QStringLiteral("Paid")), QStringLiteral("Open"));
        QCOMPARE(app::apStatusLabel(QStringLiteral("paid")), QStringLiteral("Paid"));
        QCOMPARE(app::apStatusLabel(QStringLiteral("partial")), QStringLiteral("Partial"));
        // A purchase order alone does not make a bill matched; the goods receipt id has to be
        // there as well.
        QVERIFY(!app::apMatched(Json { { "po_id", "p" } }));
        QVERIFY(app::apMatched(Json { { "po_id", "p" }, { "grn_id", "g" } }));
        QCOMPARE(app::apSupplierName(Json { { "name_en", "Nile" } }, true), QStringLiteral("Nile"));
        QCOMPARE(
            app::apSupplierName(Json { { "name_en", " " }, { "name_ar", "" } }, false), QStringLiteral("—"));
        // Calendar days, across the spring clock change too.
        QCOMPARE(app::apDefaultDueDate(QDate(2025, 4, 10)), QDate(2025, 5, 10));
        // The term is 30 days and not one month: from 31 January, 28 days lead to 28 February and
        // two more to 2 March.
        QCOMPARE(app::apDefaultDueDate(QDate(2025, 1, 31)), QDate(2025, 3, 2));
    }

    void typedTotals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("saved");
        QTest::newRow("grouping comma refused") << "1,250" << false << 0.0;
        QTest::newRow("words refused") << "abc" << false << 0.0;
        QTest::newRow("empty refused") << "" << false << 0.0;
        QTest::newRow("blanks around") << " 99.5 " << true << 99.5;
    }
    void typedTotals()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(double, saved);
        // Text that does not read as a number yields no row at all, so nothing can be saved from
        // it. The bill number passed here is only blanks, which has to become null.
        const auto row = app::apBillRow(
            QStringLiteral("s1"), QStringLiteral("  "), QDate(2025, 6, 1), QDate(2025, 7, 1), typed);
        QCOMPARE(row.has_value(), accepted);
        if (row) {
            QCOMPARE(app::rowNumber(*row, "total"), saved);
            QVERIFY(app::rowField(*row, "bill_no").is_null());
            QCOMPARE(app::rowText(*row, "status"), QStringLiteral("open"));
        }
    }

    // The new-invoice (receivables) and new-bill (payables) sheets refuse a total that
    // does not read under the total field, with no snack bar over the button; the
    // sheet stays open with what was typed.
    void totalsAreRefusedUnderTheField_data()
    {
        QTest::addColumn<bool>("payables");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        // Runs the same four inputs on both sides, which makes eight rows with the same expected
        // messages.
        for (const bool payables : { false, true }) {
            const char* side = payables ? "bill: " : "invoice: ";
            QTest::newRow(QByteArray(side).append("grouped").constData())
                << payables << "1,250.50"
                << "Use a point for decimals and no thousands separators";
            QTest::newRow(QByteArray(side).append("letters").constData())
                << payables << "EGP 90"
                << "Type digits and one decimal point only";
            QTest::newRow(QByteArray(side).append("negative").constData())
                << payables << "-90"
                << "Negative numbers are not allowed here";
            QTest::newRow(QByteArray(side).append("empty").constData()) << payables << ""
                                                                        << "Enter a number";
        }
    }
    void totalsAreRefusedUnderTheField()
    {
        QFETCH(bool, payables);
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // Owns whichever screen is built below, so it is deleted even when a failed check returns
        // early.
        std::unique_ptr<QWidget> screen;
        if (payables) {
            auto* ap = new app::ApScreen;
            screen.reset(ap);
            ap->resize(900, 800);
            ap->show();
            QTRY_VERIFY_WITH_TIMEOUT(!ap->loading(), 8000);
            ap->_openNewBillSheet();
        } else {
            auto* ar = new app::ArScreen;
            screen.reset(ar);
            ar->resize(900, 800);
            ar->show();
            QTRY_VERIFY_WITH_TIMEOUT(!ar->loading(), 8000);
            ar->_openNewInvoiceSheet();
        }
        // Searched from the top-level window by object name, as the sheet need not be a child of
        // the screen itself.
        auto* sheet = screen->window()->findChild<QWidget*>(
            payables ? QStringLiteral("newBillSheet") : QStringLiteral("newInvoiceSheet"));
        QVERIFY(sheet);
        auto* total = sheet->findChild<app::NumberField*>();
        QVERIFY(total);
        total->setText(typed);
        auto* create = sheet->findChild<QPushButton*>(
            payables ? QStringLiteral("createBill") : QStringLiteral("createInvoice"));
        QVERIFY(create);
        create->click();
        // Read straight after the click with no wait, so the refusal has to happen before any
        // request is made.
        QCOMPARE(total->error(), reason);
        QCOMPARE(total->text(), typed);
        QVERIFY(!platform::ui::SnackBar::current(sheet));
        // A button still enabled shows that no save was started and that the user can correct the
        // text and try again.
        QVERIFY(create->isEnabled());
    }

    void demoPayablesLoad()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::ApScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QVERIFY(!s.aging().empty());
        QVERIFY(!s.bills().empty());
        QVERIFY(!s.suppliers().empty());
        const app::ApAgingSummary sum = app::apAgingSummary(s.aging());
        QVERIFY(sum.total > 0);
        QVERIFY(sum.overdue() > 0);
        // The total "1200" is one that apBillRow accepts, so the optional holds a row when it is
        // dereferenced below.
        const std::optional<Json> row = app::apBillRow(app::rowText(s.suppliers().front(), "id"),
            QStringLiteral("NEW-1"), QDate(2025, 6, 1), QDate(2025, 7, 1), QStringLiteral("1200"));
        QVERIFY(testsupport::waitTask(s._saveBill(*row)));
        // The bills are read again after the save, so the wait comes before the search for the new
        // number.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        bool found = false;
        for (const Json& b : s.bills())
            found = found || app::rowText(b, "bill_no") == QLatin1String("NEW-1");
        QVERIFY(found);
    }
};

QUILLORA_TEST(TestApScreen)
#include "test_ap_screen.moc"
