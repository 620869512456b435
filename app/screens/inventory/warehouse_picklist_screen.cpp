/*
 * Lists approved store requisitions in batches for the warehouse to send out, and dispatched ones
 * that still wait for the branch. Free functions work out names, shortages and the lines to send
 * without needing a widget; the screen class holds the loaded rows, the chosen send quantities,
 * the warehouse stock and the ids being sent. Loading fills those fields and rebuild() draws the
 * whole body from them, so a change to a quantity ends in a redraw. Sending makes one server call
 * per requisition, caps the lines by a running copy of the stock when it is known, and reloads
 * once something went out. Code that resumes after an await checks first that the screen still
 * exists.
 */
#include "app/screens/inventory/warehouse_picklist_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/inventory/stock_kit.h"
#include "app/domain/operations/store_requisition_rules.h"
#include "app/data/finance_reads.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/list_place.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace app {

namespace {


// One inked colour serves both the text and the tint, so a pill stays in a single tone whatever
// colour the caller passes.
QLabel* pickPill(const QString& text, const QColor& tone, QWidget* parent)
{
    const QColor color = invInk(tone);
    QLabel* l = invLabel(text, color, 11, true, parent);
    paintTintedPill(l, color, color, 0.06, 9, QStringLiteral("2px 8px"));
    return l;
}

// The branch comes embedded in the requisition row through the query's join; a row without that
// object gives an empty name.
QString pickBranchName(const Json& row)
{
    const Json& b = rowField(row, "branches");
    return b.is_object() ? rowText(b, "name") : QString();
}

} // namespace

// The cards read the front row of each batch for branch and date, so a batch handed on from here
// must hold at least one requisition.
QList<Rows> pickGroup(const Rows& requisitions)
{
    return reqGroupBatches(requisitions);
}

// A product with no stock entry counts as 0, so once the stock is known a positive request for it
// is short.
double pickStockFor(const QMap<QString, double>& stock, const Json& item)
{
    return stock.value(rowText(item, "product_master_id"), 0.0);
}

// In English the joined product name is tried first and the item's own name_ar is the fallback;
// Arabic goes straight to name_ar. A dash stands in when nothing is left, so a line has some text.
QString pickItemName(const Json& item, bool arabic)
{
    if (!arabic) {
        const Json& p = rowField(item, "product_master");
        const QString en = p.is_object() ? rowText(p, "name_en") : QString();
        if (!en.isEmpty())
            return en;
    }
    const QString ar = rowText(item, "name_ar");
    return ar.isEmpty() ? QStringLiteral("—") : ar;
}

QString pickDeptLabel(const QString& department, bool arabic)
{
    // Lower-casing is only for matching the four known departments: "Kitchen" gets the translated
    // label, while any other value is returned below with the spelling it came with.
    const QString d = department.toLower();
    if (d == QLatin1String("kitchen") || d == QLatin1String("bar") || d == QLatin1String("shisha")
        || d == QLatin1String("general"))
        return reqDeptLabel(d, arabic);
    return department;
}

// Keeps a send quantity within 0 to 999999: -2 becomes 0 and 1000000 becomes 999999.
double pickClampSend(double quantity)
{
    // Written as "not above 0" rather than "0 or less" so that NaN, which fails every comparison,
    // also ends up as 0.
    if (!(quantity > 0))
        return 0;
    return std::min(quantity, 999999.0);
}

// Compares the requested quantity, not the chosen send, with the stock. Requested 8 against 5 in
// stock is short by 3; with the stock unknown the same line is not short and its shortage is 0.
PickLineFigures pickLineFigures(const Json& item, const QMap<QString, double>& stock, bool stockKnown)
{
    PickLineFigures f;
    f.requested = rowNumber(item, "qty_requested");
    f.stock = pickStockFor(stock, item);
    f.isShort = stockKnown && f.requested > f.stock;
    f.shortage = f.isShort ? std::max(0.0, f.requested - f.stock) : 0;
    return f;
}

