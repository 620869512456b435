#pragma once

// The shift board: a week grid of day columns, Monday to Sunday (mirrored in Arabic),
// each listing its shifts. A shift is added with a day's "Add" chip or by dragging an
// employee chip onto a day; the arrows move a week at a time.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

class ShiftsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ShiftsScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const QDateTime& weekStart() const { return _weekStart; }
    const Rows& shifts() const { return _shifts; }
    const Rows& employees() const { return _employees; }
    QList<QDateTime> _weekDays() const;
    Rows _shiftsForDay(const QDateTime& day) const;
    // Moves the week by `weeks` (7 days each) and reloads.
    void moveWeek(int weeks);

    QCoro::Task<LoadOutcome> _load();
    // The add-shift sheet for the day, with the employee chosen when given (a drop).
    platform::ui::BottomSheet* _addShift(const QDateTime& day, const QString& employeeId = {});
    // Writes one shift; true when written.
    QCoro::Task<bool> _insert(QString employeeId, QDate day, QString type);

signals:
    void loaded();

private:
    void rebuild();

    bool _loading = true;
    QDateTime _weekStart;
    Rows _shifts, _employees;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
