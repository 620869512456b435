/*
 * Exercises the relay that passes a login callback address from a second start of the program to
 * the one already running, over a local socket in a private folder. A sender calls
 * handToRunningInstance(), the relay listens after setReceiver() and start(), and each side checks
 * the user id of its peer. The tests share one relay instance, the XDG_RUNTIME_DIR variable and
 * the peer reader, so cleanup() resets these after each test. Sender and relay run in the same
 * process, with the event loop carrying the address between them.
 */
#include "app/screens/auth/login_callback_relay.h"
#include "tests/support/test_registry.h"
#include <QUrl>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kCallback
    = QStringLiteral("app.quillora.erp://login-callback#access_token=AT&refresh_token=RT&type=recovery");

// Reports every peer as another user.
std::optional<uint> foreignPeer(qintptr)
{
    // Any id but our own will do; it lets a test play another user without a second account.
    return uint(::geteuid()) + 1;
}

// A listener at the relay's place that keeps whatever it is sent.
class RecordingListener : public QObject {
public:
    explicit RecordingListener(const QString& name)
    {
        // listen() fails when a socket file is left at the name, so it is removed first.
        QLocalServer::removeServer(name);
        listening = server.listen(name);
        connect(&server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = server.nextPendingConnection()) {
                // The guarded pointer turns null if the server deletes its socket, so the handler
                // does not read from a dead one.
                QPointer<QLocalSocket> socket(s);
                connect(s, &QLocalSocket::readyRead, this, [this, socket] {
                    if (socket)
                        received += socket->readAll();
                });
            }
        });
    }
    QLocalServer server;
    bool listening = false;
    QByteArray received;
};

} // namespace

class TestLoginCallbackRelay : public QObject {
    Q_OBJECT
    QTemporaryDir _runtime; // 0700, this user's: the runtime folder of these tests
    QByteArray _savedRuntime;

private slots:
    void initTestCase()
    {
        _savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        QVERIFY(_runtime.isValid());
        // Set before the relay is first asked for its folder, so that socket names resolve inside
        // the temporary one.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(_runtime.path()));
        QCOMPARE(app::LoginCallbackRelay::runtimeFolder(), _runtime.path());
    }

    void cleanupTestCase()
    {
        app::LoginCallbackRelay::instance().stop();
        qputenv("XDG_RUNTIME_DIR", _savedRuntime);
    }

