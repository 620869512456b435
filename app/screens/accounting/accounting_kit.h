#pragma once

// Pieces shared by the accounting screens' lists and sheets (and the money screens built
// the same way: projects, billing, cash flow, what-if, breakeven).

#include "app/utils/json.h"

#include <QColor>
#include <QDate>
#include <QString>

#include <functional>
#include <qcorotask.h>

class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace platform::ui {
class BottomSheet;
}

namespace app {

class DataStatus;
class DataStatusBanner;

// The outlined look of a sheet's inputs (a field, a combo box, a date box), in the
// theme's colours; `extra` adds declarations ("text-align:left;").
void acctFieldLook(QWidget* field, const QString& extra = {});
// A box showing a date as "yyyy-MM-dd"; a tap opens the date picker (`first`, by default
// 2020-01-01, to 2100-01-01) and a picked date replaces it. The date is the button's "date"
// property.
QPushButton* acctDateButton(
    const QDate& d, const QString& name, QWidget* parent, const QDate& first = QDate(2020, 1, 1));
// A card with one centred grey line (the text goes through tr).
QWidget* acctEmptyState(const QString& message, QWidget* parent);
// Whole pounds, halves away from zero, with English grouping: "12,346".
QString acctWholeMoney(double value);

// --- the screen's frame

// Names the screen and gives it a margin-less column holding the top bar (`title` and
// `subtitle` as the bar shows them) and a refresh action that calls `reload`. Returns the
// column; the body goes below the bar. `actions` sit at the bar's end.
QVBoxLayout* acctScreenFrame(QWidget* screen, const QString& name, const QString& title,
    const QString& subtitle, std::function<void()> reload, QWidget* actions = nullptr);
// Calls `load` the first time `screen` is shown (a screen that reads only once it is on view).
void acctLoadWhenShown(QWidget* screen, std::function<void()> load);

// A frameless scrolling page: its column has 16/10/16/8 margins and 8 between rows.
struct AcctPage {
    QScrollArea* scroll = nullptr;
    QWidget* page = nullptr;
    QVBoxLayout* v = nullptr;
};
AcctPage acctScrollPage(QWidget* parent);
// Ends the page with room for the floating button, puts it into `bodyCol` and, when
// `fabText` is set, the accent pill (`fabName`, calling `onFab`) at the bottom end.
void acctFinishPage(const AcctPage& page, QVBoxLayout* bodyCol, QWidget* body, const QString& fabText = {},
    const QString& fabName = {}, std::function<void()> onFab = {});

// The dark card at the top of a ledger list (dark in both themes), named `name`, with
// 18/16 margins and `spacing` between rows; `ink` is the word for texts on it.
struct AcctDarkCard {
    QWidget* card = nullptr;
    QVBoxLayout* v = nullptr;
    QColor ink;
};
AcctDarkCard acctDarkCard(QWidget* parent, const QString& name, int spacing);

// The banner over a page that names the reads that failed, with a retry that calls
// `retry`; shown as `status` stands now. `name` may be empty.
DataStatusBanner* acctStatusBanner(
    const DataStatus& status, const QString& name, std::function<void()> retry, QWidget* parent);

// The open empty state of a list ("emptyState"): a frameless column, 24/32 margins, 8
// between rows.
struct AcctPanel {
    QWidget* box = nullptr;
    QVBoxLayout* v = nullptr;
};
AcctPanel acctEmptyPanel(QWidget* parent);
// Its bold line and grey hint, centred (both through tr).
void acctEmptyText(const AcctPanel& panel, const QString& title, const QString& hint);

// A list tile named `name` whose whole face (`inner`) is tappable.
QWidget* acctTapCard(QWidget* parent, const QString& name, QWidget* inner, std::function<void()> onTap);

// --- the writes

// Inserts `row` into `table`; a failure is thrown as the backend reports it.
QCoro::Task<> acctInsert(QString table, Json row);
// Inside a catch block: says on `anchor` (when it still exists) that the write failed,
// "<failure, through tr>: <why>".
void acctSaveFailed(QWidget* anchor, const QString& failure);

// --- the sheets

// A bottom sheet named `name` that deletes itself on close, with a content column
// (20/16/20/20 margins, `spacing` between rows) that starts with the sheet's title.
struct AcctSheet {
    platform::ui::BottomSheet* sheet = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* col = nullptr;
};
AcctSheet acctSheet(QWidget* screen, const QString& name, const QString& title, int spacing = 6);
// Puts the content into the sheet on the page colour and opens it.
void acctOpenSheet(const AcctSheet& sheet);
// The small grey caption above a field (through tr).
QWidget* acctFieldLabel(const QString& english, QWidget* parent);
// A caption over `field`, as one column (two of them share a row); `spacing` between the
// two, the style's own when negative.
QVBoxLayout* acctLabelled(const QString& english, QWidget* field, QWidget* parent, int spacing = -1);
// An outlined line input; `name` may be empty; the hint is shown as is.
QLineEdit* acctLineEdit(const QString& name, const QString& hint, QWidget* parent, int height = 40);
// An outlined drop-down.
QComboBox* acctCombo(const QString& name, QWidget* parent);
// The accent submit button at the foot of a sheet (the shared submit look), 46 high.
QPushButton* acctSubmitButton(const QString& label, const QString& name, QWidget* parent);
// Runs `save` with `button` busy ("…"); when it reports success the sheet closes and the
// button stays disabled, else it comes back for another try. A save that throws counts as a
// failure. A tap on a disabled button is the caller's to turn away.
void acctSubmitSheet(platform::ui::BottomSheet* sheet, QPushButton* button, std::function<QCoro::Task<bool>()> save);

} // namespace app
