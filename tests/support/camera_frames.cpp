#include "tests/support/camera_frames.h"

#include "app/screens/inventory/kitchen_label_screen.h"

#include <QPainter>
#include <QVideoSink>

#include <cstring>

namespace testsupport {

QImage cameraSceneOf(const QString& text, QSize size)
{
    QImage scene(size, QImage::Format_RGB32);
    scene.fill(QColor(0x90, 0x8C, 0x84));
    QPainter p(&scene);
    const int side = size.height() / 3;
    const QPoint at(size.width() / 2 - side / 2 + size.width() / 40, size.height() / 2 - side / 2);
    p.fillRect(QRect(at - QPoint(12, 12), QSize(side + 24, side + 24)), Qt::white);
    p.drawImage(QRect(at, QSize(side, side)), app::kitchenQrImage(text, side));
    return scene;
}

QImage cameraSceneAround(const QImage& picture, QSize size)
{
    QImage scene(size, QImage::Format_RGB32);
    scene.fill(QColor(0x90, 0x8C, 0x84));
    QPainter p(&scene);
    const QSize fit = picture.size().scaled(size * 0.8, Qt::KeepAspectRatio);
    p.drawImage(QRect(QPoint((size.width() - fit.width()) / 2, (size.height() - fit.height()) / 2), fit), picture);
    return scene;
}

QVideoFrame videoFrameOf(const QImage& picture, QVideoFrameFormat::PixelFormat format)
{
    const int w = picture.width() & ~1;
    const int h = picture.height() & ~1;
    QVideoFrame frame(QVideoFrameFormat(QSize(w, h), format));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    switch (format) {
    case QVideoFrameFormat::Format_NV12: {
        const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y)
            std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), grey.constScanLine(y), size_t(w));
        for (int y = 0; y < h / 2; ++y)
            std::memset(frame.bits(1) + qsizetype(y) * frame.bytesPerLine(1), 128, size_t(w));
        break;
    }
    case QVideoFrameFormat::Format_YUYV: {
        const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            uchar* line = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
            const uchar* src = grey.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                line[2 * x] = src[x];
                line[2 * x + 1] = 128;
            }
        }
        break;
    }
    default: {
        const QImage::Format imageFormat = QVideoFrameFormat::imageFormatFromPixelFormat(format);
        const QImage image = picture.convertToFormat(imageFormat);
        for (int y = 0; y < h; ++y)
            std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), image.constScanLine(y),
                size_t(w) * 4);
        break;
    }
    }
    frame.unmap();
    return frame;
}

void FakeFrameSource::open(const QString& id, QVideoSink* sink, StateReport report)
{
    _log->openedId = id;
    ++_log->opens;
    if (_log->answer != platform::scanner::CameraState::active) {
        report(_log->answer, QStringLiteral("the test's camera says no"));
        return;
    }
    _log->open = true;
    _log->sink = sink;
    report(platform::scanner::CameraState::active, {});
}

void FakeFrameSource::close()
{
    if (!_log->open)
        return;
    _log->open = false;
    _log->sink = nullptr;
    _log->torchOn = false;
    ++_log->closes;
}

FakeCameraScope::FakeCameraScope(int cameras)
{
    for (int i = 0; i < cameras; ++i)
        _log->cameras.push_back({ QStringLiteral("test-camera-%1").arg(i), QStringLiteral("Camera %1").arg(i) });
    std::shared_ptr<FakeCameraLog> log = _log;
    platform::scanner::setFrameSourceFactory([log] { return std::make_unique<FakeFrameSource>(log); });
}

FakeCameraScope::~FakeCameraScope()
{
    platform::scanner::setFrameSourceFactory({});
}

void FakeCameraScope::show(const QVideoFrame& frame)
{
    if (_log->open && _log->sink)
        _log->sink->setVideoFrame(frame);
}

} // namespace testsupport
