/*
 * Sorts inventory rows into out of stock and low, shows them as two groups of cards and can turn
 * them all into one draft purchase order. readStockAlerts() classifies the fetched rows with
 * stockAlertKind, _load() moves the two lists into _out and _low, and rebuild() draws the page
 * from them. The order button joins both lists for _createPO(), which builds the draft with
 * stockAlertDraft, has it written, then reports through a snack bar and orderDone. _creating
 * blocks a second order during the write and also decides how the button looks, so a change to it
 * has to be followed by rebuild().
 */
#include "app/screens/inventory/stock_alerts_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/inventory/stock_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/i18n_name.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

QUILLORA_REGISTER_SCREEN(StockAlertsScreen)

namespace {

// Fixed notation, so 3 gives "3.0" and a large stock does not turn into an exponent.
QString alertsOneDecimal(double v)
{
    return QString::number(v, 'f', 1);
}

// The stock rows out of stock and those running low, fewest first.
struct StockAlertRows {
    Rows out, low;
};

QCoro::Task<StockAlertRows> readStockAlerts()
{
    const QStringList byStock { QStringLiteral("current_stock") };
    // The cards and the order draft read their fields from these same rows, so a column they newly
    // need has to be added to this select.
    const Rows rows = co_await stockInventoryRows(
        QStringLiteral("name_en, name, current_stock, minimum_stock, unit, branches(name)"), byStock);
    StockAlertRows alerts;
    // One pass fills both lists and keeps the query's order inside each; rows of kind none are
    // dropped.
    for (const Json& r : rows) {
        const StockAlertKind k = stockAlertKind(r);
        if (k == StockAlertKind::out)
            alerts.out.push_back(r);
        else if (k == StockAlertKind::low)
            alerts.low.push_back(r);
    }
    co_return alerts;
}

} // namespace

// Decides whether a row is an alert at all and which list it joins. The order of the tests
// matters, since a later one relies on the earlier ones having returned.
StockAlertKind stockAlertKind(const Json& row)
{
    const Json& stock = rowField(row, "current_stock");
    // An unrecorded stock is not the same as an empty shelf, so null raises no alert.
    if (stock.is_null())
        return StockAlertKind::none;
    const double minimum = rowNumber(row, "minimum_stock");
    // The negated form also catches a NaN minimum. A row with a minimum of 0 gives no alert, even
    // at stock 0.
    if (!(minimum > 0))
        return StockAlertKind::none;
    const double q = toNum(stock);
    // Zero is tested before the comparison below, because 0 is also at or below a positive minimum
    // and would be classed as low.
    if (q == 0)
        return StockAlertKind::out;
    // The minimum itself still counts: with a minimum of 5, a stock of 5 is low and 5.5 is not.
    if (q <= minimum)
        return StockAlertKind::low;
    return StockAlertKind::none;
}

// Makes one order line per alert row, in the order given. Rows are not merged, so an item that is
// short in two branches yields two lines. Nothing is written here; the result is only the value
// that _createPO() passes on.
PurchaseOrderDraft stockAlertDraft(const Rows& alerts)
{
    PurchaseOrderDraft d;
    // Purchasing lists only the warehouse category, so the draft carries it.
    d.category = QStringLiteral("warehouse");
    d.status = QStringLiteral("draft");
    d.notes = QStringLiteral("Auto-generated from low stock alert");
    for (const Json& r : alerts) {
        PurchaseOrderLine l;
        l.itemName = rowText(r, "name_en");
        // The order of choice is name_en, then name, then "Unknown". The tests look for null, so
        // an empty name_en is kept as it is.
        if (rowField(r, "name_en").is_null())
            l.itemName = rowField(r, "name").is_null() ? QStringLiteral("Unknown") : rowText(r, "name");
        // Twice the minimum, whatever is left on the shelf: a minimum of 5 orders 10 at stock 0
        // and also at stock 4.
        l.quantity = 2 * rowNumber(r, "minimum_stock");
        // A null unit becomes kg, so the quantity on the line is not left without one.
        l.unit = rowField(r, "unit").is_null() ? QStringLiteral("kg") : rowText(r, "unit");
        l.notes = QStringLiteral("Low stock alert");
        d.lines << l;
    }
    return d;
}

