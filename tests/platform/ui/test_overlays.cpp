/*
 * Drives the bottom sheets, confirm dialogs and snack bars with synthetic input and checks their
 * geometry, stacking, focus, colours and results. Each test builds its own host window, opens an
 * overlay over it, acts on it, then reads back what the widgets report. Blocking calls such as
 * exec() and confirm() are answered from a zero timer queued before the call, because the lines
 * after it run only once the overlay has closed. The snack timings are global state shared by the
 * tests, so cleanup() puts them back after each one.
 */
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/kit_colors.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/overlay.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"
#include "tests/support/test_registry.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// A page that paints itself white, so whatever an overlay draws over it shows in a grab.
class WhitePage : public QWidget {
protected:
    // The painter is a temporary that dies at the end of the statement, so painting has ended
    // before the handler returns.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

// Content that asks for a given height.
class Block : public QWidget {
public:
    explicit Block(int height)
        : _height(height)
    {
    }
    // The width of 100 is narrower than the hosts used here, so a panel as wide as its host shows
    // that the width comes from the host and not from the content.
    QSize sizeHint() const override { return { 100, _height }; }

private:
    int _height;
};

QWidget* block(int height)
{
    return new Block(height);
}

// How a sheet is told to go away.
enum class Dismiss { Escape, AltLeft, BackKey, MouseBack, BarrierTap, CloseButton };

} // namespace

// Lets the enum be a column of a test table and be read back with QFETCH. The macro specialises a
// Qt template, so it has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Dismiss)

