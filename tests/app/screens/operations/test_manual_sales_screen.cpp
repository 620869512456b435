/*
 * Drives the manual daily sales form from typed figures to the stored row and the printed
 * document, against the demo store. The saving tests fill the fields through manualFill(), wait
 * for _save(), then read the sales table directly: manualStoredRow() gives a row's content and
 * manualRowsOf() shows that there is just one. The question about replacing a synced day goes
 * through the static confirmOverwrite() hook, so tests answer it without a dialog. The chosen day
 * matters: in the demo data today is synced, while two days ago was typed by hand.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_storage.h"
#include "app/demo/demo_store.h"
#include "app/screens/operations/daily_sales_pdf.h"
#include "app/screens/operations/manual_sales_screen.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/documents/document_output.h"
#include "platform/pickers/pickers.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/pdf_text.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::ManualSalesScreen;

namespace {

// The store's sales row of a branch and day, or null.
Json manualStoredRow(const QString& branch, const QString& day)
{
    // Returns a copy, so a row fetched before a save can be compared with the one fetched after
    // it. Only the first match is returned; a duplicate shows up in manualRowsOf() instead.
    for (const Json& r : app::DemoStore::tables().rows("sales"))
        if (app::rowText(r, "branch_id") == branch && app::rowText(r, "date") == day)
            return r;
    return nullptr;
}

int manualRowsOf(const QString& branch, const QString& day)
{
    // A bool adds 0 or 1, so this counts the rows that match both keys. After a save it has to be
    // 1, because a day is replaced and not added twice.
    int n = 0;
    for (const Json& r : app::DemoStore::tables().rows("sales"))
        n += app::rowText(r, "branch_id") == branch && app::rowText(r, "date") == day;
    return n;
}

// Encodes a real picture, because the type of a receipt is taken from its bytes and text would be
// refused.
QByteArray manualPng(const QColor& color)
{
    QImage img(320, 200, QImage::Format_RGB32);
    img.fill(color);
    QPainter p(&img);
    p.setPen(Qt::black);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("Z-REPORT"));
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// An empty result means that no snack bar is showing, which lets a test check for silence as well
// as for a message.
QString manualSnack(QWidget* w)
{
    auto* snack = platform::ui::SnackBar::current(w);
    return snack ? snack->text() : QString();
}

// Writes all five fields on every call. An argument left out clears its field, so nothing typed
// for an earlier case slips into the next one.
void manualFill(ManualSalesScreen& s, const QString& total, const QString& guests = {},
    const QString& cash = {}, const QString& card = {}, const QString& notes = {})
{
    s.totalField()->setText(total);
    s.guestsField()->setText(guests);
    s.cashField()->setText(cash);
    s.cardField()->setText(card);
    s.notesField()->setText(notes);
}

} // namespace

class TestManualSalesScreen : public QObject {
    Q_OBJECT
    int _confirmCalls = 0;
    // The answer that the hook from init() gives to the overwrite question. It starts as no, so a
    // test that expects a replacement has to set it.
    bool _confirmAnswer = false;

private slots:
    // The clock is pinned before the demo session starts, so days counted back from today agree
    // between the demo rows and the tests. Preferences live in memory, and the demo backend is
    // installed before enterDemo() is awaited.
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        _confirmCalls = 0;
        _confirmAnswer = false;
        // The hook is static and outlives a test, so it is set again before each one; a
        // replacement left by another test would otherwise answer here.
        ManualSalesScreen::confirmOverwrite() = [this](QWidget*, const QString&) {
            ++_confirmCalls;
            return _confirmAnswer;
        };
    }
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(nullptr);
        // The handler set by dailySalesPdf() holds references to locals of that test, so it must
        // not stay installed once the test returns.
        platform::documents::setPrintHandler({});
    }

    // The list covers 14 business days of one branch, today and the 13 before it, newest first. It
    // belongs to the branch and not to the chosen day, so setBranch() starts a new read and
    // setDay() does not.
    void recentEntriesFollowTheBranch()
    {
        ManualSalesScreen screen;
        const auto& branches = app::AppState::instance().branches();
        QVERIFY(branches.size() >= 2);
        QCOMPARE(screen.branchId(), std::optional<QString>(branches.front().id));
        QCOMPARE(screen.day(), app::cairoBusinessToday());
        QSignalSpy loaded(&screen, &ManualSalesScreen::recentLoaded);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.recent().empty(), 5000);
        QCOMPARE(screen.recent().size(), std::size_t(14));
        QCOMPARE(app::rowText(screen.recent().front(), "date"), app::cairoBusinessToday());
        QCOMPARE(app::rowText(screen.recent().back(), "date"), app::cairoBusinessDaysAgo(13));
        for (const Json& r : screen.recent())
            QCOMPARE(app::rowText(r, "date") >= app::cairoBusinessDaysAgo(13), true);
        // Some days came from the point of sale, some were typed.
        int synced = 0;
        for (const Json& r : screen.recent())
            synced += app::salesRowIsPosSynced(r);
        QVERIFY(synced > 0 && synced < 14);

        // Changing the day leaves the list; changing the branch reads the other branch.
        const int reads = int(loaded.count());
        screen.setDay(app::cairoBusinessDaysAgo(3));
        // Gives an unwanted read time to show itself before the count is compared.
        QTest::qWait(50);
        QCOMPARE(int(loaded.count()), reads);
        screen.setBranch(branches.at(1).id);
        QTRY_COMPARE_WITH_TIMEOUT(int(loaded.count()), reads + 1, 5000);
        for (const Json& r : screen.recent())
            QVERIFY(app::DemoStore::tables().rows("sales").size() > 0 && !app::rowText(r, "id").isEmpty());
    }

    // Refused entries write nothing and keep what was typed.
    void refusalsKeepTheForm()
    {
        ManualSalesScreen screen;
        const QString branch = *screen.branchId();
        const QString day = app::cairoBusinessDaysAgo(2); // a day typed by hand
        screen.setDay(day);
        const Json before = manualStoredRow(branch, day);
        QSignalSpy saved(&screen, &ManualSalesScreen::saveFinished);

        // A figure that does not read, or that the day's rule refuses, says why under its
        // own field; no snack bar covers the form.
        const struct {
            const char* total;
            const char* guests;
            QLineEdit* (ManualSalesScreen::*field)() const;
            const char* reason;
        } refusals[] = {
            { "1,250", "40", &ManualSalesScreen::totalField,
                "Use a point for decimals and no thousands separators" },
            { "1250", "12,5", &ManualSalesScreen::guestsField,
                "Use a point for decimals and no thousands separators" },
            { "1250", "-2", &ManualSalesScreen::guestsField, "Negative numbers are not allowed here" },
            { "", "", &ManualSalesScreen::totalField, "Pick a branch and enter the day's total" },
            { "0", "", &ManualSalesScreen::totalField, "Pick a branch and enter the day's total" },
        };
        // In the "12,5" and "-2" cases the total is a good 1250, so the message has to come from
        // the guests field alone. An empty total and "0" share one message, because zero counts as
        // no total.
        for (const auto& r : refusals) {
            manualFill(screen, QString::fromLatin1(r.total), QString::fromLatin1(r.guests));
            testsupport::waitTask(screen._save());
            QLineEdit* edit = (screen.*r.field)();
            auto* number = qobject_cast<app::NumberField*>(edit->parentWidget());
            QVERIFY(number);
            QCOMPARE(number->error(), QString::fromLatin1(r.reason));
            QVERIFY(manualSnack(&screen).isEmpty());
            QCOMPARE(screen.totalField()->text(), QString::fromLatin1(r.total));
            QCOMPARE(manualStoredRow(branch, day), before);
        }
        // A refused figure sends no saveFinished at all, not even one that carries false.
        QCOMPARE(saved.count(), 0);

        // A "photo" that is no picture is refused before anything is written.
        manualFill(screen, QStringLiteral("1250"));
        // The total is valid here, so only the attachment can stop the save. takeReceipt() accepts
        // these bytes without complaint; _save() is what rejects them, and the attachment stays on
        // the form.
        screen.takeReceipt(QByteArray("<svg onload=alert(1)>"));
        testsupport::waitTask(screen._save());
        QVERIFY(manualSnack(&screen).startsWith(QStringLiteral("The attached file is not a photo.")));
        QCOMPARE(manualStoredRow(branch, day), before);
        QVERIFY(screen.hasPhoto());
    }

    // A typed day with a receipt photo: one row per branch and day, the photo under a
    // generated name with the type of its bytes, the form cleared, the list reread.
    void saveWithReceiptPhoto()
    {
        ManualSalesScreen screen;
        const QString branch = *screen.branchId();
        // This day was typed by hand, so the save replaces it without a question and _confirmCalls
        // stays 0.
        const QString day = app::cairoBusinessDaysAgo(2);
        QVERIFY(!app::salesRowIsPosSynced(manualStoredRow(branch, day)));
        screen.setDay(day);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.recent().empty(), 5000);
        auto fake = std::make_shared<platform::pickers::FakePickers>();
        platform::pickers::PickedFile picked;
        // The picked name has folder steps and a .jpg ending while the bytes are PNG. Only the
        // bytes go to takeReceipt(), and the path checked below is built from tenant, branch and
        // day with a .png ending.
        picked.name = QStringLiteral("../../etc/evil name.jpg");
        picked.bytes = manualPng(QColor(250, 240, 200));
        fake->answers << picked;
        platform::pickers::setPickers(fake);
        const auto taken = platform::pickers::pickers().pickImage(
            &screen, platform::pickers::ImageSource::Gallery, 1600, 75);
        screen.takeReceipt(taken->bytes);
        QVERIFY(screen.hasPhoto());

        // Each odd entry has a matching check below: 12.5 guests are stored as 13 covers, an empty
        // cash field as 0, and notes of two spaces as null.
        manualFill(screen, QStringLiteral("1250.50"), QStringLiteral("12.5"), QString(),
            QStringLiteral("300"), QStringLiteral("  "));
        QSignalSpy saved(&screen, &ManualSalesScreen::saveFinished);
        testsupport::waitTask(screen._save());
        QCOMPARE(saved.count(), 1);
        QVERIFY2(saved.front().front().toBool(), qPrintable(manualSnack(&screen)));
        QCOMPARE(_confirmCalls, 0);
        QCOMPARE(manualSnack(&screen), QString::fromUtf8("Saved · ") + day);
        QCOMPARE(manualRowsOf(branch, day), 1);
        const Json row = manualStoredRow(branch, day);
        QCOMPARE(app::rowNumber(row, "amount"), 1250.5);
        QCOMPARE(app::rowNumber(row, "covers"), 13.0);
        QCOMPARE(app::rowNumber(row, "cash"), 0.0);
        QCOMPARE(app::rowNumber(row, "card"), 300.0);
        QVERIFY(app::rowField(row, "notes").is_null());
        const QString path = app::rowText(row, "receipt_path");
        QCOMPARE(path,
            QStringLiteral("manual/") + app::AppState::tenantId() + QLatin1Char('/') + branch
                + QLatin1Char('_') + day + QStringLiteral(".png"));
        const auto* object = app::DemoStore::storage().find("settlement-receipts", path.toStdString());
        QVERIFY(object);
        QCOMPARE(object->contentType, QByteArray("image/png"));
        QCOMPARE(object->data, picked.bytes);
        // Cleared for the next day; the branch and the day stay; the list shows the photo.
        QVERIFY(screen.totalField()->text().isEmpty() && screen.cardField()->text().isEmpty());
        QVERIFY(!screen.hasPhoto());
        QCOMPARE(screen.day(), day);
        // Holds only if the list was read again after the save, because this path comes from the
        // new receipt.
        QVERIFY(std::any_of(screen.recent().begin(), screen.recent().end(), [&](const Json& r) {
            return app::rowText(r, "date") == day && app::rowText(r, "receipt_path") == path;
        }));
        QVERIFY(screen.findChild<QWidget*>(QStringLiteral("receiptMark")));

        // Saved again without a photo: the same row, the stored path stays.
        manualFill(screen, QStringLiteral("900"));
        // No photo is attached now, because the first save cleared it. This save must not write
        // null over receipt_path, or the day would lose its stored receipt.
        testsupport::waitTask(screen._save());
        QCOMPARE(manualRowsOf(branch, day), 1);
        QCOMPARE(app::rowNumber(manualStoredRow(branch, day), "amount"), 900.0);
        QCOMPARE(app::rowText(manualStoredRow(branch, day), "receipt_path"), path);
        platform::pickers::setPickers(nullptr);
    }

    // A day the point of sale filled is replaced only after a yes; a second tap while
    // saving does nothing.
    void overwritingASyncedDayAsks()
    {
        ManualSalesScreen screen;
        const QString branch = *screen.branchId();
        const QString day = app::cairoBusinessToday();
        const Json before = manualStoredRow(branch, day);
        QVERIFY(app::salesRowIsPosSynced(before));

        manualFill(screen, QStringLiteral("5000"), QStringLiteral("20"));
        // A second tap on Save while the question is open does nothing.
        bool savingWhileAsked = false;
        // Stands in for the dialog and calls _save() again while the first save still waits for
        // its answer. The inner call has to return without asking, or the hook would call itself
        // over and over; one counted question shows that it did. An argument with text in it makes
        // the answer no.
        ManualSalesScreen::confirmOverwrite() = [&](QWidget*, const QString& asked) {
            ++_confirmCalls;
            savingWhileAsked = screen.saving();
            testsupport::waitTask(screen._save());
            return asked.isEmpty();
        };
        testsupport::waitTask(screen._save());
        QCOMPARE(_confirmCalls, 1);
        QVERIFY(savingWhileAsked);
        // The hook above refers to locals of this test, so the one that reads _confirmAnswer is
        // put back before the next question.
        ManualSalesScreen::confirmOverwrite() = [this](QWidget*, const QString&) {
            ++_confirmCalls;
            return _confirmAnswer;
        };
        QCOMPARE(manualStoredRow(branch, day), before);
        QCOMPARE(screen.totalField()->text(), QStringLiteral("5000"));
        // A no has to release the saving flag as well, or the next _save() would be ignored like a
        // second tap.
        QVERIFY(!screen.saving());

        _confirmAnswer = true;
        testsupport::waitTask(screen._save());
        QCOMPARE(_confirmCalls, 2);
        const Json after = manualStoredRow(branch, day);
        QCOMPARE(app::rowNumber(after, "amount"), 5000.0);
        QCOMPARE(app::rowNumber(after, "covers"), 20.0);
        // The synced split no longer stands for the day's total.
        QCOMPARE(app::rowNumber(after, "food_revenue"), 0.0);
        QCOMPARE(manualRowsOf(branch, day), 1);
        // Nothing the point of sale wrote is left to mark the day as synced, so a later
        // correction of the typed day saves without asking again.
        for (const char* c : { "tax_amount", "service", "discount_amount" })
            QCOMPARE(app::rowNumber(after, c), 0.0);
        QVERIFY(!app::salesRowIsPosSynced(after));
        manualFill(screen, QStringLiteral("5100"), QStringLiteral("21"));
        testsupport::waitTask(screen._save());
        QCOMPARE(_confirmCalls, 2);
        QCOMPARE(app::rowNumber(manualStoredRow(branch, day), "amount"), 5100.0);
    }

    // The 30-day document through the document kit, read back with pdftotext.
    void dailySalesPdf()
    {
        ManualSalesScreen screen;
        const QString branch = *screen.branchId();
        const QString day = app::cairoBusinessDaysAgo(2);
        screen.setDay(day);
        // This day becomes the only one with a photo, which the checks on the receipt heading and
        // the picture count rely on.
        screen.takeReceipt(manualPng(QColor(200, 230, 250)));
        manualFill(screen, QStringLiteral("1250.50"), QStringLiteral("13"), QStringLiteral("500"),
            QStringLiteral("750.5"), QStringLiteral("Z-report photo"));
        testsupport::waitTask(screen._save());
        QByteArray printed;
        QString job;
        // Keeps the bytes and the job name instead of printing; returning true tells the export
        // that printing went through.
        platform::documents::setPrintHandler([&](QWidget*, const QByteArray& pdf, const QString& name) {
            printed = pdf;
            job = name;
            return true;
        });
        QSignalSpy done(&screen, &ManualSalesScreen::exportFinished);
        testsupport::waitTask(screen._exportPdf());
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.front().front().toBool(), true);
        QVERIFY(!printed.isEmpty());
        const QString branchName = app::AppState::instance().branches().front().name;
        // The job name keeps the spaces of the branch name, while the file name checked next has
        // underscores in their place.
        QCOMPARE(job, QStringLiteral("daily_sales_") + branchName);
        QVERIFY(screen.lastExportPath().endsWith(QStringLiteral("daily_sales_Azure_Bistro_Downtown.pdf")));
        QFile saved(screen.lastExportPath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), printed);

        const QString text = testsupport::pdfText(printed);
        QVERIFY2(text.contains(QString::fromUtf8("Daily Sales — ") + branchName), qPrintable(text.left(300)));
        QVERIFY(text.contains(
            app::cairoBusinessDaysAgo(29) + QString::fromUtf8(" → ") + app::cairoBusinessToday()));
        for (const char* h : { "Date", "Total", "Covers", "Cash", "Card", "Notes" })
            QVERIFY(text.contains(QString::fromLatin1(h)));
        QVERIFY(text.contains(QStringLiteral("1250.5")));
        QVERIFY(text.contains(QStringLiteral("750.5")));
        QVERIFY(text.contains(QStringLiteral("Z-report photo")));
        QVERIFY(text.contains(day + QString::fromUtf8(" — original receipt")));
        // One heading in the whole document: days without a photo get no receipt section.
        QCOMPARE(text.count(QString::fromUtf8("original receipt")), 1);
        // Thirty days of rows, newest first.
        QVERIFY(text.indexOf(app::cairoBusinessToday()) < text.indexOf(app::cairoBusinessDaysAgo(20)));
        QVERIFY(text.contains(app::cairoBusinessDaysAgo(29)));
        // The period is 30 days with today included, so it ends 29 days ago. The space after the
        // date matches it as a cell followed by the rest of its row.
        QVERIFY(!text.contains(app::cairoBusinessDaysAgo(30) + QLatin1Char(' ')));
        // The receipt photo is in the document as a picture.
        QProcess images;
        images.start(QStringLiteral("pdfimages"), { QStringLiteral("-list"), screen.lastExportPath() });
        // Needs the pdfimages tool on the path; if it can't start, waitForFinished() returns false
        // and the test fails here.
        QVERIFY(images.waitForFinished(10000));
        const QStringList lines
            = QString::fromUtf8(images.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size() - 2, 1); // two heading lines, then one line per picture
    }

    // Builds the document without a screen. Given two empty lists it still has its title and
    // column headings, and no receipt section follows.
    void pdfOfAnEmptyBranch()
    {
        const app::DailySalesPdfDoc doc = app::dailySalesPdfDoc(QStringLiteral("Nowhere"), {}, {});
        const QString text = testsupport::pdfText(app::dailySalesPdfBytes(doc));
        QVERIFY(text.contains(QString::fromUtf8("Daily Sales — Nowhere")));
        QVERIFY(text.contains(QStringLiteral("Notes")));
        QVERIFY(!text.contains(QStringLiteral("original receipt")));
    }
};

QUILLORA_TEST(TestManualSalesScreen)
#include "test_manual_sales_screen.moc"
