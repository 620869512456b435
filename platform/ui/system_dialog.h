#pragma once

// System dialogs (print, file) keep the platform's own look: the application's style
// sheet is for its own widgets. While a SystemDialogScope lives, the sheet moves from
// the application onto each of the application's own windows (so they look the same),
// and a system dialog opened without a parent meets no style sheet at all. Leaving the
// scope gives the sheet back to the application and the windows their own sheets.
//
// In a right-to-left interface the plain style misdraws two things in those dialogs, so
// every window the scope sees shown (the dialog, its overwrite question, its properties)
// is fitted first (fitRightToLeft): a button with an icon draws its text against the far
// edge, cut by the frame ("ألغِ", "اطبع"), and a shortcut letter underlined inside an
// Arabic word breaks the word's joined letters and runs it under the field beside it
// ("ال&ملفّ الخرج:"). Fitted, the buttons show their words alone and no underline is
// drawn (the shortcut keys still work).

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
    // Fits a system window and all its widgets for a right-to-left interface (above);
    // nothing in a left-to-right one.
    static void fitRightToLeft(QWidget* window);

private:
    struct Lent {
        QPointer<QWidget> window;
        QString ownSheet;
    };
    QString _sheet;
    QList<Lent> _lent;
    QObject* _watch = nullptr;
};

} // namespace platform::ui