bool pickBatchExceedsStock(const Rows& batch, const QMap<QString, double>& stock, bool stockKnown)
{
    // Without stock figures every product would read as 0 and look short, so no warning is raised.
    if (!stockKnown)
        return false;
    // Each line is tested on its own against the full stock figure; the draw-down across lines
    // that share a product happens in pickDispatchLines.
    for (const Json& req : batch)
        for (const Json& item : rowsOf(rowField(req, "store_requisition_items")))
            if (pickLineFigures(item, stock, true).isShort)
                return true;
    return false;
}

// Builds the p_lines of one requisition and lowers onHand as it goes, so passing the same map for
// the next requisition continues from what is left. With 10 on hand and two lines of 6 for one
// product, the first sends 6 and the second 4, and held gains an entry reading "4 of 6". A null
// onHand means no cap, and a null held means the cuts go unreported.
Json pickDispatchLines(const Json& requisition, const QMap<QString, double>& sends,
    QMap<QString, double>* onHand, QStringList* held, bool arabic)
{
    Json out = Json::array();
    for (const Json& item : rowsOf(rowField(requisition, "store_requisition_items"))) {
        const QString id = rowText(item, "id");
        // A chosen 0 is a real choice and is kept; only an item with no entry falls back to the
        // requested quantity.
        double q = sends.contains(id) ? sends.value(id) : rowNumber(item, "qty_requested");
        const QString product = rowText(item, "product_master_id");
        // An item with no product id cannot be matched to stock, so its quantity passes through
        // uncapped.
        if (onHand && !product.isEmpty()) {
            // A negative stock figure is treated as nothing left, which keeps the quantity sent
            // from going below 0.
            const double left = std::max(0.0, onHand->value(product, 0.0));
            if (q > left) {
                if (held)
                    *held << (pickItemName(item, arabic) + QLatin1Char(' ') + reqQtyText(left)
                        + (arabic ? QStringLiteral(" من ") : QStringLiteral(" of ")) + reqQtyText(q)
                        + QLatin1Char(' ') + rowText(item, "unit"))
                                 .trimmed();
                q = left;
            }
            (*onHand)[product] = left - q;
        }
        // Lines cut or set to 0 are still written, so the server receives an entry for each item
        // of the requisition.
        out.push_back(Json { { "item_id", rowField(item, "id") }, { "qty_dispatched", q } });
    }
    return out;
}

WarehousePicklistScreen::WarehousePicklistScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WarehousePicklistScreen"));
    _col = screenColumn(this);
    _col->addWidget(new AppTopBar(QStringLiteral("Warehouse Pick List"),
        QStringLiteral("Approved branch requisitions"), nullptr, this));
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // Gives the screen a body before the load starts; _load() then runs on its own up to its first
    // wait, and its task is not awaited here.
    rebuild();
    _load();
}

WarehousePicklistScreen::~WarehousePicklistScreen() = default;

// Returns 0 both for a chosen 0 and for an unknown item; _pickLine tells the two apart by asking
// _sends first.
double WarehousePicklistScreen::sendOf(const QString& reqId, const QString& itemId) const
{
    return _sends.value(reqId).value(itemId, 0.0);
}

// The common way in for the step buttons and the typed quantity, so both get the same clamping.
// The redraw replaces the cards, including the button that was tapped.
void WarehousePicklistScreen::setSend(const QString& reqId, const QString& itemId, double quantity)
{
    _sends[reqId][itemId] = pickClampSend(quantity);
    rebuild();
}

void WarehousePicklistScreen::step(const QString& reqId, const QString& itemId, int delta)
{
    const double now = sendOf(reqId, itemId);
    // Nothing can change below 0, so the redraw is saved. A fraction still steps down: 0.5 minus 1
    // gives -0.5, which setSend turns into 0.
    if (delta < 0 && now <= 0)
        return;
    setSend(reqId, itemId, now + delta);
}

void WarehousePicklistScreen::_err(const QString& why)
{
    platform::ui::showSnackBar(this, failureLine(QStringLiteral("Error: "), why), colmera::danger);
}

