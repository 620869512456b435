/*
 * Shows warehouse purchase orders as foldable cards beneath a row of status chips, with a button
 * under the list that starts smart-order generation. A load fills _orders, and the filter, the
 * open ids and the busy ids are kept beside it; rebuild() draws chips, list and button afresh from
 * those members, so state is changed first and then redrawn. Cards are built as the list asks for
 * them, each from a snapshot of its order. A card's buttons hand a copy of that order to the
 * action methods, while _claim() and _release() keep at most one running action per order id.
 */
#include "app/screens/purchasing/purchase_orders_screen.h"

#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/inventory/stock_label_align.h"
#include "app/screens/purchasing/purchase_orders_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/list_place.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

namespace {

// Gives style sheet text with alpha as a fraction from 0 to 1: red 10, green 20, blue 30 and alpha
// 0.12 become "rgba(10,20,30,0.12)".
QString posTint(const QColor& c, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// The warehouse's purchase orders with their supplier and lines.
QCoro::Task<Json> readWarehouseOrders()
{
    // The nested suppliers(...) and po_items(...) selections arrive inside each order row, so a
    // card draws its supplier and lines without a query of its own. The rows are ordered before
    // the limit, so created_at decides which 200 are kept.
    co_return co_await platform::backend::BackendClient::instance()
        .from(QStringLiteral("purchase_orders"))
        .select(QStringLiteral("id, notes, amount, supplier_id, supplier, po_number, status, order_date, "
                               "created_at, expected_delivery, suppliers(name_en, name_ar, phone, contact), "
                               "po_items(id, product_master_id, item_name, quantity, unit, unit_price, "
                               "qty_received, expiry_date)"))
        .eq(QStringLiteral("category"), QStringLiteral("warehouse"))
        .order(QStringLiteral("created_at"))
        .limit(200)
        .execute();
}

} // namespace

// _loading starts out true, so the rebuild() before _load() already puts up the loading view. The
// task that _load() returns is dropped here and in the refresh action; a QCoro task starts at once
// and runs on without its handle.
PurchaseOrdersScreen::PurchaseOrdersScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PurchaseOrdersScreen"));
    _col = screenColumn(this);
    _col->addWidget(new AppTopBar(
        QStringLiteral("Purchase Orders"), QStringLiteral("Grouped by supplier"), nullptr, this));
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    rebuild();
    _load();
}

PurchaseOrdersScreen::~PurchaseOrdersScreen() = default;

// Filters afresh on each call and returns copies in the order of the load, so the result stays
// valid when _orders is replaced.
Rows PurchaseOrdersScreen::shownOrders() const
{
    Rows out;
    for (const Json& o : _orders)
        if (posChipShows(_statusFilter, rowText(o, "status")))
            out.push_back(o);
    return out;
}

// Works on the rows already loaded and starts no read. The open ids are left alone, so a card that
// was unfolded is still unfolded when its status is shown again.
void PurchaseOrdersScreen::setStatusFilter(const QString& chip)
{
    _statusFilter = chip;
    rebuild();
}

// An order without lines has nothing to unfold and is ignored, which matches _poCard(), where such
// a card gets neither a chevron nor a tap handler. The state is kept by order id, not by position,
// so it holds through filtering and reloading.
void PurchaseOrdersScreen::toggleExpanded(const Json& order)
{
    if (posLines(order).empty())
        return;
    const QString id = rowText(order, "id");
    if (_expanded.contains(id))
        _expanded.remove(id);
    else
        _expanded.insert(id);
    rebuild();
}

void PurchaseOrdersScreen::_ok(const QString& message)
{
    platform::ui::showSnackBar(this, message, colmera::success);
}

void PurchaseOrdersScreen::_err(const QString& why)
{
    platform::ui::showSnackBar(this, failureLine(QStringLiteral("Error: "), why), colmera::danger);
}

// The test and the insert run with no suspension between them, so two quick taps cannot both get
// true. The redraw comes after the insert because _poCard() reads _busy to disable the order's
// main button.
bool PurchaseOrdersScreen::_claim(const QString& orderId)
{
    if (_busy.contains(orderId))
        return false;
    _busy.insert(orderId);
    rebuild();
    return true;
}

