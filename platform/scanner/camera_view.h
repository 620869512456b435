#pragma once

// The picture of a scanner's camera: its newest frame fills the widget (cropped to keep
// its proportions) on the widget's ground colour. Painted with the painter rather than
// through a native video window, so widgets laid over it (an aiming frame, a hint) show,
// and a grab of the screen holds the picture.

#include "platform/scanner/frame_source.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace platform::scanner {

class CameraScanner;

class CameraView : public QWidget {
    Q_OBJECT
public:
    CameraView(CameraScanner* scanner, const QColor& ground, QWidget* parent = nullptr);

    // True once a frame has been shown.
    bool hasFrame() const { return _frame.isValid(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<CameraScanner> _scanner;
    QColor _ground;
    CameraFrame _frame;
};

} // namespace platform::scanner
