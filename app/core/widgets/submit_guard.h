#pragma once

// The one busy state of a form's submit button. While a write runs the button is
// disabled and shows its busy word ("…" unless the form names one); when the guard goes
// out of scope (the write done, refused or thrown) the button takes its label back and
// is enabled again. A form that closes on success may keep the button disabled. The
// guard holds the button weakly: a screen closed during the write is not touched.
//
//     const SubmitGuard busy(_save);
//     co_await ... the write ...;

#include <QPointer>
#include <QString>

class QAbstractButton;

namespace app {

class SubmitGuard {
public:
    explicit SubmitGuard(QAbstractButton* button, const QString& busyText = QStringLiteral("…"));
    ~SubmitGuard();
    SubmitGuard(const SubmitGuard&) = delete;
    SubmitGuard& operator=(const SubmitGuard&) = delete;

    // Leaves the button disabled when the guard goes (a form that is done with it).
    void keepDisabled() const { _keepDisabled = true; }

    // Whether a guard holds this button now: a second submit while the first runs is
    // turned away by the caller.
    static bool busy(const QAbstractButton* button);

private:
    QPointer<QAbstractButton> _button;
    QString _label;
    mutable bool _keepDisabled = false;
};

} // namespace app
