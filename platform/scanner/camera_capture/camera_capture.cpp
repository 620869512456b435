/*
 * Delivers camera frames from Qt Multimedia to callbacks and turns a frame into a picture on
 * demand. Opening finds the device by id, joins camera, session and sink, and passes each sink
 * frame on in a wrapper; pixels are mapped or converted when the wrapper is asked for its grey or
 * colour picture. Closing takes the same wiring apart, and opening starts with it so that two
 * cameras are not held at once. The exported function at the end creates the source for whoever
 * loads the module.
 */
#include "platform/scanner/camera_capture/camera_capture.h"

#include <QCamera>
#include <QCameraDevice>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cstring>

namespace platform::scanner {

namespace {

// The luminance of a frame as a grey picture: the codes live in it.
QImage frameLuminance(QVideoFrame frame)
{
    // A frame that is invalid or cannot be mapped gives a null image, which the scanner counts as
    // a read without a code.
    if (!frame.isValid() || !frame.map(QVideoFrame::ReadOnly))
        return {};
    const int w = frame.width();
    const int h = frame.height();
    const uchar* bits = frame.bits(0);
    const int stride = frame.bytesPerLine(0);
    QImage out;
    using F = QVideoFrameFormat;
    const F::PixelFormat pf = frame.pixelFormat();
    // Picks one byte per pixel: `step` is the distance between samples and `offset` the place of
    // the first. UYVY stores U Y V Y, so step 2 with offset 1 takes bytes 1, 3, 5. Rows are found
    // through the stride, since they may be padded beyond the width.
    auto copyBytes = [&](int step, int offset) {
        out = QImage(w, h, QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            const uchar* src = bits + qsizetype(y) * stride + offset;
            uchar* dst = out.scanLine(y);
            if (step == 1) {
                std::memcpy(dst, src, size_t(w));
            } else {
                for (int x = 0; x < w; ++x)
                    dst[x] = src[qsizetype(x) * step];
            }
        }
    };
    switch (pf) {
    case F::Format_YUV420P:
    case F::Format_YUV422P:
    case F::Format_YV12:
    case F::Format_NV12:
    case F::Format_NV21:
    case F::Format_IMC1:
    case F::Format_IMC2:
    case F::Format_IMC3:
    case F::Format_IMC4:
    case F::Format_Y8:
        // In these formats plane 0 is the 8-bit luminance itself, so whole rows are copied and the
        // colour planes are left alone.
        copyBytes(1, 0);
        break;
    case F::Format_Y16:
    case F::Format_P010:
    case F::Format_P016:
    case F::Format_YUV420P10:
        copyBytes(2, 1); // the high byte of each little-endian sample
        break;
    case F::Format_YUYV:
        copyBytes(2, 0);
        break;
    case F::Format_UYVY:
        copyBytes(2, 1);
        break;
    default: {
        const QImage::Format imageFormat = F::imageFormatFromPixelFormat(pf);
        // The wrapping QImage only borrows the mapped bytes; the conversion has to produce its own
        // pixels before the frame is unmapped.
        if (imageFormat != QImage::Format_Invalid && bits)
            out = QImage(bits, w, h, stride, imageFormat).convertToFormat(QImage::Format_Grayscale8);
        break;
    }
    }
    frame.unmap();
    if (out.isNull())
        out = frame.toImage(); // compressed or hardware frames
    return out;
}

// Keeps the frame by reference count, so passing it to a worker costs no pixel copy and the
// conversion happens on the thread that asks.
class VideoFrameContent final : public CameraFrame::Content {
public:
    explicit VideoFrameContent(const QVideoFrame& frame)
        : _frame(frame)
    {
    }
    // Mapping needs a non-const frame, hence the by-value parameter that receives a copy of the
    // handle.
    QImage luminance() const override { return frameLuminance(_frame); }
    QImage picture() const override { return _frame.toImage(); }

private:
    QVideoFrame _frame;
};

// Camera, sink and session are created and released together, and the camera pointer alone tells
// whether the source is open. A camera that reports an error still counts as open until close is
// called.
class SystemFrameSource final : public FrameSource {
public:
    ~SystemFrameSource() override { close(); }

