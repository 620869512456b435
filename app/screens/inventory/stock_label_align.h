#pragma once

// Plain-text labels take their alignment from their own text's direction, so a Latin
// name in an Arabic screen would sit at the left. This puts every label under `root`
// at the edge the screen's direction means: left-aligned labels at the leading edge,
// right-aligned ones at the trailing edge, centred ones left alone.

class QColor;
class QLabel;
class QString;
class QWidget;

namespace app {

void stockAlignLabels(QWidget* root);

// A plain-text label for the light surface of a sheet or dialog: the colour as given,
// also under the dark theme (the page labels lighten theirs there).
QLabel* stockSheetLabel(
    const QString& text, const QColor& color, int px, bool bold, QWidget* parent = nullptr);

} // namespace app
