/*
 * Builds payroll registers from hand-made rows and checks them at three levels: the grouping into
 * bank sections, the text read back from the PDF, and the pixels of the first page. Rows are
 * grouped by the account on file into CIB, QNB, NBE and Cash, with other banks after these, and
 * the PDF prints the sections in that order. Colour and ruled lines do not show in extracted text,
 * so one test draws the page and measures it.
 */
#include "app/services/document_writers.h"
#include "app/services/payroll_register_pdf.h"
#include "tests/support/pdf_text.h"
#include "tests/support/test_registry.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using app::Json;
using app::Rows;

namespace {

// Gross is net plus 100 and deductions are 100, so the figures of a row agree. The accounts sit
// inside the nested employee, and the name doubles as the employee id.
Json payrollRegisterRow(const char* name, double net, Json accounts)
{
    return Json { { "employee_id", name }, { "net_pay", net }, { "gross_pay", net + 100 }, { "bonus", 0 },
        { "deductions_total", 100 },
        { "employees", Json { { "name", name }, { "employee_bank_accounts", accounts } } } };
}

// The first page drawn at 144 dpi (2 pixels a point).
QImage payrollRegisterFirstPage(const QByteArray& pdf)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("register.pdf")));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(pdf);
    // Closed before the tool starts, since a separate process would miss bytes still in the
    // buffer.
    f.close();
    const QString prefix = dir.filePath(QStringLiteral("page"));
    QProcess::execute(QStringLiteral("pdftoppm"),
        { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"),
            QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
            f.fileName(), prefix });
    // The image is loaded into memory before the temporary directory is removed on return. If the
    // tool wrote no file the result is a null image, which the caller has to check.
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The horizontal runs of dark pixels on a row: (start, length).
QList<QPair<int, int>> payrollRegisterDarkRuns(const QImage& page, int y)
{
    QList<QPair<int, int>> runs;
    int start = -1;
    // Runs one step past the right edge and treats that pixel as white, so a run touching the edge
    // is closed too. On a page 10 pixels wide that is dark from 7 on, x = 10 appends (7, 3).
    for (int x = 0; x <= page.width(); ++x) {
        const QColor c = x < page.width() ? page.pixelColor(x, y) : QColor(Qt::white);
        // All three channels must be low, so ink counts as dark but the orange accent, with red at
        // 200, does not.
        const bool dark = c.red() < 110 && c.green() < 110 && c.blue() < 110;
        if (dark && start < 0)
            start = x;
        if (!dark && start >= 0) {
            runs.append({ start, x - start });
            start = -1;
        }
    }
    return runs;
}

} // namespace

class TestPayrollRegisterPdf : public QObject {
    Q_OBJECT
private slots:
    void writerIsInstalled() { QVERIFY(bool(app::documentWriters().payrollRegister)); }