// In English, a stock of 2 with a minimum of 5 in kg gives "Stock: 2.0 kg / Min: 5.0 kg"; without
// a positive minimum the second half is left out. _itemCard() later cuts the text at the
// translated " / Min: ", so that separator has to stay the same in both places.
QString stockAlertStockLine(const Json& row)
{
    const QString unit = app::tr(rowText(row, "unit"));
    QString s
        = app::tr(QStringLiteral("Stock: ")) + alertsOneDecimal(rowNumber(row, "current_stock")) + QLatin1Char(' ') + unit;
    const double minimum = rowNumber(row, "minimum_stock");
    // The first half is trimmed before joining, since an empty unit leaves a space at its end that
    // would double the one opening " / Min: ".
    if (minimum > 0)
        s = s.trimmed() + app::tr(QStringLiteral(" / Min: ")) + alertsOneDecimal(minimum) + QLatin1Char(' ')
            + unit;
    return s.trimmed();
}

StockAlertsScreen::StockAlertsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StockAlertsScreen"));
    // rebuild() adds its widgets to this column, so it has to be created before the first call.
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    rebuild();
    _load();
}

QCoro::Task<LoadOutcome> StockAlertsScreen::_load()
{
    // Both lists come back as one value and are stored in one step, so the page does not mix the
    // results of two loads.
    return _loads.runSettled(this, &StockAlertsScreen::_loading, &StockAlertsScreen::rebuild,
        QStringLiteral("Could not load stock alerts: "), readStockAlerts,
        [](StockAlertsScreen& s, StockAlertRows alerts) {
            s._out = std::move(alerts.out);
            s._low = std::move(alerts.low);
        });
}

// The rows are taken by value: a reload during the write may replace _out and _low, and the order
// must still hold the rows that were on hand at the press.
QCoro::Task<> StockAlertsScreen::_createPO(Rows alerts)
{
    if (_creating || alerts.empty())
        co_return; // one press writes one draft
    QPointer<StockAlertsScreen> self(this);
    // Set before the repaint, so the new button comes up disabled and reads "Creating PO...".
    _creating = true;
    rebuild();
    QString message;
    try {
        const PurchaseOrderWritten w = co_await writePurchaseOrder(stockAlertDraft(alerts));
        // The screen can be closed during the write. The order is then stored all the same, but
        // there is nothing left to update or notify.
        if (!self)
            co_return;
        self->_lastOrder = w;
        // The number is isolated left to right so that its characters keep their order inside an
        // Arabic sentence.
        message = app::tr(QStringLiteral("PO created:")) + QLatin1Char(' ') + ltrIsolated(w.number);
        platform::ui::showSnackBar(
            self, message, platform::ui::snackColor(platform::ui::SnackTone::Success), app::tr(QStringLiteral("View")),
            [self] {
                // The snack bar's action can be pressed later than this coroutine runs, so the
                // screen is tested again at that moment.
                if (self)
                    openScreenNamed(self, QStringLiteral("PurchaseOrdersScreen"));
            },
            0);
    } catch (const PurchaseOrderWriteError& e) {
        if (!self)
            co_return;
        // The cause comes first, then what became of the order. When the order was stored without
        // its lines, its number is named so the user can find it; "nothing was written" is added
        // only when the outcome is known.
        message = failureLine(QStringLiteral("Error: "), e.cause());
        // An unknown outcome says so in its cause; whether anything was written is not known.
        if (e.orderLeft())
            message += app::tr(QStringLiteral(" — order %1 was saved without its lines")).arg(e.number());
        else if (!e.outcomeUnknown())
            message += app::tr(QStringLiteral(" — nothing was written"));
        platform::ui::showSnackBar(self, message, colmera::danger);
    } catch (...) {
        // The text is taken inside the handler, because current_exception() refers to this failure
        // only while it is being handled.
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        message = failureLine(QStringLiteral("Error: "), why);
        platform::ui::showSnackBar(self, message, colmera::danger);
    }
    // Success and both kinds of failure meet here while the screen exists. The flag is cleared
    // before the repaint so that the button can be pressed again, and the alerts are not reloaded.
    self->_creating = false;
    self->rebuild();
    // Carries the same text as the snack bar, on failure as well as on success.
    emit self->orderDone(message);
}

