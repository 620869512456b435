/*
 * Offers modal pickers for a date, a date range and a time, plus the look shared by calendars. The
 * pick functions run a dialog to its end and return its value, or nothing when it is cancelled.
 * Bounds are optional: an invalid date or time leaves that side open. Calendars built here are
 * dressed at once, while the filter from installCalendarDress() dresses a calendar again whenever
 * it is shown, which also picks up the current theme colours.
 */
#include "platform/ui/date_pickers.h"

#include "platform/ui/kit_colors.h"

#include <algorithm>

#include <QApplication>
#include <QCalendarWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QTableView>
#include <QTextCharFormat>
#include <QTimeEdit>

namespace platform::ui {

QDate clampDate(QDate d, QDate first, QDate last)
{
    // An invalid day sorts before valid ones, so it becomes the first day when that bound is set.
    // Should the bounds cross, the last day wins.
    if (first.isValid() && d < first)
        d = first;
    if (last.isValid() && d > last)
        d = last;
    return d;
}

std::pair<QDate, QDate> normalizeRange(QDate a, QDate b, QDate first, QDate last)
{
    // Clamped before the swap: 20 May to 10 May with a last day of 15 May gives 10 to 15 May. A
    // missing end makes a one-day range.
    a = clampDate(a, first, last);
    b = clampDate(b.isValid() ? b : a, first, last);
    if (b < a)
        std::swap(a, b);
    return {a, b};
}

void markWeekend(QCalendarWidget* c)
{
    // The toolkit marks Saturday and Sunday; here the weekend is Friday and Saturday, in the
    // accent (the toolkit's pure red reads under 4.5:1 on white and on the dark surface).
    QTextCharFormat weekend;
    weekend.setForeground(uiColors().primary);
    const QTextCharFormat weekday;
    // Sunday must be reset to lose the toolkit's mark.
    for (const Qt::DayOfWeek d : { Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Sunday })
        c->setWeekdayTextFormat(d, weekday);
    c->setWeekdayTextFormat(Qt::Friday, weekend);
    c->setWeekdayTextFormat(Qt::Saturday, weekend);
}

QLocale calendarLocale(const QLocale& interface)
{
    if (interface.language() != QLocale::Arabic)
        return interface;
    // Any Arabic locale becomes this one, whatever its country, since the country can change
    // digits, month names and the first day of the week.
    return QLocale(QLocale::Arabic, QLocale::UnitedArabEmirates);
}

void dressCalendar(QCalendarWidget* c)
{
    const QLocale locale = calendarLocale(QLocale());
    if (c->locale() != locale)
        c->setLocale(locale);
    c->setFirstDayOfWeek(locale.firstDayOfWeek());
    markWeekend(c);
    // The days of the months before and after are drawn in the view's disabled text colour.
    if (auto* view = c->findChild<QTableView*>()) {
        QPalette p = view->palette();
        p.setColor(QPalette::Disabled, QPalette::Text, uiColors().secondaryText);
        view->setPalette(p);
    }
    // Room for the longest day name in each of the seven columns.
    int widest = 0;
    const QFontMetrics m(c->font());
    for (int d = 1; d <= 7; ++d)
        widest = std::max(widest, m.horizontalAdvance(locale.dayName(d, QLocale::ShortFormat)));
    // Seven columns of the widest name plus 12: a name 30 wide asks for 294. A larger minimum
    // already set is kept.
    c->setMinimumWidth(std::max(c->minimumWidth(), 7 * (widest + 12)));
}

namespace {
class CalendarDress : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the application and sees its events, so the cheap type test comes
        // before the cast.
        if (event->type() == QEvent::Show)
            if (auto* c = qobject_cast<QCalendarWidget*>(watched))
                dressCalendar(c);
        return false;
    }
};
} // namespace

void installCalendarDress()
{
    static bool installed = false;
    // Without an application nothing is marked as installed, so a later call can still succeed.
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(new CalendarDress(qApp));
}

