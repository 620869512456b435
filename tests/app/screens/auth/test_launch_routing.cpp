/*
 * Checks the decision behind the launch on its own: the flags for session, biometric lock and
 * set-password plus a pending company code go in, and a route comes out with marks for routed and
 * code taken. The session is asked first, then the lock, then set-password, and the shell is what
 * remains. No screen, timer or backend takes part.
 */
#include "app/domain/auth/launch_routing.h"
#include "tests/support/test_registry.h"

#include <QTest>

// Lets the data table carry the enum through QVariant, which addColumn and QFETCH use.
Q_DECLARE_METATYPE(app::LaunchRoute)

class TestLaunchRouting : public QObject {
    Q_OBJECT
private slots:
    // With no session, true flags for the lock and set-password change nothing. Among these rows
    // only the lock leaves the launch unrouted.
    void order_data()
    {
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("biometric");
        QTest::addColumn<bool>("setPassword");
        QTest::addColumn<app::LaunchRoute>("route");
        QTest::addColumn<bool>("routed");
        QTest::newRow("no session") << false << false << false << app::LaunchRoute::signIn << true;
        QTest::newRow("no session, biometric and set-password ignored")
            << false << true << true << app::LaunchRoute::signIn << true;
        QTest::newRow("session") << true << false << false << app::LaunchRoute::shell << true;
        QTest::newRow("session, set password") << true << false << true << app::LaunchRoute::setPassword << true;
        QTest::newRow("session, lock before set password")
            << true << true << true << app::LaunchRoute::biometricLock << false;
        QTest::newRow("session, lock") << true << true << false << app::LaunchRoute::biometricLock << false;
    }
    void order()
    {
        QFETCH(bool, session);
        QFETCH(bool, biometric);
        QFETCH(bool, setPassword);
        QFETCH(app::LaunchRoute, route);
        QFETCH(bool, routed);
        const auto d = app::decideLaunchRoute({session, biometric, setPassword, QStringLiteral("acme")});
        QCOMPARE(d.route, route);
        QCOMPARE(d.marksRouted, routed);
    }

    // Taking the code and passing it on are separate: sign-in does both, while the shell takes it
    // and returns none.
    void companyCodeGoesOnlyToSignIn()
    {
        auto d = app::decideLaunchRoute({false, false, false, QStringLiteral("acme-foods")});
        QVERIFY(d.takesCompanyCode);
        QCOMPARE(d.companyCode.value_or(QString()), QStringLiteral("acme-foods"));

        // The shell drops the code; the lock and set-password roads leave it pending.
        d = app::decideLaunchRoute({true, false, false, QStringLiteral("acme-foods")});
        QVERIFY(d.takesCompanyCode);
        QVERIFY(!d.companyCode);
        QVERIFY(!app::decideLaunchRoute({true, true, false, QStringLiteral("x")}).takesCompanyCode);
        QVERIFY(!app::decideLaunchRoute({true, false, true, QStringLiteral("x")}).takesCompanyCode);
    }
};

QUILLORA_TEST(TestLaunchRouting)
#include "test_launch_routing.moc"
