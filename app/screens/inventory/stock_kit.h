#pragma once

// Small pieces the stock screens share beyond the inventory components.

class QLabel;
class QWidget;
class QColor;
class QString;

namespace app {

// English titles in an Arabic page and Arabic names in an English one keep to the
// page's reading side rather than their own.
void stockPageSide(QLabel* label, const QWidget* page);
// An inventory label (invLabel) that keeps to the page's reading side.
QLabel* stockLabel(
    const QString& text, const QColor& color, int px, bool bold, const QWidget* page, QWidget* parent);

} // namespace app
