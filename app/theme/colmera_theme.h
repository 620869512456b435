#pragma once

#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

namespace app {

// One theme of the application: the palette the toolkit's standard widgets read, the
// one style sheet that shapes them (buttons, inputs, chips, tabs, progress, tooltips,
// menus), and the default font. The shared components draw with fixed palette words and
// look the same in either theme.
struct ColmeraTheme {
    bool dark = false;
    QPalette palette;
    QString styleSheet;
    QFont font;
};

// The light theme; built anew on each call.
ColmeraTheme colmeraTheme();
// The dark theme, derived from the light one.
ColmeraTheme colmeraDarkTheme();
// The light scheme's inputs, for a panel drawn in the fixed light tones (a sheet of the
// shared components) so that its fields match it under the dark theme too.
QString lightInputStyleSheet();
// Gives `panel` those inputs, followed by the panel's own `extra` sheet.
void paintLightInputs(QWidget* panel, const QString& extra = {});
// Installs a theme on the application (palette, style sheet, font, toolkit colours).
void applyColmeraTheme(const ColmeraTheme& theme);

} // namespace app