// Reads the requisitions, fills in missing send quantities, then reads the stock, and settles only
// after both, so the first drawing already has the stock figures.
QCoro::Task<> WarehousePicklistScreen::_load()
{
    QPointer<WarehousePicklistScreen> self(this);
    // Each load takes a new number. When a refresh overtakes a slower one, the older load finds
    // its number outdated after the wait and leaves the rows, the loading flag and the error
    // message to the newer one.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        using platform::backend::SortOrder;
        const QStringList statuses { QStringLiteral("approved"), QStringLiteral("dispatched") };
        const Json answer
            = co_await platform::backend::BackendClient::instance()
                  .from(QStringLiteral("store_requisitions"))
                  .select(QStringLiteral(
                      "id, status, department, created_at, branch_id, branches(name), "
                      "store_requisition_items(id, qty_requested, qty_dispatched, qty_received, "
                      "name_ar, code, unit, product_master_id, product_master(name_en))"))
                  .in(QStringLiteral("status"), statuses)
                  .order(QStringLiteral("created_at"), SortOrder::Ascending)
                  .limit(200)
                  .execute();
        // The order of the test matters: the member can only be read once the guarded pointer is
        // known to be alive.
        if (!self || generation != self->_generation)
            co_return;
        self->_reqs = rowsOf(answer);
        for (const Json& req : self->_reqs) {
            QMap<QString, double>& sends = self->_sends[rowText(req, "id")];
            for (const Json& item : rowsOf(rowField(req, "store_requisition_items"))) {
                const QString id = rowText(item, "id");
                // A quantity already held for this item survives a reload, so a refresh does not
                // throw away what the user has set.
                if (sends.contains(id))
                    continue;
                const Json& d = rowField(item, "qty_dispatched");
                // A dispatched quantity on the row wins over the requested one, even when it is 0;
                // only null falls back. Requested 5 with null dispatched starts at 5, with
                // dispatched 3 it starts at 3.
                sends.insert(id, !d.is_null() ? toNum(d) : rowNumber(item, "qty_requested"));
            }
        }
        // This call handles its own failures, so a stock read that goes wrong still lets the
        // requisitions appear, only without stock figures.
        co_await self->_loadWarehouseStock();
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &WarehousePicklistScreen::rebuild);
    } catch (...) {
        // The text is taken first, while the handler's exception is current; an outdated load then
        // drops it without showing anything.
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &WarehousePicklistScreen::rebuild, failureLine(QStringLiteral("Error: "), why));
    }
}

// Fills _stock with the warehouse branch's quantity per product. _stockKnown tells the rest of the
// screen whether to believe that map: it turns false when there is no warehouse branch or a read
// fails, and the pills, warnings and caps then disappear.
QCoro::Task<> WarehousePicklistScreen::_loadWarehouseStock()
{
    QPointer<WarehousePicklistScreen> self(this);
    try {
        const Json wh = co_await stockWarehouseBranch();
        if (!self)
            co_return;
        // Having no warehouse branch is not treated as an error; older figures may stay in _stock,
        // but the flag keeps them from being used.
        if (!wh.is_object()) {
            self->_stockKnown = false;
            co_return;
        }
        auto rowsQuery = platform::backend::BackendClient::instance().from(QStringLiteral("inventory"));
        rowsQuery.select(QStringLiteral("product_master_id, quantity"))
            .eq(QStringLiteral("branch_id"), rowText(wh, "id"))
            .whereNot(platform::backend::Condition::is(
                QStringLiteral("product_master_id"), platform::backend::IsValue::Null));
        const Rows rows = co_await readAllPages(std::move(rowsQuery));
        if (!self)
            co_return;
        // Cleared only once the new rows are in hand, because the loop below adds to what it finds
        // and would otherwise count the previous load again.
        self->_stock.clear();
        // Several inventory rows of one product are added up: rows of 3 and 4 give 7.
        for (const Json& r : rows)
            self->_stock[rowText(r, "product_master_id")] += rowNumber(r, "quantity");
        self->_stockKnown = true;
    } catch (...) {
        if (self)
            self->_stockKnown = false;
    }
}

