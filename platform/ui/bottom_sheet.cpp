/*
 * Lays a panel along the bottom edge of an overlay and closes it with or without a value. Geometry
 * runs through layoutPanel(), which asks the virtual panelHeight() and then decides on the close
 * button; resizing, showing, new content and new limits lead there. DraggableSheet overrides
 * panelHeight() with a fraction that its handle changes, so a drag takes the same path.
 * SheetScrollBody reports its content's full height, which lets a panel fit the content until the
 * cap makes it scroll.
 */
#include "platform/ui/bottom_sheet.h"

#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/kit_colors.h"
#include "platform/ui/surface.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace platform::ui {

namespace {
constexpr int kCloseSize = 36;
constexpr int kCloseIcon = 20;
constexpr int kCloseMargin = 10;

// The panel of a sheet: its colour with the top corners rounded.
class SheetPanel : public QWidget {
public:
    // The pointers lead to members of the sheet, so a changed colour or radius needs only a
    // repaint of the panel.
    SheetPanel(BottomSheet* sheet, const QColor* color, const qreal* radius)
        : QWidget(sheet)
        , _color(color)
        , _radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(*_color);
        p.drawPath(roundedPath(QRectF(rect()), *_radius, true));
    }

private:
    const QColor* _color;
    const qreal* _radius;
};
} // namespace

BottomSheet::BottomSheet(QWidget* parent, qreal maxHeightFraction)
    : OverlayDialog(parent)
    , _maxFraction(maxHeightFraction)
{
    _panelColor = uiColors().surface;
    _panel = new SheetPanel(this, &_panelColor, &_topRadius);
    useSurfacePalette(_panel);
    _panelLayout = new QVBoxLayout(_panel);
    _panelLayout->setContentsMargins(0, 0, 0, 0);
    _panelLayout->setSpacing(0);
    _closeButton = new QToolButton(_panel);
    _closeButton->setObjectName(QStringLiteral("sheetClose"));
    _closeButton->setAccessibleName(QStringLiteral("Close"));
    _closeButton->setCursor(Qt::PointingHandCursor);
    _closeButton->setIconSize(QSize(kCloseIcon, kCloseIcon));
    _closeButton->setFixedSize(kCloseSize, kCloseSize);
    _paintCloseButton();
    _closeButton->hide();
    connect(_closeButton, &QToolButton::clicked, this, &QDialog::reject);
}

void BottomSheet::setContent(QWidget* content)
{
    // Deleted later rather than at once, since the replacement may be asked for from one of the
    // old content's own signals.
    if (_content)
        _content->deleteLater();
    _content = content;
    _panelLayout->addWidget(content);
    layoutPanel();
}

void BottomSheet::_paintCloseButton()
{
    // The line colour is translucent in the dark theme: written with its alpha, the disc
    // stays faint under the ink's cross instead of turning into a blank light disc.
    const QColor disc = uiColors().line;
    QColor hover = disc;
    // An alpha of 0.2 becomes 0.32 under the pointer; 0.7 would pass 1 and is held there. An
    // opaque disc is darkened instead.
    hover.setAlphaF(std::min(1.0, disc.alphaF() * 1.6));
    _closeButton->setIcon(glyphIcon(Glyph::Close, uiColors().ink, kCloseIcon));
    _closeButton->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:none;border-radius:%2px;}"
                                               "QToolButton:hover{background:%3;}")
                                    .arg(disc.name(QColor::HexArgb))
                                    .arg(kCloseSize / 2)
                                    .arg((disc.alpha() == 255 ? disc.darker(108) : hover).name(QColor::HexArgb)));
}

void BottomSheet::changeEvent(QEvent* e)
{
    // A theme switched while the sheet is open installs new colours before the new
    // palette: the close button takes them.
    // Painted once the change has gone through: a style sheet set while the toolkit
    // hands the new palette round is not safe.
    if (e->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, &BottomSheet::_paintCloseButton, Qt::QueuedConnection);
    OverlayDialog::changeEvent(e);
}

void BottomSheet::setPanelColor(const QColor& c)
{
    _panelColor = c;
    _panel->update();
}
void BottomSheet::setTopRadius(qreal r)
{
    _topRadius = r;
    _panel->update();
}
void BottomSheet::setMaxHeightFraction(qreal f)
{
    _maxFraction = f;
    layoutPanel();
}

void BottomSheet::finishWith(const QVariant& value)
{
    // Stored before accept(), so whoever reacts to the close already finds the value.
    _value = value;
    accept();
}

void BottomSheet::setCloseButtonAllowed(bool on)
{
    _closeAllowed = on;
    layoutPanel();
}

