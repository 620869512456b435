/*
 * Checks how the session's bootstrap result becomes application state, and when the request for it
 * is made at all. The first tests hand parsed JSON straight to applyBootstrap and look at the
 * branches, name, role and tenant, both in memory and in the preference store. The later ones run
 * bootstrap, loadProfile and loadBranches against a scripted backend and count or inspect the
 * requests. Each test builds its own AppState, but the tenant values and the RefData branch cache
 * are static and carry over between instances. core::AppState wraps the same object and shows the
 * same values.
 */
#include "app/app_state.h"
#include "app/core/app_state.h"
#include "app/data/ref_data.h"
#include "app/utils/values.h"
#include "tests/app/core_state/backend_fixture.h"
#include "tests/app/core_state/state_fixture.h"
#include "tests/support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

using app::AppState;
using app::BranchEntry;
using app::Json;
using Keys = app::AppState::Keys;

namespace {
const QString kRpc = QStringLiteral("/rest/v1/rpc/bootstrap_session");

// branchIds is pasted in as raw JSON, so a caller can pass an array or "null". The three branches
// spell is_back_office as false, missing and null, and each of these has to count as an ordinary
// branch.
Json threeBranches(const char* branchIds)
{
    return Json::parse(std::string(R"({"tenant_id":"t-2","tenant":{"brands":["A"],"features":{"talabat":true}},
        "membership_role":"manager","is_master":true,
        "branches":[{"id":"b1","name":"Maadi","is_active":true,"is_back_office":false},
                    {"id":"b2","name":"Zamalek","is_active":true},
                    {"id":"b3","name":"Dokki","is_active":true,"is_back_office":null}],
        "branch_ids":)") + branchIds + "}");
}
} // namespace

class TestSessionBootstrap : public QObject {
    Q_OBJECT
    std::shared_ptr<platform::MemoryPreferenceStore> _prefs;

private slots:
    void init() { _prefs = testsupport::freshPrefs(); }
    // Only the store is detached here. Static tenant values stay, so a test that depends on the
    // defaults has to reset them itself.
    void cleanup() { platform::setPrefs(nullptr); }

    // Applying a result.

    void oneAllowedBranchIsSelectedAndSaved()
    {
        AppState s;
        // Built before the result is applied: the role read through it at the end shows that it
        // looks at s and holds no copy of its own.
        const core::AppState c(s);
        // Three branches come in and the allowed list leaves b2. A single remaining branch is
        // selected without asking, and its id, its name and the allowed list are saved.
        s.applyBootstrap(threeBranches(R"(["b2"])"), {});
        QCOMPARE(s.branches(), (QList<BranchEntry>{{QStringLiteral("b2"), QStringLiteral("Zamalek")}}));
        QCOMPARE(s.selectedBranchId(), std::optional<QString>(QStringLiteral("b2")));
        QCOMPARE(_prefs->getString(Keys::selectedBranchId), std::optional<QString>(QStringLiteral("b2")));
        QCOMPARE(_prefs->getString(Keys::selectedBranchName), std::optional<QString>(QStringLiteral("Zamalek")));
        QCOMPARE(_prefs->getStringList(Keys::allowedBranchIds), std::optional<QStringList>(QStringList{"b2"}));
        QCOMPARE(c.role(), QStringLiteral("manager"));
    }

    void twoAllowedBranchesSelectNothing()
    {
        AppState s;
        // Two branches remain, so there is no obvious choice: nothing is selected and no selection
        // is written to the store.
        s.applyBootstrap(threeBranches(R"(["b1","b3"])"), {});
        QCOMPARE(s.branches().size(), 2);
        QCOMPARE(s.selectedBranchId(), std::nullopt);
        QVERIFY(!_prefs->contains(Keys::selectedBranchId));
        // A null branch_ids means no restriction, so all three branches are listed, including b3
        // whose is_back_office is null.
        s.applyBootstrap(threeBranches("null"), {});
        QCOMPARE(s.branches().size(), 3);
    }

