#pragma once

// The sheet that asks the auth service to e-mail a password-reset link. The link
// returns through the auth redirect address; the recovery event then opens the
// set-password screen.

#include "app/screens/auth/sign_in_components.h"

class QLabel;
class QWidget;

namespace app {

class ForgotPasswordSheet : public signin::SheetShell {
    Q_OBJECT
public:
    explicit ForgotPasswordSheet(const QString& initialEmail, QWidget* parent = nullptr);

    void _send();

    bool busy() const { return _busy; }
    bool sent() const { return _sent; }
    QString error() const { return _error; }
    signin::FrostField* emailField() const { return _ctrl; }
    signin::GhostButton* closeButton() const { return _close; }

    // Opens the sheet over the window of `anchor`.
    static void show(QWidget* anchor, const QString& initialEmail);

private:
    void _render();

    signin::FrostField* _ctrl;
    signin::StatusBanner* _banner;
    signin::HeroButton* _button;
    QWidget* _confirmation;
    signin::GhostButton* _close;
    bool _busy = false;
    bool _sent = false;
    QString _error;
};

} // namespace app
