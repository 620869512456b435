#include "platform/ui/navigator.h"
#include "tests/support/test_registry.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

class TestNavigator : public QObject {
    Q_OBJECT

    static QWidget* page(const char* name)
    {
        auto* w = new QWidget;
        w->setObjectName(QLatin1String(name));
        return w;
    }

private slots:
    void pushBackAndCanPop()
    {
        platform::ui::Navigator nav;
        QSignalSpy changed(&nav, &platform::ui::Navigator::stackChanged);
        nav.push(page("home"));
        QVERIFY(!nav.canPop());
        QVERIFY(!nav.back());
        QPointer<QWidget> detail = page("detail");
        nav.push(detail);
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.top(), detail.data());
        QVERIFY(nav.canPop());
        QVERIFY(nav.back());
        QCOMPARE(nav.top()->objectName(), QStringLiteral("home"));
        QCOMPARE(changed.count(), 3);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(detail.isNull()); // a popped page is released
    }

    void replaceKeepsDepth()
    {
        platform::ui::Navigator nav;
        nav.push(page("home"));
        QPointer<QWidget> form = page("form");
        nav.push(form);
        nav.replace(page("saved"));
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.top()->objectName(), QStringLiteral("saved"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
        nav.back();
        QCOMPARE(nav.top()->objectName(), QStringLiteral("home"));
    }

    void removeAllAndPushRoot()
    {
        platform::ui::Navigator nav;
        QPointer<QWidget> a = page("a"), b = page("b");
        nav.push(a);
        nav.push(b);
        nav.removeAllAndPush(page("root"));
        QCOMPARE(nav.depth(), 1);
        QVERIFY(!nav.canPop());
        QCOMPARE(nav.top()->objectName(), QStringLiteral("root"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(a.isNull() && b.isNull());
    }

    void popGuardAndPopFrom()
    {
        platform::ui::Navigator nav;
        nav.push(page("home"));
        auto* form = page("form");
        auto* inner = new QWidget(form);
        nav.push(form);
        QVERIFY(platform::ui::Navigator::canPopFrom(inner));
        QVERIFY(!platform::ui::Navigator::canPopFrom(nav.widget(0)));
        bool allow = false;
        platform::ui::Navigator::setPopGuard(form, [&] { return allow; });
        QVERIFY(!platform::ui::Navigator::popFrom(inner));
        QCOMPARE(nav.depth(), 2);
        allow = true;
        QVERIFY(platform::ui::Navigator::popFrom(inner));
        QCOMPARE(nav.depth(), 1);
    }

    void backShortcut()
    {
        platform::ui::Navigator nav;
        nav.push(page("home"));
        nav.push(page("detail"));
        nav.show();
        nav.activateWindow();
        nav.setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        QTest::keyClick(&nav, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(nav.depth(), 1);
    }
};

QUILLORA_TEST(TestNavigator)
#include "test_navigator.moc"
