/*
 * Checks how PermissionService decides whether the current user may do an action in a module, and
 * when it signals that its state has changed. The table-driven test feeds a role key, the role's
 * permission rows, per-user overrides, the demo mode and a role preview into a fresh service, then
 * compares a single can() answer. The remaining tests follow the service through applyBootstrap,
 * applyPreview, clearPreview and clear, counting changed signals on the way. The app mode is a
 * static setting that outlives a test, so it is set back to real around every slot.
 */
#include "app/config/app_config.h"
#include "app/services/permission_service.h"
#include "tests/support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::PermissionService;

namespace {
// Takes the rows as JSON text so that a test can write flags of any type, or leave them out,
// exactly as the service would receive them.
Json bootstrapWith(const char* roleKey, const char* rolePermissions, const char* overrides = "[]")
{
    Json r = Json::object();
    r["role_key"] = roleKey ? Json(roleKey) : Json(nullptr);
    r["role_permissions"] = Json::parse(rolePermissions);
    r["permission_overrides"] = Json::parse(overrides);
    return r;
}
} // namespace

class TestPermissionService : public QObject {
    Q_OBJECT
private slots:
    void init() { app::AppConfig::mode = app::AppMode::real; }
    // QtTest runs this after every data row, even when a failed QCOMPARE has returned early, so a
    // demo row cannot leave demo mode on for what runs next.
    void cleanup() { app::AppConfig::mode = app::AppMode::real; }

    void precedence_data()
    {
        QTest::addColumn<QByteArray>("roleKey");
        QTest::addColumn<QByteArray>("rolePermissions");
        QTest::addColumn<QByteArray>("overrides");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QByteArray>("preview"); // empty: no preview
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("expected");

        // Holds four flags and no can_approve; the "missing action denies" row relies on that gap.
        const QByteArray payrollAll = R"([{"module":"payroll","can_view":true,"can_create":true,"can_edit":true,"can_delete":true}])";
        QTest::newRow("owner with an empty matrix") << QByteArray("owner") << QByteArray("[]") << QByteArray("[]") << false << QByteArray() << "payroll" << "delete" << true;
        QTest::newRow("gm without the module") << QByteArray("gm") << QByteArray("[]") << QByteArray("[]") << false << QByteArray() << "payroll" << "view" << false;
        QTest::newRow("matrix allows") << QByteArray("gm") << payrollAll << QByteArray("[]") << false << QByteArray() << "payroll" << "edit" << true;
        QTest::newRow("missing action denies") << QByteArray("gm") << payrollAll << QByteArray("[]") << false << QByteArray() << "payroll" << "approve" << false;
        // The flag is the text "true", not the JSON boolean, and so must not grant the right.
        QTest::newRow("only exactly true allows") << QByteArray("gm") << QByteArray(R"([{"module":"hr","can_view":"true","can_edit":1}])") << QByteArray("[]") << false << QByteArray() << "hr" << "view" << false;
        // The empty role key makes precedence() skip applyBootstrap, so can() is asked of a
        // service that was never loaded.
        QTest::newRow("not loaded denies") << QByteArray() << QByteArray("[]") << QByteArray("[]") << false << QByteArray() << "hr" << "view" << false;
        QTest::newRow("later role row wins") << QByteArray("gm") << QByteArray(R"([{"module":"hr","can_view":true},{"module":"hr","can_view":false}])") << QByteArray("[]") << false << QByteArray() << "hr" << "view" << false;

        // With no role row to fall back on, a null flag ends as denied: view is granted by the
        // override while create stays off.
        const QByteArray viewOnlyOverride = R"([{"module":"payroll","can_view":true,"can_create":null,"can_edit":null,"can_delete":null}])";
        QTest::newRow("override on a new module: view") << QByteArray("gm") << QByteArray("[]") << viewOnlyOverride << false << QByteArray() << "payroll" << "view" << true;
        QTest::newRow("override on a new module: create off") << QByteArray("gm") << QByteArray("[]") << viewOnlyOverride << false << QByteArray() << "payroll" << "create" << false;
        // Overrides merge flag by flag over payrollAll: delete goes from true to false, the null
        // view keeps the role's true, and the absent can_edit leaves edit at true.
        const QByteArray noDelete = R"([{"module":"payroll","can_view":null,"can_delete":false}])";
        QTest::newRow("override turns delete off") << QByteArray("gm") << payrollAll << noDelete << false << QByteArray() << "payroll" << "delete" << false;
        QTest::newRow("override keeps the role's other rights") << QByteArray("gm") << payrollAll << noDelete << false << QByteArray() << "payroll" << "edit" << true;
        QTest::newRow("null override flag keeps the role's right") << QByteArray("gm") << payrollAll << noDelete << false << QByteArray() << "payroll" << "view" << true;

        // Without demo this role has no rows and would be denied; the next row adds a preview to
        // the same setup and the denial returns.
        QTest::newRow("demo allows everything") << QByteArray("gm") << QByteArray("[]") << QByteArray("[]") << true << QByteArray() << "settings" << "delete" << true;
        QTest::newRow("preview beats demo") << QByteArray("gm") << QByteArray("[]") << QByteArray("[]") << true << QByteArray(R"([{"module":"hr","can_view":true}])") << "settings" << "view" << false;
        QTest::newRow("preview allows its own rows in demo") << QByteArray("gm") << QByteArray("[]") << QByteArray("[]") << true << QByteArray(R"([{"module":"hr","can_view":true}])") << "hr" << "view" << true;
        QTest::newRow("preview beats owner") << QByteArray("owner") << QByteArray("[]") << QByteArray("[]") << false << QByteArray(R"([{"module":"hr","can_view":true}])") << "settings" << "view" << false;
        // The preview here is an empty list, which replaces payrollAll altogether instead of
        // adding to it, so view is denied.
        QTest::newRow("preview beats the user's matrix") << QByteArray("gm") << payrollAll << QByteArray("[]") << false << QByteArray("[]") << "payroll" << "view" << false;
        QTest::newRow("preview skips non-objects") << QByteArray("gm") << QByteArray("[]") << QByteArray("[]") << false << QByteArray(R"([1,"x",{"module":"hr","can_edit":true}])") << "hr" << "edit" << true;
    }
    void precedence()
    {
        QFETCH(QByteArray, roleKey);
        QFETCH(QByteArray, rolePermissions);
        QFETCH(QByteArray, overrides);
        QFETCH(bool, demo);
        QFETCH(QByteArray, preview);
        QFETCH(QString, module);
        QFETCH(QString, action);
        QFETCH(bool, expected);

        PermissionService p;
        if (!roleKey.isEmpty())
            p.applyBootstrap(bootstrapWith(roleKey.constData(), rolePermissions.constData(), overrides.constData()));
        app::AppConfig::mode = demo ? app::AppMode::demo : app::AppMode::real;
        // The bytes "[]" are not empty, so they do apply a preview, one that grants nothing. Only
        // a default QByteArray skips this step.
        if (!preview.isEmpty())
            p.applyPreview(Json::parse(preview.toStdString()), QStringLiteral("cashier"));
        QCOMPARE(p.can(module, action), expected);
    }

