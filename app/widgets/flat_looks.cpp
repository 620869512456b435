/*
 * Builds Qt style sheet text for flat buttons, chips, pills, fields, boxes and a few other
 * widgets, and sets it on them. The functions come in two forms: some write rules with a selector,
 * a widget class or an object name, and others write bare declarations, and the two cannot be
 * mixed in one sheet. Most replace the widget's whole sheet, so the last call wins; the few that
 * append must run after the one that sets the base look. Colours go through cssColor() or are
 * already text, and `extra` holds finished declarations, each closed with a semicolon where more
 * text follows.
 */
#include "app/widgets/flat_looks.h"

#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"

#include <QWidget>

namespace app {

namespace {

// The selector of a button's sheet: its own kind, so the look stays on the button.
QString buttonKind(const QWidget* button)
{
    return button->inherits("QToolButton") ? QStringLiteral("QToolButton") : QStringLiteral("QPushButton");
}

// The kind a widget's own sheet names: its standard Qt class, so the look stays on it.
QString standardKind(const QWidget* w)
{
    // The order matters: QLabel and the two text editors inherit QFrame, so QFrame comes last or a
    // label would be reported as a frame. A widget of none of these kinds, such as a tab bar,
    // falls through to QWidget.
    static const char* const kinds[] = { "QToolButton", "QPushButton", "QCheckBox", "QRadioButton", "QComboBox",
        "QLineEdit", "QPlainTextEdit", "QTextEdit", "QLabel", "QDialog", "QFrame" };
    for (const char* kind : kinds) {
        if (w->inherits(kind))
            return QString::fromLatin1(kind);
    }
    return QStringLiteral("QWidget");
}

// An invalid colour is written out as "none" instead of being left out, so a border from an outer
// sheet does not come through.
QString edgeOf(const QColor& border)
{
    return border.isValid() ? QStringLiteral("1px solid ") + cssColor(border) : QStringLiteral("none");
}

} // namespace

// An opaque colour gives the short form, "#ff0000"; one with alpha 128 gives "#80ff0000", alpha
// first, which is how Qt style sheets read eight digits. An invalid colour would come out as
// black, so an optional colour is tested with isValid() before it gets here.
QString cssColor(const QColor& c)
{
    return c.alpha() == 255 ? c.name() : c.name(QColor::HexArgb);
}

QString solidButtonSheet(const QString& fill, int radius, const QString& extra, const QString& disabledFill,
    const QString& disabledInk)
{
    // `extra` is joined on after the arg() calls, so a percent sign in it is never taken for a
    // placeholder. Standing last in the rule, it can also override the declarations before it.
    QString sheet = QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:%2px;")
                        .arg(fill)
                        .arg(radius)
        + extra + QLatin1Char('}');
    // Without a disabled fill no disabled rule is written at all, and a disabled ink given alone
    // has no effect. With a fill but no ink, the text stays white.
    if (disabledFill.isEmpty())
        return sheet;
    sheet += QStringLiteral("QPushButton:disabled{background:") + disabledFill + QLatin1Char(';');
    if (!disabledInk.isEmpty())
        sheet += QStringLiteral("color:") + disabledInk + QLatin1Char(';');
    return sheet + QLatin1Char('}');
}

void paintSolidButton(QWidget* button, const QString& fill, int radius, const QString& extra,
    const QString& disabledFill, const QString& disabledInk)
{
    button->setStyleSheet(solidButtonSheet(fill, radius, extra, disabledFill, disabledInk));
}

// Builds the declarations in the order padding, weight, size and passes them on as `extra`. An
// empty padding or a size of 0 leaves that declaration out, and an invalid tone means the accent
// colour. Weight 700 with size 14 gives "font-weight:700;font-size:14px;".
QString submitButtonSheet(int radius, int weight, const QString& padding, const QColor& tone, int fontPx)
{
    QString extra;
    if (!padding.isEmpty())
        extra = QStringLiteral("padding:") + padding + QLatin1Char(';');
    extra += QStringLiteral("font-weight:%1;").arg(weight);
    if (fontPx > 0)
        extra += QStringLiteral("font-size:%1px;").arg(fontPx);
    const QColor fill = colmera::fillUnderWhite(tone.isValid() ? tone : colmera::accent);
    // Turned off: white on the saturated muted word, which reads in both themes.
    return solidButtonSheet(fill.name(), radius, extra, colmera::fillUnderWhite(colmera::mutedText).name());
}

void paintSubmitButton(
    QWidget* button, int radius, int weight, const QString& padding, const QColor& tone, int fontPx)
{
    button->setStyleSheet(submitButtonSheet(radius, weight, padding, tone, fontPx));
}

void paintTextButton(QWidget* button, const QString& ink)
{
    paintTextButton(button, ink, 700);
}

void paintTextButton(QWidget* button, const QString& ink, int weight, const QString& extra)
{
    button->setStyleSheet(QStringLiteral("QPushButton{color:%1;font-weight:%2;border:none;background:transparent;")
                              .arg(ink)
                              .arg(weight)
        + extra + QLatin1Char('}'));
}

// These are bare declarations without a selector, so child widgets of the block take them up as
// well.
void paintRoundedFill(QWidget* block, const QString& fill, int radius)
{
    if (radius == 0)
        block->setStyleSheet(QStringLiteral("background:%1;").arg(fill));
    else
        block->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;").arg(fill).arg(radius));
}
void paintPill(QWidget* pill, const QString& ink, const QString& ground, int radius, const QString& padding,
    const QString& extra)
{
    pill->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:%3px;padding:%4;")
                            .arg(ink, ground)
                            .arg(radius)
                            .arg(padding)
        + extra);
}

