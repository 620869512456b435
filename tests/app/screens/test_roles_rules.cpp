/*
 * Checks the rules for roles and access as plain functions, without a screen or a backend:
 * presets, reading and writing rights, who may assign or save what, and overrides for one member.
 * A role matrix holds yes or no for each right of each module, while an override set has a third
 * state, not set, which is written as null. Functions that can refuse return the text to show, and
 * an empty text means allowed. Most expected counts follow from the 31 module keys checked in the
 * first test.
 */
#include "app/screens/roles_screen.h"
#include "app/screens/roles_users_tab.h"
#include "app/services/permission_service.h"
#include "app/utils/values.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::AccessActor;
using app::Json;
using app::RoleMatrix;

namespace {

// With "owner" true the role key is "owner" and the roleKey argument is ignored. By default the
// actor is user "me" with role "om", so "me" or "om" in the rows below means the actor's own
// account or own role.
AccessActor rolesTestActor(bool owner, bool canEdit, const char* userId = "me", const char* roleKey = "om")
{
    AccessActor a;
    a.userId = QString::fromLatin1(userId);
    a.roleKey = owner ? QStringLiteral("owner") : QString::fromLatin1(roleKey);
    a.isOwner = owner;
    a.canEditRoles = canEdit;
    return a;
}

Json rolesTestRole(const char* id, const char* key)
{
    return Json { { "id", id }, { "key", key }, { "name_en", key } };
}

// Counts the modules that hold one right; each adds 0 or 1.
int rolesTestHeld(const RoleMatrix& m, const QString& right)
{
    int n = 0;
    for (const auto& r : m)
        n += r.of(right);
    return n;
}

} // namespace

class TestRolesRules : public QObject {
    Q_OBJECT
private slots:
    void labelsAndKeys()
    {
        // Adding a module changes this number, and with it the matrix sizes, the saved rows and
        // the 29 emptied modules expected further down.
        QCOMPARE(app::PermissionService::moduleKeys().size(), 31);
        QCOMPARE(app::roleModuleLabel("it"), QStringLiteral("IT Support"));
        QCOMPARE(app::roleModuleLabel("branch_kpis"), QStringLiteral("Branch Dashboard"));
        QCOMPARE(app::roleModuleLabel("roles"), QStringLiteral("Roles & Access"));
        // A key without a label is shown as it is, so an unknown module still has a name.
        QCOMPARE(app::roleModuleLabel("jetpack"), QStringLiteral("jetpack"));
        QCOMPARE(app::rolePresets().size(), 13);
        QCOMPARE(app::rolePresets().front().first, QStringLiteral("Owner"));
        QCOMPARE(app::rolePresets().back().first, QStringLiteral("Supervisor"));
    }

