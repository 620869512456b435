#pragma once

// The dependants of each employee for medical insurance: pick an employee, see the
// family members with relation, date of birth and any linked policy, add one through a
// sheet and delete one after a question.

#include "app/screens/medical/medical_kit.h"
#include "app/utils/json.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <memory>

#include <qcorotask.h>

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

struct MedicalMemberDraft {
    QString employeeId;
    QString name;
    QString relation = QStringLiteral("spouse");
    std::optional<QDate> dateOfBirth;
    QString policyId; // empty: none
};
// The row the sheet inserts; none while the name is blank. A date of birth after
// `today` is refused (none as well).
std::optional<Json> medicalMemberRow(const MedicalMemberDraft& d, const QDate& today);

class FamilyEnrollmentScreen : public MedicalListScreen {
    Q_OBJECT
public:
    explicit FamilyEnrollmentScreen(QWidget* parent = nullptr);

    const Rows& employees() const { return _employees; }
    const Rows& policies() const { return _policies; }
    const Rows& members() const { return _members; }
    const QString& selected() const { return _selected; }
    void select(const QString& employeeId);

    QCoro::Task<> _load();
    QCoro::Task<> _loadMembers();
    platform::ui::BottomSheet* _addMember();
    MedicalMemberDraft* draft() const { return _draft.get(); }
    QCoro::Task<bool> _deleteMember(QString id);
    static QString _relationIcon(const QString& relation);

signals:
    void membersLoaded();

private:
    void rebuild();
    void fillEmployees();
    QWidget* card(const Json& row);
    QCoro::Task<> save(QPointer<platform::ui::BottomSheet> sheet, QPointer<QPushButton> button);

    Rows _employees, _policies, _members;
    QString _selected;
    std::shared_ptr<MedicalMemberDraft> _draft;
    quint64 _memberGeneration = 0;
    QComboBox* _picker = nullptr;
};

} // namespace app