// Does not redraw: the button stays disabled on screen until the next rebuild(), which the caller
// has to bring about.
void PurchaseOrdersScreen::_release(const QString& orderId)
{
    _busy.remove(orderId);
}

// Must run inside a catch block, since std::current_exception() is null outside one. The id is
// released before the redraw, otherwise the new card would again show its main button disabled.
QString PurchaseOrdersScreen::_actionFailed(const QString& orderId)
{
    const QString message = failureLine(QStringLiteral("Error: "), std::current_exception());
    _release(orderId);
    rebuild();
    platform::ui::showSnackBar(this, message, colmera::danger);
    return message;
}

// Passing the result through lets a caller announce and return in one expression. Directly
// connected slots have run by the time it returns.
bool PurchaseOrdersScreen::_announce(const QString& message, bool result)
{
    emit actionDone(message);
    return result;
}

// The last lambda replaces the whole list and the count of unread rows together, so the note above
// the cards belongs to the rows below it. Filter, open ids and busy ids are not touched and carry
// over to the new rows.
QCoro::Task<LoadOutcome> PurchaseOrdersScreen::_load()
{
    return _loads.runSettled(this, &PurchaseOrdersScreen::_loading, &PurchaseOrdersScreen::rebuild,
        QStringLiteral("Error: "), readWarehouseOrders,
        [](PurchaseOrdersScreen& s, Json answer) { s._orders = rowsOf(answer, &s._unreadRows); });
}

