/*
 * Runs the scan loop between a frame source and a code reader. Starting chooses a source and a
 * camera and opens it; the source then calls back with states, which are published as signals, and
 * with frames, which are shown and at times handed to a worker. One read runs at a time, and its
 * result comes back through a future watcher to be filtered and reported. The worker gets copies
 * of the frame and the reader, not the scanner itself.
 */
#include "platform/scanner/camera_scanner.h"

#include "platform/core/library_modules.h"
#include "platform/prefs/preference_store.h"
#include "platform/scanner/camera_capture/camera_capture.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QImage>
#include <QtConcurrent/QtConcurrentRun>

namespace platform::scanner {

bool cameraStateIsFailure(CameraState s)
{
    return s == CameraState::noCamera || s == CameraState::busy || s == CameraState::refused
        || s == CameraState::failed;
}

// Looks for English words in the lower-cased text, busy before refused: "Device busy, permission
// denied" gives busy. Text with none of the words, even an empty one, gives failed.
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

FrameSourceFactory& sourceFactory()
{
    static FrameSourceFactory f;
    return f;
}

// Started on first use and shared by all scanners; only differences between its readings matter.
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

std::unique_ptr<FrameSource> makeSystemFrameSource(QString* why)
{
    const auto make = reinterpret_cast<QuilloraCameraCapture>(
        moduleFunction(QUILLORA_CAMERA_CAPTURE_MODULE, QUILLORA_CAMERA_CAPTURE_SYMBOL, why));
    return std::unique_ptr<FrameSource>(make ? make() : nullptr);
}

std::unique_ptr<FrameSource> makeFrameSourceFrom(const QString& path, QString* why)
{
    const auto make = reinterpret_cast<QuilloraCameraCapture>(moduleFunctionAt(path, QUILLORA_CAMERA_CAPTURE_SYMBOL, why));
    return std::unique_ptr<FrameSource>(make ? make() : nullptr);
}

void setFrameSourceFactory(FrameSourceFactory factory)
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
{
    // The kind matters only here: a reader supplied by the caller is used as it is. It is captured
    // by value because the reader runs on a worker thread.
    if (!_options.reader) {
        const CodeKind kind = _options.kind;
        _options.reader = [kind](const QImage& image) { return readPictureCode(image, kind); };
    }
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
    // The source is kept through stop, so a factory set later affects only scanners that have none
    // yet. When making one fails, the next start tries again.
    if (!_source) {
        QString why;
        _source = sourceFactory() ? sourceFactory()(&why) : makeSystemFrameSource(&why);
        if (!_source) {
            _cameras.clear();
            _cameraId.clear();
            setState(CameraState::failed, why);
            return;
        }
    }
    // Listed anew at each start, so a camera plugged in meanwhile is found.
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
    // The guarded pointer turns a callback that outlives the scanner into a no-op.
    QPointer<CameraScanner> self(this);
    auto frames = [self](const CameraFrame& frame) {
        if (self)
            self->offer(frame);
    };
    _source->open(_cameraId, frames, [self](CameraState s, const QString& detail) {
        if (!self)
            return;
        // Only the general failure is refined from its text; other states from the source stand as
        // reported.
        if (s == CameraState::failed)
            s = classifyCameraError(detail);
        // Released before the state is announced, so holdsCamera is false and a listener's start
        // is not ignored.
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
    // A failure state survives stopping, so its reason can still be read from stateDetail.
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
    // Wraps round: with three cameras, index 2 leads to (2 + 1) % 3 = 0.
    _cameraId = _cameras.at((at + 1) % _cameras.size()).id;
    platform::prefs().setString(QString::fromLatin1(kCameraPreference), _cameraId);
    _source->close();
    _torch = false;
    openCurrent();
}

void CameraScanner::setState(CameraState s, const QString& detail)
{
    // The detail is renewed even when the state stays the same, though no signal is sent then.
    _detail = detail;
    if (_state == s)
        return;
    _state = s;
    emit stateChanged(s);
}

void CameraScanner::offer(const CameraFrame& frame)
{
    ++_figures.offered;
    emit frameArrived(frame);
    if (_reading) {
        ++_figures.dropped;
        return;
    }
    const qint64 now = scannerClock().elapsed();
    // The interval runs from the start of the last read. With 250 ms and a read begun at 1000, a
    // frame at 1200 is skipped and one at 1250 may be read. The initial -1 lets the first frame
    // through.
    if (_lastReadStart >= 0 && now - _lastReadStart < _options.readIntervalMs) {
        ++_figures.skipped;
        return;
    }
    // Checked before the clock is noted, so an invalid frame does not delay the next read.
    if (!frame.isValid())
        return;
    _reading = true;
    _lastReadStart = now;
    // A child of the scanner, so destroying the scanner also ends the delivery of a result.
    auto* watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        finishRead(watcher->result());
    });
    const Reader reader = _options.reader;
    watcher->setFuture(QtConcurrent::run([frame, reader]() -> std::optional<QString> {
        const QImage picture = frame.luminance();
        if (picture.isNull())
            return std::nullopt;
        return reader(picture);
    }));
}

void CameraScanner::finishRead(std::optional<QString> code)
{
    // Cleared before the signals, so a slot that offers a frame is not turned away as still
    // reading.
    _reading = false;
    ++_figures.read;
    if (code) {
        const QString text = code->trimmed();
        // Blank text counts as no code. Only the last reported code is compared: A, A, B, A is
        // reported as A, B, A.
        if (!text.isEmpty() && !(_options.suppressDuplicates && text == _last)) {
            _last = text;
            ++_figures.reported;
            emit detected(text);
        }
    }
    emit frameRead();
}

} // namespace platform::scanner
