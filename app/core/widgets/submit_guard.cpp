/*
 * Disables a button for the guard's lifetime and marks it with a dynamic property, which is how
 * the static busy check recognises it without reaching the guard.
 */
#include "app/core/widgets/submit_guard.h"

#include <QAbstractButton>
#include <QVariant>

namespace app {

namespace {
constexpr const char* kBusy = "quilloraSubmitBusy";
}

SubmitGuard::SubmitGuard(QAbstractButton* button, const QString& busyText)
    : _button(button)
{
    if (!button)
        return;
    _label = button->text();
    button->setProperty(kBusy, true);
    button->setEnabled(false);
    if (!busyText.isNull())
        button->setText(busyText);
}

SubmitGuard::~SubmitGuard()
{
    if (!_button)
        return;
    // An invalid QVariant removes the dynamic property, so busy reads false again.
    _button->setProperty(kBusy, QVariant());
    _button->setText(_label);
    _button->setEnabled(!_keepDisabled);
}

bool SubmitGuard::busy(const QAbstractButton* button)
{
    return button && button->property(kBusy).toBool();
}

} // namespace app
