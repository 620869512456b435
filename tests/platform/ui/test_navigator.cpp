/*
 * Checks a navigator that keeps pages as a stack of widgets, the last one on top, and changes it
 * by push, back, replace, clearing and renewal. A page may carry a guard, which can refuse to let
 * it go, and a renewal, which builds it anew. Removed pages are deleted through Qt's deferred
 * deletion, so the tests send those events by hand before they check that a page or its guard is
 * gone. QPointer and weak_ptr show the release without keeping anything alive.
 */
#include "platform/ui/navigator.h"
#include "tests/support/test_registry.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

class TestNavigator : public QObject {
    Q_OBJECT

    static QWidget* page(const char* name)
    {
        // The page starts without a parent and is handed over when it is pushed. Its name lets the
        // tests tell pages apart when the pointer is new or gone.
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
        // The first page is the root: it cannot be popped, and back reports that by returning
        // false.
        QVERIFY(!nav.canPop());
        QVERIFY(!nav.back());
        // A QPointer turns null when its widget is deleted, which makes the release visible
        // further down.
        QPointer<QWidget> detail = page("detail");
        nav.push(detail);
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.top(), detail.data());
        QVERIFY(nav.canPop());
        QVERIFY(nav.back());
        QCOMPARE(nav.top()->objectName(), QStringLiteral("home"));
        // Two pushes and one successful back make three signals; the refused back sent none.
        QCOMPARE(changed.count(), 3);
        // No event loop is running here to carry out deferred deletions, so they are sent
        // explicitly. Without this line the popped page would still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(detail.isNull()); // a popped page is released
    }

    void replaceKeepsDepth()
    {
        platform::ui::Navigator nav;
        nav.push(page("home"));
        QPointer<QWidget> form = page("form");
        nav.push(form);
        // Replacing swaps the top page and leaves those below alone, so going back from saved
        // leads to home and not to form.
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
        // The new page takes the place of the whole stack and becomes its root, which is why
        // nothing can be popped afterwards.
        nav.removeAllAndPush(page("root"));
        QCOMPARE(nav.depth(), 1);
        QVERIFY(!nav.canPop());
        QCOMPARE(nav.top()->objectName(), QStringLiteral("root"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(a.isNull() && b.isNull());
    }

    // Pages with a renewal are built anew in place, in order, the top staying on top; a
    // guarded page (unsaved input) and a page without a renewal stay as they are.
    void renewPagesBuildsAnewInPlace()
    {
        platform::ui::Navigator nav;
        int made = 0;
        // The renewal returns a bare page and sets no renewal on it. That the second call of
        // renewPages below renews two pages again shows that the navigator passes the renewal on
        // to the new page.
        const auto renewable = [&](const char* name) {
            QWidget* w = page(name);
            platform::ui::Navigator::setRenewal(w, [&made, name] {
                ++made;
                return page(name);
            });
            return w;
        };
        QPointer<QWidget> home = renewable("home");
        QPointer<QWidget> plain = page("plain");
        QPointer<QWidget> form = renewable("form");
        // This page has a renewal too, so it is the guard's refusal that keeps it from being built
        // anew.
        platform::ui::Navigator::setPopGuard(form, [] { return false; });
        QPointer<QWidget> top = renewable("top");
        for (QWidget* w : { home.data(), plain.data(), form.data(), top.data() })
            nav.push(w);
        // The spy is made after the pushes, so its count covers the renewal alone: one signal for
        // the two pages together.
        QSignalSpy changed(&nav, &platform::ui::Navigator::stackChanged);

        // Of the four pages, home and top are renewed; plain has no renewal and form is guarded.
        QCOMPARE(nav.renewPages(), 2);
        QCOMPARE(made, 2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(nav.depth(), 4);
        QStringList order;
        for (int i = 0; i < nav.depth(); ++i)
            order << nav.widget(i)->objectName();
        QCOMPARE(order, QStringList({ "home", "plain", "form", "top" }));
        // The kept pages must be the same objects, as names alone would not show whether they had
        // been rebuilt.
        QCOMPARE(nav.widget(1), plain.data());
        QCOMPARE(nav.widget(2), form.data());
        QVERIFY(nav.top() != top.data());
        QCOMPARE(nav.currentIndex(), 3);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(home.isNull() && top.isNull());
        // The fresh pages can be built anew again.
        QCOMPARE(nav.renewPages(), 2);
    }

    void popGuardAndPopFrom()
    {
        platform::ui::Navigator nav;
        nav.push(page("home"));
        auto* form = page("form");
        // A widget deep inside a page is enough for the static functions to find the navigator and
        // the page it belongs to.
        auto* inner = new QWidget(form);
        nav.push(form);
        QVERIFY(platform::ui::Navigator::canPopFrom(inner));
        QVERIFY(!platform::ui::Navigator::canPopFrom(nav.widget(0)));
        bool allow = false;
        // The guard reads allow by reference, so the test can change its answer without setting
        // another guard.
        platform::ui::Navigator::setPopGuard(form, [&] { return allow; });
        QVERIFY(!platform::ui::Navigator::popFrom(inner));
        // A refused pop returns false and leaves the stack as it was.
        QCOMPARE(nav.depth(), 2);
        allow = true;
        QVERIFY(platform::ui::Navigator::popFrom(inner));
        QCOMPARE(nav.depth(), 1);
    }

    // However a guarded page ends, its guard (and what the guard holds) goes with it.
    void popGuardGoesWithItsPage_data()
    {
        // The value names the branch the test takes, so a new row needs a matching branch there.
        QTest::addColumn<QString>("ending");
        QTest::newRow("popped") << "popped";
        QTest::newRow("replaced") << "replaced";
        QTest::newRow("removed with the rest") << "removeAll";
        QTest::newRow("page deleted directly") << "deletePage";
        QTest::newRow("navigator deleted") << "deleteNavigator";
        QTest::newRow("guard replaced") << "newGuard";
        QTest::newRow("guard cleared") << "clearGuard";
    }
    void popGuardGoesWithItsPage()
    {
        QFETCH(QString, ending);
        // Made on the heap because one row deletes the navigator itself.
        auto* nav = new platform::ui::Navigator;
        nav->push(page("home"));
        QPointer<QWidget> form = page("form");
        nav->push(form);
        auto held = std::make_shared<int>(0);
        std::weak_ptr<int> watch = held;
        platform::ui::Navigator::setPopGuard(form, [held] { return true; });
        // From here the guard's copy is the sole owner of the value, so watch expires exactly when
        // the guard is destroyed.
        held.reset();
        QVERIFY(!watch.expired());

        if (ending == QLatin1String("popped"))
            QVERIFY(nav->back());
        else if (ending == QLatin1String("replaced"))
            nav->replace(page("saved"));
        else if (ending == QLatin1String("removeAll"))
            nav->removeAllAndPush(page("root"));
        else if (ending == QLatin1String("deletePage"))
            delete form.data();
        else if (ending == QLatin1String("deleteNavigator"))
            delete nav;
        else if (ending == QLatin1String("newGuard"))
            platform::ui::Navigator::setPopGuard(form, [] { return false; });
        else if (ending == QLatin1String("clearGuard"))
            platform::ui::Navigator::setPopGuard(form, {});
        // Pages that were popped, replaced or removed are still waiting for deletion, and a guard
        // may live as long as its page; the events have to be sent before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(watch.expired());

        // Swapping the guard must free the old one and still leave the page guarded, while
        // clearing it lets the page go.
        if (ending == QLatin1String("newGuard")) { // the new guard still answers
            QVERIFY(!nav->back());
            QCOMPARE(nav->top(), form.data());
        } else if (ending == QLatin1String("clearGuard")) {
            QVERIFY(nav->back());
        }
        if (ending != QLatin1String("deleteNavigator"))
            delete nav;
    }

    void backShortcut()
    {
        platform::ui::Navigator nav;
        nav.push(page("home"));
        nav.push(page("detail"));
        nav.show();
        nav.activateWindow();
        nav.setFocus();
        // The key press needs a window that is shown and has focus, so the test waits until it is
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        // Alt and the left arrow act as back: the detail page goes and home remains.
        QTest::keyClick(&nav, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(nav.depth(), 1);
    }
};

QUILLORA_TEST(TestNavigator)
#include "test_navigator.moc"
