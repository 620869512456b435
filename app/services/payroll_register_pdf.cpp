/*
 * Turns a month of payroll rows into a PDF with a new page for each bank, then shares and prints
 * it. generateAndPrint() reads the rows, attaches each employee's bank accounts under "employees",
 * merges the private-field data and hands the result to build(). build() lets sections() group the
 * rows by the account _primaryBankAccount() picks, and picks that account again for the number in
 * the table, so grouping and printed number agree. The accounts must therefore be attached before
 * build() runs; a row without them lands under Cash.
 */
#include "app/services/payroll_register_pdf.h"

#include "app/data/employee_private.h"
#include "app/l10n/translations.h"
#include "app/domain/hr/payroll_rules.h"
#include "app/services/document_writers.h"
#include "app/data/finance_reads.h"
#include "app/utils/file_download_io.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/documents/document_output.h"
#include "platform/documents/export_files.h"
#include "platform/documents/pdf_writer.h"
#include "app/utils/format.h"

#include <map>

namespace app {

namespace {

// Amounts as stored: no rounding, no grouping.
QString payrollRegisterAmount(const Json& row, std::string_view column)
{
    // A whole amount loses its trailing ".0": 1250.0 prints as 1250, while 1250.5 stays as it is.
    // A value that is not a JSON number, text included, prints as 0.
    const Json& v = rowField(row, column);
    if (v.is_number())
        return toText(v).endsWith(QLatin1String(".0")) ? toText(v).chopped(2) : toText(v);
    return QStringLiteral("0");
}

} // namespace

// Gives JSON null when there is no account at all, which both callers test for before reading a
// field. With several accounts marked primary the first in the list wins, so the order in which
// they were read matters.
Json PayrollRegisterPdf::_primaryBankAccount(const Json& accounts)
{
    if (!accounts.is_array() || accounts.empty())
        return nullptr;
    for (const Json& a : accounts)
        if (rowFlag(a, "is_primary"))
            return a;
    return accounts.front();
}

PayrollRegisterPdf::Sections PayrollRegisterPdf::sections(const Rows& rows)
{
    Sections out;
    // These four are created up front, so they keep their place and appear even without rows;
    // build() then prints a page saying there are no entries. An empty input thus still gives four
    // sections.
    for (const char* bank : { "CIB", "QNB", "NBE", "Cash" })
        out.emplace_back(QString::fromLatin1(bank), Rows {});
    for (const Json& r : rows) {
        const Json account = _primaryBankAccount(rowField(rowField(r, "employees"), "employee_bank_accounts"));
        QString bank = account.is_null() ? QString() : rowText(account, "bank_name");
        // No account and an account with a blank bank name are treated alike: the employee is
        // listed under Cash.
        if (bank.isEmpty())
            bank = QStringLiteral("Cash");
        // Names are compared exactly, so "cib" would open a section of its own beside "CIB".
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& s) { return s.first == bank; });
        if (it == out.end()) {
            out.emplace_back(bank, Rows {});
            // Appending may move the vector's storage and invalidate the old iterator, so it is
            // taken afresh from the end.
            it = out.end() - 1;
        }
        it->second.push_back(r);
    }
    return out;
}

