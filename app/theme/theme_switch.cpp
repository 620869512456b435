/*
 * Recolours widgets that already exist when the theme changes, by finding known colours of one
 * theme and putting the other's in their place. switchedColour looks up one colour, switchedSheet
 * applies it to the colours in a style sheet, and restyleWidget applies both to a widget's sheet,
 * palette and own colours. restyleOpenWidgets runs this over the whole application on a switch,
 * while an event filter does it for parts of dialogs as they are shown under the dark theme.
 */
#include "app/theme/theme_switch.h"

#include "app/theme/palette.h"
#include "app/theme/sheet_colors.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/spinner.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QPalette>
#include <QRegularExpression>
#include <QWidget>

#include <span>

namespace app {

namespace {

// One role as the two themes draw it. `exact`: only this very colour (alpha included)
// is the role; otherwise any strength of its value is, and keeps that strength.
// `tintsOnly`: only translucent strengths are the role (a tint or a faint line in the
// word), the solid colour being a fill that looks the same in both themes.
struct Role {
    QColor from;
    QColor to;
    bool exact = false;
    bool tintsOnly = false;
    // Only the solid colour is the role: a veil of white over a picture (the sign-in's
    // frosted glass) looks the same in both themes.
    bool solidOnly = false;
};

using namespace colmera;

// Picks the table for a use and a direction. The tables are not inverses of each other: deepGreen
// as text turns into #8FD3A0, which is also the dark success word, so the way back gives the light
// success colour. They are built from the fixed light and dark words, so the installed theme does
// not affect them.
const std::vector<Role>& roles(ColourUse use, bool toDark)
{
    static const std::vector<Role> textToDark {
        { ink, darkText },
        { lightColors.secondaryText, darkColors.secondaryText },
        { lightColors.mutedText, darkColors.mutedText },
        { lightColors.success, darkColors.success },
        { lightColors.warning, darkColors.warning },
        { lightColors.danger, darkColors.danger },
        { lightColors.info, darkColors.info },
        { lightColors.accent, darkColors.accent },
        { brandAccent, darkColors.accent },
        { deepGreen, greenOnDark },
        { navy, darkText },
    };
    static const std::vector<Role> groundToDark {
        { accentTint, accentOnDarkTint, true },
        { white, darkSurface, false, false, true },
        { paper, darkRaised, false, false, true },
        { fieldFill, darkField, false, false, true },
        { warmRow, darkRaised, false, false, true },
        { line, darkLine },
        { strongLine, darkStrongLine },
        { chipFill, darkRaised },
        { chipOutline, darkStrongLine },
        { ink, darkText, false, true },
        { lightColors.success, darkColors.success, false, true },
        { lightColors.warning, darkColors.warning, false, true },
        { lightColors.danger, darkColors.danger, false, true },
        { lightColors.info, darkColors.info, false, true },
        { deepGreen, greenOnDark, false, true },
    };
    static const std::vector<Role> textToLight {
        { darkText, ink },
        { darkColors.secondaryText, lightColors.secondaryText },
        { darkColors.mutedText, lightColors.mutedText },
        { darkColors.success, lightColors.success },
        { darkColors.warning, lightColors.warning },
        { darkColors.danger, lightColors.danger },
        { darkColors.info, lightColors.info },
        { darkColors.accent, lightColors.accent },
    };
    // darkLine, darkStrongLine and darkText share the same red, green and blue and differ only in
    // alpha (0x1F, 0x38 and solid). The two lines must therefore match exactly; any other
    // translucent strength falls to the darkText entry and becomes a tint of ink.
    static const std::vector<Role> groundToLight {
        { accentOnDarkTint, accentTint, true },
        { darkLine, line, true },
        { darkStrongLine, strongLine, true },
        { darkSurface, white },
        { darkRaised, paper },
        { darkBackground, paper },
        { darkField, fieldFill },
        { darkText, ink, false, true },
        { darkColors.success, lightColors.success, false, true },
        { darkColors.warning, lightColors.warning, false, true },
        { darkColors.danger, lightColors.danger, false, true },
        { darkColors.info, lightColors.info, false, true },
    };
    if (use == ColourUse::Text)
        return toDark ? textToDark : textToLight;
    return toDark ? groundToDark : groundToLight;
}

QString sheetColour(const QColor& c)
{
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// The colour a sheet token names (#…, rgb(), rgba() or white); invalid when it is none.
QColor parseSheetColour(const QString& token)
{
    if (token.compare(QLatin1String("white"), Qt::CaseInsensitive) == 0)
        return QColor(Qt::white);
    if (token.startsWith(QLatin1Char('#'))) {
        // Qt reads #aarrggbb as a sheet does.
        return QColor(token);
    }
    const qsizetype open = token.indexOf(QLatin1Char('('));
    // Keeps what stands between the brackets: "rgba(18,59,47,102)" gives the four parts 18, 59, 47
    // and 102.
    const QStringList parts = token.mid(open + 1, token.size() - open - 2).split(QLatin1Char(','));
    if (parts.size() < 3)
        return {};
    QColor c(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(), parts[2].trimmed().toInt());
    if (parts.size() == 4) {
        // Alpha comes in three forms, and "40%", "0.4" and "102" all give 102. A whole number
        // counts in 255ths, so "1" is almost clear, not solid.
        const QString a = parts[3].trimmed();
        if (a.endsWith(QLatin1Char('%')))
            c.setAlphaF(std::clamp(a.chopped(1).toDouble() / 100.0, 0.0, 1.0));
        else if (a.contains(QLatin1Char('.')))
            c.setAlphaF(std::clamp(a.toDouble(), 0.0, 1.0));
        else
            c.setAlpha(std::clamp(a.toInt(), 0, 255));
    }
    return c;
}

// The property a declaration at `at` in `sheet` sets; empty where `at` is in a selector.
QString propertyAt(const QString& sheet, qsizetype at)
{
    const qsizetype open = sheet.lastIndexOf(QLatin1Char('{'), at);
    const qsizetype close = sheet.lastIndexOf(QLatin1Char('}'), at);
    const bool braces = sheet.contains(QLatin1Char('{'));
    // Where a sheet has braces, a position counts as inside a block only if the nearest brace
    // before it opens one. This keeps an id selector such as #add from being taken for a colour. A
    // sheet without braces is read as a bare list of declarations.
    if (braces && open <= close)
        return {};
    const qsizetype start = std::max({ open, sheet.lastIndexOf(QLatin1Char(';'), at), qsizetype(-1) }) + 1;
    const qsizetype colon = sheet.indexOf(QLatin1Char(':'), start);
    // The position is in the property's name, not its value, as with the "white" of white-space.
    if (colon < 0 || colon > at)
        return {};
    return sheet.mid(start, colon - start).trimmed().toLower();
}

// Switches the roles `which` of `p`, in every colour group, as colours of `use`.
void switchPaletteRoles(
    QPalette& p, bool& changed, bool toDark, std::span<const QPalette::ColorRole> which, ColourUse use)
{
    for (QPalette::ColorRole role : which)
        for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
            const QColor now = p.color(group, role);
            const QColor next = switchedColour(now, use, toDark);
            // Only real changes are written and `changed` is never lowered, so one flag can serve
            // several calls on the same palette.
            if (next != now) {
                p.setColor(group, role, next);
                changed = true;
            }
        }
}

} // namespace

QColor switchedColour(const QColor& c, ColourUse use, bool toDark)
{
    if (!c.isValid() || c.alpha() == 0)
        return c;
    const std::vector<Role>& table = roles(use, toDark);
    // Exact entries go first, whatever their place in the table, so that a looser entry with the
    // same red, green and blue cannot take their colour.
    for (const Role& r : table)
        if (r.exact && c.rgba() == r.from.rgba())
            return r.to;
    for (const Role& r : table) {
        if (r.exact || c.rgb() != r.from.rgb())
            continue;
        // As a ground, solid deepGreen stays as it is under the dark theme, while at alpha 102 it
        // turns into greenOnDark at alpha 102.
        if ((r.tintsOnly && c.alpha() == 255) || (r.solidOnly && c.alpha() != 255))
            continue;
        QColor out = r.to;
        // The two strengths multiply: a solid line colour takes darkLine's alpha of 31, and one at
        // alpha 128 gets 128 * 31 / 255 = 15.
        out.setAlpha(c.alpha() * r.to.alpha() / 255);
        return out;
    }
    return c;
}

QString switchedSheet(const QString& sheet, bool toDark)
{
    static const QRegularExpression colour(QStringLiteral(
        R"((#[0-9a-fA-F]{8}\b|#[0-9a-fA-F]{6}\b|#[0-9a-fA-F]{3}\b|rgba?\([^)]*\)|\bwhite\b))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = colour.globalMatch(sheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString property = propertyAt(sheet, m.capturedStart());
        // Skips matches in selectors and property names, and words within an image's path. `last`
        // stays put on each skip, so the skipped text is copied along with the next piece.
        if (property.isEmpty() || property.startsWith(QLatin1String("image")))
            continue;
        const QColor c = parseSheetColour(m.captured());
        if (!c.isValid())
            continue;
        // Everything but these two properties counts as ground, borders and selection backgrounds
        // included: "color:#1E1B14" becomes #efead8, while "background:#1E1B14" stays.
        const bool text = property == QLatin1String("color") || property == QLatin1String("selection-color");
        const QColor next = switchedColour(c, text ? ColourUse::Text : ColourUse::Ground, toDark);
        if (next == c)
            continue;
        out += QStringView(sheet).mid(last, m.capturedStart() - last);
        out += sheetColour(next);
        last = m.capturedEnd();
    }
    // A replaced token ends past position 0, so 0 means that nothing was replaced.
    if (last == 0)
        return sheet;
    out += QStringView(sheet).mid(last);
    return out;
}

void restyleWidget(QWidget* w, bool toDark)
{
    static constexpr QPalette::ColorRole textRoles[] = { QPalette::WindowText, QPalette::Text,
        QPalette::ButtonText, QPalette::PlaceholderText };
    static constexpr QPalette::ColorRole groundRoles[] = { QPalette::Window, QPalette::Base,
        QPalette::AlternateBase, QPalette::Button, QPalette::Mid, QPalette::Dark };
    const auto text = [toDark](const QColor& c) { return switchedColour(c, ColourUse::Text, toDark); };
    const auto ground = [toDark](const QColor& c) { return switchedColour(c, ColourUse::Ground, toDark); };
    if (const QString sheet = w->styleSheet(); !sheet.isEmpty()) {
        const QString next = switchedSheet(sheet, toDark);
        // Set only when the text differs, since a new sheet makes Qt style the widget and its
        // children again.
        if (next != sheet)
            w->setStyleSheet(next);
    }
    // Only a palette set on the widget itself is switched. The others inherit theirs, and setting
    // one here would stop them following the application's palette for those roles.
    if (w->testAttribute(Qt::WA_SetPalette)) {
        QPalette p = w->palette();
        bool changed = false;
        switchPaletteRoles(p, changed, toDark, textRoles, ColourUse::Text);
        switchPaletteRoles(p, changed, toDark, groundRoles, ColourUse::Ground);
        if (changed)
            w->setPalette(p);
    }
    // These components hold colours of their own, outside sheet and palette, so they are read and
    // set back through their own methods.
    if (auto* t = qobject_cast<platform::ui::TextBlock*>(w))
        t->setColor(text(t->color()));
    else if (auto* g = qobject_cast<platform::ui::GlyphWidget*>(w))
        g->setColor(text(g->color()));
    else if (auto* s = qobject_cast<platform::ui::Surface*>(w)) {
        s->setFill(ground(s->fill()));
        if (s->borderWidth() > 0)
            s->setBorder(ground(s->border()), s->borderWidth());
    } else if (auto* b = qobject_cast<platform::ui::BottomSheet*>(w))
        b->setPanelColor(ground(b->panelColor()));
    else if (auto* sp = qobject_cast<platform::ui::Spinner*>(w))
        sp->setColor(text(sp->color()));
}

void restyleOpenWidgets(bool toDark)
{
    // Guarded: a widget that rebuilds on the palette or style change deletes parts that
    // are still on the list.
    QList<QPointer<QWidget>> open;
    for (QWidget* w : QApplication::allWidgets())
        open.push_back(w);
    for (const QPointer<QWidget>& w : open)
        if (w)
            restyleWidget(w, toDark);
}

namespace {

// Gives each part of a sheet, dialog or popup the dark roles as it is shown under the dark
// theme (parts added to an open sheet are shown later and come here then).
class OverlayFollower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The filter sits on the application and sees the events of all its objects, so the cheap
        // tests come first. It returns false throughout, leaving the event to go on to its
        // receiver.
        if (e->type() != QEvent::Show || !colmera::scheme().dark || !o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        // The walk starts at the widget itself and passes through parent windows, so a popup whose
        // parent is in a dialog counts too.
        for (QWidget* up = w; up; up = up->parentWidget())
            if (qobject_cast<QDialog*>(up)) {
                // Showing a part again does no harm: the dark values are not among the colours the
                // light-to-dark tables look for, so a second pass changes nothing.
                restyleWidget(w, true);
                break;
            }
        return false;
    }
};

} // namespace

void followThemeInOverlays()
{
    // The follower is a child of the application and dies with it, which clears this pointer.
    // Repeated calls thus install one filter per application object, and a call made before there
    // is one does nothing.
    static QPointer<OverlayFollower> follower;
    if (!follower && QCoreApplication::instance()) {
        follower = new OverlayFollower(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(follower);
    }
}

} // namespace app
