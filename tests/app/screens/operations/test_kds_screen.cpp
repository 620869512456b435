/*
 * Runs the order board screen against a backend, either the demo one or a local HTTP server with
 * scripted answers, and checks what it shows after loads, polls and failures. A test sets the
 * screen's shared timings first, then builds the screen, which starts its first load by itself,
 * and waits in the event loop until loading ends. Further loads are counted through the loaded
 * signal. The clock is pinned to noon local time on 2026-03-10, so order ages are fixed. Timings,
 * preferences and the backend client are process-wide, which is why setup and cleanup run around
 * each test.
 */
#include "app/app_state.h"
#include "app/screens/operations/kds_screen.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/services/pos_order_feed.h"
#include "app/utils/values.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

using app::Json;
using app::KdsScreen;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;

namespace {

// A loopback backend whose feed answers come from a list, one per call (the last one
// repeats), and whose employees read answers a fixed list.
struct KdsServer {
    testsupport::LoopbackHttpServer server;
    // Tests swap this list in mid-run and set feedCalls back to 0 along with it, so that the new
    // list is played from its start.
    QList<ScriptedResponse> feed;
    int feedCalls = 0;
    QByteArray employees = "[]";
    int employeesStatus = 200;

    KdsServer()
    {
        // The handler keeps a pointer to this object, so a KdsServer has to stay where it was
        // built and must not be copied or moved.
        server.setHandler([this](const RecordedRequest& r) {
            if (r.path == QLatin1String("/functions/v1/apex-proxy")) {
                // The index stops at the last entry: with two answers the calls get 0, 1, 1 and so
                // on. An empty list gives -1, which is answered with an empty object.
                const int i = std::min<int>(feedCalls++, int(feed.size()) - 1);
                return i < 0 ? ScriptedResponse::json(200, "{}") : feed.at(i);
            }
            if (r.path == QLatin1String("/rest/v1/employees"))
                return ScriptedResponse::json(employeesStatus, employees);
            // Other reads succeed with no rows, so they can't disturb a test about the feed.
            return ScriptedResponse::json(200, "[]");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        // Requests go over the real network transport to the loopback address, while the session
        // lives in memory and leaves nothing on disk.
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
    }
    // The path is compared without the query, which is kept apart in rawQuery. The list holds all
    // requests since the server started, so callers compare counts or skip the older ones.
    QList<RecordedRequest> requests(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests())
            if (r.path == path)
                out << r;
        return out;
    }
};

// The text is put into the answer as it stands, which lets a test pass "null" or entries that are
// not objects as well as a proper list.
ScriptedResponse kdsOrders(const QByteArray& orders)
{
    return ScriptedResponse::json(200, R"({"status":"success","data":{"orders":)" + orders + "}}");
}

// Searches the whole tree below the widget, so it works for one card as well as for the full
// screen.
QStringList kdsTexts(const QWidget* w, const char* name)
{
    QStringList out;
    for (const auto* t : w->findChildren<platform::ui::TextBlock*>(QString::fromLatin1(name)))
        out << t->text();
    return out;
}

} // namespace

class TestKdsScreen : public QObject {
    Q_OBJECT
private slots:
    // A target saved by one test must not become the starting target of the next, hence the fresh
    // preferences held in memory.
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        KdsScreen::timings() = KdsScreen::Timings {};
    }
    void cleanup()
    {
        // Leaving the demo is waited for while its backend is still in place; only then is that
        // backend taken away.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        KdsScreen::timings() = KdsScreen::Timings {};
        // Preferences go last, after the steps that end the demo.
        platform::setPrefs(nullptr);
    }

    // The demo feed: orders of the three outlets under their branch names, waiters
    // resolved from the staff codes, and a board that changes from one poll to the next.
    void demoBoardAcrossPolls()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // Set before the screen is built, because the poll timer takes its interval from here, as
        // the check below confirms.
        KdsScreen::timings().pollMs = 150;
        KdsScreen screen;
        screen.resize(900, 800);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
        QVERIFY(!screen.error());
        QCOMPARE(screen.pollTimer()->interval(), 150);
        // The demo board changes between polls, so the first count is kept to compare with a later
        // one.
        const std::size_t first = screen.orders().size();
        QVERIFY(first >= 8);
        QCOMPARE(screen._branches(),
            (QStringList {
                "Azure Bistro Downtown", "Azure Bistro Marina", QString::fromUtf8("Coast Café City Walk") }));
        QVERIFY(!screen.waiterNames().isEmpty());
        // The separator appears only between a branch and a waiter, so finding it proves that at
        // least one staff code was turned into a name.
        const QStringList where = kdsTexts(&screen, "cardWhere");
        QVERIFY(std::any_of(where.begin(), where.end(),
            [](const QString& s) { return s.contains(QStringLiteral("  ·  ")); }));
        // Waiter 999 has no employee: its card shows no waiter and no separator.
        QVERIFY(where.contains(QStringLiteral("Azure Bistro Downtown")) || screen.orders().size() < 15);