// Draws the whole page anew from _loading, _creating and the two lists. Its widgets do not last
// beyond the next call, so state worth keeping belongs in members.
void StockAlertsScreen::rebuild()
{
    taskClearColumn(_col);
    QPointer<StockAlertsScreen> self(this);
    const bool ar = app::isArabic();
    const colmera::Scheme& sc = colmera::scheme();
    auto* refresh = stockRefreshButton(this, [self] {
        if (self)
            self->_load();
    });
    const std::size_t count = _out.size() + _low.size();
    _col->addWidget(new AppTopBar(QStringLiteral("Stock Alerts"),
        fmtCount(count, QStringLiteral("items need attention")), refresh, this));
    // The top bar with its refresh button is already in place, so a load can be asked for again
    // while this one runs.
    if (_loading) {
        _col->addWidget(new LoadingWidget(QStringLiteral("Checking stock levels..."), this), 1);
        return;
    }
    QVBoxLayout* c = nullptr;
    QScrollArea* scroll = taskScrollColumn(this, 24, 12, &c);
    _col->addWidget(scroll, 1);
    auto* counters = new QHBoxLayout;
    counters->setSpacing(12);
    counters->addWidget(_summaryCard(QString::number(_out.size()), QStringLiteral("Out of Stock"),
                            colmera::danger, QStringLiteral("close")),
        1);
    counters->addWidget(_summaryCard(QString::number(_low.size()), QStringLiteral("Low Stock"),
                            colmera::warning, QStringLiteral("warning")),
        1);
    c->addLayout(counters);
    // With no alerts there is no order button, which matches the early return of _createPO() for
    // an empty list.
    if (count > 0) {
        auto* order = new QPushButton(_creating ? app::tr(QStringLiteral("Creating PO..."))
                                                : app::tr(QStringLiteral("Auto-Create Purchase Order ("))
                    + QString::number(count) + app::tr(QStringLiteral(" items)")),
            this);
        order->setObjectName(QStringLiteral("createPoButton"));
        order->setMinimumHeight(48);
        order->setEnabled(!_creating);
        order->setCursor(Qt::PointingHandCursor);
        if (!_creating && !ar)
            invSetButtonIcon(order, shellIconPixmap(QStringLiteral("cart"), Qt::white, 18));
        // The dark button keeps an outline on the dark page.
        const QString outline = sc.dark
            ? QStringLiteral("border:1px solid %1;").arg(cssColor(colmera::withOpacity(colmera::darkText, 0.35)))
            : QString();
        paintSolidButton(order, colmera::ink.name(), 12, QStringLiteral("font-weight:700;font-size:14px;") + outline,
            cssColor(colmera::withOpacity(colmera::ink, 0.6)), colmera::white.name());
        connect(order, &QPushButton::clicked, this, [self] {
            if (!self)
                return;
            // The lists are joined at the press, not when the button was drawn. Rows out of stock
            // go first and so lead the lines of the order.
            Rows all = self->_out;
            all.insert(all.end(), self->_low.begin(), self->_low.end());
            self->_createPO(std::move(all));
        });
        c->addWidget(order);
    }
    if (!_out.empty()) {
        c->addWidget(
            _sectionHeader(QStringLiteral("Out of Stock"), colmera::danger, QStringLiteral("close")));
        // The card builder captures ar by value and no local by reference, so it does not depend
        // on this call still being active when a card is made.
        feedRowsAsSeen(scroll, c, _out, [this, ar](const Json& r) { return _itemCard(r, true, ar); });
    }
    if (!_low.empty()) {
        c->addWidget(
            _sectionHeader(QStringLiteral("Low Stock"), colmera::warning, QStringLiteral("warning")));
        feedRowsAsSeen(scroll, c, _low, [this, ar](const Json& r) { return _itemCard(r, false, ar); });
    }
    // True only when both lists are empty, so this box does not appear beside a section; the two
    // counters above it then read 0.
    if (count == 0) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("allHealthy"));
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 40, 0, 0);
        v->setSpacing(8);
        v->addWidget(invIconLabel(shellIconPixmap(QStringLiteral("check"), colmera::success, 56), box), 0,
            Qt::AlignHCenter);
        v->addWidget(
            invLabel(app::tr(QStringLiteral("All stock levels are healthy!")), sc.ink, 17, true, box), 0,
            Qt::AlignHCenter);
        v->addWidget(invLabel(app::tr(QStringLiteral("No items need reordering right now.")), sc.mutedText,
                         13, false, box),
            0, Qt::AlignHCenter);
        c->addWidget(box);
    }
    c->addStretch(1);
}

