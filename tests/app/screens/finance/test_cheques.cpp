/*
 * Checks the cheques screen from its small functions up to the full entry sheet. The function
 * tests feed hand-made rows and compare texts, totals and parsed values. The screen tests wait
 * until loading ends, act through the sheet or the screen, and then read the demo store's
 * "cheques" table to see what was really written. Demo mode, an in-memory preference store and a
 * scripted status prompt are set up before each test, so no dialog has to be answered by hand.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/finance/cheques_screen.h"
#include "app/l10n/translations.h"
#include "app/utils/values.h"
#include "app/widgets/status_chip.h"
#include "app/core/widgets/number_field.h"
#include "platform/clock/clock.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using app::ChequeEntrySheet;
using app::ChequesScreen;
using app::Json;

namespace {

// Gives an empty string when no snack bar is showing, so a test can check for silence with
// isEmpty().
QString chequeSnack(QWidget* w)
{
    auto* snack = platform::ui::SnackBar::current(w);
    return snack ? snack->text() : QString();
}

// Returns the first row whose column reads as the given text, or null. The pointer leads into the
// store's own table, so the tests look the row up again after each change instead of keeping it.
const Json* chequeStored(std::string_view column, const QString& value)
{
    for (const Json& r : app::DemoStore::tables().rows("cheques"))
        if (app::rowText(r, column) == value)
            return &r;
    return nullptr;
}

} // namespace

class TestCheques : public QObject {
    Q_OBJECT

    std::optional<QString> _status;

private slots:
    // The in-memory preferences go in before demo mode is entered and come out after it has ended,
    // so whatever demo mode keeps there stays within one test.
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // The prompt reads _status when it is called, not when it is installed, so a test can
        // change the answer between two calls of _changeStatus.
        ChequesScreen::statusPrompt() = [this](QWidget*, const QString&) { return _status; };
    }
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(nullptr);
    }

    void overdue_data()
    {
        // The rows are judged against 10 March 2026. A cheque is overdue from its due day on, as
        // long as it is still pending, and a row without a status counts as pending.
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("missingStatus");
        QTest::addColumn<bool>("overdue");
        QTest::newRow("pending due today") << "2026-03-10"
                                           << "pending" << false << true;
        QTest::newRow("pending due tomorrow") << "2026-03-11"
                                              << "pending" << false << false;
        QTest::newRow("cleared, past") << "2026-03-01"
                                       << "cleared" << false << false;
        QTest::newRow("bounced, past") << "2026-03-01"
                                       << "bounced" << false << false;
        QTest::newRow("no status, past") << "2026-03-01"
                                         << "" << true << true;
        QTest::newRow("no due date") << ""
                                     << "pending" << false << false;
        // Read day first, this text would be the 10th of March and so overdue. The expected false
        // shows that a date not in ISO form counts as no due date.
        QTest::newRow("bad date") << "10/03/2026"
                                  << "pending" << false << false;
    }
    void overdue()
    {
        QFETCH(QString, due);
        QFETCH(QString, status);
        QFETCH(bool, missingStatus);
        QFETCH(bool, overdue);
        Json row { { "due_date", due.toStdString() } };
        // When the status is missing the key is left out altogether, which is a different case
        // from an empty string.
        if (!missingStatus)
            row["status"] = status.toStdString();
        QCOMPARE(app::chequeIsOverdue(row, QDate(2026, 3, 10)), overdue);
    }

    // A void cheque and a cancelled one read apart in Arabic, on the badge (the status
    // vocabulary) and on the filter chip alike: "مُبطل" and "ملغى".
    void voidAndCancelledReadApart()
    {
        auto& state = app::AppState::instance();
        const QString before = state.language();
        state.setLanguage(QStringLiteral("ar"));
        const QString badgeVoid = app::statusText(QStringLiteral("void"));
        const QString badgeCancelled = app::statusText(QStringLiteral("cancelled"));
        const QString chipVoid = app::trFor(u"ChequesScreen", QStringLiteral("Void"));
        const QString chipCancelled = app::trFor(u"ChequesScreen", QStringLiteral("Cancelled"));
        // The language goes back before the comparisons, because a failing QCOMPARE returns from
        // the test at once and would leave Arabic on for the tests that follow.
        state.setLanguage(before);
        QCOMPARE(badgeVoid, QStringLiteral("مُبطل"));
        QCOMPARE(badgeCancelled, QStringLiteral("ملغى"));
        QCOMPARE(chipVoid, badgeVoid);
        QCOMPARE(chipCancelled, badgeCancelled);
    }

    void cardTexts()
    {
        const Json po { { "direction", "out" }, { "party_name", "Al Ahram Meats" },
            { "purpose", "PO PO-1042" }, { "status", "pending" }, { "amount", 23400 } };
        // Without a cheque number the title keeps the bare "#", and without a due date the
        // subtitle ends after "Due: ". A direction of "out" is shown as it stands.
        QCOMPARE(app::chequeTitle(po), QStringLiteral("# · Al Ahram Meats"));
        QCOMPARE(app::chequeSubtitle(po, false), QStringLiteral("out · PO PO-1042 · Due: "));
        QVERIFY(!app::chequeIsIncoming(po));
        QVERIFY(!app::chequeIsOverdue(po, QDate(2026, 3, 10)));
        // With no direction the cheque reads as Issued, and the missing purpose drops out together
        // with its separator. The second argument is what adds the overdue mark.
        const Json due { { "cheque_no", "7" }, { "due_date", "2026-03-10" } };
        QCOMPARE(
            app::chequeSubtitle(due, true), QString::fromUtf8("Issued · Due: 2026-03-10 ⚠️ OVERDUE"));
        const app::Rows rows { Json { { "status", "pending" }, { "amount", 100.4 } },
            Json { { "status", "cleared" }, { "amount", 50 } }, Json { { "amount", 70 } } };
        // A row without a status adds nothing here, although the overdue check treats it as
        // pending: the result is 100.4, not 170.4.
        QCOMPARE(app::chequePendingTotal(rows), 100.4);
    }

    void readingAndBody()
    {
        // A reading needs both ok set to true and data that is an object; failing either, there is
        // no reading at all.
        QVERIFY(!app::chequeReadingOf(Json { { "ok", true } }));
        QVERIFY(
            !app::chequeReadingOf(Json { { "ok", false }, { "error", "x" }, { "data", Json::object() } }));
        QVERIFY(!app::chequeReadingOf(Json { { "ok", true }, { "data", "text" } }));
        const auto r = app::chequeReadingOf(Json { { "ok", true },
            { "data",
                { { "cheque_no", 4512 }, { "amount", 1500.5 }, { "payee_name", nullptr },
                    { "cheque_date", "2025-03-15" } } } });
        QVERIFY(r);
        // Numbers in the answer become text for the form fields. A null payee and an absent bank
        // both end up unset, so neither shows as an empty value that was read.
        QCOMPARE(*r->chequeNo, QStringLiteral("4512"));
        QCOMPARE(*r->amount, QStringLiteral("1500.5"));
        QVERIFY(!r->payee);
        QVERIFY(!r->bank);
        QCOMPARE(*r->date, QDate(2025, 3, 15));
        QCOMPARE(app::chequeDueText(*r->date), QStringLiteral("15/3/2025"));
        // The date must be exactly yyyy-MM-dd: day first, a time part or a month without its zero
        // leaves the date unset. The rest of the reading survives, which is why it can be
        // dereferenced here.
        for (const char* bad : { "15/03/2025", "2025-03-15T10:00:00", "2025-3-15" })
            QVERIFY(
                !app::chequeReadingOf(Json { { "ok", true }, { "data", { { "cheque_date", bad } } } })->date);

        // The content is looked at before the name. One byte "x" has no known signature, so the
        // extension decides, whatever its case, and an extension not recognised falls back to
        // JPEG. Below, the PNG signature wins over the name a.jpg.
        QCOMPARE(
            app::chequeMediaType(QByteArray("x"), QStringLiteral("SCAN.PNG")), QStringLiteral("image/png"));
        QCOMPARE(
            app::chequeMediaType(QByteArray("x"), QStringLiteral("a.heic")), QStringLiteral("image/jpeg"));
        QCOMPARE(app::chequeMediaType(QByteArray("\x89PNG\r\n\x1a\n0000", 12), QStringLiteral("a.jpg")),
            QStringLiteral("image/png"));
        const Json body = app::chequeScanBody(QByteArray("abc"), {});
        QCOMPARE(app::rowText(body, "file_base64"), QStringLiteral("YWJj"));
        QCOMPARE(app::rowText(body, "media_type"), QStringLiteral("image/jpeg"));

        // The start of the range is fixed, while the end moves with today: five years on, from 10
        // March 2026 to 10 March 2031.
        const auto [first, last] = app::chequeDueRange(QDate(2026, 3, 10));
        QCOMPARE(first, QDate(2024, 1, 1));
        QCOMPARE(last, QDate(2031, 3, 10));

        app::ChequeForm f;
        f.chequeNo = QStringLiteral(" 99 ");
        f.purpose = QStringLiteral("Supplier");
        f.batchRef = QStringLiteral("PC-1");
        const Json row = app::chequeInsertRow(f, 250, std::nullopt);
        // The batch reference typed in the form is not stored for a Supplier cheque. The unset
        // image and due date leave their keys out instead of storing null or empty text.
        QVERIFY(!row.contains("batch_ref"));
        QVERIFY(!row.contains("image_path"));
        QVERIFY(!row.contains("due_date"));
        QCOMPARE(app::rowText(row, "cheque_no"), QStringLiteral("99"));
        QCOMPARE(app::rowText(row, "status"), QStringLiteral("pending"));
        // Just the last path segment of the id is used, so "id/../x" gives "x" and cannot add
        // folders to the object name. The space in the file name becomes an underscore.
        QCOMPARE(app::chequeScanObjectName(QStringLiteral("id/../x"), 7, QStringLiteral("a b.jpg")),
            QStringLiteral("cheque_x_7_a_b.jpg"));
    }

    // Goes the whole way: photo, scan, correction by hand, save and stored row. The scan fills
    // number, party, amount and due date but leaves the chosen direction alone.
    void scanFillsTheFormAndSaveStoresWhatWasShown()
    {
        ChequesScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        QVERIFY(!s.rows().empty());
        ChequeEntrySheet* sheet = s._addCheque();
        sheet->setDirection(QStringLiteral("Received"));
        QCOMPARE(sheet->partyLabel(), QStringLiteral("Drawer Name"));
        sheet->setPhoto(QByteArray("\x89PNG\r\n\x1a\n0000", 12), QStringLiteral("front.png"));
        testsupport::waitTask(sheet->scanWithAi());
        // The number is handled as text throughout, which keeps its leading zeros.
        QCOMPARE(sheet->chequeNoField()->text(), QStringLiteral("004533"));
        QCOMPARE(sheet->partyField()->text(), QStringLiteral("Nile Fresh Produce"));
        QCOMPARE(sheet->amountField()->text(), QStringLiteral("12500"));
        QCOMPARE(*sheet->dueDate(), platform::clock().nowLocal().date().addDays(14));
        QCOMPARE(sheet->direction(), QStringLiteral("Received"));

        // The user corrects the amount; what is stored is what was on screen at the tap,
        // even if the form changes while the photo uploads.
        sheet->amountField()->setText(QStringLiteral(" 12400 "));
        // save() has to take its copy of the form before it first gives up control. The edit to
        // 99999 on the next lines comes while the task is still open, and the stored amount must
        // stay 12400, trimmed from " 12400 ".
        auto saving = sheet->save();
        if (sheet)
            sheet->amountField()->setText(QStringLiteral("99999"));
        testsupport::waitTask(std::move(saving));
        const Json* stored = chequeStored("cheque_no", QStringLiteral("004533"));
        QVERIFY(stored);
        QCOMPARE(app::rowNumber(*stored, "amount"), 12400.0);
        QCOMPARE(app::rowText(*stored, "direction"), QStringLiteral("Received"));
        QCOMPARE(app::rowText(*stored, "status"), QStringLiteral("pending"));
        QVERIFY(app::rowText(*stored, "image_path").startsWith(QStringLiteral("cheque_")));
        QVERIFY(app::rowText(*stored, "image_path").endsWith(QStringLiteral("_front.png")));
        // The sheet closes after a successful save, possibly on a later turn of the event loop, so
        // this check is retried.
        QTRY_VERIFY(!s.sheet());
    }

    void invalidAmountsAreRefused_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reason");
        QTest::newRow("zero") << "0"
                              << "Enter a valid amount";
        QTest::newRow("negative") << "-5"
                                  << "Negative numbers are not allowed here";
        QTest::newRow("letters") << "abc"
                                 << "Type digits and one decimal point only";
        QTest::newRow("grouped") << "1,250"
                                 << "Use a point for decimals and no thousands separators";
        QTest::newRow("spaces only") << "   "
                                     << "Enter a number";
    }
    void invalidAmountsAreRefused()
    {
        QFETCH(QString, amount);
        QFETCH(QString, reason);
        ChequesScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        const std::size_t before = app::DemoStore::tables().rows("cheques").size();
        ChequeEntrySheet* sheet = s._addCheque();
        // The number is filled in so that the amount is what the save gets refused for.
        sheet->chequeNoField()->setText(QStringLiteral("123"));
        sheet->amountField()->setText(amount);
        testsupport::waitTask(sheet->save());
        QCOMPARE(app::DemoStore::tables().rows("cheques").size(), before);
        // The reason stands under the amount field, not in a snack bar over Save.
        QCOMPARE(sheet->amountBox()->error(), reason);
        QVERIFY(chequeSnack(sheet).isEmpty());
        // A refusal keeps the sheet open and the text exactly as typed, spaces included, so the
        // user can correct it.
        QCOMPARE(sheet->amountField()->text(), amount);
        QVERIFY(s.sheet());
    }

    void statusChangeOnlyFromTheStatusSeen()
    {
        ChequesScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        // This is a copy of the row, and it goes stale on purpose. It stays a null Json if no
        // pending cheque is found, which the is_object check catches.
        Json pending;
        for (const Json& r : s.rows())
            if (app::rowText(r, "status") == QLatin1String("pending"))
                pending = r;
        QVERIFY(pending.is_object());
        const QString id = app::rowText(pending, "id");
        _status = QStringLiteral("cleared");
        testsupport::waitTask(s._changeStatus(pending));
        QCOMPARE(app::rowText(*chequeStored("id", id), "status"), QStringLiteral("cleared"));
        _status = QStringLiteral("bounced");
        // The copy still says pending while the store says cleared. The change applies solely if
        // the stored status equals the one the card showed, so "bounced" is turned down and the
        // store stays as it was.
        testsupport::waitTask(s._changeStatus(pending)); // the card still said pending
        QCOMPARE(app::rowText(*chequeStored("id", id), "status"), QStringLiteral("cleared"));
        QCOMPARE(chequeSnack(&s), QStringLiteral("Already decided"));
    }

    void filterReadsFromTheBackend()
    {
        ChequesScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        s.setFilter(QStringLiteral("Cleared"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        QVERIFY(!s.rows().empty());
        for (const Json& r : s.rows())
            QCOMPARE(app::rowText(r, "status"), QStringLiteral("cleared"));
        // The total is taken from the rows now shown, and with cleared cheques alone nothing is
        // pending.
        QCOMPARE(app::chequePendingTotal(s.rows()), 0.0);
    }
};

QUILLORA_TEST(TestCheques)
#include "test_cheques.moc"
