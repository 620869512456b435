/*
 * Runs the maintenance screen against the demo store and checks what its actions write. A test
 * builds a screen inside a window, waits until loading() turns false, runs the screen's own tasks
 * to their end with waitTask, and then reads the store's tables directly, so a result is not
 * judged by the screen's own copy alone. The store is shared, so two screens in one test act as
 * two users on the same data. Each test enters the demo in init and leaves it in cleanup.
 */
#include "app/app_state.h"
#include "app/demo/demo_store.h"
#include "app/screens/operations/maintenance_screen.h"
#include "app/utils/values.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_faults_fixture.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using app::Json;
using app::Rows;

namespace {

// The pointer leads into the store itself, so writing through it changes the table. Fetch it again
// after any step that may add or replace rows. It is null for an unknown id, and the tests
// dereference it unchecked, so pass only ids known to be stored.
Json* mtTestRow(std::string_view table, const QString& id)
{
    for (Json& r : app::DemoStore::tables().ensure(table))
        if (app::rowText(r, "id") == id)
            return &r;
    return nullptr;
}

// The first seeded request in a status.
QString mtTestRequestIn(const QString& status)
{
    // This reads the table as it is now, so a request must be looked up before a test moves it to
    // another status. An empty string means no request has that status.
    for (const Json& r : app::DemoStore::tables().rows("maintenance_requests"))
        if (app::rowText(r, "status") == status)
            return app::rowText(r, "id");
    return {};
}

// Sorting makes the result independent of row order, while duplicates stay. Two approved lines and
// one rejected always read approved, approved, rejected, and the list size is the number of lines.
QStringList mtTestPartStatuses(const QString& requestId)
{
    QStringList out;
    for (const Json& p : app::DemoStore::tables().rows("maintenance_parts"))
        if (app::rowText(p, "request_id") == requestId)
            out << app::rowText(p, "status");
    out.sort();
    return out;
}

// Only buttons whose object name starts with "act_" count, so other buttons on a card do not
// disturb the comparison.
QStringList mtTestButtonsOf(QWidget* card)
{
    QStringList out;
    for (auto* b : card->findChildren<QPushButton*>())
        if (b->objectName().startsWith(QLatin1String("act_")))
            out << b->text();
    return out;
}

// The bytes must be a real PNG, because the test of a new request expects the photo's file
// extension to follow from its content.
QByteArray mtTestPng()
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

// Captures every log line while alive.
struct MtLogCapture {
    // The list is static because a Qt message handler is a plain function, so the lambda cannot
    // capture an object. All captures therefore share it, and a second one would clear the lines
    // of the first.
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous;
    MtLogCapture()
    {
        lines().clear();
        // Messages are stored and not passed on to the earlier handler, so they do not show in the
        // output while a capture is alive.
        previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& m) { MtLogCapture::lines() << m; });
    }
    // A failing check returns from the test early, and the destructor still puts the earlier
    // handler back.
    ~MtLogCapture() { qInstallMessageHandler(previous); }
};

} // namespace

class TestMaintenanceScreen : public QObject {
    Q_OBJECT
private slots:
    // Qt calls init and cleanup around every test method, and around every data row of one.
    void init() { opstest::enterDemo(); }
    void cleanup() { opstest::leaveDemo(); }