// Sends a batch one requisition after the other and stops calling the server at the first failure.
// The batch is taken by value because the coroutine outlives the click and _reqs may be replaced
// while it waits.
QCoro::Task<> WarehousePicklistScreen::_dispatchBatch(Rows batch)
{
    QPointer<WarehousePicklistScreen> self(this);
    QStringList ids;
    for (const Json& r : batch)
        ids << rowText(r, "id");
    // One id already in flight refuses the whole batch. There is no wait between this check and
    // the marking below, so a second tap on the same thread cannot slip in between.
    for (const QString& id : ids)
        if (_dispatching.contains(id))
            co_return; // this batch is already being sent
    for (const QString& id : ids)
        _dispatching.insert(id);
    // Redraws with the ids marked, which disables the batch's button before the first call goes
    // out.
    rebuild();
    const bool ar = app::isArabic();
    QStringList sent, notSent;
    QString failure;
    // What the warehouse holds, drawn down line by line: a short line sends what is
    // left, never more than on hand.
    std::optional<QMap<QString, double>> onHand;
    // A copy is drawn down, so _stock keeps showing the loaded figures until the next load. When
    // the stock is unknown onHand stays empty and the quantities go out uncapped.
    if (_stockKnown)
        onHand = _stock;
    QStringList held;
    for (const Json& req : batch) {
        const QString id = rowText(req, "id");
        const QString dept = pickDeptLabel(reqRowDepartment(req), ar);
        // After a failure the remaining requisitions are only recorded as not sent, so the message
        // can name them.
        if (!failure.isEmpty()) {
            notSent << dept;
            continue;
        }
        try {
            // Built just before its own call: a quantity changed meanwhile counts.
            const Json params { { "p_req_id", id.toStdString() },
                { "p_lines",
                    pickDispatchLines(req, self->_sends.value(id), onHand ? &*onHand : nullptr, &held, ar) } };
            // Each requisition is its own server call, so earlier ones stay sent when a later one
            // fails.
            co_await platform::backend::BackendClient::instance().rpc(
                QStringLiteral("fulfill_requisition"), params);
            if (!self)
                co_return;
            sent << dept;
        } catch (...) {
            // Setting this text is also what stops further calls, since the loop tests it at the
            // top.
            failure = friendlyError(std::current_exception());
            if (!self)
                co_return;
            notSent << dept;
        }
    }
    // The marks come off on success and failure alike, before the redraw at the end, so that
    // whatever is still to pick can be sent again.
    for (const QString& id : ids)
        self->_dispatching.remove(id);
    QString message;
    if (!failure.isEmpty()) {
        message = failureLine(QStringLiteral("Error: "), failure);
        // The split is spelled out only when part of the batch went out: with Kitchen sent and Bar
        // failed, the error is followed by "sent: Kitchen; not sent: Bar". If nothing was sent,
        // the error stands alone.
        if (!sent.isEmpty())
            message += ar ? QStringLiteral(" — أُرسل: %1؛ لم يُرسل: %2")
                                .arg(sent.join(QStringLiteral("، ")), notSent.join(QStringLiteral("، ")))
                          : QStringLiteral(" — sent: %1; not sent: %2")
                                .arg(sent.join(QStringLiteral(", ")), notSent.join(QStringLiteral(", ")));
        platform::ui::showSnackBar(self, message, colmera::danger);
    } else if (!held.isEmpty()) {
        platform::ui::showSnackBar(self,
            (ar ? QStringLiteral("أُرسل المتاح في المستودع: ") : QStringLiteral("Sent what the warehouse holds: "))
                + held.join(ar ? QStringLiteral("، ") : QStringLiteral(", ")),
            colmera::scheme().secondaryText);
    }
    // After a partial send the list is read again, so what went out moves under
    // "Awaiting branch receipt" and cannot be sent twice; what did not keeps its
    // quantities and stays to pick.
    if (failure.isEmpty() || !sent.isEmpty())
        co_await self->_load();
    else
        self->rebuild();
    // Comes after the reload or redraw, so a listener sees the updated list. The message is empty
    // when everything went out in full.
    if (self)
        emit self->dispatchDone(message);
}

