#pragma once

// Reads the cells of a workbook's first sheet back (for checks of written exports and
// for importing a sheet). Numbers, shared and inline texts and formulas are told apart.

#include <QByteArray>
#include <QList>
#include <QString>

namespace app {

struct XlsxCell {
    enum class Kind { Empty, Number, Text, Formula, Boolean };
    Kind kind = Kind::Empty;
    QString text; // text cells: the text; formulas: the formula; numbers: as stored
    double number = 0; // number and boolean cells
};

// What a workbook may hold before it is refused: an archive entry that unpacks past
// `maxEntryBytes`, a cell reference past the sheet's last column (XFD) or row, or more
// cells (empty ones between them included) than `maxCells`.
struct XlsxLimits {
    qint64 maxEntryBytes = 64LL * 1024 * 1024;
    qint64 maxCells = 4'000'000;
};
inline constexpr int kXlsxMaxRows = 1'048'576;
inline constexpr int kXlsxMaxColumns = 16'384;

// Rows of cells of the first worksheet, from its first row that holds a cell (its
// zero-based number in `firstRow`, when given: 0 for a sheet that starts on row 1),
// each from column A; missing cells come back Empty. Rows above the first are not
// made, so a lone far cell gives one row, not a million empty ones. An empty list
// when the bytes are not a readable workbook or break a limit; `error`, when given,
// then says why.
QList<QList<XlsxCell>> readXlsxFirstSheet(
    const QByteArray& workbook, QString* error = nullptr, const XlsxLimits& limits = {}, int* firstRow = nullptr);

} // namespace app
