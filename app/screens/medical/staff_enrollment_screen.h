#pragma once

// Which employee is insured under which medical policy, from when to when: the list
// newest start first with a dot for cover still running, a sheet to add one, and
// deletion after a question.

#include "app/screens/medical/medical_kit.h"
#include "app/utils/json.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <memory>

#include <qcorotask.h>

class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

// What the enrollment sheet holds while it is open.
struct MedicalEnrollmentDraft {
    QString employeeId;
    QString policyId;
    QDate start;
    std::optional<QDate> end;
};
// The row the sheet inserts; none while an employee or a policy is missing.
std::optional<Json> medicalEnrollmentRow(const MedicalEnrollmentDraft& d);

class StaffEnrollmentScreen : public MedicalListScreen {
    Q_OBJECT
public:
    explicit StaffEnrollmentScreen(QWidget* parent = nullptr);

    const Rows& rows() const { return _rows; }
    const Rows& employees() const { return _employees; }
    const Rows& policies() const { return _policies; }
    bool _isActive(const Json& row) const;

    QCoro::Task<> _load();
    platform::ui::BottomSheet* _newEnrollment();
    // The sheet's state, for the sheet open now (tests set it directly).
    MedicalEnrollmentDraft* draft() const { return _draft.get(); }
    QCoro::Task<bool> _delete(QString id);

private:
    void rebuild();
    QWidget* card(const Json& row);
    QCoro::Task<> save(QPointer<platform::ui::BottomSheet> sheet, QPointer<QPushButton> button);

    Rows _rows, _employees, _policies;
    std::shared_ptr<MedicalEnrollmentDraft> _draft;
};

} // namespace app
