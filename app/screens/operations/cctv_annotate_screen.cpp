/*
 * Lets the user mark spots on a photo and gives back the bytes to attach. A click on the box
 * becomes a fraction of the photo's rectangle; the screen stores it, and refresh() hands the
 * photo, marks and ratio back to the box for painting. One paint function draws both the box on
 * screen and the exported PNG, so the two agree. The screen owns the image and the mark list while
 * the box holds bare pointers to them. run() opens the dialog, waits for it to finish and then
 * reads its result.
 */
#include "app/screens/operations/cctv_annotate_screen.h"

#include "app/l10n/translations.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/widgets/flat_looks.h"
#include "platform/ui/spinner.h"
#include "platform/ui/text_block.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcorosignal.h>
#include <qcorotimer.h>

#include <chrono>

namespace app {

namespace {

const QColor& kAnnotateRed = colmera::lightColors.danger;
constexpr qreal kAnnotateCircle = 44;

} // namespace

// Works in logical units with the box's corner at the origin, so a caller moves the painter there
// first. In a box of 400 x 300 a marker at (0.5, 0.25) is centred on (200, 75) and its circle
// starts at (178, 53). The circle's size does not follow the box, so screen and export need the
// same box size for a ring to cover the same part of the photo.
void cctvPaintMarked(QPainter& p, const QSizeF& box, const QImage& photo, const QList<QPointF>& markers)
{
    const QRectF r(QPointF(0, 0), box);
    p.save();
    p.setClipRect(r);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!photo.isNull())
        p.drawImage(r, photo);
    else
        p.fillRect(r, colmera::photoGround.current());
    QFont f = p.font();
    f.setPointSizeF(15);
    f.setWeight(QFont::Black);
    p.setFont(f);
    for (int i = 0; i < markers.size(); ++i) {
        const QPointF c(markers.at(i).x() * box.width(), markers.at(i).y() * box.height());
        const QRectF circle(
            c.x() - kAnnotateCircle / 2, c.y() - kAnnotateCircle / 2, kAnnotateCircle, kAnnotateCircle);
        p.setBrush(colmera::withOpacity(kAnnotateRed, 0.12));
        p.setPen(QPen(kAnnotateRed, 3.5));
        p.drawEllipse(circle);
        p.setPen(kAnnotateRed);
        p.drawText(circle, Qt::AlignCenter, QString::number(i + 1));
    }
    p.restore();
}

