#pragma once

// The fixed looks of the screens before the shell. The sign-in screen and its sheets
// are dark and frosted, every text in "DM Sans"; joining a company, the staff portal
// and setting a password are light, on paper. Neither follows the application theme.

#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QScrollArea;
class QWidget;

class QObject;
class QTimer;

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
// The provider's dark button, for the dark theme: near-black fill, grey outline, light
// label, the same four-colour mark.
inline const QColor googleDarkFill{0x13, 0x13, 0x14};
inline const QColor googleDarkOutline{0x8E, 0x91, 0x8F};
inline const QColor googleDarkLabel{0xE3, 0xE3, 0xE3};
} // namespace signin_look

namespace paper_look {
// The paper pages follow the installed theme: its page, card and field grounds, text and
// line roles and its status words. `accent` is the accent as text and marks; a fill
// under white text takes colmera::fillUnderWhite(accent()).
inline QColor paper() { return colmera::scheme().page; }
inline QColor card() { return colmera::scheme().surface; }
inline QColor field() { return colmera::scheme().field; }
inline QColor raised() { return colmera::scheme().raised; }
inline QColor ink() { return colmera::scheme().ink; }
inline QColor secondary() { return colmera::scheme().mutedText; }
inline QColor border() { return colmera::scheme().line; }
inline QColor accent() { return colmera::accentInk(); }
inline QColor red() { return colmera::danger; }
inline QColor green() { return colmera::success; }
inline QColor amber() { return colmera::warning; }
inline QColor deepGreen() { return colmera::deepGreen; }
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

// The busy spinner of the sign-in buttons: a timer owned by `owner` that runs `tick`
// every 16 ms while it runs. authRunSpin runs it while `on`, unless motion is reduced.
QTimer* authSpinTimer(QObject* owner, std::function<void()> tick);
void authRunSpin(QTimer* spin, bool on);

// A frameless, clear scroll area in `parent` showing `content` (itself left unfilled)
// over whatever the screen paints behind it.
QScrollArea* authClearScroll(QWidget* parent, QWidget* content);

// The start of a form's submit: refused while `busy`; a `problem` (English) becomes the
// form's `error`, drawn by `render`, and refuses too. Else busy goes up, the error
// clears and `render` draws the form busy. True when the submit may go on.
bool authBeginSubmit(
    bool& busy, QString& error, const std::optional<QString>& problem, const std::function<void()>& render);
// The answer of a submit: busy drops and a failure (worded already) becomes the error.
// True when it succeeded. The caller draws the form again.
bool authEndSubmit(bool& busy, QString& error, const std::optional<QString>& failure);

} // namespace app