// Replaces everything below the top bar. The three parts must be added in the order chips, body,
// button, because _col places them in the order they arrive. The scroll position has to be read
// before the old body is let go.
void PurchaseOrdersScreen::rebuild()
{
    // A redraw keeps the list where it was: the cards it had made are made again at
    // once, the rest as they are seen.
    int keptScroll = 0;
    int keptCards = 0;
    // Only a list has a place to keep. After the empty view, which is a plain QWidget, the cast
    // gives null and the next list starts at the top.
    if (auto* old = qobject_cast<QScrollArea*>(_body)) {
        keptScroll = old->verticalScrollBar()->value();
        keptCards = rowsMadeAsSeen(old);
    }
    for (QWidget* w : { _chips, _body, static_cast<QWidget*>(_fab) }) {
        if (!w)
            continue;
        _col->removeWidget(w);
        // rebuild() is often reached from a click on one of these very widgets, such as a chip
        // calling setStatusFilter(). Deleting at once would destroy the sender while its signal is
        // still running, so deletion waits for the event loop.
        w->deleteLater();
    }
    _chips = _body = nullptr;
    _fab = nullptr;
    const bool ar = app::isArabic();
    const colmera::Scheme& sc = colmera::scheme();

    QHBoxLayout* row = nullptr;
    _chips = invChipRow(this, 48, &row);
    _chips->setObjectName(QStringLiteral("posChips"));
    for (const QString& chip : posChips()) {
        auto* c = new platform::ui::ChoiceChip(
            chip == QLatin1String("all") ? app::tr(QStringLiteral("All")) : statusText(chip));
        // Named after the filter key, not the translated text, so the name is the same in both
        // languages.
        c->setObjectName(QStringLiteral("posChip_") + chip);
        c->setCheckable(true);
        c->setChecked(chip == _statusFilter);
        c->setSelectedColor(colmera::fillUnderWhite(colmera::accent));
        QPointer<PurchaseOrdersScreen> self(this);
        connect(c, &QAbstractButton::clicked, this, [self, chip] {
            if (self)
                self->setStatusFilter(chip);
        });
        row->addWidget(c);
    }
    row->addStretch();
    _col->addWidget(_chips);

    const Rows shown = shownOrders();
    // Loading is tested before emptiness; otherwise the first draw would say there are no orders
    // before any answer has come. A filter that matches nothing shows the same empty text as a
    // read without rows.
    if (_loading) {
        _body = new LoadingWidget({}, this);
    } else if (shown.empty()) {
        _body = new QWidget(this);
        auto* v = new QVBoxLayout(_body);
        v->addStretch();
        QLabel* t = invLabel(ar ? QStringLiteral("لا توجد أوامر شراء") : QStringLiteral("No purchase orders"),
            sc.mutedText, 15, false, _body);
        t->setObjectName(QStringLiteral("posEmpty"));
        v->addWidget(t, 0, Qt::AlignHCenter);
        v->addStretch();
    } else {
        QScrollArea* scroll = platform::ui::clearScrollArea(this);
        scroll->setObjectName(QStringLiteral("posList"));
        auto* page = new QWidget;
        auto* pv = new QVBoxLayout(page);
        pv->setContentsMargins(14, 6, 14, 90);
        pv->setSpacing(12);
        if (QWidget* unread = unreadRowsNote(_unreadRows, page))
            pv->addWidget(unread);
        // Cards are made later, as they are scrolled to, when the local list is long gone. The
        // shared snapshot keeps index i pointing at the same order even if _orders has been
        // replaced meanwhile.
        auto kept = std::make_shared<const Rows>(shown);
        QPointer<PurchaseOrdersScreen> self(this);
        pageListKeepingPlace(scroll, pv, int(kept->size()), [self, kept, ar](int i, QWidget*) -> QWidget* {
            if (!self)
                return nullptr;
            QWidget* card = self->_poCard((*kept)[std::size_t(i)], ar);
            stockAlignLabels(card); // a card made later is aligned as the screen was
            return card;
        }, keptCards);
        pv->addStretch();
        scroll->setWidget(page);
        _body = scroll;
        // Comes after setWidget(), since the scroll range depends on the page, and after the
        // earlier cards are remade, since they give the page the height to scroll to.
        invRestoreScroll(scroll, keptScroll);
    }
    // The stretch of 1 gives the body all the height that the chips and the button leave over.
    _col->addWidget(_body, 1);

    // The floating button, kept at the end of the page.
    _fab = new QPushButton(_generating
            ? QStringLiteral("…")
            : (ar ? QStringLiteral("توليد أوامر ذكية") : QStringLiteral("Generate Smart Orders")),
        this);
    _fab->setObjectName(QStringLiteral("posGenerate"));
    _fab->setEnabled(!_generating);
    _fab->setCursor(Qt::PointingHandCursor);
    paintSolidButton(_fab, colmera::fillUnderWhite(colmera::accent).name(), 24,
        QStringLiteral("padding:12px 20px;font-weight:700;margin:0 16px 14px 16px;min-height:24px;"),
        posTint(colmera::accent, 0.6));
    if (!ar)
        invSetButtonIcon(_fab, shellIconPixmap(QStringLiteral("sparkle"), Qt::white, 18));
    QPointer<PurchaseOrdersScreen> self(this);
    // The flag is tested again at the click because the button's enabled state dates from the last
    // rebuild().
    connect(_fab, &QPushButton::clicked, this, [self] {
        if (self && !self->_generating)
            self->_smartGenerate();
    });
    _col->addWidget(_fab, 0, Qt::AlignRight | Qt::AlignBottom);
    stockAlignLabels(this);
}

// Returns a widget without a parent. Qt gives it one when the layout that _poCard() adds it to
// becomes part of the card's own layout.
QWidget* PurchaseOrdersScreen::_summaryItem(const QString& value, const QString& caption, const QString& icon)
{
    const colmera::Scheme& sc = colmera::scheme();
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    h->addWidget(invIconLabel(shellIconPixmap(icon, sc.mutedText, 16), w));
    auto* v = new QVBoxLayout;
    v->setSpacing(0);
    QLabel* val = invLabel(value, sc.ink, 14, true, w);
    val->setObjectName(QStringLiteral("posSummaryValue"));
    v->addWidget(val);
    v->addWidget(invLabel(caption, sc.mutedText, 11, false, w));
    h->addLayout(v);
    return w;
}

