#pragma once

// Pictures kept at a link (a signed storage address, a product photo), read as an image.

#include <QImage>
#include <QUrl>

#include <qcorotask.h>

namespace app {

// The image at a link, fetched through the backend client's transport (so demo links
// answer too); a null image when the link fails or does not hold an image.
QCoro::Task<QImage> fetchRemoteImage(QUrl link);

} // namespace app
