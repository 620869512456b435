/*
 * Renders one invoice as a PDF from the company record, the invoice record and its item rows.
 * build first collects what may wait or fail, namely the pictures, the amounts, the table cells
 * and the QR text, and only then creates the writer and adds the blocks from top to bottom. The
 * totals are printed from the invoice record and are not summed from the items. One currency,
 * chosen by currencyOf, is used for every amount and for the QR text. Downloaded pictures are kept
 * in a process-wide cache shared by all builds.
 */
#include "app/services/invoice_pdf.h"

#include "app/domain/finance/invoice_rules.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/documents/pdf_writer.h"
#include "platform/documents/qr_code.h"
#include "platform/http/http_transport.h"
#include "app/utils/format.h"

#include <QHash>
#include <QPainter>
#include <QUrl>

#include <cmath>
#include <stdexcept>

namespace app {

namespace {

using platform::documents::PdfBandLine;
using platform::documents::PdfStyle;
using platform::documents::PdfTable;

const QColor kInvAccent { 0xC8, 0x42, 0x0A };
const QColor kInvInk { 0x24, 0x1F, 0x16 };
const QColor kInvMuted { 0x8A, 0x7F, 0x6B };
// Used for the thin rules as well as for the table's header fill and grid, so a change shows in
// all of them.
const QColor kInvRule { 0xE4, 0xDC, 0xCF };
const QColor kInvTint { 0xF7, 0xF2, 0xEB };

// A text value of a record: absent reads empty, anything else in its usual text form.
QString invPdfText(const Json& record, std::string_view key)
{
    return rowText(record, key);
}

// A numeric value: a number, or absent as 0; anything else fails the build.
double invPdfNumber(const Json& record, std::string_view key)
{
    // Numbers stored as text are not parsed: "12.50" in quotes throws, while a missing value
    // counts as 0. The exception passes through build to whoever awaits it.
    const Json& v = rowField(record, key);
    if (v.is_null())
        return 0;
    if (!v.is_number())
        throw std::invalid_argument("invoice value \"" + std::string(key) + "\" is not a number");
    return v.get<double>();
}

PdfStyle invPdfStyle(qreal size, bool bold, const QColor& color, Qt::Alignment align = Qt::AlignLeading)
{
    PdfStyle s;
    s.pointSize = size;
    s.bold = bold;
    s.color = color;
    s.align = align;
    return s;
}

// The QR code drawn in ink on white, error-correction level low.
QImage invPdfQr(const QString& text, int px)
{
    // When the text cannot be encoded, the plain white square is returned, so the invoice is still
    // produced without a readable code.
    QImage img(px, px, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QByteArray bytes = text.toUtf8();
    const platform::documents::QrCode code = platform::documents::encodeQrCode(bytes, QR_ECLEVEL_L);
    if (!code)
        return img;
    const int n = code->width;
    // The cell size is usually fractional, for instance 240 / 33 = 7.27 pixels; the extra 0.3 on
    // each square closes the gaps this would leave between neighbours.
    const qreal cell = qreal(px) / n;
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(kInvInk);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (code->data[y * n + x] & 1)
                p.drawRect(QRectF(x * cell, y * cell, cell + 0.3, cell + 0.3));
    return img;
}

QHash<QString, QImage>& invPdfImageCache()
{
    // Entries stay until the program ends, so a picture replaced under the same link appears only
    // after a restart. The map has no lock, so all use must be on one thread.
    static QHash<QString, QImage> cache;
    return cache;
}

} // namespace

QString InvoicePdf::money(const QString& currency, double value)
{
    return currency + QLatin1Char(' ') + fmtNum(value, 2);
}

QString InvoicePdf::quantity(double value)
{
    // Whole quantities lose their decimals and others get exactly two: 3.0 prints as "3", 2.5 as
    // "2.50".
    return value == std::floor(value) ? wholeText(value) : QString::number(value, 'f', 2);
}

QString InvoicePdf::percent(double value)
{
    return invoicePctText(value) + QLatin1Char('%');
}

QString InvoicePdf::currencyOf(const Json& company, const Json& invoice)
{
    // The invoice's own currency wins over the company's, and EGP is used when both are empty. An
    // invoice therefore keeps its currency when the company's setting changes.
    if (const QString c = invPdfText(invoice, "currency"); !c.isEmpty())
        return c;
    if (const QString c = invPdfText(company, "currency"); !c.isEmpty())
        return c;
    return QStringLiteral("EGP");
}

QString InvoicePdf::qrText(const Json& company, const Json& invoice)
{
    // One item per line, for example "INVOICE 1042", "EGP 1234.50", "Due 2025-03-31". These three
    // lines are present even when a value is empty; the IBAN line is added only when there is one.
    QStringList lines;
    lines << QStringLiteral("INVOICE ") + invPdfText(invoice, "invoice_no");
    lines << currencyOf(company, invoice) + QLatin1Char(' ')
            + QString::number(roundHalfAway(invPdfNumber(invoice, "grand_total"), 2), 'f', 2);
    lines << QStringLiteral("Due ") + invPdfText(invoice, "due_date");
    if (const QString iban = invPdfText(company, "iban"); !iban.isEmpty())
        lines << QStringLiteral("IBAN ") + iban;
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<QImage> InvoicePdf::image(QString link)
{
    const QString trimmed = link.trimmed();
    // Strict mode makes a malformed link invalid instead of repairing it. Links that carry a user
    // name or password are turned down as well, and every refusal gives a null image, which build
    // simply leaves out.
    const QUrl url(trimmed, QUrl::StrictMode);
    // Only https links to a host: no file:, data: or plain http pictures in a document.
    if (trimmed.isEmpty() || !url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()
        || !url.userInfo().isEmpty())
        co_return QImage();
    // The trimmed link is the key here and at the insert below, so spaces around a link do not
    // cause a second download.
    if (auto it = invPdfImageCache().constFind(trimmed); it != invPdfImageCache().constEnd())
        co_return *it;
    QImage image;
    try {
        platform::http::HttpRequest request;
        request.url = url;
        request.timeoutMs = kImageTimeoutMs;
        const platform::http::HttpResponse response
            = co_await platform::backend::BackendClient::instance().transport().send(std::move(request));
        // Both the announced length and the bytes received are checked, because the two can
        // differ. Bytes that Qt cannot decode leave the image null, just like a failed request.
        if (response.status >= 200 && response.status < 300 && response.contentLength <= kMaxImageBytes
            && response.body.size() <= kMaxImageBytes)
            image = QImage::fromData(response.body);
    } catch (...) {
        // No answer: no image.
    }
    // Only successful pictures are stored, so a link that failed is tried again at the next build.
    if (!image.isNull())
        invPdfImageCache().insert(trimmed, image);
    co_return image;
}

QCoro::Task<QByteArray> InvoicePdf::build(Json company, Json invoice, Rows items)
{
    // The records are taken by value and so live in the coroutine's frame; they remain valid
    // across the waits for the pictures below.
    platform::documents::ensureDocumentFonts();
    const QString cur = currencyOf(company, invoice);
    // The three pictures are fetched one after another, so slow servers add up, to as much as
    // about three times kImageTimeoutMs. An empty link returns at once without a request.
    const QImage logo = co_await image(invPdfText(company, "logo_url"));
    const QImage signature = co_await image(invPdfText(company, "signature_url"));
    const QImage stamp = co_await image(invPdfText(company, "stamp_url"));
    // These four figures are shown as stored, so whoever saves the invoice must have made them
    // agree with the lines.
    const double subtotal = invPdfNumber(invoice, "subtotal");
    const double discount = invPdfNumber(invoice, "discount_total");
    const double tax = invPdfNumber(invoice, "tax_total");
    const double grand = invPdfNumber(invoice, "grand_total");
    // An invoice without a status is treated as a draft, and its band reads "DRAFT".
    QString status = invPdfText(invoice, "status");
    if (status.isEmpty())
        status = QStringLiteral("draft");

    // The table cells are read before anything is drawn, so a bad value fails early.
    PdfTable table;
    // Headers, weights, alignments and the cells of each row are matched by position, seven of
    // each. Adding or moving a column means changing all four.
    table.headers = { QStringLiteral("Description"), QStringLiteral("Qty"), QStringLiteral("Unit"),
        QStringLiteral("Unit Price"), QStringLiteral("Disc %"), QStringLiteral("VAT %"),
        QStringLiteral("Total") };
    table.columnWeights = { 3.4, 1, 1, 1.4, 1, 1, 1.6 };
    table.columnAlign = { Qt::AlignLeading, Qt::AlignTrailing, Qt::AlignHCenter, Qt::AlignTrailing,
        Qt::AlignTrailing, Qt::AlignTrailing, Qt::AlignTrailing };
    table.ink = kInvInk;
    table.headerFill = kInvRule;
    table.grid = kInvRule;
    table.stripe = QColor();
    table.padX = 6;
    table.headerPadY = 6;
    table.cellPadY = 6;
    for (const Json& it : items)
        table.rows << QStringList { invPdfText(it, "description"), quantity(invPdfNumber(it, "qty")),
            invPdfText(it, "unit"), money(cur, invPdfNumber(it, "unit_price")),
            percent(invPdfNumber(it, "discount_pct")), percent(invPdfNumber(it, "vat_pct")),
            money(cur, invPdfNumber(it, "line_total")) };
    const QString qr = qrText(company, invoice);

    platform::documents::PdfWriter::Options o;
    o.margins = QMarginsF(30, 30, 30, 30);
    o.documentTitle = QStringLiteral("Invoice ") + invPdfText(invoice, "invoice_no");
    o.latinDigits = false;
    platform::documents::PdfWriter w(o);

    // Header: the company.
    if (!logo.isNull()) {
        w.addImage(logo, 46);
        w.addSpace(8);
    }
    const QString companyName = invPdfText(company, "company_name");
    w.addText(
        companyName.isEmpty() ? QStringLiteral("Company") : companyName, invPdfStyle(16, true, kInvInk));
    const PdfStyle mutedSmall = invPdfStyle(9, false, kInvMuted);
    // Skips empty texts, so an optional field that is missing leaves no blank line in the address
    // blocks.
    auto line = [&w](const QString& s, const PdfStyle& style) {
        if (!s.isEmpty())
            w.addText(s, style);
    };
    line(invPdfText(company, "legal_name"), mutedSmall);
    line(invPdfText(company, "address"), mutedSmall);
    {
        QStringList place;
        for (const char* k : { "city", "country", "postal_code" })
            if (const QString v = invPdfText(company, k); !v.isEmpty())
                place << v;
        // The line stands even when all three are empty.
        w.addText(place.isEmpty() ? QStringLiteral(" ") : place.join(QStringLiteral(", ")), mutedSmall);
    }
    if (const QString v = invPdfText(company, "tax_reg_no"); !v.isEmpty())
        w.addText(QStringLiteral("Tax Reg: ") + v, mutedSmall);
    if (const QString v = invPdfText(company, "comm_reg_no"); !v.isEmpty())
        w.addText(QStringLiteral("Comm Reg: ") + v, mutedSmall);
    {
        QStringList contact;
        for (const char* k : { "phone", "email" })
            if (const QString v = invPdfText(company, k); !v.isEmpty())
                contact << v;
        if (!contact.isEmpty())
            w.addText(contact.join(QStringLiteral("  ·  ")), mutedSmall);
    }

    // Header: the invoice.
    w.addText(QStringLiteral("INVOICE"), invPdfStyle(24, true, kInvAccent, Qt::AlignTrailing));
    w.addBand({ PdfBandLine { status.toUpper(), invPdfStyle(9, true, kInvAccent, Qt::AlignTrailing), 0 } },
        kInvTint, 4, 4);
    // The invoice's data as one block of key/value lines.
    QList<PdfBandLine> data;
    // Only collects the line; nothing is drawn until the list is passed to addBand.
    auto kv = [&data](const QString& label, const QString& value) {
        data << PdfBandLine { label + QStringLiteral(":  ") + value,
            invPdfStyle(10, false, kInvInk, Qt::AlignTrailing), 2 };
    };
    kv(QStringLiteral("Invoice #"), invPdfText(invoice, "invoice_no"));
    kv(QStringLiteral("Date"), invPdfText(invoice, "issue_date"));
    kv(QStringLiteral("Due"), invPdfText(invoice, "due_date"));
    if (const QString v = invPdfText(invoice, "po_ref"); !v.isEmpty())
        kv(QStringLiteral("PO / Ref"), v);
    // This has to follow the last kv call, since the band takes the list as it stands here.
    w.addBand(data, Qt::white, 0, 0);

    // Rule, then the customer.
    w.addSpace(10);
    // Without lines the band is just a thin coloured strip, which serves as a rule; the footer is
    // set off in the same way.
    w.addBand({}, kInvRule, 0, 0.5);
    w.addSpace(8);
    w.addText(QStringLiteral("BILL TO"), invPdfStyle(9, true, kInvMuted));
    const QString client = invPdfText(invoice, "client");
    w.addText(client.isEmpty() ? QStringLiteral("—") : client, invPdfStyle(12, true, kInvInk));
    const PdfStyle mutedMid = invPdfStyle(10, false, kInvMuted);
    line(invPdfText(invoice, "customer_company"), mutedMid);
    line(invPdfText(invoice, "customer_address"), mutedMid);
    if (const QString v = invPdfText(invoice, "customer_tax_no"); !v.isEmpty())
        w.addText(QStringLiteral("Tax No: ") + v, mutedMid);
    w.addSpace(10);

    // Lines.
    w.addTable(table);
    w.addSpace(8);

    // Totals.
    const PdfStyle totalStyle = invPdfStyle(10, false, kInvInk, Qt::AlignTrailing);
    // The minus sign is fixed text, so discount_total is expected as a positive number: 50 reads
    // as "- EGP" followed by the amount.
    w.addBand({ PdfBandLine { QStringLiteral("Subtotal:  ") + money(cur, subtotal), totalStyle, 0 },
                  PdfBandLine { QStringLiteral("Discount:  - ") + money(cur, discount), totalStyle, 2 },
                  PdfBandLine { QStringLiteral("VAT:  ") + money(cur, tax), totalStyle, 2 } },
        Qt::white, 0, 0);
    w.addSpace(6);
    w.addBand({ PdfBandLine { QStringLiteral("TOTAL     ") + money(cur, grand),
                  invPdfStyle(13, true, Qt::white, Qt::AlignTrailing), 0 } },
        kInvAccent, 6, 8);
    w.addSpace(12);

    // Notes.
    if (const QString notes = invPdfText(invoice, "notes"); !notes.isEmpty()) {
        w.addText(QStringLiteral("Notes"), invPdfStyle(9, true, kInvMuted));
        w.addText(notes, invPdfStyle(9, false, kInvInk));
        w.addSpace(12);
    }

    // Payment details and the QR code.
    const QString bank = invPdfText(company, "bank_name");
    const QString iban = invPdfText(company, "iban");
    // The QR code belongs to this block, so an invoice number alone is enough to show it. The band
    // then holds only its heading and, if set, the terms.
    if (!bank.isEmpty() || !iban.isEmpty() || !invPdfText(invoice, "invoice_no").isEmpty()) {
        QList<PdfBandLine> pay { PdfBandLine {
            QStringLiteral("Payment details"), invPdfStyle(9, true, kInvInk), 0 } };
        // The account number is printed only beside a bank name, and the SWIFT code below only
        // beside an IBAN.
        if (!bank.isEmpty())
            pay << PdfBandLine { QStringLiteral("Bank: ") + bank + QStringLiteral("   Account: ")
                    + invPdfText(company, "bank_account"),
                mutedSmall, 2 };
        if (!iban.isEmpty())
            pay << PdfBandLine { QStringLiteral("IBAN: ") + iban + QStringLiteral("   SWIFT: ")
                    + invPdfText(company, "swift"),
                mutedSmall, 2 };
        if (const QString terms = invPdfText(company, "payment_terms"); !terms.isEmpty())
            pay << PdfBandLine { QStringLiteral("Terms: ") + terms, mutedSmall, 2 };
        w.addBand(pay, kInvTint, 6, 10);
        w.addSpace(4);
        // The code is rendered at 240 pixels for a size of 58 on the page, about four pixels per
        // unit, so that its modules stay sharp in print.
        w.addImage(invPdfQr(qr, 240), 58);
        w.addSpace(14);
    }

    // Signature and stamp.
    if (!signature.isNull()) {
        w.addImage(signature, 40);
        w.addText(QStringLiteral("Signature"), invPdfStyle(8, false, kInvMuted, Qt::AlignHCenter));
    }
    if (!stamp.isNull()) {
        // The gap is needed only to separate the stamp from a signature above it; a stamp on its
        // own follows the previous block directly.
        w.addSpace(signature.isNull() ? 0 : 20);
        w.addImage(stamp, 60);
    }

    // Footer, once at the end.
    if (const QString footer = invPdfText(company, "footer"); !footer.isEmpty()) {
        // The space and the rule belong to the footer text, so without one the document ends at
        // the previous block.
        w.addSpace(16);
        w.addBand({}, kInvRule, 0, 0.5);
        w.addSpace(6);
        w.addText(footer, invPdfStyle(8, false, kInvMuted, Qt::AlignHCenter));
    }
    co_return w.finish();
}

} // namespace app
