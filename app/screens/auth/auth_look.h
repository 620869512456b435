#pragma once

// The fixed looks of the screens before the shell. The sign-in screen and its sheets
// are dark and frosted, every text in "DM Sans"; joining a company, the staff portal
// and setting a password are light, on paper. Neither follows the application theme.

#include "app/theme/palette.h"
#include "app/theme/area_colors.h"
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
// The hero's words, the same in both themes (each token's light and dark are one).
inline const QColor& background = colmera::darkBackground;
inline const QColor& glass = colmera::darkSurface;
inline const QColor& text = colmera::darkText;
inline const QColor& muted = colmera::signInMuted.light;
inline const QColor& hairline = colmera::darkLine;
inline const QColor& accent = colmera::signInAccent.light;
inline const QColor& accentLight = colmera::accentOnDark;
inline const QColor& success = colmera::signInSuccess.light;
inline const QColor& successDeep = colmera::signInSuccessDeep.light;
inline const QColor& error = colmera::signInError.light;
inline const QColor& offline = colmera::signInOffline.light;
inline const QColor& googleLabel = colmera::googleLabel.light;
// The provider's dark button, for the dark theme: near-black fill, grey outline, light
// label, the same four-colour mark.
inline const QColor& googleDarkFill = colmera::googleDarkFill.light;
inline const QColor& googleDarkOutline = colmera::googleDarkOutline.light;
inline const QColor& googleDarkLabel = colmera::googleDarkLabel.light;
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
