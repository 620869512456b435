#pragma once

// The way back from the browser. Google sign-in and password-reset links return to
// "app.quillora.erp://login-callback"; on Linux the desktop opens that address with a
// second start of the program. That start hands the address over a local socket to the
// running program, whose auth client finishes the sign-in (a PKCE code, or the tokens
// of an e-mail link), and then quits.
//
// The address may carry tokens, so it only ever goes to a program of the same user:
// the socket lives in the user's private runtime folder, and each side checks the
// user id of the other end (peer credentials) before anything is written or read.

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace app {

class LoginCallbackRelay : public QObject {
    Q_OBJECT
public:
    // The process-wide relay; it listens once started.
    static LoginCallbackRelay& instance();

    // Listens on the per-user socket (replacing a stale one) and writes the URL-scheme
    // handler entry on first start. True when listening.
    // Something else already listening there is left alone only when it is a program
    // of this user; a stale socket, a plain file or a listener that cannot be verified
    // is replaced.
    bool start();
    // Stops listening and removes the socket.
    void stop();
    bool isListening() const;
    // What receives an address that came back (the auth client by default).
    void setReceiver(std::function<void(const QUrl&)> receiver) { _receiver = std::move(receiver); }
    // Hands an address to the receiver when it is a login callback; false otherwise.
    bool deliver(const QUrl& url);

    // At start: a callback address among the arguments goes to the program already
    // running (true: this start has nothing more to do); otherwise this program listens
    // from now on and finishes any callback of its own arguments.
    bool takeLaunchArguments(const QStringList& arguments);

    // The folder of the socket: XDG_RUNTIME_DIR when it is a folder of this user with
    // mode 0700, else a 0700 folder of our own under the per-user config folder; empty
    // when neither can be had.
    static QString runtimeFolder();
    // The socket's path in that folder; empty when there is no private folder.
    static QString socketName();
    // Whether the other end of a connected local socket runs as this user.
    static bool peerIsThisUser(const QLocalSocket& socket);
    // Reads the user id at the other end of a connected socket descriptor (the peer
    // credentials); nothing when the system cannot tell. Tests replace it; an empty
    // function restores the system's.
    using PeerUidReader = std::function<std::optional<uint>(qintptr descriptor)>;
    static void setPeerUidReader(PeerUidReader reader);
    // Whether the address is a login callback.
    static bool isLoginCallback(const QUrl& url);
    // A second start: sends the callback address among the arguments to the running
    // program, once it is verified to run as this user. True when it was handed over
    // (the caller then exits).
    static bool handToRunningInstance(const QStringList& arguments, int timeoutMs = 2000);
    // The desktop entry that makes this program the handler of the scheme, in the
    // user's own applications folder; written when missing or pointing elsewhere.
    static QString desktopEntryPath();
    static QString desktopEntryText(const QString& program);
    static bool installDesktopEntry(const QString& program);

private:
    explicit LoginCallbackRelay(QObject* parent = nullptr);
    QLocalServer* _server = nullptr;
    std::function<void(const QUrl&)> _receiver;
};

} // namespace app
