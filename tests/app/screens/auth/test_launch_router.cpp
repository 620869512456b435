/*
 * Runs the launch routing to its end against a fake whose answers a test sets, and checks the
 * chosen route together with its side effects: which loader filled the permissions, whether the
 * pending company code was taken, and whether the launch was marked as routed. The fake hands its
 * fields to the routing as callbacks and records what the routing calls. The test owns the
 * PendingBootstrap, so a bootstrap that misses the wait can still finish after the route is
 * decided.
 */
#include "app/domain/auth/launch_routing.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>
#include <QTimer>
#include <qcorotimer.h>

using app::Json;

namespace {

// Launch answers a test pins; the bootstrap answers after `bootstrapMs`.
struct FakeLaunch {
    bool session = true;
    bool biometric = false;
    bool setPassword = false;
    std::optional<QString> code;
    int bootstrapMs = 0;
    int applied = 0;
    int tableReads = 0;
    bool routed = false;

    // The callbacks hold a pointer to this object and read the fields when called, so a test may
    // change a field after steps(), and the object must outlive the steps and a bootstrap still
    // running.
    app::LaunchSteps steps()
    {
        app::LaunchSteps s;
        s.hasSession = [this] { return session; };
        s.startBootstrap = [this]() -> QCoro::Task<std::optional<Json>> {
            QTimer t;
            t.setSingleShot(true);
            // Even at 0 ms the bootstrap answers only after a turn of the event loop, not within
            // the call.
            t.start(bootstrapMs);
            co_await t;
            co_return Json::parse(R"({"tenant_id":"t1","tenant":{"name":"Azure"}})");
        };
        s.applyBootstrap = [this](const Json&) { ++applied; };
        s.loadPermissions = [this]() -> QCoro::Task<void> {
            ++tableReads;
            co_return;
        };
        s.biometricEnabled = [this] { return biometric; };
        s.pendingSetPassword = [this] { return setPassword; };
        s.pendingCompanyCode = [this] { return code; };
        s.clearCompanyCode = [this] { code.reset(); };
        s.markRouted = [this] { routed = true; };
        return s;
    }
};

} // namespace

class TestLaunchRouter : public QObject {
    Q_OBJECT
private slots:
    void waitsEightSecondsByDefault() { QCOMPARE(app::LaunchSteps().bootstrapWaitMs, 8000); }

    void bootstrapInTimeFillsThePermissions()
    {
        FakeLaunch f;
        f.bootstrapMs = 20;
        app::PendingBootstrap pending;
        auto steps = f.steps();
        const auto d = testsupport::waitTask(app::runLaunchRouting(steps, &pending));
        QCOMPARE(d.route, app::LaunchRoute::shell);
        QCOMPARE(f.applied, 1);
        QCOMPARE(f.tableReads, 0);
    }

    void lateBootstrapFallsBackToTheTables()
    {
        // The wait is the splash's 8 s, shortened here; the bootstrap answers later.
        FakeLaunch f;
        f.bootstrapMs = 400;
        app::PendingBootstrap pending;
        auto steps = f.steps();
        // A wait of 50 ms against a bootstrap of 400 ms: the route is due well before 350 ms, and
        // the tables fill the permissions once instead.
        steps.bootstrapWaitMs = 50;
        QElapsedTimer clock;
        clock.start();
        const auto d = testsupport::waitTask(app::runLaunchRouting(steps, &pending));
        QVERIFY(clock.elapsed() < 350);
        QCOMPARE(d.route, app::LaunchRoute::shell);
        QCOMPARE(f.applied, 0);
        QCOMPARE(f.tableReads, 1);
        QVERIFY(!pending.finished());
        // The late result still arrives.
        QTRY_VERIFY_WITH_TIMEOUT(pending.finished(), 2000);
    }

    void noSessionLeadsToSignInWithTheCodeOnce()
    {
        FakeLaunch f;
        f.session = false;
        f.code = QStringLiteral("acme-foods");
        app::PendingBootstrap pending;
        auto d = testsupport::waitTask(app::runLaunchRouting(f.steps(), &pending));
        QCOMPARE(d.route, app::LaunchRoute::signIn);
        QCOMPARE(d.companyCode.value_or(QString()), QStringLiteral("acme-foods"));
        QVERIFY(!f.code);
        QVERIFY(f.routed);
        // Without a session the bootstrap is not even started.
        QVERIFY(!pending.started());
        // A later return to the splash does not see the code again.
        app::PendingBootstrap again;
        // The first run cleared the code through clearCompanyCode, so the same fake has none left
        // to give.
        d = testsupport::waitTask(app::runLaunchRouting(f.steps(), &again));
        QVERIFY(!d.companyCode);
    }

    void lockComesFirstAndLeavesTheLinkAlone()
    {
        FakeLaunch f;
        f.biometric = true;
        f.setPassword = true;
        f.code = QStringLiteral("x");
        app::PendingBootstrap pending;
        const auto d = testsupport::waitTask(app::runLaunchRouting(f.steps(), &pending));
        QCOMPARE(d.route, app::LaunchRoute::biometricLock);
        // The lock wins over the set-password request, and behind it nothing is settled yet: the
        // launch stays unrouted and the code stays pending.
        QVERIFY(!f.routed);
        QVERIFY(f.code);
    }

    void setPasswordBeforeTheShell()
    {
        FakeLaunch f;
        f.setPassword = true;
        app::PendingBootstrap pending;
        const auto d = testsupport::waitTask(app::runLaunchRouting(f.steps(), &pending));
        QCOMPARE(d.route, app::LaunchRoute::setPassword);
        QVERIFY(f.routed);
    }
};

QUILLORA_TEST(TestLaunchRouter)
#include "test_launch_router.moc"