    void demoRequestsFillTheTabs()
    {
        QWidget window;
        window.resize(900, 900);
        // The window is the screen's parent and deletes it, so the test never does.
        auto* screen = new app::MaintenanceAppScreen(&window);
        window.show();
        // The load is asynchronous. QTRY_VERIFY keeps the event loop running until it ends, or
        // fails after its timeout.
        QTRY_VERIFY(!screen->loading());
        const Rows& seeded = app::DemoStore::tables().rows("maintenance_requests");
        QCOMPARE(screen->requests().size(), seeded.size());
        // The expected counts are worked out from the seeded rows with the model's own status
        // groups, so the demo data may change without touching this test.
        int openWork = 0;
        int doneWork = 0;
        for (const Json& r : seeded) {
            openWork += app::mtOpenStatuses().contains(app::rowText(r, "status")) ? 1 : 0;
            doneWork += app::mtDoneStatuses().contains(app::rowText(r, "status")) ? 1 : 0;
        }
        QVERIFY(!screen->trades().empty());
        QCOMPARE(app::rowText(screen->trades().front(), "name"), QStringLiteral("AC")); // by sort
        // A widget handed to deleteLater is still found by findChildren until its deletion runs,
        // so leftovers have to be cleared before cards are counted.
        opstest::flushDeletes();
        QWidget* open = screen->tabPages()->widget(0);
        const auto cards = open->findChildren<QWidget*>(QStringLiteral("reqCard"));
        QCOMPARE(int(cards.size()), openWork);
        // Nobody is signed in in the demo: no "Assign to me", every open card offers Pick Up.
        for (QWidget* c : cards) {
            const QString id = c->property("requestId").toString();
            if (app::rowText(*mtTestRow("maintenance_requests", id), "status") == QLatin1String("open"))
                QCOMPARE(mtTestButtonsOf(c), (QStringList { "Pick Up", "Forward" }));
        }
        QVERIFY(opstest::allTexts(open).join('|').contains(
            QStringLiteral("technician(s) notified — awaiting claim")));
        QVERIFY(opstest::allTexts(open).join('|').contains(QStringLiteral("Assigned: ")));
        // Pages are reached by index: 0 holds the open work, 2 the purchases and 3 the finished
        // work. Reordering the tabs breaks these checks.
        QCOMPARE(int(screen->tabPages()->widget(3)->findChildren<QWidget*>(QStringLiteral("reqCard")).size()),
            doneWork);
        // Purchases: every parts row, read once with the load, pending and purchased alike.
        const Rows& parts = app::DemoStore::tables().rows("maintenance_parts");
        // The screen holds at most 100 parts: 130 stored rows would give 100, and 30 would give
        // 30.
        QCOMPARE(screen->parts().size(), std::min<std::size_t>(parts.size(), 100));
        double total = 0;
        for (const Json& p : screen->parts())
            total += app::mtPartAmount(p);
        QVERIFY(total > 0);
        QCOMPARE(opstest::textsNamed(screen->tabPages()->widget(2), "partsCount"),
            (QStringList { QString::number(screen->parts().size()) }));
    }

    // Follows one request from pending parts through approval and purchase to repaired, checking
    // at each step which of its parts lines move along.
    void approvalTouchesOnlyPendingParts()
    {
        QWidget window;
        auto* screen = new app::MaintenanceAppScreen(&window);
        QTRY_VERIFY(!screen->loading());
        const QString id = mtTestRequestIn(QStringLiteral("parts_pending"));
        // An earlier rejected line of the same request stays rejected.
        Rows& parts = app::DemoStore::tables().ensure("maintenance_parts");
        // The request already has two pending lines, so this one makes three and the expected
        // lists below have three entries.
        parts.push_back(
            Json { { "id", "old-part" }, { "tenant_id", "demo" }, { "request_id", id.toStdString() },
                { "part_name", "Old" }, { "qty", 1 }, { "unit_cost", 5 }, { "status", "rejected" } });
        // The flag is the decision: true approves, false rejects.
        testsupport::waitTask(screen->_approve(id, true));
        QCOMPARE(
            app::rowText(*mtTestRow("maintenance_requests", id), "status"), QStringLiteral("parts_approved"));
        QCOMPARE(mtTestPartStatuses(id), (QStringList { "approved", "approved", "rejected" }));

        // A second decision on the same request finds it decided and changes nothing.
        testsupport::waitTask(screen->_approve(id, false));
        QCOMPARE(
            app::rowText(*mtTestRow("maintenance_requests", id), "status"), QStringLiteral("parts_approved"));
        QCOMPARE(mtTestPartStatuses(id), (QStringList { "approved", "approved", "rejected" }));
        auto* snack = platform::ui::SnackBar::current(&window);
        QVERIFY(snack);
        QCOMPARE(snack->text(), QStringLiteral("Already decided"));

        // The purchase takes the approved lines only.
        testsupport::waitTask(screen->_purchase(id));
        QCOMPARE(app::rowText(*mtTestRow("maintenance_requests", id), "status"), QStringLiteral("purchased"));
        QCOMPARE(mtTestPartStatuses(id), (QStringList { "purchased", "purchased", "rejected" }));
        testsupport::waitTask(screen->_markRepaired(id));
        QCOMPARE(app::rowText(*mtTestRow("maintenance_requests", id), "status"), QStringLiteral("repaired"));
        // Marking the repair also stamps the time of completion.
        QVERIFY(!app::rowText(*mtTestRow("maintenance_requests", id), "completed_at").isEmpty());
    }