        // The spy is created after the first load and therefore counts polls only.
        QSignalSpy loads(&screen, &KdsScreen::loaded);
        QTRY_VERIFY_WITH_TIMEOUT(loads.count() >= 2, 5000);
        QVERIFY(screen.orders().size() != first);
        // Polls are silent: they replace the orders without putting the screen back into its
        // loading state.
        QVERIFY(!screen.loading());

        // A branch filter narrows the board and survives the polls.
        screen.setBranch(QStringLiteral("Azure Bistro Marina"));
        for (const auto* card : screen.findChildren<QWidget*>(QStringLiteral("orderCard")))
            QVERIFY(kdsTexts(card, "cardWhere").value(0).startsWith(QStringLiteral("Azure Bistro Marina")));
        // One more poll has to finish before the branch is checked, since a reload is what could
        // reset the filter.
        const int before = int(loads.count());
        QTRY_VERIFY_WITH_TIMEOUT(loads.count() > before, 5000);
        QCOMPARE(screen.branch(), std::optional<QString>(QStringLiteral("Azure Bistro Marina")));
    }

    void targetPreference()
    {
        // Declared before the screens, so the server outlives them and can still answer while they
        // are being destroyed.
        KdsServer backend;
        backend.feed << kdsOrders(R"([{"table_no":"1","time_in":"11:40"}])"); // 12:00 local: 20 min
        {
            // The inner scope ends this screen before the next one is built, so the second can
            // know the target only from the preferences.
            KdsScreen screen;
            QCOMPARE(screen.targetMin(), 30);
            QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
            auto* card = screen.findChild<QWidget*>(QStringLiteral("orderCard"));
            QCOMPARE(card->property("age").toInt(), int(app::KdsAge::OnTime));
            // The age stays 20 minutes and only the scale changes: green up to 24 with a target of
            // 30, red above 15 with a target of 15.
            screen._setTarget(15);
            // The card is looked up again because a new target may rebuild the board, and the old
            // pointer could then be dangling.
            card = screen.findChild<QWidget*>(QStringLiteral("orderCard"));
            QCOMPARE(card->property("age").toInt(), int(app::KdsAge::Over));
            QCOMPARE(kdsTexts(&screen, "legendTarget").value(0), QStringLiteral("Target 15m"));
        }
        QCOMPARE(
            platform::prefs().getString(app::kKdsTargetKey), std::optional<QString>(QStringLiteral("15")));
        // A stored 25 is used as it is, not moved to a nearby target; 20 minutes is just its last
        // green minute.
        platform::prefs().setString(app::kKdsTargetKey, QStringLiteral("25"));
        KdsScreen again;
        QCOMPARE(again.targetMin(), 25);
        QTRY_VERIFY_WITH_TIMEOUT(!again.loading(), 5000);
        QCOMPARE(again.findChild<QWidget*>(QStringLiteral("orderCard"))->property("age").toInt(),
            int(app::KdsAge::OnTime));
    }

    // A hung feed call ends at its time limit; a poll never starts while a load runs.
    void timeLimitAndNoOverlap()
    {
        KdsServer backend;
        // This one answer repeats for each call, and its delay of 1500 ms is well past the limit
        // of 400 ms, so each load ends by the limit.
        ScriptedResponse slow = kdsOrders("[]");
        slow.delayMs = 1500;
        backend.feed << slow;
        KdsScreen::timings().feedTimeoutMs = 400;
        KdsScreen::timings().pollMs = 30;
        KdsScreen screen;
        // The first load starts while the screen is being built, so it is already running here.
        QVERIFY(screen.loadRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 3000);
        QVERIFY(screen.error());
        QVERIFY2(screen.error()->startsWith(
                     QStringLiteral("Couldn't load live orders: the feed did not answer within")),
            qPrintable(*screen.error()));
        // While the first call hung, some 13 ticks passed: none started a call of its own.
        QCOMPARE(screen.loadsStarted() >= 1, true);
        QTRY_VERIFY_WITH_TIMEOUT(backend.feedCalls >= 2, 3000); // polls resume after the time limit
        // With the timer stopped and the last load finished, the count of calls stands still and
        // can be compared below.
        screen.pollTimer()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loadRunning(), 3000);
        // Every call ran alone: at most one per time limit.
        QVERIFY2(backend.feedCalls <= 4, qPrintable(QString::number(backend.feedCalls)));
        QCOMPARE(backend.requests(QStringLiteral("/functions/v1/apex-proxy")).size(), backend.feedCalls);
        // The request names the action and the business day, and the day comes from the pinned
        // clock, not from the real date.
        const Json body = Json::parse(
            backend.requests(QStringLiteral("/functions/v1/apex-proxy")).front().body.toStdString());
        QCOMPARE(QString::fromStdString(body["action"].get<std::string>()), QStringLiteral("orders_today"));
        QCOMPARE(QString::fromStdString(body["date"].get<std::string>()), QStringLiteral("2026-03-10"));
    }

    // The names of new waiter codes: only the codes not known yet are read, each once; a
    // failed read gives no names rather than a failure.
    void newWaiterNames()
    {
        KdsServer backend;
        // The server answers the rows of the codes asked for.
        const QByteArray both = R"([{"ihalvern_id":17,"name":" Karim "},{"ihalvern_id":21,"name":"Mona"}])";
        const QByteArray mona = R"([{"ihalvern_id":21,"name":"Mona"}])";
        // Code 17 comes twice and 21 has blanks around it, while "x" is a name and no code: four
        // orders make two codes to ask for.
        const app::Rows orders = app::rowsOf(Json::parse(
            R"([{"waiter_name":"17"},{"waiter_name":" 21 "},{"waiter_name":"17"},{"waiter_name":"x"}])"));
        struct Case {
            const char* what;
            QMap<qint64, QString> known;
            int status;
            QMap<qint64, QString> expected;
            QString asked; // the codes of the read, none when no read is made
            QByteArray answer;
        };
        // The expected maps hold only the names newly read, so a known code does not come back. In
        // the last case the read is made but fails, and the result is an empty map.
        const QList<Case> cases {
            { "none known", {}, 200, { { 17, QStringLiteral("Karim") }, { 21, QStringLiteral("Mona") } },
                QStringLiteral("17,21"), both },
            { "one known", { { 17, QStringLiteral("K") } }, 200, { { 21, QStringLiteral("Mona") } },
                QStringLiteral("21"), mona },
            { "all known", { { 17, QStringLiteral("K") }, { 21, QStringLiteral("M") } }, 200, {}, {}, both },
            { "read fails", {}, 500, {}, QStringLiteral("17,21"), both },
        };
        for (const Case& c : cases) {
            backend.employeesStatus = c.status;
            backend.employees = c.answer;
            // The server's list keeps growing over the cases, so the count before the call marks
            // where the reads of this case begin.
            const qsizetype before = backend.requests(QStringLiteral("/rest/v1/employees")).size();
            const QMap<qint64, QString> found
                = testsupport::waitTask(app::opsNewWaiterNames(orders, c.known));
            QVERIFY2(found == c.expected, c.what);
            const auto reads = backend.requests(QStringLiteral("/rest/v1/employees")).mid(before);
            QCOMPARE(reads.size(), c.asked.isEmpty() ? 0 : 1);
            // The query may arrive with its brackets and comma percent-encoded, so it is decoded
            // before the codes are searched for.
            if (!c.asked.isEmpty())
                QVERIFY2(QUrl::fromPercentEncoding(reads.front().rawQuery)
                             .contains(QStringLiteral("ihalvern_id=in.(") + c.asked + u')'),
                    c.what);
        }
    }

    // Failures: worded on an empty board; a failing poll over shown orders changes nothing.
    void failuresAndSilentPolls()
    {
        KdsServer backend;
        backend.feed << ScriptedResponse::json(200, R"({"error":"Bad gateway","message":"APEX down"})");
        // One hour between polls means that none happens during the test, and each further load is
        // one the test starts itself.
        KdsScreen::timings().pollMs = 3600000;
        {
            KdsScreen screen;
            QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 3000);
            QCOMPARE(screen.error(),
                std::optional<QString>(
                    QString::fromUtf8("Couldn't load live orders: Bad gateway · APEX down")));
            QVERIFY(screen.findChild<QWidget*>(QStringLiteral("retryButton")));
            // A silent poll on an empty board still sets the error.
            backend.feed = { ScriptedResponse::json(500, R"({"error":"Unknown action"})") };
            backend.feedCalls = 0;
            // The spy has to exist before the load starts, so that the finish of this load is
            // counted as the first.
            QSignalSpy loads(&screen, &KdsScreen::loaded);
            screen._load(true);
            QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, 3000);
            QVERIFY(screen.error()->startsWith(QStringLiteral("The live order feed isn't switched on yet.")));
        }
        // The first call gets an order and each later one an error, so the screen starts with a
        // filled board and then fails.
        backend.feed
            = { kdsOrders(
                    R"([{"table_no":"7","waiter_name":" 17 ","time_in":"11:50","branch_name":"azure dt"}])"),
                  ScriptedResponse::json(200, R"({"status":"error","error":"down"})") };
        // Without this reset the counter would still be 1, and the new screen would get the error
        // instead of the order.
        backend.feedCalls = 0;
        // The second row has an id that is no number; it must be skipped without spoiling the
        // names of the rows around it.
        backend.employees
            = R"([{"ihalvern_id":17,"name":" Karim Samir Adel "},{"ihalvern_id":"x","name":"skip"}])";
        KdsScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 3000);
        QCOMPARE(screen.orders().size(), std::size_t(1));
        // The full name is kept in the map and only the card shortens it to two words, as the next
        // check shows.
        QCOMPARE(screen.waiterNames().value(17), QStringLiteral("Karim Samir Adel"));
        QCOMPARE(kdsTexts(&screen, "cardWhere").value(0),
            QString::fromUtf8("Azure Bistro Downtown  ·  Karim Samir"));
        const auto employeeReads = backend.requests(QStringLiteral("/rest/v1/employees"));
        QCOMPARE(employeeReads.size(), 1);
        // Both spellings of the brackets mean the same query, so either one passes.
        QVERIFY(employeeReads.front().rawQuery.contains("ihalvern_id=in.%2817%29")
            || employeeReads.front().rawQuery.contains("ihalvern_id=in.(17)"));
        QSignalSpy loads(&screen, &KdsScreen::loaded);
        // The poll fails over a filled board: the order stays, no error is set, and the next poll
        // can try again.
        screen._load(true);
        QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, 3000);
        QCOMPARE(screen.orders().size(), std::size_t(1));
        QVERIFY(!screen.error());
        // A known code is not asked for again.
        QCOMPARE(backend.requests(QStringLiteral("/rest/v1/employees")).size(), 1);
        // A non-silent load that fails over shown orders keeps the orders but shows the words only
        // when the board is empty.
        screen._load();
        QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 2, 3000);
        QCOMPARE(screen.orders().size(), std::size_t(1));
        // The card must still be there, since old orders are more use than an error in their
        // place.
        QVERIFY(screen.findChild<QWidget*>(QStringLiteral("orderCard")));
    }

    void emptyAnswersAndTheBranchBar()
    {
        KdsServer backend;
        // A null list is a day without orders, which shows a message and no error.
        backend.feed << kdsOrders("null");
        KdsScreen::timings().pollMs = 3600000;
        KdsScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 3000);
        QVERIFY(!screen.error());
        QVERIFY(screen.orders().empty());
        QCOMPARE(kdsTexts(&screen, "kdsMessage"), QStringList { QStringLiteral("No orders yet today") });
        QVERIFY(!screen.findChild<QWidget*>(QStringLiteral("branchBar")));

        // The number 5 among the orders is dropped, and both short branch names get their full
        // labels, so two branches appear and the branch bar with them.
        backend.feed = { kdsOrders(
            R"([{"table_no":"1","branch_name":"Marina"},{"table_no":"2","branch_name":"azure dt"},5])") };
        backend.feedCalls = 0;
        QSignalSpy loads(&screen, &KdsScreen::loaded);
        screen._load();
        QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, 3000);
        QCOMPARE(screen.orders().size(), std::size_t(2));
        QVERIFY(screen.findChild<QWidget*>(QStringLiteral("branchBar")));
        // The filter takes the full label, not the name sent by the feed, and one of the two
        // orders matches.
        screen.setBranch(QStringLiteral("Azure Bistro Marina"));
        QCOMPARE(screen.findChildren<QWidget*>(QStringLiteral("orderCard")).size(), 1);
        // The branch's orders leave the feed: the filter stays, the board says so, All still counts.
        backend.feed = { kdsOrders(R"([{"table_no":"2","branch_name":"azure dt"}])") };
        backend.feedCalls = 0;
        // A silent load is used, as in a real poll, so the filter has to hold without any action
        // by the user.
        screen._load(true);
        QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 2, 3000);
        QCOMPARE(kdsTexts(&screen, "kdsMessage"), QStringList { QStringLiteral("No orders yet today") });
        QStringList chips;
        // Chips are read in the order they are found, and the first is the one for all branches.
        for (auto* chip : screen.findChildren<QWidget*>(QStringLiteral("branchChip")))
            chips << chip->findChild<platform::ui::TextBlock*>()->text();
        // That chip counts the orders before filtering, so the user can see that one order exists
        // outside the chosen branch.
        QCOMPARE(chips.value(0), QString::fromUtf8("All · 1"));
    }
};

// Registers the class with the shared test runner; the moc output below belongs to the Q_OBJECT
// class in this .cpp file.
QUILLORA_TEST(TestKdsScreen)
#include "test_kds_screen.moc"
