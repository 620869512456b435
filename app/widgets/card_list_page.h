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

// A column fed as it is seen makes its rows in batches, each as many as fill the height
// of the view and kFeedMargin rows more; a row is counted at the height it asks for,
// never less than kFeedLeastRowHeight.
inline constexpr int kFeedMargin = 2;
inline constexpr int kFeedLeastRowHeight = 8;
// The fewest rows a batch makes whatever the view's height: 0; a benchmark sets it past
// any list's length to measure a list made whole at once.
int& columnFeedLeast();

// Fills `col` (the column of the page `scroll` shows) with `count` widgets made by
// `make(i)`, inserted from position `at` on, as they come into view: a batch at once,
// the next whenever the view nears the end of those made. A list of thousands of rows
// opens as fast as one of a few dozen. `make` must stay callable while the page lives;
// it may give null for a row it leaves out.
void feedColumnAsSeen(QScrollArea* scroll, QVBoxLayout* col, int at, int count, std::function<QWidget*(int)> make);

// A list inside the scrolling page of `scroll`, among other parts of the page: a column
// added to `v` (with v's spacing) and fed as it is seen with `count` widgets made by
// `make(i, column)`. `make` must stay callable while the page lives and may give null.
QWidget* pageListAsSeen(QScrollArea* scroll, QVBoxLayout* v, int count, std::function<QWidget*(int, QWidget*)> make);

// The scroll area whose page holds `w` (null when none does).
QScrollArea* enclosingScroll(QWidget* w);

// The same for a list of rows: one widget per row made by `tile(row)` (null leaves the
// row out); the rows are kept with the page.
QWidget* feedRowsAsSeen(QScrollArea* scroll, QVBoxLayout* v, Rows rows, std::function<QWidget*(const Json&)> tile);

// A frameless scrolling page with one card per row (made by `card` with the page as
// parent), `spacing` apart inside `margins`, the rest of the height left empty. Cards
// are made as they come into view, a batch at a time: the first batch at once, the
// next whenever the view nears the end of those made (`card` must stay callable while
// the page lives).
QScrollArea* cardColumnScroll(const Rows& rows, const std::function<QWidget*(const Json&, QWidget*)>& card,
    QWidget* parent, const QMargins& margins = QMargins(16, 6, 16, 16), int spacing = 8);

// The one way a list says that `dropped` of the rows it was given could not be read
// (rows of the wrong shape, see rowsOf): a line of muted text naming how many. Null
// when none was dropped.
QWidget* unreadRowsNote(int dropped, QWidget* parent);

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
