/*
 * Streams one sheet into a workbook file in a temporary folder and gives the file back as bytes.
 * The constructor fetches the function table, opens the workbook and adds the sheet. Each cell
 * call passes through check(), which refuses a closed writer or an earlier row, and each cell
 * written through result(), which turns a library error into XlsxError. finish() must close the
 * workbook before reading the file, since closing is what completes it; the destructor closes a
 * workbook that was never finished.
 */
#include "platform/documents/xlsx_writer.h"

#include "platform/documents/cell_text.h"
#include "platform/documents/utf8_text.h"
#include "platform/documents/workbook_libraries.h"

#include <QFile>
#include <QTemporaryDir>

namespace platform::documents {

struct XlsxWriter::Impl {
    const XlsxWriterFunctions* xlsx = nullptr;
    QTemporaryDir dir;
    QByteArray path;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    int lastRow = 0;
    bool done = false;
    QByteArray scratch; // the UTF-8 of the text cell being written

    void check(int row, const char* what) const
    {
        if (done || !sheet)
            throw XlsxError(QStringLiteral("The workbook is already closed"));
        // The same row may be written again, an earlier one not: with lastRow 4, row 3 fails as
        // "Row 4 was written after row 5". As lastRow starts at 0, negative rows are refused here
        // too, before the casts to the unsigned lxw_row_t.
        if (row < lastRow)
            throw XlsxError(QStringLiteral("Row %1 was written after row %2 (%3)")
                                .arg(row + 1)
                                .arg(lastRow + 1)
                                .arg(QLatin1String(what)));
    }
    void result(lxw_error err)
    {
        if (err != LXW_NO_ERROR)
            throw XlsxError(
                QStringLiteral("Could not write the cell: ") + QString::fromUtf8(xlsx->lxw_strerror(err)));
    }
};

XlsxWriter::XlsxWriter(const QString& sheetName)
    : _d(std::make_unique<Impl>())
{
    QString missing;
    _d->xlsx = xlsxWriterFunctions(&missing);
    if (!_d->xlsx)
        throw XlsxError(QStringLiteral("Could not start the workbook: ") + missing);
    if (!_d->dir.isValid())
        throw XlsxError(QStringLiteral("No temporary folder for the workbook"));
    _d->path = QFile::encodeName(_d->dir.filePath(QStringLiteral("book.xlsx")));
    // Constant-memory mode streams each finished row to disk with texts inline, so a
    // large sheet costs neither memory nor a shared-string table.
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    // The library's own temporary files go into the same folder, which QTemporaryDir removes with
    // all its content. The encoded path has a name here so that its bytes outlive the call below.
    const QByteArray tmpdir = QFile::encodeName(_d->dir.path());
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    _d->workbook = _d->xlsx->workbook_new_opt(_d->path.constData(), &options);
    if (!_d->workbook)
        throw XlsxError(QStringLiteral("Could not start the workbook"));
    const QByteArray name = sheetName.toUtf8();
    _d->sheet = _d->xlsx->workbook_add_worksheet(_d->workbook, sheetName.isEmpty() ? nullptr : name.constData());
    // Null when the library rejects the name, for example one longer than 31 characters.
    if (!_d->sheet) {
        // A constructor that throws gets no destructor call, so the workbook has to be closed
        // here.
        _d->xlsx->workbook_close(_d->workbook);
        _d->workbook = nullptr;
        throw XlsxError(QStringLiteral("Could not add the sheet"));
    }
}

// Closing also frees the workbook. It happens before _d is destroyed, while the temporary folder
// the library writes to still exists.
XlsxWriter::~XlsxWriter()
{
    if (_d && _d->workbook && !_d->done)
        _d->xlsx->workbook_close(_d->workbook);
}

void XlsxWriter::setText(int row, int col, const char* utf8, qsizetype length)
{
    _d->check(row, "text");
    // Moved on before the write, so an empty text counts as well: after a blank cell in row 7, row
    // 6 is refused.
    _d->lastRow = row;
    if (length == 0)
        return; // libxlsxwriter refuses empty strings; the cell stays blank
    // The library reads up to the terminating zero; `length` only decides whether the cell stays
    // blank.
    _d->result(_d->xlsx->worksheet_write_string(
        _d->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), utf8, nullptr));
}

void XlsxWriter::setText(int row, int col, const QString& text)
{
    utf8Into(_d->scratch, text, true); // plainCellText, without a copy
    // The pointer stays good during the call because scratch belongs to Impl and is not changed
    // before the next QString text.
    setText(row, col, _d->scratch.constData(), _d->scratch.size());
}

void XlsxWriter::setNumber(int row, int col, double value)
{
    _d->check(row, "number");
    _d->lastRow = row;
    _d->result(_d->xlsx->worksheet_write_number(
        _d->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value, nullptr));
}

// A width belongs to no row, so lastRow plays no part and only the closed state is tested.
void XlsxWriter::setColumnWidth(int first, int last, double width)
{
    if (_d->done || !_d->sheet)
        throw XlsxError(QStringLiteral("The workbook is already closed"));
    _d->xlsx->worksheet_set_column(
        _d->sheet, static_cast<lxw_col_t>(first), static_cast<lxw_col_t>(last), width, nullptr);
}

QByteArray XlsxWriter::finish()
{
    if (_d->done)
        throw XlsxError(QStringLiteral("The workbook is already closed"));
    // Set before closing, because workbook_close() frees the workbook even when it reports an
    // error. If one of the throws below is taken, the destructor must not close it a second time.
    _d->done = true;
    const lxw_error err = _d->xlsx->workbook_close(_d->workbook);
    _d->workbook = nullptr;
    if (err != LXW_NO_ERROR)
        throw XlsxError(
            QStringLiteral("Could not encode the workbook: ") + QString::fromUtf8(_d->xlsx->lxw_strerror(err)));
    // The path was kept in the file system's encoding for the C library, so it is decoded again
    // for QFile.
    QFile file(QFile::decodeName(_d->path));
    if (!file.open(QIODevice::ReadOnly))
        throw XlsxError(QStringLiteral("Could not read the workbook back: ") + file.errorString());
    return file.readAll();
}

} // namespace platform::documents
