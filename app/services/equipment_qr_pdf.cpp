/*
 * Draws equipment labels onto A4 pages with QPdfWriter and QPainter and hands the result to the
 * print dialog. build walks the rows in order, gives each one a slot on the current page, and
 * draws its dashed frame, QR code, name and identification line as one vertically centred column.
 * The drawing helpers share the painter and restore its state when they finish. An exception in
 * any label ends the whole build, so no partial sheet is returned.
 */
#include "app/services/equipment_qr_pdf.h"

#include "app/utils/values.h"
#include "platform/documents/document_output.h"
#include "platform/documents/pdf_writer.h"
#include "platform/documents/qr_code.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <memory>
#include <stdexcept>

namespace app {

namespace {

// All measures in points.
constexpr qreal kEqQrMargin = 24;
// 70 mm is 70 / 25.4 * 72, or about 198.4 points. Three labels down take 2 * 24 + 3 * 198.4 + 2 *
// 12 = 667.2 points, which fits the A4 height of about 842.
constexpr qreal kEqQrLabel = 198.4;
constexpr qreal kEqQrGap = 12;
constexpr qreal kEqQrPad = 10;
constexpr qreal kEqQrCode = 130;

// Draws the QR code of `payload` in `box` as filled squares, black, level L.
void eqQrDrawCode(QPainter& p, const QRectF& box, const QString& payload)
{
    // The code is a square of n by n modules, one byte each, row after row, and the lowest bit
    // tells whether a module is dark. With 21 modules across, each cell is 130 / 21, about 6.2
    // points.
    const QByteArray bytes = payload.toUtf8();
    const platform::documents::QrCode code = platform::documents::encodeQrCode(bytes, QR_ECLEVEL_L);
    if (!code)
        throw std::runtime_error("The QR code could not be made");
    const int n = code->width;
    const qreal cell = box.width() / n;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (code->data[y * n + x] & 1)
                // A hair of overlap keeps neighbouring squares from showing seams.
                p.drawRect(QRectF(box.x() + x * cell, box.y() + y * cell, cell + 0.05, cell + 0.05));
    p.restore();
}

// Lays `text` out centred in `width`, at most `maxLines` lines; returns the height used.
qreal eqQrDrawLines(QPainter& p, const QString& text, const QFont& font, const QColor& color, qreal x,
    qreal y, qreal width, int maxLines)
{
    // The layout gets the painter's device so that text is measured for the PDF and not for the
    // screen.
    QTextLayout layout(text, font, p.device());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(maxLines > 1 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal h = 0;
    // The loop ends when the text runs out or at maxLines; text left over gets no line and is not
    // drawn. A line needs its width set before its height is read.
    for (int i = 0; i < maxLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, h));
        h += line.height();
    }
    layout.endLayout();
    p.save();
    p.setPen(color);
    // The clip cuts a single unwrapped line that is wider than the label.
    p.setClipRect(QRectF(x, y, width, h));
    layout.draw(&p, QPointF(x, y));
    p.restore();
    return h;
}

} // namespace

QString EquipmentQrPdf::codeOf(const Json& row)
{
    // The type is checked as well as the text, so a qr_code stored as a number falls through to
    // the id.
    const QString code = rowText(row, "qr_code");
    if (rowField(row, "qr_code").is_string() && !code.isEmpty())
        return code;
    return rowText(row, "id");
}

QString EquipmentQrPdf::idLineOf(const Json& row)
{
    QStringList parts;
    for (const char* column : { "model", "serial_no" }) {
        // Trimming serves only the blank test; the value is printed with its own spaces.
        const QString v = rowText(row, column);
        if (!v.trimmed().isEmpty())
            parts << v;
    }
    return parts.join(QStringLiteral("  \u00B7  "));
}

int EquipmentQrPdf::pagesFor(int labels)
{
    // This rounds up: 6 labels give 11 / 6 = 1 page, 7 give 12 / 6 = 2.
    return labels <= 0 ? 1 : (labels + labelsPerPage - 1) / labelsPerPage;
}

