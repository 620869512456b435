#pragma once

// The body of a scanning screen: the camera's picture filling it, an aiming square in
// its centre and a hint near its bottom edge. Where the camera cannot be had (none, in
// use, refused) the pane says so and shows the screen's other ways in instead of a black
// picture. The camera is opened while the pane is shown and released when it is hidden
// or goes.

#include "platform/scanner/camera_scanner.h"

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace platform::scanner {
class CameraView;
}

namespace app {

// The sentence that tells why there is no picture; empty while the camera works.
QString cameraStateText(platform::scanner::CameraState state);

class CameraScanPane : public QWidget {
    Q_OBJECT
public:
    struct Options {
        platform::scanner::CodeKind kind = platform::scanner::CodeKind::any;
        // The scanner reports a code only when it differs from the one reported last.
        bool suppressDuplicates = true;
        // Shown near the bottom edge over the picture; none when empty.
        QString hint;
    };
    explicit CameraScanPane(Options options, QWidget* parent = nullptr);

    platform::scanner::CameraScanner* scanner() const { return _scanner; }
    platform::scanner::CameraView* view() const { return _view; }
    QFrame* aimingFrame() const { return _aim; }
    // Where the screen puts its other ways in (typing the code, reading a photo): shown
    // in place of the picture while there is no camera.
    QVBoxLayout* fallbackActions() const { return _actions; }
    bool showsFallback() const;
    QString fallbackMessage() const;

    // A dark veil with a spinner over the picture while a code is being looked up.
    void setBusy(bool busy);
    bool busy() const;

signals:
    void detected(const QString& code);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void showState(platform::scanner::CameraState state);

    platform::scanner::CameraScanner* _scanner;
    platform::scanner::CameraView* _view;
    QStackedLayout* _pages;
    QWidget* _fallback;
    QLabel* _message;
    QVBoxLayout* _actions;
    QFrame* _aim;
    QWidget* _veil;
};

} // namespace app