// Throws away the current body and makes one of three: the loading indicator, the empty text or
// the two lists. It changes none of the loaded data, so it can be called after any change of
// state.
void WarehousePicklistScreen::rebuild()
{
    // A redraw after a tap keeps the list where it was: the cards it had made are made
    // again at once, the rest as they are seen.
    int keptScroll = 0;
    int keptCards = 0;
    // Only a list body has a place to keep; after the loading indicator or the empty text the cast
    // gives null and the list starts at the top.
    if (auto* old = qobject_cast<QScrollArea*>(_body)) {
        keptScroll = old->verticalScrollBar()->value();
        keptCards = rowsMadeAsSeen(old);
    }
    if (_body) {
        _col->removeWidget(_body);
        // Deletion is deferred because a redraw can be started by a click on a button inside this
        // very body, and that button must outlive its own handler.
        _body->deleteLater();
        _body = nullptr;
    }
    const bool ar = app::isArabic();
    const colmera::Scheme& sc = colmera::scheme();
    if (_loading) {
        _body = new LoadingWidget({}, this);
        _col->addWidget(_body, 1);
        return;
    }
    if (_reqs.empty()) {
        _body = new QWidget(this);
        auto* v = new QVBoxLayout(_body);
        v->addStretch();
        v->addWidget(invIconLabel(shellIconPixmap(QStringLiteral("box"), sc.mutedText, 44), _body), 0,
            Qt::AlignHCenter);
        QLabel* t = invLabel(ar ? QStringLiteral("لا توجد طلبات للتجهيز") : QStringLiteral("Nothing to pick"),
            sc.mutedText, 15, true, _body);
        t->setObjectName(QStringLiteral("emptyText"));
        v->addWidget(t, 0, Qt::AlignHCenter);
        v->addStretch();
        _col->addWidget(_body, 1);
        return;
    }
    QScrollArea* scroll = platform::ui::clearScrollArea(this);
    scroll->setObjectName(QStringLiteral("pickList"));
    auto* page = new QWidget;
    auto* pv = new QVBoxLayout(page);
    pv->setContentsMargins(14, 10, 14, 20);
    pv->setSpacing(12);
    Rows approved, dispatched;
    // The status alone decides the section: whatever is not approved goes to the waiting list,
    // which fits a query that asks for approved and dispatched only.
    for (const Json& r : _reqs)
        (rowText(r, "status") == QLatin1String("approved") ? approved : dispatched).push_back(r);
    // Cards are made later, while scrolling, when this function has long returned. The callbacks
    // share ownership of the grouped rows, so the rows live as long as something may still ask for
    // a card.
    auto pick = std::make_shared<const QList<Rows>>(pickGroup(approved));
    auto waiting = std::make_shared<const QList<Rows>>(pickGroup(dispatched));
    auto heading = [&](const QString& title, int count, const QString& name) {
        auto* h = new QHBoxLayout;
        QLabel* t = invLabel(title, sc.ink, 16, true, page);
        t->setObjectName(name);
        h->addWidget(t);
        h->addWidget(pickPill(QString::number(count), colmera::accent, page));
        h->addStretch();
        pv->addLayout(h);
    };
    scroll->setWidget(page);
    // Both lists are made as they are seen, under their headings.
    QPointer<WarehousePicklistScreen> self(this);
    if (!pick->isEmpty()) {
        heading(ar ? QStringLiteral("للتجهيز والإرسال") : QStringLiteral("To pick & dispatch"),
            int(pick->size()), QStringLiteral("pickHeading"));
        // The callback returns no card once the screen is gone, rather than reaching through a
        // dead pointer.
        pageListKeepingPlace(scroll, pv, int(pick->size()), [self, pick](int i, QWidget*) -> QWidget* {
            return self ? self->_pickBatchCard((*pick)[i]) : nullptr;
        }, keptCards);
    }
    if (!waiting->isEmpty()) {
        heading(ar ? QStringLiteral("بانتظار استلام الفرع") : QStringLiteral("Awaiting branch receipt"),
            int(waiting->size()), QStringLiteral("awaitingHeading"));
        pageListKeepingPlace(scroll, pv, int(waiting->size()), [self, waiting](int i, QWidget*) -> QWidget* {
            return self ? self->_awaitingBatchCard((*waiting)[i]) : nullptr;
        }, keptCards);
    }
    pv->addStretch();
    _body = scroll;
    _col->addWidget(_body, 1);
    // Restoring the scroll position comes last, when the remade cards and the new body are in
    // place.
    invRestoreScroll(scroll, keptScroll);
}

