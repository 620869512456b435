/*
 * Shows the newest known state of the warehouse's purchase orders as a filtered list of cards and
 * moves single orders to a new status. The rows read by the load are kept on the screen, and the
 * list, the subtitle's total and the chips are drawn again from them and from the current filter.
 * A decision marks its order busy, redraws, awaits the status write and then loads again, so a
 * card's shown status comes from a read and not from the click. Work that waits holds a QPointer
 * to the screen, because the screen may be closed before the answer arrives.
 */
#include "app/screens/purchasing/po_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/inventory/stock_label_align.h"
#include "app/screens/purchasing/po_builder_screen.h"
#include "app/screens/purchasing/purchase_orders_kit.h"
#include "app/services/purchase_order_writer.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/list_place.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/mirror.h"
#include "platform/ui/surface.h"
#include "app/utils/format.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

// Builds a style sheet colour from the red, green and blue of the colour and a separate opacity;
// the colour's own alpha is ignored. For red 10, green 20, blue 30 and opacity 0.10 it gives
// "rgba(10,20,30,0.1)".
QString polRgba(const QColor& c, double a)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(a);
}

// The warehouse's purchase orders, for the list.
QCoro::Task<Json> readPurchaseOrders()
{
    // The limit bounds what the whole screen knows: the list, the chips and the subtitle's total
    // work on at most 300 rows.
    co_return co_await platform::backend::BackendClient::instance()
        .from(QStringLiteral("purchase_orders"))
        .select(QStringLiteral("id, supplier, amount, status, notes, created_at"))
        .eq(QStringLiteral("category"), QStringLiteral("warehouse"))
        .order(QStringLiteral("created_at"))
        .limit(300)
        .execute();
}

} // namespace

QColor polStatusColor(const QString& status)
{
    if (status == QLatin1String("delivered"))
        return colmera::success;
    if (status == QLatin1String("approved"))
        return colmera::info;
    if (status == QLatin1String("draft"))
        return colmera::mutedText;
    // An empty status ends here too, so a caller that wants the draft colour for it must put in
    // "draft" first, as _card does.
    return colmera::warning;
}

QString polStatusOf(const Json& row)
{
    const QString s = rowText(row, "status");
    return s.isEmpty() ? QStringLiteral("draft") : s;
}

// The chip is passed as its untranslated word and lowered to match the stored status: "Approved"
// finds "approved". A status without a chip, such as "pending", shows under "All" only.
bool polChipShows(const QString& chip, const Json& row)
{
    if (chip == QLatin1String("All"))
        return true;
    return rowText(row, "status") == chip.toLower();
}

// Adds the amounts whatever the status: rows of 100 and 250.5 give 350.5, and no rows give 0.
double polTotal(const Rows& rows)
{
    double t = 0;
    for (const Json& r : rows)
        t += rowNumber(r, "amount");
    return t;
}

// The match is exact, so any other role, or an empty one, gets cards without buttons.
bool polMayAct(const QString& role)
{
    return role == QLatin1String("owner") || role == QLatin1String("manager");
}

// An approved or delivered order is not decidable, so its card carries no buttons.
bool polDecidable(const Json& row)
{
    const QString s = rowText(row, "status");
    return s.isEmpty() || s == QLatin1String("draft") || s == QLatin1String("pending");
}

// The column must exist before the first rebuild, which fills it. As _loading starts true, that
// rebuild shows the loading view until the read has an answer. The load is started here and not
// awaited.
PoScreen::PoScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PoScreen"));
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    rebuild();
    _load();
}

PoScreen::~PoScreen() = default;

Rows PoScreen::filtered() const
{
    Rows out;
    for (const Json& r : _rows)
        if (polChipShows(_filter, r))
            out.push_back(r);
    return out;
}

// Only redraws from the rows already held; choosing a chip reads nothing from the backend.
void PoScreen::setFilter(const QString& chip)
{
    _filter = chip;
    rebuild();
}

