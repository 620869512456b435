#pragma once

// The weekly schedule: a strip of the seven days (Monday first, mirrored in Arabic) with
// their shift counts, the week's shifts in one list, and a sheet that schedules a shift
// for any employee, asking before a second shift on the same date. An employee chip
// dragged onto a day, or a tap on a day, opens the sheet for that day.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <qcorotask.h>

class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

class ScheduleScreen : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    QDateTime _weekStart() const;
    const Rows& shifts() const { return _shifts; }
    const Rows& employees() const { return _employees; }
    void moveWeek(int weeks);

    QCoro::Task<LoadOutcome> _load();
    // The sheet, with its date (today when none) and employee preset when given.
    platform::ui::BottomSheet* _addShift(const QDate& date = {}, const QString& employeeId = {});
    // The sheet's "Schedule": the duplicate check, the question, the insert. True when written.
    QCoro::Task<bool> _schedule(
        QString employeeId, QDate date, QString type, QPointer<platform::ui::BottomSheet> sheet);

    // Asks whether to add a second shift on the date (a dialog unless replaced).
    std::function<bool(QWidget*)> askDuplicate;

signals:
    void loaded();

private:
    void rebuild();

    bool _loading = true;
    bool _scheduling = false;
    QDateTime _anchor;
    Rows _shifts, _employees;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