// Works from the given rows and time alone and reads nothing from the backend. Each section gets
// its band with the total, then a table or a notice, then the signature lines, starting on a new
// page except for the first.
QByteArray PayrollRegisterPdf::build(const Rows& rows, const QString& month, const QDateTime& generated)
{
    namespace docs = platform::documents;
    docs::ensureDocumentFonts();
    docs::PdfWriter::Options options;
    options.documentTitle = QStringLiteral("Payroll Register");
    docs::PdfWriter pdf(options);
    const QColor ink(0x11, 0x10, 0x09);
    const QColor muted(0x8A, 0x82, 0x78);
    const QColor accent(0xC8, 0x42, 0x0A);
    const QColor gold(0xD4, 0xAF, 0x37);
    const Sections all = sections(rows);
    bool first = true;
    for (const auto& [bank, list] : all) {
        if (!first)
            pdf.newPage();
        first = false;
        qint64 cents = 0;
        // The total is summed in whole cents so that binary fractions do not pile up: 0.10 and
        // 0.20 add as 10 + 20 = 30 and print as 0.30. A value that does not convert to a whole
        // number adds nothing.
        for (const Json& r : list)
            cents += wholeNumber(roundHalfAway(rowNumber(r, "net_pay") * 100.0)).value_or(0);
        docs::PdfStyle title;
        title.pointSize = 18;
        title.bold = true;
        title.color = Qt::white;
        docs::PdfStyle sub;
        sub.color = gold;
        docs::PdfStyle totalLabel;
        totalLabel.pointSize = 9;
        totalLabel.color = QColor::fromHslF(0, 0, 0.8);
        totalLabel.align = Qt::AlignTrailing;
        docs::PdfStyle total;
        total.pointSize = 16;
        total.bold = true;
        total.color = Qt::white;
        total.align = Qt::AlignTrailing;
        pdf.addBand({ { QStringLiteral("Payroll Register"), title },
                        { QStringLiteral("Bank: ") + bank + QStringLiteral(" · Month: ") + month, sub, 2 },
                        { QStringLiteral("TOTAL"), totalLabel, 4 },
                        { withCurrencyAfter(fmtNum(double(cents) / 100.0, 2)), total } },
            ink);
        pdf.addSpace(16);
        if (list.empty()) {
            docs::PdfStyle empty;
            empty.color = muted;
            empty.align = Qt::AlignHCenter;
            pdf.addSpace(30);
            pdf.addText(QStringLiteral("No payroll entries for this bank."), empty);
            pdf.addSpace(30);
        } else {
            docs::PdfTable table;
            // Headers, weights, alignments and the cells of each row match by position, seven of
            // each. Column 6 is NET, so the bold and accent settings below must follow if a column
            // is added or moved.
            table.headers = { QStringLiteral("#"), QStringLiteral("NAME"), QStringLiteral("ACCOUNT"),
                QStringLiteral("GROSS"), QStringLiteral("DEDUCT"), QStringLiteral("BONUS"),
                QStringLiteral("NET") };
            table.columnWeights = { 0.4, 1.8, 1.4, 1, 1, 1, 1 };
            table.columnAlign = { Qt::AlignLeading, Qt::AlignLeading, Qt::AlignLeading, Qt::AlignTrailing,
                Qt::AlignTrailing, Qt::AlignTrailing, Qt::AlignTrailing };
            table.pointSize = 10;
            table.padX = 6;
            table.stripe = QColor();
            table.ink = ink;
            // "Net" stands out: bold, in the accent.
            table.boldColumns = { 6 };
            table.columnInk = { { 6, accent } };
            // Numbering starts again at 1 in each bank's section.
            int i = 0;
            for (const Json& r : list) {
                // The same choice of account as in sections(), so the number shown belongs to the
                // bank whose page this is.
                const Json& emp = rowField(r, "employees");
                const Json account = _primaryBankAccount(rowField(emp, "employee_bank_accounts"));
                QString number = account.is_null() ? QString() : rowText(account, "account_number");
                // Account numbers show in full only to users who may see the employee's
                // private fields.
                if (emp.contains("_private_visible") && !rowFlag(emp, "_private_visible") && !number.isEmpty())
                    number = payrollMaskedAccount(number);
                table.rows.append({ QString::number(++i), rowText(emp, "name"),
                    number.isEmpty() ? QStringLiteral("—") : number, payrollRegisterAmount(r, "gross_pay"),
                    payrollRegisterAmount(r, "deductions_total"), payrollRegisterAmount(r, "bonus"),
                    payrollRegisterAmount(r, "net_pay") });
            }
            pdf.addTable(table);
        }
        pdf.addSpace(30);
        docs::PdfStyle caption;
        caption.pointSize = 9;
        caption.color = muted;
        pdf.addSignatureLines({ QStringLiteral("Prepared by"), QStringLiteral("Approved by") }, caption, 160, 0.5, ink);
        pdf.addSpace(10);
        docs::PdfStyle stamp;
        stamp.pointSize = 8;
        stamp.color = muted;
        // Nineteen characters keep the date and time to the second, as in 2024-05-03T14:05:09, and
        // cut off a zone suffix if there is one.
        pdf.addText(QStringLiteral("Generated · ") + generated.toString(Qt::ISODate).left(19), stamp);
    }
    return pdf.finish();
}

