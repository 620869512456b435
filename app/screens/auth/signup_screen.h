#pragma once

// Creating a company with its first owner account in one form: the account is
// registered and signed in, the tenant created, the account made its owner and the
// owner's profile written. The first branch is set up at the first sign-in.

#include <QWidget>

class QLabel;

namespace app {

namespace signin {
class FrostField;
class HeroButton;
class IconButton;
class StatusBanner;
}

class SignupScreen : public QWidget {
    Q_OBJECT
public:
    explicit SignupScreen(QWidget* parent = nullptr);

    void _signup();

    signin::FrostField* restaurantField() const { return _restaurant; }
    signin::FrostField* emailField() const { return _email; }
    signin::FrostField* passwordField() const { return _password; }
    QString error() const { return _error; }
    bool busy() const { return _busy; }
    bool passwordHidden() const { return _hidden; }
    void togglePasswordHidden();

signals:
    // The account, tenant, membership and profile are in place.
    void created();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void _render();

    signin::FrostField* _restaurant;
    signin::FrostField* _email;
    signin::FrostField* _password;
    signin::IconButton* _eye;
    signin::StatusBanner* _banner;
    signin::HeroButton* _create;
    bool _busy = false;
    bool _hidden = true;
    QString _error;
};

} // namespace app
