#pragma once

// A camera the test drives: the frame source a scanner opens instead of the system's
// cameras, and the scenes it films.

#include "platform/scanner/camera_scanner.h"

#include <QImage>

#include <memory>

namespace testsupport {

// A camera's view of a sticker: the QR code of `text` on a grey desk, a little off centre.
QImage cameraSceneOf(const QString& text, QSize size = { 640, 480 });
// A camera's view of any picture (a printed barcode): centred on the same desk.
QImage cameraSceneAround(const QImage& picture, QSize size = { 640, 480 });

// What the test's camera was asked to do, kept after the scanner let go of it.
struct FakeCameraLog {
    QList<platform::scanner::CameraInfo> cameras;
    // What opening a camera answers: active (frames may be handed in), or a failure.
    platform::scanner::CameraState answer = platform::scanner::CameraState::active;
    // The words a failing answer comes with.
    QString answerWords = QStringLiteral("the test's camera says no");
    bool torch = false;
    bool open = false;
    QString openedId;
    int opens = 0;
    int closes = 0;
    bool torchOn = false;
    platform::scanner::FrameSource::FrameReport frames; // where the open camera's frames go
};

class FakeFrameSource final : public platform::scanner::FrameSource {
public:
    explicit FakeFrameSource(std::shared_ptr<FakeCameraLog> log)
        : _log(std::move(log))
    {
    }
    ~FakeFrameSource() override { close(); }
    QList<platform::scanner::CameraInfo> cameras() const override { return _log->cameras; }
    void open(const QString& id, FrameReport frames, StateReport report) override;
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
    // Hands a frame to the open camera's scanner, as the camera would.
    void show(const platform::scanner::CameraFrame& frame);
    void show(const QImage& picture) { show(platform::scanner::CameraFrame::ofPicture(picture)); }

private:
    std::shared_ptr<FakeCameraLog> _log = std::make_shared<FakeCameraLog>();
};

} // namespace testsupport
