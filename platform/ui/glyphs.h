#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace platform::ui {

// Outline pictograms drawn with the painter, so no icon font or image set is needed.
enum class Glyph {
    Back,        // arrow pointing to the start edge (mirrors in right-to-left)
    Forward,
    Info,        // information outline
    Close,
    Pin,         // location pin
    ChevronDown,
    ChevronEnd,  // chevron pointing to the end edge
    Check,
    CheckCircle,
    Shop,
    City,
    Camera,
    Gallery,
    Megaphone,
    Warning,     // triangle
    Error,       // error outline
    NoWifi,
    Play,        // play-circle outline
    Plus,
    ArrowUp,
    ArrowDown,
    BrokenImage,
    Refresh,
    Calendar,
    Clock,
    Torch,       // flashlight
    Keyboard,
};

// Sets `p` up, antialiased, to draw on a 24-unit grid centred in `box`, flipped across
// when `mirrored`. The caller saves and restores the painter around it.
void enterGlyphGrid(QPainter& p, const QRectF& box, bool mirrored);

// Draws the glyph into `box` in `color`; `mirrored` flips directional glyphs.
void paintGlyph(QPainter& p, const QRectF& box, Glyph g, const QColor& color, bool mirrored = false);
QPixmap glyphPixmap(Glyph g, const QColor& color, int size, bool mirrored = false, qreal dpr = 2.0);
QIcon glyphIcon(Glyph g, const QColor& color, int size, bool mirrored = false);

// A fixed-size widget that shows one glyph; directional glyphs follow its layout direction.
class GlyphWidget : public QWidget {
    Q_OBJECT
public:
    GlyphWidget(Glyph g, const QColor& color, int size, QWidget* parent = nullptr);
    void setGlyph(Glyph g);
    void setColor(const QColor& c);
    Glyph glyph() const { return _glyph; }
    QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Glyph _glyph;
    QColor _color;
};

} // namespace platform::ui
