/*
 * Loads one image and draws it with a zoom and a pan offset. The constructor shows the spinner and
 * starts the fetch; its result goes through _setState, which fixes the height, resets the view and
 * announces the state. Wheel, pinch and double-click all feed zoomAt, while dragging moves the pan
 * directly. Painting places the photo from the fitted rectangle, the zoom and the pan, so changes
 * to these are clamped where needed and followed by an update.
 */
#include "app/widgets/remote_photo_view.h"

#include "app/theme/palette.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/spinner.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include <qcorotask.h>

namespace app {

namespace {

constexpr qreal kMinZoom = 1.0;
constexpr qreal kMaxZoom = 5.0;

} // namespace

RemotePhotoView::RemotePhotoView(const QUrl& link, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("remotePhoto"));
    // Qt may skip erasing the background because paintEvent fills the whole rectangle with black
    // first; that fill must stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    grabGesture(Qt::PinchGesture);
    _spinner = new platform::ui::Spinner(Qt::white, 32, 3, this);
    _spinner->show();
    setFixedHeight(kLoadingHeight);
    // The fetch comes last, since its completion deletes the spinner and replaces the loading
    // height.
    _fetch(link);
}

void RemotePhotoView::_fetch(QUrl link)
{
    QPointer<RemotePhotoView> self(this);
    // The pointer and link are parameters, not captures: parameters are copied into the
    // coroutine's frame, whereas captures would die with this temporary lambda at the first
    // suspension. The QPointer turns null if the widget is destroyed during the fetch.
    [](QPointer<RemotePhotoView> self, QUrl link) -> QCoro::Task<> {
        const QImage image = co_await fetchRemoteImage(std::move(link));
        if (!self)
            co_return;
        self->_image = image;
        self->_setState(image.isNull() ? State::Failed : State::Shown);
    }(self, std::move(link));
}

void RemotePhotoView::_setState(State s)
{
    _state = s;
    delete _spinner;
    _spinner = nullptr;
    _zoom = 1.0;
    _pan = {};
    // heightForWidth depends on _state and _image, so both must be set before this. The signal
    // goes last, when listeners can already read the new state and size.
    setFixedHeight(heightForWidth(width()));
    update();
    emit stateChanged(s);
}

int RemotePhotoView::heightForWidth(int width) const
{
    switch (_state) {
    case State::Loading:
        return kLoadingHeight;
    case State::Failed:
        return kFailedHeight;
    case State::Shown:
        break;
    }
    if (_image.isNull() || _image.width() <= 0 || width <= 0)
        return kFailedHeight;
    // A 4000x3000 photo at width 320 gives 240. A 3000x4000 one gives 427, is capped at 360, and
    // then leaves black bars at its sides.
    const int natural = qRound(qreal(width) * _image.height() / _image.width());
    return std::clamp(natural, 1, kMaxHeight);
}

QSize RemotePhotoView::sizeHint() const
{
    return { 320, heightForWidth(320) };
}

