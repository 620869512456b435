/*
 * Asks for a new password twice, stores it through the auth gateway and then hands over to a
 * callback that decides where to go next. The fields, the eye button, the save button and the
 * error line are driven by three values, _shown, _busy and _error, which _render copies onto them.
 * A save runs from _save through the coroutine runSetPassword and back into a lambda that first
 * checks whether the screen still exists. The factory at the end builds the screen for the
 * registry and gives it a callback that either pops it or replaces it by the shell.
 */
#include "app/screens/auth/set_password_screen.h"

#include "app/navigation/screen_registry.h"
#include "app/screens/auth/auth_gateway.h"
#include "app/screens/auth/auth_look.h"
#include "app/screens/auth/paper_components.h"
#include "app/screens/auth/sign_in_components.h"
#include "app/screens/auth/sign_in_rules.h"
#include "app/utils/values.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

QCoro::Task<void> runSetPassword(QPointer<SetPasswordScreen> self, QString password,
                                 std::function<void(std::optional<QString>)> finish)
{
    try {
        co_await gateway::updatePassword(password);
        // The pending mark is cleared only after the update has gone through. When the update
        // throws, this line is skipped and the mark stays.
        gateway::clearPendingSetPassword();
        finish(std::nullopt);
    } catch (const std::exception& e) {
        finish(failureText(e));
    }
}

} // namespace

SetPasswordScreen::SetPasswordScreen(std::function<void()> onDone, QWidget* parent)
    : QWidget(parent), _onDone(std::move(onDone))
{
    paper::paintPaper(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    // The page fills itself with the Window colour, which it inherits from the palette that
    // paintPaper put on the screen, while the viewport behind it does not fill at all.
    page->setAutoFillBackground(true);
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(24, 40, 24, 40);
    auto* column = new QWidget(page);
    column->setMaximumWidth(420);
    centre->addWidget(column);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addStretch(1);

    col->addWidget(new paper::IconTile(AuthIcon::Lock, paper_look::accent(), column), 0, Qt::AlignHCenter);
    col->addSpacing(20);
    col->addWidget(paper::title(gateway::tr(QStringLiteral("Set your password")), column));
    col->addSpacing(8);
    const QString email = gateway::sessionEmail();
    // Without an e-mail in the session the general sentence is used, so the line does not end in a
    // bare "for".
    _line = paper::sub(email.isEmpty()
                           ? gateway::tr(QStringLiteral("Choose a password for your account."))
                           : gateway::tr(QStringLiteral("Choose a password for")) + QLatin1Char(' ') + email,
                       column);
    col->addWidget(_line);
    col->addSpacing(24);

    _new = paper::field(gateway::tr(QStringLiteral("New password")), AuthIcon::Lock, column, true);
    // This one button serves both fields: toggleShown flips _shown, and _render applies it to the
    // new and the repeated password alike.
    _eye = new signin::IconButton(AuthIcon::Eye, paper_look::secondary(), 20, _new);
    _new->setTrailing(_eye);
    connect(_eye, &QAbstractButton::clicked, this, [this] { toggleShown(); });
    col->addWidget(_new);
    col->addSpacing(8);
    _repeat = paper::field(gateway::tr(QStringLiteral("Repeat password")), AuthIcon::Lock, column, true);
    // Submitting from the repeat field does the same as the button; the first field gets no such
    // action, since the repetition is still to be typed.
    _repeat->setSubmitAction([this] { _save(); });
    col->addWidget(_repeat);
    col->addSpacing(10);

    _errorLabel = new QLabel(column);
    _errorLabel->setTextFormat(Qt::PlainText);
    _errorLabel->setWordWrap(true);
    _errorLabel->setFont(paperFont(600, 13));
    QPalette pal = _errorLabel->palette();
    pal.setColor(QPalette::WindowText, paper_look::red());
    _errorLabel->setPalette(pal);
    col->addWidget(_errorLabel);
    col->addSpacing(12);

    _button = new paper::PrimaryButton(gateway::tr(QStringLiteral("Save and continue")), column);
    connect(_button, &QAbstractButton::clicked, this, [this] { _save(); });
    col->addWidget(_button);
    col->addStretch(1);
    // Comes last because _render uses both fields, the eye, the button and the error line without
    // a null check.
    _render();
}

void SetPasswordScreen::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Only the first show moves the focus, so a later hide and show leaves the cursor where the
    // person had it.
    if (!_focused) {
        _focused = true;
        // The zero timer waits until the event loop runs again, when the show has been handled.
        // With the edit as its context object the call is dropped if the edit is destroyed before
        // that.
        QTimer::singleShot(0, _new->edit(), [edit = _new->edit()] { edit->setFocus(Qt::OtherFocusReason); });
    }
}

void SetPasswordScreen::toggleShown()
{
    _shown = !_shown;
    _render();
}

void SetPasswordScreen::_render()
{
    _new->setObscure(!_shown);
    _repeat->setObscure(!_shown);
    // The crossed-out eye while the text shows, the open eye while it is hidden.
    _eye->setIcon(_shown ? AuthIcon::EyeOff : AuthIcon::Eye);
    _eye->setAccessibleName(_shown ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    // The fields are locked while a save runs, so the text on the screen stays the one that was
    // sent.
    _new->setEnabled(!_busy);
    _repeat->setEnabled(!_busy);
    _button->setBusy(_busy);
    _errorLabel->setText(_error);
    _errorLabel->setVisible(!_error.isEmpty());
}

void SetPasswordScreen::_save()
{
    // The password is used exactly as typed, without trimming, because spaces can be part of it.
    const QString password = _new->text();
    if (!authBeginSubmit(_busy, _error, newPasswordError(password, _repeat->text()), [this] { _render(); }))
        return;
    QPointer<SetPasswordScreen> self(this);
    // The task is not awaited; the outcome arrives in the lambda, which may run after the screen
    // has been closed, hence the QPointer.
    runSetPassword(self, password, [self](std::optional<QString> failure) {
        if (!self)
            return;
        const bool done = authEndSubmit(self->_busy, self->_error, failure);
        // Rendered before _onDone, because that callback may remove the screen; nothing touches
        // self after it. A failure ends here, with the error shown and the form ready for another
        // try.
        self->_render();
        if (done && self->_onDone)
            self->_onDone();
    });
}

namespace {

// Opened by the recovery listener ("popOnDone": closes again once saved) or by the
// launch routing (the shell takes its place).
const bool registeredSetPassword = ScreenRegistry::instance().add(
    QStringLiteral("SetPasswordScreen"), [](const Json& args) -> QWidget* {
        // Built without a callback first, because the callback needs a pointer to the finished
        // screen. It is a QPointer, as the lambda is kept by the screen itself and must not act on
        // it once it is gone.
        auto* screen = new SetPasswordScreen({});
        QPointer<SetPasswordScreen> self(screen);
        const bool popOnDone = rowFlag(args, "popOnDone");
        screen->setOnDone([self, popOnDone] {
            if (!self)
                return;
            if (popOnDone)
                gateway::pop(self);
            else
                gateway::replace(self, gateway::makeShell());
        });
        return screen;
    });

} // namespace

} // namespace app
