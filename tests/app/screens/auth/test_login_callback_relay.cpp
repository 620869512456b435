#include "app/screens/auth/login_callback_relay.h"
#include <QUrl>
#include "tests/support/test_registry.h"

#include <QTest>

class TestLoginCallbackRelay : public QObject {
    Q_OBJECT
private slots:
    void recognisesOnlyTheCallbackAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("callback");
        QTest::newRow("code") << "app.quillora.erp://login-callback?code=abc&state=s1" << true;
        QTest::newRow("tokens in fragment") << "app.quillora.erp://login-callback#access_token=t&type=recovery" << true;
        QTest::newRow("other host") << "app.quillora.erp://elsewhere?code=abc" << false;
        QTest::newRow("other scheme") << "https://login-callback/?code=abc" << false;
        QTest::newRow("a path") << "app.quillora.erp://login-callback/../x" << false;
    }
    void recognisesOnlyTheCallbackAddress()
    {
        QFETCH(QString, url);
        QFETCH(bool, callback);
        QCOMPARE(app::LoginCallbackRelay::isLoginCallback(QUrl(url)), callback);
    }

    void secondStartHandsTheAddressToTheRunningProgram()
    {
        auto& relay = app::LoginCallbackRelay::instance();
        QList<QUrl> received;
        relay.setReceiver([&](const QUrl& u) { received << u; });
        QVERIFY(relay.start());
        // Arguments without a callback are not handed over.
        QVERIFY(!app::LoginCallbackRelay::handToRunningInstance({QStringLiteral("Quillora"), QStringLiteral("--x")}, 200));
        const QString url = QStringLiteral("app.quillora.erp://login-callback?code=abc&state=s1");
        QVERIFY(app::LoginCallbackRelay::handToRunningInstance({QStringLiteral("Quillora"), url}, 200));
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 5000);
        QCOMPARE(received.first(), QUrl(url));
    }

    void desktopEntryNamesTheScheme()
    {
        const QString text = app::LoginCallbackRelay::desktopEntryText(QStringLiteral("/opt/quillora/bin/Quillora"));
        QVERIFY(text.contains(QStringLiteral("Exec=\"/opt/quillora/bin/Quillora\" %u")));
        QVERIFY(text.contains(QStringLiteral("MimeType=x-scheme-handler/app.quillora.erp;")));
        QVERIFY(app::LoginCallbackRelay::desktopEntryPath().endsWith(QStringLiteral("/applications/quillora-login-callback.desktop")));
    }
};

QUILLORA_TEST(TestLoginCallbackRelay)
#include "test_login_callback_relay.moc"
