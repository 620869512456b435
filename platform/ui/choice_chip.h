#pragma once

#include <QAbstractButton>
#include <QColor>

namespace platform::ui {

// A pill-shaped choice: white with a line outline, filled with the selection colour
// when checked. Checkable; put several in a QButtonGroup for a single choice.
class ChoiceChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit ChoiceChip(const QString& label, QWidget* parent = nullptr);
    void setSelectedColor(const QColor& c);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor _selected;
};

// A row of segments of which exactly one is current; a tap on a segment selects it and
// emits currentChanged, also when it already was the current one (activated).
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& options = {}, QWidget* parent = nullptr);
    void setOptions(const QStringList& options);
    QStringList options() const { return _options; }
    // -1 selects none.
    void setCurrentIndex(int i);
    int currentIndex() const { return _current; }
    QSize sizeHint() const override;

signals:
    void currentChanged(int index);
    void activated(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QRectF segmentRect(int i) const;
    QStringList _options;
    int _current = -1;
};

// A list row with a title, an optional subtitle and a switch at its end; the whole row
// toggles the switch.
class SwitchTile : public QAbstractButton {
    Q_OBJECT
public:
    SwitchTile(const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QString subtitle() const { return _subtitle; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString _subtitle;
};

} // namespace platform::ui
