#pragma once

// What the recipe, product cost master and portion screens share: their colours with a
// meaning, the text and layout pieces they are built from, the strict reading of typed
// numbers with its refusal texts, and a yes/no question that can be awaited.

#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/utils/json.h"

#include <QColor>
#include <QMargins>
#include <QString>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace platform::ui {
class TextBlock;
}

namespace app {

// The meanings these screens give colours, as the palette's words: the installed theme's
// words on pages and cards, the dark theme's on the summary that is dark in both themes.
namespace rcpcolor {
inline const QColor& brightRed = colmera::danger; // far over target; failed page load
inline const QColor& overOnDark = colmera::darkColors.danger; // over target, on the dark summary
inline const QColor& goodOnDark = colmera::darkColors.success; // on target, on the dark summary
inline const QColor& highlightOnDark = colmera::darkColors.warning; // "need recipes"
inline const QColor& grey = colmera::mutedText; // no food cost yet
inline const QColor& countRed = colmera::danger; // a recipe without ingredients
inline const QColor& errorRed = colmera::danger; // the builder's failed load
inline const colmera::ThemedColor& mergeBar = colmera::mergeBar; // merge mode's bar
inline const colmera::ThemedColor& mergeSource = colmera::mergeSource; // the row being merged away
inline const QColor& summaryPanel = colmera::ink; // the dark summary boxes
} // namespace rcpcolor

// The text piece of these screens.
platform::ui::TextBlock* rcpText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent = nullptr);
// A centred message that fills its space.
QWidget* rcpCentred(const QString& message, const QColor& color, QWidget* parent = nullptr);
// A scrolling column; its layout comes back through `col`.
QScrollArea* rcpScrollColumn(QWidget* parent, QMargins margins, int spacing, QVBoxLayout** col);
// Removes and deletes (later) everything in a layout.
void rcpClear(QVBoxLayout* col);

// Where a recipe line's ingredient comes from: its product id when it has one, and its
// name (the product's, else the free-typed ingredient's). False when it has neither name.
bool rcpLineSource(const Json& line, std::optional<QString>& productId, QString& name);
// The same for everything after the first `keep` items.
void rcpClearFrom(QVBoxLayout* col, int keep);
// The thin busy line under a search or picker field: running, hidden until shown.
QProgressBar* rcpBusyLine(const QString& objectName, QWidget* parent);
// A list card holding `inner` with the given padding; a tap runs `onTap`.
QWidget* rcpTapCard(QWidget* inner, const QString& objectName, QMargins padding, std::function<void()> onTap);
// A labelled single-line field: the label in small semi-bold grey above the field.
QLineEdit* rcpLabelledField(const QString& label, const QString& initial, const QString& objectName,
    QWidget* parent, QVBoxLayout* column, bool onSheet = false);
// Gives a field the look of these screens: theme colours on a page, light ones on a sheet.
void rcpStyleField(QLineEdit* edit, bool onSheet);
// A rounded search or entry field on a page (theme colours), or on a light sheet.
QLineEdit* rcpSearchField(
    const QString& placeholder, const QString& objectName, QWidget* parent, bool onSheet = false);
// A meaning colour as ink on the current theme: lighter on dark pages.
QColor rcpInk(const QColor& color);
// A full-width button in the accent colour.
QPushButton* rcpAccentButton(const QString& label, QWidget* parent = nullptr);
// A floating button at the bottom end corner of `screen`; placed again by rcpPlaceFab,
// which also keeps the screen's column clear of it while it shows.
QPushButton* rcpFab(QWidget* screen, const QString& label);
void rcpPlaceFab(QWidget* screen, QPushButton* fab);

// A typed number read strictly for saving. Blank gives `blank`; text that is not a plain
// number ("1,234.50", "12,5", "abc") gives no value and `refused` is set.
struct RcpTyped {
    std::optional<double> value;
    bool refused = false;
};
RcpTyped rcpReadTyped(const QString& text, std::optional<double> blank);
// The refusal text for a field that does not hold a plain number.
QString rcpNotANumberText(const QString& what);

// The figures a recipe is saved with, read strictly from the typed texts: the yield
// (blank is 1, it must be above 0), the sell price and the target cost % (blank is none).
struct RcpRecipeFigures {
    double yield = 1;
    std::optional<double> price;
    std::optional<double> target;
};
// How a form names its three fields in a refusal.
struct RcpFigureNames {
    QString yield;
    QString price;
    QString target;
};
// No value and `refusal` set when a text is not a plain number or the yield is not above 0.
std::optional<RcpRecipeFigures> rcpReadRecipeFigures(const QString& yieldText, const QString& priceText,
    const QString& targetText, const RcpFigureNames& names, QString* refusal);
// An ingredient's typed quantity: blank is 0; not a plain number or below 0 is refused.
std::optional<double> rcpReadLineQty(const QString& qtyText, const QString& name, QString* refusal);
// The parameters of the recipe save call.
Json rcpRecipeSaveParams(Json recipeId, const RcpRecipeFigures& figures, Json ingredients);

// Asks a yes/no question over `anchor` and answers once the dialog closes: true only
// for the confirming button. The confirming button is drawn in `confirmColor` when valid.
QCoro::Task<bool> rcpAsk(
    QWidget* anchor, QString title, QString text, QString yes, QString no, QColor confirmColor = QColor());

} // namespace app
