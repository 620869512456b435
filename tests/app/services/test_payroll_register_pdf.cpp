#include "app/services/document_writers.h"
#include "app/services/payroll_register_pdf.h"
#include "tests/support/pdf_text.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using app::Rows;

namespace {

Json payrollRegisterRow(const char* name, double net, Json accounts)
{
    return Json { { "employee_id", name }, { "net_pay", net }, { "gross_pay", net + 100 }, { "bonus", 0 },
        { "deductions_total", 100 },
        { "employees", Json { { "name", name }, { "employee_bank_accounts", accounts } } } };
}

} // namespace

class TestPayrollRegisterPdf : public QObject {
    Q_OBJECT
private slots:
    void writerIsInstalled() { QVERIFY(bool(app::documentWriters().payrollRegister)); }

    void emptyMonthHasFourBankPages()
    {
        const QByteArray pdf = app::PayrollRegisterPdf::build({}, QStringLiteral("2025-03"), QDateTime());
        const QStringList pages = testsupport::pdfText(pdf).split(QChar('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 4);
        const QStringList banks { "CIB", "QNB", "NBE", "Cash" };
        for (int i = 0; i < 4; ++i) {
            QVERIFY(
                pages[i].contains(QStringLiteral("Bank: ") + banks[i] + QStringLiteral(" · Month: 2025-03")));
            QVERIFY(pages[i].contains(QStringLiteral("0.00 EGP")));
            QVERIFY(pages[i].contains(QStringLiteral("No payroll entries for this bank.")));
        }
    }

    void sectionsFollowTheAccountOnFile()
    {
        const Rows rows {
            payrollRegisterRow("Hana", 9000,
                Json::array(
                    { Json { { "bank_name", "HSBC" }, { "account_number", "H1" }, { "is_primary", true } },
                        Json { { "bank_name", "QNB" }, { "account_number", "Q1" } } })),
            payrollRegisterRow("Omar", 7000.5,
                Json::array({ Json { { "bank_name", "NBE" }, { "account_number", "N1" } },
                    Json { { "bank_name", "CIB" }, { "account_number", "C1" } } })),
            payrollRegisterRow("Badr", 5000, Json::array()),
            payrollRegisterRow("Zein", 3000,
                Json::array({ Json {
                    { "bank_name", "NBE" }, { "account_number", "N2" }, { "is_primary", false } } })),
        };
        const auto sections = app::PayrollRegisterPdf::sections(rows);
        QCOMPARE(sections.size(), std::size_t(5));
        QCOMPARE(sections[4].first, QStringLiteral("HSBC"));
        QCOMPARE(sections[2].second.size(), std::size_t(2)); // NBE: first account of Omar, and Zein
        QCOMPARE(sections[3].second.size(), std::size_t(1)); // Cash: no account
        const QByteArray pdf = app::PayrollRegisterPdf::build(
            rows, QStringLiteral("2025-04"), QDateTime(QDate(2025, 5, 2), QTime(9, 30, 5)));
        const QString t = testsupport::pdfText(pdf);
        int at = -1;
        for (const char* bank : { "Bank: CIB", "Bank: QNB", "Bank: NBE", "Bank: Cash", "Bank: HSBC" }) {
            const int next = int(t.indexOf(QString::fromLatin1(bank)));
            QVERIFY2(next > at, bank);
            at = next;
        }
        const int nbe = int(t.indexOf(QStringLiteral("Bank: NBE")));
        QVERIFY(t.indexOf(QStringLiteral("Omar"), nbe) < t.indexOf(QStringLiteral("Zein"), nbe));
        QVERIFY(t.contains(QStringLiteral("10,000.50 EGP")));
        QVERIFY(t.contains(QStringLiteral("7000.5")));
        QVERIFY(t.contains(QStringLiteral("Generated · 2025-05-02T09:30:05")));
        QVERIFY(t.contains(QStringLiteral("Prepared by")));
        QVERIFY(t.contains(QStringLiteral("Approved by")));
        QVERIFY(t.contains(QStringLiteral("—")));
    }

    void accountNumbersMaskedWhenPrivateFieldsAreHidden()
    {
        Json row = payrollRegisterRow("Hana", 9000,
            Json::array({ Json { { "bank_name", "CIB" }, { "account_number", "100200300400" } } }));
        row["employees"]["_private_visible"] = false;
        const QString t
            = testsupport::pdfText(app::PayrollRegisterPdf::build({ row }, "2025-04", QDateTime()));
        QVERIFY(!t.contains(QStringLiteral("100200300400")));
        QVERIFY(t.contains(QStringLiteral("0400")));
    }
};

QUILLORA_TEST(TestPayrollRegisterPdf)
#include "test_payroll_register_pdf.moc"
#include "app/utils/format.h"
