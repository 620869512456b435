#pragma once

// Disciplinary cases: reported with an employee, a type and a description (the CCTV
// review files cases here too), filtered by status, and resolved or escalated once.

#include "app/screens/hr/hr_kit.h"
#include "app/utils/json.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

const QStringList& kMisconductTypes();
const QStringList& kMisconductFilters();
// The cases under a filter: all for "All", else those whose stored status equals the
// filter in lower case.
Rows misconductFiltered(const Rows& rows, const QString& filter);
// Cases whose stored status is exactly "pending".
int misconductPendingCount(const Rows& rows);
QColor misconductStatusColor(const QString& status);

class MisconductScreen : public HrCaseScreen {
    Q_OBJECT
public:
    explicit MisconductScreen(QWidget* parent = nullptr);

    QCoro::Task<LoadOutcome> _load() override;
    // Moves a case still in the status the user saw; false when it was not written.
    QCoro::Task<bool> _updateStatus(Json row, QString status);
    platform::ui::BottomSheet* _addMisconduct();
    QCoro::Task<bool> _submit(
        QString employeeId, QString type, QString description, QPointer<platform::ui::BottomSheet> sheet);

private:
    void rebuild() override;

};

} // namespace app
