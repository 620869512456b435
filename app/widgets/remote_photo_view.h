#pragma once

// A photo fetched from a (signed) address and shown whole inside a black frame; the
// user zooms between 1x and 5x with a pinch or the wheel and pans while zoomed. While
// the photo loads a spinner stands in its place; a photo that cannot be fetched or
// decoded shows a broken-image mark.

#include "app/data/remote_image.h"

#include <QImage>
#include <QPointF>
#include <QUrl>
#include <QWidget>

#include <qcorotask.h>

namespace platform::ui {
class Spinner;
}

namespace app {

class RemotePhotoView : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Shown, Failed };

    // Heights of the frame while loading and after a failure; a shown photo is at most
    // kMaxHeight high.
    static constexpr int kLoadingHeight = 260;
    static constexpr int kFailedHeight = 160;
    static constexpr int kMaxHeight = 360;

    explicit RemotePhotoView(const QUrl& link, QWidget* parent = nullptr);

    State state() const { return _state; }
    qreal zoom() const { return _zoom; }
    // Zooms about a point of the widget, kept within 1x to 5x.
    void zoomAt(qreal factor, const QPointF& at);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void stateChanged(app::RemotePhotoView::State state);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void _fetch(QUrl link);
    void _setState(State s);
    QRectF _fitted() const; // the photo's rectangle at 1x, centred
    void _clampPan();

    State _state = State::Loading;
    QImage _image;
    qreal _zoom = 1.0;
    QPointF _pan;
    QPointF _dragFrom;
    platform::ui::Spinner* _spinner = nullptr;
};

} // namespace app
