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

namespace app {

namespace {

constexpr qint64 kMaxCallbackBytes = 8192;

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

LoginCallbackRelay::LoginCallbackRelay(QObject* parent) : QObject(parent)
{
    _receiver = [](const QUrl& url) { relayFinish(url); };
}

QString LoginCallbackRelay::socketName()
{
    return QStringLiteral("quillora-login-callback-") + qEnvironmentVariable("USER", QStringLiteral("user"));
}

bool LoginCallbackRelay::isLoginCallback(const QUrl& url)
{
    const QUrl expected(QString::fromLatin1(kLoginCallbackUrl));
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
    if (!_server) {
        _server = new QLocalServer(this);
        // Only this user may connect.
        _server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = _server->nextPendingConnection()) {
                QPointer<QLocalSocket> socket(s);
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QLocalSocket::readyRead, this, [this, socket] {
                    if (!socket)
                        return;
                    if (socket->bytesAvailable() > kMaxCallbackBytes) {
                        socket->abort();
                        return;
                    }
                    if (!socket->canReadLine())
                        return;
                    const QUrl url(QString::fromUtf8(socket->readLine().trimmed()), QUrl::StrictMode);
                    socket->disconnectFromServer();
                    deliver(url);
                });
            }
        });
    }
    if (!_server->listen(socketName())) {
        // Another running program holds the socket: leave it there.
        QLocalSocket probe;
        probe.connectToServer(socketName());
        if (probe.waitForConnected(300)) {
            probe.disconnectFromServer();
            return false;
        }
        // A socket left by a program that ended without closing it.
        QLocalServer::removeServer(socketName());
        if (!_server->listen(socketName()))
            return false;
    }
    const QString program = QCoreApplication::applicationFilePath();
    if (!program.isEmpty() && !qEnvironmentVariableIsSet("QUILLORA_NO_DESKTOP_ENTRY")
        && QStandardPaths::isTestModeEnabled() == false)
        installDesktopEntry(program);
    return true;
}

bool LoginCallbackRelay::takeLaunchArguments(const QStringList& arguments)
{
    if (handToRunningInstance(arguments))
        return true;
    start();
    for (const QString& a : arguments)
        deliver(QUrl(a, QUrl::StrictMode));
    return false;
}

bool LoginCallbackRelay::handToRunningInstance(const QStringList& arguments, int timeoutMs)
{
    for (const QString& a : arguments) {
        const QUrl url(a, QUrl::StrictMode);
        if (!isLoginCallback(url))
            continue;
        QLocalSocket socket;
        socket.connectToServer(socketName());
        if (!socket.waitForConnected(timeoutMs))
            return false;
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
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    const QString scheme = QUrl(QString::fromLatin1(kLoginCallbackUrl)).scheme();
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Quillora ERP\nNoDisplay=true\n"
                          "Exec=\"%1\" %u\nMimeType=x-scheme-handler/%2;\n")
        .arg(quoted, scheme);
}

bool LoginCallbackRelay::installDesktopEntry(const QString& program)
{
    const QString path = desktopEntryPath();
    const QString text = desktopEntryText(program);
    QFile existing(path);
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
                            {QStringLiteral("default"), QFileInfo(path).fileName(),
                             QStringLiteral("x-scheme-handler/") + QUrl(QString::fromLatin1(kLoginCallbackUrl)).scheme()});
    return true;
}

} // namespace app