namespace {
void boundCalendar(QCalendarWidget* c, QDate first, QDate last)
{
    if (first.isValid())
        c->setMinimumDate(first);
    if (last.isValid())
        c->setMaximumDate(last);
    c->setGridVisible(false);
    c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    dressCalendar(c);
}
void wireOkCancel(ModalDialog* d, const QString& okLabel, const QString& cancelLabel)
{
    QObject::connect(d->addAction(cancelLabel), &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(d->addAction(okLabel, true), &QPushButton::clicked, d, &QDialog::accept);
}
} // namespace

DatePickerDialog::DatePickerDialog(QWidget* parent, QDate initial, QDate first, QDate last, const QString& title,
                                   const QString& okLabel, const QString& cancelLabel)
    : ModalDialog(parent, title)
{
    _calendar = new QCalendarWidget(this);
    boundCalendar(_calendar, first, last);
    // The bounds apply to the starting day too: with today as 10 June and a last day of 31 May, 31
    // May is selected.
    _calendar->setSelectedDate(clampDate(initial.isValid() ? initial : QDate::currentDate(), first, last));
    setContent(_calendar);
    wireOkCancel(this, okLabel, cancelLabel);
}

QDate DatePickerDialog::date() const { return _calendar->selectedDate(); }

DateRangePickerDialog::DateRangePickerDialog(QWidget* parent, QDate start, QDate end, QDate first, QDate last,
                                             const QString& title, const QString& okLabel,
                                             const QString& cancelLabel)
    : ModalDialog(parent, title), _first(first), _last(last)
{
    _calendar = new QCalendarWidget(this);
    boundCalendar(_calendar, first, last);
    std::tie(_start, _end) = normalizeRange(start.isValid() ? start : QDate::currentDate(), end, first, last);
    _calendar->setSelectedDate(_start);
    // clicked comes from the user's clicks only, so the selection set above does not begin a
    // range.
    connect(_calendar, &QCalendarWidget::clicked, this, &DateRangePickerDialog::clickDate);
    setContent(_calendar);
    wireOkCancel(this, okLabel, cancelLabel);
    paintRange();
}

void DateRangePickerDialog::clickDate(QDate d)
{
    d = clampDate(d, _first, _last);
    // The first click sets both ends, so OK after it gives one day; the second completes the range
    // in either order. 12 then 8 gives 8 to 12, and a third click on 20 starts over at 20.
    if (!_waitingForEnd) {
        _start = _end = d;
        _waitingForEnd = true;
    } else {
        std::tie(_start, _end) = normalizeRange(_start, d, _first, _last);
        _waitingForEnd = false;
    }
    paintRange();
}

void DateRangePickerDialog::paintRange()
{
    // A null date clears the formats of single days; without it the previous range would stay
    // tinted.
    _calendar->setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat inRange;
    // Faint enough that the weekend days' accent numbers read on it in both themes.
    QColor tint = uiColors().primary;
    tint.setAlphaF(0.10);
    inRange.setBackground(tint);
    for (QDate d = _start; d.isValid() && d <= _end; d = d.addDays(1))
        _calendar->setDateTextFormat(d, inRange);
}

TimePickerDialog::TimePickerDialog(QWidget* parent, QTime initial, QTime earliest, QTime latest,
                                   const QString& title, const QString& okLabel, const QString& cancelLabel)
    : ModalDialog(parent, title)
{
    _edit = new QTimeEdit(this);
    _edit->setDisplayFormat(QStringLiteral("hh:mm AP"));
    // The limits are set before the time, which the editor then holds within them: an earliest of
    // 10:00 turns the default 9:00 into 10:00.
    if (earliest.isValid() && latest.isValid())
        _edit->setTimeRange(earliest, latest);
    else if (earliest.isValid())
        _edit->setMinimumTime(earliest);
    else if (latest.isValid())
        _edit->setMaximumTime(latest);
    _edit->setTime(initial.isValid() ? initial : QTime(9, 0));
    setContent(_edit);
    wireOkCancel(this, okLabel, cancelLabel);
}

QTime TimePickerDialog::time() const { return _edit->time(); }

std::optional<QDate> pickDate(QWidget* parent, QDate initial, QDate first, QDate last, const QString& title,
                              const QString& okLabel, const QString& cancelLabel)
{
    DatePickerDialog d(parent, initial, first, last, title, okLabel, cancelLabel);
    // exec() waits in its own event loop; the result is read while the dialog still exists.
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.date();
}

std::optional<std::pair<QDate, QDate>> pickDateRange(QWidget* parent, QDate start, QDate end, QDate first,
                                                     QDate last, const QString& title, const QString& okLabel,
                                                     const QString& cancelLabel)
{
    DateRangePickerDialog d(parent, start, end, first, last, title, okLabel, cancelLabel);
    // Cancelling drops the days already clicked, as the range leaves only through the return
    // below.
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.range();
}

std::optional<QTime> pickTime(QWidget* parent, QTime initial, QTime earliest, QTime latest, const QString& title,
                              const QString& okLabel, const QString& cancelLabel)
{
    TimePickerDialog d(parent, initial, earliest, latest, title, okLabel, cancelLabel);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.time();
}

} // namespace platform::ui
