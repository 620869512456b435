/*
 * Checks how load() builds a user's permission matrix from scripted backend answers. It reads the
 * membership to find the role, then that role's permissions, and lays the user's own overrides on
 * top. The tests cover the merged result and the queries sent, a user without a membership, a read
 * that fails halfway and a load with nobody signed in. The last two fill the matrix through
 * applyBootstrap() first, so that there is something to keep or to clear.
 */
#include "app/services/permission_service.h"
#include "tests/app/core_state/backend_fixture.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::PermissionService;

class TestPermissionLoad : public QObject {
    Q_OBJECT
private slots:
    void tablesFillTheMatrixInOneStep_data()
    {
        QTest::addColumn<QByteArray>("membership");
        QTest::addColumn<QString>("roleKey"); // "-" for none
        QTest::newRow("embedded object") << QByteArray(R"({"role_id":"r-gm","roles":{"key":"gm"}})") << "gm";
        // With a list, the first entry gives the key: "gm", not "x".
        QTest::newRow("embedded list") << QByteArray(R"({"role_id":"r-gm","roles":[{"key":"gm"},{"key":"x"}]})") << "gm";
        // The key is missing but role_id is still there, so the role's permissions are read and
        // the same checks on payroll hold.
        QTest::newRow("no embedded role") << QByteArray(R"({"role_id":"r-gm","roles":null})") << "-";
    }
    void tablesFillTheMatrixInOneStep()
    {
        QFETCH(QByteArray, membership);
        QFETCH(QString, roleKey);
        testsupport::BackendFixture backend;
        backend.signIn(QStringLiteral("a@b.c"), QStringLiteral("u-7"));
        backend.route(QStringLiteral("/rest/v1/tenant_users"), membership);
        backend.route(QStringLiteral("/rest/v1/role_permissions"),
                      R"([{"module":"payroll","can_view":true,"can_create":true,"can_edit":true,"can_delete":true}])");
        // The override's false beats the role's true for delete, while edit, which it does not
        // name, stays allowed. The role has no hr row, so view comes from the override alone and
        // create stays denied.
        backend.route(QStringLiteral("/rest/v1/user_permission_overrides"),
                      R"([{"module":"payroll","can_view":null,"can_delete":false},{"module":"hr","can_view":true}])");
        PermissionService p;
        QCoro::waitFor(p.load());
        QVERIFY(p.loaded());
        QCOMPARE(p.roleKey(), roleKey == QLatin1String("-") ? std::nullopt : std::optional<QString>(roleKey));
        QVERIFY(p.can(QStringLiteral("payroll"), QStringLiteral("edit")));
        QVERIFY(!p.can(QStringLiteral("payroll"), QStringLiteral("delete")));
        QVERIFY(p.canView(QStringLiteral("hr")));
        QVERIFY(!p.canCreate(QStringLiteral("hr")));

        const auto users = backend.requestsTo(QStringLiteral("/rest/v1/tenant_users")).first().query();
        QCOMPARE(users.queryItemValue(QStringLiteral("user_id")), QStringLiteral("eq.u-7"));
        const auto perms = backend.requestsTo(QStringLiteral("/rest/v1/role_permissions")).first().query();
        // The value r-gm comes from the membership answer, so this read can only be sent after
        // that one.
        QCOMPARE(perms.queryItemValue(QStringLiteral("role_id")), QStringLiteral("eq.r-gm"));
        QCOMPARE(perms.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
    }

    void noMembershipReadsOnlyOverrides()
    {
        testsupport::BackendFixture backend;
        backend.signIn();
        // PostgREST answers a request for a single object with this code when no row matches. It
        // has to count as "no membership", not as a failed load.
        backend.route(QStringLiteral("/rest/v1/tenant_users"), [](const testsupport::RecordedRequest&) {
            return testsupport::ScriptedResponse::json(406, R"({"code":"PGRST116","message":"JSON object requested, multiple (or no) rows returned","details":"The result contains 0 rows"})");
        });
        backend.route(QStringLiteral("/rest/v1/user_permission_overrides"), "[]");
        PermissionService p;
        QCoro::waitFor(p.load());
        QVERIFY(p.loaded());
        QCOMPARE(p.roleKey(), std::nullopt);
        QCOMPARE(backend.count(QStringLiteral("/rest/v1/role_permissions")), 0);
    }

    void failedReadKeepsThePreviousMatrix()
    {
        testsupport::BackendFixture backend;
        backend.signIn();
        PermissionService p;
        p.applyBootstrap(app::Json::parse(R"({"role_key":"gm","role_permissions":[{"module":"hr","can_view":true}]})"));
        // The membership read succeeds and the next one fails, so the new role must not be stored
        // early: the key has to stay "gm".
        backend.route(QStringLiteral("/rest/v1/tenant_users"), R"({"role_id":"r"})");
        backend.route(QStringLiteral("/rest/v1/role_permissions"), [](const testsupport::RecordedRequest&) {
            return testsupport::ScriptedResponse::json(500, R"({"message":"down"})");
        });
        QVERIFY_THROWS_EXCEPTION(std::exception, testsupport::waitTask(p.load()));
        QVERIFY(p.canView(QStringLiteral("hr")));
        QCOMPARE(p.roleKey(), std::optional<QString>(QStringLiteral("gm")));
    }

    void nobodySignedInClears()
    {
        testsupport::BackendFixture backend;
        PermissionService p;
        // Gives load() an earlier state to clear; on a fresh service the checks below would prove
        // nothing.
        p.applyBootstrap(app::Json::parse(R"({"role_key":"owner"})"));
        QCoro::waitFor(p.load());
        QVERIFY(!p.loaded());
        QVERIFY(!p.canView(QStringLiteral("hr")));
    }
};

QUILLORA_TEST(TestPermissionLoad)
#include "test_permission_load.moc"
