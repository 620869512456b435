// The body swap of a screen's rebuild: one body at the foot of the column, the old one
// going, the spinner alone while loading.

#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "tests/support/test_registry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

class TestScreenScaffold : public QObject {
    Q_OBJECT

private slots:
    // Loading, then ready: the spinner is the body first, a fresh named body after it,
    // always the one stretched item under the bar, the old body deleted.
    void replaceBodyKeepsOneBody()
    {
        QWidget screen;
        auto* col = new QVBoxLayout(&screen);
        col->addWidget(new QWidget(&screen)); // the top bar's place
        QWidget* body = nullptr;
        QVERIFY(!app::replaceBody(col, body, &screen, true));
        QVERIFY(qobject_cast<app::LoadingWidget*>(body));
        QCOMPARE(col->count(), 2);
        QPointer<QWidget> old(body);

        QVBoxLayout* ready = app::replaceBody(col, body, &screen, false, QStringLiteral("listBody"), 6);
        QVERIFY(ready);
        QCOMPARE(ready->parentWidget(), body);
        QCOMPARE(ready->spacing(), 6);
        QCOMPARE(body->objectName(), QStringLiteral("listBody"));
        QVERIFY(body != old.data());
        QCOMPARE(col->count(), 2);
        QCOMPARE(col->itemAt(1)->widget(), body);
        QCOMPARE(col->stretch(1), 1);
        QVERIFY(!body->findChild<app::LoadingWidget*>());
        QTRY_VERIFY(!old);
    }

    // The spinner swap: while loading it takes the old body's place and the floating
    // button stays above it; else the old body is gone and nothing stands in for it.
    void swapToSpinner()
    {
        QWidget screen;
        auto* col = new QVBoxLayout(&screen);
        auto* fab = new QPushButton(&screen);
        QWidget* body = new QWidget(&screen);
        col->addWidget(body, 1);
        QPointer<QWidget> old(body);

        QVERIFY(app::swapToSpinner(col, body, true, &screen, fab));
        QVERIFY(qobject_cast<app::LoadingWidget*>(body));
        QCOMPARE(col->count(), 1);
        QCOMPARE(col->itemAt(0)->widget(), body);
        QCOMPARE(col->stretch(0), 1);
        QCOMPARE(screen.children().constLast(), fab);
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());

        QVERIFY(!app::swapToSpinner(col, body, false, &screen, fab));
        QCOMPARE(body, nullptr);
        QCOMPARE(col->count(), 0);
        // Nothing to drop is no fault.
        app::replaceBody(col, body);
        QCOMPARE(body, nullptr);
    }

    // How the old body leaves when nothing is put in its place: out of the column and
    // deleted later in both forms; the form of the operations screens also takes it out of
    // sight and out of the screen's children at once (a second rebuild in the same event
    // finds no stale part of it), and takes a missing layout.
    void oldBodyLeaves_data()
    {
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("deleted later") << false;
        QTest::newRow("hidden at once") << true;
    }
    void oldBodyLeaves()
    {
        QFETCH(bool, atOnce);
        QWidget screen;
        auto* col = new QVBoxLayout(&screen);
        QWidget* body = new QWidget(&screen);
        body->setObjectName(QStringLiteral("oldBody"));
        col->addWidget(body, 1);
        screen.show();
        QPointer<QWidget> old(body);

        if (atOnce)
            app::replaceBody(col, body, app::bodyLeavesAtOnce);
        else
            app::replaceBody(col, body);
        QCOMPARE(body, nullptr);
        QCOMPARE(col->count(), 0);
        QVERIFY(old);
        QCOMPARE(old->isVisible(), !atOnce);
        QCOMPARE(screen.findChild<QWidget*>(QStringLiteral("oldBody")) != nullptr, !atOnce);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());

        if (atOnce) {
            QWidget* loose = new QWidget(&screen);
            app::replaceBody(nullptr, loose, app::bodyLeavesAtOnce);
            QCOMPARE(loose, nullptr);
        }
    }

    // A fresh body left for the caller to place: named, spaced, owned by the screen, not
    // yet in the column; the old one is out of it.
    void freshBodyPlacedByCaller()
    {
        QWidget screen;
        auto* col = new QVBoxLayout(&screen);
        QWidget* body = new QWidget(&screen);
        col->addWidget(body, 1);
        QPointer<QWidget> old(body);

        QVBoxLayout* inner
            = app::replaceBody(col, body, &screen, app::bodyPlacedByCaller, QStringLiteral("listBody"), 4);
        QVERIFY(body && body != old.data());
        QCOMPARE(body->parentWidget(), &screen);
        QCOMPARE(body->objectName(), QStringLiteral("listBody"));
        QCOMPARE(inner->parentWidget(), body);
        QCOMPARE(inner->spacing(), 4);
        QCOMPARE(col->count(), 0);
        QTRY_VERIFY(!old);
    }
};

QUILLORA_TEST(TestScreenScaffold)
#include "test_screen_scaffold.moc"
