#include "app/theme/colmera_theme.h"

#include <QWidget>

#include "platform/ui/placeholders.h"
#include "platform/ui/date_pickers.h"

#include "app/theme/fonts.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/theme/theme_switch.h"
#include "platform/ui/kit_colors.h"

#include <QApplication>
#include <QEvent>

namespace app {

namespace {

QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The inputs' part of the style sheet: fields, boxes and pickers in the scheme's roles.
// The text fields' text colour comes from the palette when `paletteText`: a style-sheet
// colour would also set their placeholder, at half its opacity (too faint to read), while
// the palette's placeholder role is the theme's muted text. Selected text and the selected
// row of a box's list are white on the saturated accent, readable in both themes.
QString inputSheet(const colmera::Scheme& c, bool paletteText)
{
    using namespace colmera;
    return QStringLiteral(
        "QLineEdit,QTextEdit,QPlainTextEdit,QComboBox,QSpinBox,QDoubleSpinBox,QDateEdit,QTimeEdit{"
        "background:%1;border:1px solid %3;border-radius:12px;padding:14px;font-size:13.5px;"
        "selection-background-color:%4;selection-color:white;}"
        "QComboBox QAbstractItemView{selection-background-color:%4;selection-color:white;}"
        "%7{color:%2;}"
        "QLineEdit:focus,QTextEdit:focus,QPlainTextEdit:focus,QComboBox:focus,QSpinBox:focus,"
        "QDoubleSpinBox:focus,QDateEdit:focus,QTimeEdit:focus{border:1.5px solid %5;}"
        "QComboBox::drop-down{border:none;background:transparent;width:30px;}"
        "QComboBox::down-arrow{image:url(:/assets/icon/chevron_down_%6.svg);width:18px;height:18px;}")
        .arg(c.surface.name(), c.ink.name(), rgba(c.line), fillUnderWhite(c.accent).name(),
            c.dark ? c.accent.name() : deepGreen.name(),
            c.dark ? QStringLiteral("dark") : QStringLiteral("light"),
            paletteText ? QStringLiteral("QComboBox,QSpinBox,QDoubleSpinBox,QDateEdit,QTimeEdit")
                        : QStringLiteral("QLineEdit,QTextEdit,QPlainTextEdit,QComboBox,QSpinBox,QDoubleSpinBox,"
                                         "QDateEdit,QTimeEdit"));
}

// The style sheet of the standard widgets, drawn in the roles of the light or dark
// scheme: inputs, menus, cards, dividers, bars and scroll bars follow the theme; the
// deep green filled buttons look the same in both.
QString themeSheet(const colmera::Scheme& c)
{
    using namespace colmera;
    QString s;
    s += QStringLiteral(
        "QPushButton{background:%1;color:%2;border:none;border-radius:24px;min-height:48px;min-width:64px;"
        "padding:0 20px;font-family:'DM Sans';font-size:14.5px;font-weight:700;}"
        "QPushButton:disabled{background:%3;}"
        "QPushButton[variant=\"outlined\"]{background:transparent;color:%4;border:1px solid %5;"
        "border-radius:23px;min-height:46px;font-size:14px;}"
        "QPushButton[variant=\"text\"],QPushButton:flat{background:transparent;color:%6;border:none;"
        "min-height:32px;min-width:0;padding:0 8px;font-size:13.5px;}")
             .arg(deepGreen.name(), paper.name(), rgba(withOpacity(deepGreen, 0.4)), c.ink.name(),
                 rgba(c.strongLine), c.accent.name());
    s += inputSheet(c, true);
    s += QStringLiteral(
        "QTabBar::tab{background:transparent;color:%1;padding:10px 16px;border:none;"
        "border-bottom:2px solid transparent;}"
        "QTabBar::tab:selected{color:%2;border-bottom:2px solid %2;}"
        "QProgressBar{background:%3;border:none;border-radius:2px;max-height:4px;text-align:center;}"
        "QProgressBar::chunk{background:%2;border-radius:2px;}")
             .arg(c.secondaryText.name(), c.accent.name(), rgba(c.line));
    s += QStringLiteral(
        "QToolTip{background:%1;color:%2;border:none;padding:6px 8px;}"
        "QMenu{background:%3;color:%6;border:1px solid %4;border-radius:12px;padding:6px;}"
        "QMenu::item{padding:8px 16px;border-radius:8px;}QMenu::item:selected{background:%5;}")
             .arg(ink.name(), paper.name(), c.surface.name(), rgba(c.line), rgba(c.accentTint), c.ink.name());
    s += QStringLiteral("QToolBar,QFrame[role=\"appbar\"]{background:%1;color:%2;border:none;}"
                        "QFrame[role=\"card\"]{background:%3;border:1px solid %4;border-radius:18px;}"
                        "QFrame[role=\"divider\"]{background:%4;border:none;min-height:1px;max-height:1px;}")
             .arg(c.page.name(), c.ink.name(), c.surface.name(), rgba(c.line));
    // Thin scroll bars without arrows: a rounded handle on a clear groove.
    s += QStringLiteral(
        "QScrollBar:vertical{background:transparent;width:8px;margin:2px;}"
        "QScrollBar:horizontal{background:transparent;height:8px;margin:2px;}"
        "QScrollBar::handle:vertical{background:%1;border-radius:2px;min-height:32px;}"
        "QScrollBar::handle:horizontal{background:%1;border-radius:2px;min-width:32px;}"
        "QScrollBar::handle:hover{background:%2;}"
        "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0;border:none;background:none;}"
        "QScrollBar::add-page,QScrollBar::sub-page{background:none;}")
             .arg(rgba(withOpacity(c.ink, 0.22)), rgba(withOpacity(c.ink, 0.4)));
    return s;
}

QPalette lightPalette()
{
    using namespace colmera;
    QPalette p;
    p.setColor(QPalette::Window, paper);
    p.setColor(QPalette::WindowText, ink);
    p.setColor(QPalette::Base, white);
    p.setColor(QPalette::AlternateBase, paper);
    p.setColor(QPalette::Text, ink);
    p.setColor(QPalette::PlaceholderText, lightColors.mutedText);
    p.setColor(QPalette::Button, deepGreen);
    p.setColor(QPalette::ButtonText, paper);
    p.setColor(QPalette::Highlight, lightColors.accent);
    p.setColor(QPalette::HighlightedText, white);
    p.setColor(QPalette::Link, lightColors.accent);
    p.setColor(QPalette::ToolTipBase, ink);
    p.setColor(QPalette::ToolTipText, paper);
    p.setColor(QPalette::Mid, line);
    p.setColor(QPalette::Dark, strongLine);
    p.setColor(QPalette::BrightText, lightColors.danger);
    return p;
}

} // namespace

QString lightInputStyleSheet()
{
    return inputSheet(colmera::lightScheme(), false);
}

void paintLightInputs(QWidget* panel, const QString& extra)
{
    panel->setStyleSheet(lightInputStyleSheet() + extra);
}

ColmeraTheme colmeraTheme()
{
    ColmeraTheme t;
    t.dark = false;
    t.palette = lightPalette();
    t.styleSheet = themeSheet(colmera::lightScheme());
    t.font = QFont(QStringLiteral("DM Sans"));
    t.font.setFamilies({ QStringLiteral("DM Sans"), QStringLiteral("Cairo") });
    t.font.setPixelSize(14);
    return t;
}

ColmeraTheme colmeraDarkTheme()
{
    using namespace colmera;
    ColmeraTheme t = colmeraTheme();
    t.dark = true;
    t.palette.setColor(QPalette::Window, darkBackground);
    t.palette.setColor(QPalette::WindowText, darkText);
    t.palette.setColor(QPalette::Base, darkSurface);
    t.palette.setColor(QPalette::AlternateBase, darkBackground);
    t.palette.setColor(QPalette::Text, darkText);
    // Selections carry white text, so they keep the saturated accent; links are text.
    t.palette.setColor(QPalette::Highlight, lightColors.accent);
    t.palette.setColor(QPalette::Link, darkColors.accent);
    t.palette.setColor(QPalette::Mid, darkLine);
    t.palette.setColor(QPalette::Dark, darkStrongLine);
    t.palette.setColor(QPalette::PlaceholderText, darkMutedText);
    t.styleSheet = themeSheet(colmera::darkScheme());
    return t;
}

void applyColmeraTheme(const ColmeraTheme& theme)
{
    // At start only the splash's families are in; the root loads the rest after its
    // first frame.
    if (!bundledFontsDeferred())
        loadBundledFonts();
    // Screens built after this read the new roles; those on screen take them below
    // (restyleOpenWidgets), and painted parts repaint on the palette change.
    const bool switched = colmera::scheme().dark != theme.dark;
    colmera::useScheme(theme.dark);
    const colmera::Scheme& roles = colmera::scheme();
    platform::ui::UiColors c;
    c.primary = roles.accent;
    c.secondary = colmera::deepGreen;
    c.onSecondary = colmera::paper;
    c.surface = roles.surface;
    c.ink = roles.ink;
    c.secondaryText = roles.secondaryText;
    c.mutedText = roles.mutedText;
    c.line = roles.line;
    // Snack bars fill with these under white text: the saturated light words in both themes.
    c.error = colmera::lightColors.danger;
    c.warning = colmera::lightColors.warning;
    c.success = colmera::lightColors.success;
    c.fillUnderText = &colmera::fillUnderWhite;
    platform::ui::setUiColors(c);
    QApplication::setPalette(theme.palette);
    platform::ui::installReadablePlaceholders();
    platform::ui::installCalendarDress();
    QApplication::setFont(theme.font);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        followThemeInOverlays();
        app->setStyleSheet(theme.styleSheet);
        if (switched)
            restyleOpenWidgets(theme.dark);
    }
}

} // namespace app