    // Two managers decide the same parts request at once against one store, the second
    // decision landing first: it stands, the first reads "Already decided", and the parts
    // rows follow the request's own status, never the losing decision.
    void twoManagersDecideOnce_data()
    {
        // The expected values follow the second decision, since that one lands first. When the
        // first manager approves, the second rejects, so the request goes back to picked_up and
        // the parts become rejected.
        QTest::addColumn<bool>("firstApproves");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("parts");
        QTest::newRow("a rejection overtakes an approval") << true << "picked_up" << "rejected";
        QTest::newRow("an approval overtakes a rejection") << false << "parts_approved" << "approved";
    }
    void twoManagersDecideOnce()
    {
        QFETCH(bool, firstApproves);
        QFETCH(QString, request);
        QFETCH(QString, parts);
        using Fault = testsupport::DemoFaults::Fault;
        // The backend is replaced before the demo is entered again and before the screens are
        // built, so that their writes pass through the faults.
        std::shared_ptr<testsupport::DemoFaults> faults = testsupport::useFaultyDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        QWidget deskA, deskB;
        auto* a = new app::MaintenanceAppScreen(&deskA);
        auto* b = new app::MaintenanceAppScreen(&deskB);
        QTRY_VERIFY(!a->loading() && !b->loading());
        const QString id = mtTestRequestIn(QStringLiteral("parts_pending"));
        QVERIFY(!id.isEmpty());
        Rows& stored = app::DemoStore::tables().ensure("maintenance_parts");
        // These two pending lines have fixed ids, so each can be checked by name after the race.
        for (const char* line : { "p1", "p2" })
            stored.push_back(Json { { "id", line }, { "tenant_id", "demo" }, { "request_id", id.toStdString() },
                { "part_name", line }, { "qty", 1 }, { "unit_cost", 5 }, { "status", "pending" } });
        // The first manager's request write is slow on the wire, the second's quick.
        faults->add({ "PATCH", "maintenance_requests", Fault::Delay, 300, 1 });
        // The first write meets the delay of 300 and the second that of 40. Started 20 apart, the
        // second lands at about 60, well before the first.
        faults->add({ "PATCH", "maintenance_requests", Fault::Delay, 40, 1 });
        // Neither task is waited for here, because both writes have to be under way at the same
        // time.
        auto first = a->_approve(id, firstApproves);
        // The wait runs the event loop, so the first write goes out and takes the long delay
        // before the second one starts.
        QTest::qWait(20);
        auto second = b->_approve(id, !firstApproves);
        testsupport::waitTask(std::move(first));
        testsupport::waitTask(std::move(second));
        // Both delays must have been used. Otherwise the writes did not overlap as planned and the
        // checks below would prove nothing about a race.
        QCOMPARE(faults->spoiled(), 2);
        QCOMPARE(app::rowText(*mtTestRow("maintenance_requests", id), "status"), request);
        for (const char* line : { "p1", "p2" })
            QCOMPARE(app::rowText(*mtTestRow("maintenance_parts", QString::fromLatin1(line)), "status"), parts);
        auto* told = platform::ui::SnackBar::current(&deskA);
        QVERIFY(told);
        QCOMPARE(told->text(), QStringLiteral("Already decided"));
        // Only the manager whose decision lost is told. The other window shows no message at all.
        QVERIFY(!platform::ui::SnackBar::current(&deskB));
    }

