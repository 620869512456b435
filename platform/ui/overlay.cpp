/*
 * Finds the widget that overlays are drawn in and runs a QDialog as a child covering it. The
 * constructor picks the host and fits the dialog to it, and an event filter on the host keeps the
 * two the same size. On show the dialog remembers which widget had the focus and takes it; on hide
 * it gives it back. Back keys, the mouse back button and barrier taps go through reject(). Without
 * a host, showing, hiding and Tab are left to QDialog.
 */
#include "platform/ui/overlay.h"

#include "platform/ui/kit_colors.h"
#include "platform/ui/snack_bar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace platform::ui {

namespace {
const char* const kOverlayHostProperty = "quillora_overlayHost";

bool isMarkedHost(const QObject* o)
{
    return o->property(kOverlayHostProperty).toBool();
}
} // namespace

QWidget* overlayHost(const QWidget* w)
{
    // The walk stops at the first window, so a marked widget beyond that window is never picked.
    // Marks are looked for on the way up first, then among the window's direct children.
    for (const QWidget* cur = w; cur; cur = cur->parentWidget()) {
        if (isMarkedHost(cur))
            return const_cast<QWidget*>(cur);
        if (cur->isWindow()) {
            // Called with the window itself: the root it holds is the host.
            for (QWidget* child : cur->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (isMarkedHost(child))
                    return child;
            return const_cast<QWidget*>(cur);
        }
    }
    return nullptr;
}

void markOverlayHost(QWidget* root)
{
    if (root)
        root->setProperty(kOverlayHostProperty, true);
}

QDialog* enclosingDialog(const QWidget* w)
{
    for (const QWidget* cur = w; cur; cur = cur->parentWidget()) {
        if (auto* d = qobject_cast<const QDialog*>(cur))
            return const_cast<QDialog*>(d);
    }
    return nullptr;
}

void useSurfacePalette(QWidget* w)
{
    const UiColors& c = uiColors();
    QPalette pal = w->palette();
    for (QPalette::ColorGroup g : { QPalette::Active, QPalette::Inactive }) {
        pal.setColor(g, QPalette::Window, c.surface);
        pal.setColor(g, QPalette::Base, c.surface);
        pal.setColor(g, QPalette::WindowText, c.ink);
        pal.setColor(g, QPalette::Text, c.ink);
        pal.setColor(g, QPalette::ButtonText, c.ink);
        pal.setColor(g, QPalette::PlaceholderText, c.mutedText);
    }
    pal.setColor(QPalette::Disabled, QPalette::WindowText, c.mutedText);
    pal.setColor(QPalette::Disabled, QPalette::Text, c.mutedText);
    w->setPalette(pal);
}

// The base class gets the host as its parent, so parentWidget() already names it when _host is
// set. It is null when the anchor is null.
OverlayDialog::OverlayDialog(QWidget* anchor)
    : QDialog(overlayHost(anchor))
    , _host(parentWidget())
    , _barrier(uiColors().scrim)
{
    setModal(true);
    setFocusPolicy(Qt::StrongFocus);
    if (_host) {
        // A child drawn inside the host, not a window of its own.
        setWindowFlags(Qt::Widget);
        fitHost();
        _host->installEventFilter(this);
    } else {
        resize(420, 700);
    }
}

void OverlayDialog::setBarrierColor(const QColor& c)
{
    _barrier = c;
    update();
}

void OverlayDialog::fitHost()
{
    if (_host)
        setGeometry(_host->rect());
}

bool OverlayDialog::eventFilter(QObject* o, QEvent* e)
{
    // The host already has its new size when it is sent the resize event, so its rect() is current
    // here.
    if (o == _host && e->type() == QEvent::Resize)
        fitHost();
    return QDialog::eventFilter(o, e);
}

bool OverlayDialog::event(QEvent* e)
{
    // Modal: no shortcut of the widgets below fires while the overlay has the focus;
    // the keys come here (and to the focused child) instead.
    if (_host && e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    return QDialog::event(e);
}

void OverlayDialog::showEvent(QShowEvent* e)
{
    if (!_host) {
        QDialog::showEvent(e);
        return;
    }
    // QDialog::showEvent would place a child at a window position; the host's rect is
    // the place.
    QWidget::showEvent(e);
    fitHost();
    raise();
    // A snack bar stays readable above whatever opens after it.
    if (SnackBar* snack = SnackBar::current(_host))
        snack->raise();
    // While the application is inactive no widget has the focus, but the window still remembers
    // which of its widgets would get it.
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        focused = _host->window()->focusWidget();
    if (focused && focused != this && !isAncestorOf(focused))
        _returnFocus = focused;
    setFocus(Qt::PopupFocusReason);
}

void OverlayDialog::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    if (!_host)
        return;
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        focused = _host->window()->focusWidget();
    // Focus that has already moved to a widget outside the overlay is left there, for instance
    // when a handler opened something else.
    if (focused && focused != this && !isAncestorOf(focused))
        return;
    if (_returnFocus && _returnFocus->isVisible())
        _returnFocus->setFocus(Qt::PopupFocusReason);
    else
        _host->setFocus(Qt::PopupFocusReason);
}

void OverlayDialog::keyPressEvent(QKeyEvent* e)
{
    // Arrow keys may carry the keypad flag, so it is masked out; Ctrl+Alt+Left does not count as
    // back. Escape is left to QDialog.
    const bool back = e->key() == Qt::Key_Back
        || (e->key() == Qt::Key_Left && (e->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier);
    if (back) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void OverlayDialog::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::BackButton) {
        reject();
        return;
    }
    // Without a body no tap dismisses. Otherwise the point is moved into the body's coordinates: a
    // body at x 100 and a tap at x 80 give -20, which is outside its rect.
    QWidget* b = body();
    if (e->button() == Qt::LeftButton && _barrierDismissible && b
        && !b->rect().contains(b->mapFrom(this, e->position().toPoint()))) {
        reject();
        return;
    }
    QDialog::mousePressEvent(e);
}

void OverlayDialog::paintEvent(QPaintEvent* e)
{
    if (_barrier.alpha() == 0) {
        QDialog::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.fillRect(rect(), _barrier);
}

bool OverlayDialog::focusNextPrevChild(bool next)
{
    if (!_host || !isVisible())
        return QDialog::focusNextPrevChild(next);
    // Tab cycles through the overlay's own widgets only.
    QWidget* start = QApplication::focusWidget();
    if (!start || (start != this && !isAncestorOf(start)))
        start = this;
    // Walks the focus chain, passing over widgets outside the overlay. The starting widget is
    // tested last, so a lone field keeps the focus; if nothing fits, the focus stays where it is
    // and the result is false.
    QWidget* w = start;
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w != this && isAncestorOf(w) && w->isVisible() && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (w && w != start);
    return false;
}

} // namespace platform::ui
