#pragma once

// The payroll register of one month: the month's payroll rows split by the bank of each
// employee's account on file (CIB, QNB, NBE and Cash first, other banks after them in the
// order met), each section with its total and lines for the preparer and the approver.

#include "app/utils/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <qcorotask.h>
#include <utility>
#include <vector>

class QWidget;

namespace app {

class PayrollRegisterPdf {
public:
    PayrollRegisterPdf() = delete;

    using Sections = std::vector<std::pair<QString, Rows>>;

    // The account the register shows: the first marked primary, else the first listed.
    static Json _primaryBankAccount(const Json& accounts);
    // The rows (already by net pay, highest first) into their banks' sections.
    static Sections sections(const Rows& rows);
    // The document for the month's rows and the moment it was generated.
    static QByteArray build(const Rows& rows, const QString& month, const QDateTime& generated);
    // Reads the month (at most 2000 rows), builds the register, saves it to the export
    // folder and opens the print dialog. Throws when the rows cannot be read.
    static QCoro::Task<> generateAndPrint(QWidget* from, QString month);
};

} // namespace app
