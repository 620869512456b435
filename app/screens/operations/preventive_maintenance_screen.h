#pragma once

// The tenant's recurring maintenance tasks: due state and counts, add and edit with a
// checklist of steps, pause, delete, mark done (moves the due date on and logs the
// service on the asset) and turn a task into a work order.

#include "app/utils/json.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include <qcorotask.h>

class QVBoxLayout;
class QPushButton;

namespace app {

struct PreventiveCounts {
    int overdue = 0;
    int dueSoon = 0;
    int active = 0;
};

// A schedule is active unless `is_active` is false.
bool preventiveIsActive(const Json& row);
// Overdue (due before today), due within 0..7 days, and active, over active schedules.
PreventiveCounts preventiveCounts(const Rows& schedules, const QDate& today);
// The steps of a stored checklist: a record's "text", any other entry's text form.
QStringList preventiveStepsOf(const Json& checklist);
// The record a save sends; `next_due` only for a new schedule.
Json preventiveRecord(const QString& taskName, const QString& description, const QString& safety,
    const QString& equipmentId, const QString& branchId, int frequency, const QString& priority,
    bool requirePhotos, bool active, const QStringList& steps, bool isNew, const QDate& today);
// The work order a schedule makes.
Json preventiveWorkOrder(const Json& schedule, const QString& userId, const QString& userEmail);

class PreventiveMaintenanceScreen : public QWidget {
    Q_OBJECT
public:
    explicit PreventiveMaintenanceScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& schedules() const { return _schedules; }
    const Rows& equipment() const { return _equipment; }

    QCoro::Task<> _load();
    QWidget* _editSchedule(const Json& row);
    // Validates and writes the sheet's values; true when saved (the sheet closes).
    QCoro::Task<bool> _save(Json row, Json values, QPointer<QWidget> sheet);
    QCoro::Task<> _deleteRow(Json row);
    QCoro::Task<> _generateWorkOrder(Json row);
    QCoro::Task<> _markDone(Json row);

signals:
    void loaded();
    void actionFinished();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuild();
    QWidget* _card(const Json& row);

    bool _loading = true;
    bool _busy = false;
    Rows _schedules;
    Rows _equipment;
    Rows _branches;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QPushButton* _fab = nullptr;
};

} // namespace app
