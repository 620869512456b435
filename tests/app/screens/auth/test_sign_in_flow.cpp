// The sign-in screen against a loopback auth service and backend: what reaches the
// service, the banner's texts, the remembered e-mail, the workspace checks, the
// set-password screen and the demo entry.

#include "app/app_state.h"
#include "app/auth/auth_link_intent.h"
#include "app/config/app_config.h"
#include "app/screens/auth/login_screen.h"
#include "app/screens/auth/set_password_screen.h"
#include "app/screens/auth/sign_in_components.h"
#include "app/utils/values.h"
#include "platform/prefs/preference_store.h"
#include "tests/app/screens/auth/auth_fixture.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;

class TestSignInFlow : public QObject {
    Q_OBJECT
    testsupport::LoopbackHttpServer* _server = nullptr;
    // The handler set in init() answers by path and reads this member when asked, so a test
    // changes the workspace answer by assigning it before signing in.
    QByteArray _bootstrap;
    int _logouts = 0;

    // Filters the recorded requests by exact path, so that a test can look at one call among the
    // several that a sign-in makes.
    QList<RecordedRequest> requestsTo(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : _server->requests())
            if (r.path == path)
                out << r;
        return out;
    }

    // Signs in on a fresh screen and waits until it settles.
    void signIn(app::LoginScreen& s, const QString& email, const QString& password, bool& opened, bool& onboarded)
    {
        // Takes the place of opening the next screen: it only notes that the sign-in was finished
        // and whether onboarding is done. The flags belong to the caller.
        s.setFinishOpener([&](app::LoginScreen*, bool done, const QString&, const QString&) {
            opened = true;
            onboarded = done;
        });
        s.emailField()->setText(email);
        s.passwordField()->setText(password);
        s._signIn();
        // success() without opened means that the password was accepted and the opening is still
        // to come, so the wait goes on. A failed QVERIFY leaves only this helper, so callers check
        // the outcome themselves.
        QVERIFY(testsupport::waitUntil([&] { return opened || (!s.busy() && !s.success()); }));
    }