QByteArray cctvRenderMarked(const QImage& photo, const QSizeF& box, const QList<QPointF>& markers)
{
    const qreal ratio = 2.0;
    // A 300 x 225 box gives 600 x 450 pixels. With the device pixel ratio set, the painter still
    // counts in 300 x 225 units. An empty box makes a null image and ends here.
    QImage out((box * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    out.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, so it is filled before painting.
    out.fill(Qt::black);
    {
        // The inner block ends the painter before the image is encoded.
        QPainter p(&out);
        cctvPaintMarked(p, box, photo, markers);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!out.save(&buffer, "PNG"))
        return {};
    return png;
}

QRectF cctvFitBox(const QSizeF& space, qreal aspect)
{
    if (space.isEmpty() || aspect <= 0)
        return {};
    qreal w = space.width();
    // Full width is tried first: 400 x 600 at 4:3 gives 400 x 300 with 150 above it. In 400 x 200
    // that height is too large, so the height becomes 200 and the width about 267, with about 67
    // left on either side.
    qreal h = w / aspect;
    if (h > space.height()) {
        h = space.height();
        w = h * aspect;
    }
    return QRectF((space.width() - w) / 2, (space.height() - h) / 2, w, h);
}

// --- the box

CctvMarkBox::CctvMarkBox(CctvAnnotateScreen* screen, QWidget* parent)
    : QWidget(parent)
    , _screen(screen)
{
    setObjectName(QStringLiteral("imageBox"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::CrossCursor);
}

void CctvMarkBox::setContent(const QImage* image, const QList<QPointF>* markers, qreal aspect)
{
    // Pointers are kept, not copies: the image and list must stay alive, and another call is
    // needed to repaint after they change.
    _image = image;
    _markers = markers;
    _aspect = aspect;
    update();
}

QRectF CctvMarkBox::boxRect() const
{
    return cctvFitBox(QSizeF(size()), _aspect);
}

void CctvMarkBox::paintEvent(QPaintEvent*)
{
    if (!_image || !_markers)
        return;
    QPainter p(this);
    const QRectF r = boxRect();
    p.translate(r.topLeft());
    cctvPaintMarked(p, r.size(), *_image, *_markers);
}

void CctvMarkBox::mousePressEvent(QMouseEvent* e)
{
    const QRectF r = boxRect();
    const QPointF at = e->position();
    // Clicks beside the photo and clicks during the export are dropped. An empty rectangle
    // contains no point, so the divisions below never meet a zero size.
    if (!r.contains(at) || _screen->busy())
        return;
    _screen->addMarker(QPointF((at.x() - r.left()) / r.width(), (at.y() - r.top()) / r.height()));
}

// --- the screen

CctvAnnotateScreen::CctvAnnotateScreen(QByteArray photo, QWidget* anchor)
    : platform::ui::OverlayDialog(anchor)
    , _photo(std::move(photo))
{
    setObjectName(QStringLiteral("CctvAnnotateScreen"));
    setBarrierColor(Qt::black);
    setBarrierDismissible(false);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 10, 12, 12);
    col->setSpacing(8);

    auto* bar = new QHBoxLayout;
    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setText(QStringLiteral("✕"));
    paintLink(back, colmera::white, QStringLiteral("font-size:18px;padding:4px 8px;"));
    connect(back, &QToolButton::clicked, this, [this] { reject(); });
    bar->addWidget(back);
    bar->addWidget(
        opsText(app::tr(QStringLiteral("Mark the problem area")), 17, QFont::Bold, colmera::white, this), 1);
    _undoButton = new QToolButton(this);
    _undoButton->setObjectName(QStringLiteral("undoButton"));
    _undoButton->setText(QStringLiteral("↶"));
    _undoButton->setToolTip(app::tr(QStringLiteral("Undo")));
    _clearButton = new QToolButton(this);
    _clearButton->setObjectName(QStringLiteral("clearButton"));
    _clearButton->setText(QStringLiteral("⟲"));
    _clearButton->setToolTip(app::tr(QStringLiteral("Clear")));
    for (QToolButton* b : { _undoButton, _clearButton }) {
        paintLink(b, colmera::white, QStringLiteral("font-size:20px;padding:4px 8px;"));
        bar->addWidget(b);
    }
    connect(_undoButton, &QToolButton::clicked, this, [this] { undo(); });
    connect(_clearButton, &QToolButton::clicked, this, [this] { clearMarkers(); });
    col->addLayout(bar);

    auto* hint = opsText(
        app::tr(QStringLiteral("Tap the screenshot where the problem is — each tap adds a marker.")), 12,
        QFont::Normal, colmera::photoSoftText.current(), this);
    hint->setHAlign(Qt::AlignHCenter);
    hint->setWrap(true);
    col->addWidget(hint);

    _box = new CctvMarkBox(this, this);
    col->addWidget(_box, 1);

    _doneButton = new QPushButton(this);
    _doneButton->setObjectName(QStringLiteral("doneButton"));
    _doneButton->setFixedHeight(48);
    _doneButton->setCursor(Qt::PointingHandCursor);
    paintSolidButton(
        _doneButton, colmera::accent.name(), 12, QStringLiteral("font-weight:700;font-size:15px;"));
    connect(_doneButton, &QPushButton::clicked, this, [this] { _done(); });
    col->addWidget(_doneButton);

    // Decoding gives the photo's own ratio; until then the box stands at 4:3.
    _image = QImage::fromData(_photo);
    if (!_image.isNull() && _image.height() > 0)
        _aspect = qreal(_image.width()) / qreal(_image.height());
    // Touches the box and the buttons, so it has to come after they are made.
    refresh();
}

QCoro::Task<std::optional<QByteArray>> CctvAnnotateScreen::run(QWidget* anchor, QByteArray photo)
{
    QPointer<CctvAnnotateScreen> screen(new CctvAnnotateScreen(std::move(photo), anchor));
    // The dialog must survive its own closing, since the result is read from it afterwards;
    // deleteLater() then frees it. The pointer is null if the dialog was destroyed during the
    // wait.
    screen->setAttribute(Qt::WA_DeleteOnClose, false);
    screen->open();
    co_await qCoro(screen.data(), &QDialog::finished);
    if (!screen)
        co_return std::nullopt;
    std::optional<QByteArray> out = screen->_result;
    screen->deleteLater();
    co_return out;
}

void CctvAnnotateScreen::addMarker(const QPointF& fraction)
{
    _markers.append(fraction);
    refresh();
}

void CctvAnnotateScreen::undo()
{
    if (!_markers.isEmpty())
        _markers.removeLast();
    refresh();
}

void CctvAnnotateScreen::clearMarkers()
{
    _markers.clear();
    refresh();
}

void CctvAnnotateScreen::refresh()
{
    _box->setContent(&_image, &_markers, _aspect);
    _undoButton->setVisible(!_markers.isEmpty());
    _clearButton->setVisible(!_markers.isEmpty());
    _doneButton->setEnabled(!_busy);
    if (_busy)
        _doneButton->setText(QStringLiteral("…"));
    else if (_markers.isEmpty())
        _doneButton->setText(app::tr(QStringLiteral("Use without markers")));
    else
        _doneButton->setText(app::tr(QStringLiteral("Done")) + QStringLiteral(" (")
            + QString::number(_markers.size()) + QLatin1Char(')'));
}

QCoro::Task<> CctvAnnotateScreen::_done()
{
    if (_busy)
        co_return;
    if (_markers.isEmpty()) {
        _result = _photo;
        accept();
        co_return;
    }
    QPointer<CctvAnnotateScreen> self(this);
    _busy = true;
    refresh();
    // Gives the event loop 60 ms to paint the disabled button before the render, which runs on
    // this same thread. The screen may be gone afterwards, hence the check.
    co_await QCoro::sleepFor(std::chrono::milliseconds(60));
    if (!self)
        co_return;
    // The box's on-screen size is used, so the PNG's pixel size follows the window and not the
    // picked photo.
    const QByteArray png = cctvRenderMarked(self->_image, self->_box->boxRect().size(), self->_markers);
    // A capture that fails falls back to the photo as picked.
    self->_result = png.isEmpty() ? self->_photo : png;
    self->accept();
}

} // namespace app
