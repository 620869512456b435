/*
 * Exercises account deletion from the typed confirmation word through the dialog to the requests
 * that reach the backend. The word and password rules are checked on plain functions and on the
 * dialog alone, while the deletion flow runs against a loopback HTTP server that records what it
 * receives. Building that scripted backend configures the shared client and signs in, so it has to
 * happen before a deletion starts. The flow tests then read the returned outcome, the recorded
 * requests, the session and the snack bar on the host widget.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/widgets/delete_account.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using app::DeleteAccountOutcome;
using app::Json;

namespace {

// An auth service that accepts the password "right" and a delete-account function that
// answers as scripted.
struct DeletionBackend {
    testsupport::LoopbackHttpServer server;
    // The handler reads this status and the body below when a request arrives, so a test can
    // change them after construction and before it starts the deletion.
    int deleteStatus = 200;
    QByteArray deleteBody = R"({"ok":true})";
    DeletionBackend()
    {
        // The handler holds this object's address, so the object must stay where it was built
        // while the server runs.
        server.setHandler([this](const testsupport::RecordedRequest& r) {
            if (r.path.endsWith(QLatin1String("/auth/v1/token"))) {
                // Parsing runs with exceptions off, so a malformed body becomes a discarded value,
                // fails is_object and takes the 400 branch instead of throwing inside the handler.
                const Json body = Json::parse(r.body.toStdString(), nullptr, false);
                if (body.is_object() && body.value("password", "") == "right")
                    return testsupport::ScriptedResponse::json(200,
                        R"({"access_token":"at","refresh_token":"rt","expires_in":3600,"token_type":"bearer",
                            "user":{"id":"u1","email":"mona@example.com","app_metadata":{"provider":"email"}}})");
                return testsupport::ScriptedResponse::json(400,
                    R"({"error":"invalid_grant","error_code":"invalid_credentials","msg":"Invalid login credentials"})");
            }
            if (r.path.contains(QLatin1String("delete-account")))
                return testsupport::ScriptedResponse::json(deleteStatus, deleteBody);
            return testsupport::ScriptedResponse::json(200, "[]");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        testsupport::waitTask(platform::backend::BackendClient::instance().auth().signInWithPassword(
            QStringLiteral("mona@example.com"), QStringLiteral("right")));
        // Counting from here leaves the set-up sign-in out of after(). If that sign-in took one
        // request, start is 1 and the next token request is the first entry a test reads.
        start = int(server.requests().size());
    }
    int start = 0;
    QList<testsupport::RecordedRequest> after() const { return server.requests().mid(start); }
    int deleteCalls() const
    {
        int n = 0;
        for (const auto& r : after())
            n += r.path.contains(QLatin1String("delete-account"));
        return n;
    }
};

// With no snack bar showing this returns a null string, so a test that expects a message fails its
// comparison instead of reading through a null pointer.
QString deletionSnack(QWidget* w)
{
    auto* bar = platform::ui::SnackBar::current(w);
    return bar ? bar->text() : QString();
}

} // namespace

class TestDeleteAccount : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    // Qt Test runs this after each test function and data row, also when a check failed and
    // returned early, so demo mode does not leak into the next test.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // Case and outer blanks are ignored, but the word must match in full: "  delete " passes,
    // while "DELET" and "DELETE!" do not.
    void confirmationWord_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::newRow("exact") << "DELETE" << true;
        QTest::newRow("lower case with blanks") << "  delete " << true;
        QTest::newRow("a letter missing") << "DELET" << false;
        QTest::newRow("a character added") << "DELETE!" << false;
        QTest::newRow("empty") << "" << false;
    }
    void confirmationWord()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QCOMPARE(app::deleteAccountWordOk(typed), ok);
    }

    // The second constructor argument says whether a password is required. With true, both fields
    // must be filled before the button enables; with false, passwordField() is null and the word
    // alone is enough.
    void theDialogGatesItsButton()
    {
        QWidget host;
        app::DeleteAccountDialog d(&host, true);
        QVERIFY(!d.deleteButton()->isEnabled());
        d.wordField()->setText(QStringLiteral("delete"));
        QVERIFY(!d.deleteButton()->isEnabled()); // the password is still missing
        d.passwordField()->setText(QStringLiteral("secret"));
        QVERIFY(d.deleteButton()->isEnabled());
        QCOMPARE(d.passwordField()->echoMode(), QLineEdit::Password);
        app::DeleteAccountDialog oauth(&host, false);
        QVERIFY(!oauth.passwordField());
        oauth.wordField()->setText(QStringLiteral("DELETE"));
        QVERIFY(oauth.deleteButton()->isEnabled());
    }

    void passwordAccounts()
    {
        QVERIFY(app::deleteAccountNeedsPassword(Json { { "app_metadata", { { "provider", "email" } } } }));
        // An account without provider data counts as a password account, so missing metadata leads
        // to asking for the password, not to skipping it.
        QVERIFY(app::deleteAccountNeedsPassword(Json::object()));
        QVERIFY(!app::deleteAccountNeedsPassword(Json { { "app_metadata", { { "provider", "google" } } } }));
    }

    void demoModeCallsNothing()
    {
        testsupport::useDemoBackend();
        QWidget host;
        const DeleteAccountOutcome o = testsupport::waitTask(app::confirmDeleteAccount(&host));
        QCOMPARE(o, DeleteAccountOutcome::NotInDemo);
        QCOMPARE(deletionSnack(&host), QStringLiteral("Not available in demo mode"));
        QVERIFY(!host.findChild<app::DeleteAccountDialog*>());
    }

    // The password is proven by a fresh sign-in before the one deletion call; a wrong
    // one stops before it.
    void aWrongPasswordDeletesNothing()
    {
        DeletionBackend backend;
        QWidget host;
        const auto o = testsupport::waitTask(app::deleteAccountConfirmed(&host, QStringLiteral("wrong")));
        QCOMPARE(o, DeleteAccountOutcome::WrongPassword);
        QCOMPARE(backend.deleteCalls(), 0);
        // The failed sign-in must leave the session from the set-up in place.
        QVERIFY(platform::backend::BackendClient::instance().auth().hasSession());
    }

    void theRightPasswordSignsInThenDeletesOnce()
    {
        DeletionBackend backend;
        QWidget host;
        const auto o = testsupport::waitTask(app::deleteAccountConfirmed(&host, QStringLiteral("right")));
        QCOMPARE(o, DeleteAccountOutcome::Deleted);
        const auto reqs = backend.after();
        QVERIFY(reqs.size() >= 2);
        QVERIFY(reqs[0].path.endsWith(QLatin1String("/auth/v1/token")));
        QVERIFY(reqs[1].path.contains(QLatin1String("delete-account")));
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments. Equality covers the whole object, so an extra key in the body fails too.
        QCOMPARE(Json::parse(reqs[1].body.toStdString()), (Json { { "confirm", "DELETE" } }));
        QCOMPARE(backend.deleteCalls(), 1);
    }

    // The expected text comes from the app's own function, so the rows prove which error code is
    // picked out of the reply, not the wording. A body that is not JSON, such as "oops", must end
    // at the text for an empty code.
    void refusalsAreWorded_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("last owner") << 409 << QByteArray(R"({"error":"last_owner"})")
                                    << app::deleteAccountFailureText(QStringLiteral("last_owner"));
        QTest::newRow("shared login") << 403 << QByteArray(R"({"error":"shared_account"})")
                                      << app::deleteAccountFailureText(QStringLiteral("shared_account"));
        QTest::newRow("other") << 500 << QByteArray("oops") << app::deleteAccountFailureText({});
    }
    void refusalsAreWorded()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        DeletionBackend backend;
        backend.deleteStatus = status;
        backend.deleteBody = body;
        QWidget host;
        // An empty password must skip the sign-in: the backend would answer it with 400, and the
        // outcome would then be WrongPassword instead of Failed.
        const auto o = testsupport::waitTask(app::deleteAccountConfirmed(&host, QString()));
        QCOMPARE(o, DeleteAccountOutcome::Failed);
        QCOMPARE(deletionSnack(&host), message);
        QVERIFY(platform::backend::BackendClient::instance().auth().hasSession());
    }
};

QUILLORA_TEST(TestDeleteAccount)
#include "test_delete_account.moc"
