#pragma once

// Employment contracts with their dates: those ending within 30 days or already ended are
// flagged (worked out from the end date each time), and new contracts are added.

#include "app/screens/hr/hr_kit.h"
#include "app/utils/json.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcorotask.h>

class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

const QStringList& kContractTypes();
// The end date as a local date; none when missing or unreadable.
std::optional<QDate> contractEndDate(const Json& row);
// Whole days from `now` to the end date's local midnight, truncated toward zero.
int contractDaysLeft(const QDate& end, const QDateTime& now);
QColor contractStatusColor(const QString& status, const std::optional<QDate>& end, const QDateTime& now);
// The warning line ("⚠ Expires in 3 days", "⚠ Expired 45 days ago"), empty when none.
QString contractWarning(const std::optional<QDate>& end, const QDateTime& now);
// The picker ranges: from 1 January 2020 to the first day of the year `yearsAhead` past the
// business year.
QDate contractPickerLast(int yearsAhead);

struct ContractDraft {
    QString employeeId;
    QString type = QStringLiteral("Full Time");
    QDate start;
    QDate end;
    QString notes;
};
// The inserted row; none when the end is not later than the start.
std::optional<Json> contractRow(const ContractDraft& draft);

class ContractsScreen : public HrCaseScreen {
    Q_OBJECT
public:
    explicit ContractsScreen(QWidget* parent = nullptr);

    QCoro::Task<LoadOutcome> _load() override;
    platform::ui::BottomSheet* _addContract();
    QCoro::Task<bool> _save(ContractDraft draft, QPointer<platform::ui::BottomSheet> sheet);

private:
    void rebuild() override;

    bool _saving = false;
};

} // namespace app
