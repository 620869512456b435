#include "platform/scanner/camera_view.h"

#include "platform/scanner/camera_scanner.h"

#include <QPainter>

namespace platform::scanner {

CameraView::CameraView(CameraScanner* scanner, const QColor& ground, QWidget* parent)
    : QWidget(parent)
    , _scanner(scanner)
    , _ground(ground)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Frames only mark the widget for painting: a burst of them costs one paint.
    connect(scanner, &CameraScanner::frameArrived, this, [this](const CameraFrame& frame) {
        _frame = frame;
        update();
    });
    connect(scanner, &CameraScanner::stateChanged, this, [this](CameraState s) {
        if (s != CameraState::active && s != CameraState::starting) {
            _frame = CameraFrame();
            update();
        }
    });
}

void CameraView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), _ground);
    if (!_frame.isValid())
        return;
    const QImage image = _frame.picture();
    if (image.isNull())
        return;
    // Cover the widget, centred, cropping what overflows.
    const QSizeF scaled = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
        scaled.height());
    // Unsmoothed: a preview near its own size looks the same and costs a fraction.
    p.drawImage(target, image);
}

} // namespace platform::scanner
