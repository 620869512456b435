/*
 * Paints still scenes for a scanner to read and plays the camera that delivers them. A scope, its
 * factory and the sources it makes share one log, so a test sets the answer there before a scanner
 * opens the camera and reads the counts afterwards. Frames flow from show through the callback
 * stored by open.
 */
#include "tests/support/camera_frames.h"

#include "app/screens/inventory/kitchen_label_screen.h"

#include <QPainter>

namespace testsupport {

QImage cameraSceneOf(const QString& text, QSize size)
{
    QImage scene(size, QImage::Format_RGB32);
    scene.fill(QColor(0x90, 0x8C, 0x84));
    QPainter p(&scene);
    const int side = size.height() / 3;
    // At 640 by 480 the side is 160 and the code starts at (256, 160), 16 pixels right of centre.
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

void FakeFrameSource::open(const QString& id, FrameReport frames, StateReport report)
{
    _log->openedId = id;
    ++_log->opens;
    if (_log->answer != platform::scanner::CameraState::active) {
        report(_log->answer, _log->answerWords);
        return;
    }
    _log->open = true;
    // Stored before the report, so a listener that shows a frame at once finds the callback in
    // place.
    _log->frames = std::move(frames);
    report(platform::scanner::CameraState::active, {});
}

void FakeFrameSource::close()
{
    // The destructor closes too; this return keeps an explicit close from being counted twice.
    if (!_log->open)
        return;
    _log->open = false;
    _log->frames = nullptr;
    _log->torchOn = false;
    ++_log->closes;
}

FakeCameraScope::FakeCameraScope(int cameras)
{
    for (int i = 0; i < cameras; ++i)
        _log->cameras.push_back({ QStringLiteral("test-camera-%1").arg(i), QStringLiteral("Camera %1").arg(i) });
    std::shared_ptr<FakeCameraLog> log = _log;
    platform::scanner::setFrameSourceFactory([log](QString*) { return std::make_unique<FakeFrameSource>(log); });
}

FakeCameraScope::~FakeCameraScope()
{
    platform::scanner::setFrameSourceFactory({});
}

void FakeCameraScope::show(const platform::scanner::CameraFrame& frame)
{
    if (_log->open && _log->frames)
        _log->frames(frame);
}

} // namespace testsupport
