/*
 * Prints maintenance orders as a PDF, one A4 page for each request. generateAndPrint() reads the
 * requests in the given order, turns each row into a page with pageOf(), adds its photo where one
 * can be fetched, and passes the pages to build(). build() scales the painter so that layout is
 * done in points, and pdfMoDrawPage() fills a page from two ends: band, title, description and
 * photo run down from the top, while signatures and the generated line are fixed to the bottom.
 * PdfMoPainter measures and draws the text for it.
 */
#include "app/services/pdf_maintenance_order.h"

#include "app/data/remote_image.h"
#include "app/domain/operations/maintenance_orders_model.h"
#include "app/services/document_writers.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/documents/document_output.h"
#include "platform/documents/pdf_writer.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextOption>
#include <QUrl>

#include <stdexcept>

namespace app {

namespace {

const QColor kPdfMoAccent { 0xC8, 0x42, 0x0A };
const QColor kPdfMoInk { 0x11, 0x10, 0x09 };
const QColor kPdfMoMuted { 0x8A, 0x82, 0x78 };
const QColor kPdfMoRule { 0xE0, 0xDC, 0xD2 };
const QColor kPdfMoGold { 0xD4, 0xAF, 0x37 };

// Draws one page in points (the painter is scaled to points).
class PdfMoPainter {
public:
    explicit PdfMoPainter(QPainter& p)
        : _p(p)
    {
    }

    // At 300 dpi a size of 18 becomes 18 × 72 / 300 = 4.32 points, which is 18 device units; the
    // painter's scale of 300 / 72 makes that 75 pixels, or 18 points on paper. Because of this,
    // measured heights and widths are already in the points used for layout.
    QFont font(qreal size, bool bold) const
    {
        QFont f;
        f.setFamilies({ QStringLiteral("Cairo"), QStringLiteral("Noto Sans Arabic") });
        // The painter is scaled to points; the font is sized for the device underneath.
        f.setPointSizeF(size * 72.0 / _p.device()->logicalDpiY());
        f.setBold(bold);
        return f;
    }

