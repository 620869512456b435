#include "platform/ui/system_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QWidget>

namespace platform::ui {

namespace {

// The plain style without shortcut underlines.
class NoUnderlineStyle : public QProxyStyle {
public:
    explicit NoUnderlineStyle(QStyle* base)
        : QProxyStyle(base)
    {
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* answer) const override
    {
        if (hint == SH_UnderlineShortcut)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
    // A combo box turned left to right (a path) draws its text left to right too: the
    // painter otherwise keeps the interface's direction and puts a leading "/" last.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override
    {
        if (element != CE_ComboBoxLabel || !widget || widget->layoutDirection() != Qt::LeftToRight) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const Qt::LayoutDirection was = painter->layoutDirection();
        painter->setLayoutDirection(Qt::LeftToRight);
        QProxyStyle::drawControl(element, option, painter, widget);
        painter->setLayoutDirection(was);
    }
};

QStyle* rightToLeftStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new NoUnderlineStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

// Fits each system window as it shows. The application's own windows carry the style
// sheet while the scope lives; a system window has none.
class ShownWindows : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w->styleSheet().isEmpty())
                SystemDialogScope::fitRightToLeft(w);
        }
        return false;
    }
};

} // namespace

SystemDialogScope::SystemDialogScope()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    _watch = new ShownWindows(app);
    app->installEventFilter(_watch);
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
    delete _watch;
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
        frame.moveLeft(
            std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
        frame.moveTop(
            std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
    }
    dialog->move(frame.topLeft());
}

void SystemDialogScope::fitRightToLeft(QWidget* window)
{
    if (!window || window->layoutDirection() != Qt::RightToLeft)
        return;
    QStyle* plain = rightToLeftStyle();
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (w->style() != plain)
            w->setStyle(plain);
        if (auto* button = qobject_cast<QPushButton*>(w); button && !button->text().isEmpty())
            button->setIcon(QIcon());
    }
}

} // namespace platform::ui