    // Pick Up takes only an open request: a second technician is told it is taken and
    // does not replace the first.
    void pickUpTakesAnOpenRequestOnce()
    {
        QWidget deskA, deskB;
        auto* a = new app::MaintenanceAppScreen(&deskA);
        auto* b = new app::MaintenanceAppScreen(&deskB);
        QTRY_VERIFY(!a->loading() && !b->loading());
        const QString id = mtTestRequestIn(QStringLiteral("open"));
        QVERIFY(!id.isEmpty());
        // Both screens show the request open; the first technician takes it.
        testsupport::waitTask(a->_pickUp(id));
        Json& row = *mtTestRow("maintenance_requests", id);
        QCOMPARE(app::rowText(row, "status"), QStringLiteral("picked_up"));
        // The demo has no signed-in user, so a name is written by hand here. If the second pick-up
        // replaced the technician, this value would be gone.
        row["assigned_to"] = "first-technician";
        // Screen b loaded while the request was still open, so its refusal has to come from the
        // stored status and not from what it shows.
        testsupport::waitTask(b->_pickUp(id));
        QCOMPARE(app::rowText(*mtTestRow("maintenance_requests", id), "assigned_to"), QStringLiteral("first-technician"));
        auto* told = platform::ui::SnackBar::current(&deskB);
        QVERIFY(told);
        QCOMPARE(told->text(), QStringLiteral("Already taken by another technician"));
        QVERIFY(!platform::ui::SnackBar::current(&deskA));
    }

    void rejectionSendsBackAndPartsCanBeAskedAgain()
    {
        QWidget window;
        auto* screen = new app::MaintenanceAppScreen(&window);
        QTRY_VERIFY(!screen->loading());
        const QString id = mtTestRequestIn(QStringLiteral("parts_pending"));
        testsupport::waitTask(screen->_approve(id, false));
        // Rejecting the parts does not reject the request. It returns to picked_up, from where
        // parts can be asked for again.
        QCOMPARE(app::rowText(*mtTestRow("maintenance_requests", id), "status"), QStringLiteral("picked_up"));
        QCOMPARE(mtTestPartStatuses(id), (QStringList { "rejected", "rejected" }));
        // A refused quantity sends nothing and keeps the request where it was.
        QVERIFY(!testsupport::waitTask(
            screen->_sendParts(id, { { QStringLiteral("Valve"), QStringLiteral("1,250"), {} } })));
        // Still two lines, so the refused form wrote nothing.
        QCOMPARE(mtTestPartStatuses(id).size(), 2);
        QVERIFY(testsupport::waitTask(screen->_sendParts(
            id, { { QStringLiteral("Valve"), QStringLiteral("2"), QStringLiteral("75") } })));
        QCOMPARE(
            app::rowText(*mtTestRow("maintenance_requests", id), "status"), QStringLiteral("parts_pending"));
        // The rejected lines stay as they are, and the new line is added beside them as pending.
        QCOMPARE(mtTestPartStatuses(id), (QStringList { "pending", "rejected", "rejected" }));
        // Sending the same form twice writes the lines once.
        testsupport::waitTask(
            screen->_sendParts(id, { { QStringLiteral("Valve"), QStringLiteral("2"), {} } }));
        // The count stays at three: one line from the first send, none from the second.
        QCOMPARE(mtTestPartStatuses(id).size(), 3);
        testsupport::waitTask(screen->_approve(id, true));
        // Approval takes only the new pending line, and the two rejected in the earlier round keep
        // their status.
        QCOMPARE(mtTestPartStatuses(id), (QStringList { "approved", "rejected", "rejected" }));
    }

