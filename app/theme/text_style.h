#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace platform::ui {
class TextBlock;
}
class QLabel;
class QWidget;

namespace app {

// A text style token: family, size, weight, colour, spacing, line height and tabular
// figures. A size of 0 means "inherit", for styles the caller sizes.
struct TextStyle {
    QString family = QStringLiteral("DM Sans");
    qreal size = 0;
    int weight = QFont::Normal;
    QColor color;
    qreal letterSpacing = 0;
    qreal lineHeight = 0;
    bool tabular = false;

    // DM Sans at a size, weight and colour.
    static TextStyle of(qreal size, int weight, const QColor& color);

    TextStyle withSize(qreal s) const;
    TextStyle withColor(const QColor& c) const;
    TextStyle withWeight(int w) const;
    TextStyle withFamily(const QString& f) const;
    // The font for this style; an inherited size keeps `base`'s size.
    QFont font(const QFont& base = QFont()) const;
    // Applies the font, colour, spacing and figures to a text block.
    void applyTo(platform::ui::TextBlock* block) const;
};

// A plain-text block in a style: the one way components put words on screen.
platform::ui::TextBlock* styledText(const QString& text, const TextStyle& style, QWidget* parent = nullptr);

} // namespace app