    void aSingleBranchWithoutNameIsCalledBranch()
    {
        AppState s;
        // Both ids are JSON numbers. They are matched and kept as text, so 7 becomes "7", and the
        // missing name is filled with "Branch".
        s.applyBootstrap(Json::parse(R"({"branches":[{"id":7,"is_active":true}],"branch_ids":[7]})"), {});
        QCOMPARE(s.selectedBranchId(), std::optional<QString>(QStringLiteral("7")));
        QCOMPARE(s.selectedBranchName(), QStringLiteral("Branch"));
    }

    void backOfficeAndInactiveBranchesStayInTheCacheOnly()
    {
        AppState s;
        // One entry for each reason to be left out: back office, inactive, is_active given as text
        // instead of a boolean, and an entry that is no object. Only Maadi reaches the list.
        s.applyBootstrap(Json::parse(R"({"branches":[
            {"id":"w","name":"Warehouse","is_active":true,"is_back_office":true,"location":"6th Oct"},
            {"id":"x","name":"Closed","is_active":false},
            {"id":"y","name":"Text true","is_active":"true"},
            "not a branch",
            {"id":"m","name":"Maadi","is_active":true}]})"),
                         {});
        QCOMPARE(s.branches(), (QList<BranchEntry>{{QStringLiteral("m"), QStringLiteral("Maadi")}}));
        const auto cached = app::RefData::cachedBranches();
        QVERIFY(cached);
        // The cache drops just the entry that is no object: five entries in, four out. The others
        // keep their full rows, such as the warehouse with its location.
        QCOMPARE(cached->size(), size_t(4));
        QCOMPARE(app::rowText(cached->front(), "location"), QStringLiteral("6th Oct"));
    }

    // The name is taken from the profile, then from the e-mail, then from what was saved. The role
    // is taken from the profile, then from the membership, then from what was saved. Blank text
    // counts as absent, and surrounding spaces are trimmed.
    void nameAndRole_data()
    {
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("ownerName");
        QTest::addColumn<QString>("role");
        QTest::newRow("profile wins") << QByteArray(R"({"membership_role":"manager","profile":{"name":" Mona ","role":" gm "}})") << "" << "Mona" << "gm";
        QTest::newRow("empty profile role keeps membership") << QByteArray(R"({"membership_role":"manager","profile":{"name":"Mona","role":""}})") << "" << "Mona" << "manager";
        QTest::newRow("no membership keeps current role") << QByteArray(R"({"profile":null})") << "" << "Saved Name" << "hr";
        // The part before the @ is "jd.smith". Only its first letter is raised, giving "Jd.smith",
        // and the dot stays.
        QTest::newRow("e-mail local part") << QByteArray(R"({"profile":{"name":""}})") << "jd.smith@example.com" << "Jd.smith" << "hr";
        QTest::newRow("no name and no e-mail keeps the saved name") << QByteArray(R"({"profile":{"name":""}})") << "" << "Saved Name" << "hr";
    }
    void nameAndRole()
    {
        QFETCH(QByteArray, result);
        QFETCH(QString, email);
        QFETCH(QString, ownerName);
        QFETCH(QString, role);
        // The saved values have to be in the store before loadLocal, which makes them the current
        // ones that the fallback rows expect to survive.
        _prefs->setString(Keys::ownerName, QStringLiteral("Saved Name"));
        _prefs->setString(Keys::role, QStringLiteral("hr"));
        AppState s;
        s.loadLocal();
        s.applyBootstrap(Json::parse(result.toStdString()), email);
        QCOMPARE(s.ownerName(), ownerName);
        // The value is checked in the store as well, so a fallback that was shown but not saved
        // would fail.
        QCOMPARE(_prefs->getString(Keys::ownerName), std::optional<QString>(ownerName));
        QCOMPARE(s.role(), role);
        QCOMPARE(_prefs->getString(Keys::role), std::optional<QString>(role));
    }

    void tenantBrandsAndSwitches()
    {
        AppState s;
        // For tenant t-2 an empty brand list is taken as it stands and saved as an empty list, not
        // as a missing one.
        s.applyBootstrap(Json::parse(R"({"tenant_id":"t-2","tenant":{"brands":[]}})"), {});
        QVERIFY(AppState::brands().isEmpty());
        QCOMPARE(_prefs->getStringList(Keys::tenantBrands), std::optional<QStringList>(QStringList()));
        // The brands are static, so the empty list from the result above would otherwise still be
        // in force.
        AppState::resetTenantDefaults();
        // The same empty list, now with the tenant defaults in place and no tenant_id in the
        // result, gives the default brands. The feature switch beside it is still applied.
        s.applyBootstrap(Json::parse(R"({"tenant":{"brands":[],"features":{"apex_pos":false}}})"), {});
        QCOMPARE(AppState::brands(), AppState::defaultBrands());
        QVERIFY(!AppState::hasFeature(QStringLiteral("apex_pos")));
        // A result without a tenant object keeps the previous session's values.
        s.applyBootstrap(Json::parse(R"({"tenant_id":"t-3","tenant":null})"), {});
        // The id sits outside the tenant object, so it moves on to t-3 even though brands and
        // features stay.
        QCOMPARE(AppState::tenantId(), QStringLiteral("t-3"));
        QCOMPARE(AppState::brands(), AppState::defaultBrands());
        QVERIFY(!AppState::hasFeature(QStringLiteral("apex_pos")));
        QCOMPARE(_prefs->getString(Keys::tenantFeatures), std::optional<QString>(QStringLiteral(R"({"apex_pos":false})")));
    }

    // The fields are applied one after another without a rollback: tenant_id is already set when
    // the text in place of the brand list throws, so t-4 remains. Callers have to expect a partly
    // applied result after an exception.
    void malformedFieldStopsHalfWay()
    {
        AppState s;
        QVERIFY_THROWS_EXCEPTION(std::exception, s.applyBootstrap(Json::parse(R"({"tenant_id":"t-4","tenant":{"brands":"A"}})"), {}));
        QCOMPARE(AppState::tenantId(), QStringLiteral("t-4"));
    }

    // The call.

    void concurrentCallsShareOneRequest()
    {
        testsupport::BackendFixture backend;
        backend.signIn();
        backend.route(kRpc, threeBranches(R"(["b1"])").dump().c_str(), 200);
        AppState s;
        // QCoro tasks start running when they are called, not when they are awaited, so both calls
        // are under way before the first waitFor.
        auto first = s.bootstrap();
        auto second = s.bootstrap();
        const auto a = QCoro::waitFor(std::move(first));
        const auto b = QCoro::waitFor(std::move(second));
        QCOMPARE(backend.count(kRpc), 1);
        QVERIFY(a && b);
        // Both callers get the whole answer; the second is not turned away with an empty one.
        QCOMPARE(*a, *b);
        QCOMPARE(AppState::tenantId(), QStringLiteral("t-2"));
        QCOMPARE(s.selectedBranchId(), std::optional<QString>(QStringLiteral("b1")));
        QCOMPARE(backend.requestsTo(kRpc).first().header("authorization"), QByteArray("Bearer at-1"));
        // Sharing lasts only while a request runs. Once it has finished, the next call asks the
        // server again.
        QCoro::waitFor(s.bootstrap());
        QCOMPARE(backend.count(kRpc), 2);
    }

    // There are two separate reasons for not asking: no session, and demo mode even with a
    // session. The request count of 0 shows that neither case reached the server.
    void nothingWithoutSessionOrInDemo()
    {
        testsupport::BackendFixture backend;
        backend.route(kRpc, "{}");
        AppState s;
        QCOMPARE(QCoro::waitFor(s.bootstrap()), std::nullopt);
        backend.signIn();
        app::AppConfig::mode = app::AppMode::demo;
        QCOMPARE(QCoro::waitFor(s.bootstrap()), std::nullopt);
        // This class's cleanup does not reset the mode, so it is put back here.
        app::AppConfig::mode = app::AppMode::real;
        QCOMPARE(backend.count(kRpc), 0);
    }

    // An answer that is no object is dropped silently, while a server error and a field of the
    // wrong type are also logged. The caller gets no result in each of the three cases and sees no
    // exception.
    void failuresGiveNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("logged");
        QTest::newRow("not an object") << 200 << QByteArray("[1]") << false;
        QTest::newRow("server error") << 500 << QByteArray(R"({"code":"XX000","message":"boom"})") << true;
        QTest::newRow("malformed field") << 200 << QByteArray(R"({"tenant_id":"t-5","branch_ids":"b1"})") << true;
    }
    void failuresGiveNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, logged);
        testsupport::BackendFixture backend;
        backend.signIn();
        backend.route(kRpc, [status, body](const testsupport::RecordedRequest&) {
            return testsupport::ScriptedResponse::json(status, body);
        });
        // ignoreMessage does more than silence the line: Qt Test fails the test if the announced
        // message never comes.
        if (logged)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^bootstrap_session failed: ")));
        AppState s;
        QCOMPARE(QCoro::waitFor(s.bootstrap()), std::nullopt);
    }

    // Signing out must win over an answer that arrives later: the result is neither returned nor
    // applied, cached or saved.
    void signOutDuringTheCallDropsItsAnswer()
    {
        testsupport::BackendFixture backend;
        backend.signIn();
        backend.route(kRpc, threeBranches(R"(["b1"])").dump().c_str(), 300);
        AppState s;
        auto pending = s.bootstrap();
        // Lets the event loop run so that the request is sent before the sign-out. It is the first
        // of the two requests counted at the end.
        QTest::qWait(50);
        s.signOutClear();
        QCOMPARE(QCoro::waitFor(std::move(pending)), std::nullopt);
        QCOMPARE(AppState::tenantId(), QString::fromLatin1(AppState::kDefaultTenantId));
        QVERIFY(!app::RefData::cachedBranches());
        QVERIFY(!_prefs->contains(Keys::tenantId));
        QVERIFY(!_prefs->contains(Keys::role));
        // The next call is a new request.
        backend.route(kRpc, threeBranches(R"(["b1"])").dump().c_str());
        // signOutClear clears the application's state but leaves the backend session in place, so
        // this call succeeds without another sign-in.
        QVERIFY(QCoro::waitFor(s.bootstrap()));
        QCOMPARE(backend.count(kRpc), 2);
    }

    // No test code calls bootstrap here. The sign-in event has to start it, and the sign-out event
    // has to drop the cached branches.
    void authEventsStartTheBootstrapAndSignOutDropsCaches()
    {
        testsupport::BackendFixture backend;
        backend.route(kRpc, threeBranches(R"(["b2"])").dump().c_str());
        AppState s;
        // The subscription comes before signIn, so that the sign-in event finds a listener.
        s.subscribeToAuth(backend.client().auth());
        QSignalSpy spy(&s, &AppState::changed);
        backend.signIn();
        // wait() reports a signal that arrives while it is waiting, so the change has to come from
        // the event loop after signIn has returned.
        QVERIFY(spy.wait(3000));
        QCOMPARE(backend.count(kRpc), 1);
        QCOMPARE(s.selectedBranchId(), std::optional<QString>(QStringLiteral("b2")));
        QVERIFY(app::RefData::cachedBranches());
        backend.route(QStringLiteral("/auth/v1/logout"), "{}");
        QCoro::waitFor(backend.client().auth().signOut());
        QVERIFY(!app::RefData::cachedBranches());
    }

    void coreProfileLoad_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("ownerName"); // what "ownerName" holds afterwards
        QTest::newRow("row") << 200 << QByteArray(R"({"name":" Hala ","role":" cashier "})") << "cashier" << "Hala";
        QTest::newRow("empty role keeps the current") << 200 << QByteArray(R"({"name":"Hala","role":""})") << "hr" << "Hala";
        // PGRST116 is PostgREST's answer when a single row was asked for and none matched. It
        // counts as "no profile yet", so the name comes from the e-mail and the role stays.
        QTest::newRow("no row: the e-mail's name") << 406 << QByteArray(R"({"code":"PGRST116","message":"no rows","details":"The result contains 0 rows"})") << "hr" << "Jd.smith";
        // Any other failure says nothing about the profile, so even the e-mail's name must not
        // replace the saved one.
        QTest::newRow("failure changes nothing") << 500 << QByteArray(R"({"message":"down"})") << "hr" << "Saved";
    }
    void coreProfileLoad()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, role);
        QFETCH(QString, ownerName);
        _prefs->setString(Keys::role, QStringLiteral("hr"));
        _prefs->setString(Keys::ownerName, QStringLiteral("Saved"));
        testsupport::BackendFixture backend;
        backend.signIn();
        backend.route(QStringLiteral("/rest/v1/profiles"), [status, answer](const testsupport::RecordedRequest&) {
            return testsupport::ScriptedResponse::json(status, answer);
        });
        AppState s;
        core::AppState c(s);
        // Loading through the core state fills s as well, which gives both the role "hr" as their
        // starting value.
        c.loadLocal();
        QCoro::waitFor(c.loadProfile());
        QCOMPARE(c.role(), role);
        QCOMPARE(s.role(), role);
        QCOMPARE(_prefs->getString(Keys::ownerName), std::optional<QString>(ownerName));
        const auto q = backend.requestsTo(QStringLiteral("/rest/v1/profiles")).first().query();
        // The profile is asked for by the signed-in user's id, with PostgREST's equality filter.
        QCOMPARE(q.queryItemValue(QStringLiteral("id")), QStringLiteral("eq.u-1"));
    }

    void loadBranchesReadsActiveNonBackOffice()
    {
        testsupport::BackendFixture backend;
        // The null name is deliberate: b2 stays in the list with an empty name instead of being
        // dropped.
        backend.route(QStringLiteral("/rest/v1/branches"), R"([{"id":"b1","name":"Maadi"},{"id":"b2","name":null}])");
        AppState s;
        QCoro::waitFor(s.loadBranches());
        QCOMPARE(s.branches(), (QList<BranchEntry>{{QStringLiteral("b1"), QStringLiteral("Maadi")}, {QStringLiteral("b2"), QString()}}));
        const auto q = backend.requestsTo(QStringLiteral("/rest/v1/branches")).first().query();
        QCOMPARE(q.queryItemValue(QStringLiteral("select")), QStringLiteral("id,name"));
        QCOMPARE(q.queryItemValue(QStringLiteral("is_active")), QStringLiteral("eq.true"));
        // "not.is.true" matches both false and null. A filter on false would lose the branches
        // where the column was never filled in.
        QCOMPARE(q.queryItemValue(QStringLiteral("is_back_office")), QStringLiteral("not.is.true"));
        QCOMPARE(q.queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));
        // A failure keeps the list.
        backend.route(QStringLiteral("/rest/v1/branches"), [](const testsupport::RecordedRequest&) {
            return testsupport::ScriptedResponse::json(500, R"({"message":"down"})");
        });
        QCoro::waitFor(s.loadBranches());
        // The two branches from the first load are still there, so a failed reload does not empty
        // the list.
        QCOMPARE(s.branches().size(), 2);
    }
};

QUILLORA_TEST(TestSessionBootstrap)
#include "test_session_bootstrap.moc"
