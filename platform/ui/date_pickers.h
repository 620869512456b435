#pragma once

#include "platform/ui/modal_dialog.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <optional>
#include <utility>

class QCalendarWidget;
class QTimeEdit;

namespace platform::ui {

// `d` held within [first, last] (an invalid bound is no bound).
QDate clampDate(QDate d, QDate first, QDate last);
// A range with its ends in order and each within the bounds.
std::pair<QDate, QDate> normalizeRange(QDate a, QDate b, QDate first, QDate last);

// Marks Friday and Saturday, the Egyptian weekend, as the calendar's weekend days (the
// pickers below do this for their calendars).
void markWeekend(QCalendarWidget* calendar);

// The locale a calendar of the interface reads in: for Arabic, the Egyptian month and day
// names and week (Saturday first) with the Latin digits every other figure of the program
// is written in (the Emirates' Arabic locale: the same names, Latin digits); else
// `interface` itself.
QLocale calendarLocale(const QLocale& interface);

// Dresses a calendar for the interface: the names of the interface language (the default
// locale, which follows it), Friday and Saturday as the weekend in the accent, the days of
// the neighbouring months in the secondary text colour, all from the installed colours so
// they read at 4.5:1 in both themes, and wide enough for the whole day names.
void dressCalendar(QCalendarWidget* calendar);
// Dresses every calendar of the application as it is shown: the pickers' and the popups of
// date fields alike (once; later calls do nothing).
void installCalendarDress();

// Picks one day between two bounds.
class DatePickerDialog : public ModalDialog {
    Q_OBJECT
public:
    DatePickerDialog(QWidget* parent, QDate initial, QDate first, QDate last, const QString& title,
                     const QString& okLabel, const QString& cancelLabel);
    QDate date() const;
    QCalendarWidget* calendar() const { return _calendar; }

private:
    QCalendarWidget* _calendar;
};

// Picks a range of days: the first click sets the start, the second the end.
class DateRangePickerDialog : public ModalDialog {
    Q_OBJECT
public:
    DateRangePickerDialog(QWidget* parent, QDate start, QDate end, QDate first, QDate last, const QString& title,
                          const QString& okLabel, const QString& cancelLabel);
    std::pair<QDate, QDate> range() const { return {_start, _end}; }
    // What a click on `d` does to the range (public so the rule can be driven directly).
    void clickDate(QDate d);
    QCalendarWidget* calendar() const { return _calendar; }

private:
    void paintRange();
    QCalendarWidget* _calendar;
    QDate _start, _end, _first, _last;
    bool _waitingForEnd = false;
};

// Picks a time of day between two bounds.
class TimePickerDialog : public ModalDialog {
    Q_OBJECT
public:
    TimePickerDialog(QWidget* parent, QTime initial, QTime earliest, QTime latest, const QString& title,
                     const QString& okLabel, const QString& cancelLabel);
    QTime time() const;
    QTimeEdit* editor() const { return _edit; }

private:
    QTimeEdit* _edit;
};

// Modal calls: the choice, or nothing when the dialog was cancelled.
std::optional<QDate> pickDate(QWidget* parent, QDate initial, QDate first, QDate last, const QString& title,
                              const QString& okLabel, const QString& cancelLabel);
std::optional<std::pair<QDate, QDate>> pickDateRange(QWidget* parent, QDate start, QDate end, QDate first,
                                                     QDate last, const QString& title, const QString& okLabel,
                                                     const QString& cancelLabel);
std::optional<QTime> pickTime(QWidget* parent, QTime initial, QTime earliest, QTime latest, const QString& title,
                              const QString& okLabel, const QString& cancelLabel);

} // namespace platform::ui
