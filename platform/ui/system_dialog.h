#pragma once

// System dialogs (print, file) keep the platform's own look: the application's style
// sheet is for its own widgets. While a SystemDialogScope lives, the sheet moves from
// the application onto each of the application's own windows (so they look the same),
// and a system dialog opened without a parent meets no style sheet at all. Leaving the
// scope gives the sheet back to the application and the windows their own sheets.

#include <QList>
#include <QPointer>
#include <QString>

class QWidget;

namespace platform::ui {

class SystemDialogScope {
public:
    SystemDialogScope();
    ~SystemDialogScope();
    SystemDialogScope(const SystemDialogScope&) = delete;
    SystemDialogScope& operator=(const SystemDialogScope&) = delete;

    // Places a parentless system dialog over the owner's window, modal to the
    // application (it has no parent to be modal to).
    static void placeOver(QWidget* dialog, QWidget* owner);

private:
    struct Lent {
        QPointer<QWidget> window;
        QString ownSheet;
    };
    QString _sheet;
    QList<Lent> _lent;
};

} // namespace platform::ui