// The tone's red, green and blue are written with a separate alpha, so any alpha the tone has
// itself is ignored. A pure red tone at 0.12 gives "rgba(255,0,0,0.12)", while the ink stays
// opaque.
void paintTintedPill(QWidget* pill, const QColor& ink, const QColor& tone, double alpha, int radius,
    const QString& padding, const QString& extra)
{
    paintPill(pill, ink.name(),
        QStringLiteral("rgba(%1,%2,%3,%4)")
            .arg(tone.red())
            .arg(tone.green())
            .arg(tone.blue())
            .arg(QString::number(alpha)),
        radius, padding, extra);
}

// The rule is tied to the object name, which keeps it off the children. The name must therefore be
// set before this call and not changed afterwards, or the selector matches nothing.
void paintBox(QWidget* box, const QColor& fill, const QColor& border, int radius, const QString& extra)
{
    QString sheet = u'#' + box->objectName() + QStringLiteral("{background:")
        + (fill.isValid() ? cssColor(fill) : QStringLiteral("transparent")) + u';';
    if (border.isValid())
        sheet += QStringLiteral("border:1px solid ") + cssColor(border) + u';';
    box->setStyleSheet(sheet + QStringLiteral("border-radius:%1px;").arg(radius) + extra + u'}');
}

void paintLink(QWidget* button, const QColor& ink, const QString& extra, const QColor& disabledInk)
{
    const QString kind = buttonKind(button);
    QString sheet = kind + QStringLiteral("{color:%1;border:none;background:transparent;").arg(cssColor(ink))
        + extra + u'}';
    // Without a valid disabled ink no rule is added, and a disabled link looks the same as an
    // enabled one.
    if (disabledInk.isValid())
        sheet += kind + QStringLiteral(":disabled{color:%1;}").arg(cssColor(disabledInk));
    button->setStyleSheet(sheet);
}

// The ink colours both text and border through the repeated %1. The width is formatted as a real
// number, so 1.5 is written as "1.5px" and not cut to a whole pixel.
void paintOutline(QWidget* button, const QColor& ink, int radius, const QString& extra, qreal width,
    const QColor& disabledInk)
{
    const QString kind = buttonKind(button);
    QString sheet = kind
        + QStringLiteral("{color:%1;border:%2px solid %1;border-radius:%3px;background:transparent;")
              .arg(cssColor(ink), QString::number(width))
              .arg(radius)
        + extra + u'}';
    if (disabledInk.isValid())
        sheet += kind + QStringLiteral(":disabled{color:%1;border-color:%1;}").arg(cssColor(disabledInk));
    button->setStyleSheet(sheet);
}

void paintChip(QWidget* chip, const QColor& fill, const QColor& ink, const QColor& border, int radius,
    const QString& extra)
{
    const QString edge
        = border.isValid() ? QStringLiteral("1px solid ") + cssColor(border) : QStringLiteral("none");
    chip->setStyleSheet(buttonKind(chip)
        + QStringLiteral("{background:%1;color:%2;border:%3;border-radius:%4px;")
              .arg(cssColor(fill), cssColor(ink), edge)
              .arg(radius)
        + extra + u'}');
}

