/*
 * Builds the core package's text styles and maps a severity to its colour. Each style function
 * passes its own metrics to one local builder, which sets the font family for all of them. Default
 * colours are evaluated at each call, so a style already built keeps the colour it was given.
 */
#include "app/core/theme/ql_tokens.h"

namespace core {

namespace {
app::TextStyle qlStyle(qreal size, int weight, const QColor& color, qreal spacing, qreal height, bool tabular)
{
    app::TextStyle t;
    t.family = QStringLiteral("DM Sans");
    t.size = size;
    t.weight = weight;
    t.color = color;
    t.letterSpacing = spacing;
    t.lineHeight = height;
    t.tabular = tabular;
    return t;
}
} // namespace

app::TextStyle QlText::caption(const QColor& c, int w, bool tab)
{
    return qlStyle(12, w, c, 0, 1.35, tab);
}
app::TextStyle QlText::small(const QColor& c, int w, bool tab)
{
    return qlStyle(13, w, c, 0, 1.35, tab);
}
app::TextStyle QlText::body(const QColor& c, int w, bool tab)
{
    return qlStyle(15, w, c, 0, 1.4, tab);
}
app::TextStyle QlText::figure(const QColor& c, qreal size)
{
    return qlStyle(size, QFont::ExtraBold, c, -0.8, 1.1, true);
}
app::TextStyle QlText::label(const QColor& c)
{
    return qlStyle(11, QFont::Bold, c, 1.4, 1.3, false);
}
app::TextStyle QlText::heading(const QColor& c, bool tab)
{
    return qlStyle(17, QFont::Bold, c, -0.2, 1.25, tab);
}
app::TextStyle QlText::title()
{
    return qlStyle(22, QFont::Bold, app::colmera::scheme().ink, -0.3, 1.2, false);
}

// Only info takes its colour from the installed scheme; the other grades use the fixed palette.
QColor qlSeverityColor(QlSeverity s)
{
    switch (s) {
    case QlSeverity::critical:
        return ql::danger;
    case QlSeverity::attention:
        return ql::warning;
    case QlSeverity::info:
        return app::colmera::scheme().mutedText;
    case QlSeverity::good:
        return ql::success;
    }
    // Reached only for a value outside the four enumerators, since every case above returns.
    return ql::mutedText;
}

} // namespace core
