#pragma once

#include <QColor>
#include <QDialog>
#include <QPointer>

namespace platform::ui {

// The widget that holds the overlays (sheets, dialogs, snack bars) of everything inside
// it: the nearest ancestor of `w` (or `w` itself) marked as an overlay host; else, the
// marked root directly inside the window of `w`, or that window. Null for null.
QWidget* overlayHost(const QWidget* w);
// Marks `root` as the overlay host of the widgets inside it: the application's root
// widget, so overlays follow its theme, font and direction and fill it exactly.
void markOverlayHost(QWidget* root);

// The dialog that holds `w`: the nearest QDialog among `w` and its ancestors, or null.
QDialog* enclosingDialog(const QWidget* w);

// Gives `w` and what it holds the colours of a light surface (ink text on the surface
// colour): sheets and dialogs keep their light look under a dark theme.
void useSurfacePalette(QWidget* w);

// A modal layer drawn inside its host widget (see overlayHost) rather than in a window
// of its own, so it looks the same on every desktop, with or without a compositor, and
// in off-screen grabs. It covers the host and follows its size, paints a barrier colour
// over what lies below and keeps keyboard focus and shortcuts to itself while shown.
// Escape and the back action (Alt+Left, the Back key, the mouse back button) close it
// with no value; so does a tap on the barrier outside its body when the barrier is
// dismissible. It is a QDialog in every other respect: open(), exec(), done(),
// finished() and the rest behave as for any dialog.
// Without a host (no anchor) it falls back to a plain window of its own.
class OverlayDialog : public QDialog {
    Q_OBJECT
public:
    explicit OverlayDialog(QWidget* anchor);

    // The widget the overlay is drawn in; null when it is a window of its own.
    QWidget* host() const { return _host; }

    void setBarrierColor(const QColor& c);
    QColor barrierColor() const { return _barrier; }
    void setBarrierDismissible(bool on) { _barrierDismissible = on; }
    bool barrierDismissible() const { return _barrierDismissible; }

protected:
    // The part that a tap does not dismiss (the sheet's panel, the dialog's card); null
    // when all of the overlay is body.
    virtual QWidget* body() const { return nullptr; }

    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    void fitHost();

    QPointer<QWidget> _host;
    QPointer<QWidget> _returnFocus;
    QColor _barrier;
    bool _barrierDismissible = true;
};

} // namespace platform::ui
