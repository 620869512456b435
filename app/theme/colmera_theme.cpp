#include "app/theme/colmera_theme.h"

#include "app/theme/fonts.h"
#include "app/theme/palette.h"
#include "platform/ui/kit_colors.h"

#include <QApplication>

namespace app {

namespace {

QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The style sheet of the standard widgets. `dark` changes only the app bar, card and
// divider rules; inputs, buttons, chips, sheets, dialogs, tabs and progress keep
// their light look.
QString themeSheet(bool dark)
{
    using namespace colmera;
    const QColor cardLine = dark ? darkLine : line;
    const QColor barBg = dark ? darkBackground : paper;
    const QColor barFg = dark ? darkText : ink;
    // Outlined and text buttons stand on the scaffold itself, so on the dark scaffold
    // their ink label would vanish; they take the dark text colour there.
    const QColor outlinedText = dark ? darkText : ink;
    QString s;
    s += QStringLiteral(
             "QPushButton{background:%1;color:%2;border:none;border-radius:24px;min-height:48px;min-width:64px;"
             "padding:0 20px;font-family:'DM Sans';font-size:14.5px;font-weight:700;}"
             "QPushButton:disabled{background:%3;}"
             "QPushButton[variant=\"outlined\"]{background:transparent;color:%4;border:1px solid %5;"
             "border-radius:23px;min-height:46px;font-size:14px;}"
             "QPushButton[variant=\"text\"],QPushButton:flat{background:transparent;color:%6;border:none;"
             "min-height:32px;min-width:0;padding:0 8px;font-size:13.5px;}")
             .arg(deepGreen.name(), paper.name(), rgba(withOpacity(deepGreen, 0.4)), outlinedText.name(),
                  strongLine.name(), accent.name());
    s += QStringLiteral(
             "QLineEdit,QTextEdit,QPlainTextEdit,QComboBox,QSpinBox,QDoubleSpinBox,QDateEdit,QTimeEdit{"
             "background:%1;color:%2;border:1px solid %3;border-radius:12px;padding:14px;font-size:13.5px;"
             "selection-background-color:%4;}"
             "QLineEdit:focus,QTextEdit:focus,QPlainTextEdit:focus,QComboBox:focus,QSpinBox:focus,"
             "QDoubleSpinBox:focus,QDateEdit:focus,QTimeEdit:focus{border:1.5px solid %5;}")
             .arg(white.name(), ink.name(), line.name(), accent.name(), deepGreen.name());
    s += QStringLiteral(
             "QTabBar::tab{background:transparent;color:%1;padding:10px 16px;border:none;"
             "border-bottom:2px solid transparent;}"
             "QTabBar::tab:selected{color:%2;border-bottom:2px solid %2;}"
             "QProgressBar{background:%3;border:none;border-radius:2px;max-height:4px;text-align:center;}"
             "QProgressBar::chunk{background:%2;border-radius:2px;}")
             .arg(secondaryText.name(), accent.name(), line.name());
    s += QStringLiteral(
             "QToolTip{background:%1;color:%2;border:none;padding:6px 8px;}"
             "QMenu{background:%3;color:%1;border:1px solid %4;border-radius:12px;padding:6px;}"
             "QMenu::item{padding:8px 16px;border-radius:8px;}QMenu::item:selected{background:%5;}")
             .arg(ink.name(), paper.name(), white.name(), line.name(), rgba(accentTint));
    s += QStringLiteral(
             "QToolBar,QFrame[role=\"appbar\"]{background:%1;color:%2;border:none;}"
             "QFrame[role=\"card\"]{background:%3;border:1px solid %4;border-radius:18px;}"
             "QFrame[role=\"divider\"]{background:%4;border:none;min-height:1px;max-height:1px;}")
             .arg(barBg.name(), barFg.name(), white.name(), rgba(cardLine));
    // Thin scroll bars without arrows: a rounded handle on a clear groove.
    s += QStringLiteral(
             "QScrollBar:vertical{background:transparent;width:8px;margin:2px;}"
             "QScrollBar:horizontal{background:transparent;height:8px;margin:2px;}"
             "QScrollBar::handle:vertical{background:%1;border-radius:2px;min-height:32px;}"
             "QScrollBar::handle:horizontal{background:%1;border-radius:2px;min-width:32px;}"
             "QScrollBar::handle:hover{background:%2;}"
             "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0;border:none;background:none;}"
             "QScrollBar::add-page,QScrollBar::sub-page{background:none;}")
             .arg(rgba(withOpacity(dark ? darkText : ink, 0.22)), rgba(withOpacity(dark ? darkText : ink, 0.4)));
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
    p.setColor(QPalette::PlaceholderText, mutedText);
    p.setColor(QPalette::Button, deepGreen);
    p.setColor(QPalette::ButtonText, paper);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, white);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::ToolTipBase, ink);
    p.setColor(QPalette::ToolTipText, paper);
    p.setColor(QPalette::Mid, line);
    p.setColor(QPalette::Dark, strongLine);
    p.setColor(QPalette::BrightText, danger);
    return p;
}

} // namespace

ColmeraTheme colmeraTheme()
{
    ColmeraTheme t;
    t.dark = false;
    t.palette = lightPalette();
    t.styleSheet = themeSheet(false);
    t.font = QFont(QStringLiteral("DM Sans"));
    t.font.setFamilies({QStringLiteral("DM Sans"), QStringLiteral("Cairo")});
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
    t.palette.setColor(QPalette::Highlight, accentOnDark);
    t.palette.setColor(QPalette::Link, accentOnDark);
    t.palette.setColor(QPalette::Mid, darkLine);
    t.styleSheet = themeSheet(true);
    return t;
}

void applyColmeraTheme(const ColmeraTheme& theme)
{
    loadBundledFonts();
    platform::ui::UiColors c;
    c.primary = theme.dark ? colmera::accentOnDark : colmera::accent;
    c.secondary = colmera::deepGreen;
    c.onSecondary = colmera::paper;
    c.surface = colmera::white;
    c.ink = colmera::ink;
    c.secondaryText = colmera::secondaryText;
    c.mutedText = colmera::mutedText;
    c.line = colmera::line;
    c.error = colmera::danger;
    c.warning = colmera::warning;
    c.success = colmera::success;
    platform::ui::setUiColors(c);
    QApplication::setPalette(theme.palette);
    QApplication::setFont(theme.font);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(theme.styleSheet);
}

} // namespace app