// Returns a card without a parent and hands its layout back through col, which must not be null.
// The layout belongs to the card; the caller has to give the card an owner.
QWidget* pickBatchSurface(const QString& name, QVBoxLayout** col)
{
    auto* card = new platform::ui::Surface;
    card->setObjectName(name);
    applyInvCardDecoration(card);
    *col = new QVBoxLayout(card);
    (*col)->setContentsMargins(14, 14, 14, 14);
    (*col)->setSpacing(10);
    return card;
}

// Draws one batch with a section per requisition and a single send button for all of them. The
// header uses the front row, so the batch must not be empty and its rows are taken to share a
// branch.
QWidget* WarehousePicklistScreen::_pickBatchCard(const Rows& batch)
{
    const bool ar = app::isArabic();
    const colmera::Scheme& sc = colmera::scheme();
    QVBoxLayout* col = nullptr;
    QWidget* card = pickBatchSurface(QStringLiteral("pickCard"), &col);
    const Json& first = batch.front();
    auto* header = new QHBoxLayout;
    header->addWidget(invIconLabel(shellIconPixmap(QStringLiteral("store"), colmera::accent, 22), card));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    QLabel* branch = invLabel(pickBranchName(first), sc.ink, 15, true, card);
    branch->setObjectName(QStringLiteral("pickBranch"));
    names->addWidget(branch);
    // The first ten characters of the timestamp are its date part.
    names->addWidget(invLabel(rowText(first, "created_at").left(10), sc.mutedText, 12, false, card));
    header->addLayout(names, 1);
    // The count is shown only when several requisitions are joined; for a single one the
    // department row below says enough.
    if (batch.size() > 1) {
        QLabel* p = pickPill(
            QString::number(batch.size()) + (ar ? QStringLiteral(" أقسام") : QStringLiteral(" depts")),
            colmera::accent, card);
        p->setObjectName(QStringLiteral("deptsPill"));
        header->addWidget(p);
    }
    col->addLayout(header);
    for (const Json& req : batch) {
        const QString dept = rowText(req, "department");
        auto* dh = new QHBoxLayout;
        dh->addWidget(invIconLabel(
            deptIconPixmap(dept.isEmpty() ? QStringLiteral("general") : dept, colmera::accent, 18), card));
        QLabel* dl = invLabel(pickDeptLabel(dept, ar), sc.secondaryText, 13, true, card);
        dl->setObjectName(QStringLiteral("pickDept"));
        dh->addWidget(dl, 1);
        col->addLayout(dh);
        for (const Json& item : rowsOf(rowField(req, "store_requisition_items")))
            col->addWidget(_pickLine(rowText(req, "id"), item));
    }
    // A warning only: the button stays usable, because sending trims the lines to what is on hand.
    if (pickBatchExceedsStock(batch, _stock, _stockKnown)) {
        QLabel* warn = invLabel(ar ? QStringLiteral("بعض الأصناف أقل من المتاح — أرسل المتاح وسجّل النقص")
                                   : QStringLiteral("Some items exceed warehouse stock — send what you have"),
            colmera::danger, 12, true, card);
        warn->setObjectName(QStringLiteral("stockWarning"));
        warn->setWordWrap(true);
        col->addWidget(warn);
    }
    bool busy = false;
    // One requisition in flight is enough to disable the button, matching the refusal in
    // _dispatchBatch.
    for (const Json& r : batch)
        busy = busy || _dispatching.contains(rowText(r, "id"));
    // Addition binds tighter than the conditional, so the branch name belongs to the second choice
    // only: a busy button shows just the ellipsis, an idle one "Send to" and the branch.
    auto* send = new QPushButton(busy ? QStringLiteral("…")
                                      : (ar ? QStringLiteral("إرسال إلى") : QStringLiteral("Send to"))
                + QLatin1Char(' ') + pickBranchName(first),
        card);
    send->setObjectName(QStringLiteral("sendButton"));
    send->setMinimumHeight(42);
    send->setEnabled(!busy);
    invSetButtonIcon(send,
        shellIconPixmap(
            QStringLiteral("truck"), Qt::white, 16, QGuiApplication::layoutDirection() == Qt::RightToLeft));
    paintSolidButton(send, colmera::accent.name(), 12, QStringLiteral("font-weight:700;"),
        QStringLiteral("rgba(191,91,33,0.5)"));
    QPointer<WarehousePicklistScreen> self(this);
    // The batch is captured by copy, since the reference passed in need not outlive this call. The
    // quantities are not part of it; they are read from _sends when sending.
    connect(send, &QPushButton::clicked, this, [self, batch] {
        if (self)
            self->_dispatchBatch(batch);
    });
    col->addWidget(send);
    return card;
}

