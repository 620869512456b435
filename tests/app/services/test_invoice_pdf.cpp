/*
 * Builds invoices from fixed JSON, turns the PDF back into text with pdftotext and looks for the
 * labels and amounts a reader would see. One invoice fixture serves several tests, which change
 * single fields to reach the empty and failing cases. Formatters, QR text and the image loader are
 * checked without a PDF. Building and image loading are tasks, so they are awaited with waitTask,
 * and each test runs between entering and leaving the demo backend.
 */
#include "app/services/invoice_pdf.h"
#include "app/utils/json.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::InvoicePdf;
using app::Json;

namespace {

QString invPdfTextOf(const QByteArray& pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("invoice.pdf"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    // The tool is a separate process and sees only what has left the write buffer, so the file is
    // closed before it starts.
    f.close();
    QProcess p;
    // The -layout option keeps text that stands side by side on one line, so a label such as
    // "Subtotal:" is followed by its own amount.
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The totals agree with each other: 300 less 30 is 270, 14% of that is 37.8, and together they
// make 307.8. Keep them in step when changing one.
Json invPdfInvoice()
{
    return Json { { "invoice_no", "INV-2026-0008" }, { "client", "Nile Events" },
        { "customer_company", "Nile LLC" }, { "customer_tax_no", "778" }, { "currency", "EGP" },
        { "status", "sent" }, { "issue_date", "2026-03-10" }, { "due_date", "2026-03-24" },
        { "po_ref", "PO-55" }, { "notes", "Deliver by noon" }, { "subtotal", 300.0 },
        { "discount_total", 30.0 }, { "tax_total", 37.8 }, { "grand_total", 307.8 }, { "amount", 307.8 } };
}

// The first line carries the whole invoice: 3 * 100, less 10%, plus 14% is 307.8. The second is
// free, so it adds nothing to the totals and is there for the "2.50" and "12.5%" formats.
app::Rows invPdfItems()
{
    return { Json { { "description", "Buffet" }, { "qty", 3.0 }, { "unit", "person" },
                 { "unit_price", 100.0 }, { "discount_pct", 10.0 }, { "vat_pct", 14.0 },
                 { "line_total", 307.8 } },
        Json { { "description", "Juice" }, { "qty", 2.5 }, { "unit", "L" }, { "unit_price", 0.0 },
            { "discount_pct", 12.5 }, { "vat_pct", 14.0 }, { "line_total", 0.0 } } };
}

} // namespace

class TestInvoicePdf : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::useDemoBackend(); }
    void cleanup() { testsupport::leaveDemoBackend(); }

    void totalsLinesAndPaymentBox()
    {
        // The logo address is a local file, which the image loader answers with a null image; the
        // invoice must still be built.
        const Json company { { "company_name", "Azure Group" }, { "city", "Cairo" }, { "country", "Egypt" },
            { "tax_reg_no", "512" }, { "phone", "+20 2 555" }, { "email", "b@a.example" },
            { "bank_name", "NBE" }, { "bank_account", "100" }, { "iban", "EG38" }, { "swift", "NBEG" },
            { "payment_terms", "14 days" }, { "footer", "Thank you for your business." },
            { "logo_url", "file:///etc/hostname" } };
        const QByteArray pdf
            = testsupport::waitTask(InvoicePdf::build(company, invPdfInvoice(), invPdfItems()));
        QVERIFY(pdf.startsWith("%PDF"));
        // Setting this variable to a path saves the PDF there to be looked at by eye. Failing to
        // open it does not fail the test.
        if (qEnvironmentVariableIsSet("INVOICE_PDF_DUMP")) {
            QFile out(QString::fromLocal8Bit(qgetenv("INVOICE_PDF_DUMP")));
            if (out.open(QIODevice::WriteOnly))
                out.write(pdf);
        }
        const QString t = invPdfTextOf(pdf);
        for (const char* expected : { "Azure Group", "Cairo, Egypt", "Tax Reg: 512",
                 "+20 2 555 · b@a.example", "INVOICE", "SENT", "INV-2026-0008", "PO-55", "BILL TO",
                 "Nile Events", "Tax No: 778", "Buffet", "EGP 100.00", "10%", "12.5%", "14%", "2.50",
                 "Subtotal:  EGP 300.00", "Discount:  - EGP 30.00", "VAT:  EGP 37.80", "EGP 307.80", "TOTAL",
                 "Deliver by noon", "Payment details", "Bank: NBE   Account: 100", "IBAN: EG38   SWIFT: NBEG",
                 "Terms: 14 days", "Thank you for your business." })
            // pdftotext keeps words, not the run of blanks between them.
            QVERIFY2(t.simplified().contains(QString::fromUtf8(expected).simplified()), expected);
        QCOMPARE(InvoicePdf::qrText(company, invPdfInvoice()),
            QStringLiteral("INVOICE INV-2026-0008\nEGP 307.80\nDue 2026-03-24\nIBAN EG38"));
    }

