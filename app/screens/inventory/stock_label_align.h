#pragma once

// Plain-text labels take their alignment from their own text's direction, so a Latin
// name in an Arabic screen would sit at the left. This puts every label under `root`
// at the edge the screen's direction means: left-aligned labels at the leading edge,
// right-aligned ones at the trailing edge, centred ones left alone.

class QColor;
class QLabel;
class QScrollArea;
class QString;
class QVBoxLayout;
class QWidget;

namespace app {

void stockAlignLabels(QWidget* root);

// A frameless, resizable scroll area in `parent` around `content`.
QScrollArea* stockScroll(QWidget* content, QWidget* parent);
// Puts `next` in place of the screen's `body` in `column`, stretching, at `at` (the end
// where negative), its labels aligned as above; the old body is deleted later.
void stockSwapBody(QVBoxLayout* column, QWidget*& body, QWidget* next, int at = -1);

// A plain-text label for the light surface of a sheet or dialog: the colour as given,
// also under the dark theme (the page labels lighten theirs there).
QLabel* stockSheetLabel(
    const QString& text, const QColor& color, int px, bool bold, QWidget* parent = nullptr);

// A text field on such a light surface, also under the dark theme: the field ground, ink
// text and a line border, rounded by 10 pixels, with `padding` (CSS) where given.
void stockSheetFieldLook(QWidget* field, const QString& padding = {});

} // namespace app
