/*
 * Shows the company sign-up form and runs the chain of backend calls behind it. The button and the
 * password field both lead to _signup, which checks the input and starts a coroutine with copies
 * of the field texts. The coroutine reports once through a callback, with nothing on success or a
 * failure text. The fields _busy, _hidden and _error hold the screen's state, and _render carries
 * them over to the widgets, so it has to run after each change to them.
 */
#include "app/screens/auth/signup_screen.h"

#include "app/navigation/screen_registry.h"
#include "app/screens/auth/auth_gateway.h"
#include "app/screens/auth/auth_look.h"
#include "app/screens/auth/sign_in_components.h"
#include "app/screens/auth/sign_in_rules.h"
#include "app/utils/values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <stdexcept>

namespace app {

namespace {

namespace sl = app::signin_look;

// Registers, signs in, creates the tenant, its owner membership and the profile.
QCoro::Task<void> runSignup(QString restaurant, QString email, QString password,
                            std::function<void(std::optional<QString>)> done)
{
    // The parameters are taken by value because the coroutine outlives the call that starts it;
    // references to the caller's temporaries would dangle after the first suspension. Every
    // std::exception thrown by a step skips the remaining steps and ends in the callback below.
    try {
        const QString userId = co_await gateway::signUp(email, password);
        if (userId.isEmpty())
            throw std::runtime_error("Signup failed");
        // The new account is signed in before the first row is written, with the same e-mail and
        // password it was registered with.
        co_await gateway::signInWithPassword(email, password);
        Json tenant = Json::object();
        tenant["name"] = restaurant.toStdString();
        tenant["country"] = "EG";
        tenant["currency"] = "EGP";
        // The answer of this insert is needed for the tenant's id, which the membership and the
        // profile both refer to; the membership insert further down ignores its answer.
        const Json created = co_await gateway::insertRow(QStringLiteral("tenants"), tenant, true);
        // Accepts a list of rows or a single record: [{"id": "t1"}] gives its first element,
        // {"id": "t1"} is used as it is. The reference points into `created`, which must stay
        // alive while it is read.
        const Json& first = created.is_array() && !created.empty() ? created.front() : created;
        const QString tenantId = rowText(first, "id");
        if (tenantId.isEmpty())
            throw std::runtime_error("Signup failed");
        Json member = Json::object();
        member["tenant_id"] = tenantId.toStdString();
        member["user_id"] = userId.toStdString();
        member["role"] = "owner";
        co_await gateway::insertRow(QStringLiteral("tenant_users"), member, false);
        // The profile is keyed by the user id and takes the restaurant's name, as the form asks
        // for no personal name.
        Json profile = Json::object();
        profile["id"] = userId.toStdString();
        profile["name"] = restaurant.toStdString();
        profile["role"] = "owner";
        profile["tenant_id"] = tenantId.toStdString();
        co_await gateway::upsertRow(QStringLiteral("profiles"), profile);
        // Success is reported only after the last write, so the screen never announces a
        // half-built workspace as created.
        done(std::nullopt);
    } catch (const std::exception& e) {
        done(QString::fromUtf8(e.what()));
    }
}

} // namespace

// Builds the form from top to bottom and ends with _render, which needs the password field, eye,
// banner and button to exist already. The stretches of 1 above and 2 below split the spare height:
// of 300 spare pixels, 100 go above the form and 200 below.
SignupScreen::SignupScreen(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    auto* back = new signin::IconButton(AuthIcon::Back, sl::text, 22, this);
    back->setAccessibleName(QStringLiteral("Back"));
    connect(back, &QAbstractButton::clicked, this, [this] { gateway::pop(this); });
    outer->addWidget(back, 0, Qt::AlignLeading);
    auto* holder = new QWidget;
    outer->addWidget(authClearScroll(this, holder), 1);
    auto* centre = new QHBoxLayout(holder);
    auto* column = new QWidget(holder);
    column->setMaximumWidth(440);
    centre->addWidget(column);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(12, 0, 12, 24);
    col->setSpacing(0);
    col->addStretch(1);
    auto* title = new QLabel(gateway::tr(QStringLiteral("Create your workspace")), column);
    styleSignInText(title, 800, sl::text, 28, -0.6);
    title->setWordWrap(true);
    col->addWidget(title);
    col->addSpacing(24);
    // The hints read in English in both languages.
    _restaurant = new signin::FrostField(gateway::tr(QStringLiteral("Restaurant name")), AuthIcon::Restaurant, false, column);
    col->addWidget(_restaurant);
    col->addSpacing(10);
    _email = new signin::FrostField(gateway::tr(QStringLiteral("Email address")), AuthIcon::Mail, false, column);
    _email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    col->addWidget(_email);
    col->addSpacing(10);
    _password = new signin::FrostField(gateway::tr(QStringLiteral("Password")), AuthIcon::Lock, true, column);
    _eye = new signin::IconButton(AuthIcon::Eye, sl::muted, 20, _password);
    connect(_eye, &QAbstractButton::clicked, this, [this] { togglePasswordHidden(); });
    _password->setTrailing(_eye);
    _password->setSubmitAction([this] { _signup(); });
    col->addWidget(_password);
    col->addSpacing(12);
    _banner = new signin::StatusBanner(column);
    col->addWidget(_banner);
    col->addSpacing(16);
    _create = new signin::HeroButton(gateway::tr(QStringLiteral("Create Workspace")), column);
    col->addWidget(_create);
    col->addStretch(2);
    _render();
}

void SignupScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), sl::background);
}

void SignupScreen::togglePasswordHidden()
{
    _hidden = !_hidden;
    _render();
}

// Brings the widgets in line with the state and changes none of it, so calling it again is
// harmless.
void SignupScreen::_render()
{
    _password->setObscure(_hidden);
    // An open eye while the text is hidden, a crossed eye while it shows.
    _eye->setIcon(_hidden ? AuthIcon::Eye : AuthIcon::EyeOff);
    _banner->setVisible(!_error.isEmpty());
    if (!_error.isEmpty())
        _banner->show(false, _error);
    _create->setBusy(_busy);
    // The action is taken away while a sign-up runs, so a press on the button cannot start another
    // one; the next render after the run puts it back.
    if (_busy)
        _create->setAction({});
    else
        _create->setAction([this] { _signup(); });
}

void SignupScreen::_signup()
{
    // When this returns false nothing is sent. It receives the busy flag, the error text and the
    // input check's message, plus the render call to show the outcome.
    if (!authBeginSubmit(_busy, _error, signupInputError(_restaurant->text(), _email->text(), _password->text()),
            [this] { _render(); }))
        return;
    // The user can go back while the calls are still running. QPointer turns null once the screen
    // is destroyed, and the callback then leaves without touching it.
    QPointer<SignupScreen> self(this);
    // The password goes exactly as typed: the set-password screen counts its spaces.
    runSignup(_restaurant->text().trimmed(), _email->text().trimmed(), _password->text(),
              [self](std::optional<QString> failure) {
                  if (!self)
                      return;
                  const bool done = authEndSubmit(self->_busy, self->_error, failure);
                  // Rendered on both outcomes, so a failure shows its banner and the button works
                  // again.
                  self->_render();
                  if (!done)
                      return;
                  // Emitted before the pop, so that listeners hear of the new workspace while the
                  // screen is still in place.
                  emit self->created();
                  gateway::pop(self);
              });
}

QUILLORA_REGISTER_SCREEN(SignupScreen)

} // namespace app
