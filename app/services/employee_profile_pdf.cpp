/*
 * Gathers one employee's records from the backend and turns them into a printable PDF sheet.
 * generateAndPrint drives the steps: read awaits its queries one after another and fills an
 * EmployeeProfileData, build lays that out from top to bottom without asking the backend again,
 * and the bytes are then shared as a file and printed. Masking is decided during layout, by asking
 * privateVisible about the merged employee row, so the private fields must be merged before facts
 * or build runs. A static initialiser at the end registers generateAndPrint with documentWriters.
 */
#include "app/services/employee_profile_pdf.h"

#include "app/data/employee_private.h"
#include "app/domain/hr/employee_model.h"
#include "app/l10n/translations.h"
#include "app/services/document_writers.h"
#include "app/utils/file_download_io.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/documents/document_output.h"
#include "platform/documents/export_files.h"
#include "platform/documents/pdf_writer.h"

#include <stdexcept>

namespace app {

namespace {

// Only null turns into the dash; an empty text stays empty. facts compares the hire date with this
// same dash to recognise a missing one, so both places must change together.
QString profilePdfValue(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    return v.is_null() ? QStringLiteral("—") : toText(v);
}

// A number in its plain form: whole values without ".0".
QString profilePdfPlain(const Json& v)
{
    // Comparing the whole number with the original value keeps fractions from being dropped: 5000
    // gives "5000", 1234.5 gives "1234.50". Callers look for the point in this text to choose
    // between no decimals and two.
    const double d = toNum(v);
    const std::optional<qint64> whole = wholeNumber(d);
    return whole && double(*whole) == d ? QString::number(*whole) : QString::number(d, 'f', 2);
}

} // namespace

QCoro::Task<EmployeeProfileData> EmployeeProfilePdf::read(QString employeeId)
{
    auto& db = platform::backend::BackendClient::instance();
    EmployeeProfileData data;
    // A limit of two rows is enough to tell a unique id from a duplicate one; with a limit of one,
    // a duplicate would go unnoticed.
    const Json rows
        = co_await db.from(QStringLiteral("employees"))
              .select(QStringLiteral("id, name, role, department, phone, email, hire_date, ihalvern_id, "
                                     "branches(name)"))
              .eq(QStringLiteral("id"), employeeId)
              .limit(2)
              .execute();
    Rows found = rowsOf(rows);
    if (found.size() != 1)
        throw std::runtime_error(
            found.empty() ? "No employee with this id" : "More than one employee with this id");
    // The private fields come from the backend's own check, never from the row.
    const Rows merged = co_await EmployeePrivate::merge(std::move(found));
    data.employee = merged.front();
    // This is a reference into data.employee, still in use when the documents query is built, so
    // the employee row must not be replaced before then.
    const Json& code = rowField(data.employee, "ihalvern_id");
    // Documents are found by ihalvern_id, while bank accounts and allowances go by the employee's
    // id. With a null code the list stays empty, and the sheet then reads "No documents uploaded."
    if (!code.is_null()) {
        const Json docs = co_await db.from(QStringLiteral("employee_documents"))
                              .select(QStringLiteral("*"))
                              .eq(QStringLiteral("ihalvern_id"), code)
                              .limit(50)
                              .execute();
        data.documents = rowsOf(docs);
    }
    const Json banks = co_await db.from(QStringLiteral("employee_bank_accounts"))
                           .select(QStringLiteral("*"))
                           .eq(QStringLiteral("employee_id"), employeeId)
                           .limit(10)
                           .execute();
    data.banks = rowsOf(banks);
    const Json allowances = co_await db.from(QStringLiteral("employee_allowances"))
                                .select(QStringLiteral("*"))
                                .eq(QStringLiteral("employee_id"), employeeId)
                                .limit(50)
                                .execute();
    data.allowances = rowsOf(allowances);
    co_return data;
}

QList<QPair<QString, QString>> EmployeeProfilePdf::facts(const Json& e)
{
    const bool priv = privateVisible(e);
    // The date is cut to its first ten characters further down, so "2024-03-01T00:00:00" prints as
    // "2024-03-01"; the dash for a missing date is passed on as it is.
    const QString hire = profilePdfValue(e, "hire_date");
    // The salary is formatted only when private fields are visible. 5000 is shown without decimals
    // and 5000.5 with two, because profilePdfPlain yields a point only for the second.
    const Json& salary = rowField(e, "salary");
    return {
        { QStringLiteral("Branch"), profilePdfValue(rowField(e, "branches"), "name") },
        { QStringLiteral("Department"), profilePdfValue(e, "department") },
        { QStringLiteral("Phone"), profilePdfValue(e, "phone") },
        { QStringLiteral("Email"), profilePdfValue(e, "email") },
        { QStringLiteral("National ID"),
            priv ? profilePdfValue(e, "national_id") : privateShown(e, "national_id") },
        { QStringLiteral("Hire Date"), hire == QStringLiteral("—") ? hire : hire.left(10) },
        { QStringLiteral("Base Salary"),
            priv ? withCurrencyAfter(fmtNum(toNum(salary), profilePdfPlain(salary).contains(QLatin1Char('.')) ? 2 : 0)) : QStringLiteral("••••") },
    };
}

QByteArray EmployeeProfilePdf::build(
    const EmployeeProfileData& data, const QDateTime& generated, bool rightToLeft)
{
    namespace docs = platform::documents;
    docs::ensureDocumentFonts();
    docs::PdfWriter::Options options;
    options.documentTitle = QStringLiteral("Employee Profile");
    options.rightToLeft = rightToLeft;
    options.latinDigits = true;
    docs::PdfWriter pdf(options);
    const QColor ink(0x11, 0x10, 0x09), muted(0x8A, 0x82, 0x78), accent(0xC8, 0x42, 0x0A);
    docs::PdfStyle title;
    title.pointSize = 22;
    title.bold = true;
    title.color = Qt::white;
    docs::PdfStyle product;
    product.pointSize = 11;
    product.color = QColor(0xD4, 0xAF, 0x37);
    pdf.addBand(
        { { QStringLiteral("Employee Profile"), title }, { QStringLiteral("Quillora ERP"), product, 4 } },
        ink);
    pdf.addSpace(20);
    const Json& e = data.employee;
    docs::PdfStyle name;
    name.pointSize = 20;
    name.bold = true;
    pdf.addText(rowText(e, "name"), name);
    docs::PdfStyle role;
    role.pointSize = 12;
    role.color = muted;
    pdf.addText(rowText(e, "role"), role);
    pdf.addSpace(12);
    docs::PdfTable facts;
    facts.headers = { QStringLiteral("Field"), QStringLiteral("Value") };
    facts.columnWeights = { 1, 2.6 };
    facts.pointSize = 10;
    // A default-constructed QColor is invalid, so the table is given no stripe colour, as opposed
    // to a white one.
    facts.stripe = QColor();
    // The local table named facts hides the method of the same name, so the call has to be
    // qualified with the class.
    for (const auto& [label, value] : EmployeeProfilePdf::facts(e))
        facts.rows.append({ label, value });
    pdf.addTable(facts);
    docs::PdfStyle section;
    section.pointSize = 11;
    section.bold = true;
    section.color = accent;
    docs::PdfStyle empty;
    empty.color = muted;
    // The same test on the same row as in facts, so the account numbers below are masked exactly
    // when the salary and national id are.
    const bool priv = privateVisible(e);

    pdf.addSpace(18);
    pdf.addText(QStringLiteral("BANK ACCOUNTS"), section);
    pdf.addSpace(8);
    if (data.banks.empty()) {
        pdf.addText(QStringLiteral("No bank accounts on file."), empty);
    } else {
        docs::PdfTable banks;
        // The third column has no heading because it holds only the PRIMARY mark, and stays blank
        // for other accounts.
        banks.headers = { QStringLiteral("Bank"), QStringLiteral("Account"), QString() };
        banks.columnWeights = { 1.4, 2.2, 0.8 };
        for (const Json& b : data.banks) {
            const QString account = rowText(b, "account_number");
            banks.rows.append({ rowText(b, "bank_name"), priv ? account : maskTail(account),
                rowFlag(b, "is_primary") ? QStringLiteral("PRIMARY") : QString() });
        }
        pdf.addTable(banks);
    }
    pdf.addSpace(18);
    pdf.addText(QStringLiteral("ALLOWANCES"), section);
    pdf.addSpace(8);
    if (data.allowances.empty()) {
        pdf.addText(QStringLiteral("None."), empty);
    } else {
        docs::PdfTable allowances;
        allowances.headers = { QStringLiteral("Allowance"), QStringLiteral("Amount") };
        allowances.columnWeights = { 2, 1 };
        for (const Json& a : data.allowances) {
            // A row without a type is still listed, under the general word "Allowance", so its
            // amount does not vanish from the sheet. Amounts follow the salary's rule for
            // decimals: 750 has none, 750.5 has two.
            const QString type = rowText(a, "allowance_type");
            allowances.rows.append({ type.isEmpty() ? QStringLiteral("Allowance") : type,
                withCurrencyAfter(fmtNum(toNum(rowField(a, "amount")), profilePdfPlain(rowField(a, "amount")).contains(QLatin1Char('.')) ? 2 : 0)) });
        }
        pdf.addTable(allowances);
    }
    pdf.addSpace(18);
    pdf.addText(QStringLiteral("DOCUMENTS ON FILE"), section);
    pdf.addSpace(8);
    if (data.documents.empty()) {
        pdf.addText(QStringLiteral("No documents uploaded."), empty);
    } else {
        QStringList names;
        for (const Json& d : data.documents) {
            // The file name stands in when a document has no name of its own. All the names then
            // run on as one paragraph, not as table rows.
            const QString n = rowText(d, "doc_name");
            names << (n.isEmpty() ? rowText(d, "file_name") : n);
        }
        pdf.addText(names.join(QStringLiteral("  ·  ")));
    }
    pdf.addSpace(24);
    docs::PdfStyle footer;
    footer.pointSize = 9;
    footer.color = muted;
    // The capital T in the pattern is printed as a letter, giving for example 2025-03-09T14:05:07.
    pdf.addText(QStringLiteral("Generated by Quillora ERP · ")
            + generated.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
        footer);
    return pdf.finish();
}

QCoro::Task<> EmployeeProfilePdf::generateAndPrint(QWidget* from, QString employeeId)
{
    const EmployeeProfileData data = co_await read(employeeId);
    // The profile's fixed texts are English, so it reads left to right in either language.
    const QByteArray bytes = build(data, platform::clock().nowLocal(), false);
    namespace docs = platform::documents;
    // Sharing the file needs a widget and is skipped when from is null; printing is called in both
    // cases. Anything thrown by read or build ends the task before either happens.
    const docs::ShareTexts texts = exportShareTexts();
    if (from)
        docs::shareFile(from,
            docs::safeFileName(
                QStringLiteral("employee_profile_") + rowText(data.employee, "name") + QStringLiteral(".pdf")),
            bytes, texts);
    docs::printPdf(from, bytes, QString());
}

namespace {
// The constant exists for its initialiser, which runs before main or at the latest when this unit
// is first used. documentWriters must therefore be usable during static initialisation.
const bool peopleProfileWriter = documentWriters().installEmployeeProfile(
    [](QWidget* from, QString id) { return EmployeeProfilePdf::generateAndPrint(from, std::move(id)); });
}

} // namespace app
