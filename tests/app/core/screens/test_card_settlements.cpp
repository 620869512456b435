#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/core/screens/card_settlements_screen.h"
#include "app/core/screens/receipt_scanner_screen.h"
#include "app/core/widgets/qc_kit.h"
#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/launcher/launcher.h"
#include "platform/pickers/pickers.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using app::Json;
using core::CardSettlementsScreen;
using core::ReceiptScannerScreen;

namespace {

// An empty string means that no snack bar shows; the refusal cases rely on this to tell a silent
// refusal from a spoken one.
QString setlSnack(QWidget* w)
{
    auto* snack = platform::ui::SnackBar::current(w);
    return snack ? snack->text() : QString();
}

// An invalid colour when no snack bar shows, which equals none of the theme's colours.
QColor setlSnackColor(QWidget* w)
{
    auto* snack = platform::ui::SnackBar::current(w);
    return snack ? snack->background() : QColor();
}

// A blank picture, but properly encoded, so it can stand for a picked photo.
QByteArray setlPng()
{
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// The day's POS revenue of a branch in the demo sales.
double setlPos(const QString& branch, const QString& day)
{
    double sum = 0;
    for (const Json& s : app::DemoStore::tables().rows("sales"))
        if (app::rowText(s, "branch_id") == branch && app::rowText(s, "date") == day)
            sum += app::rowNumber(s, "amount");
    return sum;
}

// Fills a slip whose only card figure equals its grand total, so the two agree. The blank terminal
// and the count "12.0" are there on purpose: neither is usable, and a save must store both as
// null.
void setlFill(ReceiptScannerScreen& s, const QString& day, const QString& grand, const QString& batch)
{
    s.field(ReceiptScannerScreen::Date)->setText(day);
    s.field(ReceiptScannerScreen::Terminal)->setText(QStringLiteral("  "));
    s.field(ReceiptScannerScreen::Batch)->setText(batch);
    s.field(ReceiptScannerScreen::Visa)->setText(grand);
    s.field(ReceiptScannerScreen::GrandTotal)->setText(grand);
    s.field(ReceiptScannerScreen::Txns)->setText(QStringLiteral("12.0"));
}

} // namespace

// Rules are tested through free functions and need no widget; the screen cases call the screens'
// own steps, such as _save() and _pickAndScan(), and wait for each to finish before they look at
// the store.
class TestCardSettlements : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        // Skipped when the demo has already been left.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(nullptr);
        // Reset after every case, though only some set them, because pickers and launcher are
        // shared by the whole process.
        platform::pickers::setPickers(nullptr);
        platform::launcher::setLauncher(nullptr);
    }

    void reconciliationStates_data()
    {
        QTest::addColumn<bool>("reconciled");
        QTest::addColumn<double>("pos");
        QTest::addColumn<double>("variance");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("severity");
        // A reconciled slip keeps its label although 50 of variance remains.
        QTest::newRow("reconciled") << true << 10000.0 << 50.0 << "Reconciled" << int(core::QlSeverity::good);
        QTest::newRow("over the POS")
            << false << 12000.0 << 840.0 << "Over by EGP 840" << int(core::QlSeverity::attention);
        // With no POS revenue the variance is the whole slip, 5000. It must read as waiting for
        // sales, not as "Over by EGP 5000".
        QTest::newRow("no POS yet") << false << 0.0 << 5000.0 << "Awaiting POS"
                                    << int(core::QlSeverity::info);
    }
    void reconciliationStates()
    {
        QFETCH(bool, reconciled);
        QFETCH(double, pos);
        QFETCH(double, variance);
        QFETCH(QString, label);
        QFETCH(int, severity);
        const Json row { { "reconciled", reconciled }, { "pos_revenue", pos }, { "variance", variance } };
        const core::SettlementState st = core::settlementStateOf(row);
        QCOMPARE(st.label, label);
        QCOMPARE(int(st.severity), severity);
    }

    void linesAndSummary()
    {
        QCOMPARE(
            core::settlementFirstLine(Json { { "settled_on", "2026-03-09" } }), QStringLiteral("2026-03-09"));
        // A missing date leaves its place empty but the separator stays. The terminal is given as
        // a number here and as text below, and both must print.
        QCOMPARE(core::settlementFirstLine(Json { { "terminal_id", 7 } }), QStringLiteral(" · T7"));
        QCOMPARE(core::settlementDetailLine(Json {
                     { "settled_on", "2026-03-09" }, { "terminal_id", "7" }, { "batch_number", "12" } }),
            QStringLiteral("2026-03-09 · Terminal 7 · Batch 12"));
        // An empty list adds up to zero and counts nothing.
        const core::SettlementSummary none = core::settlementSummaryOf({});
        QCOMPARE(core::qcEgp(none.settled), QStringLiteral("EGP 0"));
        QCOMPARE(none.over + none.awaiting, 0);
        // The settled total takes all three slips: 1000 + 500 + 250 = 1750. The first is
        // reconciled and counts in neither group; the second has POS revenue of 100 and is over;
        // the third has none and is awaiting.
        const core::SettlementSummary s
            = core::settlementSummaryOf({ Json { { "grand_total", 1000 }, { "reconciled", true } },
                Json { { "grand_total", 500 }, { "pos_revenue", 100 } }, Json { { "grand_total", 250 } } });
        QCOMPARE(s.settled, 1750.0);
        QCOMPARE(s.over, 1);
        QCOMPARE(s.awaiting, 1);
    }

    void figureRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<double>("value");
        // An empty field is a figure not given and counts 0, whereas a single blank is something
        // typed that does not read.
        QTest::newRow("empty counts 0") << "" << true << 0.0;
        QTest::newRow("plain") << "10050" << true << 10050.0;
        QTest::newRow("decimals") << "9000.5" << true << 9000.5;
        // A comma is refused instead of dropped, so "10,050" never turns into a guessed amount.
        QTest::newRow("thousands comma") << "10,050" << false << 0.0;
        QTest::newRow("five thousand grouped") << "5,000" << false << 0.0;
        QTest::newRow("lone blank") << " " << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
    }
    void figureRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(bool, reads);
        QFETCH(double, value);
        const std::optional<double> v = core::scannerFigure(typed);
        // A mismatch ends the case here, so the value is read below only when there is one.
        QCOMPARE(v.has_value(), reads);
        if (reads)
            QCOMPARE(*v, value);
    }

    void scannerRules()
    {
        // The first two figures must add up to the third within a small margin: 1000 + 9000.5 is
        // 0.5 over and passes, while 1000 + 8998.99 is 1.01 short and does not.
        QVERIFY(core::scannerFiguresMatch(1000, 9000.5, 10000));
        QVERIFY(!core::scannerFiguresMatch(1000, 8998.99, 10000));
        QCOMPARE(core::scannerTxnCount(QStringLiteral("12")), std::optional<qint64>(12));
        // A transaction count must be written as a whole number; "12.0" gives no count at all, not
        // 12.
        QVERIFY(!core::scannerTxnCount(QStringLiteral("12.0")));
        QVERIFY(core::scannerDayValid(QStringLiteral("2026-03-04")));
        QVERIFY(!core::scannerDayValid(QStringLiteral("4/3/2025")));
        // Has the right shape, yet month 13 does not exist. The next line does the same with a
        // real month and a day it lacks.
        QVERIFY(!core::scannerDayValid(QStringLiteral("2025-13-45")));
        QVERIFY(!core::scannerDayValid(QStringLiteral("2025-02-30")));

        // Cards may exceed POS sales by a margin: at sales of 10000, 50 more still reconciles and
        // 51 more does not.
        QVERIFY(core::scannerReconcile(10050, 10000).reconciled);
        QCOMPARE(core::scannerOutcomeText(10050, 10000, false),
            QStringLiteral("Saved · within POS sales (EGP 10000)"));
        QVERIFY(!core::scannerReconcile(10051, 10000).reconciled);
        // The message names the whole excess, 10051 - 10000 = 51, not just the part beyond the
        // margin.
        QCOMPARE(core::scannerOutcomeText(10051, 10000, false),
            QStringLiteral("Saved · cards exceed POS sales by EGP 51"));
        // The variance is cards minus POS sales, so it is negative when cards fall short.
        QCOMPARE(core::scannerReconcile(9000, 10000).variance, -1000.0);
        // Sales of 0 mean that there is nothing to check against yet, so the slip is neither
        // reconciled nor reported as over. The last argument, true, adds the note about the image.
        QVERIFY(!core::scannerReconcile(5000, 0).reconciled);
        QCOMPARE(core::scannerOutcomeText(5000, 0, true),
            QStringLiteral("Saved · will be checked against POS sales after the next sync · receipt image "
                           "NOT attached"));

        // The name is built as time, day and batch joined by underscores, plus the file's
        // extension. The blank and the slash in "B 12/3" each become an underscore, and the
        // extension keeps its capitals.
        QCOMPARE(core::scannerObjectName(1741100000000, QStringLiteral("2025-03-04"),
                     QStringLiteral("B 12/3"), QStringLiteral("IMG_7.JPG")),
            QStringLiteral("1741100000000_2025-03-04_B_12_3.JPG"));
        // A folder in the name, or an extension that is not 1-5 letters or digits, never reaches the path.
        QCOMPARE(core::scannerObjectName(1, QStringLiteral("2025-03-04"), QStringLiteral("../x"),
                     QStringLiteral("C:\\slips\\..\\scan.tar.gz")),
            QStringLiteral("1_2025-03-04____x.gz"));
        // "backup-old" is too long and holds a hyphen, so jpg takes its place. With no batch the
        // underscore before it remains, which leaves the name ending in "_" ahead of the
        // extension.
        QCOMPARE(
            core::scannerObjectName(1, QStringLiteral("2025-03-04"), {}, QStringLiteral("photo.backup-old")),
            QStringLiteral("1_2025-03-04_.jpg"));
        // Four characters are short enough, but the question mark rules this extension out.
        QCOMPARE(core::scannerObjectName(1, QStringLiteral("2025-03-04"), {}, QStringLiteral("a.p?ng")),
            QStringLiteral("1_2025-03-04_.jpg"));
        // Without a file name there is no extension to take, and jpg is used again.
        QCOMPARE(core::scannerObjectName(1, QStringLiteral("2025-03-04"), {}, {}),
            QStringLiteral("1_2025-03-04_.jpg"));
    }

    void listAndDetail()
    {
        // Records the links it is asked to open, so no browser starts.
        auto launcher = std::make_shared<platform::launcher::RecordingLauncher>();
        platform::launcher::setLauncher(launcher);
        CardSettlementsScreen s;
        s.resize(800, 900);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        QVERIFY(!s.error());
        QCOMPARE(s.rows().size(), app::DemoStore::tables().rows("card_settlements").size());
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("slipsPanel")));
        // Newest first.
        for (std::size_t i = 1; i < s.rows().size(); ++i)
            QVERIFY(app::rowText(s.rows()[i - 1], "settled_on") >= app::rowText(s.rows()[i], "settled_on"));
        Json withPhoto;
        for (const Json& r : s.rows())
            if (!app::rowText(r, "receipt_url").isEmpty())
                withPhoto = r;
        // If no row has a photo, the first row is shown instead and the sheet must then lack its
        // receipt button.
        Json row = withPhoto.is_object() ? withPhoto : s.rows().front();
        platform::ui::BottomSheet* sheet = s._showDetail(row);
        QVERIFY(sheet);
        // The button is there exactly when the row has a photo.
        QCOMPARE(sheet->findChild<QWidget*>(QStringLiteral("viewReceipt")) != nullptr, withPhoto.is_object());
        sheet->close();
        if (withPhoto.is_object()) {
            // Opening a receipt must hand over exactly one link, and a full https one, whatever
            // form the row keeps it in.
            testsupport::waitTask(s._openReceipt(app::rowText(withPhoto, "receipt_url")));
            QCOMPARE(launcher->opened.size(), qsizetype(1));
            QCOMPARE(launcher->opened.front().scheme(), QStringLiteral("https"));
        }
    }

    void saveReconcilesAndRefusesADuplicate()
    {
        ReceiptScannerScreen s;
        s.resize(800, 1000);
        s.show();
        // The branch is filled in some time after the screen shows, and both the sales look-up and
        // the save need it.
        QTRY_VERIFY_WITH_TIMEOUT(s.branchId().has_value(), 5000);
        const QString branch = *s.branchId();
        const QString day = QStringLiteral("2026-03-08");
        const double pos = setlPos(branch, day);
        // Without sales that day the slip would be left awaiting POS, and the checks below would
        // test another outcome.
        QVERIFY(pos > 0);
        const std::size_t before = app::DemoStore::tables().rows("card_settlements").size();
        // The cast drops the fraction, so the excess is never above 50: sales of 12345.6 give
        // 12395, which is 49.4 over and still within the margin.
        const QString within = QString::number(qint64(pos) + 50);
        setlFill(s, day, within, QStringLiteral("B 12/3"));
        testsupport::waitTask(s._save());
        // The message rounds where the typed figure was cut: sales of 12345.6 would read EGP
        // 12346.
        QCOMPARE(setlSnack(&s),
            QStringLiteral("Saved · within POS sales (EGP ")
                + QString::number(qint64(app::roundHalfAway(pos))) + ")");
        QCOMPARE(setlSnackColor(&s), core::ql::success);
        QCOMPARE(app::DemoStore::tables().rows("card_settlements").size(), before + 1);
        // A newly saved slip stands at the front of the table. The reference is used only before
        // the next save changes that table.
        const Json& row = app::DemoStore::tables().rows("card_settlements").front();
        QVERIFY(app::rowFlag(row, "reconciled"));
        QCOMPARE(app::rowNumber(row, "pos_revenue"), pos);
        // The terminal typed as two blanks is stored as null, not as blank text, and so is the
        // count "12.0" checked next.
        QVERIFY(app::rowField(row, "terminal_id").is_null());
        QVERIFY(app::rowField(row, "txn_count").is_null());
        // Only the Visa field was filled, so the card total equals it.
        QCOMPARE(app::rowNumber(row, "card_total"), qint64(pos) + 50.0);
        QCOMPARE(app::rowText(row, "source"), QStringLiteral("ocr"));
        // The form is reset for the next slip.
        QVERIFY(s.field(ReceiptScannerScreen::GrandTotal)->text().isEmpty());

        // The same terminal, batch and day again.
        setlFill(s, day, within, QStringLiteral("B 12/3"));
        // The first slip had no terminal, so this one with T1 is not its duplicate and is stored.
        s.field(ReceiptScannerScreen::Terminal)->setText(QStringLiteral("T1"));
        testsupport::waitTask(s._save());
        // The form was emptied by the save, so the same slip is typed in full again; this time
        // terminal, batch and day all match a stored row.
        setlFill(s, day, within, QStringLiteral("B 12/3"));
        s.field(ReceiptScannerScreen::Terminal)->setText(QStringLiteral("T1"));
        testsupport::waitTask(s._save());
        QCOMPARE(setlSnack(&s), QStringLiteral("This terminal/batch is already recorded for that day."));
        // Two rows were added, the one without a terminal and the first with T1; the third attempt
        // added none.
        QCOMPARE(app::DemoStore::tables().rows("card_settlements").size(), before + 2);
        // A refused slip stays in the form so that it can be corrected.
        QCOMPARE(s.field(ReceiptScannerScreen::Batch)->text(), QStringLiteral("B 12/3"));
    }

    // A figure that does not read says why under its own field; the form's own refusals
    // (a lone blank, a day not written as a date) come in a snack bar.
    void refusalsStoreNothing_data()
    {
        // In each row one of message and reason is empty, since a refusal is told in one place
        // only.
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("grand");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("reason");
        const QString comma = QStringLiteral("Use a point for decimals and no thousands separators");
        QTest::newRow("grouped grand total") << "2026-03-08"
                                             << "10,050" << QString() << comma;
        QTest::newRow("grouped five thousand") << "2026-03-08"
                                               << "5,000" << QString() << comma;
        QTest::newRow("letters") << "2026-03-08"
                                 << "12x" << QString()
                                 << QStringLiteral("Type digits and one decimal point only");
        QTest::newRow("lone blank") << "2026-03-08"
                                    << " "
                                    << "Write the figures as plain numbers" << QString();
        QTest::newRow("slashed day") << "4/3/2025"
                                     << "100"
                                     << "Enter the settlement date as YYYY-MM-DD." << QString();
        QTest::newRow("no such day") << "2025-13-45"
                                     << "100"
                                     << "Enter the settlement date as YYYY-MM-DD." << QString();
    }
    void refusalsStoreNothing()
    {
        QFETCH(QString, day);
        QFETCH(QString, grand);
        QFETCH(QString, message);
        ReceiptScannerScreen s;
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(s.branchId().has_value(), 5000);
        const std::size_t before = app::DemoStore::tables().rows("card_settlements").size();
        // A valid total goes in first and only that field is then overwritten, so the other
        // figures cannot be what the form refuses.
        setlFill(s, day, QStringLiteral("100"), QStringLiteral("Z9"));
        s.field(ReceiptScannerScreen::GrandTotal)->setText(grand);
        testsupport::waitTask(s._save());
        QFETCH(QString, reason);
        // An empty message demands that no snack bar appears at all, which a startsWith() test
        // would let through, as every text begins with the empty string.
        if (message.isEmpty())
            QVERIFY2(setlSnack(&s).isEmpty(), qPrintable(setlSnack(&s)));
        else
            QVERIFY2(setlSnack(&s).startsWith(message), qPrintable(setlSnack(&s)));
        QCOMPARE(s.field(ReceiptScannerScreen::GrandTotal)->number()->error(), reason);
        QCOMPARE(app::DemoStore::tables().rows("card_settlements").size(), before);
        // What was typed stays as it was, commas included, for the user to mend.
        QCOMPARE(s.field(ReceiptScannerScreen::GrandTotal)->text(), grand);
    }

    void readingFillsTheForm()
    {
        auto pickers = std::make_shared<platform::pickers::FakePickers>();
        // The fake picker hands out this file when the screen asks for a photo, so no dialog
        // opens.
        pickers->answers << platform::pickers::PickedFile { QStringLiteral("slip.png"), setlPng() };
        platform::pickers::setPickers(pickers);
        ReceiptScannerScreen s;
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(s.branchId().has_value(), 5000);
        testsupport::waitTask(s._pickAndScan(platform::pickers::ImageSource::Gallery));
        QVERIFY(s.formShown());
        QVERIFY(!s.reading());
        QVERIFY(s.hasPhoto());
        QVERIFY(s.lastReading().has_value());
        // The form takes its day from the reading itself, so the two are compared instead of a
        // fixed date.
        QCOMPARE(s.field(ReceiptScannerScreen::Date)->text(), app::rowText(*s.lastReading(), "settlement_date"));
        QVERIFY(!s.field(ReceiptScannerScreen::GrandTotal)->text().isEmpty());
        // The figures read must agree with each other before the form is saved as it stands.
        QVERIFY(s.figuresMatch());
        testsupport::waitTask(s._save());
        const Json& row = app::DemoStore::tables().rows("card_settlements").front();
        const QString path = app::rowText(row, "receipt_url");
        // The row keeps a bare object name with the extension of the picked file, slip.png, and no
        // folder.
        QVERIFY2(path.endsWith(QStringLiteral(".png")) && !path.contains(QLatin1Char('/')), qPrintable(path));
        // The whole reading is stored beside the figures taken from it.
        QVERIFY(app::rowField(row, "raw_json").is_object());
        // The note would show if the slip had been saved without its image.
        QVERIFY(!setlSnack(&s).contains(QStringLiteral("NOT attached")));
    }
};

QUILLORA_TEST(TestCardSettlements)
#include "test_card_settlements.moc"