// The total follows the chip: with "Draft" chosen it sums the draft rows shown, not the whole
// list.
QString PoScreen::subtitle() const
{
    return app::tr(QStringLiteral("Total")) + QStringLiteral(": ") + withCurrency(fmtNum(polTotal(filtered())), QLatin1Char(' '));
}

QCoro::Task<LoadOutcome> PoScreen::_load()
{
    return _loads.runSettled(this, &PoScreen::_loading, &PoScreen::rebuild,
        QStringLiteral("Could not load purchase orders: "), readPurchaseOrders,
        [](PoScreen& s, Json rows) { s._rows = rowsOf(rows); });
}

// Both arguments are taken by value because the coroutine goes on after the caller's own copies
// may be gone. It answers false at once, without a signal, when a decision on the same order is
// still under way.
QCoro::Task<bool> PoScreen::_updateStatus(Json row, QString status)
{
    QPointer<PoScreen> self(this);
    const QString id = rowText(row, "id");
    if (_busy.contains(id))
        co_return false;
    // Marked before the first wait, so a second click cannot start another write for this order;
    // the rebuild then draws its buttons disabled.
    _busy.insert(id);
    rebuild();
    QString message;
    bool changed = false;
    try {
        // The status passed first is the one the card was drawn with, not a fresh read; that is
        // how a decision made elsewhere in the meantime is noticed.
        changed = co_await movePurchaseOrder(id, rowText(row, "status"), status);
        // The write has already ended here, so its result is still returned when the screen has
        // closed; only the screen's own updates are skipped.
        if (!self)
            co_return changed;
        // Released before the load, so that the cards drawn from the new rows have working buttons
        // again.
        self->_busy.remove(id);
        if (!changed) {
            message = AppState::instance().isArabic() ? QStringLiteral("تم البت في هذا الأمر بالفعل")
                                                      : QStringLiteral("This order was already decided");
            platform::ui::showSnackBar(self, message, colmera::warning);
        }
        // Loads after a refusal as well as after a change, since a refusal means the row on screen
        // is out of date.
        co_await self->_load();
    } catch (...) {
        message = failureLine(QStringLiteral("Could not update PO: "), std::current_exception());
        if (!self)
            co_return false;
        self->_busy.remove(id);
        // No load follows a failure, so the card must be redrawn here to enable its buttons again.
        self->rebuild();
        platform::ui::showSnackBar(self, message, colmera::danger);
    }
    // The message is empty after a change that went through, and otherwise holds the text shown in
    // the snack bar.
    if (self)
        emit self->statusDone(message);
    co_return changed;
}

// Waits until the picker, and the builder it may have opened, are done, then loads so that a new
// draft appears. The load runs even when no supplier was chosen.
QCoro::Task<> PoScreen::_addPO()
{
    QPointer<PoScreen> self(this);
    try {
        co_await showSupplierPickerForPo(this, QStringLiteral("warehouse"));
        if (!self)
            co_return;
        co_await self->_load();
    } catch (...) {
        // The supplier list could not be read: nothing opened, nothing reloaded; say so.
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Could not load suppliers: "), why), colmera::danger);
    }
}

