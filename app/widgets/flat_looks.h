#pragma once

// The flat looks screens draw with a style sheet, each written once with the theme's
// colours and the sizes as parameters: the filled button (white text on a solid fill, no
// border, rounded corners; each button adds only its own padding, size or weight), the
// text-only, link, outline, bare and chip buttons, the plain coloured block (a divider, a
// dot, a status edge, a tile), the named box (a card, a panel, a row), the pill of a
// status word on a light tint of its tone, a text's ink, a field and a progress bar.
// Screens call these and write no sheet of their own.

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
// While turned off it is white on the light theme's muted word (readable in both themes).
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

// The look of a named block (a card, a panel, a row): `fill` (none when it is not a valid
// colour) inside a 1 px `border` (none when it is not a valid colour), corners rounded by
// `radius`; `extra` adds its own declarations. The sheet names the block by its object
// name, so the blocks inside keep their own looks; the name is set before.
void paintBox(
    QWidget* box, const QColor& fill, const QColor& border, int radius, const QString& extra = {});
// The look of a link-like button (a push or tool button): `ink` text with no border and
// no fill; `extra` adds its own weight, padding and size ("font-weight:700;"). While it is
// turned off its text takes `disabledInk` when one is given.
void paintLink(QWidget* button, const QColor& ink, const QString& extra, const QColor& disabledInk = {});
// A button drawn as an outline: `ink` text in a `width` px border of the same colour, no
// fill, corners rounded by `radius`; `extra` as above. Turned off, text and border take
// `disabledInk` when one is given.
void paintOutline(QWidget* button, const QColor& ink, int radius, const QString& extra, qreal width = 1,
    const QColor& disabledInk = {});
// A choice chip (a push or tool button): `ink` on `fill` inside a 1 px `border` (no border
// when it is not a valid colour), corners rounded by `radius`; `extra` as above.
void paintChip(QWidget* chip, const QColor& fill, const QColor& ink, const QColor& border, int radius,
    const QString& extra);

// The look of a text field, a drop-down or a field-like button, as one sheet. Colours
// that are not valid are left out: no `ground` is transparent, no `ink` keeps the
// palette's text and placeholder colours, no `border` draws none (or keeps the theme's
// where `themeBorder`), no `focus` keeps the border while the field has the focus.
struct FieldLook {
    QString kinds {}; // the widget kinds named ("QLineEdit", "QLineEdit,QComboBox"); none: the field's own
    QColor ground {};
    QColor ink {};
    QColor border {}; // 1 px
    bool themeBorder = false;
    int radius = 0;
    QString padding = QStringLiteral("0");
    QString extra {}; // further declarations of the field ("font-size:14px;")
    QColor focus {}; // the border while focused, `focusWidth` px (0: only its colour changes)
    qreal focusWidth = 1.5;
    int dropWidth = 0; // a drop-down's arrow box, borderless, when above 0
    QColor listGround {}; // the drop-down's list ground where it is not the field's
    QColor listInk {}; // the drop-down's text and list text where `ink` is not given
    QColor listSelection {}; // the chosen row's ground in the list
    QString listExtra {}; // further declarations of the list
};
// The sheet of that look for the kinds it names (a form's sheet that several fields share).
QString fieldSheet(const FieldLook& look);
// Gives `field` that look; with no kinds named, under the field's own standard kind. A
// panel given a look that names kinds passes it to each such field inside.
void paintField(QWidget* field, FieldLook look);

// A colour as a sheet writes it: #rrggbb, or #aarrggbb where it is translucent.
QString cssColor(const QColor& c);
// The text look of a label or any plain widget: `ink` text, at `px` pixels when given
// (above 0), of `weight` when given (above 0); `extra` adds its own declarations
// ("background:transparent;"). The sheet carries no selector, as a label's own does.
void paintInk(QWidget* w, const QColor& ink, int px = 0, int weight = 0, const QString& extra = {});
// A push or tool button with no border and no fill (an icon, a row that opens, a photo);
// `extra` adds its own declarations ("text-align:left;padding:0;").
void paintBareButton(QWidget* button, const QString& extra = {});
// A progress bar on a `track` ground, its filled part in `chunk`, both rounded by `radius`;
// no border and no text.
void paintProgressBar(QWidget* bar, const QColor& track, const QColor& chunk, int radius);

// ---- stock, operations, purchasing

// A chip of a row of choices: while `on`, white text of `onWeight` (none at 0) on the solid
// `fill` (a saturated word); otherwise `idleInk` on `idleGround` inside a 1 px `idleBorder`
// (none when it is not a valid colour). Both are rounded by `radius`; `extra` as paintChip.
void paintToggleChip(QWidget* chip, bool on, const QColor& fill, const QColor& idleGround, const QColor& idleInk,
    const QColor& idleBorder, int radius, const QString& extra, int onWeight = 700);
