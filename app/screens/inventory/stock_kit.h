#pragma once

// Small pieces the stock screens share beyond the inventory components.

#include <QString>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QColor;
class QLabel;
class QToolButton;
class QWidget;

namespace app {

// English titles in an Arabic page and Arabic names in an English one keep to the
// page's reading side rather than their own.
void stockPageSide(QLabel* label, const QWidget* page);
// An inventory label (invLabel) that keeps to the page's reading side.
QLabel* stockLabel(
    const QString& text, const QColor& color, int px, bool bold, const QWidget* page, QWidget* parent);

// A row of filter chips `height` high: the row's layout, inside the returned widget.
QWidget* stockChipRow(QWidget* parent, int height, class QHBoxLayout** row);

// The top bar's refresh button ("refreshButton") of a stock screen.
QToolButton* stockRefreshButton(QWidget* screen, std::function<void()> onRefresh);

// Writes `quantity` onto one `inventory` row only while the row still holds
// `expected` (none: no quantity), so a figure changed elsewhere since it was shown is
// not overwritten from a stale one. True when the row was written, false when it had
// changed; a failed request throws.
QCoro::Task<bool> stockWriteQuantityIfUnchanged(QString id, double quantity, std::optional<double> expected);
// What a write that found its row changed says.
QString stockChangedMeanwhileText();

} // namespace app