void PoScreen::rebuild()
{
    // A redraw of the list (a decision under way, the same chip) keeps it where it was:
    // the cards it had made are made again at once, the rest as they are seen.
    QScrollArea* old = listShownIn(_col, QStringLiteral("polList"), "filter", _filter);
    // Read before the loop below takes the old list out of the column; without a matching old list
    // the new one starts at the top.
    const int keptScroll = old ? old->verticalScrollBar()->value() : 0;
    const int keptCards = rowsMadeAsSeen(old);
    // Taking an item out of the layout leaves both the item and its widget to be removed here. The
    // widget is deleted later, not at once, because the click that led to this rebuild may come
    // from a button inside it; hiding it keeps it from showing until then.
    while (QLayoutItem* item = _col->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const colmera::Scheme& sc = colmera::scheme();
    QPointer<PoScreen> self(this);
    auto* refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("polRefresh"));
    refresh->setText(QStringLiteral("⟳"));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, [self] {
        if (self)
            self->_load();
    });
    _col->addWidget(new AppTopBar(QStringLiteral("Purchase Orders"), subtitle(), refresh, this));

    QHBoxLayout* chips = nullptr;
    _col->addWidget(invChipRow(this, 46, &chips));
    for (const QString& chip : { QStringLiteral("All"), QStringLiteral("Draft"), QStringLiteral("Approved"),
             QStringLiteral("Delivered") }) {
        auto* b = new QPushButton(app::tr(chip));
        // The object name and the filter use the untranslated word, so both stay the same in every
        // language; only the label is translated.
        b->setObjectName(QStringLiteral("polChip_") + chip);
        const bool on = chip == _filter;
        paintToggleChip(b, on, colmera::fillUnderWhite(colmera::accent), colmera::scheme().raised,
            colmera::scheme().mutedText, {}, 15,
            QStringLiteral("padding:6px 14px;font-weight:600;min-height:20px;min-width:0;"), 0);
        connect(b, &QPushButton::clicked, this, [self, chip] {
            if (self)
                self->setFilter(chip);
        });
        chips->addWidget(b);
    }
    chips->addStretch();

    const Rows shown = filtered();
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
    } else if (shown.empty()) {
        auto* empty = new QWidget(this);
        auto* v = new QVBoxLayout(empty);
        v->addStretch();
        QLabel* t = invLabel(app::tr(QStringLiteral("No orders yet")), sc.mutedText, 15, false, empty);
        t->setObjectName(QStringLiteral("polEmpty"));
        v->addWidget(t, 0, Qt::AlignHCenter);
        v->addStretch();
        _col->addWidget(empty, 1);
    } else {
        const bool mayAct = polMayAct(AppState::instance().role());
        QScrollArea* scroll = platform::ui::clearScrollArea(this);
        scroll->setObjectName(QStringLiteral("polList"));
        // Together with the object name, this is what the next rebuild looks for to tell whether
        // the old list showed the same chip.
        scroll->setProperty("filter", _filter);
        auto* page = new QWidget;
        auto* pv = new QVBoxLayout(page);
        pv->setContentsMargins(14, 6, 14, 80);
        pv->setSpacing(8);
        scroll->setWidget(page);
        // The cards are made after this method has returned, so the row maker shares ownership of
        // its own copy of the rows. Its indexes stay valid even if the screen's rows are replaced
        // meanwhile.
        auto kept = std::make_shared<const Rows>(shown);
        pageListKeepingPlace(scroll, pv, int(kept->size()), [self, kept, mayAct](int i, QWidget*) -> QWidget* {
            if (!self)
                return nullptr;
            QWidget* card = self->_card((*kept)[std::size_t(i)], mayAct);
            stockAlignLabels(card); // a card made later is aligned as the screen was
            return card;
        }, keptCards);
        pv->addStretch();
        _col->addWidget(scroll, 1);
        invRestoreScroll(scroll, keptScroll);
    }
    auto* fab = poKitButton(QStringLiteral("+  ") + app::tr(QStringLiteral("New PO")), colmera::accent, this,
        QStringLiteral("border-radius:22px;margin:0 16px 14px 16px;"));
    fab->setObjectName(QStringLiteral("polNewPo"));
    connect(fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_addPO();
    });
    _col->addWidget(fab, 0, Qt::AlignRight);
    stockAlignLabels(this);
}

