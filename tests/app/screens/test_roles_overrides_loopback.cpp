/*
 * Checks what saving a member's overrides sends to the backend and what the user reads when one of
 * the steps fails. A loopback server answers from a queue in order: first the editor's load, then
 * the upsert of set modules, then the delete of emptied ones. Each test gets a new server and a
 * signed-in owner, and opens the editor through openEditor(). In the recorded requests index 0 is
 * the load, so a save starts at index 1.
 */
#include "app/screens/roles_users_tab.h"
#include "app/services/permission_service.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/data/loopback_backend.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using app::Json;
using testsupport::waitTask;

namespace {

// Collects the text of each bar under the window, not just the latest, so a message is found even
// while an earlier one is still there.
QStringList rolesLoopbackSnacks(QWidget* w)
{
    QStringList out;
    for (auto* s : w->window()->findChildren<platform::ui::SnackBar*>())
        out << s->text();
    return out;
}

} // namespace

// The requests an override save sends, and what a failure between them says.
class TestRolesOverrideRequests : public QObject {
    Q_OBJECT
    testsupport::LoopbackHttpServer* _server = nullptr;

    // The empty list is queued before the editor is built, because the editor starts loading by
    // itself and would otherwise find no answer. The window owns the editor.
    app::OverrideEditor* openEditor(QWidget* window)
    {
        _server->enqueue(testsupport::ScriptedResponse::json(200, "[]"));
        auto* editor = new app::OverrideEditor("u-7", "Mona", nullptr, {}, window);
        window->show();
        // On failure QTRY_VERIFY leaves its function with a plain return, which a function
        // returning a pointer does not allow; the lambda gives it a void one. After a timeout the
        // test is marked as failed, but openEditor() still returns the editor.
        [&] { QTRY_VERIFY(!editor->loading()); }();
        return editor;
    }

private slots:
    void init()
    {
        _server = new testsupport::LoopbackHttpServer(this);
        testsupport::useLoopbackBackend(*_server);
        testsupport::signInLoopback(*_server, "u-admin", "admin@example.com");
        // As an owner the user may set any of the overrides used here, so each save gets as far as
        // the server.
        app::PermissionService::instance().applyBootstrap(Json { { "role_key", "owner" } });
    }
    void cleanup()
    {
        app::PermissionService::instance().clear();
        // Deleted now and not left to the parent, so the next test counts requests from zero on
        // its own server.
        delete _server;
        _server = nullptr;
    }

    void oneUpsertOfSetModulesAndOneDeleteOfEmptied()
    {
        QWidget window;
        auto* editor = openEditor(&window);
        // One right is granted and another denied. Both are set values, so both modules belong in
        // the upsert and neither in the delete.
        editor->_tri("hr", "view", true);
        editor->_tri("pos", "delete", false);
        _server->enqueue(testsupport::ScriptedResponse::json(201, ""));
        _server->enqueue(testsupport::ScriptedResponse::json(204, ""));
        waitTask(editor->_save());
        QCOMPARE(_server->requests().size(), 3);
        const auto& upsert = _server->requests()[1];
        QCOMPARE(upsert.method, QByteArray("POST"));
        QCOMPARE(upsert.path, QStringLiteral("/rest/v1/user_permission_overrides"));
        QCOMPARE(upsert.query().queryItemValue("on_conflict"), QStringLiteral("user_id,module"));
        // Rights that are not set go out as null instead of being left out, so the upsert also
        // clears a value stored earlier.
        QCOMPARE(testsupport::bodyOf(upsert), Json::parse(R"([
            {"user_id":"u-7","module":"hr","can_view":true,"can_create":null,"can_edit":null,"can_delete":null},
            {"user_id":"u-7","module":"pos","can_view":null,"can_create":null,"can_edit":null,"can_delete":false}])"));
        const auto& remove = _server->requests()[2];
        QCOMPARE(remove.method, QByteArray("DELETE"));
        QCOMPARE(remove.query().queryItemValue("user_id"), QStringLiteral("eq.u-7"));
        // Decoded fully, because commas and brackets may travel percent encoded.
        const QString in = remove.query().queryItemValue("module", QUrl::FullyDecoded);
        QVERIFY(in.startsWith("in.(dashboard,attendance,"));
        // The commas on both sides make this match whole keys; "hr" inside a longer key would not
        // count.
        QVERIFY(!in.contains(",hr,") && !in.contains(",pos,"));
        QCOMPARE(in.count(','), 28); // 29 emptied modules
        QVERIFY(rolesLoopbackSnacks(editor).contains("Saved"));
    }

    void failureNamesTheStepThatFailed()
    {
        QWidget window;
        auto* editor = openEditor(&window);
        editor->_tri("hr", "view", true);
        _server->enqueue(testsupport::ScriptedResponse::json(201, ""));
        _server->enqueue(
            testsupport::ScriptedResponse::json(500, R"({"code":"XX000","message":"disk full"})"));
        QSignalSpy saved(editor, &app::OverrideEditor::saved);
        waitTask(editor->_save());
        // The signal is sent after a failed save too, with false as its argument.
        QCOMPARE(saved.front().front().toBool(), false);
        QVERIFY(rolesLoopbackSnacks(editor).contains("Could not save overrides: the set rights were saved, "
                                                     "the cleared ones were not removed — disk full"));

        // A single answer is enough for the second save, since it stops at the upsert. The 4
        // requests are the load, two from the first save and one from this one.
        _server->enqueue(testsupport::ScriptedResponse::json(403, R"({"code":"42501","message":"denied"})"));
        waitTask(editor->_save());
        QVERIFY(
            rolesLoopbackSnacks(editor).contains("Could not save overrides: nothing was written — denied"));
        QCOMPARE(_server->requests().size(), 4); // no delete after a failed upsert
    }
};

QUILLORA_TEST(TestRolesOverrideRequests)
#include "test_roles_overrides_loopback.moc"