// Draws one item with its requested and stock figures and the controls for the send quantity. The
// controls change _sends through step and setSend, and the redraw that follows makes a new line.
QWidget* WarehousePicklistScreen::_pickLine(const QString& reqId, const Json& item)
{
    const bool ar = app::isArabic();
    const colmera::Scheme& sc = colmera::scheme();
    const PickLineFigures f = pickLineFigures(item, _stock, _stockKnown);
    const QString itemId = rowText(item, "id");
    // Asking for the entry first keeps a chosen 0 at 0; only an item without one shows the
    // requested quantity.
    const double send = _sends.value(reqId).contains(itemId) ? sendOf(reqId, itemId) : f.requested;
    const QString unit = app::tr(rowText(item, "unit"));
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("pickLine"));
    line->setProperty("itemId", itemId);
    line->setProperty("short", f.isShort);
    line->setAttribute(Qt::WA_StyledBackground);
    if (f.isShort)
        paintBox(line, colmera::withOpacity(colmera::lightColors.danger, 0.05),
            colmera::withOpacity(colmera::lightColors.danger, 0.35), 10);
    else
        paintBox(line, {}, sc.line, 10);
    auto* col = new QVBoxLayout(line);
    col->setContentsMargins(10, 8, 10, 8);
    col->setSpacing(4);
    auto* top = new QHBoxLayout;
    QLabel* name = invLabel(pickItemName(item, ar), sc.ink, 14, true, line);
    name->setObjectName(QStringLiteral("pickItemName"));
    top->addWidget(name, 1);
    // With unknown stock neither pill is shown, since "Enough stock" would claim something that
    // was not read.
    if (_stockKnown) {
        QLabel* pill = f.isShort
            ? pickPill(
                ar ? QStringLiteral("مخزون غير كافٍ") : QStringLiteral("NOT ENOUGH"), colmera::danger, line)
            : pickPill(
                ar ? QStringLiteral("المخزون كافٍ") : QStringLiteral("Enough stock"), colmera::success, line);
        pill->setObjectName(QStringLiteral("stockPill"));
        top->addWidget(pill);
    }
    col->addLayout(top);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(14);
    QLabel* req = invLabel((ar ? QStringLiteral("مطلوب") : QStringLiteral("Requested")) + QStringLiteral(": ")
            + reqQtyText(f.requested) + QLatin1Char(' ') + unit,
        sc.secondaryText, 12, false, line);
    req->setObjectName(QStringLiteral("requestedFigure"));
    figures->addWidget(req);
    if (_stockKnown) {
        QLabel* wh = invLabel((ar ? QStringLiteral("المستودع") : QStringLiteral("Warehouse"))
                + QStringLiteral(": ") + reqQtyText(f.stock) + QLatin1Char(' ') + unit,
            f.isShort ? colmera::danger : colmera::success, 12, true, line);
        wh->setObjectName(QStringLiteral("warehouseFigure"));
        figures->addWidget(wh);
    }
    figures->addStretch();
    QPointer<WarehousePicklistScreen> self(this);
    // Disabled at 0, in step with the check in step() that ignores a decrease from there.
    QPushButton* minus = invStepButton(QStringLiteral("−"), send > 0, line);
    minus->setObjectName(QStringLiteral("sendMinus"));
    auto* value = new QPushButton(reqQtyText(send) + QLatin1Char('\n') + unit, line);
    value->setObjectName(QStringLiteral("sendValue"));
    value->setFlat(true);
    QPushButton* plus = invStepButton(QStringLiteral("+"), true, line);
    plus->setObjectName(QStringLiteral("sendPlus"));
    paintTextButton(value, sc.ink.name());
    connect(minus, &QPushButton::clicked, this, [self, reqId, itemId] {
        if (self)
            self->step(reqId, itemId, -1);
    });
    connect(plus, &QPushButton::clicked, this, [self, reqId, itemId] {
        if (self)
            self->step(reqId, itemId, 1);
    });
    connect(value, &QPushButton::clicked, this, [self, reqId, itemId, unit] {
        if (!self)
            return;
        // A coroutine lambda called on the spot. Its values come in as parameters because those
        // are copied into the coroutine's frame; captures would live in the temporary lambda,
        // which is gone by the time the dialog answers.
        [](QPointer<WarehousePicklistScreen> s, QString r, QString i, QString u) -> QCoro::Task<> {
            const bool ar = app::isArabic();
            const std::optional<double> answer = co_await invAskQuantity(s,
                ar ? QStringLiteral("الكمية المرسلة") : QStringLiteral("Send how much?"), s->sendOf(r, i), u,
                ar);
            // No answer leaves the quantity alone, and the screen is checked again because it may
            // have closed while the dialog was open.
            if (s && answer)
                s->setSend(r, i, *answer);
        }(self, reqId, itemId, unit);
    });
    figures->addWidget(minus);
    figures->addWidget(value);
    figures->addWidget(plus);
    col->addLayout(figures);
    // The shortage is measured from the requested quantity, so lowering the send does not make
    // this text go away.
    if (f.isShort) {
        QLabel* s = invLabel((ar ? QStringLiteral("نقص") : QStringLiteral("Shortage")) + QLatin1Char(' ')
                + reqQtyText(f.shortage) + QLatin1Char(' ') + unit,
            colmera::danger, 12, true, line);
        s->setObjectName(QStringLiteral("shortageText"));
        col->addWidget(s);
    }
    return line;
}

