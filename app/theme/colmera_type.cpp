/*
 * Builds the theme's text style tokens as plain values. The three Qora styles carry no size, so
 * TextStyle::font keeps the base font's size unless the caller adds one.
 */
#include "app/theme/colmera_type.h"

namespace app {

namespace {
const QString kDisplayFamily = QStringLiteral("Plus Jakarta Sans");
}

TextStyle ColmeraType::display(qreal size, const QColor& color)
{
    TextStyle t;
    t.family = kDisplayFamily;
    t.size = size;
    t.weight = QFont::ExtraBold;
    t.color = color;
    t.letterSpacing = -0.4;
    t.lineHeight = 1.15;
    return t;
}

TextStyle ColmeraType::numeral(const QColor& color, qreal size)
{
    TextStyle t;
    t.family = kDisplayFamily;
    t.size = size;
    t.weight = QFont::ExtraBold;
    t.color = color;
    t.letterSpacing = -0.5;
    t.lineHeight = 1.1;
    t.tabular = true;
    return t;
}

TextStyle Qora::muted()
{
    // The colour is copied from the scheme at the time of the call, so a token kept across a theme
    // switch still holds the old theme's colour.
    TextStyle t;
    t.color = colmera::scheme().mutedText;
    return t;
}

TextStyle Qora::head()
{
    TextStyle t;
    t.weight = QFont::Bold;
    t.color = colmera::scheme().ink;
    return t;
}

TextStyle Qora::body()
{
    TextStyle t;
    t.color = colmera::scheme().ink;
    return t;
}

} // namespace app
