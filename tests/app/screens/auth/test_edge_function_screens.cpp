// The staff portal and the join-a-company screen against a loopback backend: the
// bodies they send to their edge functions and how each answer reads.

#include "app/screens/auth/company_access_screen.h"
#include "app/screens/auth/sign_in_components.h"
#include "app/screens/auth/staff_portal_screen.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "tests/app/screens/auth/auth_fixture.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using testsupport::ScriptedResponse;

// Answers are queued before the call that uses them, and waitUntil turns the event loop until the
// reply has been handled. A check without a wait covers what the screen does before sending.
class TestEdgeFunctionScreens : public QObject {
    Q_OBJECT
    testsupport::LoopbackHttpServer* _server = nullptr;

    // Looks at the newest request only, so a test has to check one body before the screen sends
    // the next.
    Json lastBody() const { return Json::parse(_server->lastRequest().body.toStdString()); }

private slots:
    void init()
    {
        // A new server for each test starts with no recorded requests, which the checks for an
        // empty list and for a count of one depend on.
        _server = new testsupport::LoopbackHttpServer(this);
        testsupport::installAuthBackend(*_server);
    }
    void cleanup()
    {
        delete _server;
        _server = nullptr;
    }

    void portalSendsTheTrimmedPhoneAndGreets()
    {
        app::StaffPortalScreen s;
        // The outer blanks are dropped and the dashes kept: the body below carries 0100-123-45.
        s.phoneField()->setText(QStringLiteral(" 0100-123-45 "));
        _server->enqueue(ScriptedResponse::json(200, R"({"ok":true,"name":"Mona"})"));
        s._send();
        QVERIFY(testsupport::waitUntil([&] { return !s.busy(); }));
        QCOMPARE(_server->lastRequest().path, QStringLiteral("/functions/v1/staff-portal"));
        QCOMPARE(QString::fromStdString(lastBody().dump()), QStringLiteral(R"({"action":"send","phone":"0100-123-45"})"));
        QCOMPARE(s.step(), QStringLiteral("code"));
        QCOMPARE(s.greetingName(), QStringLiteral("Mona"));
        QCOMPARE(s.lastMessage(), QStringLiteral("Code sent by SMS"));
        QCOMPARE(s.lastMessageColor(), app::colmera::success);
    }

    void portalChecksBeforeCalling()
    {
        app::StaffPortalScreen s;
        // Seven digits, nine characters with the blanks, are refused. The refusal comes before any
        // request, so no answer is queued and no wait is needed.
        s.phoneField()->setText(QStringLiteral("123 456 7"));
        s._send();
        QCOMPARE(s.lastMessage(), QStringLiteral("Enter your phone number"));
        QVERIFY(_server->requests().isEmpty());
    }

