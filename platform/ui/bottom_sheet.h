#pragma once

#include <QDialog>
#include <QScrollArea>
#include <QVariant>

class QVBoxLayout;

namespace platform::ui {

// A modal sheet that rises from the bottom of its window over a dimmed barrier. Its
// panel holds one content widget and is as tall as the content, up to a fraction of the
// window's height. A tap on the barrier, Escape or the back action closes it with no
// value; a choice closes it through finishWith(value).
class BottomSheet : public QDialog {
    Q_OBJECT
public:
    explicit BottomSheet(QWidget* parent, qreal maxHeightFraction = 0.9);

    void setContent(QWidget* content);
    QWidget* content() const { return _content; }
    QWidget* panel() const { return _panel; }
    void setPanelColor(const QColor& c);
    void setTopRadius(qreal r);
    void setMaxHeightFraction(qreal f);
    qreal maxHeightFraction() const { return _maxFraction; }

    // Closes the sheet with a value (accepted).
    void finishWith(const QVariant& value);
    // The value the sheet closed with; invalid when it was dismissed.
    QVariant value() const { return _value; }

    // The panel's height for the current window height.
    virtual int panelHeight() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void layoutPanel();

    QWidget* _panel;
    QVBoxLayout* _panelLayout;
    QWidget* _content = nullptr;
    QColor _panelColor = Qt::white;
    qreal _topRadius = 22;
    qreal _maxFraction;
    QVariant _value;
};

// A bottom sheet whose height is a fraction of the window, changed by dragging its
// handle between a smallest and a largest fraction.
class DraggableSheet : public BottomSheet {
    Q_OBJECT
public:
    DraggableSheet(QWidget* parent, qreal initialFraction, qreal minFraction, qreal maxFraction);

    qreal heightFraction() const { return _fraction; }
    // Sets the fraction, held within the smallest and largest.
    void setHeightFraction(qreal f);
    qreal minFraction() const { return _min; }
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