bool BottomSheet::fillsHost() const
{
    // With tall content at the fraction 0.9, a host 600 high leaves a barrier of 60, which is
    // enough; one 500 high leaves 50 and counts as filled.
    return height() - panelHeight() < kFullBarrier;
}

int BottomSheet::panelHeight() const
{
    const int cap = int(height() * _maxFraction);
    // Wrapping content is asked for its height at the sheet's full width, as its plain hint may
    // assume another width. No content gives 0.
    int want = _content
        ? (_content->hasHeightForWidth() ? _content->heightForWidth(width()) : _content->sizeHint().height())
        : 0;
    return std::min(cap, want);
}

void BottomSheet::layoutPanel()
{
    const int h = panelHeight();
    _panel->setGeometry(0, height() - h, width(), h);
    _closeButton->setVisible(_closeAllowed && fillsHost());
    // isVisibleTo() answers for the button as if the panel were showing, so it is placed before
    // the sheet first appears too.
    if (_closeButton->isVisibleTo(_panel)) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        _closeButton->move(rtl ? kCloseMargin : _panel->width() - kCloseMargin - kCloseSize, kCloseMargin);
        // Content added after the button stacks above it and would cover it.
        _closeButton->raise();
    }
}

void BottomSheet::resizeEvent(QResizeEvent*)
{
    layoutPanel();
}

void BottomSheet::showEvent(QShowEvent* e)
{
    OverlayDialog::showEvent(e);
    layoutPanel();
}

DraggableSheet::DraggableSheet(QWidget* parent, qreal initialFraction, qreal minFraction, qreal maxFraction)
    : BottomSheet(parent, maxFraction)
    , _fraction(initialFraction)
    , _min(minFraction)
{
    _handle = new QWidget(_panel);
    _handle->setFixedHeight(22);
    _handle->setCursor(Qt::SizeVerCursor);
    _handle->installEventFilter(this);
    _panelLayout->insertWidget(0, _handle);
    // Comes last: it clamps with _min and _maxFraction, which must be in order, and lays the panel
    // out by this class's panelHeight().
    setHeightFraction(initialFraction);
}

void DraggableSheet::setHeightFraction(qreal f)
{
    _fraction = std::clamp(f, _min, _maxFraction);
    layoutPanel();
}

int DraggableSheet::panelHeight() const
{
    return int(height() * _fraction);
}

bool DraggableSheet::eventFilter(QObject* o, QEvent* e)
{
    if (o == _handle) {
        switch (e->type()) {
        case QEvent::Paint: {
            QPainter p(_handle);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(uiColors().line);
            p.drawRoundedRect(QRectF(_handle->width() / 2.0 - 18, 9, 36, 4), 2, 2);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: // a quick second grab is a grab too
            // Measured in screen coordinates, because the handle moves with the panel during the
            // drag.
            _dragStartY = int(static_cast<QMouseEvent*>(e)->globalPosition().y());
            _dragStartFraction = _fraction;
            return true;
        case QEvent::MouseMove:
            if (_dragStartY >= 0 && height() > 0) {
                const qreal dy = static_cast<QMouseEvent*>(e)->globalPosition().y() - _dragStartY;
                // Upward movement is negative and enlarges the panel: 80 pixels up in a host 800
                // high takes 0.5 to 0.6.
                setHeightFraction(_dragStartFraction - dy / height());
            }
            return true;
        case QEvent::MouseButtonRelease: {
            if (_dragStartY < 0 || height() <= 0)
                return true;
            const qreal dy = static_cast<QMouseEvent*>(e)->globalPosition().y() - _dragStartY;
            _dragStartY = -1;
            // Judged by the unclamped fraction, as _fraction itself stops at _min. With a start of
            // 0.5 and a smallest of 0.3, the limit is 0.18: in a host 1000 high, more than 320
            // pixels down closes the sheet.
            if (_dragStartFraction - dy / height() < _min - kCloseBelow)
                reject();
            return true;
        }
        default:
            break;
        }
    }
    return BottomSheet::eventFilter(o, e);
}

SheetScrollBody::SheetScrollBody(QWidget* content, QWidget* parent)
    : QScrollArea(parent)
{
    makeClearScrollArea(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(content);
}

QSize SheetScrollBody::sizeHint() const
{
    // Before layout the width may be tiny, and wrapped text would then ask for a huge height; 360
    // is the floor.
    const int w = std::max(width(), 360);
    return QSize(w, heightForWidth(w));
}

int SheetScrollBody::heightForWidth(int w) const
{
    QWidget* c = widget();
    if (!c)
        return 0;
    return c->hasHeightForWidth() ? c->heightForWidth(w) : c->sizeHint().height();
}

} // namespace platform::ui
