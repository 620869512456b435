#include "platform/ui/system_dialog.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace platform::ui {

SystemDialogScope::SystemDialogScope()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    _sheet = app->styleSheet();
    if (_sheet.isEmpty())
        return;
    // The windows first, so none is drawn for a moment without the sheet.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isWindow())
            continue;
        _lent.append({ w, w->styleSheet() });
        // The window's own rules after the application's, as they came before.
        w->setStyleSheet(_sheet + w->styleSheet());
    }
    app->setStyleSheet(QString());
}

SystemDialogScope::~SystemDialogScope()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || _sheet.isEmpty())
        return;
    app->setStyleSheet(_sheet);
    for (const Lent& l : _lent)
        if (l.window)
            l.window->setStyleSheet(l.ownSheet);
}

void SystemDialogScope::placeOver(QWidget* dialog, QWidget* owner)
{
    dialog->setWindowModality(Qt::ApplicationModal);
    QWidget* window = owner ? owner->window() : nullptr;
    if (!window || !window->isVisible())
        return;
    dialog->adjustSize();
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(window->frameGeometry().center());
    if (const QScreen* screen = window->screen()) {
        const QRect area = screen->availableGeometry();
        frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
        frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
    }
    dialog->move(frame.topLeft());
}

} // namespace platform::ui
