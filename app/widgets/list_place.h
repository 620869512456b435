#pragma once

// Lists made as they are seen (card_list_page.h) that are rebuilt in place, after a tap or
// a reload: the rebuilt list makes again at once as many rows as the old one had made, so
// that the scroll place it keeps is there; the rest come as they are seen.

#include <functional>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace app {

// The most rows any list fed as it is seen inside the page of `scroll` has made so far
// (0 when none is, or `scroll` is null).
int rowsMadeAsSeen(const QScrollArea* scroll);

// feedColumnAsSeen whose first batch holds at least `atOnce` rows.
void feedColumnKeepingPlace(QScrollArea* scroll, QVBoxLayout* col, int at, int count,
    std::function<QWidget*(int)> make, int atOnce);

// pageListAsSeen whose first batch holds at least `atOnce` rows.
QWidget* pageListKeepingPlace(QScrollArea* scroll, QVBoxLayout* v, int count,
    std::function<QWidget*(int, QWidget*)> make, int atOnce);

} // namespace app