    // "modules" is how many modules the preset grants; "cleared" names a few that must end up with
    // no right at all.
    void presetsSetViewAddEditAndClearTheRest_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("modules");
        QTest::addColumn<QStringList>("cleared");
        QTest::newRow("owner") << "Owner" << 31 << QStringList {};
        // 31 modules without roles and settings leave 29.
        QTest::newRow("general manager") << "General Manager" << 29 << QStringList { "roles", "settings" };
        QTest::newRow("finance") << "Finance" << 7 << QStringList { "hr", "roles", "inventory" };
        QTest::newRow("branch manager") << "Branch Manager" << 13 << QStringList { "finance", "reports" };
        QTest::newRow("supervisor") << "Supervisor" << 6 << QStringList { "hr", "waste" };
        // A name that no preset has does not leave the matrix as it was: every right is taken
        // away.
        QTest::newRow("unknown name clears all") << "Janitor" << 0 << QStringList { "dashboard" };
    }
    void presetsSetViewAddEditAndClearTheRest()
    {
        QFETCH(QString, preset);
        QFETCH(int, modules);
        QFETCH(QStringList, cleared);
        // Start from a matrix with every right held, delete included.
        RoleMatrix m = app::rolesEmptyMatrix();
        // Starting from all rights shows that a preset replaces and does not add. If it only
        // added, each count below would be 31, and delete would still be held.
        for (auto& r : m)
            r = app::RoleRights { true, true, true, true };
        app::rolesApplyPreset(m, preset);
        // Clearing means setting rights to false, not removing the module. value() would give
        // empty rights for a missing key as well, so this count is what tells the two apart.
        QCOMPARE(m.size(), 31);
        QCOMPARE(rolesTestHeld(m, "view"), modules);
        QCOMPARE(rolesTestHeld(m, "create"), modules);
        QCOMPARE(rolesTestHeld(m, "edit"), modules);
        QCOMPARE(rolesTestHeld(m, "delete"), 0); // delete is granted only by hand
        for (const QString& key : cleared)
            QCOMPARE(m.value(key), app::RoleRights {});
    }

    void presetNotice()
    {
        QCOMPARE(app::rolesPresetNotice("IT"), QStringLiteral("Applied \"IT\" preset — review & Save"));
    }

    void rowsMergeOnlyKnownModulesAndExactTrue()
    {
        // Only the boolean true grants a right. Of the four values for hr, the text "true", the
        // number 1 and the null all read as false, which leaves view alone.
        RoleMatrix m = app::rolesEmptyMatrix();
        app::rolesMergeRows(m, Json::parse(R"([
            {"module":"hr","can_view":true,"can_create":"true","can_edit":1,"can_delete":null},
            {"module":"jetpack","can_view":true,"can_create":true,"can_edit":true,"can_delete":true},
            {"module":"roles","can_view":false,"can_create":false,"can_edit":true,"can_delete":false}])"));
        QCOMPARE(m.size(), 31);
        QCOMPARE(m.value("hr"), (app::RoleRights { true, false, false, false }));
        // Edit without view is kept as it is: no right implies another.
        QCOMPARE(m.value("roles"), (app::RoleRights { false, false, true, false }));
        // A row for an unknown module is dropped, although it grants everything; the size stays at
        // 31.
        QVERIFY(!m.contains("jetpack"));
    }

    void saveRowsCoverEveryModuleInOrder()
    {
        // Even an empty matrix gives a row for each module, with false written out, so a right
        // that was taken away overwrites the one stored before.
        const Json rows = app::rolesMatrixRows(Json("r1"), app::rolesEmptyMatrix());
        QCOMPARE(rows.size(), std::size_t(31));
        QCOMPARE(rows.front(), Json::parse(R"({"role_id":"r1","module":"dashboard","can_view":false,
            "can_create":false,"can_edit":false,"can_delete":false})"));
        QCOMPARE(rows.back()["module"], Json("branch_kpis"));
        for (const Json& r : rows)
            for (const char* c : { "can_view", "can_create", "can_edit", "can_delete" })
                QVERIFY(r[c].is_boolean());
    }

    // Who may give whom which role.
    void assigningRoles_data()
    {
        // "member" is the user being changed, "currentKey" the role held now, "nextKey" the role
        // to be given, and "refusal" the expected text, empty when the change is allowed.
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("canEdit");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("currentKey");
        QTest::addColumn<QString>("nextKey");
        QTest::addColumn<QString>("refusal");
        const QString viewOnly = app::rolesViewOnlyText();
        const QString own = app::rolesOwnAccessText();
        const QString ownerOnly = QStringLiteral("Only an owner can assign this role");
        QTest::newRow("no edit right") << false << false << "u2"
                                       << "hr"
                                       << "finance" << viewOnly;
        // Actor and member are the same user here. The right to edit roles does not reach one's
        // own role, and the next row shows that being an owner does not change that.
        QTest::newRow("own role, administrator") << false << true << "me"
                                                 << "om"
                                                 << "finance" << own;
        QTest::newRow("own role, owner") << true << true << "me"
                                         << "owner"
                                         << "gm" << own;
        QTest::newRow("limited gives gm") << false << true << "u2"
                                          << "hr"
                                          << "gm" << ownerOnly;
        QTest::newRow("limited gives owner") << false << true << "u2"
                                             << "hr"
                                             << "owner" << ownerOnly;
        // The key it_admin means nothing special by itself; the role is refused because its id is
        // in the set of roles that may edit roles.
        QTest::newRow("limited gives a roles editor") << false << true << "u2"
                                                      << "hr"
                                                      << "it_admin" << ownerOnly;
        // The new role would be allowed, as the next row shows. It is the role held now, gm, that
        // puts this member out of reach for a non-owner.
        QTest::newRow("limited demotes the gm")
            << false << true << "u2"
            << "gm"
            << "finance" << QStringLiteral("Only an owner can change this member’s access");
        QTest::newRow("limited gives finance") << false << true << "u2"
                                               << "hr"
                                               << "finance" << QString();
        QTest::newRow("owner gives gm") << true << true << "u2"
                                        << "hr"
                                        << "gm" << QString();
        QTest::newRow("owner gives a roles editor") << true << true << "u2"
                                                    << "hr"
                                                    << "it_admin" << QString();
    }
    void assigningRoles()
    {
        QFETCH(bool, owner);
        QFETCH(bool, canEdit);
        QFETCH(QString, member);
        QFETCH(QString, currentKey);
        QFETCH(QString, nextKey);
        QFETCH(QString, refusal);
        // Holds role ids, not keys. The ids below are "id-" plus the key, so this entry matches
        // the it_admin rows and no others.
        const QSet<QString> editors { QStringLiteral("id-it_admin") };
        const std::string cur = currentKey.toStdString();
        const std::string next = nextKey.toStdString();
        // The temporary "id-" text lives until the end of the statement; by then the Json holds
        // its own copy.
        const Json current = rolesTestRole(("id-" + cur).c_str(), cur.c_str());
        const Json role = rolesTestRole(("id-" + next).c_str(), next.c_str());
        QCOMPARE(
            app::rolesAssignRefusal(rolesTestActor(owner, canEdit), member, current, role, editors), refusal);
    }

    void savingAMatrix_data()
    {
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("canEdit");
        QTest::addColumn<QString>("roleKey");
        QTest::addColumn<bool>("grantsRolesEdit");
        QTest::addColumn<bool>("refused");
        QTest::newRow("view only") << false << false << "finance" << false << true;
        // "om" is the actor's own role through the default in rolesTestActor().
        QTest::newRow("own role") << false << true << "om" << false << true;
        QTest::newRow("gm role by a non-owner") << false << true << "gm" << false << true;
        // The same role without the grant is accepted in the next row, so it is the content of the
        // matrix that is refused here.
        QTest::newRow("granting roles edit by a non-owner") << false << true << "finance" << true << true;
        QTest::newRow("an ordinary role") << false << true << "finance" << false << false;
        QTest::newRow("owner, gm role granting roles edit") << true << true << "gm" << true << false;
    }
    void savingAMatrix()
    {
        QFETCH(bool, owner);
        QFETCH(bool, canEdit);
        QFETCH(QString, roleKey);
        QFETCH(bool, grantsRolesEdit);
        QFETCH(bool, refused);
        RoleMatrix m = app::rolesEmptyMatrix();
        m["roles"].edit = grantsRolesEdit;
        // Compares only whether there is a refusal, not its wording.
        QCOMPARE(!app::rolesMatrixRefusal(rolesTestActor(owner, canEdit), roleKey, "id-x", m, {}).isEmpty(),
            refused);
    }

    void overridesByMemberAndContent()
    {
        // The set stays empty for the first four checks, so their results depend on who acts on
        // whom and not on the content.
        app::OverrideSet set = app::overridesEmpty();
        QVERIFY(app::overridesRefusal(rolesTestActor(false, true), "u2", nullptr, {}, set).isEmpty());
        QCOMPARE(app::overridesRefusal(rolesTestActor(false, true), "me", nullptr, {}, set),
            app::rolesOwnAccessText());
        QCOMPARE(app::overridesRefusal(rolesTestActor(true, true), "me", nullptr, {}, set),
            app::rolesOwnAccessText());
        QCOMPARE(app::overridesRefusal(rolesTestActor(false, false), "u2", nullptr, {}, set),
            app::rolesViewOnlyText());
        // An override that grants editing of roles is held to the same rule as a role that does:
        // only an owner may give it.
        set["roles"].edit = true;
        QVERIFY(!app::overridesRefusal(rolesTestActor(false, true), "u2", nullptr, {}, set).isEmpty());
        QVERIFY(app::overridesRefusal(rolesTestActor(true, true), "u2", nullptr, {}, set).isEmpty());
        // Denying is never a grant.
        set["roles"].edit = false;
        QVERIFY(app::overridesRefusal(rolesTestActor(false, true), "u2", nullptr, {}, set).isEmpty());
    }

    void overrideWritesSplitSetFromEmptied()
    {
        app::OverrideSet set = app::overridesEmpty();
        // A denial is a set value, unlike no value, so payroll needs an upsert row although it
        // grants nothing.
        set["payroll"].del = false;
        set["finance"].view = true;
        set["finance"].edit = false;
        const app::OverrideWrites w = app::overridesWrites("u9", set);
        QCOMPARE(w.upsertRows.size(), std::size_t(2));
        // In module order: payroll (4th) before finance (8th).
        QCOMPARE(w.upsertRows[0], Json::parse(R"({"user_id":"u9","module":"payroll","can_view":null,
            "can_create":null,"can_edit":null,"can_delete":false})"));
        QCOMPARE(w.upsertRows[1], Json::parse(R"({"user_id":"u9","module":"finance","can_view":true,
            "can_create":null,"can_edit":false,"can_delete":null})"));
        // 31 modules less payroll and finance leave 29 with nothing set; these are the ones to
        // delete.
        QCOMPARE(w.emptied.size(), 29);
        QVERIFY(!w.emptied.contains("payroll"));
        QCOMPARE(w.emptied.front(), QStringLiteral("dashboard"));
    }

    void overrideRowsRefuseValuesThatAreNotRights()
    {
        app::OverrideSet set = app::overridesEmpty();
        app::overridesMergeRows(set, Json::parse(R"([{"module":"vat","can_view":false,"can_create":null}])"));
        // Compared with an optional that holds false, because a denial and "not set" are different
        // answers and a plain truth test on the optional would only tell whether a value is there.
        QCOMPARE(set.value("vat").view, std::optional<bool>(false));
        QVERIFY(!set.value("vat").create);
        // Unlike the role matrix, which reads an odd value as false, overrides throw: here false
        // is a denial, so a guess would change what the member may do.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
            app::overridesMergeRows(set, Json::parse(R"([{"module":"hr","can_view":"yes"}])")));
        // The failed merge changed nothing.
        QVERIFY(set.value("hr").empty());
        QCOMPARE(set.value("vat").view, std::optional<bool>(false));
    }
};

QUILLORA_TEST(TestRolesRules)
#include "test_roles_rules.moc"