    // Each row gives the status and body of the verify answer, then the text and step expected. An
    // empty message means the text is not compared. A refusal can arrive with status 200, where
    // the reason picks the wording.
    void portalVerifyAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("step");
        QTest::newRow("expired") << 200 << QByteArray(R"({"ok":false,"reason":"expired"})")
                                 << "Code expired — request a new one" << "code";
        // Valid JSON but a string, not an object, so there is no ok and no reason to read; the
        // screen falls back to the plain wrong-code text.
        QTest::newRow("not a record") << 200 << QByteArray(R"("nope")") << "Wrong code" << "code";
        QTest::newRow("failed call") << 500 << QByteArray(R"({"error":"boom"})") << "Could not verify: boom" << "code";
        QTest::newRow("ok") << 200 << QByteArray(R"({"ok":true,"employee":{"name":"Mona"}})") << "" << "data";
    }
    void portalVerifyAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        QFETCH(QString, step);
        app::StaffPortalScreen s;
        s.phoneField()->setText(QStringLiteral("01001234567"));
        _server->enqueue(ScriptedResponse::json(200, R"({"ok":true})"));
        s._send();
        QVERIFY(testsupport::waitUntil([&] { return s.step() == QLatin1String("code") && !s.busy(); }));
        s.codeField()->setText(QStringLiteral(" 1234 "));
        _server->enqueue(ScriptedResponse::json(status, answer));
        s._verify();
        QVERIFY(testsupport::waitUntil([&] { return !s.busy(); }));
        QCOMPARE(app::rowText(lastBody(), "code"), QStringLiteral("1234"));
        QCOMPARE(s.step(), step);
        if (!message.isEmpty())
            QCOMPARE(s.lastMessage(), message);
        // Only the ok row gets here. Going back to the start keeps the phone number for another
        // try but clears the used code.
        if (step == QLatin1String("data")) {
            s._reset();
            QCOMPARE(s.step(), QStringLiteral("phone"));
            QCOMPARE(s.phoneField()->text(), QStringLiteral("01001234567"));
            QVERIFY(s.codeField()->text().isEmpty());
        }
    }

    void joinLooksUpSortsAndPresets()
    {
        app::CompanyAccessScreen s(QStringLiteral("  acme  "));
        QCOMPARE(s.companyField()->text(), QStringLiteral("acme"));
        // Queued ahead of show(), because showing a screen that was built with a company name
        // starts the lookup by itself.
        _server->enqueue(ScriptedResponse::json(200, R"({"ok":true,
            "company":{"tenant_id":"t-9","name":"Acme","alias":"acme","requests_enabled":false},
            "branches":[{"id":1,"name":"A","back_office":true},{"id":2,"name":"B","suggested":true},
                        {"id":3,"name":"c"},{"id":4,"name":"C"}]})"));
        s.show();
        QVERIFY(testsupport::waitUntil([&] { return s.step() == QLatin1String("company"); }));
        QCOMPARE(QString::fromStdString(lastBody().dump()), QStringLiteral(R"({"action":"lookup","name":"acme"})"));
        QStringList names;
        for (const Json& b : s.branches())
            names << app::rowText(b, "name");
        // A would be first by name but goes last as the back office. C stands before c although
        // the answer lists c first, so the order between them does not come from the answer.
        QCOMPARE(names, QStringList({"B", "C", "c", "A"}));
        QCOMPARE(s.branchId().value_or(QString()), QStringLiteral("2"));
        // Requests switched off: no "Request an account" on the card.
        QVERIFY(!s.page()->findChild<QWidget*>(QStringLiteral("requestAccount")));
    }

    // A plain-http logo (here the loopback address itself) is never fetched.
    void joinCardFetchesNoPlainHttpLogo()
    {
        app::CompanyAccessScreen s;
        s.companyField()->setText(QStringLiteral("Acme"));
        // The address points at this very server, so a fetch would appear among its recorded
        // requests.
        const QString logo = _server->baseUrl().toString() + QStringLiteral("/logo.png");
        _server->enqueue(ScriptedResponse::json(200,
            QByteArray("{\"ok\":true,\"company\":{\"tenant_id\":\"t-9\",\"name\":\"Acme\",\"logo_url\":\"")
                + logo.toUtf8() + "\"},\"branches\":[]}"));
        s._lookup();
        QVERIFY(testsupport::waitUntil([&] { return s.step() == QLatin1String("company"); }));
        // A fetch could start late, after the card appears; the pause gives it time to reach the
        // server before the list is read.
        QTest::qWait(200);
        for (const auto& r : _server->requests())
            QVERIFY2(r.path != QLatin1String("/logo.png"), qPrintable(r.path));
        QCOMPARE(int(_server->requests().size()), 1); // the lookup alone
    }

    void joinFormSubmitsAfterTheCode()
    {
        app::CompanyAccessScreen s;
        s.companyField()->setText(QStringLiteral("Acme"));
        // The answer has no requests_enabled, and the button found below shows that a missing
        // field counts as allowed.
        _server->enqueue(ScriptedResponse::json(200, R"({"ok":true,"company":{"tenant_id":"t-9","name":"Acme"},"branches":[]})"));
        s._lookup();
        QVERIFY(testsupport::waitUntil([&] { return s.step() == QLatin1String("company"); }));
        QVERIFY(s.page()->findChild<QWidget*>(QStringLiteral("requestAccount")));
        s._go(QStringLiteral("request"));
        // Two letters are not enough for a name. The check stops _requestCode() before it sends,
        // so no answer is queued yet.
        s.fullNameField()->setText(QStringLiteral("Al"));
        s._requestCode();
        QCOMPARE(s.error(), QStringLiteral("Enter your full name."));
        s.fullNameField()->setText(QStringLiteral("Ali Hassan"));
        s.emailField()->setText(QStringLiteral("ali@acme.com"));
        s.phoneField()->setText(QStringLiteral("+20 (10) 1234-5678"));
        s.setBranchId(QStringLiteral("7"));
        s.setPosition(QStringLiteral("Kitchen"));
        _server->enqueue(ScriptedResponse::json(200, R"({"ok":true})"));
        s._requestCode();
        QVERIFY(testsupport::waitUntil([&] { return s.step() == QLatin1String("request_code"); }));
        QCOMPARE(QString::fromStdString(lastBody().dump()),
                 QStringLiteral(R"({"action":"send_otp","tenant_id":"t-9","phone":"+20 (10) 1234-5678","purpose":"request"})"));
        s.codeField()->setText(QStringLiteral("123456"));
        // A wrong code keeps the step, so the wait has to look at busy() instead, and the second
        // _submit() can reuse the text still in the field.
        _server->enqueue(ScriptedResponse::json(200, R"({"ok":false,"reason":"bad_code"})"));
        s._submit();
        QVERIFY(testsupport::waitUntil([&] { return !s.busy(); }));
        QCOMPARE(s.error(), QStringLiteral("Wrong code."));
        QCOMPARE(s.step(), QStringLiteral("request_code"));
        const Json body = lastBody();
        QCOMPARE(app::rowText(body, "action"), QStringLiteral("submit"));
        QCOMPARE(app::rowText(body, "branch_id"), QStringLiteral("7"));
        // The looked-up company came without an alias, and the body says so with null.
        QVERIFY(body["alias"].is_null());
        _server->enqueue(ScriptedResponse::json(200, R"({"ok":true})"));
        s._submit();
        QVERIFY(testsupport::waitUntil([&] { return s.step() == QLatin1String("sent"); }));
        // From the last step, going back skips the form and the code and lands on the company
        // card.
        QVERIFY(s._back());
        QCOMPARE(s.step(), QStringLiteral("company"));
    }

    void joinWithoutConnection()
    {
        app::CompanyAccessScreen s;
        s.companyField()->setText(QStringLiteral("Acme"));
        // The server does answer here, yet a 503 is worded like a lost connection and leaves the
        // screen on its first step.
        _server->enqueue(ScriptedResponse::json(503, R"({"error":"down"})"));
        s._lookup();
        QVERIFY(testsupport::waitUntil([&] { return !s.busy() && !s.error().isEmpty(); }));
        QCOMPARE(s.error(), QStringLiteral("No connection. Check your internet and try again."));
        QCOMPARE(s.step(), QStringLiteral("find"));
        // A single letter does nothing.
        s.companyField()->setText(QStringLiteral("A"));
        const int before = int(_server->requests().size());
        s._lookup();
        QCOMPARE(int(_server->requests().size()), before);
    }
};

QUILLORA_TEST(TestEdgeFunctionScreens)
#include "test_edge_function_screens.moc"
