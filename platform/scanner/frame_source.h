#pragma once

// What a scanner needs from a camera, in types of our own: the system's cameras are
// reached through Qt Multimedia in a module of its own (camera_capture/camera_capture.h),
// and a test hands in frames of its own through the same interface. Everything here is
// defined in this header, so the module uses it without linking anything of ours.

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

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

struct CameraInfo {
    QString id;
    QString name;
};

// One frame of a camera. Copying it is cheap; its pictures are made only when asked: the
// grey one the code reader reads (on a worker thread) and the colour one a view paints.
class CameraFrame {
public:
    // What a frame holds: a camera's buffer (in the capture module) or a picture.
    class Content {
    public:
        virtual ~Content() = default;
        // The luminance as an 8-bit grey picture; null when the frame cannot be read.
        virtual QImage luminance() const = 0;
        // The frame as it is shown; null when it cannot be read.
        virtual QImage picture() const = 0;
    };

    CameraFrame() = default;
    explicit CameraFrame(std::shared_ptr<const Content> content)
        : _content(std::move(content))
    {
    }
    // A frame that shows `picture`.
    static CameraFrame ofPicture(QImage picture)
    {
        class Picture final : public Content {
        public:
            explicit Picture(QImage image)
                : _image(std::move(image))
            {
            }
            QImage luminance() const override { return _image.convertToFormat(QImage::Format_Grayscale8); }
            QImage picture() const override { return _image; }

        private:
            QImage _image;
        };
        return CameraFrame(std::make_shared<const Picture>(std::move(picture)));
    }

    bool isValid() const { return _content != nullptr; }
    QImage luminance() const { return _content ? _content->luminance() : QImage(); }
    QImage picture() const { return _content ? _content->picture() : QImage(); }

private:
    std::shared_ptr<const Content> _content;
};

// A camera as the scanner drives it. The frames and the state reports go through the
// callbacks given to open(), on the interface thread; a source reports `active` once
// frames flow, or a failure state with its reason (`failed` with the camera's own words
// when it cannot name one).
class FrameSource {
public:
    using FrameReport = std::function<void(const CameraFrame&)>;
    using StateReport = std::function<void(CameraState, const QString& detail)>;
    virtual ~FrameSource() = default;
    // The cameras the system lists, in its order; empty when there is none.
    virtual QList<CameraInfo> cameras() const = 0;
    // Opens the camera `id` (one of cameras()) and hands each of its frames to `frames`.
    virtual void open(const QString& id, FrameReport frames, StateReport report) = 0;
    // Releases the camera; no frame or report follows.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool torchSupported() const = 0;
    virtual void setTorch(bool on) = 0;
};

} // namespace platform::scanner