    QList<CameraInfo> cameras() const override
    {
        QList<CameraInfo> out;
        for (const QCameraDevice& d : QMediaDevices::videoInputs())
            out.push_back({ QString::fromUtf8(d.id()), d.description() });
        return out;
    }

    void open(const QString& id, FrameReport frames, StateReport report) override
    {
        close();
        // Stays null when the id is no longer listed, for example when the camera was unplugged
        // after the list was read.
        QCameraDevice device;
        for (const QCameraDevice& d : QMediaDevices::videoInputs())
            if (QString::fromUtf8(d.id()) == id)
                device = d;
        if (device.isNull()) {
            report(CameraState::noCamera, {});
            return;
        }
        // A device node the user may not open is refused before the camera tries it.
        const QFileInfo node(id);
        // Ids that are not existing paths under /dev/ skip this check and go straight to the
        // camera.
        if (id.startsWith(QLatin1String("/dev/")) && node.exists() && !node.isReadable()) {
            report(CameraState::refused, id);
            return;
        }
        _session = std::make_unique<QMediaCaptureSession>();
        _sink = std::make_unique<QVideoSink>();
        _camera = std::make_unique<QCamera>(device);
        QCamera* camera = _camera.get();
        QObject::connect(camera, &QCamera::errorOccurred, camera,
            [report](QCamera::Error error, const QString& text) {
                if (error != QCamera::NoError)
                    report(CameraState::failed, text);
            });
        // The first frame, not the camera's own word, says it works. A frame handed to the
        // sink on another thread is passed on on the interface thread, where the camera lives.
        QObject::connect(_sink.get(), &QVideoSink::videoFrameChanged, camera,
            [frames, report, camera, reported = false](const QVideoFrame& frame) mutable {
                // The flag lives in this connection, so each opening reports active at most once,
                // ahead of the frame that proves it. Frames that come before the camera counts as
                // active are still passed on.
                if (!reported && camera->isActive()) {
                    reported = true;
                    report(CameraState::active, {});
                }
                frames(cameraFrameOf(frame));
            });
        _session->setCamera(camera);
        _session->setVideoSink(_sink.get());
        // Started last, when the error and frame receivers are already connected.
        camera->start();
    }

    void close() override
    {
        if (!_camera)
            return;
        // Disconnected before stopping, so that the stop itself raises no reports.
        QObject::disconnect(_camera.get(), nullptr, nullptr, nullptr);
        QObject::disconnect(_sink.get(), nullptr, _camera.get(), nullptr);
        _camera->stop();
        // The session lets go of the sink and the camera before they are destroyed.
        _session->setVideoSink(nullptr);
        _session->setCamera(nullptr);
        _camera.reset();
        _sink.reset();
        _session.reset();
    }

    bool isOpen() const override { return _camera != nullptr; }

    bool torchSupported() const override
    {
        return _camera && _camera->isTorchModeSupported(QCamera::TorchOn);
    }

    void setTorch(bool on) override
    {
        if (torchSupported())
            _camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    }

private:
    // The session goes after the camera and the sink it holds.
    std::unique_ptr<QMediaCaptureSession> _session;
    std::unique_ptr<QVideoSink> _sink;
    std::unique_ptr<QCamera> _camera;
};

} // namespace

// An invalid frame becomes a default CameraFrame rather than a wrapper around nothing.
CameraFrame cameraFrameOf(const QVideoFrame& frame)
{
    if (!frame.isValid())
        return {};
    return CameraFrame(std::make_shared<const VideoFrameContent>(frame));
}

} // namespace platform::scanner

// C linkage keeps the name unmangled and default visibility exports it, so it can be looked up by
// the text in QUILLORA_CAMERA_CAPTURE_SYMBOL.
extern "C" __attribute__((visibility("default"))) platform::scanner::FrameSource* quillora_camera_capture()
{
    return new platform::scanner::SystemFrameSource;
}
