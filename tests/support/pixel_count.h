#pragma once

#include <QImage>
#include <QtGlobal>

namespace testsupport {

// The number of pixels of an image whose grey level is above `threshold` (0-255): how
// much light text or drawing stands on a dark ground.
inline int lightPixels(const QImage& image, int threshold)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) > threshold;
    return n;
}

} // namespace testsupport
