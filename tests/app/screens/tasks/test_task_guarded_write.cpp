/*
 * Checks that taskGuardedWrite lets one write run at a time per flag, reloads after a success,
 * reports a failure in a snack bar, and leaves alone a screen that was deleted meanwhile. Two
 * small coroutines serve as the writes, and counters captured by reference show what ran.
 */
#include "app/screens/tasks/task_kit.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QPointer>
#include <QTest>

#include <chrono>
#include <qcorotimer.h>
#include <stdexcept>

namespace {

// A write that takes a moment, so a second one can arrive while it runs.
QCoro::Task<> slowWrite(int* writes)
{
    // Counted before the first suspension, so the number rises as soon as a write starts.
    ++*writes;
    co_await QCoro::sleepFor(std::chrono::milliseconds(30));
}

QCoro::Task<> failingWrite()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error("the store is down");
}

} // namespace

class TestTaskGuardedWrite : public QObject {
    Q_OBJECT
private slots:
    void aSecondWriteIsTurnedAwayAndTheFirstReloads()
    {
        QWidget screen;
        screen.resize(400, 300);
        screen.show();
        bool writing = false;
        int writes = 0;
        int reloads = 0;
        // A QCoro task runs at once up to its first suspension, so the flag is already set on the
        // check below while the write still sleeps.
        auto first = app::taskGuardedWrite(
            &screen, writing, [&writes] { return slowWrite(&writes); }, [&reloads] { ++reloads; },
            QStringLiteral("Could not save: "));
        QVERIFY(writing);
        // The refusal comes back as false without a call to the write, so writes stays 1.
        QVERIFY(!testsupport::waitTask(app::taskGuardedWrite(
            &screen, writing, [&writes] { return slowWrite(&writes); }, [&reloads] { ++reloads; },
            QStringLiteral("Could not save: "))));
        QCOMPARE(writes, 1);
        QVERIFY(testsupport::waitTask(std::move(first)));
        QCOMPARE(reloads, 1);
        QVERIFY(!writing);
        QVERIFY(!platform::ui::SnackBar::current(&screen));
    }

    void aFailureIsSaidAndDoesNotReload()
    {
        QWidget screen;
        screen.resize(400, 300);
        screen.show();
        bool writing = false;
        int reloads = 0;
        QVERIFY(!testsupport::waitTask(app::taskGuardedWrite(
            &screen, writing, [] { return failingWrite(); }, [&reloads] { ++reloads; },
            QStringLiteral("Could not delete: "))));
        QVERIFY(!writing);
        QCOMPARE(reloads, 0);
        auto* snack = platform::ui::SnackBar::current(&screen);
        QVERIFY(snack);
        QVERIFY(snack->text().startsWith(QStringLiteral("Could not delete: ")));
        // Longer than the prefix alone means that some reason follows it.
        QVERIFY(snack->text().size() > QStringLiteral("Could not delete: ").size());
    }

    void aScreenClosedDuringTheWriteIsLeftAlone()
    {
        auto* screen = new QWidget;
        bool writing = false;
        int writes = 0;
        int reloads = 0;
        auto task = app::taskGuardedWrite(
            screen, writing, [&writes] { return slowWrite(&writes); }, [&reloads] { ++reloads; },
            QStringLiteral("Could not save: "));
        // The task is suspended in its 30 ms sleep here. It still finishes with true, because the
        // write succeeded, but skips the reload.
        delete screen;
        QVERIFY(testsupport::waitTask(std::move(task)));
        QCOMPARE(reloads, 0);
        QVERIFY(writing); // the flag belonged to the screen: it is not touched once that is gone
    }
};

QUILLORA_TEST(TestTaskGuardedWrite)
#include "test_task_guarded_write.moc"
