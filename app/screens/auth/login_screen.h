#pragma once

// The screen of a person without an auth session: sign-in by e-mail and password or
// with Google, the remembered e-mail, the password-reset sheet, and the other ways in
// (join a company, create a workspace, the staff portal, the demo). After a sign-in it
// loads the session bootstrap, applies the permissions and replaces itself by the
// shell or the first-branch onboarding. Opening it always leaves demo mode.

#include "app/screens/auth/sign_in_rules.h"
#include "app/utils/json.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcorotask.h>

class QBoxLayout;
class QLabel;
class QVariantAnimation;

namespace app {

namespace signin {
class FrostField;
class GhostButton;
class GoogleButton;
class HeroButton;
class IconButton;
class Pill;
class RememberMe;
class Reveal;
class StatusBanner;
} // namespace signin

// The preference holding the e-mail of the last remembered password sign-in.
inline constexpr const char* kRememberedEmailKey = "login_remembered_email";

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(const std::optional<QString>& companyCode = std::nullopt, QWidget* parent = nullptr);
    ~LoginScreen() override;

    void _signIn();
    // The common end of every sign-in; throws what the banner shows.
    QCoro::Task<void> _finishSignIn(std::optional<QString> rememberEmail);
    void _signInWithGoogle();
    void _awaitOAuthReturn();
    // Runs `work` with the form busy: the message cleared and the form drawn busy first, a
    // failure said on the form, and the form drawn again once it ends (while it stands).
    void _runBusy(std::function<QCoro::Task<void>(QPointer<LoginScreen>)> work);
    void _biometricTap();
    void _enterDemo();
    void _showForgotPassword();
    void _showWorkspaceSheet();

    // State, for tests and pictures.
    bool busy() const { return _busy; }
    bool success() const { return _success; }
    bool offline() const { return _offline; }
    // The banner's message in the current language (empty when there is none).
    QString error() const;
    // The banner says that no backend is set up.
    bool noBackend() const { return _noBackend; }
    bool remember() const { return _remember; }
    bool biometricAvailable() const { return _biometricAvailable; }
    bool isWide() const { return _wide; }
    bool waitingForOAuth() const { return bool(_oauth); }
    signin::FrostField* emailField() const { return _email; }
    signin::FrostField* passwordField() const { return _password; }
    signin::RememberMe* rememberBox() const { return _rememberBox; }
    signin::HeroButton* signInButton() const { return _signInButton; }
    signin::StatusBanner* banner() const { return _banner; }
    signin::Pill* languagePill() const { return _languagePill; }
    QLabel* titleLabel() const { return _title; }
    // What the screen will open after a finished sign-in (for tests: instead of the
    // shell and onboarding).
    using Opener = std::function<void(
        LoginScreen* from, bool onboardingCompleted, const QString& tenantId, const QString& tenantName)>;
    void setFinishOpener(Opener opener) { _opener = std::move(opener); }

signals:
    // A sign-in has finished and the next screen is about to open.
    void signedIn(bool onboardingCompleted);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void _loadRememberedEmail();
    void _checkBiometric();
    void _applyLayout();
    void _retranslate();
    void _render();
    void _setFailure(const std::exception& e);
    void _setMessage(const SignInMessage& message, bool noBackend = false);
    // Shows where to set up a backend when none is configured; true when it did.
    bool _refuseWithoutBackend();
    void _setEntrance(qreal t);
    QWidget* _topBar();
    QWidget* _headline();
    QWidget* _formCard();
    QWidget* _footer();
    QWidget* _features();

    std::optional<QString> _companyCode;
    bool _busy = false;
    bool _success = false;
    bool _obscure = true;
    bool _remember = false;
    bool _offline = false;
    bool _noBackend = false;
    bool _biometricAvailable = false;
    bool _entranceStarted = false;
    bool _opened = false;
    bool _wide = false;
    bool _layoutApplied = false;
    SignInMessage _message;
    QMetaObject::Connection _oauth;
    Opener _opener;

    QVariantAnimation* _entrance;
    QList<std::function<void()>> _texts;
    QBoxLayout* _row;
    QBoxLayout* _centre;
    QWidget* _leftColumn;
    QWidget* _lockup;
    QWidget* _aurora = nullptr; // the animated background, below every other child
    QLabel* _title;
    QLabel* _subtitle;
    QWidget* _featureBox;
    signin::Reveal* _topReveal;
    signin::Reveal* _leftReveal;
    signin::Reveal* _cardReveal;
    signin::Reveal* _footerReveal;
    signin::Pill* _languagePill;
    signin::Pill* _workspacePill;
    signin::FrostField* _email;
    signin::FrostField* _password;
    signin::IconButton* _eye;
    signin::RememberMe* _rememberBox;
    signin::StatusBanner* _banner;
    signin::HeroButton* _signInButton;
    signin::Pill* _biometricPill;
    signin::GoogleButton* _google;
    QWidget* _demoButton;
};

} // namespace app