class TestOverlays : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and data row, also when a check failed and
    // returned early, so a duration set in one test cannot reach the next.
    void cleanup() { platform::ui::snackTimings() = {}; }

    // Each bar deletes itself when its time is up; the next one must not touch it.
    void snackBarsInARowAfterTheirTimeOuts()
    {
        // Short enough for the bar to expire well within the five seconds QTRY_VERIFY waits by
        // default.
        platform::ui::snackTimings().duration = 20;
        WhitePage window;
        window.resize(400, 600);
        window.show();
        for (int i = 0; i < 3; ++i) {
            // A QPointer turns null when its object is destroyed, which is how the test sees the
            // bar delete itself.
            QPointer<platform::ui::SnackBar> bar = platform::ui::showSnack(
                &window, platform::ui::SnackTone::Neutral, QStringLiteral("Not available yet"));
            QVERIFY(bar);
            QCOMPARE(platform::ui::SnackBar::current(&window), bar.data());
            // Runs the event loop until the bar is gone; a plain QVERIFY would look before its
            // timer could fire.
            QTRY_VERIFY(!bar);
            // The record of the current bar must be cleared along with the bar, or the next
            // showSnack() on this window would meet a dead pointer.
            QCOMPARE(platform::ui::SnackBar::current(&window), nullptr);
        }
        // A bar still shown is replaced, and stays above a sheet opened after it.
        platform::ui::snackTimings().duration = 0;
        QPointer<platform::ui::SnackBar> first
            = platform::ui::showSnack(&window, platform::ui::SnackTone::Error, QStringLiteral("Failed"));
        QPointer<platform::ui::SnackBar> second
            = platform::ui::showSnack(&window, platform::ui::SnackTone::Success, QStringLiteral("Saved"));
        QTRY_VERIFY(!first);
        auto* sheet = new platform::ui::BottomSheet(&window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setContent(block(200));
        sheet->open();
        // The order of children() is the stacking order, last on top. The bar is older than the
        // sheet, so a higher index means it was raised again after the sheet opened. A bar already
        // gone would give -1 and fail here, so the second one has to outlive the wait for the
        // first.
        QVERIFY(window.children().indexOf(second) > window.children().indexOf(sheet));
        sheet->reject();
    }

    // Drawn inside the host, covering it and following its size; a marked root inside a
    // window is the host even when the caller names the window.
    void sheetIsAnOverlayInsideItsHost()
    {
        WhitePage window;
        window.resize(400, 700);
        auto* root = new QWidget(&window);
        root->setGeometry(window.rect());
        auto* inner = new QLineEdit(root);
        window.show();
        // With nothing marked yet, the host is the top-level window.
        QCOMPARE(platform::ui::overlayHost(inner), &window);
        platform::ui::markOverlayHost(root);
        QCOMPARE(platform::ui::overlayHost(inner), root);
        // Asked from the window, which lies above the marked root, the answer is still the root,
        // so callers on either side of it get the same host.
        QCOMPARE(platform::ui::overlayHost(&window), root);

        // Declared after the window so that it is destroyed first. The sheet becomes a child
        // inside the window, and a parent destroyed earlier would try to delete an object that
        // lives on the stack.
        platform::ui::BottomSheet sheet(&window, 0.9);
        sheet.setContent(block(200));
        sheet.open();
        QVERIFY(!sheet.isWindow());
        QCOMPARE(sheet.parentWidget(), root);
        QCOMPARE(sheet.geometry(), root->rect());
        // The content asks for 200, under the limit of 0.9 * 700 = 630, so the panel starts at 700
        // - 200 = 500.
        QCOMPARE(sheet.panel()->geometry(), QRect(0, 500, 400, 200));
        // Only the root grows, the window stays at 400 by 700, so the new geometry shows that the
        // sheet follows its host and not the window.
        root->resize(500, 800);
        QCOMPARE(sheet.geometry(), QRect(0, 0, 500, 800));
        QCOMPARE(sheet.panel()->geometry(), QRect(0, 600, 500, 200));
        // The page below keeps its own focus back once the sheet goes.
        QCOMPARE(platform::ui::enclosingDialog(sheet.panel()), &sheet);
        // The sheet covers this field but is not among its parents, so the field belongs to no
        // dialog.
        QCOMPARE(platform::ui::enclosingDialog(inner), nullptr);
    }

    // A sheet made before its host took its size (a window resized, a page laid out)
    // opens at the foot of the host as it is when shown.
    void sheetMadeEarlyOpensAtTheHostsSize()
    {
        WhitePage window;
        window.resize(400, 700);
        platform::ui::BottomSheet sheet(&window, 0.9);
        sheet.setContent(block(200));
        // The window is still hidden, and Qt holds back the resize event of a hidden widget until
        // it is shown. A sheet that kept the size from its construction would open 400 wide with
        // its panel at 500.
        window.resize(500, 800);
        window.show();
        sheet.open();
        QCOMPARE(sheet.geometry(), QRect(0, 0, 500, 800));
        QCOMPARE(sheet.panel()->geometry(), QRect(0, 600, 500, 200));
    }

    // Qt Test runs this first and then calls the function of the same name without _data once for
    // each row.
    void sheetHeightFollowsTheFraction_data()
    {
        // The host is 700 high throughout. The panel takes the smaller of its content's height and
        // fraction * 700, so 0.5 with 1000 of content gives 350.
        QTest::addColumn<qreal>("fraction");
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<int>("panelHeight");
        QTest::addColumn<bool>("closeShown");
        QTest::newRow("fits its content") << 0.9 << 200 << 200 << false;
        QTest::newRow("held at the fraction") << 0.5 << 1000 << 350 << false;
        QTest::newRow("fills the window") << 1.0 << 1000 << 700 << true;
        // The panel leaves 700 - 660 = 40 pixels of barrier, too narrow a strip to tap, so the
        // close button appears although the window is not filled.
        QTest::newRow("leaves too little to tap") << 1.0 << 660 << 660 << true;
        // Here 700 - 630 = 70 pixels stay free and no button is needed. With the row above, this
        // puts the switch somewhere between 40 and 70.
        QTest::newRow("leaves room to tap") << 0.9 << 1000 << 630 << false;
    }

    void sheetHeightFollowsTheFraction()
    {
        QFETCH(qreal, fraction);
        QFETCH(int, contentHeight);
        QFETCH(int, panelHeight);
        QFETCH(bool, closeShown);
        WhitePage window;
        window.resize(400, 700);
        window.show();
        platform::ui::BottomSheet sheet(&window, fraction);
        sheet.setContent(block(contentHeight));
        sheet.open();
        QCOMPARE(sheet.panel()->height(), panelHeight);
        // QRect::bottom() is top + height - 1, so both sides have to be taken from rectangles for
        // the feet to line up.
        QCOMPARE(sheet.panel()->geometry().bottom(), window.rect().bottom());
        // isVisible() is true only when the parents are visible too, so this can be asked only
        // after open().
        QCOMPARE(sheet.closeButton()->isVisible(), closeShown);
        if (closeShown) {
            // In the top end corner, above the content, on either side.
            QVERIFY(sheet.closeButton()->geometry().right() > 300);
            sheet.setLayoutDirection(Qt::RightToLeft);
            // The fraction is given again with its old value, so the sheet keeps its height and
            // the check below sees the effect of the direction alone.
            sheet.setMaxHeightFraction(fraction);
            QVERIFY(sheet.closeButton()->geometry().left() < 100);
            // The caller's refusal wins even where the panel's height would call for the button.
            sheet.setCloseButtonAllowed(false);
            QVERIFY(!sheet.closeButton()->isVisible());
        }
    }

    void sheetCloses_data()
    {
        QTest::addColumn<Dismiss>("how");
        QTest::newRow("Escape") << Dismiss::Escape;
        QTest::newRow("Alt+Left") << Dismiss::AltLeft;
        QTest::newRow("Back key") << Dismiss::BackKey;
        QTest::newRow("mouse back button") << Dismiss::MouseBack;
        QTest::newRow("tap on the barrier") << Dismiss::BarrierTap;
        QTest::newRow("close button") << Dismiss::CloseButton;
    }

    void sheetCloses()
    {
        QFETCH(Dismiss, how);
        WhitePage window;
        window.resize(400, 700);
        window.show();
        auto* sheet = new platform::ui::BottomSheet(&window, 1.0);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // The close button needs a full panel, so its row asks for 1000 and gets all 700. The
        // other rows take 300, which puts the panel's top at 400 and leaves barrier above it to
        // tap.
        sheet->setContent(block(how == Dismiss::CloseButton ? 1000 : 300));
        QPointer<platform::ui::BottomSheet> guard(sheet);
        QSignalSpy finished(sheet, &QDialog::finished);
        sheet->open();
        // A tap on the panel keeps it open.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, sheet->panel()->geometry().center());
        QVERIFY(sheet->isVisible());
        switch (how) {
        case Dismiss::Escape:
            // The key goes to the panel, where a press from inside the content would pass, and
            // still has to reach the sheet.
            QTest::keyClick(sheet->panel(), Qt::Key_Escape);
            break;
        case Dismiss::AltLeft:
            QTest::keyClick(sheet->panel(), Qt::Key_Left, Qt::AltModifier);
            break;
        case Dismiss::BackKey:
            QTest::keyClick(sheet, Qt::Key_Back);
            break;
        case Dismiss::MouseBack:
            QTest::mouseClick(sheet->panel(), Qt::BackButton);
            break;
        case Dismiss::BarrierTap:
            // At y = 100 the point is well above the panel's top at 400.
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(200, 100));
            break;
        case Dismiss::CloseButton:
            QVERIFY(sheet->closeButton()->isVisible());
            sheet->closeButton()->click();
            break;
        }
        // Exactly one signal: the earlier tap on the panel must not have finished the sheet, and
        // the dismissal must not report twice.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        // A dismissed sheet carries no value, which tells it apart from one closed by
        // finishWith(). WA_DeleteOnClose deletes through the event loop, so the sheet can still be
        // read here and goes only during the wait below.
        QVERIFY(!sheet->value().isValid());
        QTRY_VERIFY(!guard);
    }

    // A nested loop as before: exec() returns once a choice closes the sheet.
    void execReturnsTheChoice()
    {
        WhitePage window;
        window.resize(400, 700);
        window.show();
        platform::ui::BottomSheet sheet(&window);
        auto* choice = new QPushButton(QStringLiteral("Pick"));
        QObject::connect(choice, &QPushButton::clicked, &sheet, [&sheet] { sheet.finishWith(7); });
        sheet.setContent(choice);
        // Noted here and checked after exec(), because a failing QVERIFY inside the lambda would
        // return from the lambda only and not from the test.
        bool overlay = false;
        // Queued before exec(), the timer fires inside the nested loop once the sheet is up.
        // Without it nothing would press the button and exec() would not return.
        QTimer::singleShot(0, choice, [&] {
            overlay = sheet.isVisible() && !sheet.isWindow();
            choice->click();
        });
        QCOMPARE(sheet.exec(), int(QDialog::Accepted));
        QVERIFY(overlay);
        QCOMPARE(sheet.value(), QVariant(7));
    }

    // The handle drags between the smallest and largest fraction; well below the
    // smallest it closes the sheet.
    void draggableSheetDrags()
    {
        WhitePage window;
        window.resize(400, 700);
        window.show();
        // The fractions are the opening, smallest and largest height, in that order.
        auto* sheet = new platform::ui::DraggableSheet(&window, 0.6, 0.4, 0.9);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setContent(block(100));
        QPointer<platform::ui::DraggableSheet> guard(sheet);
        sheet->open();
        // 0.6 * 700 = 420 although the content asks for only 100: this sheet takes its height from
        // the fraction and not from the content.
        QCOMPARE(sheet->panel()->height(), 420);
        QWidget* handle = sheet->handle();
        const QPoint at = handle->rect().center();
        const auto drag = [&](int dy) {
            // The handle moves with the panel: the pointer's screen position is what counts.
            const QPointF start = handle->mapToGlobal(QPointF(at));
            const QPointF end = start + QPointF(0, dy);
            QMouseEvent press(
                QEvent::MouseButtonPress, QPointF(at), start, Qt::LeftButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(handle, &press);
            // Qt's rule for a move is that no button changed while the left one is held; the
            // release below names the left button as changed and none as held. The local position
            // is mapped again for each event because the handle may have moved under a pointer
            // that stands still on the screen.
            QMouseEvent move(
                QEvent::MouseMove, handle->mapFromGlobal(end), end, Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(handle, &move);
            QMouseEvent release(QEvent::MouseButtonRelease, handle->mapFromGlobal(end), end, Qt::LeftButton,
                Qt::NoButton, {});
            QCoreApplication::sendEvent(handle, &release);
        };
        // 140 of 700 pixels is 0.2, so 0.6 becomes 0.8. QCOMPARE allows doubles a tiny rounding
        // difference.
        drag(-140);
        QCOMPARE(sheet->heightFraction(), 0.8);
        // A full 700 pixels would add 1.0 to 0.8, so the height stops at the largest fraction.
        drag(-700);
        QCOMPARE(sheet->heightFraction(), 0.9);
        drag(350); // down to the smallest: still open
        QCOMPARE(sheet->heightFraction(), 0.4);
        QVERIFY(sheet->isVisible());
        drag(100); // 0.14 below the smallest: closed
        QTRY_VERIFY(!guard);
    }

    // While a sheet is open, Tab stays inside it and the page's shortcuts stay quiet.
    void sheetKeepsTheKeyboard()
    {
        WhitePage window;
        window.resize(400, 700);
        auto* below = new QLineEdit(&window);
        int fired = 0;
        auto* action = new QAction(&window);
        action->setShortcut(QKeySequence(Qt::Key_F5));
        QObject::connect(action, &QAction::triggered, &window, [&fired] { ++fired; });
        // Being the action's parent is not enough: its shortcut works only once the action is
        // added to a widget.
        window.addAction(action);
        window.show();
        // Keyboard focus and window shortcuts work only in the active window, so the rest of the
        // test depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        below->setFocus();
        QTest::keyClick(below, Qt::Key_F5);
        // Proves that the shortcut works without a sheet, so the unchanged count further down
        // means something.
        QCOMPARE(fired, 1);

        platform::ui::BottomSheet sheet(&window);
        auto* content = new QWidget;
        auto* a = new QLineEdit(content);
        auto* b = new QLineEdit(content);
        b->move(0, 40);
        // The two fields sit in no layout, so the content has no size of its own to offer and
        // needs a fixed height.
        content->setFixedHeight(100);
        sheet.setContent(content);
        sheet.open();
        QVERIFY(!below->hasFocus());
        // Five presses go round two fields more than twice, so the step from the last field back
        // to the first is covered. The focus widget is read again each time because Tab moves it.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() == a || QApplication::focusWidget() == b);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QCOMPARE(fired, 1);
        sheet.reject();
        // The focus must be back as soon as reject() returns, since no event loop runs in between.
        QCOMPARE(QApplication::focusWidget(), below);
    }

    // Over a white page the barrier dims it, never paints it black, in an off-screen grab.
    void barrierDimsThePage()
    {
        WhitePage window;
        window.resize(400, 700);
        window.show();
        platform::ui::BottomSheet sheet(&window, 0.5);
        // 300 is under the limit of 0.5 * 700 = 350, so the panel covers y from 400 down. The
        // pixel at y = 100 then shows the barrier and the one at y = 600 the panel.
        sheet.setContent(block(300));
        sheet.open();
        const QImage shot = window.grab().toImage();
        const QColor above = shot.pixelColor(200, 100);
        const QColor scrim = platform::ui::uiColors().scrim;
        // Black laid over white with opacity a leaves 255 * (1 - a): an opacity of 0.5 would give
        // 128. The check allows 2 levels for rounding in the blend.
        const int expected = qRound(255 * (1 - scrim.alphaF()));
        QVERIFY2(qAbs(above.red() - expected) <= 2, qPrintable(above.name()));
        QCOMPARE(above.red(), above.blue());
        QCOMPARE(shot.pixelColor(200, 600), platform::ui::uiColors().surface);
    }

    void confirmAnswers_data()
    {
        // The word is either the object name of the button to press or one of escape, barrier and
        // back. A new word needs its own branch in confirmAnswers(), or it is looked up as a
        // button.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        QTest::newRow("confirming action") << QStringLiteral("confirmAccept") << true;
        QTest::newRow("Cancel") << QStringLiteral("confirmCancel") << false;
        QTest::newRow("Escape") << QStringLiteral("escape") << false;
        QTest::newRow("tap beside the card") << QStringLiteral("barrier") << false;
        QTest::newRow("back") << QStringLiteral("back") << false;
    }

    // The dialog is drawn in the window with its title on the card, over a barrier;
    // its destructive action is in the accent colour and Cancel is not.
    void confirmAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, answer);
        WhitePage window;
        window.resize(420, 700);
        window.show();
        // Starts as a failure and is cleared once the dialog is found, so a timer that finds
        // nothing still fails the test with a fitting message.
        QString problem = QStringLiteral("not shown");
        // Has to be queued before confirm(), which holds this function until the dialog is
        // answered. The captured locals stay alive for the same reason.
        QTimer::singleShot(0, &window, [&] {
            auto* d = window.findChild<platform::ui::ModalDialog*>(QStringLiteral("confirmDialog"));
            if (!d) {
                // Closes whatever modal window came up instead, so that confirm() can return and
                // the test fails rather than hangs.
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
                return;
            }
            problem.clear();
            auto* title = d->findChild<QLabel*>(QStringLiteral("dialogTitle"));
            // The null test on the title comes before its uses, and a problem is only noted: the
            // dialog still has to be answered below, or confirm() would keep waiting.
            if (d->isWindow() || !title || !d->card()->isAncestorOf(title)
                || title->text() != QLatin1String("Clear all alerts?") || !title->isVisible())
                problem = QStringLiteral("title not on the card of an overlay");
            else if (d->barrierColor().alpha() == 0)
                problem = QStringLiteral("no barrier");
            auto* yes = d->findChild<QPushButton*>(QStringLiteral("confirmAccept"));
            auto* no = d->findChild<QPushButton*>(QStringLiteral("confirmCancel"));
            const QImage yesShot = yes->grab().toImage();
            const QImage noShot = no->grab().toImage();
            // Looks for one pixel of exactly the given colour. A flat fill has such pixels, while
            // blended edges do not match.
            const auto has = [](const QImage& img, const QColor& c) {
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x)
                        if (img.pixelColor(x, y) == c)
                            return true;
                return false;
            };
            const QColor accent = platform::ui::uiColors().primary;
            if (!has(yesShot, accent) || has(noShot, accent))
                problem = QStringLiteral("the destructive action is not the one in the accent colour");
            // Each branch has to end the dialog. The barrier tap at (5, 5) lies in the window's
            // corner, away from the card.
            if (how == QLatin1String("escape"))
                QTest::keyClick(d->card(), Qt::Key_Escape);
            else if (how == QLatin1String("barrier"))
                QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5));
            else if (how == QLatin1String("back"))
                QTest::mouseClick(d->card(), Qt::BackButton);
            else {
                // A tap on the card itself changes nothing.
                QTest::mouseClick(d, Qt::LeftButton, {}, d->card()->geometry().center());
                if (!d->isVisible())
                    problem = QStringLiteral("a tap on the card closed it");
                d->findChild<QPushButton*>(how)->click();
            }
        });
        const bool got = platform::ui::confirm(&window, QStringLiteral("Clear all alerts?"),
            QStringLiteral("Mark all 3 alerts as read?"), QStringLiteral("Clear all"),
            QStringLiteral("Cancel"), platform::ui::ConfirmTone::Destructive);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(got, answer);
    }
};

// The moc output is included after this line because the Q_OBJECT class is defined in a source
// file and not in a header; without it the class would have no meta-object code to link.
QUILLORA_TEST(TestOverlays)
#include "test_overlays.moc"