// The button itself is the connection's context, so the connection ends with the button and not
// with the screen; callbacks must therefore check for themselves that the screen still exists.
// Secondary buttons use a thin accent tint, 0.18 on dark and 0.08 on light. An icon is set only
// when one is named and the language is not Arabic.
QWidget* PurchaseOrdersScreen::_act(
    const QString& icon, const QString& label, std::function<void()> onTap, bool primary)
{
    auto* b = new QPushButton(label);
    b->setCursor(Qt::PointingHandCursor);
    const bool dark = colmera::scheme().dark;
    const QColor fg = primary ? QColor(Qt::white) : invInk(colmera::accent);
    const QColor ground = primary ? colmera::accent : colmera::withOpacity(colmera::accent, dark ? 0.18 : 0.08);
    paintChip(b, ground, fg, {}, 10, QStringLiteral("padding:7px 12px;font-weight:600;min-height:20px;min-width:0;"));
    if (!icon.isEmpty() && !app::isArabic())
        invSetButtonIcon(b, shellIconPixmap(icon, fg, 16));
    connect(b, &QPushButton::clicked, b, [onTap] {
        if (onTap)
            onTap();
    });
    return b;
}

// Builds one card without a parent from a single order row. Fold and busy state are read when the
// card is made, so a card first reached by scrolling shows the state of that moment; a later
// change needs rebuild().
QWidget* PurchaseOrdersScreen::_poCard(const Json& order, bool arabic)
{
    const colmera::Scheme& sc = colmera::scheme();
    const QString status = rowText(order, "status");
    const QColor tone = posColor(status);
    const QColor ink = invInk(tone);
    const Rows lines = posLines(order);
    const QString id = rowText(order, "id");
    const bool open = _expanded.contains(id);

    auto* card = new platform::ui::Surface;
    card->setObjectName(QStringLiteral("posCard"));
    // The cards share one object name, so this property is what tells them apart.
    card->setProperty("orderId", id);
    applyInvCardDecoration(card);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(14, 14, 14, 12);
    col->setSpacing(10);

    // Header and summary: a tap folds the lines in or out.
    auto* top = new QWidget;
    auto* tv = new QVBoxLayout(top);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(10);
    auto* header = new QHBoxLayout;
    auto* square = new QLabel;
    square->setFixedSize(40, 40);
    square->setAlignment(Qt::AlignCenter);
    square->setPixmap(shellIconPixmap(posIcon(status), ink, 22));
    paintRoundedFill(square, posTint(tone, 0.12), 10);
    header->addWidget(square);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    QLabel* supplier = invLabel(posSupplierName(order, arabic), sc.ink, 15, true, top);
    supplier->setObjectName(QStringLiteral("posSupplier"));
    supplier->setWordWrap(false);
    supplier->setMinimumWidth(40);
    // With the Ignored policy the name's own width does not count in the layout, so a long
    // supplier name cannot widen the card or push the status pill out.
    supplier->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(supplier);
    const QString number = rowText(order, "po_number");
    if (!number.isEmpty()) {
        QLabel* n = invLabel(QStringLiteral("#") + number, sc.mutedText, 12, false, top);
        // Latin text in an Arabic card still starts at the card's start edge.
        n->setAlignment((arabic ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
        names->addWidget(n);
    }
    header->addLayout(names, 1);
    QLabel* pill = invLabel(posLabel(status, arabic).toUpper(), tone, 11, true, top);
    pill->setObjectName(QStringLiteral("posStatus"));
    paintPill(pill, ink.name(), posTint(tone, 0.12), 9, QStringLiteral("3px 9px"),
        QStringLiteral("font-weight:700;"));
    header->addWidget(pill, 0, Qt::AlignTop);
    tv->addLayout(header);

    auto* summary = new QHBoxLayout;
    summary->setSpacing(18);
    summary->addWidget(_summaryItem(QString::number(lines.size()),
        arabic ? QStringLiteral("أصناف") : QStringLiteral("products"), QStringLiteral("box")));
    summary->addWidget(_summaryItem(posMoney(rowNumber(order, "amount")),
        arabic ? QStringLiteral("القيمة") : QStringLiteral("est. value"), QStringLiteral("money")));
    // Shown exactly as stored, with no date formatting, and left out when empty.
    if (!rowText(order, "expected_delivery").isEmpty())
        summary->addWidget(_summaryItem(rowText(order, "expected_delivery"),
            arabic ? QStringLiteral("التوريد") : QStringLiteral("ETA"), QStringLiteral("truck")));
    summary->addStretch();
    if (!lines.empty()) {
        QLabel* chevron
            = invLabel(open ? QStringLiteral("▴") : QStringLiteral("▾"), sc.mutedText, 18, true, top);
        chevron->setObjectName(QStringLiteral("posChevron"));
        summary->addWidget(chevron);
    }
    tv->addLayout(summary);
    // These callbacks are plain functions without a Qt context object, so the guarded pointer is
    // what stops them from reaching a destroyed screen.
    QPointer<PurchaseOrdersScreen> self(this);
    std::function<void()> onTap;
    // Left empty for an order without lines. The order is captured by value, so a reload that
    // replaces _orders does not affect a card still on screen.
    if (!lines.empty())
        onTap = [self, order] {
            if (self)
                self->toggleExpanded(order);
        };
    auto* tap = new core::Tappable(top, onTap);
    tap->setObjectName(QStringLiteral("posCardTap"));
    col->addWidget(tap);

    if (open) {
        auto* divider = new QFrame;
        divider->setFixedHeight(1);
        paintRoundedFill(divider, sc.line.name(), 0);
        col->addWidget(divider);
        for (const Json& l : lines) {
            auto* lr = new QHBoxLayout;
            QLabel* n = invLabel(rowText(l, "item_name"), sc.secondaryText, 13, false, card);
            n->setObjectName(QStringLiteral("posLineName"));
            lr->addWidget(n, 1);
            QString q = posFmt(rowNumber(l, "quantity")) + QLatin1Char(' ') + rowText(l, "unit");
            // Null and zero differ here: a received quantity of 0 is printed as received, while
            // null leaves that part out. A line with all its values reads quantity, unit, "@"
            // price, then the received amount.
            if (!rowField(l, "unit_price").is_null())
                q += QStringLiteral("  @ ") + posFmt(rowNumber(l, "unit_price"));
            // What came, once the delivery is received.
            if (!rowField(l, "qty_received").is_null())
                q += (arabic ? QStringLiteral("  · مستلم ") : QStringLiteral("  · recv "))
                    + posFmt(rowNumber(l, "qty_received"));
            QLabel* ql = invLabel(q, sc.ink, 13, true, card);
            ql->setObjectName(QStringLiteral("posLineQty"));
            lr->addWidget(ql);
            col->addLayout(lr);
        }
    }

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* preview = _act(QStringLiteral("document"),
        arabic ? QStringLiteral("معاينة") : QStringLiteral("Preview"), [self, order, arabic] {
            if (self)
                self->_preview(order, arabic);
        });
    preview->setObjectName(QStringLiteral("posPreview"));
    actions->addWidget(preview);
    auto* wa = _act(QStringLiteral("chat"), app::tr(QStringLiteral("WhatsApp")), [self, order] {
        if (self)
            self->_whatsapp(order);
    });
    wa->setObjectName(QStringLiteral("posWhatsapp"));
    actions->addWidget(wa);
    actions->addStretch();
    // The status alone picks the main button, and a status that maps to None gets no button. Order
    // and action are captured together, so a tap runs the step that was on the label.
    const PosAction action = posAction(status);
    if (action != PosAction::None) {
        auto* primary = _act(
            QString(), posActionLabel(action, arabic),
            [self, order, action] {
                if (self)
                    self->_startAction(order, action);
            },
            true);
        primary->setObjectName(QStringLiteral("posPrimary"));
        // Only the main button is held back while the order is busy; preview and WhatsApp stay
        // usable.
        primary->setEnabled(!_busy.contains(id));
        actions->addWidget(primary);
    }
    col->addLayout(actions);
    return card;
}

// The reference points into the button's own callback, which goes away when a rebuild deletes the
// card. The three coroutines take their order by value, so they keep a copy across their
// suspensions. Their tasks are not awaited, so this returns while the action may still be running.
void PurchaseOrdersScreen::_startAction(const Json& order, PosAction action)
{
    switch (action) {
    case PosAction::Place:
        _placeOrder(order);
        break;
    case PosAction::Receive:
        _receive(order);
        break;
    case PosAction::Match:
        _matchInvoice(order);
        break;
    case PosAction::None:
        break;
    }
}

} // namespace app

namespace app {
QUILLORA_REGISTER_SCREEN(PurchaseOrdersScreen)
}
