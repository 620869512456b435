#pragma once

// The live camera scanner: frames of a camera arrive through a video sink, a few a second
// are read by the code reader on a worker thread, and a code is reported once. Without a
// camera (or with one that is busy or refused) the scanner says so through its state and
// the screen offers its other ways in (typing the code, reading a picked photo).
//
// Where frames come from is a FrameSource: the system's cameras through Qt Multimedia,
// or a source of the test's own. The scanner never needs a camera to be tested: frames
// handed to its sink take the same path as a camera's.

#include "platform/scanner/picture_codes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QImage;
class QVideoFrame;
class QVideoSink;

namespace platform::scanner {

enum class CameraState {
    idle,     // not started, or stopped (no camera held)
    starting, // asked to open, no frame yet
    active,   // frames arriving
    noCamera, // the system lists no camera
    busy,     // another program holds the camera
    refused,  // the system refused access to the camera
    failed,   // it could not be started for another reason
};

// True for the states in which the screen shows its fallback instead of the picture.
bool cameraStateIsFailure(CameraState s);
// The state an error text of the camera stands for: busy, refused or failed.
CameraState classifyCameraError(const QString& error);

struct CameraInfo {
    QString id;
    QString name;
};

// What the scanner needs from a camera. Its state reports go through the callback given
// to open(); a source reports `active` once frames flow, or one of the failure states.
class FrameSource {
public:
    using StateReport = std::function<void(CameraState, const QString& detail)>;
    virtual ~FrameSource() = default;
    // The cameras the system lists, in its order; empty when there is none.
    virtual QList<CameraInfo> cameras() const = 0;
    // Opens the camera `id` (one of cameras()) and sends its frames into the sink.
    virtual void open(const QString& id, QVideoSink* sink, StateReport report) = 0;
    // Releases the camera; no frame or report follows.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool torchSupported() const = 0;
    virtual void setTorch(bool on) = 0;
};

// The system's cameras through Qt Multimedia.
std::unique_ptr<FrameSource> makeSystemFrameSource();
// Replaces the source every scanner made afterwards takes (tests); an empty function
// restores the system's cameras.
void setFrameSourceFactory(std::function<std::unique_ptr<FrameSource>()> factory);

// The preference key that remembers the camera chosen last.
inline constexpr const char* kCameraPreference = "scanner/camera_id";

// What the frame path did since the scanner was made.
struct FrameFigures {
    int offered = 0;  // frames that reached the sink
    int read = 0;     // frames the reader finished
    int dropped = 0;  // arrived while one was being read
    int skipped = 0;  // arrived sooner than the read interval after the last read began
    int reported = 0; // codes reported
};

class CameraScanner : public QObject {
    Q_OBJECT
public:
    using Reader = std::function<std::optional<QString>(const QImage&)>;
    struct Options {
        CodeKind kind = CodeKind::any;
        // Report a code only when it differs from the one reported last.
        bool suppressDuplicates = true;
        // A read begins at most this often (a few frames a second are plenty).
        int readIntervalMs = 250;
        // The reader of one frame; empty: the code reader for `kind`.
        Reader reader;
    };

    explicit CameraScanner(QObject* parent = nullptr);
    CameraScanner(Options options, QObject* parent = nullptr);
    ~CameraScanner() override;

    // The sink the camera's frames arrive through (and a view paints from).
    QVideoSink* sink() const { return _sink; }

    // Opens the camera chosen last when the system still lists it, else the first one.
    void start();
    // Releases the camera.
    void stop();
    bool holdsCamera() const;

    CameraState state() const { return _state; }
    QString stateDetail() const { return _detail; }
    QList<CameraInfo> cameras() const { return _cameras; }
    QString cameraId() const { return _cameraId; }

    bool torchSupported() const;
    bool torchOn() const { return _torch; }
    void setTorch(bool on);
    // True when there is another camera to switch to.
    bool canFlip() const { return _cameras.size() > 1; }
    // Switches to the next camera the system lists and remembers it.
    void flip();

    bool reading() const { return _reading; }
    FrameFigures figures() const { return _figures; }
    // Forgets the code reported last, so the same code is reported again.
    void forgetLast() { _last.clear(); }

signals:
    void detected(const QString& code);
    void stateChanged(platform::scanner::CameraState state);
    // A read finished (with or without a code).
    void frameRead();

private:
    void offer(const QVideoFrame& frame);
    void finishRead(std::optional<QString> code);
    void setState(CameraState s, const QString& detail = {});
    void openCurrent();

    Options _options;
    QVideoSink* _sink;
    std::unique_ptr<FrameSource> _source;
    QList<CameraInfo> _cameras;
    QString _cameraId;
    CameraState _state = CameraState::idle;
    QString _detail;
    bool _torch = false;
    bool _reading = false;
    qint64 _lastReadStart = -1;
    QString _last;
    FrameFigures _figures;
};

} // namespace platform::scanner