// Takes the label as source text and translates it itself, so callers pass it untranslated, while
// the value is shown as given. The card has no parent yet; the layout it is added to provides one,
// and with it the ownership.
QWidget* StockAlertsScreen::_summaryCard(
    const QString& value, const QString& label, const QColor& color, const QString& icon)
{
    const colmera::Scheme& sc = colmera::scheme();
    auto* card = new platform::ui::Surface;
    card->setObjectName(QStringLiteral("summaryCard"));
    applyInvCardDecoration(card, colmera::withOpacity(color, 0.3));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(4);
    v->addWidget(invIconLabel(shellIconPixmap(icon, invInk(color), 24), card));
    QLabel* n = invLabel(value, color, 28, true, card);
    n->setObjectName(QStringLiteral("summaryValue"));
    v->addWidget(n);
    v->addWidget(invLabel(app::tr(label), sc.mutedText, 13, false, card));
    return card;
}

// The title is translated here, like the label of a summary card, and the same colour serves the
// icon and the text.
QWidget* StockAlertsScreen::_sectionHeader(const QString& title, const QColor& color, const QString& icon)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("sectionHeader"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 8, 0, 0);
    h->setSpacing(8);
    h->addWidget(invIconLabel(shellIconPixmap(icon, invInk(color), 18), w));
    h->addWidget(invLabel(app::tr(title), color, 15, true, w), 1);
    return w;
}

// Trusts the caller's out flag instead of classifying the row again. The flag picks the colour,
// icon, object name and badge, so it has to agree with the list the row came from.
QWidget* StockAlertsScreen::_itemCard(const Json& row, bool out, bool arabic)
{
    const colmera::Scheme& sc = colmera::scheme();
    const QColor tone = out ? colmera::danger : colmera::warning;
    auto* card = new platform::ui::Surface;
    card->setObjectName(out ? QStringLiteral("outCard") : QStringLiteral("lowCard"));
    applyInvCardDecoration(card);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(14, 12, 14, 12);
    h->setSpacing(12);
    auto* tile = invIconLabel(
        shellIconPixmap(out ? QStringLiteral("cart") : QStringLiteral("warning"), invInk(tone), 20), card);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    const QColor ground = out
        ? colmera::withOpacity(colmera::danger, 0.08)
        : colmera::lowStockGround.current();
    // The format with alpha is required: the plain name() would turn the faint 0.08 tint into a
    // solid colour.
    paintRoundedFill(tile, ground.name(QColor::HexArgb), 10);
    h->addWidget(tile);
    auto* v = new QVBoxLayout;
    v->setSpacing(2);
    QString name = localizedName(row, arabic);
    if (name.isEmpty())
        name = QStringLiteral("Unknown Item");
    QLabel* n = stockLabel(name, sc.ink, 14, true, this, card);
    n->setObjectName(QStringLiteral("alertName"));
    v->addWidget(n);
    // The branch line is left out unless the row carries a branch object with a name in it.
    const Json& branch = rowField(row, "branches");
    if (branch.is_object() && !rowText(branch, "name").isEmpty())
        v->addWidget(stockLabel(rowText(branch, "name"), sc.mutedText, 12, false, this, card));
    // The stock in the card's colour, the minimum after it in grey.
    const QString line = stockAlertStockLine(row);
    const QString minPart = app::tr(QStringLiteral(" / Min: "));
    // Index where the minimum begins, or -1 when the row has none or the separator is not found.
    // In "Stock: 2.0 kg / Min: 5.0 kg" it is 13, so the first label gets "Stock: 2.0 kg" and the
    // second the rest; with -1 the whole text goes into the first label.
    const int cut = rowNumber(row, "minimum_stock") > 0 ? int(line.indexOf(minPart)) : -1;
    auto* stockRow = new QHBoxLayout;
    // No spacing is needed, because the second label starts with the separator's own space.
    stockRow->setSpacing(0);
    QLabel* stock = invLabel(cut < 0 ? line : line.left(cut), tone, 12, true, card);
    stock->setObjectName(QStringLiteral("alertStock"));
    stockRow->addWidget(stock);
    if (cut >= 0)
        stockRow->addWidget(invLabel(line.mid(cut), sc.mutedText, 12, false, card));
    stockRow->addStretch(1);
    v->addLayout(stockRow);
    // The stretch gives this column the spare width and so pushes the badge to the far edge of the
    // card.
    h->addLayout(v, 1);
    QLabel* badge = invLabel(app::trFor(u"StockAlertsScreen", out ? QStringLiteral("OUT") : QStringLiteral("LOW")), tone, 11, true, card);
    const QColor ink = invInk(tone);
    paintTintedPill(badge, ink, tone, 0.12, 8, QStringLiteral("3px 8px"));
    h->addWidget(badge, 0, Qt::AlignVCenter);
    return card;
}

} // namespace app
