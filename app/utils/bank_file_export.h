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

} // namespace app
