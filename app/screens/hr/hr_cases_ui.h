#pragma once

// What the case registers (separations, contracts, misconduct, e-signatures) share: the
// read of a register with the active staff, the employee picker, the status badge, the
// decision write that only lands on a row still in the state the user saw, and who is
// signed in.

#include "app/utils/write_steps.h"
#include "app/utils/json.h"

#include <QColor>
#include <QString>
#include <functional>
#include <qcorotask.h>

class QComboBox;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;

namespace app {

void casesClear(QLayout* layout);
// The status in capital letters in its colour on a tint of it.
QLabel* casesBadge(const QString& status, const QColor& color, QWidget* parent);
// A plain or filled button in a colour (an outlined one when not filled).
QPushButton* casesButton(const QString& text, const QColor& color, bool filled, QWidget* parent);
// One item per employee, in the given order: the name (and " · " role), its data the id.
// The first item is the hint, with empty data.
QComboBox* casesEmployeePicker(const Rows& employees, const QString& hint, bool withRole, QWidget* parent);
// The picked employee id, empty while the hint is shown.
QString casesPickedId(const QComboBox* picker);

// A register and the active staff for its entry form: at most 200 rows of `table`,
// ordered by `orderColumn` descending with rows without a value last.
struct CasesData {
    Rows cases;
    Rows employees;
};
QCoro::Task<CasesData> casesLoad(QString table, QString columns, QString orderColumn);

// Sets `values` on the row `id` of `table` only while its status is still `seenStatus`
// (empty: a row without a status). Returns the number of rows written: 0 means someone
// decided it first.
QCoro::Task<std::size_t> casesDecide(QString table, QString id, QString seenStatus, Json values);
// casesDecide as a step of a multi-step write (write_steps.h): a lost answer is read back
// (the row holds `values`). Its answer is the number of rows written as a JSON number.
QCoro::Task<WriteStep> casesDecideStep(QString table, QString id, QString seenStatus, Json values);

// The signed-in account: its user id, display name and e-mail. In demo mode, where no
// account is signed in, the demo owner (and the e-mail of the demo's first member of
// staff, so self-service pages have someone to show).
struct CasesAccount {
    QString userId;
    QString name;
    QString email;
};
CasesAccount casesSignedInAccount();
// A replacement for tests; empty means the signed-in account.
std::function<CasesAccount()>& casesAccountSource();

// Opens a document reference only when it is an https link; false when refused.
bool casesOpenDocument(const QString& reference);
bool casesIsOpenable(const QString& reference);

} // namespace app
