#pragma once

// The way back from the browser. Google sign-in and password-reset links return to
// "app.quillora.erp://login-callback"; on Linux the desktop opens that address with a
// second start of the program. That start hands the address over a local socket to the
// running program, whose auth client finishes the sign-in (PKCE code and state, or the
// tokens of an e-mail link), and then quits.

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>

class QLocalServer;

namespace app {

class LoginCallbackRelay : public QObject {
    Q_OBJECT
public:
    // The process-wide relay; it listens once started.
    static LoginCallbackRelay& instance();

    // Listens on the per-user socket (replacing a stale one) and writes the URL-scheme
    // handler entry on first start. True when listening.
    bool start();
    bool isListening() const;
    // What receives an address that came back (the auth client by default).
    void setReceiver(std::function<void(const QUrl&)> receiver) { _receiver = std::move(receiver); }
    // Hands an address to the receiver when it is a login callback; false otherwise.
    bool deliver(const QUrl& url);

    // At start: a callback address among the arguments goes to the program already
    // running (true: this start has nothing more to do); otherwise this program listens
    // from now on and finishes any callback of its own arguments.
    bool takeLaunchArguments(const QStringList& arguments);

    // The socket name, per user.
    static QString socketName();
    // Whether the address is a login callback.
    static bool isLoginCallback(const QUrl& url);
    // A second start: sends the callback address among the arguments to the running
    // program. True when it was handed over (the caller then exits).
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
