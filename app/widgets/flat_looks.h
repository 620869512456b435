#pragma once

// The flat looks the operations, stock and purchasing screens draw with a style sheet,
// each written once: the filled button (white text on a solid fill, no border, rounded
// corners; each button adds only its own padding, size or weight), the text-only
// button, the plain coloured block (a divider, a dot, a status edge, a tile) and the
// pill of a status word on a light tint of its tone.

#include <QColor>
#include <QString>

class QWidget;

namespace app {

// The sheet of such a button: `fill` is a CSS colour (a theme word's name), `radius` the
// corner in pixels, `extra` further declarations of the button ("font-weight:700;").
// While the button is turned off it takes `disabledFill` and, when given, `disabledInk`;
// without a disabled fill it keeps Qt's own disabled drawing.
QString solidButtonSheet(const QString& fill, int radius, const QString& extra = {},
    const QString& disabledFill = {}, const QString& disabledInk = {});
// Gives `button` that sheet.
void paintSolidButton(QWidget* button, const QString& fill, int radius, const QString& extra = {},
    const QString& disabledFill = {}, const QString& disabledInk = {});

// The solid submit look: white text of `weight` on `tone` made readable under white
// (colmera::fillUnderWhite; the accent when not given), corners rounded by `radius`,
// `padding` a style padding ("0 18px") and `fontPx` the text's pixel size when given.
// While turned off it is white on the muted word of the installed theme.
QString submitButtonSheet(
    int radius = 10, int weight = 600, const QString& padding = {}, const QColor& tone = {}, int fontPx = 0);
// Gives `button` that sheet.
void paintSubmitButton(QWidget* button, int radius = 10, int weight = 600, const QString& padding = {},
    const QColor& tone = {}, int fontPx = 0);

// A borderless, transparent push button whose bold text takes `ink` (a CSS colour).
void paintTextButton(QWidget* button, const QString& ink);
// The same button with text of `weight` and further declarations in `extra`
// ("padding:4px 8px;").
void paintTextButton(QWidget* button, const QString& ink, int weight, const QString& extra = {});
// A block filled with `fill` (a CSS colour), its corners rounded by `radius` pixels
// (0: square).
void paintRoundedFill(QWidget* block, const QString& fill, int radius);
// A pill: text in `ink` on `ground` (CSS colours), rounded by `radius` pixels, with
// `padding` (CSS) and further declarations in `extra` ("font-size:11px;").
void paintPill(QWidget* pill, const QString& ink, const QString& ground, int radius, const QString& padding,
    const QString& extra = {});
// The same pill on an rgba() ground: `tone` at `alpha` opacity.
void paintTintedPill(QWidget* pill, const QColor& ink, const QColor& tone, double alpha, int radius,
    const QString& padding, const QString& extra = {});

} // namespace app
