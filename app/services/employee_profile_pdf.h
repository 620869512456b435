#pragma once

// One employee's profile sheet: identity and job facts, bank accounts, allowances and
// the documents on file, printed through the document kit. Private fields (national
// id, salary, account numbers) come from `employee_private` only and are masked when
// the signed-in user may not see them.

#include "app/utils/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <qcorotask.h>

class QWidget;

namespace app {

struct EmployeeProfileData {
    Json employee = Json::object(); // the row with `branches` embedded and the private fields merged
    Rows documents;
    Rows banks;
    Rows allowances;
};

class EmployeeProfilePdf {
public:
    EmployeeProfilePdf() = delete;

    // Reads the employee (exactly one row), its private fields, documents (none read
    // without a legacy code), at most 10 bank accounts and 50 allowances. Throws on failure.
    static QCoro::Task<EmployeeProfileData> read(QString employeeId);
    // The fact lines of the sheet, in order, as (label, value).
    static QList<QPair<QString, QString>> facts(const Json& employee);
    static QByteArray build(const EmployeeProfileData& data, const QDateTime& generated, bool rightToLeft);
    // Reads, builds, saves to the export folder and opens the print dialog. Throws on failure.
    static QCoro::Task<> generateAndPrint(QWidget* from, QString employeeId);
};

} // namespace app
