/*
 * Builds the password-reset sheet and runs its single request. A submit, from the button or the
 * field, goes through _send(), which checks the address and starts the coroutine sendReset(); the
 * callback there brings the outcome back into _busy, _error and _sent. _render() derives
 * visibility and button state from those three fields, so a change to them shows only after it
 * runs.
 */
#include "app/screens/auth/forgot_password_sheet.h"
#include "app/widgets/flat_looks.h"
#include "app/theme/area_colors.h"

#include "app/screens/auth/auth_gateway.h"
#include "app/screens/auth/auth_look.h"
#include "app/screens/auth/sign_in_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

namespace sl = app::signin_look;

// Both parameters are taken by value because the coroutine frame must own them across the
// suspension; references to locals of _send() would dangle once it returns.
QCoro::Task<void> sendReset(QString email, std::function<void(std::optional<QString>)> done)
{
    try {
        co_await gateway::sendPasswordReset(email);
        done(std::nullopt);
    } catch (const std::exception& e) {
        // A failure leaves through the same callback as success, so the caller can end its busy
        // state either way.
        done(failureText(e));
    }
}

} // namespace

ForgotPasswordSheet::ForgotPasswordSheet(const QString& initialEmail, QWidget* parent) : signin::SheetShell(parent)
{
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new AuthIconWidget(AuthIcon::Key, sl::accent, 20, this));
    auto* title = new QLabel(gateway::tr(QStringLiteral("Reset password")), this);
    styleSignInText(title, 700, sl::text, 17);
    head->addWidget(title, 1);
    body()->addLayout(head);
    body()->addSpacing(8);
    auto* line = new QLabel(gateway::tr(QStringLiteral("We'll email you a link to reset your password.")), this);
    line->setWordWrap(true);
    styleSignInText(line, 400, sl::muted, 13.5);
    body()->addWidget(line);
    body()->addSpacing(18);

    _confirmation = new QWidget(this);
    _confirmation->setObjectName(QStringLiteral("resetSent"));
    paintBox(_confirmation, colmera::withOpacity(sl::success, 26 / 255.0), colmera::withOpacity(sl::success, 89 / 255.0),
        12);
    auto* cl = new QHBoxLayout(_confirmation);
    cl->setContentsMargins(14, 14, 14, 14);
    cl->setSpacing(10);
    cl->addWidget(new AuthIconWidget(AuthIcon::CheckCircle, sl::success, 18, _confirmation));
    auto* sentText = new QLabel(gateway::tr(QStringLiteral("Reset link sent — check your inbox.")), _confirmation);
    sentText->setWordWrap(true);
    styleSignInText(sentText, 600, colmera::signInSentGreen.current(), 13);
    cl->addWidget(sentText, 1);
    body()->addWidget(_confirmation);

    _ctrl = new signin::FrostField(gateway::tr(QStringLiteral("Email address")), AuthIcon::Mail, false, this);
    _ctrl->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _ctrl->setText(initialEmail);
    _ctrl->setSubmitAction([this] { _send(); });
    body()->addWidget(_ctrl);
    _banner = new signin::StatusBanner(this);
    body()->addSpacing(12);
    body()->addWidget(_banner);
    body()->addSpacing(18);
    _button = new signin::HeroButton(gateway::tr(QStringLiteral("Send reset link")), this);
    body()->addWidget(_button);
    body()->addSpacing(12);
    _close = new signin::GhostButton(gateway::tr(QStringLiteral("Close")), this);
    body()->addWidget(_close);
    // Must stay last: it dereferences the widgets created above, and it hides the confirmation
    // while _sent is still false.
    _render();
}

void ForgotPasswordSheet::_render()
{
    _confirmation->setVisible(_sent);
    _ctrl->setVisible(!_sent);
    _button->setVisible(!_sent);
    _banner->setVisible(!_sent && !_error.isEmpty());
    if (!_error.isEmpty())
        _banner->show(false, _error);
    _button->setBusy(_busy);
    // While a request runs the button holds an empty action; the render after the answer puts
    // _send() back.
    _button->setAction(_busy ? std::function<void()>() : [this] { _send(); });
}

void ForgotPasswordSheet::_send()
{
    const QString email = _ctrl->text().trimmed();
    const std::optional<QString> problem = isPlausibleEmail(email)
        ? std::nullopt
        : std::optional<QString>(QStringLiteral("Enter a valid email address"));
    if (!authBeginSubmit(_busy, _error, problem, [this] { _render(); }))
        return;
    // The sheet may be destroyed before the answer comes. The QPointer is null then, and the
    // callback returns without touching it.
    QPointer<ForgotPasswordSheet> self(this);
    sendReset(email, [self](std::optional<QString> failure) {
        if (!self)
            return;
        if (authEndSubmit(self->_busy, self->_error, failure))
            self->_sent = true;
        // Runs for both outcomes, since a failure also has to show its message and release the
        // button.
        self->_render();
    });
}

void ForgotPasswordSheet::show(QWidget* anchor, const QString& initialEmail)
{
    auto* sheet = new ForgotPasswordSheet(initialEmail);
    signin::openSignInSheet(anchor, sheet, [sheet](std::function<void()> close) {
        // The close function exists only inside this callback, so the button is wired here; with
        // the sheet as context, the connection ends with it.
        QObject::connect(sheet->closeButton(), &QAbstractButton::clicked, sheet, close);
    });
}

} // namespace app
