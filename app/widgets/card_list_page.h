#pragma once

// The body of a register screen that lists cards: the body widget swapped on each rebuild,
// the scrolling column of cards, the centred note of an empty list and the floating
// button's row at the foot.

#include "app/utils/json.h"
#include "app/widgets/screen_scaffold.h"

#include <QMargins>
#include <QString>
#include <functional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace app {

// The page-coloured screen column (screenColumn with a name).
QVBoxLayout* pageScreenColumn(QWidget* screen, const QString& objectName);

// A frameless, resizable scroll area owned by `parent` holding a page with one column in
// `margins`, `spacing` between rows (the style's own when negative); `col` receives it.
QScrollArea* plainScrollPage(QWidget* parent, const QMargins& margins, int spacing, QVBoxLayout** col);

// A frameless scrolling page with one card per row (made by `card` with the page as
// parent), `spacing` apart inside `margins`, the rest of the height left empty.
QScrollArea* cardColumnScroll(const Rows& rows, const std::function<QWidget*(const Json&, QWidget*)>& card,
    QWidget* parent, const QMargins& margins = QMargins(16, 6, 16, 16), int spacing = 8);

// A widget that centres `text` (13 pt, muted) in the height it is given.
QWidget* emptyListNote(const QString& text, QWidget* parent, const QString& objectName = {});

// The content page of a bottom sheet: its column 20/16/20/20 in from the edges, `spacing`
// apart (the style's own when negative); `col` receives it.
QWidget* sheetContent(int spacing, QVBoxLayout** col);

// The row at the foot of a body with `fab` at the trailing edge.
void addFabRow(QVBoxLayout* column, QWidget* fab);

// The look of a form's main button: paintSubmitButton with its usual corner and weight.
void formSubmitLook(QPushButton* button);

// A round-ended accent button with a plus glyph before `label`.
QPushButton* plusPillFab(const QString& label, const QString& objectName, QWidget* parent);

} // namespace app