QByteArray EquipmentQrPdf::build(const Rows& rows)
{
    platform::documents::ensureDocumentFonts();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The block destroys painter and writer while the buffer they write to still exists, and
        // before the bytes are returned. Resolution and page layout are set before the painter
        // starts on the writer.
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setTitle(QStringLiteral("Document"));
        writer.setCreator(QStringLiteral("Quillora"));
        writer.setPageLayout(QPageLayout(
            QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter p(&writer);
        if (!p.isActive())
            throw std::runtime_error("The label document could not be started");
        // The painter works in device units; at 72 dpi one unit is one point.
        const qreal pageW = 595.28;
        const qreal usable = pageW - 2 * kEqQrMargin;
        // Each label but the last needs a gap, so one gap is added to the usable width: (547.28 +
        // 12) / 210.4 is 2.66, hence 2 across. labelsPerPage relies on this result together with
        // three rows.
        const int across = int((usable + kEqQrGap) / (kEqQrLabel + kEqQrGap));
        QFont bold(QStringLiteral("Cairo"));
        bold.setBold(true);
        bold.setPointSizeF(9);
        QFont regular(QStringLiteral("Cairo"));
        regular.setPointSizeF(7);
        QPen frame(QColor(0x9E, 0x9E, 0x9E), 0.7);
        // Qt counts dash lengths in pen widths, so 3 / 0.7 gives dashes and gaps of 3 points.
        frame.setDashPattern({ 3 / 0.7, 3 / 0.7 });
        int k = 0;
        for (const Json& row : rows) {
            if (k > 0 && k % labelsPerPage == 0)
                writer.newPage();
            const int slot = k % labelsPerPage;
            // Slots fill row by row: slot 3 is column 1, row 1, so both x and y are 24 + 210.4 =
            // 234.4.
            const qreal x = kEqQrMargin + (slot % across) * (kEqQrLabel + kEqQrGap);
            const qreal y = kEqQrMargin + (slot / across) * (kEqQrLabel + kEqQrGap);
            const QRectF box(x, y, kEqQrLabel, kEqQrLabel);
            p.setPen(frame);
            p.setBrush(Qt::NoBrush);
            p.drawRect(box);

            const qreal inner = kEqQrLabel - 2 * kEqQrPad;
            const QString name = rowText(row, "name");
            const QString idLine = idLineOf(row);
            // An estimate used only for centring: a name wider than the label counts as two lines.
            // The identification line is placed by the height eqQrDrawLines really used.
            const qreal nameH = QFontMetricsF(bold, &writer).lineSpacing()
                * (QFontMetricsF(bold, &writer).horizontalAdvance(name) > inner ? 2 : 1);
            const qreal idH = idLine.isEmpty() ? 0 : QFontMetricsF(regular, &writer).lineSpacing();
            const qreal column = kEqQrCode + 8 + nameH + idH;
            qreal cy = y + (kEqQrLabel - column) / 2;
            eqQrDrawCode(p, QRectF(x + (kEqQrLabel - kEqQrCode) / 2, cy, kEqQrCode, kEqQrCode), codeOf(row));
            cy += kEqQrCode + 8;
            cy += eqQrDrawLines(p, name, bold, Qt::black, x + kEqQrPad, cy, inner, 2);
            if (!idLine.isEmpty())
                eqQrDrawLines(p, idLine, regular, QColor(0x61, 0x61, 0x61), x + kEqQrPad, cy, inner, 1);
            ++k;
        }
        p.end();
    }
    return bytes;
}

QCoro::Task<> EquipmentQrPdf::printLabels(QWidget* parent, Rows rows)
{
    const QByteArray pdf = build(rows);
    platform::documents::printPdf(parent, pdf, QStringLiteral("Document"));
    co_return;
}

} // namespace app