    void cleanup()
    {
        // An empty reader brings back the real check of the peer's user id.
        app::LoginCallbackRelay::setPeerUidReader({});
        // The relay outlives the test while its receiver refers to a list local to it, so it must
        // not go on listening.
        app::LoginCallbackRelay::instance().stop();
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(_runtime.path()));
    }

    // The socket never sits in a shared folder: a runtime folder that is not this
    // user's private one gives way to a 0700 folder of our own.
    void theSocketLivesInAPrivateFolder_data()
    {
        QTest::addColumn<int>("mode"); // of the offered runtime folder; -1: none offered, 0: missing
        QTest::addColumn<bool>("taken");
        QTest::newRow("private runtime folder") << 0700 << true;
        QTest::newRow("readable by others") << 0755 << false;
        QTest::newRow("writable by the group") << 0770 << false;
        QTest::newRow("missing") << 0 << false;
        QTest::newRow("not set") << -1 << false;
    }

    void theSocketLivesInAPrivateFolder()
    {
        QFETCH(int, mode);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const QString offered = dir.filePath(QStringLiteral("run"));
        if (mode > 0) {
            QVERIFY(QDir().mkdir(offered));
            // chmod() is not narrowed by the umask, so the folder gets exactly the mode of the
            // row. For mode 0 nothing is created and the variable names a missing folder.
            QCOMPARE(::chmod(QFile::encodeName(offered).constData(), mode_t(mode)), 0);
        }
        if (mode < 0)
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(offered));
        const QString folder = app::LoginCallbackRelay::runtimeFolder();
        QVERIFY(!folder.isEmpty());
        // Among the rows only 0700 is accepted as offered; 0755 and 0770 lead to a different
        // folder, which must pass the same checks below.
        QCOMPARE(folder == offered, taken);
        struct stat info { };
        // lstat() looks at the entry itself, so a link to a private folder would not pass as one.
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);
        QCOMPARE(info.st_uid, ::geteuid());
        QCOMPARE(app::LoginCallbackRelay::socketName(), folder + QStringLiteral("/quillora-login-callback"));
    }

    // Tokens never go to something at the relay's place that is not a program of ours.
    void aPlainFileAtTheRelaysPlaceGetsNothing()
    {
        const QString name = app::LoginCallbackRelay::socketName();
        QFile planted(name);
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.close();
        QVERIFY(
            !app::LoginCallbackRelay::handToRunningInstance({ QStringLiteral("Quillora"), kCallback }, 200));
        // Still empty: the callback was not written into the file.
        QCOMPARE(QFileInfo(name).size(), qint64(0));
        // The relay takes the place over.
        auto& relay = app::LoginCallbackRelay::instance();
        QList<QUrl> received;
        relay.setReceiver([&](const QUrl& u) { received << u; });
        QVERIFY(relay.start());
        QVERIFY(
            app::LoginCallbackRelay::handToRunningInstance({ QStringLiteral("Quillora"), kCallback }, 2000));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 5000);
    }

    void aListenerOfAnotherUserGetsNothing()
    {
        const QString name = app::LoginCallbackRelay::socketName();
        RecordingListener stranger(name);
        QVERIFY(stranger.listening);
        // The listener really belongs to this user, so the faked reader is what makes it a
        // stranger to the sender.
        app::LoginCallbackRelay::setPeerUidReader(foreignPeer);
        QVERIFY(
            !app::LoginCallbackRelay::handToRunningInstance({ QStringLiteral("Quillora"), kCallback }, 500));
        // Gives bytes already on their way time to arrive before the buffer is compared.
        QTest::qWait(200);
        QCOMPARE(stranger.received, QByteArray());

        // Nor does the relay step aside for it: it takes the place.
        auto& relay = app::LoginCallbackRelay::instance();
        QList<QUrl> received;
        relay.setReceiver([&](const QUrl& u) { received << u; });
        QVERIFY(relay.start());
        // Without this reset sender and relay would still take each other for strangers, as both
        // live in this process.
        app::LoginCallbackRelay::setPeerUidReader({});
        QVERIFY(
            app::LoginCallbackRelay::handToRunningInstance({ QStringLiteral("Quillora"), kCallback }, 2000));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 5000);
        QCOMPARE(stranger.received, QByteArray());
    }

    // The check itself: the same listener, verified, does receive the address.
    void aListenerOfThisUserReceivesTheAddress()
    {
        RecordingListener ours(app::LoginCallbackRelay::socketName());
        QVERIFY(ours.listening);
        QVERIFY(
            app::LoginCallbackRelay::handToRunningInstance({ QStringLiteral("Quillora"), kCallback }, 500));
        QTRY_VERIFY_WITH_TIMEOUT(ours.received.contains("access_token=AT"), 5000);
    }

    void theListeningSideRefusesAnotherUser()
    {
        auto& relay = app::LoginCallbackRelay::instance();
        QList<QUrl> received;
        relay.setReceiver([&](const QUrl& u) { received << u; });
        QVERIFY(relay.start());
        // Set after start(): the relay already listens, and the check applies to the connection as
        // it comes in.
        app::LoginCallbackRelay::setPeerUidReader(foreignPeer);
        QLocalSocket socket;
        socket.connectToServer(app::LoginCallbackRelay::socketName());
        QVERIFY(socket.waitForConnected(2000));
        // The address travels in its encoded form, ended by a newline.
        socket.write(QUrl(kCallback).toEncoded() + '\n');
        socket.flush();
        // Connecting itself succeeds; the refusal shows as the relay closing the connection.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 5000);
        QTest::qWait(100);
        QVERIFY(received.isEmpty());
    }

    // Scheme and host must both match, and a path after the host is refused too. The query or
    // fragment may hold either a code or tokens.
    void recognisesOnlyTheCallbackAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("callback");
        QTest::newRow("code") << "app.quillora.erp://login-callback?code=abc&state=s1" << true;
        QTest::newRow("tokens in fragment")
            << "app.quillora.erp://login-callback#access_token=t&type=recovery" << true;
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
        QVERIFY(!app::LoginCallbackRelay::handToRunningInstance(
            { QStringLiteral("Quillora"), QStringLiteral("--x") }, 200));
        const QString url = QStringLiteral("app.quillora.erp://login-callback?code=abc&state=s1");
        QVERIFY(app::LoginCallbackRelay::handToRunningInstance({ QStringLiteral("Quillora"), url }, 200));
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 5000);
        QCOMPARE(received.first(), QUrl(url));
    }

    // The quotes around the program path keep a path with blanks in one piece, and %u is where the
    // desktop puts the opened address. The MimeType line ties the scheme to this entry.
    void desktopEntryNamesTheScheme()
    {
        const QString text
            = app::LoginCallbackRelay::desktopEntryText(QStringLiteral("/opt/quillora/bin/Quillora"));
        QVERIFY(text.contains(QStringLiteral("Exec=\"/opt/quillora/bin/Quillora\" %u")));
        QVERIFY(text.contains(QStringLiteral("MimeType=x-scheme-handler/app.quillora.erp;")));
        QVERIFY(app::LoginCallbackRelay::desktopEntryPath().endsWith(
            QStringLiteral("/applications/quillora-login-callback.desktop")));
    }
};

QUILLORA_TEST(TestLoginCallbackRelay)
#include "test_login_callback_relay.moc"
