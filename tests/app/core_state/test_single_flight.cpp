#include "app/state/single_flight.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>
#include <chrono>
#include <stdexcept>
#include <vector>

#include <qcorotimer.h>

namespace {

// A value that counts its live copies and notices a copy taken from, or a destructor run
// on, a dead one, so a shared state freed too early (or twice) shows in the counts even
// without the address sanitizer.
struct Probe {
    static constexpr int kAlive = 0x51F1;
    static inline int live = 0;
    static inline int badDestroys = 0;
    int magic = kAlive;
    int n = 0;

    explicit Probe(int v = 0)
        : n(v)
    {
        ++live;
    }
    Probe(const Probe& o)
        : n(o.n)
    {
        if (o.magic != kAlive)
            ++badDestroys;
        ++live;
    }
    Probe& operator=(const Probe& o)
    {
        n = o.n;
        return *this;
    }
    ~Probe()
    {
        if (magic != kAlive)
            ++badDestroys;
        magic = 0;
        --live;
    }
};

// Work that finishes after a short pause with `value` (or `failure`), counting its starts.
struct Work {
    int starts = 0;
    int value = 7;
    bool fail = false;

    std::function<QCoro::Task<Probe>()> fn()
    {
        return [this]() -> QCoro::Task<Probe> {
            ++starts;
            const int v = value;
            const bool f = fail;
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            if (f)
                throw std::runtime_error("load failed");
            co_return Probe(v);
        };
    }
};

} // namespace

class TestSingleFlight : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Probe::live = 0;
        Probe::badDestroys = 0;
    }

    // Callers that ask while a load runs share it; each gets its own copy of the value,
    // and the shared state is released exactly once, after the last waiter woke.
    void callersShareOneLoad_data()
    {
        QTest::addColumn<int>("callers");
        QTest::newRow("one caller") << 1;
        QTest::newRow("two callers") << 2;
        QTest::newRow("five callers") << 5;
        QTest::newRow("eight callers") << 8;
    }
    void callersShareOneLoad()
    {
        QFETCH(int, callers);
        Work work;
        {
            app::SingleFlight<Probe> flight;
            std::vector<QCoro::Task<Probe>> tasks;
            for (int i = 0; i < callers; ++i)
                tasks.push_back(flight.run(work.fn()));
            QVERIFY(flight.running());
            for (auto& t : tasks) {
                const Probe p = testsupport::waitTask(std::move(t));
                QCOMPARE(p.n, 7);
            }
            QCOMPARE(work.starts, 1);
            QVERIFY(!flight.running());
            tasks.clear();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(Probe::badDestroys, 0);
        QCOMPARE(Probe::live, 0);
    }

    void failureReachesEveryCaller()
    {
        Work work;
        work.fail = true;
        {
            app::SingleFlight<Probe> flight;
            auto a = flight.run(work.fn());
            auto b = flight.run(work.fn());
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitTask(std::move(a)));
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitTask(std::move(b)));
            QCOMPARE(work.starts, 1);
            // The next call after a failure loads again.
            work.fail = false;
            QCOMPARE(testsupport::waitTask(flight.run(work.fn())).n, 7);
            QCOMPARE(work.starts, 2);
        }
        QCOMPARE(Probe::badDestroys, 0);
        QCOMPARE(Probe::live, 0);
    }

    // forget() lets the running load finish for its waiters while the next call starts a
    // new one with fresh input.
    void forgetStartsAfresh()
    {
        Work work;
        {
            app::SingleFlight<Probe> flight;
            auto first = flight.run(work.fn());
            flight.forget();
            QVERIFY(!flight.running());
            work.value = 9;
            auto second = flight.run(work.fn());
            QCOMPARE(testsupport::waitTask(std::move(first)).n, 7);
            QCOMPARE(testsupport::waitTask(std::move(second)).n, 9);
            QCOMPARE(work.starts, 2);
            // A finished load is not reused either.
            QCOMPARE(testsupport::waitTask(flight.run(work.fn())).n, 9);
            QCOMPARE(work.starts, 3);
        }
        QCOMPARE(Probe::badDestroys, 0);
        QCOMPARE(Probe::live, 0);
    }

    // The flight may go away while its load runs; the waiters still get the outcome.
    void flightGoneWhileLoading()
    {
        Work work;
        std::optional<QCoro::Task<Probe>> task;
        {
            app::SingleFlight<Probe> flight;
            task.emplace(flight.run(work.fn()));
        }
        QCOMPARE(testsupport::waitTask(std::move(*task)).n, 7);
        task.reset();
        QCOMPARE(Probe::badDestroys, 0);
        QCOMPARE(Probe::live, 0);
    }
};

QUILLORA_TEST(TestSingleFlight)
#include "test_single_flight.moc"