// The data steps run one after another and a failure in one of them leaves by exception, before a
// document has been built or shared.
QCoro::Task<> PayrollRegisterPdf::generateAndPrint(QWidget* from, QString month)
{
    auto& db = platform::backend::BackendClient::instance();
    auto answerQuery = db.from(QStringLiteral("payroll"));
    answerQuery.select(QStringLiteral("*, employees(name)"))
        .eq(QStringLiteral("month"), month)
        .order(QStringLiteral("net_pay"));
    const Rows answer = co_await readAllPages(std::move(answerQuery));
    Rows rows = answer;
    QStringList ids;
    for (const Json& r : rows) {
        const QString id = rowText(r, "employee_id");
        // An employee with several payroll rows is looked up once; the accounts found are attached
        // to each of those rows below.
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    // Each employee's accounts, in the order read, attached to the row's employee.
    std::map<QString, Json> accounts;
    // Ids go out in groups of 200, which keeps each filter short: 450 employees take three reads
    // of 200, 200 and 50.
    for (qsizetype at = 0; at < ids.size(); at += 200) {
        const QStringList chunk = ids.mid(at, 200);
        const Rows page = co_await readAllPages(
            db.from(QStringLiteral("employee_bank_accounts"))
                .select(QStringLiteral("employee_id, bank_name, account_number, is_primary"))
                .in(QStringLiteral("employee_id"), chunk),
            {}, true, 2000);
        for (const Json& a : page) {
            // The lookup creates a null entry for an employee met for the first time, which is
            // made an array before the account is added.
            Json& list = accounts[rowText(a, "employee_id")];
            if (!list.is_array())
                list = Json::array();
            list.push_back(a);
        }
    }
    for (Json& r : rows) {
        // A row without a joined employee gets an empty object, since a key cannot be set on a
        // value such as a string. Employees without accounts get an empty array, which sections()
        // files under Cash.
        if (!r["employees"].is_object())
            r["employees"] = Json::object();
        const auto it = accounts.find(rowText(r, "employee_id"));
        r["employees"]["employee_bank_accounts"] = it == accounts.end() ? Json::array() : it->second;
    }
    EmployeePrivate::MergeOptions privacy;
    privacy.idKey = QStringLiteral("employee_id");
    privacy.nested = QStringLiteral("employees");
    // Comes before build(), which looks in the employees object for _private_visible when it
    // decides whether to mask the account number.
    rows = co_await EmployeePrivate::merge(std::move(rows), privacy);
    const QByteArray bytes = build(rows, month, platform::clock().nowLocal());
    namespace docs = platform::documents;
    const docs::ShareTexts texts = exportShareTexts();
    // Sharing needs a window to start from and is skipped without one; printing is still called.
    if (from)
        docs::shareFile(from,
            docs::safeFileName(QStringLiteral("payroll_register_") + month + QStringLiteral(".pdf")), bytes,
            texts);
    docs::printPdf(from, bytes, QString());
}

namespace {
// Defined for its initialiser, which runs when the program loads and hands the register's entry
// point to documentWriters(), so callers can reach it without including this class.
const bool payrollRegisterWriter = documentWriters().installPayrollRegister(
    [](QWidget* from, QString month) { return PayrollRegisterPdf::generateAndPrint(from, month); });
}

} // namespace app
