#pragma once

// Salary bank files: rows of cell values to the bytes of a one-sheet workbook (.xlsx) in
// the bank's upload layout.

#include "app/utils/json.h"

#include <QByteArray>

namespace app {

// One worksheet ("Sheet1"), the rows from the first row down and each row's values from
// column A on, no header. Null gives an empty cell, a number a numeric cell (as a real),
// any other value a text cell with its text form. Empty bytes when the workbook cannot
// be encoded.
QByteArray buildBankXlsx(const std::vector<std::vector<Json>>& rows);

// The QNB upload row, seven columns: the account's bank_code and bank_id as stored
// (number or text; empty text when missing), its account_number as text, the employee's
// name (empty text when missing), "Salaries", "Salaries", the amount.
std::vector<Json> qnbSalaryRow(const Json& account, const QString& name, double amount);
// The CIB upload row, nine columns: four empty cells, "CIBEEGCXXXX", the account's
// account_number as text (empty text when missing), the name, an empty cell, the amount.
std::vector<Json> cibSalaryRow(const Json& account, const QString& name, double amount);
// "QNB_" or "CIB_" (the given bank word), the payroll month "yyyy-MM" and ".xlsx".
QString bankFileName(const QString& bank, const QString& month);

} // namespace app
