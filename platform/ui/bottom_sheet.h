#pragma once

#include "platform/ui/overlay.h"

#include <QScrollArea>
#include <QVariant>

class QToolButton;
class QVBoxLayout;

namespace platform::ui {

// A modal sheet along the bottom of its overlay host, over a dimmed barrier, drawn
// inside the host (see OverlayDialog). Its panel holds one content widget and is as
// tall as the content, up to a fraction of the host's height. A tap on the barrier,
// Escape or the back action closes it with no value; a choice closes it through
// finishWith(value). When the panel leaves no barrier worth tapping, a close button
// shows in its top end corner.
class BottomSheet : public OverlayDialog {
    Q_OBJECT
public:
    explicit BottomSheet(QWidget* parent, qreal maxHeightFraction = 0.9);

    // Below this much barrier above the panel, the sheet counts as filling the host.
    static constexpr int kFullBarrier = 56;

    void setContent(QWidget* content);
    QWidget* content() const { return _content; }
    QWidget* panel() const { return _panel; }
    // The panel's ground: the theme's surface unless set, so that the theme's words
    // read on it in both themes.
    void setPanelColor(const QColor& c);
    QColor panelColor() const { return _panelColor; }
    void setTopRadius(qreal r);
    void setMaxHeightFraction(qreal f);
    qreal maxHeightFraction() const { return _maxFraction; }

    // Closes the sheet with a value (accepted).
    void finishWith(const QVariant& value);
    // The value the sheet closed with; invalid when it was dismissed.
    QVariant value() const { return _value; }

    // The panel's height for the current host height.
    virtual int panelHeight() const;
    // True when the panel takes (nearly) all of the host's height.
    bool fillsHost() const;
    // The close button of a sheet that fills its host (hidden otherwise). A sheet whose
    // content carries a close action of its own may turn it off.
    QToolButton* closeButton() const { return _closeButton; }
    void setCloseButtonAllowed(bool on);

protected:
    QWidget* body() const override { return _panel; }
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void layoutPanel();
    void changeEvent(QEvent* e) override;

    QWidget* _panel;
    QVBoxLayout* _panelLayout;
    QToolButton* _closeButton;
    bool _closeAllowed = true;
    // Callers replace (and delete) the content themselves: guarded.
    QPointer<QWidget> _content;
    QColor _panelColor;
    qreal _topRadius = 22;
    qreal _maxFraction;
    QVariant _value;

private:
    // The close button in the installed colours: the ink's cross on a faint disc.
    void _paintCloseButton();
};

// A bottom sheet whose height is a fraction of the host, changed by dragging its
// handle between a smallest and a largest fraction; dragging it well below the smallest
// closes it.
class DraggableSheet : public BottomSheet {
    Q_OBJECT
public:
    DraggableSheet(QWidget* parent, qreal initialFraction, qreal minFraction, qreal maxFraction);

    qreal heightFraction() const { return _fraction; }
    // Sets the fraction, held within the smallest and largest.
    void setHeightFraction(qreal f);
    qreal minFraction() const { return _min; }
    // How far below the smallest fraction a drag must end to close the sheet.
    static constexpr qreal kCloseBelow = 0.12;
    QWidget* handle() const { return _handle; }
    int panelHeight() const override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* _handle;
    qreal _fraction;
    qreal _min;
    int _dragStartY = -1;
    qreal _dragStartFraction = 0;
};

// The scrolling part of a sheet: as tall as its content wants (so the sheet fits its
// content), scrolling once the sheet reaches its height limit. Transparent, no frame,
// no sideways scrolling.
class SheetScrollBody : public QScrollArea {
    Q_OBJECT
public:
    explicit SheetScrollBody(QWidget* content, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
};

} // namespace platform::ui
