/*
 * Brings a sign-in callback address, opened by the desktop in a new process, to the instance
 * already running. takeLaunchArguments() first tries to hand the address over a local socket;
 * failing that, it calls start() to listen and delivers its own arguments. Received lines and
 * launch arguments meet in deliver(), which filters them before calling _receiver. Both socket
 * ends compare the peer's user id with their own, and the socket sits in a folder that must pass
 * isPrivateFolder().
 */
#include "app/screens/auth/login_callback_relay.h"

#include "app/screens/auth/sign_in_rules.h"
#include "platform/backend/backend_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace app {

namespace {

constexpr qint64 kMaxCallbackBytes = 8192;

// The id comes from the kernel, not from anything the peer sends. nullopt means it could not be
// read, which peerIsThisUser() treats as a refusal.
std::optional<uint> systemPeerUid(qintptr descriptor)
{
#if defined(Q_OS_LINUX)
    struct ucred credentials { };
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials)
        return std::nullopt;
    return uint(credentials.uid);
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(int(descriptor), &uid, &gid) != 0)
        return std::nullopt;
    return uint(uid);
#else
    Q_UNUSED(descriptor);
    return std::nullopt;
#endif
}

// Returns a reference to one process-wide reader, which lets setPeerUidReader() replace it for
// server and client checks alike.
LoginCallbackRelay::PeerUidReader& peerUidReader()
{
    static LoginCallbackRelay::PeerUidReader reader = systemPeerUid;
    return reader;
}

// A real folder (not a link) of this user that nobody else may enter.
bool isPrivateFolder(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info { };
    // lstat describes a link itself, so a symbolic link fails S_ISDIR wherever it points. The
    // permission bits must equal 0700 exactly: 0750 is refused, and so is 0500.
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0
        && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
#else
    Q_UNUSED(path);
    return false;
#endif
}

// Our own 0700 folder under the per-user config folder, made when missing.
QString ownRuntimeFolder()
{
#ifdef Q_OS_UNIX
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (config.isEmpty() || !QDir().mkpath(config))
        return {};
    const QString folder = config + QStringLiteral("/runtime");
    const QByteArray native = QFile::encodeName(folder);
    ::mkdir(native.constData(), 0700);
    // The result of mkdir is ignored because it also fails when the folder already exists; what is
    // really there gets judged from here on.
    struct stat info { };
    // A folder of ours that lost its mode gets it back; anything else is refused below.
    if (::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 0777) != 0700)
        ::chmod(native.constData(), 0700);
    return isPrivateFolder(folder) ? folder : QString();
#else
    return {};
#endif
}

// Takes the url by value: the receiver drops the returned task, so the frame must keep its own
// copy while the backend call is suspended.
QCoro::Task<void> relayFinish(QUrl url)
{
    try {
        co_await platform::backend::BackendClient::instance().auth().handleCallbackUrl(url);
    } catch (...) {
        // A refused or stale callback: the sign-in screen stays enabled and waiting.
    }
}

} // namespace

LoginCallbackRelay& LoginCallbackRelay::instance()
{
    static LoginCallbackRelay* relay = new LoginCallbackRelay(QCoreApplication::instance());
    return *relay;
}

LoginCallbackRelay::LoginCallbackRelay(QObject* parent)
    : QObject(parent)
{
    _receiver = [](const QUrl& url) { relayFinish(url); };
}

QString LoginCallbackRelay::runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset variable gives an empty path, which fails this test and leads to our own folder.
    if (isPrivateFolder(runtime))
        return runtime;
    return ownRuntimeFolder();
}

QString LoginCallbackRelay::socketName()
{
    const QString folder = runtimeFolder();
    // Sender and listener each compute this path, so they meet only if both resolve the same
    // folder. Empty means no private folder, and both sides then give up.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/quillora-login-callback");
}

void LoginCallbackRelay::setPeerUidReader(PeerUidReader reader)
{
    // An empty reader restores the system one.
    peerUidReader() = reader ? std::move(reader) : PeerUidReader(systemPeerUid);
}

bool LoginCallbackRelay::peerIsThisUser(const QLocalSocket& socket)
{
#ifdef Q_OS_UNIX
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0)
        return false;
    const std::optional<uint> uid = peerUidReader()(descriptor);
    return uid && *uid == uint(::geteuid());
#else
    Q_UNUSED(socket);
    return false;
#endif
}

bool LoginCallbackRelay::isLoginCallback(const QUrl& url)
{
    const QUrl expected(QString::fromLatin1(kLoginCallbackUrl));
    // Query and fragment are not compared, so addresses that differ only there are accepted.
    return url.scheme() == expected.scheme() && url.host() == expected.host()
        && (url.path().isEmpty() || url.path() == QLatin1String("/"));
}

bool LoginCallbackRelay::deliver(const QUrl& url)
{
    if (!isLoginCallback(url) || !_receiver)
        return false;
    _receiver(url);
    return true;
}

bool LoginCallbackRelay::isListening() const
{
    return _server && _server->isListening();
}

