// A screen's load through ScreenLoad: only the newest answer is shown, a closed screen
// is never touched, a failure is said once, and nothing escapes.

#include "app/widgets/screen_load.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace {

// Answers the reads waiting on it when the test opens it: a value, or (below 0) a
// failure.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened(int value);
};

QCoro::Task<int> readThrough(QPointer<Gate> gate)
{
    const int value = co_await qCoro(gate.data(), &Gate::opened);
    if (value < 0)
        throw std::runtime_error("read refused");
    co_return value;
}

// The smallest screen with a load of the common shape.
class ProbeScreen : public QWidget {
    Q_OBJECT
public:
    app::ScreenLoad loads;
    bool _loading = false;
    int rebuilds = 0;
    int loadedCount = 0;
    QList<int> shown;
    int cleared = 0;

    ProbeScreen()
    {
        connect(this, &ProbeScreen::loaded, this, [this] { ++loadedCount; });
    }
    void rebuild() { ++rebuilds; }

    QCoro::Task<app::LoadOutcome> load(Gate* gate)
    {
        return loads.runSettled(
            this, &ProbeScreen::_loading, &ProbeScreen::rebuild, QStringLiteral("Could not load probe: "),
            [g = QPointer<Gate>(gate)] { return readThrough(g); },
            [](ProbeScreen& s, int value) { s.shown.append(value); }, [](ProbeScreen& s) { ++s.cleared; });
    }

signals:
    void loaded();
};

QList<platform::ui::SnackBar*> snacksOver(QWidget* screen)
{
    return screen->window()->findChildren<platform::ui::SnackBar*>();
}

} // namespace

class TestScreenLoad : public QObject {
    Q_OBJECT

private slots:
    // Two loads out at once, answered in either order: the newer one's answer is shown,
    // the older one's dropped, and the screen settles once, for the newer.
    void newestAnswerWins_data()
    {
        QTest::addColumn<bool>("olderFirst");
        QTest::newRow("older answers first") << true;
        QTest::newRow("older answers last") << false;
    }
    void newestAnswerWins()
    {
        QFETCH(bool, olderFirst);
        ProbeScreen screen;
        Gate older, newer;
        auto first = screen.load(&older);
        auto second = screen.load(&newer);
        QVERIFY(screen._loading);
        QVERIFY(screen.loads.running());
        QCOMPARE(screen.loads.started(), 2);
        if (olderFirst) {
            emit older.opened(1);
            emit newer.opened(2);
        } else {
            emit newer.opened(2);
            emit older.opened(1);
        }
        QCOMPARE(testsupport::waitTask(std::move(first)), app::LoadOutcome::stale);
        QCOMPARE(testsupport::waitTask(std::move(second)), app::LoadOutcome::applied);
        QCOMPARE(screen.shown, QList<int> { 2 });
        QCOMPARE(screen.loadedCount, 1);
        QVERIFY(!screen._loading);
        QVERIFY(!screen.loads.running());
    }

    // A stale failure says nothing; the newest failure is said once, in the red snack
    // bar with the screen's lead, the answer cleared, `loaded` emitted once.
    void failureSaidOnce()
    {
        ProbeScreen screen;
        screen.resize(400, 300);
        Gate older, newer;
        auto first = screen.load(&older);
        auto second = screen.load(&newer);
        emit older.opened(-1);
        QCOMPARE(testsupport::waitTask(std::move(first)), app::LoadOutcome::stale);
        QVERIFY(snacksOver(&screen).isEmpty());
        QCOMPARE(screen.cleared, 0);
        emit newer.opened(-1);
        QCOMPARE(testsupport::waitTask(std::move(second)), app::LoadOutcome::failed);
        const QList<platform::ui::SnackBar*> snacks = snacksOver(&screen);
        QCOMPARE(snacks.size(), 1);
        QVERIFY(snacks.front()->text().startsWith(QStringLiteral("Could not load probe: ")));
        QVERIFY(snacks.front()->text().size() > QStringLiteral("Could not load probe: ").size());
        QCOMPARE(screen.cleared, 1);
        QCOMPARE(screen.loadedCount, 1);
        QVERIFY(screen.shown.isEmpty());
        QVERIFY(!screen._loading);
    }

    // The screen closed while its read was out: the answer (or the failure) touches
    // nothing of it, and the load ends.
    void closedScreenUntouched_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("answer") << 7;
        QTest::newRow("failure") << -1;
    }
    void closedScreenUntouched()
    {
        QFETCH(int, answer);
        auto touched = std::make_shared<int>(0);
        Gate gate;
        QCoro::Task<app::LoadOutcome> load;
        {
            auto* screen = new QWidget;
            auto* loads = new app::ScreenLoad;
            QObject::connect(screen, &QObject::destroyed, [loads] { delete loads; });
            load = loads->run(
                screen, [g = QPointer<Gate>(&gate)] { return readThrough(g); },
                [touched](QWidget&, int) { ++*touched; },
                [touched](QWidget&, const QString&) { ++*touched; });
            delete screen;
        }
        emit gate.opened(answer);
        QCOMPARE(testsupport::waitTask(std::move(load)), app::LoadOutcome::gone);
        QCOMPARE(*touched, 0);
    }

    // A failure is worded by the one wording routine for a text callback and handed as
    // it is to one that words it itself; an answer the screen cannot take is said as a
    // failure, and a failure display that throws ends the load quietly; drop() makes the
    // load out stale.
    void failuresAndDrops()
    {
        QWidget screen;
        app::ScreenLoad loads;
        Gate gate;
        QString worded;
        std::exception_ptr raw;
        auto a = loads.run(
            &screen, [g = QPointer<Gate>(&gate)] { return readThrough(g); }, [](QWidget&, int) {},
            [&worded](QWidget&, const QString& why) { worded = why; });
        emit gate.opened(-1);
        QCOMPARE(testsupport::waitTask(std::move(a)), app::LoadOutcome::failed);
        QCOMPARE(worded, app::friendlyError(std::make_exception_ptr(std::runtime_error("read refused"))));

        auto b = loads.run(
            &screen, [g = QPointer<Gate>(&gate)] { return readThrough(g); }, [](QWidget&, int) {},
            [&raw](QWidget&, std::exception_ptr e) { raw = e; });
        emit gate.opened(-1);
        QCOMPARE(testsupport::waitTask(std::move(b)), app::LoadOutcome::failed);
        QVERIFY(raw);

        QString refused;
        auto c = loads.run(
            &screen, [g = QPointer<Gate>(&gate)] { return readThrough(g); },
            [](QWidget&, int) { throw std::runtime_error("answer refused"); },
            [&refused](QWidget&, std::exception_ptr e) {
                refused = app::failureOwnText(e);
                throw std::runtime_error("failure display broke");
            });
        QTest::ignoreMessage(QtWarningMsg, "a write's report to its screen failed: failure display broke");
        emit gate.opened(3);
        QCOMPARE(testsupport::waitTask(std::move(c)), app::LoadOutcome::failed);
        QVERIFY(refused.contains(QStringLiteral("answer refused")));
        QVERIFY(!loads.running());

        int shown = 0;
        auto d = loads.run(
            &screen, [g = QPointer<Gate>(&gate)] { return readThrough(g); },
            [&shown](QWidget&, int) { ++shown; }, [](QWidget&, const QString&) {});
        loads.drop();
        emit gate.opened(4);
        QCOMPARE(testsupport::waitTask(std::move(d)), app::LoadOutcome::stale);
        QCOMPARE(shown, 0);
        QVERIFY(!loads.running());
    }
};

QUILLORA_TEST(TestScreenLoad)
#include "test_screen_load.moc"
