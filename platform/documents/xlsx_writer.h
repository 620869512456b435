#pragma once

// Workbooks of the whole program, over libxlsxwriter: one sheet, numbers stored as
// numbers and texts as texts (plainCellText: without direction controls). Rows are written in order (the writer streams them), so a
// row once left cannot be written again.

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>

namespace platform::documents {

class XlsxError : public std::runtime_error {
public:
    explicit XlsxError(const QString& text)
        : std::runtime_error(text.toStdString())
    {
    }
};

class XlsxWriter {
public:
    // `sheetName` empty keeps the default "Sheet1".
    explicit XlsxWriter(const QString& sheetName = {});
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Rows and columns count from 0 (row 0 is the sheet's row 1). Writing into a row
    // before the current one throws XlsxError.
    void setText(int row, int col, const QString& text);
    void setText(int row, int col, const char* utf8, qsizetype length);
    void setNumber(int row, int col, double value);
    // A width in characters for the columns first..last.
    void setColumnWidth(int first, int last, double width);

    // Closes the workbook and returns its bytes. Throws XlsxError when it cannot be
    // encoded. The writer takes no cells afterwards.
    QByteArray finish();

private:
    struct Impl;
    std::unique_ptr<Impl> _d;
};

} // namespace platform::documents
