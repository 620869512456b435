#pragma once

// Today's table bookings of the selected branch with a count per status, the branch's
// walk-in waitlist, and the sheet that records one booking or one waitlist entry
// (asking first when the same table is booked within 90 minutes). Nothing is sent to
// the guest.

#include "app/utils/json.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class TextBlock;
}

namespace app {

// --- rules

// A wall-clock moment as the backend column keeps it: ISO-8601 without a zone.
QString reservationsWallText(const QDate& day, const QTime& time);
// Today's window from the device's local now: the calendar day's start and the next
// calendar day's start (so a day of 23 or 25 hours across a clock change is whole).
std::pair<QString, QString> reservationsDayWindow(const QDateTime& nowLocal);
// The bounds of the table-clash read: 90 minutes either side of the booked wall-clock
// time, both included; none when the text is not a date-time.
std::optional<std::pair<QString, QString>> reservationsClashBounds(const QString& reservedFor);
QString reservationsStatusLabel(const QString& status);
QColor reservationsStatusColor(const QString& status);
// Bookings whose status equals the key exactly.
int reservationsCountBy(const Rows& rows, const QString& status);
// "h:mm a" of the booked moment in device-local time; "--:--" when missing or unreadable.
QString reservationsFmtTime(const Json& value);
// A whole number typed in full, or none ("abc", "2.5", "1,2" and the empty text).
std::optional<qint64> reservationsWholeNumber(const QString& typed);

// --- the sheet

class ReservationSheet : public QWidget {
    Q_OBJECT
public:
    // Asks whether to book a table that has another booking nearby; true books anyway.
    using ClashPrompt = std::function<bool(QWidget* parent, const QString& table, const QString& otherGuest)>;
    static ClashPrompt& clashPrompt();

    ReservationSheet(
        std::optional<QString> branchId, std::function<void()> onSaved, QWidget* parent = nullptr);

    bool waitlistMode() const { return _waitlist; }
    void setWaitlistMode(bool on);
    void setTime(const QTime& t);
    QTime time() const { return _time; }
    bool saving() const { return _saving; }
    QString errorText() const;

    QCoro::Task<> _save();

signals:
    void saveFinished();

private:
    void refresh();
    void _pickTime();

    std::optional<QString> _branchId;
    std::function<void()> _onSaved;
    bool _waitlist = false;
    bool _saving = false;
    QTime _time;
    QLineEdit* _name = nullptr;
    QLineEdit* _phone = nullptr;
    QLineEdit* _party = nullptr;
    QLineEdit* _wait = nullptr;
    QLineEdit* _table = nullptr;
    QPlainTextEdit* _notes = nullptr;
    QWidget* _waitBox = nullptr;
    QWidget* _bookingBox = nullptr;
    QPushButton* _timeButton = nullptr;
    QPushButton* _modeBooking = nullptr;
    QPushButton* _modeWaitlist = nullptr;
    platform::ui::TextBlock* _title = nullptr;
    platform::ui::TextBlock* _error = nullptr;
    QPushButton* _saveButton = nullptr;
};

// --- the screen

class ReservationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReservationsScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }
    const Rows& bookings() const { return _bookings; }
    const Rows& waitlist() const { return _waitlist; }

    QCoro::Task<> _load();
    // The sheet inside its bottom sheet, or null without a branch.
    ReservationSheet* _openAddSheet();

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _summaryCard();
    QWidget* _sectionHeader(const QString& title, int count);
    QWidget* _reservationTile(const Json& row);
    QWidget* _waitlistTile(const Json& row);

    bool _loading = true;
    std::optional<QString> _error;
    Rows _bookings;
    Rows _waitlist;
    quint64 _generation = 0;
    // The branch the rows shown were read for.
    std::optional<QString> _loadedBranch;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QWidget* _fab = nullptr;
};

} // namespace app
