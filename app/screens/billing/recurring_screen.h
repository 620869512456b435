#pragma once

// Recurring billing: the tenant's schedules (a name, an amount, monthly or quarterly, a
// next run date and a status) and the monthly recurring revenue of the active ones;
// new schedules are added from a sheet.

#include "app/utils/json.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;
class QPushButton;

namespace app {

// Active: the status lower-cased is "active", or there is none.
bool recurringIsActive(const Json& schedule);
// The monthly value of the active schedules: a "quarterly" amount (exact case) counts a
// third, every other cadence in full.
double recurringMrr(const Rows& schedules);
int recurringActiveCount(const Rows& schedules);
// "#,##0" in English.
QString recurringMoney(double value);
// The date picker's limits for a local date: 1 January of last year to 1 January five
// years ahead.
QPair<QDate, QDate> recurringDateLimits(const QDate& today);

// What the create sheet would insert, or the reason it refuses: the name and date
// trimmed and present, the amount a plain number ("1,500" refused).
struct RecurringDraft {
    std::optional<Json> row;
};
RecurringDraft recurringRowOf(const QString& name, const QString& amount, const QString& date,
    const QString& cadence, const std::optional<QString>& branchId);

class RecurringScreen : public QWidget {
    Q_OBJECT
public:
    explicit RecurringScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& schedules() const { return _schedules; }

    QCoro::Task<> _load();
    // The create sheet; returns it for tests.
    QWidget* _openCreateSheet();

signals:
    void loaded();
    void savedSchedule(bool ok);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void _rebuild();
    // Inserts the schedule with `button` busy; a saved one closes the sheet.
    QCoro::Task<> _save(QPointer<QWidget> sheet, QPushButton* button, Json row);

    bool _loading = true;
    Rows _schedules;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QPushButton* _fab = nullptr;
};

} // namespace app
