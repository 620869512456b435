/*
 * Checks how an opened link becomes two pieces of static state: a company code from the path and a
 * flag that a password must be set. Each table row feeds one URL to capture() and compares both
 * values. As the state outlives a test, it is put back before each row. The version label test
 * stands apart from the links.
 */
#include "app/auth/auth_link_intent.h"
#include "app/config/app_version.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::AuthLinkIntent;

class TestAuthLinkIntent : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every data row, so a flag raised by one row, such as the recovery
    // link, cannot make the next row pass or fail.
    void init()
    {
        AuthLinkIntent::pendingCompanyCode.reset();
        AuthLinkIntent::pendingSetPassword = false;
    }

    void capture_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("companyCode"); // "-" for none
        QTest::addColumn<bool>("setPassword");
        QTest::newRow("company path") << "https://app.example/c/acme-foods" << "acme-foods" << false;
        QTest::newRow("empty segment dropped") << "https://app.example/c//acme" << "acme" << false;
        // The path is split before it is decoded: %2F becomes a slash inside the code. Decoding
        // first would split there and leave only "café".
        QTest::newRow("encoded code") << "https://app.example/c/caf%C3%A9%2Fnorth" << "café/north" << false;
        QTest::newRow("further segments ignored") << "https://app.example/c/acme/join" << "acme" << false;
        QTest::newRow("percent-decoded") << "https://app.example/c/caf%C3%A9" << QStringLiteral("café") << false;
        QTest::newRow("c alone") << "https://app.example/c" << "-" << false;
        QTest::newRow("other first segment") << "https://app.example/join/acme" << "-" << false;
        QTest::newRow("recovery in the query") << "https://app.example/?type=recovery" << "-" << true;
        QTest::newRow("invite in the fragment") << "https://app.example/#access_token=abc&type=invite" << "-" << true;
        QTest::newRow("query wins over the fragment") << "https://app.example/?type=signup#type=invite" << "-" << false;
        QTest::newRow("signup") << "https://app.example/?type=signup" << "-" << false;
        QTest::newRow("unreadable fragment") << "https://app.example/#%%%" << "-" << false;
        QTest::newRow("both") << "app.quillora.erp://login-callback/c/zed?type=invite" << "zed" << true;
        QTest::newRow("nothing") << "" << "-" << false;
    }
    void capture()
    {
        QFETCH(QString, url);
        QFETCH(QString, companyCode);
        QFETCH(bool, setPassword);
        AuthLinkIntent::capture(QUrl(url));
        // The "-" of the table stands for nullopt, so "no code" stays distinct from an empty code.
        QCOMPARE(AuthLinkIntent::pendingCompanyCode,
                 companyCode == QLatin1String("-") ? std::nullopt : std::optional<QString>(companyCode));
        QCOMPARE(AuthLinkIntent::pendingSetPassword, setPassword);
    }

    void aSetFlagStaysSet()
    {
        AuthLinkIntent::capture(QUrl(QStringLiteral("https://x/?type=recovery")));
        // A signup link alone leaves the flag false; here it must not lower the one already
        // raised.
        AuthLinkIntent::capture(QUrl(QStringLiteral("https://x/?type=signup")));
        QVERIFY(AuthLinkIntent::pendingSetPassword);
    }

    void versionLabel()
    {
        QCOMPARE(app::AppVersion::labelFor(QStringLiteral("2.1.0"), QStringLiteral("7")), QStringLiteral("v2.1.0 (7)"));
        QCOMPARE(app::AppVersion::labelFor(QStringLiteral("2.1.0"), QString()), QStringLiteral("v2.1.0"));
        app::AppVersion::init();
        // Only the start is compared, as a build part like " (7)" may follow.
        QVERIFY(app::AppVersion::label.startsWith(QStringLiteral("v1.0.0")));
    }
};

QUILLORA_TEST(TestAuthLinkIntent)
#include "test_auth_link_intent.moc"
