/*
 * Checks the rules behind signing in, signing up and setting a new password: how a failure becomes
 * text, which failures read as offline or as a time-out, which input is refused and what a
 * bootstrap answer yields. Most checks are tables: a slot ending in _data fills the rows, and the
 * slot it is named after runs once per row. Optional errors are compared through value_or, so an
 * empty expected text means that the input is accepted. No screen or server takes part; failures
 * are built by hand.
 */
#include "app/screens/auth/sign_in_rules.h"
#include "app/utils/errors.h"
#include "platform/http/http_transport.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;

class TestSignInRules : public QObject {
    Q_OBJECT
private slots:
    void failureTextDropsFirstPrefixOnly_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Invalid login credentials" << "Invalid login credentials";
        QTest::newRow("prefixed") << "Exception: Signup failed" << "Signup failed";
        QTest::newRow("twice") << "Exception: Exception: x" << "Exception: x";
        // The prefix is taken out where it first occurs, not only at the start: "AuthError " and
        // "bad" close up around the gap.
        QTest::newRow("inside") << "AuthError Exception: bad" << "AuthError bad";
        QTest::newRow("empty") << "" << "";
    }
    void failureTextDropsFirstPrefixOnly()
    {
        QFETCH(QString, raw);
        QFETCH(QString, shown);
        QCOMPARE(app::withoutExceptionPrefix(raw), shown);
        // The same text carried by an exception has to come out alike, so the two helpers cannot
        // drift apart.
        QCOMPARE(app::failureText(std::runtime_error(raw.toStdString())), shown);
    }

    void offlineWording_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("offline");
        QTest::newRow("socket") << "SocketException: OS Error" << true;
        QTest::newRow("lookup") << "Failed host lookup: 'x.example'" << true;
        QTest::newRow("unreachable") << "Network is unreachable" << true;
        QTest::newRow("refused") << "Connection refused" << true;
        // The capitals show that the match ignores case.
        QTest::newRow("reset") << "connection RESET by peer" << true;
        QTest::newRow("client") << "ClientException: closed" << true;
        QTest::newRow("wrong password") << "Invalid login credentials" << false;
        QTest::newRow("empty") << "" << false;
    }
    void offlineWording()
    {
        QFETCH(QString, text);
        QFETCH(bool, offline);
        QCOMPARE(app::looksOffline(text), offline);
    }

    void requestWithoutAnswerIsOffline()
    {
        // The platform words a missing host differently; a request that got no
        // answer at all still reads as offline.
        QVERIFY(app::looksOffline(platform::http::NetworkError(QStringLiteral("Host x.example not found"))));
        QVERIFY(!app::looksOffline(std::runtime_error("Invalid login credentials")));
    }

    // A time-out reached the server: it is worded as a time-out (the program's one
    // wording), never as being offline; no connection at all still is offline.
    void timeOutIsNotOffline_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("timedOut");
        QTest::newRow("no connection") << int(platform::http::NetworkError::Stage::NotSent) << true << false;
        QTest::newRow("time-out") << int(platform::http::NetworkError::Stage::TimedOut) << false << true;
        QTest::newRow("cut answer") << int(platform::http::NetworkError::Stage::AnswerCut) << true << false;
    }
    void timeOutIsNotOffline()
    {
        QFETCH(int, stage);
        QFETCH(bool, offline);
        QFETCH(bool, timedOut);
        // All three rows carry the same message, so the answers can only come from the stage: a
        // text that says "timed out" still reads as offline when the request was never sent.
        const platform::http::NetworkError e(
            QStringLiteral("Operation timed out"), platform::http::NetworkError::Stage(stage), "POST");
        QCOMPARE(app::looksOffline(e), offline);
        QCOMPARE(app::timeOutText(e).has_value(), timedOut);
        // Only the time-out row may dereference the optional; the check above has already returned
        // if it was unexpectedly empty.
        if (timedOut) {
            // The time-out wording of a read: a sign-in changes nothing on the server, so
            // none of a write's "not known whether this went through".
            QCOMPARE(*app::timeOutText(e),
                app::friendlyError(std::make_exception_ptr(platform::http::NetworkError(
                    QStringLiteral("Operation timed out"), platform::http::NetworkError::Stage::TimedOut, "GET"))));
            QCOMPARE(*app::timeOutText(e), QStringLiteral("The server did not answer in time. Try again in a moment."));
        }
    }

    void credentialsTrimEmailButNotPassword()
    {
        const auto c = app::signInCredentials(QStringLiteral("  ana@x.eg \t"), QStringLiteral("  secret  "));
        QCOMPARE(c.email, QStringLiteral("ana@x.eg"));
        QCOMPARE(c.password, QStringLiteral("  secret  "));
        QVERIFY(!app::signInInputError(c));
    }

    void inputChecks_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::newRow("no at") << "ana.x.eg" << "pw" << "Enter a valid email address";
        // Both fields are wrong here. The e-mail trims to nothing and its message wins, which
        // fixes the order of the checks.
        QTest::newRow("blank email, blank password") << "   " << "" << "Enter a valid email address";
        QTest::newRow("no password") << "a@b" << "" << "Enter your password";
        // Three spaces pass because the password is not trimmed; only an empty one is refused.
        QTest::newRow("spaces are a password") << "a@b" << "   " << "";
        QTest::newRow("ok") << "a@b" << "pw" << "";
    }
    void inputChecks()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, error);
        const auto e = app::signInInputError(app::signInCredentials(email, password));
        QCOMPARE(e.value_or(QString()), error);
    }

    void workspaceFromBootstrap_data()
    {
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("onboarded");
        // An empty byte array stands for no answer at all: the test then passes an unset optional
        // instead of parsing. In the failing rows the last column is filler and is not compared.
        QTest::newRow("nothing") << QByteArray() << app::kNoWorkspaceLoaded << false;
        QTest::newRow("no tenant id") << QByteArray(R"({"tenant":{"name":"A"}})") << app::kNoWorkspaceLinked << false;
        QTest::newRow("empty tenant id") << QByteArray(R"({"tenant_id":"","tenant":{}})") << app::kNoWorkspaceLinked
                                        << false;
        QTest::newRow("no tenant record") << QByteArray(R"({"tenant_id":"t1","tenant":null})")
                                          << app::kWorkspaceNotFound << false;
        QTest::newRow("onboarding open") << QByteArray(R"({"tenant_id":"t1","tenant":{"name":"Azure","onboarding_completed":false}})")
                                         << QString() << false;
        // A record without the field counts as onboarded; it takes an explicit false, as in the
        // row above, to leave onboarding open.
        QTest::newRow("no onboarding field") << QByteArray(R"({"tenant_id":"t1","tenant":{"name":"Azure"}})")
                                             << QString() << true;
    }
    void workspaceFromBootstrap()
    {
        QFETCH(QByteArray, result);
        QFETCH(QString, failure);
        QFETCH(bool, onboarded);
        std::optional<Json> r;
        if (!result.isEmpty())
            r = Json::parse(result.toStdString());
        try {
            const auto w = app::workspaceFromBootstrap(r);
            // A row that expects a failure must not get this far. The other way round, a good row
            // that throws is caught below and fails there, since its expected text is empty.
            QVERIFY2(failure.isEmpty(), "expected a failure");
            QCOMPARE(w.tenantId, QStringLiteral("t1"));
            QCOMPARE(w.tenantName, QStringLiteral("Azure"));
            QCOMPARE(w.onboardingCompleted, onboarded);
        } catch (const app::SignInFailure& f) {
            QCOMPARE(app::failureText(f), failure);
        }
    }

    void signupChecks()
    {
        QCOMPARE(app::signupInputError(" ", "a@b", "pw").value_or(QString()), QStringLiteral("Please fill in all fields"));
        // Unlike at sign-in, a password of spaces alone counts as missing here, yet spaces around
        // real characters are accepted, as the next check shows.
        QCOMPARE(app::signupInputError("Azure", "a@b", "   ").value_or(QString()),
                 QStringLiteral("Please fill in all fields"));
        QVERIFY(!app::signupInputError("Azure", "a@b", " pw "));
    }

    void newPasswordRules_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("error");
        // Both rules are broken, and the message about the length wins over the one about the
        // repeat.
        QTest::newRow("seven, repeat differs") << "abcdefg" << "zzz" << "Use at least 8 characters.";
        QTest::newRow("eight spaces") << "        " << "        " << "";
        QTest::newRow("trailing space differs") << "abcdefgh" << "abcdefgh " << "The two passwords do not match.";
        QTest::newRow("case differs") << "Abcdefgh" << "abcdefgh" << "The two passwords do not match.";
        // Each of these emoji takes two UTF-16 units, so QString::size() gives 8 and would let the
        // password pass. The rule has to count code points: 4, under the limit of 8.
        QTest::newRow("four emoji are four characters") << "😀😀😀😀" << "😀😀😀😀" << "Use at least 8 characters.";
        QTest::newRow("ok") << "correct horse" << "correct horse" << "";
    }
    void newPasswordRules()
    {
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(QString, error);
        QCOMPARE(app::newPasswordError(password, repeat).value_or(QString()), error);
    }
};

QUILLORA_TEST(TestSignInRules)
#include "test_sign_in_rules.moc"
