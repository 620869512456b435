/*
 * Turns rows of JSON values into the bytes of an .xlsx workbook by having libxlsxwriter write a
 * temporary file and reading it back. The row builders lay out an account's stored fields, a name
 * and an amount in one bank's column order, and each result is one row for buildBankXlsx. An
 * unavailable library, a refused cell or a failed close gives empty bytes rather than a partial
 * workbook.
 */
#include "app/utils/bank_file_export.h"

#include "app/utils/values.h"

#include "platform/documents/workbook_libraries.h"

#include <QFile>
#include <QTemporaryDir>

namespace app {

QByteArray buildBankXlsx(const std::vector<std::vector<Json>>& rows)
{
    // The writer only writes to a file: a private temporary folder holds it briefly.
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("bank.xlsx")));
    const platform::documents::XlsxWriterFunctions* xlsx = platform::documents::xlsxWriterFunctions();
    if (!xlsx)
        return {};
    lxw_workbook* workbook = xlsx->workbook_new(path.constData());
    if (!workbook)
        return {};
    lxw_worksheet* sheet = xlsx->workbook_add_worksheet(workbook, nullptr);
    bool written = sheet != nullptr;
    for (size_t r = 0; written && r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const Json& v = rows[r][c];
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c);
            lxw_error err = LXW_NO_ERROR;
            // Skipping the write still uses up the column index, so later values keep their place:
            // in a CIB row the fifth value has c = 4 and lands in column E.
            if (v.is_null())
                continue;
            if (v.is_number())
                err = xlsx->worksheet_write_number(sheet, row, col, toNum(v), nullptr);
            else
                err = xlsx->worksheet_write_string(sheet, row, col, toText(v).toUtf8().constData(), nullptr);
            if (err != LXW_NO_ERROR) {
                written = false;
                break;
            }
        }
    }
    // workbook_close both writes the file and frees the workbook, so it must run even after a
    // refused cell. Testing `written` first would skip it and leak.
    if (xlsx->workbook_close(workbook) != LXW_NO_ERROR || !written)
        return {};
    // The file is complete only after the close, and `dir` deletes it on return, once readAll has
    // taken the bytes.
    QFile file(dir.filePath(QStringLiteral("bank.xlsx")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

namespace {

Json bankText(const Json& account, const char* key)
{
    return Json(rowText(account, key).toStdString());
}

// A bank-side code as stored: a number stays a number cell, anything else is text
// (empty text when missing).
Json bankStored(const Json& account, const char* key)
{
    const Json& v = rowField(account, key);
    return v.is_number() ? v : bankText(account, key);
}

} // namespace

std::vector<Json> qnbSalaryRow(const Json& account, const QString& name, double amount)
{
    return {bankStored(account, "bank_code"), bankStored(account, "bank_id"), bankText(account, "account_number"),
            Json(name.toStdString()), Json("Salaries"), Json("Salaries"), Json(amount)};
}

std::vector<Json> cibSalaryRow(const Json& account, const QString& name, double amount)
{
    return {Json(), Json(), Json(), Json(), Json("CIBEEGCXXXX"), bankText(account, "account_number"),
            Json(name.toStdString()), Json(), Json(amount)};
}

QString bankFileName(const QString& bank, const QString& month)
{
    return bank + QLatin1Char('_') + month + QStringLiteral(".xlsx");
}

} // namespace app
