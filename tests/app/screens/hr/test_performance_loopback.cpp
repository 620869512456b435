/*
 * Drives the performance review screen against a scripted loopback HTTP server and counts the
 * requests that reach it. Answers are queued ahead of the step that needs them: the screen's first
 * load, the employee list for the dialog, the delayed insert, then the reload. The server lives
 * for one test at a time, so init creates it before pointing the backend and the sign-in at it,
 * and cleanup deletes it.
 */
#include "app/app_state.h"
#include "app/screens/hr/performance_screen.h"
#include "app/utils/values.h"
#include "tests/app/data/loopback_backend.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>

using app::Json;
using testsupport::ScriptedResponse;
using testsupport::waitTask;

// A review being stored keeps Save disabled, so a second tap sends no second insert.
class TestPerformanceLoopback : public QObject {
    Q_OBJECT
    testsupport::LoopbackHttpServer* _server = nullptr;

private slots:
    void init()
    {
        _server = new testsupport::LoopbackHttpServer(this);
        testsupport::useLoopbackBackend(*_server);
        testsupport::signInLoopback(*_server, "u-owner", "owner@example.com");
        testsupport::pinClock("2026-03-10T09:00:00Z");
    }
    void cleanup()
    {
        delete _server;
        _server = nullptr;
    }

    void saveDisabledWhileStoring()
    {
        _server->enqueue(ScriptedResponse::json(200, "[]"));
        QWidget window;
        window.resize(700, 800);
        auto* screen = new app::PerformanceScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        _server->enqueue(ScriptedResponse::json(200, R"([{"id":"e1","name":"Mona"}])"));
        QDialog* dialog = waitTask(screen->_add());
        QVERIFY(dialog);
        dialog->findChild<QComboBox*>(QStringLiteral("employee"))->setCurrentIndex(0);
        QPushButton* save = dialog->findChild<QPushButton*>(QStringLiteral("save"));
        // The 300 ms delay holds the insert open, so the checks after the click run while the
        // review is still being stored.
        ScriptedResponse slow = ScriptedResponse::json(201, "");
        slow.delayMs = 300;
        _server->enqueue(slow);
        _server->enqueue(
            ScriptedResponse::json(200, R"([{"id":"r1","rating":3.0,"quarter":"Q1 2026","notes":"",
            "employees":{"name":"Mona","role":"Waiter"}}])"));
        // Requests from this index on belong to the save; the sign-in, first load and employee
        // list came before it.
        const qsizetype sent = _server->requests().size();
        QPointer<QDialog> guard(dialog);
        save->click();
        QVERIFY(screen->saving());
        QVERIFY(!save->isEnabled());
        // Calls the save directly, past the disabled button, because the screen itself must also
        // refuse while a save is running.
        app::PerformanceDraft again;
        again.employeeId = QStringLiteral("e1");
        QVERIFY(!waitTask(screen->_save(again, guard)));
        QTRY_VERIFY(!guard);
        QTRY_VERIFY(!screen->loading());
        // Only POSTs count as inserts, since the reload after the save adds a request of its own.
        int inserts = 0;
        for (qsizetype i = sent; i < _server->requests().size(); ++i)
            inserts += _server->requests()[i].method == QByteArray("POST") ? 1 : 0;
        QCOMPARE(inserts, 1);
        QCOMPARE(screen->rows().size(), std::size_t(1));
    }
};

QUILLORA_TEST(TestPerformanceLoopback)
#include "test_performance_loopback.moc"
