#include "platform/ui/bottom_sheet.h"

#include "platform/ui/clear_scroll_area.h"

#include "platform/ui/surface.h"
#include "platform/ui/kit_colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace platform::ui {

namespace {
// The panel of a sheet: its colour with the top corners rounded.
class SheetPanel : public QWidget {
public:
    SheetPanel(BottomSheet* sheet, const QColor* color, const qreal* radius)
        : QWidget(sheet), _color(color), _radius(radius) {}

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
    : QDialog(parent ? parent->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      _maxFraction(maxHeightFraction)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    _panel = new SheetPanel(this, &_panelColor, &_topRadius);
    _panelLayout = new QVBoxLayout(_panel);
    _panelLayout->setContentsMargins(0, 0, 0, 0);
    _panelLayout->setSpacing(0);
    if (parent) {
        setLayoutDirection(parent->layoutDirection());
        setFont(parent->font());
        resize(parent->window()->size());
        parent->window()->installEventFilter(this);
    } else {
        resize(420, 700);
    }
}

void BottomSheet::setContent(QWidget* content)
{
    if (_content)
        _content->deleteLater();
    _content = content;
    _panelLayout->addWidget(content);
    layoutPanel();
}

void BottomSheet::setPanelColor(const QColor& c) { _panelColor = c; _panel->update(); }
void BottomSheet::setTopRadius(qreal r) { _topRadius = r; _panel->update(); }
void BottomSheet::setMaxHeightFraction(qreal f) { _maxFraction = f; layoutPanel(); }

void BottomSheet::finishWith(const QVariant& value)
{
    _value = value;
    accept();
}

int BottomSheet::panelHeight() const
{
    const int cap = int(height() * _maxFraction);
    int want = _content ? (_content->hasHeightForWidth() ? _content->heightForWidth(width())
                                                         : _content->sizeHint().height())
                        : 0;
    return std::min(cap, want);
}

void BottomSheet::layoutPanel()
{
    const int h = panelHeight();
    _panel->setGeometry(0, height() - h, width(), h);
}

void BottomSheet::resizeEvent(QResizeEvent*) { layoutPanel(); }

void BottomSheet::showEvent(QShowEvent* e)
{
    if (QWidget* w = parentWidget()) {
        setGeometry(QRect(w->window()->mapToGlobal(QPoint(0, 0)), w->window()->size()));
    }
    layoutPanel();
    QDialog::showEvent(e);
}

bool BottomSheet::eventFilter(QObject* o, QEvent* e)
{
    if (parentWidget() && o == parentWidget()->window() && (e->type() == QEvent::Resize || e->type() == QEvent::Move)
        && isVisible())
        setGeometry(QRect(parentWidget()->window()->mapToGlobal(QPoint(0, 0)), parentWidget()->window()->size()));
    return QDialog::eventFilter(o, e);
}

void BottomSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), uiColors().scrim);
}

void BottomSheet::mousePressEvent(QMouseEvent* e)
{
    if (!_panel->geometry().contains(e->position().toPoint()))
        reject();
}

DraggableSheet::DraggableSheet(QWidget* parent, qreal initialFraction, qreal minFraction, qreal maxFraction)
    : BottomSheet(parent, maxFraction), _fraction(initialFraction), _min(minFraction)
{
    _handle = new QWidget(_panel);
    _handle->setFixedHeight(22);
    _handle->setCursor(Qt::SizeVerCursor);
    _handle->installEventFilter(this);
    _panelLayout->insertWidget(0, _handle);
    setHeightFraction(initialFraction);
}

void DraggableSheet::setHeightFraction(qreal f)
{
    _fraction = std::clamp(f, _min, _maxFraction);
    layoutPanel();
}

int DraggableSheet::panelHeight() const { return int(height() * _fraction); }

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
            _dragStartY = int(static_cast<QMouseEvent*>(e)->globalPosition().y());
            _dragStartFraction = _fraction;
            return true;
        case QEvent::MouseMove:
            if (_dragStartY >= 0 && height() > 0) {
                const qreal dy = static_cast<QMouseEvent*>(e)->globalPosition().y() - _dragStartY;
                setHeightFraction(_dragStartFraction - dy / height());
            }
            return true;
        case QEvent::MouseButtonRelease:
            _dragStartY = -1;
            return true;
        default: break;
        }
    }
    return BottomSheet::eventFilter(o, e);
}

SheetScrollBody::SheetScrollBody(QWidget* content, QWidget* parent) : QScrollArea(parent)
{
    makeClearScrollArea(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(content);
}

QSize SheetScrollBody::sizeHint() const
{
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
