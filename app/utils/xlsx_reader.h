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

// Rows of cells of the first worksheet, from A1; missing cells come back Empty. An
// empty list when the bytes are not a readable workbook.
QList<QList<XlsxCell>> readXlsxFirstSheet(const QByteArray& workbook);

} // namespace app
