// The helper that runs a write detached from its screen: the write finishes when the
// screen is deleted while the answer is still on its way, and the report reaches the
// screen only while it lives. Run under the address sanitizer, a report to a deleted
// screen shows as a use after free.
#ifndef Q_MOC_RUN
#include "app/state/detached_write.h"
#endif
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>
#include <QWidget>
#include <chrono>
#include <memory>
#include <stdexcept>

#include <qcorotimer.h>

namespace {

struct Landed {
    int writes = 0;
};

// A write that holds its answer for a while, as a transport does, then lands.
QCoro::Task<int> detachedSlowWrite(std::shared_ptr<Landed> store, int value, bool fail)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(30));
    ++store->writes;
    if (fail)
        throw std::runtime_error("refused");
    co_return value;
}

QCoro::Task<void> detachedSlowVoid(std::shared_ptr<Landed> store)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(30));
    ++store->writes;
}

class DetachedScreen : public QWidget {
public:
    int reported = 0;
    QString said;
};

} // namespace

class TestDetachedWrite : public QObject {
    Q_OBJECT
private slots:
    void reportsToALiveScreen_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("landed") << false;
        QTest::newRow("refused") << true;
    }
    void reportsToALiveScreen()
    {
        QFETCH(bool, fail);
        auto store = std::make_shared<Landed>();
        DetachedScreen screen;
        const bool ok = testsupport::waitTask(app::reportWhileAlive(
            &screen, detachedSlowWrite(store, 7, fail),
            [](DetachedScreen& s, int v) {
                s.reported = v;
                s.said = QStringLiteral("saved");
            },
            [](DetachedScreen& s, std::exception_ptr) { s.said = QStringLiteral("failed"); }));
        QCOMPARE(ok, !fail);
        QCOMPARE(store->writes, 1);
        QCOMPARE(screen.said, fail ? QStringLiteral("failed") : QStringLiteral("saved"));
        QCOMPARE(screen.reported, fail ? 0 : 7);
    }

    // The screen goes while the answer is held: the write lands once, no report runs.
    void theWriteFinishesWhenItsScreenIsGone_data()
    {
        QTest::addColumn<int>("shape"); // 0 a value, 1 a failure, 2 no value, 3 a coroutine report
        QTest::newRow("value") << 0;
        QTest::newRow("failure") << 1;
        QTest::newRow("void") << 2;
        QTest::newRow("coroutine report") << 3;
    }
    void theWriteFinishesWhenItsScreenIsGone()
    {
        QFETCH(int, shape);
        auto store = std::make_shared<Landed>();
        auto reports = std::make_shared<int>(0);
        auto* screen = new DetachedScreen;
        QCoro::Task<bool> running = [&]() -> QCoro::Task<bool> {
            if (shape == 2)
                return app::reportWhileAlive(screen, detachedSlowVoid(store),
                    [reports](DetachedScreen& s) { ++*reports, ++s.reported; },
                    [reports](DetachedScreen& s, std::exception_ptr) { ++*reports, ++s.reported; });
            if (shape == 3)
                return app::reportWhileAlive(screen, detachedSlowWrite(store, 1, false),
                    [reports](DetachedScreen& s, int) -> QCoro::Task<> {
                        ++*reports;
                        ++s.reported;
                        co_return;
                    },
                    [reports](DetachedScreen& s, std::exception_ptr) { ++*reports, ++s.reported; });
            return app::reportWhileAlive(screen, detachedSlowWrite(store, 1, shape == 1),
                [reports](DetachedScreen& s, int) { ++*reports, ++s.reported; },
                [reports](DetachedScreen& s, std::exception_ptr) { ++*reports, ++s.reported; });
        }();
        delete screen; // while the answer is held
        const bool ok = testsupport::waitTask(std::move(running));
        QCOMPARE(ok, shape != 1);
        QCOMPARE(store->writes, 1);
        QCOMPARE(*reports, 0);
    }

    // A report that throws is kept inside the helper (no exception leaves a detached write).
    void aFailingReportStaysInside()
    {
        auto store = std::make_shared<Landed>();
        DetachedScreen screen;
        const bool ok = testsupport::waitTask(app::reportWhileAlive(
            &screen, detachedSlowWrite(store, 1, false),
            [](DetachedScreen&, int) { throw std::runtime_error("the report broke"); },
            [](DetachedScreen&, std::exception_ptr) {}));
        QVERIFY(ok);
        QCOMPARE(store->writes, 1);
    }
};

QUILLORA_TEST(TestDetachedWrite)
#include "test_detached_write.moc"