// The read-only counterpart of the pick card: no steppers and no button, as these requisitions
// have already left. The batch must not be empty here either.
QWidget* WarehousePicklistScreen::_awaitingBatchCard(const Rows& batch)
{
    const bool ar = app::isArabic();
    const colmera::Scheme& sc = colmera::scheme();
    auto* card = new platform::ui::Surface;
    card->setObjectName(QStringLiteral("awaitingCard"));
    applyInvCardDecoration(card);
    // The special ground is for the light scheme only; a dark scheme keeps the fill of the
    // ordinary card decoration.
    if (!sc.dark)
        card->setFill(colmera::waitingBatchGround.current());
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(6);
    const Json& first = batch.front();
    auto* header = new QHBoxLayout;
    header->addWidget(
        invLabel(pickBranchName(first) + QStringLiteral("  ·  ") + rowText(first, "created_at").left(10), sc.ink,
            14, true, card),
        1);
    header->addWidget(new StatusBadge(QStringLiteral("dispatched"), ar, card));
    col->addLayout(header);
    for (const Json& req : batch) {
        const QString dept = rowText(req, "department");
        auto* dh = new QHBoxLayout;
        dh->addWidget(invIconLabel(
            deptIconPixmap(dept.isEmpty() ? QStringLiteral("general") : dept, colmera::storeBrown.current(), 16), card));
        dh->addWidget(invLabel(pickDeptLabel(dept, ar), sc.secondaryText, 13, true, card), 1);
        col->addLayout(dh);
        for (const Json& item : rowsOf(rowField(req, "store_requisition_items"))) {
            auto* r = new QHBoxLayout;
            r->addWidget(invLabel(pickItemName(item, ar), sc.ink, 13, false, card), 1);
            // Shows the dispatched quantity from the row, not the one in _sends, which may hold an
            // earlier choice. Trimming removes the trailing space when the unit is empty.
            r->addWidget(invLabel(
                (reqQtyText(rowNumber(item, "qty_dispatched")) + QLatin1Char(' ') + app::tr(rowText(item, "unit"))).trimmed(),
                sc.secondaryText, 13, true, card));
            col->addLayout(r);
        }
    }
    return card;
}

QUILLORA_REGISTER_SCREEN(WarehousePicklistScreen)

} // namespace app
