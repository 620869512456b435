#pragma once

// What the two week views of shifts share: the week rules (Monday start, date texts,
// day labels, the shifts of a day), the shift colours, and the pieces of the week
// grids: employee chips that can be dragged and day cells that take a dropped chip
// or a tap. Also the pill and accent button the time and leave screens use.

#include "app/utils/json.h"

#include <QColor>
#include <QDateTime>
#include <QFrame>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;

namespace app {

// The moment minus (weekday - 1) whole days, Monday being 1; the time of day kept.
QDateTime scheduleWeekStart(const QDateTime& moment);
// The first ten characters of the moment's ISO-8601 text ("yyyy-MM-dd").
QString scheduleDateText(const QDateTime& moment);
// "Mon 3": the short English weekday and the day of the month.
QString scheduleDayLabel(const QDateTime& moment);
// The short English weekday alone.
QString scheduleWeekdayName(const QDateTime& moment);
// The shifts whose `date` equals the day's date text exactly, in order.
Rows scheduleShiftsForDay(const Rows& shifts, const QDateTime& day);
// The number of shifts whose `date` text begins with the day's date text.
int scheduleCountForDay(const Rows& shifts, const QDateTime& day);
// A shift row's type, "Morning" when it has none.
QString scheduleShiftType(const Json& shift);
// The shift board's colours and the schedule's colours of a shift type.
QColor shiftBoardColor(const QString& type);
QColor scheduleShiftColor(const QString& type);

// A small rounded label in `color` on a 10 % tint of it.
QLabel* schedulePill(const QString& text, const QColor& color, QWidget* parent);
// A filled accent button (white text).
QPushButton* scheduleAccentButton(const QString& text, QWidget* parent, const QColor& color = {});
// The extended "+ label" action at the end of a screen, in the accent colour.
QWidget* scheduleFab(
    const QString& label, const QString& objectName, QWidget* parent, std::function<void()> onTap);

// The mime type a dragged employee chip carries (the employee id as UTF-8).
QString scheduleEmployeeMime();

// An employee's name that can be dragged onto a day cell.
class ScheduleEmployeeChip : public QFrame {
    Q_OBJECT
public:
    ScheduleEmployeeChip(const QString& employeeId, const QString& name, QWidget* parent = nullptr);
    const QString& employeeId() const { return _id; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    QString _id;
    QPoint _pressAt;
};

// A day of a week grid: takes a dropped employee chip and calls `onDrop` with its id.
class ScheduleDayCell : public QFrame {
    Q_OBJECT
public:
    ScheduleDayCell(const QDate& day, QWidget* parent = nullptr);
    const QDate& day() const { return _day; }
    std::function<void(const QString& employeeId)> onDrop;
    // A tap on the cell (not on a child button).
    std::function<void()> onTap;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void setHot(bool on);
    QDate _day;
};

// A list row that can be swiped away from the end edge towards the start (right to left
// in English, left to right in Arabic) over a red ground; a completed swipe calls onSwiped.
class ScheduleSwipeRow : public QWidget {
    Q_OBJECT
public:
    ScheduleSwipeRow(QWidget* content, QWidget* parent = nullptr);
    std::function<void()> onSwiped;
    // Completes the swipe as a finished gesture would.
    void swipe();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // The offset along the swipe, positive towards the start edge.
    void place(int travel);
    QWidget* _content;
    QWidget* _ground;
    int _pressX = 0;
    int _travel = 0;
    bool _pressed = false;
};

} // namespace app
