#pragma once

// The step between picking a photo for a CCTV report and attaching it: each tap on
// the photo drops a numbered red circle, and the screen gives back the photo with its
// circles drawn in as a PNG, or the picked bytes untouched when nothing was marked.

#include "platform/ui/overlay.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <optional>

#include <qcorotask.h>

class QPushButton;
class QToolButton;

namespace app {

// Draws the photo stretched over the box and the markers (fractions of the box) on
// top, clipped to the box: circles 44 wide, red at 12 % inside, a 3.5 wide red ring
// and the marker's number from 1.
void cctvPaintMarked(QPainter& p, const QSizeF& box, const QImage& photo, const QList<QPointF>& markers);
// The box at twice its logical size with the photo and markers, encoded as PNG; empty
// when encoding fails.
QByteArray cctvRenderMarked(const QImage& photo, const QSizeF& box, const QList<QPointF>& markers);
// The largest box of the ratio that fits the space, centred in it.
QRectF cctvFitBox(const QSizeF& space, qreal aspect);

class CctvMarkBox;

class CctvAnnotateScreen : public platform::ui::OverlayDialog {
    Q_OBJECT
public:
    CctvAnnotateScreen(QByteArray photo, QWidget* anchor);

    // Shows the screen and gives its result: the bytes to attach, or none when it was
    // left with the back action.
    static QCoro::Task<std::optional<QByteArray>> run(QWidget* anchor, QByteArray photo);

    const QList<QPointF>& markers() const { return _markers; }
    qreal aspect() const { return _aspect; }
    bool busy() const { return _busy; }
    const std::optional<QByteArray>& result() const { return _result; }
    QPushButton* doneButton() const { return _doneButton; }
    CctvMarkBox* box() const { return _box; }

    // A tap at a point of the box (fractions).
    void addMarker(const QPointF& fraction);
    void undo();
    void clearMarkers();
    QCoro::Task<> _done();

private:
    void refresh();

    QByteArray _photo;
    QImage _image;
    QList<QPointF> _markers;
    qreal _aspect = 4.0 / 3.0;
    bool _busy = false;
    std::optional<QByteArray> _result;
    CctvMarkBox* _box = nullptr;
    QPushButton* _doneButton = nullptr;
    QToolButton* _undoButton = nullptr;
    QToolButton* _clearButton = nullptr;
};

// The image box: sized by the screen to the photo's ratio; a click adds a marker.
class CctvMarkBox : public QWidget {
    Q_OBJECT
public:
    CctvMarkBox(CctvAnnotateScreen* screen, QWidget* parent);
    void setContent(const QImage* image, const QList<QPointF>* markers, qreal aspect);
    QRectF boxRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    CctvAnnotateScreen* _screen;
    const QImage* _image = nullptr;
    const QList<QPointF>* _markers = nullptr;
    qreal _aspect = 4.0 / 3.0;
};

} // namespace app