    void newRequestIsSavedAndDispatched()
    {
        QWidget window;
        auto* screen = new app::MaintenanceAppScreen(&window);
        QTRY_VERIFY(!screen->loading());
        // The outside technician is found by name, so the test does not depend on the ids in the
        // demo data.
        QString outsideId;
        for (const Json& t : screen->techs())
            if (app::rowText(t, "name") == QLatin1String("CoolAir Services"))
                outsideId = app::rowText(t, "id");
        QVERIFY(!outsideId.isEmpty());
        // The alerts already there are counted first, so the check below depends only on what this
        // request adds.
        const std::size_t alertsBefore = app::DemoStore::tables().rows("alerts").size();

        app::MtNewRequest form;
        QVERIFY(!testsupport::waitTask(screen->_submitRequest(form))); // no branch, no trade
        form.branchId = app::rowText(screen->branches().front(), "id");
        form.trade = QStringLiteral("AC");
        form.priority = QStringLiteral("critical");
        form.details = QStringLiteral("  Compressor noise  ");
        form.photo = mtTestPng();
        // Only the outside technician is picked by hand. The in-house one is found through the
        // trade.
        form.outside = { outsideId };
        // The capture starts before the request is sent, so it covers the whole of saving and
        // dispatching.
        MtLogCapture logs;
        QVERIFY(testsupport::waitTask(screen->_submitRequest(form)));
        // A saved request makes the screen load again, and requests() is read only once that has
        // ended.
        QTRY_VERIFY(!screen->loading());

        // The newest request comes first. It is copied, so the checks do not depend on the
        // screen's list staying unchanged.
        const Json saved = screen->requests().front();
        // The details were typed with spaces around them and are stored trimmed.
        QCOMPARE(app::rowText(saved, "description"), QStringLiteral("Compressor noise"));
        QCOMPARE(app::rowText(saved, "status"), QStringLiteral("open"));
        QCOMPARE(app::rowText(saved, "media_type"), QStringLiteral("photo"));
        const QString photo = app::rowText(saved, "photo_url");
        QVERIFY(photo.contains(QStringLiteral("/maintenance-photos/maint_")));
        QVERIFY(photo.endsWith(QStringLiteral(".png"))); // named after its bytes
        const QString id = app::rowText(saved, "id");
        QStringList kinds;
        QStringList tokens;
        // Sorting the kinds removes any dependence on the order in which the dispatch rows were
        // written. One of each kind is expected, not merely two rows.
        for (const Json& d : app::DemoStore::tables().rows("maintenance_dispatch"))
            if (app::rowText(d, "request_id") == id) {
                kinds << (app::rowFlag(d, "is_outsource") ? "outside" : "in-house");
                tokens << app::rowText(d, "token");
            }
        kinds.sort();
        QCOMPARE(kinds, (QStringList { "in-house", "outside" })); // Hany for AC, and the pick
        // Two technicians are dispatched but only one alert is added: alerts go per request, not
        // per technician.
        QCOMPARE(app::DemoStore::tables().rows("alerts").size(), alertsBefore + 1);
        Json alert;
        // An alert is tied to its request by ref_id, which is how the new one is told from those
        // already there.
        for (const Json& a : app::DemoStore::tables().rows("alerts"))
            if (app::rowText(a, "ref_id") == id)
                alert = a;
        QCOMPARE(app::rowText(alert, "type"), QStringLiteral("maintenance"));
        QVERIFY(app::rowText(alert, "message").startsWith(QStringLiteral("New AC request at ")));
        // The outside technician's link key never reaches the log.
        for (const QString& token : tokens)
            for (const QString& line : MtLogCapture::lines())
                QVERIFY2(!line.contains(token), qPrintable(line));
    }