    // Text wrapped in `width` from (x, y); returns its height.
    qreal text(const QString& s, qreal x, qreal y, qreal width, qreal size, bool bold, const QColor& c,
        qreal maxHeight = 1e9, Qt::Alignment align = Qt::AlignLeft)
    {
        const QFont f = font(size, bold);
        _p.setFont(f);
        _p.setPen(c);
        // AlignAbsolute stops Qt from mirroring left and right for right-to-left text, so the
        // caller's alignment means the physical side of the page.
        QTextOption o(align | Qt::AlignAbsolute);
        o.setWrapMode(QTextOption::WordWrap);
        o.setTextDirection(s.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        const QFontMetricsF fm(f, _p.device());
        // Empty text is measured as a space, so it still takes up one line and what follows keeps
        // its distance.
        qreal h = fm.boundingRect(
                        QRectF(0, 0, width, 1e9), Qt::TextWordWrap, s.isEmpty() ? QStringLiteral(" ") : s)
                      .height();
        // Text taller than maxHeight is clipped, not shrunk, and the reduced height is returned so
        // that the caller moves down by what was really drawn.
        h = std::min(h, maxHeight);
        // Saving and restoring confines the clip to this text; otherwise later drawing on the page
        // would be cut by it too.
        _p.save();
        _p.setClipRect(QRectF(x, y, width, h));
        _p.drawText(QRectF(x, y, width, h), s, o);
        _p.restore();
        return h;
    }

    qreal lineHeight(qreal size, bool bold) const
    {
        return QFontMetricsF(font(size, bold), _p.device()).height();
    }
    qreal advance(const QString& s, qreal size, bool bold) const
    {
        return QFontMetricsF(font(size, bold), _p.device()).horizontalAdvance(s);
    }

private:
    QPainter& _p;
};

void pdfMoDrawPage(
    QPainter& p, const MaintenanceOrderPage& page, const QSizeF& pageSize, const QString& generated)
{
    PdfMoPainter d(p);
    const qreal m = 36;
    const qreal left = m;
    const qreal width = pageSize.width() - 2 * m;
    const qreal bottom = pageSize.height() - m;
    qreal y = m;

    // Header band.
    const QString badge = MaintenanceOrderPdf::badgeText(page.priority);
    const qreal titleH = d.lineHeight(18, true);
    const qreal numberH = d.lineHeight(10, false);
    // Ten points of padding on each side of the badge text; the height below adds four above and
    // four under it.
    const qreal badgeW = d.advance(badge, 10, true) + 20;
    const qreal badgeH = d.lineHeight(10, true) + 8;
    // Sixteen points above and below whichever is taller, the title with the number line or the
    // badge; both are then centred in the band.
    const qreal bandH = 16 * 2 + std::max(titleH + 2 + numberH, badgeH);
    QPainterPath band;
    band.addRoundedRect(QRectF(left, y, width, bandH), 8, 8);
    p.fillPath(band, kPdfMoInk);
    const qreal textTop = y + (bandH - (titleH + 2 + numberH)) / 2;
    // The 48 points are three gaps of 16: at the left edge, between text and badge, and at the
    // right edge. Long text is therefore wrapped before it reaches the badge.
    d.text(QStringLiteral("Maintenance Order"), left + 16, textTop, width - 48 - badgeW, 18, true, Qt::white);
    d.text(MaintenanceOrderPdf::numberText(page.requestId), left + 16, textTop + titleH + 2,
        width - 48 - badgeW, 10, false, kPdfMoGold);
    const QRectF badgeRect(left + width - 16 - badgeW, y + (bandH - badgeH) / 2, badgeW, badgeH);
    QPainterPath badgePath;
    badgePath.addRoundedRect(badgeRect, 4, 4);
    p.fillPath(badgePath, kPdfMoAccent);
    d.text(badge, badgeRect.left() + 10, badgeRect.top() + 4, badgeW - 20, 10, true, Qt::white);
    y += bandH + 18;

    // Title and place line.
    y += d.text(page.title, left, y, width, 16, true, kPdfMoInk, 120);
    y += 4;
    y += d.text(MaintenanceOrderPdf::placeLine(page.branchName, page.reporterName), left, y, width, 11, false,
        kPdfMoMuted, 60);
    y += 14;

    // The foot: signatures and the generated line take their height from the bottom.
    const qreal captionH = d.lineHeight(9, false);
    const qreal footerH = d.lineHeight(8, false);
    // From top to bottom: the 0.5 rule, a gap of 4, the caption, a gap of 2 and the date line. The
    // drawing loop at the end uses the same numbers, so change both together.
    const qreal signH = 0.5 + 4 + captionH + 2 + captionH;
    const qreal footTop = bottom - footerH - 10 - signH;

    // Description box, cut to what fits above the photo and the foot.
    const qreal photoH = page.photo.isNull() ? 0 : 220 + 14;
    // What is left for the text once the foot, the photo and the box's padding of 24 are taken
    // off. With the foot at 740, y at 200 and a photo of 234 including its gap, that is 740 - 14 -
    // 234 - 200 - 24 = 268 points; without a photo it is 502. The figure never goes below 40.
    const qreal room = std::max<qreal>(40, footTop - 14 - photoH - y - 24);
    // Measured with the same font size and width as the text drawn below, so the box fits its
    // text. A short description gets a small box and the photo moves up.
    const qreal descH = std::min(room,
        QFontMetricsF(d.font(11, false), p.device())
            .boundingRect(QRectF(0, 0, width - 24, 1e9), Qt::TextWordWrap,
                page.description.isEmpty() ? QStringLiteral(" ") : page.description)
            .height());
    QPainterPath box;
    box.addRoundedRect(QRectF(left, y, width, descH + 24), 6, 6);
    p.setPen(QPen(kPdfMoRule, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(box);
    d.text(page.description, left + 12, y + 12, width - 24, 11, false, kPdfMoInk, descH,
        page.description.isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    y += descH + 24 + 14;

    if (!page.photo.isNull()) {
        const QRectF target(left, y, width, 220);
        // Three pixels for each point, filling the whole frame and cutting the excess. On a frame
        // 523 points wide the target is 1569 × 660, so a 1600 × 1200 photo becomes 1569 × 1176.
        const QImage scaled = page.photo.scaled(
            QSize(int(width * 3), int(220 * 3)), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // Takes the middle of the scaled image: with a height of 1176, the crop starts (1176 -
        // 660) / 2 = 258 pixels down.
        const QRect crop(
            (scaled.width() - int(width * 3)) / 2, (scaled.height() - 660) / 2, int(width * 3), 660);
        QPainterPath clip;
        clip.addRoundedRect(target, 6, 6);
        p.save();
        p.setClipPath(clip);
        p.drawImage(target, scaled, crop);
        p.restore();
    }

    // Signature row at the foot.
    const qreal half = width / 2;
    // Drawn from footTop and not from y, so the signatures sit at the same height on each page
    // whatever the content above.
    for (int i = 0; i < 2; ++i) {
        const qreal x = left + i * half;
        p.setPen(QPen(kPdfMoInk, 0.5));
        p.drawLine(QPointF(x, footTop), QPointF(x + 180, footTop));
        d.text(i == 0 ? QStringLiteral("Technician signature") : QStringLiteral("Branch manager signature"),
            x, footTop + 0.5 + 4, half - 8, 9, false, kPdfMoMuted);
        d.text(QStringLiteral("Date: ___________________"), x, footTop + 0.5 + 4 + captionH + 2, half - 8, 9,
            false, kPdfMoMuted);
    }
    d.text(QStringLiteral("Generated · ") + generated, left, bottom - footerH, width, 8, false, kPdfMoMuted);
}

} // namespace

QString MaintenanceOrderPdf::badgeText(const QString& priority)
{
    QString label = mtPriorityLabel(priority);
    // A priority without a label falls back to the first entry of mtPriorities(), so the badge is
    // not left blank. That list must not be empty.
    if (label.isEmpty())
        label = mtPriorityLabel(mtPriorities().first().first);
    return label.toUpper();
}

QString MaintenanceOrderPdf::numberText(const QString& requestId)
{
    // The first eight characters stand for the whole id: "3f2a9c1b-77d0" prints as #3F2A9C1B. A
    // shorter id is printed in full.
    return QStringLiteral("#") + requestId.left(8).toUpper();
}

QString MaintenanceOrderPdf::placeLine(const QString& branch, const QString& reporter)
{
    const QString dash = QStringLiteral("—");
    return QStringLiteral("Branch: ") + (branch.isEmpty() ? dash : branch)
        + QStringLiteral(" · Reported by: ") + (reporter.isEmpty() ? dash : reporter);
}

// Expects the row shape that generateAndPrint() selects, with the joined names under "branches"
// and "reporter". The photo stays null here because loading it needs a wait; the caller fills it
// in.
MaintenanceOrderPage MaintenanceOrderPdf::pageOf(const QString& requestId, const Json& row)
{
    MaintenanceOrderPage page;
    page.requestId = requestId;
    page.priority = rowText(row, "priority");
    page.title = rowText(row, "title");
    page.branchName = rowText(rowField(row, "branches"), "name");
    page.reporterName = rowText(rowField(row, "reporter"), "name");
    page.description = rowText(row, "description");
    return page;
}

QByteArray MaintenanceOrderPdf::build(
    const QList<MaintenanceOrderPage>& pages, const QDateTime& generatedLocal)
{
    platform::documents::ensureDocumentFonts();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    // The margins are zero because pdfMoDrawPage() keeps its own of 36 points and works from the
    // full page size.
    writer.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    writer.setTitle(QStringLiteral("Maintenance Order"));
    writer.setCreator(QStringLiteral("Quillora"));
    QPainter p;
    if (!p.begin(&writer))
        throw std::runtime_error("Could not start the PDF document");
    p.setRenderHint(QPainter::Antialiasing);
    const qreal k = writer.resolution() / 72.0;
    // Set once for the document: from here one unit is one point, 300 / 72 or about 4.17 device
    // pixels. The font sizes in PdfMoPainter rely on this scale.
    p.scale(k, k);
    const QSizeF size = writer.pageLayout().fullRectPoints().size();
    const QString generated = generatedLocal.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    for (int i = 0; i < pages.size(); ++i) {
        // The writer starts with a page already open, so a new one is asked for just between
        // orders.
        if (i > 0)
            writer.newPage();
        pdfMoDrawPage(p, pages[i], size, generated);
    }
    // Ending the painter completes the PDF in the buffer, so it has to happen before the bytes are
    // returned.
    p.end();
    return bytes;
}

QCoro::Task<> MaintenanceOrderPdf::generateAndPrint(QWidget* from, QStringList requestIds)
{
    // The window may be closed while the reads are waiting; the guard then turns null instead of
    // pointing at a deleted widget.
    QPointer<QWidget> guard(from);
    QList<MaintenanceOrderPage> pages;
    // The orders print together or not at all: a read that fails for one request ends the whole
    // run quietly, without a partial document.
    try {
        for (const QString& id : requestIds) {
            const Json row = co_await platform::backend::BackendClient::instance()
                                 .from(QStringLiteral("maintenance_requests"))
                                 .select(QStringLiteral("*, branches(name), reporter:reported_by(name)"))
                                 .eq(QStringLiteral("id"), id)
                                 .single()
                                 .execute();
            MaintenanceOrderPage page = pageOf(id, row);
            const QString photo = rowText(row, "photo_url");
            // Only from the configured storage host over https.
            if (!photo.isEmpty() && mtMediaLinkAllowed(photo, true)) {
                // Caught separately so that a photo that cannot be fetched costs the page its
                // picture and not the whole run, as the outer catch would.
                try {
                    page.photo = co_await fetchRemoteImage(QUrl(photo));
                } catch (...) {
                }
            }
            pages << page;
        }
    } catch (...) {
        co_return;
    }
    if (pages.isEmpty())
        co_return;
    const QByteArray bytes = build(pages, platform::clock().nowLocal());
    platform::documents::printPdf(guard, bytes, QStringLiteral("Maintenance Order"));
}

namespace {
// Runs while the program loads and registers the printing entry point with documentWriters(). The
// lambda captures nothing, so its coroutine depends on its parameters alone.
const bool installedMaintenanceOrder
    = documentWriters().installMaintenanceOrder([](QWidget* from, QStringList requestIds) -> QCoro::Task<> {
          co_await MaintenanceOrderPdf::generateAndPrint(from, requestIds);
      });
} // namespace

} // namespace app
