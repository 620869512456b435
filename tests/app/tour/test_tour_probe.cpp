// The tour's own measures: what it counts as English, the contrast it computes and the
// texts its recording engine catches from a widget that paints its own.

#include "app/demo/demo_language.h"
#include "app/demo/demo_tables.h"
#include "tests/app/tour/tour_probe.h"
#include "tests/support/test_registry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Paints two texts itself, as the charts and chips do.
class PaintedTexts : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x18, 0x2c, 0x24));
        p.setPen(QColor(0x2c, 0x7c, 0x54));
        p.drawText(QRect(10, 10, 200, 20), Qt::AlignLeft, QStringLiteral("Total Employees"));
        p.setPen(QColor(0xef, 0xea, 0xd8));
        p.drawText(QRect(10, 40, 200, 20), Qt::AlignLeft, QStringLiteral("إجمالي الموظفين"));
    }
};

} // namespace

class TestTourProbe : public QObject {
    Q_OBJECT

private slots:
    void englishWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::addRow("arabic") << QStringLiteral("إجمالي الإيرادات") << QStringList {};
        QTest::addRow("raw status") << QStringLiteral("PENDING") << QStringList { QStringLiteral("PENDING") };
        QTest::addRow("status code") << QStringLiteral("IN_TRANSIT") << QStringList { QStringLiteral("IN_TRANSIT") };
        QTest::addRow("number and money") << QStringLiteral("ج.م 88,210.50") << QStringList {};
        QTest::addRow("code") << QStringLiteral("فاتورة INV-2026-0042") << QStringList {};
        QTest::addRow("e-mail") << QStringLiteral("staff3@demo.quillora.app") << QStringList {};
        QTest::addRow("a saved file's name")
            << QStringLiteral("تم الحفظ في مجلد التصدير: \u2066employee_profile_Youssef_Fathy.pdf\u2069") << QStringList {};
        QTest::addRow("a word before a file name") << QStringLiteral("Saved report.pdf") << QStringList { QStringLiteral("Saved") };
        QTest::addRow("allowed name") << QStringLiteral("فرع Zamalek") << QStringList {};
        QTest::addRow("name within a word is no name")
            << QStringLiteral("Zamaleks") << QStringList { QStringLiteral("Zamaleks") };
        QTest::addRow("name drawn right beside an Arabic word") << QStringLiteral("الفرعZamalek · ٣") << QStringList {};
        QTest::addRow("mixed") << QStringLiteral("1.8 hrs OT · ساعات")
                               << QStringList { QStringLiteral("hrs"), QStringLiteral("OT") };
        QTest::addRow("single letter") << QStringLiteral("٣ x ٤") << QStringList {};
        QTest::addRow("initials of an allowed two-word name") << QStringLiteral("ST") << QStringList {};
        QTest::addRow("initials of an allowed one-word name")
            << QStringLiteral("AX · AP · أبكس") << QStringList {};
        QTest::addRow("other letters of an allowed name") << QStringLiteral("PX") << QStringList { QStringLiteral("PX") };
        QTest::addRow("a phrase alone has no initials") << QStringLiteral("ZA") << QStringList { QStringLiteral("ZA") };
    }
    void englishWords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        tour::AllowList allow;
        allow.addPhrase(QStringLiteral("Zamalek"));
        allow.addName(QStringLiteral("Simple Touch"));
        allow.addName(QStringLiteral("APEX"));
        QCOMPARE(tour::englishWords(text, allow), words);
    }

    // Texts the demo stored in the language it was entered in (English here), seen once
    // the language is switched to Arabic with the demo running: a stored text, whole,
    // wrapped or as a part of a line, is stored data; on a face of the entry language
    // the same text is one the demo would have written in Arabic; codes and interface
    // words stored in a table are still English.
    void storedTextsOnASwitchedFace_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<bool>("switched");
        QTest::addColumn<QStringList>("words");
        const QString rent = QStringLiteral("Monthly rent");
        const QStringList rentWords { QStringLiteral("Monthly"), QStringLiteral("rent") };
        QTest::addRow("stored text") << rent << rent << true << QStringList {};
        QTest::addRow("stored text on the entry language's face") << rent << rent << false << rentWords;
        QTest::addRow("part of a line") << QStringLiteral("المدير: Monthly rent") << QString() << true << QStringList {};
        QTest::addRow("a sentence drawn apart from its full stop")
            << QStringLiteral("الذكاء الاصطناعي: .Barcode missing from the photo") << QString() << true << QStringList {};
        QTest::addRow("the end of a stored line")
            << QStringLiteral("\"Grilled Sea Bass\" — Only 2 of 3 required signatures") << QString() << true << QStringList {};
        QTest::addRow("two words ending a stored line are no stored text")
            << QStringLiteral("the photo.") << QString() << true << QStringList { QStringLiteral("the"), QStringLiteral("photo") };
        QTest::addRow("wrapped over two runs") << QStringLiteral("Monthly") << rent << true << QStringList {};
        QTest::addRow("within a longer word is no stored text")
            << QStringLiteral("Monthly rents") << QString() << true << QStringList { QStringLiteral("Monthly"), QStringLiteral("rents") };
        QTest::addRow("interface word stored in a table")
            << QStringLiteral("Approve") << QString() << true << QStringList { QStringLiteral("Approve") };
        QTest::addRow("status code stored in a table")
            << QStringLiteral("pending") << QString() << true << QStringList { QStringLiteral("pending") };
        QTest::addRow("a saved file's name cut to its room")
            << QStringLiteral("employee_profile_Youssef_Fa…") << QStringLiteral("employee_profile_Youssef_Fathy.pdf")
            << false << QStringList {};
        QTest::addRow("a word beside a saved file's name")
            << QStringLiteral("Saved employee_profile_Youssef_Fa…")
            << QStringLiteral("Saved employee_profile_Youssef_Fathy.pdf") << false << QStringList { QStringLiteral("Saved") };
        QTest::addRow("interface word beside a stored text")
            << QStringLiteral("Over by") << QStringLiteral("Monthly rent · Over by") << true
            << QStringList { QStringLiteral("Over"), QStringLiteral("by") };
    }
    void storedTextsOnASwitchedFace()
    {
        QFETCH(QString, run);
        QFETCH(QString, whole);
        QFETCH(bool, switched);
        QFETCH(QStringList, words);
        app::DemoTables tables;
        tables.ensure("petty_cash").push_back(app::Json { { "id", "pc-1" }, { "description", "Monthly rent" },
            { "status", "pending" }, { "lines", app::Json::array({ app::Json { { "label", "Approve" } } }) } });
        tables.ensure("card_settlements").push_back(app::Json { { "note", "Over by" } });
        tables.ensure("global_products").push_back(app::Json { { "ai_check", "Barcode missing from the photo." } });
        tables.ensure("alerts").push_back(
            app::Json { { "title", "Unsigned void: \"Grilled Sea Bass\" — Only 2 of 3 required signatures" } });
        const tour::StoredTexts stored = tour::StoredTexts::of(tables);
        QVERIFY(stored.texts().contains(QStringLiteral("Monthly rent")));
        // Entered in Arabic, the demo would have written this text in Arabic.
        QVERIFY(app::demoTextIn("Monthly rent", true) != "Monthly rent");
        tour::AllowList allow;
        QCOMPARE(tour::englishWordsOnFace(run, whole.isEmpty() ? run : whole, allow, switched ? &stored : nullptr), words);
    }

    // The checks of a face's texts, each with what it names: a word the Arabic
    // interface writes in its own form, money a person cannot read at a glance, codes
    // as stored, and figures a right-to-left line reorders.
    void faceTextChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("latin");
        QTest::addColumn<QStringList>("money");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("runs");
        const QStringList none;
        const QString lri = QString(QChar(0x2066)), pdi = QString(QChar(0x2069)), lrm = QString(QChar(0x200E));
        QTest::addRow("money in Arabic") << QStringLiteral("ج.م 164,560") << none << none << none << none;
        QTest::addRow("EGP on an Arabic face")
            << QStringLiteral("الرصيد EGP 41,040") << QStringList { QStringLiteral("EGP") } << none << none << none;
        QTest::addRow("ungrouped beside the currency") << QStringLiteral("EGP 164560") << QStringList { QStringLiteral("EGP") }
                                                       << QStringList { QStringLiteral("ungrouped beside currency") } << none
                                                       << none;
        QTest::addRow("ungrouped before the Arabic currency")
            << QStringLiteral("7500 ج.م") << none << QStringList { QStringLiteral("ungrouped beside currency") } << none
            << none;
        QTest::addRow("an amount with no currency")
            << QStringLiteral("58482.00") << none << QStringList { QStringLiteral("ungrouped amount") } << none << none;
        QTest::addRow("a year beside money is a date") << QStringLiteral("EGP budget 2026") << QStringList { QStringLiteral("EGP") }
                                                       << none << none << none;
        QTest::addRow("grouped amount") << QStringLiteral("EGP 1,250.00") << QStringList { QStringLiteral("EGP") } << none
                                        << none << none;
        QTest::addRow("compact money in Arabic")
            << QStringLiteral("ج.م 99.5k") << QStringList { QStringLiteral("compact k") } << none << none << none;
        QTest::addRow("a time of day") << QStringLiteral("الساعة 8:04 AM") << QStringList { QStringLiteral("AM/PM") } << none
                                       << none << none;
        QTest::addRow("role keys") << QStringLiteral("gm") << none << none << QStringList { QStringLiteral("gm") } << none;
        QTest::addRow("a status code in a line")
            << QStringLiteral("Order 12 · in_progress") << none << none << QStringList { QStringLiteral("in_progress") } << none;
        QTest::addRow("a status code alone") << QStringLiteral("pending") << none << none << QStringList { QStringLiteral("pending") }
                                             << none;
        QTest::addRow("a word is no code") << QStringLiteral("Pending approval") << none << none << none << none;
        QTest::addRow("a file name is no code") << QStringLiteral("bank_export.csv") << none << none << none << none;
        QTest::addRow("a phone number in an Arabic line")
            << QStringLiteral("الهاتف +20 100 2555 220") << none << none << none << QStringList { QStringLiteral("+# # # #") };
        QTest::addRow("the phone number isolated")
            << (QStringLiteral("الهاتف ") + lri + QStringLiteral("+20 100 2555 220") + pdi) << none << none << none << none;
        QTest::addRow("a signed figure after a mark")
            << (QStringLiteral("الفرق ") + lrm + QStringLiteral("-150")) << none << none << none << none;
        QTest::addRow("a signed figure bare") << QStringLiteral("الفرق -150") << none << none << none
                                              << QStringList { QStringLiteral("-#") };
        QTest::addRow("the phone number in an English line")
            << QStringLiteral("Phone +20 100 2555 220") << none << none << none << none;
    }
    void faceTextChecks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, latin);
        QFETCH(QStringList, money);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, runs);
        QCOMPARE(tour::latinFormsOnArabic(text), latin);
        QCOMPARE(tour::ungroupedMoney(text), money);
        QCOMPARE(tour::rawCodes(text), codes);
        // On an English face a lower-case status word reads as a word; role keys and
        // snake_case codes stay codes.
        QStringList english = codes;
        english.removeAll(QStringLiteral("pending"));
        QCOMPARE(tour::rawCodes(text, false), english);
        QCOMPARE(tour::unisolatedRuns(text), runs);
    }

    // At the smallest window: a floating button over a card's link covers it, a label
    // too narrow for its text is cut unless its tooltip holds it, and an icon inside a
    // field is the field's own.
    void coveredAndCutControls()
    {
        QWidget window;
        window.resize(400, 300);
        auto* link = new QPushButton(QStringLiteral("Parts"), &window);
        link->setGeometry(20, 20, 120, 40);
        auto* scan = new QPushButton(QStringLiteral("Scan"), &window);
        scan->setGeometry(60, 30, 120, 40);
        auto* field = new QLineEdit(&window);
        field->setGeometry(20, 120, 200, 30);
        auto* eye = new QPushButton(QStringLiteral("o"), &window);
        eye->setGeometry(190, 123, 24, 24);
        auto* cut = new QLabel(QStringLiteral("Show help icons beside every title"), &window);
        cut->setGeometry(20, 180, 60, 20);
        auto* hovered = new QLabel(QStringLiteral("Show help icons beside every title"), &window);
        hovered->setGeometry(20, 220, 60, 20);
        hovered->setToolTip(hovered->text());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(tour::coveredControls(&window), QStringList { QStringLiteral("QPushButton \"Scan\" covers QPushButton \"Parts\"") });
        QCOMPARE(tour::cutTexts(&window), QStringList { QStringLiteral("QLabel \"Show help icons beside every title\"") });
    }

    // The figures the issue quotes: green on the dark card is far below 4.5:1.
    void contrastOfTheThemesColours()
    {
        QVERIFY(qAbs(tour::contrastRatio(Qt::black, Qt::white) - 21.0) < 0.01);
        QVERIFY(tour::contrastRatio(QColor(0x2c, 0x7c, 0x54), QColor(0x18, 0x2c, 0x24)) < 3.0);
        QVERIFY(tour::contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white) < 4.5);
        QCOMPARE(tour::requiredContrast(13, false), 4.5);
        QCOMPARE(tour::requiredContrast(14, true), 3.0);
        QCOMPARE(tour::requiredContrast(18, false), 3.0);
    }

    // A widget that paints its own texts reports them, with their pen and place, and
    // the colour behind each is the card's.
    void recordsPaintedTexts()
    {
        QWidget window;
        auto* col = new QVBoxLayout(&window);
        col->setContentsMargins(20, 30, 0, 0);
        auto* painted = new PaintedTexts;
        painted->setFixedSize(240, 80);
        col->addWidget(painted);
        window.resize(300, 150);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<tour::DrawnText> texts = tour::recordTexts(&window);
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0].text, QStringLiteral("Total Employees"));
        QCOMPARE(texts[0].color, QColor(0x2c, 0x7c, 0x54));
        QVERIFY2(QRectF(20, 30, 240, 80).contains(texts[0].rect.center()), qPrintable(QString::number(texts[0].rect.x())));
        const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor behind = tour::backgroundBehind(shot, texts[0].rect.toAlignedRect(), texts[0].color);
        QCOMPARE(behind, QColor(0x18, 0x2c, 0x24));
        QVERIFY(tour::contrastRatio(texts[1].color, behind) > 4.5);
    }

    // A scroll area's viewport cuts its content: a text across its edge keeps its words
    // for the checks, but only its top shows to be measured.
    void clippedTextsShowOnlyTheirVisiblePart()
    {
        QScrollArea window;
        window.setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget;
        auto* across = new QLabel(QStringLiteral("Across the edge"), content);
        across->setGeometry(10, 90, 200, 20);
        content->resize(260, 200);
        window.setWidget(content);
        window.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        window.resize(260, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<tour::DrawnText> texts = tour::recordTexts(&window);
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts[0].text, QStringLiteral("Across the edge"));
        QVERIFY(texts[0].rect.bottom() > 100);
        QVERIFY(!texts[0].shown.isEmpty());
        QVERIFY2(texts[0].shown.bottom() <= 100.5, qPrintable(QString::number(texts[0].shown.bottom())));
    }

    // An overlay's face holds the overlay's texts alone, placed in the window: the page's
    // texts it hides are not read against its ground.
    void overlayFaceLeavesTheHiddenPageOut()
    {
        QWidget window;
        auto* page = new QLabel(QStringLiteral("Behind the sheet"), &window);
        page->setGeometry(10, 60, 200, 30);
        auto* panel = new QWidget(&window);
        panel->setAttribute(Qt::WA_StyledBackground, true);
        panel->setStyleSheet(QStringLiteral("background:white;"));
        panel->setGeometry(0, 40, 300, 110);
        auto* front = new QLabel(QStringLiteral("On the sheet"), panel);
        front->setGeometry(20, 50, 200, 30);
        window.resize(300, 150);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<tour::DrawnText> whole = tour::recordTexts(&window);
        QCOMPARE(whole.size(), 2);
        const QList<tour::DrawnText> texts = tour::recordTexts(&window, panel);
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts[0].text, QStringLiteral("On the sheet"));
        QVERIFY(QRectF(20, 90, 200, 30).contains(texts[0].rect.center()));
    }

    // A window settles early only while nothing can change it: a timer about to fall due
    // (a single-shot call's, one a shown widget holds, a repeating one) or a busy worker
    // keeps it waiting; a timer due later than the moment does not.
    void quietOnlyWithNothingDue_data()
    {
        QTest::addColumn<QString>("pending");
        QTest::addColumn<int>("dueMs");
        QTest::addColumn<bool>("quiet");
        QTest::newRow("nothing") << "none" << 0 << true;
        QTest::newRow("single shot soon") << "single-shot" << 100 << false;
        QTest::newRow("single shot later") << "single-shot" << 5000 << true;
        QTest::newRow("widget's timer soon") << "widget-timer" << 100 << false;
        QTest::newRow("widget's repeating timer") << "repeating" << 50 << false;
        QTest::newRow("widget's timer later") << "widget-timer" << 5000 << true;
        QTest::newRow("busy worker") << "worker" << 0 << false;
    }
    void quietOnlyWithNothingDue()
    {
        QFETCH(QString, pending);
        QFETCH(int, dueMs);
        QFETCH(bool, quiet);
        QWidget window;
        auto* label = new QLabel(QStringLiteral("Sales"), &window);
        window.show();
        // What an earlier row left running (a single-shot call outlives its context) first.
        QTRY_VERIFY(tour::quietFor(200));
        QSemaphore release;
        // The worker ends however the row does.
        const auto finish = qScopeGuard([&release] {
            release.release();
            QThreadPool::globalInstance()->waitForDone();
        });
        if (pending == QLatin1String("single-shot")) {
            QTimer::singleShot(dueMs, label, [label] { label->setText(QStringLiteral("Loaded")); });
        } else if (pending == QLatin1String("widget-timer") || pending == QLatin1String("repeating")) {
            auto* timer = new QTimer(label);
            timer->setSingleShot(pending == QLatin1String("widget-timer"));
            timer->start(dueMs);
        } else if (pending == QLatin1String("worker")) {
            QThreadPool::globalInstance()->start([&release] { release.acquire(); });
            QTRY_VERIFY(QThreadPool::globalInstance()->activeThreadCount() > 0);
        }
        QCOMPARE(tour::quietFor(200), quiet);
    }

    // On a dark page a white box is a light box, named by class and object name; a QR
    // code's light ground is left alone.
    void lightBoxesSpareTheQrCode()
    {
        QWidget window;
        window.setAttribute(Qt::WA_StyledBackground, true);
        window.setStyleSheet(QStringLiteral("background:#10201B;"));
        auto* col = new QVBoxLayout(&window);
        for (const char* name : { "qrView", "searchBox" }) {
            auto* box = new QWidget(&window);
            box->setObjectName(QString::fromLatin1(name));
            box->setAttribute(Qt::WA_StyledBackground, true);
            box->setStyleSheet(QStringLiteral("background:white;"));
            box->setFixedSize(120, 60);
            col->addWidget(box);
        }
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QList<tour::LightBox> boxes = tour::lightBoxes(&window, shot);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].name, QStringLiteral("QWidget#searchBox"));
    }
};

QUILLORA_TEST(TestTourProbe)
#include "test_tour_probe.moc"
