#pragma once

#include "app/theme/palette.h"
#include "app/theme/text_style.h"

// The core package's design tokens: its palette (shared values come from the
// application palette), seven text styles and the severity scale. The palette words are
// fixed; the text styles' default colours are the installed theme's roles, so core
// components follow dark mode like the application's.
namespace core {

namespace ql {
inline const QColor& ink = app::colmera::ink;
inline const QColor& secondaryText = app::colmera::secondaryText;
inline const QColor& mutedText = app::colmera::mutedText;
inline const QColor& line = app::colmera::line;
inline const QColor& strongLine = app::colmera::strongLine;
inline const QColor& deepGreen = app::colmera::deepGreen;
inline const QColor& fieldFill = app::colmera::fieldFill;
inline const QColor& paper = app::colmera::paper;
inline const QColor& white = app::colmera::white;
inline const QColor& danger = app::colmera::danger;
inline const QColor& warning = app::colmera::warning;
inline const QColor& success = app::colmera::success;
inline const QColor& greenOnDark = app::colmera::greenOnDark;
inline const QColor mutedOnDark { 0x9F, 0xB8, 0xAC };
inline const QColor redOnDark { 0xF1, 0x9A, 0x8A };
inline const QColor& accent = app::colmera::accent;
} // namespace ql

struct QlText {
    static app::TextStyle caption(const QColor& color = app::colmera::scheme().mutedText,
        int weight = QFont::Medium, bool tabular = false);
    static app::TextStyle small(const QColor& color = app::colmera::scheme().secondaryText,
        int weight = QFont::Medium, bool tabular = false);
    static app::TextStyle body(
        const QColor& color = app::colmera::scheme().ink, int weight = QFont::Normal, bool tabular = false);
    static app::TextStyle figure(const QColor& color = app::colmera::scheme().ink, qreal size = 34);
    static app::TextStyle label(const QColor& color = app::colmera::scheme().mutedText);
    static app::TextStyle heading(const QColor& color = app::colmera::scheme().ink, bool tabular = false);
    static app::TextStyle title();
};

enum class QlSeverity { critical, attention, info, good };

// The one grade-to-colour mapping of dots, badges and flag lines.
QColor qlSeverityColor(QlSeverity s);

} // namespace core