// A size or weight of 0 is left out, so the label keeps the one it has from its font or an outer
// sheet. The result is bare declarations, which addGroundStyle() can extend.
void paintInk(QWidget* w, const QColor& ink, int px, int weight, const QString& extra)
{
    QString sheet = QStringLiteral("color:") + cssColor(ink) + u';';
    if (px > 0)
        sheet += QStringLiteral("font-size:%1px;").arg(px);
    if (weight > 0)
        sheet += QStringLiteral("font-weight:%1;").arg(weight);
    w->setStyleSheet(sheet + extra);
}

void paintBareButton(QWidget* button, const QString& extra)
{
    button->setStyleSheet(buttonKind(button) + QStringLiteral("{border:none;background:transparent;") + extra + u'}');
}

void paintProgressBar(QWidget* bar, const QColor& track, const QColor& chunk, int radius)
{
    bar->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:%3px;}"
                                      "QProgressBar::chunk{background:%2;border-radius:%3px;}")
                           .arg(cssColor(track), cssColor(chunk))
                           .arg(radius));
}

// Writes up to three parts: the field itself, its focus look and, for a combo box, its drop-down
// and list. `kinds` may name several classes separated by commas and must not be empty here;
// paintField() fills it in from the widget.
QString fieldSheet(const FieldLook& look)
{
    QString sheet = look.kinds + QStringLiteral("{background:")
        + (look.ground.isValid() ? cssColor(look.ground) : QStringLiteral("transparent")) + u';';
    if (look.ink.isValid())
        sheet += QStringLiteral("color:") + cssColor(look.ink) + u';';
    // With themeBorder set and no border colour, nothing is written and the border of the outer
    // sheet stays. Without themeBorder the same case gives "border:none".
    if (look.border.isValid() || !look.themeBorder)
        sheet += QStringLiteral("border:") + edgeOf(look.border) + u';';
    sheet += QStringLiteral("border-radius:%1px;padding:%2;").arg(look.radius).arg(look.padding) + look.extra + u'}';
    if (look.focus.isValid()) {
        // A focus width of 2 rewrites the whole border as "2px solid"; a width of 0 changes only
        // the colour and keeps the border's own width and style.
        const QString edge = look.focusWidth > 0
            ? QStringLiteral("{border:%1px solid %2;}").arg(QString::number(look.focusWidth), cssColor(look.focus))
            : QStringLiteral("{border-color:%1;}").arg(cssColor(look.focus));
        // Each class needs its own focus selector: in "QLineEdit,QComboBox:focus" the state would
        // belong to the combo box alone, and the line edit would show its focus colour all the
        // time.
        for (const QString& kind : look.kinds.split(u','))
            sheet += kind.trimmed() + QStringLiteral(":focus") + edge;
    }
    if (look.dropWidth > 0) {
        // The field's own ink wins for the list too. listInk counts only when there is none, and
        // then the closed combo box gets it as well, so both show the same text colour.
        const QColor listInk = look.ink.isValid() ? look.ink : look.listInk;
        if (!look.ink.isValid() && look.listInk.isValid())
            sheet += QStringLiteral("QComboBox{color:%1;}").arg(cssColor(look.listInk));
        sheet += QStringLiteral("QComboBox::drop-down{border:none;width:%1px;}").arg(look.dropWidth);
        // The list falls back to the field's ground, and to transparent when neither colour is
        // valid.
        const QColor listGround = look.listGround.isValid() ? look.listGround : look.ground;
        sheet += QStringLiteral("QComboBox QAbstractItemView{background:")
            + (listGround.isValid() ? cssColor(listGround) : QStringLiteral("transparent")) + u';';
        if (listInk.isValid())
            sheet += QStringLiteral("color:") + cssColor(listInk) + u';';
        if (look.listSelection.isValid())
            sheet += QStringLiteral("selection-background-color:") + cssColor(look.listSelection) + u';';
        sheet += look.listExtra + u'}';
    }
    return sheet;
}

// The look is taken by value, so filling in `kinds` does not alter the caller's copy.
void paintField(QWidget* field, FieldLook look)
{
    if (look.kinds.isEmpty())
        look.kinds = standardKind(field);
    field->setStyleSheet(fieldSheet(look));
}

// ---- stock, operations, purchasing

