#pragma once

// The tenant's register of medical insurance policies: insurer, coverage, monthly
// premium and notes; added and edited through a sheet, deleted after a question.

#include "app/screens/medical/medical_kit.h"
#include "app/utils/json.h"

#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

// The row a policy sheet writes, or the text of the refusal when a typed amount is not
// a number ("Coverage amount ..."); an empty name gives neither (nothing happens).
struct MedicalPolicyDraft {
    QString name, provider, coverage, premium, notes;
};
struct MedicalPolicyBuilt {
    std::optional<Json> row;
    QString refusal;
};
MedicalPolicyBuilt medicalPolicyRow(const MedicalPolicyDraft& d);

class MedicalPoliciesScreen : public MedicalListScreen {
    Q_OBJECT
public:
    explicit MedicalPoliciesScreen(QWidget* parent = nullptr);

    const Rows& rows() const { return _rows; }

    QCoro::Task<> _load();
    // Opens the sheet for `row` (null for a new policy).
    platform::ui::BottomSheet* _edit(const Json& row);
    QCoro::Task<bool> _delete(QString id);

private:
    void rebuild();
    QWidget* card(const Json& row);
    QCoro::Task<> save(QPointer<platform::ui::BottomSheet> sheet, Json row, MedicalPolicyDraft draft,
        QPointer<QPushButton> button);

    Rows _rows;
};

} // namespace app