    void forwardMovesTheDispatch()
    {
        QWidget window;
        auto* screen = new app::MaintenanceAppScreen(&window);
        QTRY_VERIFY(!screen->loading());
        const QString id = mtTestRequestIn(QStringLiteral("open"));
        // This is a copy, so changes made to the stored row while forwarding do not alter the
        // argument.
        Json request = *mtTestRow("maintenance_requests", id);
        QVERIFY(testsupport::waitTask(screen->_forwardTo(request, QStringLiteral("Plumbing"), {})));
        QTRY_VERIFY(!screen->loading());
        const Json& after = *mtTestRow("maintenance_requests", id);
        QCOMPARE(app::rowText(after, "trade"), QStringLiteral("Plumbing"));
        // Trade and category move together, so a check on one alone would miss a half-done
        // forward.
        QCOMPARE(app::rowText(after, "category"), QStringLiteral("Plumbing"));
        // The request stays open, so a technician of the new trade can still take it.
        QCOMPARE(app::rowText(after, "status"), QStringLiteral("open"));
        QStringList states;
        // Each dispatch row is written as trade and status, for example "Plumbing:notified".
        for (const Json& d : app::DemoStore::tables().rows("maintenance_dispatch"))
            if (app::rowText(d, "request_id") == id)
                states << app::rowText(d, "trade") + QLatin1Char(':') + app::rowText(d, "status");
        QVERIFY(!states.filter(QStringLiteral(":notified")).isEmpty());
        // A row may be a notification for the new trade or one marked as forwarded away. Any other
        // state, such as an old technician still notified, fails here and is printed.
        for (const QString& s : states)
            QVERIFY2(s.startsWith(QLatin1String("Plumbing:notified"))
                    || s.endsWith(QLatin1String(":forwarded_away")),
                qPrintable(s));
    }

    void setupWrites()
    {
        QWidget window;
        auto* screen = new app::MaintenanceAppScreen(&window);
        QTRY_VERIFY(!screen->loading());
        const int listed = int(screen->trades().size());
        // A blank name is refused even when the second name is filled in.
        QVERIFY(!testsupport::waitTask(screen->_addTradeNamed(QStringLiteral("  "), QStringLiteral("x"))));
        QVERIFY(testsupport::waitTask(screen->_addTradeNamed(QStringLiteral(" Painting "), QString())));
        QTRY_VERIFY(!screen->loading());
        const Json& added = screen->trades().back();
        QCOMPARE(app::rowText(added, "name"), QStringLiteral("Painting"));
        // The new trade goes to the end of the list: with 3 trades before it, its sort is (3 + 1)
        // x 10 = 40. That is why back() finds it.
        QCOMPARE(app::rowNumber(added, "sort"), double((listed + 1) * 10));
        // A second name left empty is stored as absent or null, never as an empty string.
        QVERIFY(!added.contains("name_ar") || added["name_ar"].is_null());
        // The variable added refers into the screen's list, which is loaded again after the
        // deletion, so it must not be used past this call.
        testsupport::waitTask(screen->_deleteTrade(app::rowText(added, "id")));
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(int(screen->trades().size()), listed);

        app::MtTechForm f;
        // A null record means a new technician is to be added.
        QVERIFY(!testsupport::waitTask(screen->_saveTechnician(nullptr, f))); // a name is required
        f.name = QStringLiteral("Zaki");
        f.phones = { QStringLiteral(" 0100 "), QString() };
        f.trades = { QStringLiteral("AC") };
        QVERIFY(testsupport::waitTask(screen->_saveTechnician(nullptr, f)));
        QTRY_VERIFY(!screen->loading());
        Json zaki;
        for (const Json& t : screen->techs())
            if (app::rowText(t, "name") == QLatin1String("Zaki"))
                zaki = t;
        // The phone is trimmed and the empty entry dropped on the way to the store.
        QCOMPARE(zaki["phones"], Json::array({ "0100" }));
        // One in-house technician for this trade comes with the demo data and the new one makes
        // two. The form leaves the outsource flag alone, so an untouched form means in-house.
        QCOMPARE(int(screen->_techsForTrade(QStringLiteral("AC"), false).size()), 2);
    }
};

QUILLORA_TEST(TestMaintenanceScreen)
#include "test_maintenance_screen.moc"