QRectF RemotePhotoView::_fitted() const
{
    if (_image.isNull())
        return {};
    QSizeF size = _image.size();
    size.scale(QSizeF(rect().size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
}

void RemotePhotoView::_clampPan()
{
    // The zoomed photo never leaves a gap at an edge it could cover.
    const QRectF fit = _fitted();
    // Half the overhang on each axis limits the pan. A photo fitted 270 wide in a 320 frame is 540
    // wide at 2x, so it may move 110 either way; at 1x the limit is 0 and the pan returns to the
    // centre.
    const qreal spareX = std::max(0.0, (fit.width() * _zoom - width()) / 2.0);
    const qreal spareY = std::max(0.0, (fit.height() * _zoom - height()) / 2.0);
    _pan.setX(std::clamp(_pan.x(), -spareX, spareX));
    _pan.setY(std::clamp(_pan.y(), -spareY, spareY));
}

void RemotePhotoView::zoomAt(qreal factor, const QPointF& at)
{
    if (_state != State::Shown)
        return;
    const qreal next = std::clamp(_zoom * factor, kMinZoom, kMaxZoom);
    // At either limit the zoom no longer changes, and returning here keeps the pan from drifting.
    if (qFuzzyCompare(next, _zoom))
        return;
    // Keep the point under `at` where it is.
    const QPointF centre = QPointF(width(), height()) / 2.0 + _pan;
    // In a 320-wide frame, going from 1x to 2x at x = 260 moves the centre from 160 to 60. The
    // point that lay 100 right of the centre now lies 200 right of it, still at 260.
    _pan += (at - centre) * (1.0 - next / _zoom);
    _zoom = next;
    _clampPan();
    update();
}

bool RemotePhotoView::event(QEvent* e)
{
    if (e->type() == QEvent::Gesture) {
        auto* ge = static_cast<QGestureEvent*>(e);
        if (auto* pinch = static_cast<QPinchGesture*>(ge->gesture(Qt::PinchGesture))) {
            // scaleFactor is the change since the previous gesture step, so multiplying it into
            // the current zoom accumulates correctly.
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
                zoomAt(pinch->scaleFactor(), mapFromGlobal(pinch->centerPoint().toPoint()));
            ge->accept(pinch);
            return true;
        }
    }
    return QWidget::event(e);
}

void RemotePhotoView::wheelEvent(QWheelEvent* e)
{
    if (_state != State::Shown) {
        // Ignoring the event lets a parent, such as a scrolling page, take the wheel until there
        // is a photo to zoom.
        e->ignore();
        return;
    }
    // A common wheel notch reports 120, so one notch zooms by 1.25 and two by 1.5625; scrolling
    // back divides by the same amount.
    const qreal steps = e->angleDelta().y() / 120.0;
    zoomAt(std::pow(1.25, steps), e->position());
    e->accept();
}

void RemotePhotoView::mousePressEvent(QMouseEvent* e)
{
    _dragFrom = e->position();
    QWidget::mousePressEvent(e);
}

void RemotePhotoView::mouseMoveEvent(QMouseEvent* e)
{
    if (_zoom > kMinZoom && (e->buttons() & Qt::LeftButton)) {
        _pan += e->position() - _dragFrom;
        // Moving the start point along makes each event add just its own step to the pan.
        _dragFrom = e->position();
        _clampPan();
        update();
        e->accept();
        return;
    }
    QWidget::mouseMoveEvent(e);
}

void RemotePhotoView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double tap toggles between the whole photo and 2x at that point.
    if (_zoom > kMinZoom) {
        _zoom = kMinZoom;
        _pan = {};
        update();
    } else {
        zoomAt(2.0, e->position());
    }
}

void RemotePhotoView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (_spinner)
        _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
    // The height follows the width. Comparing first stops the resize caused by setFixedHeight from
    // setting it again.
    if (_state == State::Shown && height() != heightForWidth(width()))
        setFixedHeight(heightForWidth(width()));
    // A new size changes the overhang, so an earlier pan may now be out of range.
    _clampPan();
}

void RemotePhotoView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), Qt::black);
    if (_state == State::Failed) {
        const QRectF box(QPointF(width() / 2.0 - 20, height() / 2.0 - 20), QSizeF(40, 40));
        platform::ui::paintGlyph(p, box, platform::ui::Glyph::BrokenImage, colmera::withOpacity(colmera::white, 150 / 255.0));
        return;
    }
    // While loading, the black frame is enough here, as the spinner is a child widget that paints
    // itself.
    if (_state != State::Shown)
        return;
    const QRectF fit = _fitted();
    const QPointF centre = QPointF(width(), height()) / 2.0 + _pan;
    const QSizeF size = fit.size() * _zoom;
    p.drawImage(QRectF(centre - QPointF(size.width(), size.height()) / 2.0, size), _image);
}

} // namespace app
