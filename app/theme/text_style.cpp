/*
 * Text styles as small values: each `with` method returns a changed copy, and font() and applyTo()
 * turn the result into a Qt font and a text block's settings. The colour is fitted to the
 * installed theme only when it is applied, not when the style is made.
 */
#include "app/theme/text_style.h"

#include "app/l10n/language.h"
#include "app/theme/theme_fills.h"
#include "platform/ui/text_block.h"

namespace app {

TextStyle TextStyle::of(qreal size, int weight, const QColor& color)
{
    TextStyle t;
    t.size = size;
    t.weight = weight;
    t.color = color;
    return t;
}

TextStyle TextStyle::withSize(qreal s) const
{
    TextStyle t = *this;
    t.size = s;
    return t;
}
TextStyle TextStyle::withColor(const QColor& c) const
{
    TextStyle t = *this;
    t.color = c;
    return t;
}
TextStyle TextStyle::withWeight(int w) const
{
    TextStyle t = *this;
    t.weight = w;
    return t;
}
TextStyle TextStyle::withFamily(const QString& f) const
{
    TextStyle t = *this;
    t.family = f;
    return t;
}

QFont TextStyle::font(const QFont& base) const
{
    QFont f = base;
    // In Arabic the body family gives way to "Cairo", so Arabic letters get its metrics
    // (and are not clipped by a Latin font's shorter ascent).
    if (family == QLatin1String("DM Sans") && app::isArabic())
        f.setFamilies({QStringLiteral("Cairo")});
    else
        f.setFamilies({family, QStringLiteral("Cairo")});
    // Pixel sizes are whole numbers, so 13.5 becomes 14.
    if (size > 0)
        f.setPixelSize(qRound(size));
    f.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// Starts from the block's own font, so a style of size 0 keeps the size the block has. An invalid
// colour leaves the block's colour alone, whereas line height and tabular figures are set even at
// their defaults and replace earlier values.
void TextStyle::applyTo(platform::ui::TextBlock* block) const
{
    block->setTextFont(font(block->font()));
    if (color.isValid())
        block->setColor(colmera::textWord(color));
    block->setLineHeight(lineHeight);
    block->setTabular(tabular);
}

platform::ui::TextBlock* styledText(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* b = new platform::ui::TextBlock(text, parent);
    style.applyTo(b);
    return b;
}

} // namespace app