// The outline of paintOutline whose text and border take their own colours, `disabledInk`
// and `disabledBorder`, while the button is turned off.
void paintOutlineButton(QWidget* button, const QColor& ink, int radius, const QString& extra, qreal width,
    const QColor& disabledInk, const QColor& disabledBorder);

// ---- reports, home, sign-in, guests



// A block of the widget kind `kind` ("QScrollArea", "QToolButton", "QFrame") on `fill`
// (transparent when it is not valid) with corners rounded by `radius`; `extra` adds its
// own declarations ("border:1px solid #…;"). The kind's selector keeps the look off the
// widgets inside.
void paintKindFill(QWidget* w, const QString& kind, const QColor& fill, int radius, const QString& extra = {});

// paintLink's button that lays `hover` behind itself, rounded by `radius`, while the
// pointer is over it.
void paintHoverLink(QWidget* button, const QColor& ink, const QColor& hover, int radius, const QString& extra);

// ---- finance, cost control, people

// A checkable chip (a push or tool button): `ink` on `fill` (either left to the theme when
// it is not a valid colour) inside a 1 px `border` (none
// when it is not a valid colour), corners rounded by `radius`, `extra` as above; while
// checked it is `onInk` on `onFill` inside a 1 px `onBorder` (none when it is not a valid
// colour), with `onExtra` ("font-weight:700;").
void paintCheckableChip(QWidget* chip, const QColor& fill, const QColor& ink, const QColor& border, int radius,
    const QString& extra, const QColor& onFill, const QColor& onInk, const QColor& onBorder,
    const QString& onExtra = {});
// The own look of a standard widget (a button, check box, combo box, field, label or
// dialog) that keeps the theme's ground for its kind: `ink` text (none when it is not a
// valid colour) and `extra` declarations ("text-align:left;padding:8px;"), under the
// widget's own kind so its children keep their looks. (Formerly paintKindLook.)
void setKindInkStyle(QWidget* w, const QColor& ink, const QString& extra = {});
// A block whose fill runs from `from` at the top-leading corner to `to` at the opposite
// one, its corners rounded by `radius`; named by its object name as paintBox.
void paintGradientBox(QWidget* box, const QColor& from, const QColor& to, int radius);
// A named block drawn as paintBox, that takes `hotExtra` while its "hot" property is true
// (a drop target under a dragged chip).
void paintHotBox(QWidget* box, const QColor& fill, const QColor& border, int radius, const QString& extra,
    const QString& hotExtra);
// A tab bar on a `ground` band: tabs in `idle`, the chosen one in `chosen` over a `linePx`
// line of `line`.
void paintTabBand(QWidget* tabs, const QColor& ground, const QColor& idle, const QColor& chosen, const QColor& line,
    int linePx);
// A label's text in `ink` on a `ground` (a pill, a badge, a table cell), rounded by
// `radius` when it is above 0, no padding of its own; `extra` adds declarations. No
// selector, as paintInk. (Formerly paintInkOn.)
void setInkAndGroundStyle(QWidget* w, const QColor& ink, const QColor& ground, int radius = 0, const QString& extra = {});
// A check box with `ink` text and `extra` declarations ("padding:8px 0;"), its box filled
// with `mark` while checked.
// (`ink` not valid: the theme's text colour).
void paintCheckBox(QWidget* box, const QColor& ink, const QColor& mark, const QString& extra = {});
// Adds a `ground` rounded by `radius` under the text look a label already has (its own
// sheet without a selector, as paintInk writes): a count badge, a share pill; `extra`
// adds declarations ("padding:2px 8px;"). (Formerly paintGround.)
void addGroundStyle(QWidget* label, const QColor& ground, int radius, const QString& extra = {});
// A horizontal slider: a round `handle` of `handlePx` on a `groove` track `groovePx` high.
void paintSlider(QWidget* slider, const QColor& handle, const QColor& groove, int handlePx = 16, int groovePx = 4);

// ---- the remaining single looks

// A thin line drawn as `px` pixels of dashes in `ink` along the widget's top (a legend's
// sample of a dashed curve).
void paintDashedLine(QWidget* line, const QColor& ink, int px);
// Drops the arrow a tool button with a menu draws beside its text, keeping its look.
void hideMenuArrow(QWidget* button);
// A table on `ground` with `ink` text inside a 1 px `line` (also its grid), rounded by
// `radius`; its header sections `headerInk` on `headerGround`, bold, with `headerExtra`
// ("font-size:12pt;padding:8px;").
void paintTable(QWidget* table, const QColor& ground, const QColor& ink, const QColor& line, int radius,
    const QColor& headerGround, const QColor& headerInk, const QString& headerExtra = {});

} // namespace app
