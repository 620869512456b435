#pragma once

// A camera the test drives: the frame source a scanner opens instead of the system's
// cameras, and frames made from pictures in the formats cameras send.

#include "platform/scanner/camera_scanner.h"

#include <QImage>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <memory>

namespace testsupport {

// The picture as a frame of `format` (RGBA8888, BGRA8888, NV12 or YUYV; the two YUV ones
// carry the picture's grey as their luminance and no colour).
QVideoFrame videoFrameOf(const QImage& picture,
    QVideoFrameFormat::PixelFormat format = QVideoFrameFormat::Format_RGBA8888);

// A camera's view of a sticker: the QR code of `text` on a grey desk, a little off centre.
QImage cameraSceneOf(const QString& text, QSize size = { 640, 480 });
// A camera's view of any picture (a printed barcode): centred on the same desk.
QImage cameraSceneAround(const QImage& picture, QSize size = { 640, 480 });

// What the test's camera was asked to do, kept after the scanner let go of it.
struct FakeCameraLog {
    QList<platform::scanner::CameraInfo> cameras;
    // What opening a camera answers: active (frames may be handed in), or a failure.
    platform::scanner::CameraState answer = platform::scanner::CameraState::active;
    bool torch = false;
    bool open = false;
    QString openedId;
    int opens = 0;
    int closes = 0;
    bool torchOn = false;
    QPointer<QVideoSink> sink; // the sink of the open camera
};

class FakeFrameSource final : public platform::scanner::FrameSource {
public:
    explicit FakeFrameSource(std::shared_ptr<FakeCameraLog> log)
        : _log(std::move(log))
    {
    }
    ~FakeFrameSource() override { close(); }
    QList<platform::scanner::CameraInfo> cameras() const override { return _log->cameras; }
    void open(const QString& id, QVideoSink* sink, StateReport report) override;
    void close() override;
    bool isOpen() const override { return _log->open; }
    bool torchSupported() const override { return _log->torch; }
    void setTorch(bool on) override { _log->torchOn = on; }

private:
    std::shared_ptr<FakeCameraLog> _log;
};

// Every scanner made while it lives opens the test's camera; the system's cameras come
// back when it goes.
class FakeCameraScope {
public:
    explicit FakeCameraScope(int cameras = 1);
    ~FakeCameraScope();
    FakeCameraLog& log() { return *_log; }
    // Hands a frame to the open camera's sink, as the camera would.
    void show(const QVideoFrame& frame);

private:
    std::shared_ptr<FakeCameraLog> _log = std::make_shared<FakeCameraLog>();
};

} // namespace testsupport