    void emptyMonthHasFourBankPages()
    {
        const QByteArray pdf = app::PayrollRegisterPdf::build({}, QStringLiteral("2025-03"), QDateTime());
        // Pages are split at form feeds, and skipping empty parts drops the empty tail after the
        // last one.
        const QStringList pages = testsupport::pdfText(pdf).split(QChar('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 4);
        // These four sections are printed even without rows, each with a zero total and a line
        // saying so.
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
        // Each person covers one rule. Hana's primary account wins, although her other bank has a
        // fixed section. Omar has no primary one, so his first account counts. Badr has no account
        // and goes to Cash. Zein's only account is marked as not primary and is used all the same.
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
        // The four fixed sections plus HSBC. CIB stays in the list although nobody is paid there,
        // which keeps the indexes below stable.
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
            // A missing heading gives -1, which is never greater than the previous position, so
            // this catches both a wrong order and an absent bank.
            QVERIFY2(next > at, bank);
            at = next;
        }
        const int nbe = int(t.indexOf(QStringLiteral("Bank: NBE")));
        // Searching from the NBE heading onwards compares the two rows inside that section, which
        // keep their input order.
        QVERIFY(t.indexOf(QStringLiteral("Omar"), nbe) < t.indexOf(QStringLiteral("Zein"), nbe));
        // The NBE total is the sum of the net pays, 7000.5 + 3000, with grouping and two decimals.
        // The amount in Omar's row is expected ungrouped, as 7000.5.
        QVERIFY(t.contains(QStringLiteral("10,000.50 EGP")));
        QVERIFY(t.contains(QStringLiteral("7000.5")));
        QVERIFY(t.contains(QStringLiteral("Generated · 2025-05-02T09:30:05")));
        QVERIFY(t.contains(QStringLiteral("Prepared by")));
        QVERIFY(t.contains(QStringLiteral("Approved by")));
        QVERIFY(t.contains(QStringLiteral("—")));
    }

    // The "Net" column is bold in the accent, and the two signatures are ruled lines of
    // 160 points in ink, one at the start of each half of the page.
    void netInTheAccentAndRuledSignatureLines()
    {
        const Json row = payrollRegisterRow("Hana", 98765,
            Json::array({ Json { { "bank_name", "CIB" }, { "account_number", "C1" } } }));
        const QByteArray pdf = app::PayrollRegisterPdf::build({ row }, "2025-04", QDateTime());
        const QImage page = payrollRegisterFirstPage(pdf);
        QVERIFY(!page.isNull());
        const QColor accent(0xC8, 0x42, 0x0A);
        int accentPixels = 0;
        // Only the right half is scanned, and each channel may be off by up to 29, because
        // smoothed glyph edges blend into the background.
        for (int y = 0; y < page.height(); ++y)
            for (int x = page.width() / 2; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                accentPixels += std::abs(c.red() - accent.red()) < 30 && std::abs(c.green() - accent.green()) < 30
                    && std::abs(c.blue() - accent.blue()) < 30;
            }
        QVERIFY2(accentPixels > 40, qPrintable(QString::number(accentPixels)));
        // The margin is 36 points at 2 pixels a point, so 72 pixels. On the same scale a 160 point
        // line is 320 pixels long, and the second one starts half the content width after the
        // first.
        const int margin = 36 * 2;
        const int half = (page.width() - 2 * margin) / 2;
        bool ruled = false;
        for (int y = page.height() / 4; y < page.height() && !ruled; ++y) {
            int found = 0;
            for (const auto& [x, length] : payrollRegisterDarkRuns(page, y))
                if (std::abs(length - 320) <= 6 && (std::abs(x - margin) <= 4 || std::abs(x - margin - half) <= 4))
                    ++found;
            // Both lines have to be on the same pixel row, and no other run there may match, for
            // the row to count.
            ruled = found == 2;
        }
        QVERIFY(ruled);
        const QString t = testsupport::pdfText(pdf);
        // The signature lines must be drawn, not typed as underscores, which would appear in the
        // text.
        QVERIFY(!t.contains(QStringLiteral("____")));
    }

    void accountNumbersMaskedWhenPrivateFieldsAreHidden()
    {
        Json row = payrollRegisterRow("Hana", 9000,
            Json::array({ Json { { "bank_name", "CIB" }, { "account_number", "100200300400" } } }));
        // The flag sits on the nested employee, not on the payroll row, so it has to be set there
        // to have an effect.
        row["employees"]["_private_visible"] = false;
        const QString t
            = testsupport::pdfText(app::PayrollRegisterPdf::build({ row }, "2025-04", QDateTime()));
        QVERIFY(!t.contains(QStringLiteral("100200300400")));
        // The last four digits stay readable. "0400" occurs only at the end of the number, so with
        // the check above this shows that the front is masked and the tail is not.
        QVERIFY(t.contains(QStringLiteral("0400")));
    }
};

QUILLORA_TEST(TestPayrollRegisterPdf)
#include "test_payroll_register_pdf.moc"
#include "app/utils/format.h"