private slots:
    void init()
    {
        _server = new testsupport::LoopbackHttpServer(this);
        _logouts = 0;
        // Onboarding is unfinished by default, so a successful sign-in reports done as false.
        _bootstrap = R"({"tenant_id":"t1","tenant":{"name":"Azure","onboarding_completed":false},"role_key":"owner"})";
        _server->setHandler([this](const RecordedRequest& r) {
            if (r.path == QLatin1String("/auth/v1/token")) {
                const Json body = Json::parse(r.body.toStdString());
                // The blanks belong to the expected password: a screen that trimmed it would be
                // refused. The refusal text carries an Exception prefix that the banner must not
                // show.
                if (app::rowText(body, "password") != QLatin1String("  right pw "))
                    return ScriptedResponse::json(400, R"({"error":"invalid_grant","error_description":"Exception: Invalid login credentials"})");
                return ScriptedResponse::json(200, testsupport::sessionAnswer());
            }
            if (r.path == QLatin1String("/auth/v1/logout")) {
                ++_logouts;
                return ScriptedResponse::json(204, "");
            }
            if (r.path == QLatin1String("/rest/v1/rpc/bootstrap_session"))
                return ScriptedResponse::json(200, _bootstrap);
            if (r.path == QLatin1String("/auth/v1/user"))
                return ScriptedResponse::json(200, R"({"id":"u-1","email":"ana@azure.eg"})");
            // Paths a test does not expect get a definite answer instead of leaving a call open.
            return ScriptedResponse::json(404, R"({"message":"no route"})");
        });
        testsupport::installAuthBackend(*_server);
        // AppState is one shared instance, so it is loaded again after the new backend is in
        // place.
        app::AppState::instance().loadLocal();
    }
    void cleanup()
    {
        delete _server;
        _server = nullptr;
    }

    void wrongPasswordShowsTheServiceTextWithoutThePrefix()
    {
        app::LoginScreen s;
        bool opened = false, onboarded = false;
        // The blanks around the e-mail are dropped before sending, unlike those of a password.
        signIn(s, QStringLiteral("  ana@azure.eg "), QStringLiteral("wrong"), opened, onboarded);
        QVERIFY(!opened);
        QCOMPARE(s.error(), QStringLiteral("Invalid login credentials"));
        QVERIFY(!s.offline());
        QCOMPARE(s.banner()->shownText(), QStringLiteral("Invalid login credentials"));
        const Json body = Json::parse(requestsTo("/auth/v1/token").last().body.toStdString());
        QCOMPARE(app::rowText(body, "email"), QStringLiteral("ana@azure.eg"));
    }

    void invalidEmailSendsNothing()
    {
        app::LoginScreen s;
        // There is no @ in the text, so _signIn() stops on its own check and the error can be read
        // without waiting.
        s.emailField()->setText(QStringLiteral("ana.azure.eg"));
        s.passwordField()->setText(QStringLiteral("pw"));
        s._signIn();
        QCOMPARE(s.error(), QStringLiteral("Enter a valid email address"));
        QVERIFY(_server->requests().isEmpty());
    }

    void passwordGoesUntrimmedAndOnboardingOpens()
    {
        // Stored before the screen is built, because a new screen fills in the remembered e-mail
        // and ticks the box.
        platform::prefs().setString(QString::fromLatin1(app::kRememberedEmailKey), QStringLiteral("old@azure.eg"));
        app::LoginScreen s;
        QCOMPARE(s.emailField()->text(), QStringLiteral("old@azure.eg"));
        QVERIFY(s.remember());
        s.rememberBox()->setChecked(false);
        // Starts as true, so that the false below must come from the opener.
        bool opened = false, onboarded = true;
        signIn(s, QStringLiteral(" ana@azure.eg "), QStringLiteral("  right pw "), opened, onboarded);
        QVERIFY2(opened, qPrintable(s.error()));
        QVERIFY(!onboarded);
        QVERIFY(s.success());
        // Signing in with the box unticked forgets the stored e-mail.
        QVERIFY(!platform::prefs().getString(QString::fromLatin1(app::kRememberedEmailKey)));
    }

    void rememberedEmailIsStored()
    {
        _bootstrap = R"({"tenant_id":"t1","tenant":{"name":"Azure"}})";
        app::LoginScreen s;
        s.rememberBox()->setChecked(true);
        bool opened = false, onboarded = false;
        signIn(s, QStringLiteral("ana@azure.eg"), QStringLiteral("  right pw "), opened, onboarded);
        QVERIFY(opened);
        QVERIFY(onboarded); // no onboarding field: the shell
        QCOMPARE(platform::prefs().getString(QString::fromLatin1(app::kRememberedEmailKey)).value_or(QString()),
                 QStringLiteral("ana@azure.eg"));
    }

    void accountWithoutWorkspaceIsSignedOutAgain()
    {
        // The password is accepted here, so a session exists by the time the missing workspace is
        // noticed; the screen must end it, which shows as one logout call and no session left.
        _bootstrap = R"({"tenant_id":null,"tenant":null})";
        app::LoginScreen s;
        bool opened = false, onboarded = false;
        signIn(s, QStringLiteral("ana@azure.eg"), QStringLiteral("  right pw "), opened, onboarded);
        QVERIFY(!opened);
        QCOMPARE(s.error(), QStringLiteral("Account is not linked to a workspace. Contact your administrator."));
        QCOMPARE(_logouts, 1);
        QVERIFY(!platform::backend::BackendClient::instance().auth().hasSession());
    }

    void offlineShowsTheAmberBanner()
    {
        // Nothing listens on the server's port any more.
        const QUrl gone = _server->baseUrl();
        delete _server;
        // Cleared so that cleanup() deletes a null pointer, which does nothing, and not the same
        // server twice.
        _server = nullptr;
        platform::backend::BackendConfig config;
        config.baseUrl = gone;
        config.publicKey = QStringLiteral("k");
        // Replaces the client that init() set up, with an in-memory session store that starts
        // empty.
        platform::backend::BackendClient::initialize(
            config, std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        app::LoginScreen s;
        bool opened = false, onboarded = false;
        signIn(s, QStringLiteral("ana@azure.eg"), QStringLiteral("pw"), opened, onboarded);
        QVERIFY(s.offline());
        QVERIFY(s.error().isEmpty());
        QCOMPARE(s.banner()->shownText(), QStringLiteral("You're offline. Check your connection and try again."));
    }

    // The auth service is reached but answers too late: the banner words a time-out
    // (in the red tone of a failure), not the offline banner.
    void aTimeOutIsWordedAsATimeOut()
    {
        platform::backend::BackendConfig config;
        config.baseUrl = _server->baseUrl();
        config.publicKey = QStringLiteral("k");
        // The answer below is held back for 3000 ms, ten times this limit, so the client gives up
        // first. A short limit keeps the test quick.
        config.requestTimeoutMs = 300;
        platform::backend::BackendClient::initialize(
            config, std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        _server->setHandler([](const RecordedRequest&) {
            // A refusal that must not be shown: the error text has to come from the time-out.
            ScriptedResponse late = ScriptedResponse::json(400, R"({"error":"invalid_grant"})");
            late.delayMs = 3000;
            return late;
        });
        app::LoginScreen s;
        bool opened = false, onboarded = false;
        signIn(s, QStringLiteral("ana@azure.eg"), QStringLiteral("pw"), opened, onboarded);
        QVERIFY(!opened);
        QVERIFY(!s.offline());
        QCOMPARE(s.error(), QStringLiteral("The server did not answer in time. Try again in a moment."));
        QCOMPARE(s.banner()->shownText(), s.error());
    }

    void demoEntrySwitchesTheModeAndOpeningSignInLeavesIt()
    {
        QVERIFY(!app::AppConfig::isDemo());
        {
            // The block destroys the first screen, so that only the second one is alive when the
            // demo mode is left.
            app::LoginScreen s;
            s._enterDemo();
            QVERIFY(testsupport::waitUntil([] { return app::AppConfig::isDemo(); }));
            QCOMPARE(app::AppState::tenantId(), QStringLiteral("demo"));
        }
        // Nothing went to the server: the demo answers locally.
        QVERIFY(requestsTo("/rest/v1/branches").isEmpty());
        app::LoginScreen again;
        // Building the screen is enough to leave the demo at once; the tenant id may follow later,
        // so it is waited for.
        QVERIFY(!app::AppConfig::isDemo());
        QVERIFY(testsupport::waitUntil([] { return app::AppState::tenantId() != QLatin1String("demo"); }));
    }

    void setPasswordWithoutSessionKeepsTheRequest()
    {
        app::AuthLinkIntent::pendingSetPassword = true;
        int done = 0;
        app::SetPasswordScreen s([&] { ++done; });
        // Seven letters, one short of the limit; the second field differs too, but the length is
        // complained about first.
        s.newPasswordField()->setText(QStringLiteral("abcdefg"));
        s.repeatField()->setText(QStringLiteral("x"));
        s._save();
        QCOMPARE(s.error(), QStringLiteral("Use at least 8 characters."));
        // Eight blanks pass the length check because a password is not trimmed. Saving then fails
        // as there is no session, so the callback is not run and the request stays pending for
        // another try.
        s.newPasswordField()->setText(QStringLiteral("        "));
        s.repeatField()->setText(QStringLiteral("        "));
        s._save();
        QVERIFY(testsupport::waitUntil([&] { return !s.busy(); }));
        QVERIFY(!s.error().isEmpty());
        QVERIFY(!s.error().startsWith(QLatin1String("Exception: ")));
        QCOMPARE(done, 0);
        QVERIFY(app::AuthLinkIntent::pendingSetPassword);
    }

    void setPasswordSavesUntrimmedAndClearsTheRequest()
    {
        app::AuthLinkIntent::pendingSetPassword = true;
        // Saving a password needs a session, which this sign-in through the ordinary screen
        // provides.
        app::LoginScreen signInFirst;
        bool opened = false, onboarded = false;
        signIn(signInFirst, QStringLiteral("ana@azure.eg"), QStringLiteral("  right pw "), opened, onboarded);
        QVERIFY(opened);
        int done = 0;
        app::SetPasswordScreen s([&] { ++done; });
        s.newPasswordField()->setText(QStringLiteral(" new pass "));
        s.repeatField()->setText(QStringLiteral(" new pass "));
        s._save();
        QVERIFY(testsupport::waitUntil([&] { return done == 1; }));
        QVERIFY(!app::AuthLinkIntent::pendingSetPassword);
        // The sign-in may have asked for the user on the same path, so only the last request is
        // read.
        const auto updates = requestsTo("/auth/v1/user");
        QVERIFY(!updates.isEmpty());
        QCOMPARE(app::rowText(Json::parse(updates.last().body.toStdString()), "password"), QStringLiteral(" new pass "));
    }
};

QUILLORA_TEST(TestSignInFlow)
#include "test_sign_in_flow.moc"
