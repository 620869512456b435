#pragma once

// The stock and requisition screens' shared look and vocabulary. Every requisition,
// warehouse and purchase-order screen takes its status colours, status labels, progress
// tracker, department icon, card surface, stock-level colours and quantity text from
// here, so one status reads alike everywhere.
//
//   reqStatusColor("dispatched")          -> the brown of a requisition on its way
//   new StatusBadge("approved", arabic)   -> pill with a dot and "APPROVED"
//   new ReqProgress("pending", arabic)    -> Requested done, Approved current, two to come
//   applyInvCardDecoration(surface)       -> white card, 18 radius, two soft shadows
//   reqQtyText(2.5) == "2.5", reqQtyText(4.0) == "4"
//
// Status texts are compared in lower case wherever a status is given (reqStatusColor,
// reqStatusLabel, StatusBadge, ReqProgress, deptIcon); reqDeptLabel compares exactly.

#include "app/utils/json.h"
#include "platform/ui/surface.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include <qcorotask.h>

namespace platform::ui {
class Surface;
struct BoxShadow;
} // namespace platform::ui

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace app {

// --- status colours and labels

// The colour of a status word: received/completed/delivered green, dispatched brown,
// picking/placed violet, approved blue, pending/awaiting/submitted amber,
// rejected/cancelled red, anything else (the empty text too) grey.
QColor reqStatusColor(const QString& status);

// The badge label of a requisition status ("Awaiting approval" for "pending", …);
// any other text comes back unchanged.
QString reqStatusLabel(const QString& status, bool arabic);

// How many of the four steps (Requested, Approved, Dispatched, Received) a status has
// completed: 4 received, 3 dispatched, 2 approved, 1 anything else. "rejected" has no
// tracker (see reqProgressShown).
int reqProgressDone(const QString& status);
bool reqProgressShown(const QString& status);
// The four step names in the language.
QStringList reqProgressSteps(bool arabic);

// A status colour as ink on the current theme: the colour itself on light surfaces, a
// lighter tone of it on dark ones so text and marks stay readable.
QColor invInk(const QColor& color);

// --- stock levels

// Three levels in this order; code compares positions (0 critical, 1 low, 2 healthy).
enum class StockLevel { critical, low, healthy };
// The level at a position: 0 critical, 1 low, 2 and above healthy (below 0 critical).
StockLevel stockLevelAt(int position);
// Red for critical, amber for low, green for healthy.
QColor stockLevelColor(StockLevel level);

// --- departments

enum class DeptIcon { Restaurant, BarGlass, Cloud, Box };
// kitchen → cutlery, bar → bar glass, shisha → cloud, anything else → box (lower case).
DeptIcon deptIcon(const QString& department);
QPixmap deptIconPixmap(const QString& department, const QColor& color, int size);
// "Kitchen"/"المطبخ", "Bar"/"البار", "Shisha"/"الشيشة", "General"/"عام" for the exact
// department words; any other text unchanged.
QString reqDeptLabel(const QString& department, bool arabic);

// --- line names and quantity text

// The display name of a requisition line or catalogue product: in English its English
// name (`name_en`, else the embedded product_master's), then (both languages) `name_ar`,
// then the embedded inventory's `name`, then the English name even when empty; "—"
// when neither a stock name nor an English name exists.
QString reqItemName(const Json& row, bool arabic);
// A whole number without decimals ("3"); any other value in its shortest decimal form
// that reads back the same ("2.5", "0.25").
QString reqQtyText(double quantity);

// --- the card surface

struct InvCardDecoration {
    QColor fill;
    QColor border;
    qreal borderWidth = 1;
    qreal radius = 18;
    std::vector<platform::ui::BoxShadow> shadows;
};
// The stock card: white (the theme's surface in dark mode), a one-point border
// (#E5DBC8 unless given), radius 18 and two soft shadows of the deep green.
InvCardDecoration invCardDecoration(const QColor& border = {});
void applyInvCardDecoration(platform::ui::Surface* surface, const QColor& border = {});

// --- the typed quantity

// What the typed quantity dialog makes of its field: the number, or a refusal. The text
// must read in full through the strict typed-number rule ("1,250", "12,5" and "abc" are
// refused; the dialog then stays open with the field as typed and says why).
struct InvTypedQty {
    std::optional<double> value;
    QString refusal; // set when value is none
};
InvTypedQty invReadTypedQty(const QString& text, bool arabic);

// A dialog with one number field (focused, hint "0", the unit as its suffix) holding
// `current` as reqQtyText gives it, or empty at 0. "Cancel" / "إلغاء" answers none; "OK" /
// "حفظ" answers the typed number; a refused text keeps the dialog open with a message.
// The caller holds the answer to its own range.
QCoro::Task<std::optional<double>> invAskQuantity(
    QWidget* parent, QString title, double current, QString unit, bool arabic);

// --- widgets

// Puts a rebuilt list back at the scroll position its predecessor had (once its layout
// has run), so a redraw after a tap does not jump to the top.
void invRestoreScroll(QScrollArea* area, int value);

// A plain-text label of the stock screens: the text in the colour's readable ink
// (invInk), at a pixel size, bold or regular, on no ground of its own.
QLabel* invLabel(const QString& text, const QColor& color, int px, bool bold, QWidget* parent = nullptr);
// A label that shows one icon at its own size.
QLabel* invIconLabel(const QPixmap& pixmap, QWidget* parent = nullptr);
// A horizontally scrolling row of a fixed height (chips, filter pills): the row's
// layout, already inside the returned area, with the given margins.
QScrollArea* invChipRow(QWidget* parent, int height, QHBoxLayout** row);

// A square product thumbnail of `size`: the photo at `imageUrl` (https or http only),
// cropped to fill, fetched once per address and kept for the session; without an
// address, with another kind of link, or when the photo cannot be fetched, a box icon.
QLabel* invProductThumb(const QString& imageUrl, int size, QWidget* parent = nullptr);

// Gives a styled action button its leading icon. Left to right only: a style-sheeted
// button in a right-to-left layout parts its icon from its text, so there the text
// stands alone.
void invSetButtonIcon(QPushButton* button, const QPixmap& icon);

// One square stepper button ("−" or "+"): the sign in the accent colour on a faint
// accent ground, greyed while disabled.
QPushButton* invStepButton(const QString& sign, bool enabled, QWidget* parent = nullptr);

// A small pill: a dot and the upper-cased label of the status, in its colour on a 9 %
// ground of it.
class StatusBadge : public QWidget {
    Q_OBJECT
public:
    StatusBadge(const QString& status, bool arabic, QWidget* parent = nullptr);
    QString label() const { return _label; }
    QColor color() const { return _color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString _label;
    QColor _color;
};

// Four steps joined by bars; nothing (no size) for "rejected". Mirrors in right-to-left.
class ReqProgress : public QWidget {
    Q_OBJECT
public:
    ReqProgress(const QString& status, bool arabic, QWidget* parent = nullptr);
    int done() const { return _done; }
    bool shown() const { return _shown; }
    QColor statusColor() const { return _color; }
    // The bar between step i and i + 1 is green when both ends are done.
    bool barDone(int i) const { return i < _done - 1; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool _shown;
    int _done;
    QColor _color;
    QStringList _names;
};

} // namespace app