QWidget* PoScreen::_card(const Json& row, bool mayAct)
{
    const colmera::Scheme& sc = colmera::scheme();
    const QString status = polStatusOf(row);
    // A missing status is turned into "draft" first, so the edge is grey and agrees with the badge
    // text, not amber.
    const QColor tone
        = polStatusColor(rowText(row, "status").isEmpty() ? QStringLiteral("draft") : rowText(row, "status"));
    const QColor ink = invInk(tone);
    auto* card = new platform::ui::Surface;
    card->setObjectName(QStringLiteral("polCard"));
    card->setProperty("orderId", rowText(row, "id"));
    applyInvCardDecoration(card);
    // The status edge stands at the card's start: on the left in English, on the right in
    // Arabic, its rounded corners on the card's outer side.
    auto* outer = new QHBoxLayout(card);
    outer->setContentsMargins(0, 0, 12, 0);
    outer->setSpacing(10);
    auto* edge = new QWidget(card);
    edge->setFixedWidth(4);
    edge->setObjectName(QStringLiteral("polEdge"));
    const QString side = platform::ui::Mirror::ofApplication().rtl() ? QStringLiteral("right") : QStringLiteral("left");
    // Both places take the same side: "right" gives border-top-right-radius and
    // border-bottom-right-radius.
    paintBox(edge, tone, {}, 0,
        QStringLiteral("border-top-%1-radius:4px;border-bottom-%1-radius:4px;").arg(side));
    outer->addWidget(edge);
    auto* body = new QWidget(card);
    outer->addWidget(body, 1);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 12, 0, 12);
    v->setSpacing(6);
    auto* first = new QHBoxLayout;
    QLabel* supplier = invLabel(rowText(row, "supplier"), sc.ink, 15, true, body);
    supplier->setObjectName(QStringLiteral("polSupplier"));
    first->addWidget(supplier, 1);
    QLabel* amount = invLabel(
        withCurrency(fmtNum(rowNumber(row, "amount")), QLatin1Char(' ')),
        sc.ink, 14, true, body);
    amount->setObjectName(QStringLiteral("polAmount"));
    first->addWidget(amount);
    v->addLayout(first);
    auto* second = new QHBoxLayout;
    QLabel* badge = invLabel(statusText(status).toUpper(), tone, 11, true, body);
    badge->setObjectName(QStringLiteral("polBadge"));
    paintPill(badge, ink.name(), polRgba(tone, 0.10), 8, QStringLiteral("2px 8px"),
        QStringLiteral("font-weight:700;"));
    second->addWidget(badge);
    // The first ten characters of an ISO timestamp are its date; no time zone conversion is made.
    second->addWidget(invLabel(rowText(row, "created_at").left(10), sc.mutedText, 12, false, body));
    second->addStretch();
    v->addLayout(second);
    if (const QString notes = rowText(row, "notes"); !notes.isEmpty())
        v->addWidget(invLabel(notes, sc.secondaryText, 12, false, body));
    if (mayAct && polDecidable(row)) {
        QPointer<PoScreen> self(this);
        const bool busy = _busy.contains(rowText(row, "id"));
        auto* buttons = new QHBoxLayout;
        // Captures by reference because it is called only within this block. The click handler
        // inside it copies the row and the target status instead, since a click comes after _card
        // has returned.
        auto button = [&](const QString& label, const QColor& c, const QString& to, const char* name) {
            auto* b = new QPushButton(app::tr(label), body);
            b->setObjectName(QString::fromLatin1(name));
            b->setEnabled(!busy);
            paintChip(b, colmera::withOpacity(c, 0.12), c, {}, 9,
                QStringLiteral("padding:8px;font-weight:600;min-height:20px;min-width:0;"));
            connect(b, &QPushButton::clicked, this, [self, row, to] {
                if (self)
                    self->_updateStatus(row, to);
            });
            buttons->addWidget(b, 1);
        };
        button(QStringLiteral("Approve"), invInk(colmera::accent), QStringLiteral("approved"), "polApprove");
        button(QStringLiteral("Mark Delivered"), colmera::success, QStringLiteral("delivered"), "polDeliver");
        v->addLayout(buttons);
    }
    return card;
}

} // namespace app

namespace app {
QUILLORA_REGISTER_SCREEN(PoScreen)
}
