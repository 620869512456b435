#pragma once

// Small pieces the stock screens share beyond the inventory components.

#include "app/utils/json.h"

#include <QString>
#include <QStringList>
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

// How a quantity write of a screen ended: what to tell the user (empty: nothing) and
// whether the rows are read again (written, or found changed) rather than redrawn.
struct StockWriteOutcome {
    QString message;
    bool reload = false;
};
// stockWriteQuantityIfUnchanged with its outcome: a changed row says so, a failed request
// says `failureLead` and why, and leaves the rows as they are.
QCoro::Task<StockWriteOutcome> stockGuardedQuantityWrite(
    QString id, double quantity, std::optional<double> expected, QString failureLead);
// Shows the outcome's message, if any, on `screen`: amber after a reload, else red.
void stockShowWriteOutcome(QWidget* screen, const StockWriteOutcome& outcome);

// The warehouse: the branch whose name holds "warehouse" (its "id" only), or null where
// there is none.
QCoro::Task<Json> stockWarehouseBranch();

// Every `inventory` row with `columns`, sorted up by each of `ascending` in turn.
QCoro::Task<Rows> stockInventoryRows(QString columns, QStringList ascending);

} // namespace app