bool LoginCallbackRelay::start()
{
    if (isListening())
        return true;
    // The server and its handler are set up once; a start() after stop() reuses them, so
    // newConnection is not connected twice.
    if (!_server) {
        _server = new QLocalServer(this);
        // Only this user may connect.
        _server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = _server->nextPendingConnection()) {
                if (!peerIsThisUser(*s)) {
                    s->abort();
                    s->deleteLater();
                    continue;
                }
                QPointer<QLocalSocket> socket(s);
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QLocalSocket::readyRead, this, [this, socket] {
                    if (!socket)
                        return;
                    // Tested before looking for a newline, so a peer that never ends its line is
                    // cut off too: 8192 waiting bytes pass, 8193 abort.
                    if (socket->bytesAvailable() > kMaxCallbackBytes) {
                        socket->abort();
                        return;
                    }
                    // An address may arrive in pieces; the data stays buffered until a later
                    // readyRead completes the line.
                    if (!socket->canReadLine())
                        return;
                    const QUrl url(QString::fromUtf8(socket->readLine().trimmed()), QUrl::StrictMode);
                    // The line is already copied out. Disconnecting releases the sender, which
                    // waits for it in handToRunningInstance().
                    socket->disconnectFromServer();
                    deliver(url);
                });
            }
        });
    }
    const QString name = socketName();
    if (name.isEmpty())
        return false;
    if (!_server->listen(name)) {
        // Another running program of this user holds the socket: leave it there.
        QLocalSocket probe;
        // On Unix a socket file can outlive its process, so a failed listen() does not prove that
        // a program is running; a successful connection shows a live listener.
        probe.connectToServer(name);
        if (probe.waitForConnected(300)) {
            const bool ours = peerIsThisUser(probe);
            probe.abort();
            if (ours)
                return false;
        }
        // A socket left by a program that ended without closing it, a plain file, or a
        // listener that cannot be verified: not to be kept.
        QLocalServer::removeServer(name);
        if (!_server->listen(name))
            return false;
    }
    const QString program = QCoreApplication::applicationFilePath();
    if (!program.isEmpty() && !qEnvironmentVariableIsSet("QUILLORA_NO_DESKTOP_ENTRY")
        && QStandardPaths::isTestModeEnabled() == false)
        installDesktopEntry(program);
    return true;
}

void LoginCallbackRelay::stop()
{
    if (!isListening())
        return;
    // Read before close(), which clears the name.
    const QString name = _server->fullServerName();
    _server->close();
    QLocalServer::removeServer(name);
}

bool LoginCallbackRelay::takeLaunchArguments(const QStringList& arguments)
{
    if (handToRunningInstance(arguments))
        return true;
    // The result is ignored: even when listening fails, the arguments are delivered within this
    // process, and deliver() drops those that are not callbacks.
    start();
    for (const QString& a : arguments)
        deliver(QUrl(a, QUrl::StrictMode));
    return false;
}

bool LoginCallbackRelay::handToRunningInstance(const QStringList& arguments, int timeoutMs)
{
    // Only the first callback address is sent. Without one, the socket is never tried and the
    // result is false.
    for (const QString& a : arguments) {
        const QUrl url(a, QUrl::StrictMode);
        if (!isLoginCallback(url))
            continue;
        const QString name = socketName();
        if (name.isEmpty())
            return false;
        QLocalSocket socket;
        socket.connectToServer(name);
        if (!socket.waitForConnected(timeoutMs))
            return false;
        // The address may carry tokens: never to a listener of another user.
        if (!peerIsThisUser(socket)) {
            socket.abort();
            return false;
        }
        // The newline ends the message for the reader's canReadLine(); the encoded address holds
        // no raw newline of its own.
        socket.write(url.toEncoded() + '\n');
        socket.flush();
        socket.waitForBytesWritten(timeoutMs);
        socket.waitForDisconnected(timeoutMs);
        return true;
    }
    return false;
}

QString LoginCallbackRelay::desktopEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/applications/quillora-login-callback.desktop");
}

QString LoginCallbackRelay::desktopEntryText(const QString& program)
{
    // Exec quotes the program path; %u is the address the desktop opens.
    QString quoted = program;
    // Backslashes go first; otherwise those added before quotes would be doubled. With this order
    // a"b becomes a\"b.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    const QString scheme = QUrl(QString::fromLatin1(kLoginCallbackUrl)).scheme();
    // arg() fills only numbered markers, so %u stays for the desktop to replace.
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Quillora ERP\nNoDisplay=true\n"
                          "Exec=\"%1\" %u\nMimeType=x-scheme-handler/%2;\n")
        .arg(quoted, scheme);
}

bool LoginCallbackRelay::installDesktopEntry(const QString& program)
{
    const QString path = desktopEntryPath();
    const QString text = desktopEntryText(program);
    QFile existing(path);
    // An identical entry ends here without running xdg-mime again; a moved program changes the
    // Exec line and is written anew.
    if (existing.open(QIODevice::ReadOnly) && QString::fromUtf8(existing.readAll()) == text)
        return true;
    existing.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(text.toUtf8());
    f.close();
    // Make it the handler of the scheme; a desktop without xdg-mime keeps the entry.
    QProcess::startDetached(QStringLiteral("xdg-mime"),
        { QStringLiteral("default"), QFileInfo(path).fileName(),
            QStringLiteral("x-scheme-handler/") + QUrl(QString::fromLatin1(kLoginCallbackUrl)).scheme() });
    return true;
}

} // namespace app
