#include "app/screens/more/intake_kit.h"
#include "app/screens/more/more_kit.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/test_registry.h"

#include <qcorotask.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// The answer of a write: a row when it went through, else the transport's failure.
QCoro::Task<app::Json> writeAnswer(bool ok)
{
    if (!ok)
        throw std::runtime_error("the connection dropped");
    co_return app::Json::object();
}

// A screen that counts its rebuilds.
class CountingScreen : public QWidget {
public:
    explicit CountingScreen(int* count)
        : _count(count)
    {
    }
    void rebuild() { ++*_count; }

private:
    int* _count;
};

} // namespace

class TestMoreKit : public QObject {
    Q_OBJECT
private slots:
    // The old body leaves the screen at once (no lookup finds it) and is deleted later.
    void detachBodyTakesItOutNow()
    {
        QWidget screen;
        auto* col = new QVBoxLayout(&screen);
        QWidget* body = new QLabel(QStringLiteral("old"), &screen);
        body->setObjectName(QStringLiteral("oldBody"));
        col->addWidget(body);
        screen.show();
        QPointer<QWidget> old(body);

        app::moreDetachBody(col, body);
        QVERIFY(!body);
        QVERIFY(old);
        QVERIFY(!old->isVisible());
        QVERIFY(!screen.findChild<QWidget*>(QStringLiteral("oldBody")));
        QCOMPARE(col->count(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);

        app::moreDetachBody(col, body); // no body: nothing to do
        QVERIFY(!body);
    }

    // The rebuild waits for the event loop, runs once, and not at all for a screen gone by then.
    void rebuildSoonRunsLaterAndOnlyForALiveScreen()
    {
        int count = 0;
        {
            CountingScreen screen(&count);
            app::moreRebuildSoon(&screen, &CountingScreen::rebuild);
            QCOMPARE(count, 0);
            QCoreApplication::processEvents();
            QCOMPARE(count, 1);
        }
        auto* gone = new CountingScreen(&count);
        app::moreRebuildSoon(gone, &CountingScreen::rebuild);
        delete gone;
        QCoreApplication::processEvents();
        QCOMPARE(count, 1);
    }

    // A failed sheet write says why over the sheet and hands its button back.
    void sheetFailedHandsTheButtonBack_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::newRow("label restored") << QStringLiteral("Connect") << QStringLiteral("Connect");
        QTest::newRow("label kept") << QString() << QStringLiteral("…");
    }
    void sheetFailedHandsTheButtonBack()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QWidget sheet;
        sheet.resize(400, 600);
        auto* button = new QPushButton(QStringLiteral("…"), &sheet);
        button->setObjectName(QStringLiteral("goButton"));
        button->setEnabled(false);
        sheet.show();

        app::intakeSheetFailed(
            &sheet, QStringLiteral("Could not save: offline"), QStringLiteral("goButton"), label);
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), shown);
        auto* bar = platform::ui::SnackBar::current(&sheet);
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("Could not save: offline"));

        // A sheet without that button still shows the message.
        app::intakeSheetFailed(&sheet, QStringLiteral("again"), QStringLiteral("noSuchButton"));
        QCOMPARE(platform::ui::SnackBar::current(&sheet)->text(), QStringLiteral("again"));
    }

    // A sheet's write: when it goes through the sheet closes; when it fails the sheet stays
    // open with the reason over it and its button usable again.
    void sheetWriteClosesOnlyWhenWritten_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("written") << true;
        QTest::newRow("failed") << false;
    }
    void sheetWriteClosesOnlyWhenWritten()
    {
        QFETCH(bool, ok);
        QWidget window;
        window.resize(500, 700);
        window.show();
        QVBoxLayout* col = nullptr;
        QPointer<platform::ui::BottomSheet> sheet
            = app::intakeSheet(&window, QStringLiteral("writeSheet"), &col);
        auto* button = new QPushButton(QStringLiteral("Saving…"));
        button->setObjectName(QStringLiteral("saveButton"));
        button->setEnabled(false);
        col->addWidget(button);
        sheet->open();
        QVERIFY(sheet->isVisible());

        const bool written = QCoro::waitFor(
            app::intakeSheetWrite(sheet, writeAnswer(ok), QStringLiteral("Could not save POS config"),
                QStringLiteral("saveButton"), QStringLiteral("Save")));
        QCOMPARE(written, ok);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (ok) {
            QVERIFY(!sheet || !sheet->isVisible());
            return;
        }
        QVERIFY(sheet && sheet->isVisible());
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Save"));
        auto* bar = platform::ui::SnackBar::current(sheet);
        QVERIFY(bar);
        QVERIFY2(bar->text().startsWith(QStringLiteral("Could not save POS config: ")), qPrintable(bar->text()));
        QVERIFY(bar->text().size() > QStringLiteral("Could not save POS config: ").size());
    }

    // A new body takes the old one's place; none leaves the column empty.
    void setBodyReplacesTheOldOne()
    {
        QWidget screen;
        auto* col = new QVBoxLayout(&screen);
        QWidget* body = nullptr;
        auto* first = new QLabel(QStringLiteral("first"), &screen);
        app::intakeSetBody(col, body, first);
        QCOMPARE(body, first);
        QCOMPARE(col->count(), 1);
        QPointer<QWidget> old(first);
        auto* second = new QLabel(QStringLiteral("second"), &screen);
        app::intakeSetBody(col, body, second);
        QCOMPARE(body, second);
        QCOMPARE(col->count(), 1);
        QCOMPARE(col->itemAt(0)->widget(), second);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
        app::intakeSetBody(col, body, nullptr);
        QVERIFY(!body);
        QCOMPARE(col->count(), 0);
    }
};

QUILLORA_TEST(TestMoreKit)
#include "test_more_kit.moc"