void paintToggleChip(QWidget* chip, bool on, const QColor& fill, const QColor& idleGround, const QColor& idleInk,
    const QColor& idleBorder, int radius, const QString& extra, int onWeight)
{
    // The weight is added after `extra`, so it overrides a weight given there; `extra` must end
    // with a semicolon or the two declarations run together. The chosen state has no border, as an
    // invalid colour is passed for it.
    if (on)
        paintChip(chip, fill, colmera::white, {}, radius,
            onWeight > 0 ? extra + QStringLiteral("font-weight:%1;").arg(onWeight) : extra);
    else
        paintChip(chip, idleGround, idleInk, idleBorder, radius, extra);
}

void paintOutlineButton(QWidget* button, const QColor& ink, int radius, const QString& extra, qreal width,
    const QColor& disabledInk, const QColor& disabledBorder)
{
    // paintOutline() is called without its own disabled ink, because the rule appended below gives
    // text and border separate colours when disabled.
    paintOutline(button, ink, radius, extra, width);
    button->setStyleSheet(button->styleSheet() + buttonKind(button)
        + QStringLiteral(":disabled{color:%1;border-color:%2;}").arg(cssColor(disabledInk), cssColor(disabledBorder)));
}

// ---- reports, home, sign-in, guests

void paintKindFill(QWidget* w, const QString& kind, const QColor& fill, int radius, const QString& extra)
{
    w->setStyleSheet(kind + QStringLiteral("{background:")
        + (fill.isValid() ? cssColor(fill) : QStringLiteral("transparent"))
        + QStringLiteral(";border-radius:%1px;").arg(radius) + extra + u'}');
}

// The hover rule sets only ground and corners; the ink and everything in `extra` carry over from
// the base rule.
void paintHoverLink(QWidget* button, const QColor& ink, const QColor& hover, int radius, const QString& extra)
{
    const QString kind = buttonKind(button);
    button->setStyleSheet(kind + QStringLiteral("{color:%1;border:none;background:transparent;").arg(cssColor(ink))
        + extra + QStringLiteral("}") + kind
        + QStringLiteral(":hover{background:%1;border-radius:%2px;}").arg(cssColor(hover)).arg(radius));
}

// ---- finance, cost control, people

void paintCheckableChip(QWidget* chip, const QColor& fill, const QColor& ink, const QColor& border, int radius,
    const QString& extra, const QColor& onFill, const QColor& onInk, const QColor& onBorder, const QString& onExtra)
{
    const QString kind = buttonKind(chip);
    // Ground and ink are left out when invalid, so the outer sheet's colours show, but the border
    // is always written. The second rule follows the button's checked state by itself, so the chip
    // has to be checkable and needs no repainting when toggled.
    QString sheet = kind + u'{';
    if (fill.isValid())
        sheet += QStringLiteral("background:") + cssColor(fill) + u';';
    if (ink.isValid())
        sheet += QStringLiteral("color:") + cssColor(ink) + u';';
    chip->setStyleSheet(sheet + QStringLiteral("border:%1;border-radius:%2px;").arg(edgeOf(border)).arg(radius)
        + extra + u'}' + kind
        + QStringLiteral(":checked{background:%1;color:%2;border:%3;").arg(cssColor(onFill), cssColor(onInk), edgeOf(onBorder))
        + onExtra + u'}');
}

void setKindInkStyle(QWidget* w, const QColor& ink, const QString& extra)
{
    // Only the colour is optional: with an invalid ink the rule still carries `extra`.
    const QString color = ink.isValid() ? QStringLiteral("color:") + cssColor(ink) + u';' : QString();
    w->setStyleSheet(standardKind(w) + u'{' + color + extra + u'}');
}

// The gradient runs from the top left corner to the bottom right, as its points are fractions of
// the box and follow its size. Like paintBox(), it needs the object name set beforehand.
void paintGradientBox(QWidget* box, const QColor& from, const QColor& to, int radius)
{
    box->setStyleSheet(u'#' + box->objectName()
        + QStringLiteral("{border-radius:%1px;background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 %2,stop:1 %3);}")
              .arg(radius)
              .arg(cssColor(from), cssColor(to)));
}

void paintHotBox(QWidget* box, const QColor& fill, const QColor& border, int radius, const QString& extra,
    const QString& hotExtra)
{
    // paintBox() replaces the sheet, so it must run before the second rule is appended. That rule
    // applies while the dynamic property "hot" is true; Qt does not re-evaluate such a selector by
    // itself, so the widget has to be polished again after the property changes.
    paintBox(box, fill, border, radius, extra);
    box->setStyleSheet(box->styleSheet() + u'#' + box->objectName() + QStringLiteral("[hot=\"true\"]{") + hotExtra + u'}');
}

