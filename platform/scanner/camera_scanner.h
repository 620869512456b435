#pragma once

// The live camera scanner: frames of a camera arrive from its frame source, a few a second
// are read by the code reader on a worker thread, and a code is reported once. Without a
// camera (or with one that is busy or refused) the scanner says so through its state and
// the screen offers its other ways in (typing the code, reading a picked photo).
//
// Where frames come from is a FrameSource (frame_source.h): the system's cameras through
// the capture module, or a source of the test's own. The scanner never needs a camera to
// be tested: frames offered to it take the same path as a camera's.

#include "platform/scanner/frame_source.h"
#include "platform/scanner/picture_codes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform::scanner {

// True for the states in which the screen shows its fallback instead of the picture.
bool cameraStateIsFailure(CameraState s);
// The state an error text of the camera stands for: busy, refused or failed.
CameraState classifyCameraError(const QString& error);

// The system's cameras, from the capture module beside the application library (opened
// on the first call); null when the module cannot be loaded, with the reason in *why.
std::unique_ptr<FrameSource> makeSystemFrameSource(QString* why = nullptr);
// The same from the module at `path`.
std::unique_ptr<FrameSource> makeFrameSourceFrom(const QString& path, QString* why = nullptr);
// Replaces the source every scanner made afterwards takes (tests); an empty function
// restores the system's cameras. A factory that gives none says why in *why.
using FrameSourceFactory = std::function<std::unique_ptr<FrameSource>(QString* why)>;
void setFrameSourceFactory(FrameSourceFactory factory);

// The preference key that remembers the camera chosen last.
inline constexpr const char* kCameraPreference = "scanner/camera_id";

// What the frame path did since the scanner was made.
struct FrameFigures {
    int offered = 0;  // frames offered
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

    // A frame of the open camera (its source hands them in here; a test may too): shown,
    // and read unless a read is under way or began less than the read interval ago.
    void offer(const platform::scanner::CameraFrame& frame);

signals:
    void detected(const QString& code);
    void stateChanged(platform::scanner::CameraState state);
    // Every frame offered, for a view to show.
    void frameArrived(const platform::scanner::CameraFrame& frame);
    // A read finished (with or without a code).
    void frameRead();

private:
    void finishRead(std::optional<QString> code);
    void setState(CameraState s, const QString& detail = {});
    void openCurrent();

    Options _options;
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