    void emptyCompanyAndStatus()
    {
        // Neither company nor invoice names a currency here, yet EGP is expected, so it is the
        // default. An empty status prints as DRAFT, and a zero discount keeps its line instead of
        // dropping out.
        Json invoice = invPdfInvoice();
        invoice.erase("currency");
        invoice["status"] = "";
        invoice["discount_total"] = 0.0;
        const QString t = invPdfTextOf(testsupport::waitTask(InvoicePdf::build(Json::object(), invoice, {})));
        QVERIFY(t.contains(QStringLiteral("Company")));
        QVERIFY(t.contains(QStringLiteral("DRAFT")));
        QVERIFY(t.contains(QStringLiteral("- EGP 0.00")));
        QVERIFY(t.contains(QStringLiteral("Payment details")));
        QVERIFY(!t.contains(QStringLiteral("Tax Reg")));
        // Two line breaks mean three lines: number, total and due date. Without an IBAN its line
        // is left out, not printed empty.
        QCOMPARE(InvoicePdf::qrText(Json::object(), invoice).count(QLatin1Char('\n')), 2);
        // The company's currency is used because the invoice's own was erased above.
        QCOMPARE(InvoicePdf::currencyOf(Json { { "currency", "USD" } }, invoice), QStringLiteral("USD"));
    }

    void formatsAndBadValues()
    {
        // Whole quantities lose their decimals and others get two, while a percentage shows one
        // decimal only when it has one.
        QCOMPARE(InvoicePdf::quantity(3), QStringLiteral("3"));
        QCOMPARE(InvoicePdf::quantity(2.5), QStringLiteral("2.50"));
        QCOMPARE(InvoicePdf::percent(14), QStringLiteral("14%"));
        QCOMPARE(InvoicePdf::percent(12.5), QStringLiteral("12.5%"));
        QCOMPARE(InvoicePdf::money(QStringLiteral("EGP"), 1250), QStringLiteral("EGP 1,250.00"));
        Json bad = invPdfInvoice();
        // Text in a number field must make the build throw, and the exception reaches the caller
        // through waitTask, so no invoice with a wrong total comes out.
        bad["grand_total"] = "lots";
        QVERIFY_THROWS_EXCEPTION(
            std::exception, testsupport::waitTask(InvoicePdf::build(Json::object(), bad, {})));
    }

    void imagesOnlyFromHttps()
    {
        // A refused address gives a null image and no exception, so callers test isNull(). Besides
        // other schemes, an https address that carries a user name is expected to end the same
        // way.
        QVERIFY(testsupport::waitTask(InvoicePdf::image(QStringLiteral("file:///etc/hostname"))).isNull());
        QVERIFY(
            testsupport::waitTask(InvoicePdf::image(QStringLiteral("http://demo.invalid/a.png"))).isNull());
        QVERIFY(
            testsupport::waitTask(InvoicePdf::image(QStringLiteral("data:image/png;base64,AAAA"))).isNull());
        QVERIFY(testsupport::waitTask(InvoicePdf::image(QStringLiteral("https://user@demo.invalid/a.png")))
                    .isNull());
    }
};

QUILLORA_TEST(TestInvoicePdf)
#include "test_invoice_pdf.moc"
#include "app/utils/format.h"