void paintTabBand(QWidget* tabs, const QColor& ground, const QColor& idle, const QColor& chosen, const QColor& line,
    int linePx)
{
    tabs->setStyleSheet(QStringLiteral("QTabBar{background:%1;}QTabBar::tab{padding:10px 14px;color:%2;"
                                       "font-weight:600;border:none;background:%1;}"
                                       "QTabBar::tab:selected{color:%3;border-bottom:%5px solid %4;}")
                            .arg(cssColor(ground), cssColor(idle), cssColor(chosen), cssColor(line))
                            .arg(linePx));
}

void setInkAndGroundStyle(QWidget* w, const QColor& ink, const QColor& ground, int radius, const QString& extra)
{
    QString sheet = QStringLiteral("background:%1;color:%2;").arg(cssColor(ground), cssColor(ink));
    // A radius of 0 writes no corner declaration, which leaves the ground square unless `extra`
    // says otherwise.
    if (radius > 0)
        sheet += QStringLiteral("border-radius:%1px;").arg(radius);
    w->setStyleSheet(sheet + extra);
}

void paintCheckBox(QWidget* box, const QColor& ink, const QColor& mark, const QString& extra)
{
    // The ink is optional and colours the caption; the mark colours only the ticked indicator, so
    // an unticked one keeps its usual look.
    box->setStyleSheet(QStringLiteral("QCheckBox{")
        + (ink.isValid() ? QStringLiteral("color:") + cssColor(ink) + u';' : QString()) + extra
        + QStringLiteral("}QCheckBox::indicator:checked{background:%1;border:1px solid %1;border-radius:3px;}")
              .arg(cssColor(mark)));
}

// Appends bare declarations, so the sheet already there must be of that form too, as paintInk()
// writes it. A repeated call makes the sheet longer, with the last ground taking effect.
void addGroundStyle(QWidget* label, const QColor& ground, int radius, const QString& extra)
{
    label->setStyleSheet(label->styleSheet()
        + QStringLiteral("background:%1;border-radius:%2px;").arg(cssColor(ground)).arg(radius) + extra);
}

void paintSlider(QWidget* slider, const QColor& handle, const QColor& groove, int handlePx, int groovePx)
{
    // The negative margin lets the handle stand out above and below the groove. A 16-pixel handle
    // on a 4-pixel groove gets a margin of -6, a radius of 8 and a groove radius of 2. The minus
    // sign is part of the text, so the handle must not be thinner than the groove.
    slider->setStyleSheet(QStringLiteral("QSlider::handle:horizontal{background:%1;width:%3px;margin:-%4px 0;"
                                         "border-radius:%5px;}"
                                         "QSlider::groove:horizontal{height:%6px;background:%2;border-radius:%7px;}")
                              .arg(cssColor(handle), cssColor(groove))
                              .arg(handlePx)
                              .arg((handlePx - groovePx) / 2)
                              .arg(handlePx / 2)
                              .arg(groovePx)
                              .arg(groovePx / 2));
}

// ---- the remaining single looks

void paintDashedLine(QWidget* line, const QColor& ink, int px)
{
    // Only the top edge is drawn, so the dashes run along the top of the widget whatever its
    // height.
    line->setStyleSheet(QStringLiteral("border-top:%1px dashed %2;").arg(px).arg(cssColor(ink)));
}

void hideMenuArrow(QWidget* button)
{
    // Appended as a rule of its own, so it must come after the call that paints the button, and
    // that sheet has to use selectors, as paintLink() does.
    button->setStyleSheet(button->styleSheet() + QStringLiteral("QToolButton::menu-indicator{image:none;}"));
}

void paintTable(QWidget* table, const QColor& ground, const QColor& ink, const QColor& line, int radius,
    const QColor& headerGround, const QColor& headerInk, const QString& headerExtra)
{
    // One line colour serves the frame and the grid. The header rule is left open at the end of
    // the text so that `headerExtra` falls inside it, and the last brace closes it.
    table->setStyleSheet(QStringLiteral("QTableView{border:1px solid %1;border-radius:%4px;gridline-color:%1;"
                                        "background:%2;color:%3;}"
                                        "QHeaderView::section{background:%5;color:%6;font-weight:bold;border:none;")
                             .arg(cssColor(line), cssColor(ground), cssColor(ink))
                             .arg(radius)
                             .arg(cssColor(headerGround), cssColor(headerInk))
        + headerExtra + u'}');
}

} // namespace app