    void shortcutsAskViewAndCreate()
    {
        PermissionService p;
        // View and create differ on purpose: the one-argument can() below must follow view, and
        // would fail if its default action were create.
        p.applyBootstrap(bootstrapWith("gm", R"([{"module":"waste","can_view":true,"can_create":false}])"));
        QVERIFY(p.canView(QStringLiteral("waste")));
        QVERIFY(!p.canCreate(QStringLiteral("waste")));
        QVERIFY(p.can(QStringLiteral("waste")));
    }

    void bootstrapFillsAndClearEmpties()
    {
        PermissionService p;
        QSignalSpy spy(&p, &PermissionService::changed);
        QVERIFY(!p.loaded());
        Json r = bootstrapWith("gm", R"([{"module":"hr","can_view":true}])");
        // A reply without the overrides key must still load the role and its rows.
        r.erase("permission_overrides");
        p.applyBootstrap(r);
        QVERIFY(p.loaded());
        QCOMPARE(p.roleKey(), std::optional<QString>(QStringLiteral("gm")));
        p.applyPreview(Json::array(), QStringLiteral("x"));
        p.clear();
        // One signal each for applyBootstrap, applyPreview and clear; clear drops the user's data
        // and the preview together but notifies once.
        QCOMPARE(spy.count(), 3);
        QVERIFY(!p.loaded());
        QVERIFY(p.permissions().isEmpty());
        QCOMPARE(p.roleKey(), std::nullopt);
        QCOMPARE(p.previewPermissions(), std::nullopt);
        QCOMPARE(p.previewRoleKey(), std::nullopt);

        // An empty reply still counts as loaded, just without a role key, so loaded() and
        // roleKey() have to be read separately.
        p.applyBootstrap(Json::object());
        QCOMPARE(p.roleKey(), std::nullopt);
        QVERIFY(p.loaded());
    }

    void clearPreviewWithoutPreviewNotifiesNobody()
    {
        PermissionService p;
        QSignalSpy spy(&p, &PermissionService::changed);
        p.clearPreview();
        QCOMPARE(spy.count(), 0);
        p.applyPreview(Json::array(), QStringLiteral("gm"));
        // An active preview with no rows is an empty list, not nullopt; callers tell "previewing a
        // role without rights" from "no preview" by this.
        QVERIFY(p.previewPermissions() && p.previewPermissions()->isEmpty());
        p.clearPreview();
        // One signal for applying and one for clearing; the first clearPreview had nothing to drop
        // and added none.
        QCOMPARE(spy.count(), 2);
    }

    // Pins the size of the module list, so adding or removing a key has to be matched here.
    void thirtyOneModules() { QCOMPARE(PermissionService::moduleKeys().size(), 31); }
};

QUILLORA_TEST(TestPermissionService)
#include "test_permission_service.moc"
