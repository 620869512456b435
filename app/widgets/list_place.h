#pragma once

// Lists made as they are seen (card_list_page.h) that are rebuilt in place, after a tap or
// a reload: the rebuilt list makes again at once as many rows as the old one had made, so
// that the scroll place it keeps is there; the rest come as they are seen.

#include <functional>

class QLayout;
class QScrollArea;
class QString;
class QVariant;
class QVBoxLayout;
class QWidget;

namespace app {

// The most rows any list fed as it is seen inside the page of `scroll` has made so far
// (0 when none is, or `scroll` is null).
int rowsMadeAsSeen(const QScrollArea* scroll);

// The scroll area named `name` among the widgets of `col` whose property `key` is
// `value` (the list a redraw replaces, when it shows the same rows), or null.
QScrollArea* listShownIn(const QLayout* col, const QString& name, const char* key, const QVariant& value);

// feedColumnAsSeen whose first batch holds at least `atOnce` rows.
void feedColumnKeepingPlace(QScrollArea* scroll, QVBoxLayout* col, int at, int count,
    std::function<QWidget*(int)> make, int atOnce);

// feedColumnKeepingPlace over a list that grows (read page by page): the function it
// gives takes the list's new length when more rows come; they are made by `make` after
// the rows before, as they are seen, and the rows made stay.
std::function<void(int)> feedGrowingColumn(QScrollArea* scroll, QVBoxLayout* col, int at, int count,
    std::function<QWidget*(int)> make, int atOnce = 0);

// pageListAsSeen whose first batch holds at least `atOnce` rows.
QWidget* pageListKeepingPlace(QScrollArea* scroll, QVBoxLayout* v, int count,
    std::function<QWidget*(int, QWidget*)> make, int atOnce);

} // namespace app
