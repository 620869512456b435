#include "platform/scanner/camera_scanner.h"

#include "platform/prefs/preference_store.h"

#include <QCamera>
#include <QCameraDevice>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <QtConcurrent/QtConcurrentRun>

#include <cstring>

namespace platform::scanner {

bool cameraStateIsFailure(CameraState s)
{
    return s == CameraState::noCamera || s == CameraState::busy || s == CameraState::refused
        || s == CameraState::failed;
}

CameraState classifyCameraError(const QString& error)
{
    const QString e = error.toLower();
    if (e.contains(QLatin1String("busy")) || e.contains(QLatin1String("in use")))
        return CameraState::busy;
    if (e.contains(QLatin1String("permission")) || e.contains(QLatin1String("denied"))
        || e.contains(QLatin1String("not authorized")) || e.contains(QLatin1String("not permitted")))
        return CameraState::refused;
    return CameraState::failed;
}

namespace {

// --- frames to pictures, on the worker thread

// The luminance of a frame as a grey picture: the codes live in it, and for the camera's
// own formats (planar and packed YUV) it is a copy of bytes, not a colour conversion.
QImage frameLuminance(QVideoFrame frame)
{
    if (!frame.isValid() || !frame.map(QVideoFrame::ReadOnly))
        return {};
    const int w = frame.width();
    const int h = frame.height();
    const uchar* bits = frame.bits(0);
    const int stride = frame.bytesPerLine(0);
    QImage out;
    using F = QVideoFrameFormat;
    const F::PixelFormat pf = frame.pixelFormat();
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

// --- the system's cameras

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

    void open(const QString& id, QVideoSink* sink, StateReport report) override
    {
        close();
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
        if (id.startsWith(QLatin1String("/dev/")) && node.exists() && !node.isReadable()) {
            report(CameraState::refused, id);
            return;
        }
        _session = std::make_unique<QMediaCaptureSession>();
        _camera = std::make_unique<QCamera>(device);
        QCamera* camera = _camera.get();
        QObject::connect(camera, &QCamera::errorOccurred, camera,
            [report](QCamera::Error error, const QString& text) {
                if (error != QCamera::NoError)
                    report(classifyCameraError(text), text);
            });
        // The first frame, not the camera's own word, says it works.
        QObject::connect(sink, &QVideoSink::videoFrameChanged, camera,
            [report, camera, reported = false](const QVideoFrame&) mutable {
                if (!reported && camera->isActive()) {
                    reported = true;
                    report(CameraState::active, {});
                }
            });
        _session->setCamera(camera);
        _session->setVideoSink(sink);
        camera->start();
    }

    void close() override
    {
        if (!_camera)
            return;
        QObject::disconnect(_camera.get(), nullptr, nullptr, nullptr);
        _camera->stop();
        _session->setVideoSink(nullptr);
        _session->setCamera(nullptr);
        _camera.reset();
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
    // The session goes after the camera it holds.
    std::unique_ptr<QMediaCaptureSession> _session;
    std::unique_ptr<QCamera> _camera;
};

std::function<std::unique_ptr<FrameSource>()>& sourceFactory()
{
    static std::function<std::unique_ptr<FrameSource>()> f;
    return f;
}

QElapsedTimer& scannerClock()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}

} // namespace

std::unique_ptr<FrameSource> makeSystemFrameSource()
{
    return std::make_unique<SystemFrameSource>();
}

void setFrameSourceFactory(std::function<std::unique_ptr<FrameSource>()> factory)
{
    sourceFactory() = std::move(factory);
}

// --- the scanner

CameraScanner::CameraScanner(QObject* parent)
    : CameraScanner(Options {}, parent)
{
}

CameraScanner::CameraScanner(Options options, QObject* parent)
    : QObject(parent)
    , _options(std::move(options))
    , _sink(new QVideoSink(this))
{
    if (!_options.reader) {
        const CodeKind kind = _options.kind;
        _options.reader = [kind](const QImage& image) { return readPictureCode(image, kind); };
    }
    connect(_sink, &QVideoSink::videoFrameChanged, this, &CameraScanner::offer);
}

CameraScanner::~CameraScanner()
{
    // A read still running finishes on its worker; its watcher goes with the scanner.
    stop();
}

void CameraScanner::start()
{
    if (holdsCamera())
        return;
    if (!_source)
        _source = sourceFactory() ? sourceFactory()() : makeSystemFrameSource();
    _cameras = _source->cameras();
    if (_cameras.isEmpty()) {
        _cameraId.clear();
        setState(CameraState::noCamera);
        return;
    }
    const QString remembered = platform::prefs().getString(QString::fromLatin1(kCameraPreference)).value_or(QString());
    _cameraId = _cameras.front().id;
    for (const CameraInfo& c : _cameras)
        if (c.id == remembered)
            _cameraId = c.id;
    openCurrent();
}

void CameraScanner::openCurrent()
{
    setState(CameraState::starting);
    QPointer<CameraScanner> self(this);
    _source->open(_cameraId, _sink, [self](CameraState s, const QString& detail) {
        if (!self)
            return;
        if (cameraStateIsFailure(s) && self->_source)
            self->_source->close();
        self->setState(s, detail);
    });
}

void CameraScanner::stop()
{
    if (_source)
        _source->close();
    _torch = false;
    if (_state != CameraState::idle && !cameraStateIsFailure(_state))
        setState(CameraState::idle);
}

bool CameraScanner::holdsCamera() const
{
    return _source && _source->isOpen();
}

bool CameraScanner::torchSupported() const
{
    return holdsCamera() && _source->torchSupported();
}

void CameraScanner::setTorch(bool on)
{
    if (!torchSupported())
        return;
    _source->setTorch(on);
    _torch = on;
}

void CameraScanner::flip()
{
    if (!canFlip() || !_source)
        return;
    int at = 0;
    for (int i = 0; i < _cameras.size(); ++i)
        if (_cameras.at(i).id == _cameraId)
            at = i;
    _cameraId = _cameras.at((at + 1) % _cameras.size()).id;
    platform::prefs().setString(QString::fromLatin1(kCameraPreference), _cameraId);
    _source->close();
    _torch = false;
    openCurrent();
}

void CameraScanner::setState(CameraState s, const QString& detail)
{
    _detail = detail;
    if (_state == s)
        return;
    _state = s;
    emit stateChanged(s);
}

void CameraScanner::offer(const QVideoFrame& frame)
{
    ++_figures.offered;
    if (_reading) {
        ++_figures.dropped;
        return;
    }
    const qint64 now = scannerClock().elapsed();
    if (_lastReadStart >= 0 && now - _lastReadStart < _options.readIntervalMs) {
        ++_figures.skipped;
        return;
    }
    if (!frame.isValid())
        return;
    _reading = true;
    _lastReadStart = now;
    auto* watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        finishRead(watcher->result());
    });
    const Reader reader = _options.reader;
    watcher->setFuture(QtConcurrent::run([frame, reader]() -> std::optional<QString> {
        const QImage picture = frameLuminance(frame);
        if (picture.isNull())
            return std::nullopt;
        return reader(picture);
    }));
}

void CameraScanner::finishRead(std::optional<QString> code)
{
    _reading = false;
    ++_figures.read;
    if (code) {
        const QString text = code->trimmed();
        if (!text.isEmpty() && !(_options.suppressDuplicates && text == _last)) {
            _last = text;
            ++_figures.reported;
            emit detected(text);
        }
    }
    emit frameRead();
}

} // namespace platform::scanner
