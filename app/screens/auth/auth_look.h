#pragma once

// The fixed looks of the screens before the shell. The sign-in screen and its sheets
// are dark and frosted, every text in "DM Sans"; joining a company, the staff portal
// and setting a password are light, on paper. Neither follows the application theme.

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace app {

namespace signin_look {
inline const QColor background{0x10, 0x20, 0x1B};
inline const QColor glass{0x1B, 0x2F, 0x27};
inline const QColor text{0xEF, 0xEA, 0xD8};
inline const QColor muted{0x93, 0xA1, 0x98};
inline const QColor hairline{0xEF, 0xEA, 0xD8, 0x1F};
inline const QColor accent{0xBF, 0x5B, 0x21};
inline const QColor accentLight{0xD9, 0x70, 0x2F};
inline const QColor success{0x2E, 0x7D, 0x57};
inline const QColor successDeep{0x1F, 0x5A, 0x3D};
inline const QColor error{0xFF, 0x6B, 0x6B};
inline const QColor offline{0xFF, 0xB0, 0x20};
inline const QColor googleLabel{0x1F, 0x1F, 0x1F};
} // namespace signin_look

namespace paper_look {
inline const QColor paper{0xF6, 0xF1, 0xE7};
inline const QColor ink{0x1E, 0x1B, 0x14};
inline const QColor secondary{0x8A, 0x81, 0x77};
inline const QColor border{0xE5, 0xDB, 0xC8};
inline const QColor accent{0xBF, 0x5B, 0x21};
inline const QColor red{0xB9, 0x1C, 0x1C};
inline const QColor green{0x2E, 0x7D, 0x57};
inline const QColor amber{0xA0, 0x78, 0x08};
inline const QColor deepGreen{0x12, 0x3B, 0x2F};
} // namespace paper_look

// The colour at an opacity (0..1).
QColor withAlpha(const QColor& c, qreal opacity);

// The sign-in text style: "DM Sans" at a pixel size and weight (100..900), with an
// optional letter spacing in pixels.
QFont signInFont(int weight, qreal size, qreal letterSpacing = 0);
// Styles a label with that font and colour (plain text, transparent ground).
void styleSignInText(QLabel* label, int weight, const QColor& color, qreal size, qreal letterSpacing = 0);

// The paper screens use the application's own family at a pixel size and weight.
QFont paperFont(int weight, qreal size);

// The text of the screen's language (the translation lookup).
QString authTr(const QString& english);

} // namespace app
