/*
 * Runs the pending-edits screen against a local HTTP server with scripted answers, to check which
 * requests a decision sends and how many. Answers are queued in the order in which the screen will
 * ask, and before the step that asks. The server records the requests, so a test can count them
 * and look at one by its position.
 */
#include "app/app_state.h"
#include "app/screens/hr/pending_edits_screen.h"
#include "app/utils/values.h"
#include "tests/app/data/loopback_backend.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

using app::Json;
using testsupport::ScriptedResponse;
using testsupport::waitTask;

namespace {

const char* kPendingEditsLoopbackRows = R"([{"id":"pe1","target_table":"employees","target_id":"e1",
    "target_label":"Mona","changes":{"phone":{"old":"1","new":"2"}},"status":"pending"}])";

} // namespace

// A decision in flight holds every other decision back until it has an answer.
class TestPendingEditsLoopback : public QObject {
    Q_OBJECT
    testsupport::LoopbackHttpServer* _server = nullptr;

private slots:
    // The server has to exist before the backend is pointed at it and the sign-in uses it. The
    // owner role is what lets the screen decide on edits.
    void init()
    {
        _server = new testsupport::LoopbackHttpServer(this);
        testsupport::useLoopbackBackend(*_server);
        testsupport::signInLoopback(*_server, "u-owner", "owner@example.com");
        testsupport::pinClock("2026-03-10T09:00:00Z");
        app::AppState::instance().applyBootstrap(Json { { "membership_role", "owner" } }, {});
    }
    // Deleted here and not left to the parent, so the next test starts with an empty queue and no
    // recorded requests.
    void cleanup()
    {
        delete _server;
        _server = nullptr;
    }

    void secondTapWhileDecidingSendsNothing()
    {
        _server->enqueue(ScriptedResponse::json(200, kPendingEditsLoopbackRows));
        QWidget window;
        window.resize(600, 800);
        auto* screen = new app::PendingEditsScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QVERIFY(screen->mayDecide());
        const Json row = screen->rows().front();

        // Four answers for one approval: the edit read again and still pending, an empty reply to
        // the employee write, the marked row, and the reloaded list.
        _server->enqueue(ScriptedResponse::json(200, R"([{"id":"pe1","status":"pending",
            "target_table":"employees","target_id":"e1","changes":{"phone":{"old":"1","new":"2"}}}])"));
        _server->enqueue(ScriptedResponse::json(204, ""));
        _server->enqueue(ScriptedResponse::json(200, R"([{"id":"pe1"}])"));
        _server->enqueue(ScriptedResponse::json(200, "[]"));
        // Not waited for, so the approval is still in flight while the lines below try further
        // decisions.
        auto first = screen->_approve(row);
        QCOMPARE(screen->deciding(), QStringLiteral("pe1"));
        // Carries out pending deleteLater calls, so the search below finds the current cards and
        // not the ones they replaced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!screen->findChildren<QPushButton*>("approveButton").isEmpty());
        for (auto* b : screen->findChildren<QPushButton*>("approveButton"))
            if (b->isVisibleTo(screen))
                QVERIFY(!b->isEnabled());
        QVERIFY(!waitTask(screen->_reject(row)));
        QVERIFY(!waitTask(screen->_approve(row)));
        QVERIFY(waitTask(std::move(first)));
        QTRY_VERIFY(!screen->loading());
        // Load, then read + apply + mark of the one decision, then the reload: nothing more.
        QCOMPARE(_server->requests().size(), 5);
        QCOMPARE(_server->requests()[3].method, QByteArray("PATCH"));
        // The mark applies only while the stored status is still pending, so a decision made
        // elsewhere in the meantime is not overwritten.
        QCOMPARE(_server->requests()[3].query().queryItemValue("status"), QStringLiteral("eq.pending"));
    }

    void markingThatChangesNoRowIsReported()
    {
        _server->enqueue(ScriptedResponse::json(200, kPendingEditsLoopbackRows));
        QWidget window;
        auto* screen = new app::PendingEditsScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        // A successful reply with an empty list means that no row matched; the screen has to treat
        // it as a failure.
        _server->enqueue(ScriptedResponse::json(200, "[]"));
        QVERIFY(!waitTask(screen->_reject(screen->rows().front())));
        QCOMPARE(_server->requests().size(), 2); // no reload after a failure
        // The lock must be released after a failure too, or no further decision could be made.
        QVERIFY(screen->deciding().isEmpty());
    }
};

QUILLORA_TEST(TestPendingEditsLoopback)
#include "test_pending_edits_loopback.moc"
