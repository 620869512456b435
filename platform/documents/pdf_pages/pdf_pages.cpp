#include "platform/documents/pdf_pages/pdf_pages.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>

#include <algorithm>

extern "C" __attribute__((visibility("default"))) int quillora_pdf_pages(
    const QByteArray* pdf, int first, int last, int dpi, QuilloraPdfPage page, void* user)
{
    if (!pdf || !page)
        return -1;
    QBuffer source;
    source.setData(*pdf);
    source.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&source);
    if (doc.status() != QPdfDocument::Status::Ready)
        return -1;
    const int count = doc.pageCount();
    first = std::max(first, 0);
    last = last < 0 ? count - 1 : std::min(last, count - 1);
    for (int p = first; p <= last; ++p) {
        const QSizeF points = doc.pagePointSize(p);
        const QSize pixels((points * dpi / 72.0).toSize());
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            // The renderer leaves the background transparent: draw it onto white.
            QPainter onto(&image);
            onto.drawImage(0, 0, doc.render(p, pixels));
        }
        if (!page(user, p, &image))
            break;
    }
    return count;
}
