/*
 * Paints three controls by hand: a pill chip, a segmented row and a switch row. The chip and the
 * switch row leave checking to QAbstractButton and draw its state, while the segmented row keeps
 * its own index and handles mouse and keys. There, segmentRect() serves both drawing and hit
 * testing, so what is seen is what is tapped. Segments and switch parts are worked out left to
 * right, then passed through Mirror for the layout direction.
 */
#include "platform/ui/choice_chip.h"

#include "platform/ui/mirror.h"
#include "platform/ui/kit_colors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace platform::ui {

namespace {
QFont chipFont(int px, int weight = QFont::Medium)
{
    QFont f(uiColors().family);
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(weight));
    return f;
}
constexpr int kChipHeight = 32;
constexpr int kChipPadX = 14;
constexpr int kSegmentHeight = 36;
constexpr int kSegmentPadX = 14;
constexpr int kSwitchWidth = 40;
constexpr int kSwitchHeight = 22;
} // namespace

ChoiceChip::ChoiceChip(const QString& label, QWidget* parent) : QAbstractButton(parent), _selected(uiColors().secondary)
{
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(chipFont(12));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChoiceChip::setSelectedColor(const QColor& c) { _selected = c; update(); }

QSize ChoiceChip::sizeHint() const
{
    // The 2 leaves a pixel for the outline on either side: a label 50 wide gives 50 + 28 + 2 = 80.
    return QSize(QFontMetrics(font()).horizontalAdvance(text()) + 2 * kChipPadX + 2, kChipHeight);
}

void ChoiceChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the one-pixel outline on pixel centres, which keeps it sharp.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool on = isChecked();
    p.setPen(QPen(on ? _selected : uiColors().line, 1));
    p.setBrush(on ? _selected : uiColors().surface);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(on ? QColor(Qt::white) : uiColors().ink);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        p.setPen(QPen(uiColors().primary, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // Inset and radius shrink together, so the ring stays parallel to the pill: at a height of
        // 32, radius 15.5 becomes 13.5.
        p.drawRoundedRect(r.adjusted(2, 2, -2, -2), r.height() / 2 - 2, r.height() / 2 - 2);
    }
}

SegmentedControl::SegmentedControl(const QStringList& options, QWidget* parent) : QWidget(parent), _options(options)
{
    setFont(chipFont(13, QFont::DemiBold));
    // A plain widget takes no focus by default, and the arrow keys would not arrive.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SegmentedControl::setOptions(const QStringList& options)
{
    _options = options;
    // An index still in range is kept, even if another option now stands there; a dropped one is
    // not announced by currentChanged.
    if (_current >= _options.size())
        _current = -1;
    updateGeometry();
    update();
}

void SegmentedControl::setCurrentIndex(int i)
{
    // -1 passes and is announced like an option; the current index is turned away, so listeners do
    // not hear it twice.
    if (i < -1 || i >= _options.size() || i == _current)
        return;
    _current = i;
    update();
    emit currentChanged(i);
}

QSize SegmentedControl::sizeHint() const
{
    const QFontMetrics fm(font());
    int w = 0;
    // Segments share the widest width: labels of 40 and 60 give 2 × 88 + 2 = 178.
    for (const QString& o : _options)
        w = std::max(w, fm.horizontalAdvance(o) + 2 * kSegmentPadX);
    return QSize(w * int(_options.size()) + 2, kSegmentHeight);
}

QRectF SegmentedControl::segmentRect(int i) const
{
    // At a width of 302, three options get 100 each and the second starts at x 101. The max()
    // avoids dividing by zero in an empty row.
    const qreal w = (width() - 2.0) / std::max<qsizetype>(1, _options.size());
    const QRectF logical(1 + i * w, 1, w, height() - 2);
    return Mirror::of(this).rect(logical);
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(uiColors().line, 1));
    p.setBrush(uiColors().surface);
    p.drawRoundedRect(outer, 10, 10);
    p.setFont(font());
    for (int i = 0; i < _options.size(); ++i) {
        const QRectF r = segmentRect(i).adjusted(2, 2, -2, -2);
        if (i == _current) {
            p.setPen(Qt::NoPen);
            p.setBrush(uiColors().secondary);
            p.drawRoundedRect(r, 8, 8);
            p.setPen(Qt::white);
        } else {
            p.setPen(uiColors().ink);
        }
        p.drawText(r, Qt::AlignCenter, _options.at(i));
    }
}

void SegmentedControl::mousePressEvent(QMouseEvent* e)
{
    for (int i = 0; i < _options.size(); ++i)
        if (segmentRect(i).contains(e->position())) {
            // currentChanged comes first, and only for a new segment; activated follows for a tap
            // on the current one as well.
            setCurrentIndex(i);
            emit activated(i);
            return;
        }
}

void SegmentedControl::keyPressEvent(QKeyEvent* e)
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int step = 0;
    if (e->key() == Qt::Key_Right)
        step = rtl ? -1 : 1;
    else if (e->key() == Qt::Key_Left)
        step = rtl ? 1 : -1;
    if (step && !_options.isEmpty()) {
        // With nothing selected, either arrow lands on the first option. At an end the index stays
        // put, yet activated is still emitted.
        const int next = std::clamp(_current + step, 0, int(_options.size()) - 1);
        setCurrentIndex(next);
        emit activated(next);
        return;
    }
    QWidget::keyPressEvent(e);
}

SwitchTile::SwitchTile(const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), _subtitle(subtitle)
{
    setText(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(chipFont(14, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SwitchTile::sizeHint() const { return QSize(280, _subtitle.isEmpty() ? 48 : 62); }

void SwitchTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Mirror m = Mirror::of(this);
    const QRectF track = m.rect(QRectF(width() - 16 - kSwitchWidth, (height() - kSwitchHeight) / 2.0, kSwitchWidth,
                                       kSwitchHeight));
    const bool on = isChecked();
    p.setPen(Qt::NoPen);
    p.setBrush(on ? uiColors().secondary : uiColors().line);
    p.drawRoundedRect(track, kSwitchHeight / 2.0, kSwitchHeight / 2.0);
    const qreal knob = kSwitchHeight - 6;
    // In a tile 300 wide the track runs from 244 to 284; the knob, 16 across, starts at 265 when
    // on and 247 when off, 3 from the edge.
    const qreal logicalKnobX = on ? width() - 16 - 3 - knob : width() - 16 - kSwitchWidth + 3;
    p.setBrush(Qt::white);
    p.drawEllipse(m.rect(QRectF(logicalKnobX, (height() - knob) / 2.0, knob, knob)));

    const QRectF textArea = m.rect(QRectF(16, 0, width() - 32 - kSwitchWidth - 12, height()));
    // Already resolved to left or right; AlignAbsolute keeps the painter from flipping it again.
    const Qt::Alignment start = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading) | Qt::AlignAbsolute;
    // A standard list row: its title follows the theme's text colour.
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    if (_subtitle.isEmpty()) {
        p.drawText(textArea, start | Qt::AlignVCenter, text());
        return;
    }
    p.drawText(textArea.adjusted(0, 10, 0, 0), start | Qt::AlignTop, text());
    p.setPen(uiColors().mutedText);
    p.setFont(chipFont(12, QFont::Normal));
    p.drawText(textArea.adjusted(0, 0, 0, -10), start | Qt::AlignBottom, _subtitle);
}

} // namespace platform::ui
