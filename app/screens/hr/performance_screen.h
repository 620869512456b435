#pragma once

// Performance reviews: the tenant's 50 most recent reviews with their average rating,
// and the "Add Review" dialog that records a new one.

#include "app/screens/hr/hr_kit.h"
#include "app/utils/json.h"

#include <QColor>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

class QDialog;
class QVBoxLayout;

namespace app {

// "Q1 2026": the quarter of the date and its year.
QString performanceQuarterOf(const QDate& date);
// The mean of the rows' ratings (a missing one counts 0); 0 for no rows.
double performanceAverage(const Rows& rows);
// Green from 4, amber from 3, red below.
QColor performanceRatingColor(double rating);
// "Avg rating: 3.8 / 5".
QString performanceSubtitle(const Rows& rows);

struct PerformanceDraft {
    QString employeeId;
    QString quarter;
    double rating = 3.0;
    QString notes;
};

class PerformanceScreen : public HrRegisterScreen {
    Q_OBJECT
public:
    explicit PerformanceScreen(QWidget* parent = nullptr);

    bool saving() const { return _saving; }
    QCoro::Task<LoadOutcome> _load() override;
    // Loads the employee choices and opens the dialog (returned once shown).
    QCoro::Task<QDialog*> _add();
    // The dialog's save; true when stored. No employee: nothing happens. A second call
    // while one is being stored does nothing.
    QCoro::Task<bool> _save(PerformanceDraft draft, QPointer<QDialog> dialog);

private:
    void rebuild() override;
    QDialog* _openDialog(const Rows& employees);
    // A refresh reads again only once something was read.
    void refresh() override;

    bool _saving = false;
};

} // namespace app
