/*
 * Builds a purchase order for one supplier and writes it as a draft, with two supplier pickers
 * that lead into the builder. The builder reads the supplier's products and past purchases, turns
 * each product into a basket line priced and counted from that history, and redraws itself from
 * the basket. Edits go from a row's fields to its line by key, then back to the row and the bottom
 * bar through refresh functions. Saving first gives every ordered line a product id, then writes
 * the order. The reads and the save run as coroutines on screens that can close while they wait,
 * so they check a guarded pointer after each wait before touching the screen again.
 */
#include "app/screens/purchasing/po_builder_screen.h"

#include "app/theme/area_colors.h"
#include "app/utils/timer_wait.h"
#include "app/app_state.h"
#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/inventory/stock_label_align.h"
#include "app/screens/purchasing/purchase_orders_kit.h"
#include "app/data/finance_reads.h"
#include "app/services/purchase_order_writer.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/list_place.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/navigator.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"
#include "platform/ui/mirror.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <memory>

#include <qcorofuture.h>
#include <qcorosignal.h>
#include <qcorotimer.h>

namespace app {

namespace {

QString pobTr(const char* english)
{
    return app::tr(QString::fromUtf8(english));
}

// Gives an empty text when the line carries no embedded invoice. An empty text compares lower than
// any date, so pobHistoryFrom() puts such lines after the dated ones.
QString pobInvoiceDate(const Json& line)
{
    const Json& inv = rowField(line, "purchase_invoices");
    return inv.is_object() ? rowText(inv, "invoice_date") : QString();
}

// Whether the catalogue row shows under the search, given in lower case.
bool pobShown(const Json& row, const QString& lowerQuery)
{
    return lowerQuery.isEmpty() || pobProductName(row).toLower().contains(lowerQuery);
}

// Rounds for display alone: total() and the line prices keep their fractions, and the saved order
// takes those unrounded values.
QString pobMoney(double v)
{
    return withCurrency(fmtNum(roundHalfAway(v)), QLatin1Char(' '));
}

} // namespace

// Writes a quantity the way its field shows it: 3 gives "3", 2.5 gives "2.5", and zero gives an
// empty text so the field falls back to its placeholder.
QString pobFmtQty(double quantity)
{
    // Written as a negated comparison so that NaN, which compares false with everything, also ends
    // up as an empty text.
    if (!(quantity > 0))
        return {};
    // Below 1e15 a double still holds each whole number exactly, so the whole form loses nothing.
    // Other values get 15 significant digits, which hides binary noise: 0.1 + 0.2 shows as 0.3.
    if (quantity == std::floor(quantity) && quantity < 1e15)
        return wholeText(quantity);
    return QString::number(quantity, 'g', 15);
}

// The English name wins and the Arabic one stands in when it is empty. The searches test this
// result, so they match the name that is on screen.
QString pobProductName(const Json& row)
{
    const QString en = rowText(row, "name_en");
    if (!en.isEmpty())
        return en;
    return rowText(row, "name_ar");
}

QString pobSupplierName(const Json& supplier)
{
    return pobProductName(supplier);
}

// Folds purchase lines into a last price and a usual quantity for each product. Two lines of one
// product, 4 pieces at 12 in March and 8 pieces at 10 in January, give a last price of 12 and a
// usual quantity of (4 + 8) / 2 = 6. It touches no screen state, which lets _loadHistory() run it
// on a worker.
PobHistory pobHistoryFrom(Rows lines)
{
    // The backend orders the embedded invoice, not these lines, by its date: the lines
    // are put newest first here so the first one met is the last price paid. Each date
    // is read once.
    std::vector<std::pair<QString, const Json*>> newestFirst;
    newestFirst.reserve(lines.size());
    // The pairs point into the lines parameter, which this function owns and leaves unchanged, so
    // the pointers hold until it returns.
    for (const Json& l : lines)
        newestFirst.emplace_back(pobInvoiceDate(l), &l);
    // Dates are compared as text, which follows the calendar for year-month-day values. The stable
    // sort keeps lines of the same date in the order they were read.
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
        [](const auto& a, const auto& b) { return a.first > b.first; });
    PobHistory h;
    QMap<QString, double> sum;
    QMap<QString, int> count;
    for (const auto& [date, line] : newestFirst) {
        const Json& l = *line;
        const QString id = rowText(l, "product_id");
        if (id.isEmpty())
            continue;
        // A line without a price is passed over, so an older line that has one can still supply
        // the last price.
        if (!h.lastPrice.contains(id) && !rowField(l, "unit_price").is_null())
            h.lastPrice.insert(id, rowNumber(l, "unit_price"));
        const double q = rowNumber(l, "qty");
        // Lines with no positive quantity stay out of both the sum and the count, so they do not
        // pull the average down.
        if (q > 0) {
            sum[id] += q;
            count[id] += 1;
        }
    }
    // sum and count gain their entries together, so the divisor is at least 1 here.
    for (auto it = sum.cbegin(); it != sum.cend(); ++it)
        h.usualQty.insert(it.key(), roundHalfAway(it.value() / count.value(it.key())));
    return h;
}

// An empty query keeps the whole list. Otherwise a supplier stays when its shown name contains the
// query, whatever the case of the letters.
Rows pobPickerMatches(const Rows& suppliers, const QString& query)
{
    if (query.isEmpty())
        return suppliers;
    const QString q = query.toLower();
    Rows out;
    for (const Json& s : suppliers)
        if (pobSupplierName(s).toLower().contains(q))
            out.push_back(s);
    return out;
}

// Sets number and text together, as the step buttons need. Going below zero stops at zero, so
// stepping 0.5 down by one gives 0 and an empty field, and a refusal left from earlier typing is
// cleared because the text is now a good number.
void PobLine::setQty(double q)
{
    quantity = q < 0 ? 0 : q;
    qtyText = pobFmtQty(quantity);
    qtyRefused = false;
}

// --- the builder

PoBuilderScreen::PoBuilderScreen(Json supplier, QString category, QWidget* parent)
    : QWidget(parent)
    , _supplier(std::move(supplier))
    , _category(std::move(category))
{
    setObjectName(QStringLiteral("PoBuilderScreen"));
    _col = screenColumn(this);
    // The action belongs to the screen, so it goes when the screen does and the captured this
    // stays valid for it.
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    rebuild();
    // The coroutine runs up to its first wait inside this call, so the constructor returns with
    // the loading view in place and the rest follows from the event loop.
    _load();
}

PoBuilderScreen::~PoBuilderScreen() = default;

QString PoBuilderScreen::subtitle() const
{
    return _fullCatalog ? QStringLiteral("Full catalog · no items tagged to this supplier yet")
                        : QStringLiteral("Supplier's catalog");
}

// Applies the same test as rebuild(), so for the current search it gives the products whose rows
// are listed.
Rows PoBuilderScreen::filtered() const
{
    if (_search.isEmpty())
        return _rows;
    const QString q = _search.toLower();
    Rows out;
    for (const Json& r : _rows)
        if (pobShown(r, q))
            out.push_back(r);
    return out;
}

// The pointer leads into _basket and stops being valid when the basket grows. Use it at once, and
// do not hold it across _addLine(), rebuild() or a wait.
PobLine* PoBuilderScreen::line(const QString& key)
{
    const auto at = _lineAt.constFind(key);
    return at == _lineAt.cend() ? nullptr : &_basket[*at];
}

// Lines are appended and not removed in this code, which is what keeps the positions stored in
// _lineAt right. Code that removed or reordered lines would have to rebuild that map.
void PoBuilderScreen::_addLine(PobLine l)
{
    // The first line of a key is the one found by it.
    if (!_lineAt.contains(l.key))
        _lineAt.insert(l.key, _basket.size());
    _basket.push_back(std::move(l));
}

// Counts ordered lines, not pieces: 3 of one product and 2 of another are 2 items. Lines at zero
// stay in the basket without being counted.
int PoBuilderScreen::itemCount() const
{
    return int(
        std::count_if(_basket.begin(), _basket.end(), [](const PobLine& l) { return l.quantity > 0; }));
}

// Adds quantity times price over the ordered lines, unrounded: 3 at 10 and 0.5 at 8 give 34.
double PoBuilderScreen::total() const
{
    double t = 0;
    for (const PobLine& l : _basket)
        if (l.quantity > 0)
            t += l.quantity * l.price;
    return t;
}

void PoBuilderScreen::setSearch(const QString& text)
{
    _search = text;
    rebuild();
}

// Leaves a notes field already on screen as it is; the next rebuild() fills the field from _notes.
void PoBuilderScreen::setNotes(const QString& text)
{
    _notes = text;
}

// Does nothing for an unknown key, or for a step down on a line that is not ordered. A refused
// text counts as quantity 0, so a step up from it gives 1 and clears the refusal.
void PoBuilderScreen::stepQty(const QString& key, int delta)
{
    PobLine* l = line(key);
    if (!l || (delta < 0 && !(l->quantity > 0)))
        return;
    l->setQty(l->quantity + delta);
    // A row that has not been scrolled to has no refresh function yet. Its line still changes, and
    // the row reads the line when it is made.
    if (auto f = _rowRefresh.value(key))
        f();
    refreshBar();
}

// Keeps the text just as typed, so the refresh that follows finds nothing to rewrite under the
// cursor. An empty text means not ordered, while a text that is no number also counts as 0 but is
// marked refused, which stops _create(). The caller refreshes the row; this method updates the
// bar.
void PoBuilderScreen::typeQty(const QString& key, const QString& text)
{
    PobLine* l = line(key);
    if (!l)
        return;
    l->qtyText = text;
    if (text.trimmed().isEmpty()) {
        l->quantity = 0;
        l->qtyRefused = false;
    } else if (const std::optional<double> v = parseTypedNumber(text)) {
        l->quantity = *v < 0 ? 0 : *v;
        l->qtyRefused = false;
    } else {
        l->quantity = 0;
        l->qtyRefused = true;
    }
    refreshBar();
}

// An empty price is a price of 0 and is accepted. A text that is no number also leaves 0 on the
// line but marks it refused, so the row turns red and _create() stops.
void PoBuilderScreen::typePrice(const QString& key, const QString& text)
{
    PobLine* l = line(key);
    if (!l)
        return;
    const std::optional<double> v
        = text.trimmed().isEmpty() ? std::optional<double>(0.0) : parseTypedNumber(text);
    l->priceRefused = !v;
    l->price = v ? *v : 0;
    refreshBar();
}

// Returns an empty text when the item was added, otherwise the message to show, with the basket
// unchanged. Empty fields have defaults: quantity 1, price 0, unit "pcs". The line gets no product
// id, which tells _create() to make a product for it.
QString PoBuilderScreen::addCustom(
    const QString& name, const QString& unit, const QString& qty, const QString& price)
{
    const bool ar = AppState::instance().isArabic();
    if (name.trimmed().isEmpty())
        return ar ? QStringLiteral("اكتب اسم الصنف") : QStringLiteral("Type the item's name");
    const std::optional<double> q
        = qty.trimmed().isEmpty() ? std::optional<double>(1.0) : parseTypedNumber(qty);
    const std::optional<double> p
        = price.trimmed().isEmpty() ? std::optional<double>(0.0) : parseTypedNumber(price);
    if (!q || !p)
        return ar ? QStringLiteral("الكمية والسعر أرقام بدون فواصل (مثل 12.5)")
                  : QStringLiteral("Quantity and price are numbers without commas (like 12.5)");
    PobLine l;
    // The counter grows with each item added, so two items with the same name still have separate
    // keys, custom-1 and custom-2. The prefix sets them apart from lines keyed by product id.
    l.key = QStringLiteral("custom-") + QString::number(++_counter);
    l.name = name.trimmed();
    l.unit = unit.trimmed().isEmpty() ? QStringLiteral("pcs") : unit.trimmed();
    l.quantity = *q;
    // pobFmtQty() would give an empty text for a negative number, so the typed text is kept for
    // it.
    l.qtyText = *q < 0 ? qty.trimmed() : pobFmtQty(*q);
    l.price = *p;
    _addLine(std::move(l));
    rebuild();
    return {};
}

// A product bought before starts with its usual quantity, so it counts as ordered as soon as its
// line joins the basket; one without history starts at 0 with price 0. The supplier tag is wanted
// just when the whole catalogue is offered and the product has no supplier, so a product of
// another supplier is not taken over. Uses its arguments alone, since it runs on a worker.
PobLine pobOfferedLine(const Json& product, const PobHistory& history, bool fullCatalogue)
{
    const QString id = rowText(product, "id");
    PobLine l;
    l.key = id;
    l.productMasterId = id;
    l.name = pobProductName(product);
    l.unit = rowText(product, "unit");
    l.price = history.lastPrice.value(id, 0);
    l.quantity = history.usualQty.value(id, 0);
    l.qtyText = pobFmtQty(l.quantity);
    l.needsSupplierTag = fullCatalogue && rowField(product, "supplier_id").is_null();
    return l;
}

QCoro::Task<> PoBuilderScreen::_load()
{
    QPointer<PoBuilderScreen> self(this);
    // Each load takes a new number, and after a wait a load whose number is no longer current
    // gives up. With two refreshes in a row, the first one's late answer cannot replace the rows
    // of the second.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    Rows rows;
    bool full = false;
    try {
        auto& db = platform::backend::BackendClient::instance();
        const QString select = QStringLiteral("id, name_en, name_ar, unit, supplier_id");
        // The catalogue is read in pages, by name, up to the 2,000 products the builder lists.
        const QList<FinanceOrderTerm> byName { { QStringLiteral("name_en"),
            platform::backend::SortOrder::Ascending } };
        // First choice: the active products tagged to this supplier.
        rows = co_await readAllPages(db.from(QStringLiteral("product_master"))
                                         .select(select)
                                         .eq(QStringLiteral("supplier_id"), rowText(_supplier, "id"))
                                         .eq(QStringLiteral("is_active"), true),
            byName, true, 2000);
        // self is tested first because reading _generation needs a living screen. A load that was
        // overtaken leaves _loading alone, since the newer load settles it.
        if (!self || generation != self->_generation)
            co_return;
        // A supplier with no tagged product gets the whole active catalogue instead, and the same
        // flag later decides the subtitle and which lines need a supplier tag.
        full = rows.empty();
        if (full) {
            rows = co_await readAllPages(db.from(QStringLiteral("product_master"))
                                             .select(select)
                                             .eq(QStringLiteral("is_active"), true),
                byName, true, 2000);
            if (!self || generation != self->_generation)
                co_return;
        }
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // _rows and _offered are not touched on this path, so a refresh that fails leaves the
        // catalogue read before it in place.
        settleLoad(self.data(), self->_loading, &PoBuilderScreen::rebuild,
            failureLine(QStringLiteral("Could not load catalog: "), why));
        co_return;
    }
    QStringList ids;
    for (const Json& r : rows)
        ids << rowText(r, "id");
    self->_fullCatalog = full;
    // Must finish before the lines are made, because they take their price and quantity from the
    // two maps it fills.
    co_await self->_loadHistory(ids);
    if (!self || generation != self->_generation)
        co_return;
    // Thousands of products' lines: made on a worker, the rows handed there and back.
    using Offer = std::pair<Rows, QList<PobLine>>;
    // The worker gets the rows moved in and its own copy of the history, so it shares nothing with
    // the screen. The lambda is mutable because it moves the rows out again in the result.
    QFuture<Offer> offering = QtConcurrent::run(
        [rows = std::move(rows), history = PobHistory { self->_lastPrice, self->_usualQty }, full]() mutable {
            QList<PobLine> lines;
            lines.reserve(qsizetype(rows.size()));
            for (const Json& r : rows)
                lines.append(pobOfferedLine(r, history, full));
            return Offer { std::move(rows), std::move(lines) };
        });
    Offer offer = co_await offering;
    if (!self || generation != self->_generation)
        co_return;
    // The list's first rows are the next long step: what waits on the interface (a
    // key, a paint, a due timer) is served before it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self || generation != self->_generation)
        co_return;
    // _rows and _offered run in parallel: entry i of each is the same product, and rebuild()
    // relies on that. Both are set with no wait in between, so no redraw can see one without the
    // other.
    self->_rows = std::move(offer.first);
    self->_offered = std::move(offer.second);
    settleLoad(self.data(), self->_loading, &PoBuilderScreen::rebuild);
}

// Fills _lastPrice and _usualQty for the given products in two steps: from invoice lines first,
// then from earlier order lines for products still without a price. Results are stored as each
// step ends, so a failure in the second step keeps what the first one found. Errors end here and
// do not reach _load().
QCoro::Task<> PoBuilderScreen::_loadHistory(QStringList ids)
{
    QPointer<PoBuilderScreen> self(this);
    if (ids.isEmpty())
        co_return;
    try {
        auto& db = platform::backend::BackendClient::instance();
        // The price history is read in pages, up to 3,000 lines.
        auto linesQ = db.from(QStringLiteral("purchase_invoice_items"));
        // The inner join leaves out lines that have no invoice, and lines without a price are
        // filtered out as well, so neither uses up the 3,000 line limit.
        linesQ.select(QStringLiteral("product_id, qty, unit_price, purchase_invoices!inner(invoice_date)"))
            .in(QStringLiteral("product_id"), ids)
            .whereNot(platform::backend::Condition::is(
                QStringLiteral("unit_price"), platform::backend::IsValue::Null))
            .order(QStringLiteral("invoice_date"), platform::backend::SortOrder::Descending,
                platform::backend::Nulls::Last, QStringLiteral("purchase_invoices"));
        Rows lines = co_await readAllPages(std::move(linesQ), {}, true, 3000);
        if (!self)
            co_return;
        // Up to three thousand lines sorted and summed: on a worker.
        QFuture<PobHistory> folding = QtConcurrent::run(pobHistoryFrom, std::move(lines));
        const PobHistory h = co_await folding;
        if (!self)
            co_return;
        // A price already held is kept, while the usual quantity takes the newly computed value.
        for (auto it = h.lastPrice.cbegin(); it != h.lastPrice.cend(); ++it)
            if (!self->_lastPrice.contains(it.key()))
                self->_lastPrice.insert(it.key(), it.value());
        for (auto it = h.usualQty.cbegin(); it != h.usualQty.cend(); ++it)
            self->_usualQty.insert(it.key(), it.value());
        QStringList missing;
        for (const QString& id : ids)
            if (!self->_lastPrice.contains(id))
                missing << id;
        if (missing.isEmpty())
            co_return;
        // These rows supply prices alone. A product found here and not on an invoice gets a price
        // but no usual quantity, so its line starts at 0.
        const Json older = co_await db.from(QStringLiteral("po_items"))
                               .select(QStringLiteral("product_master_id, unit_price, created_at"))
                               .in(QStringLiteral("product_master_id"), missing)
                               .whereNot(platform::backend::Condition::is(
                                   QStringLiteral("unit_price"), platform::backend::IsValue::Null))
                               .order(QStringLiteral("created_at"))
                               .limit(1000)
                               .execute();
        if (!self)
            co_return;
        for (const Json& r : rowsOf(older)) {
            const QString id = rowText(r, "product_master_id");
            // The first row met for a product sets its price, and the later ones are skipped by
            // this test.
            if (!id.isEmpty() && !self->_lastPrice.contains(id))
                self->_lastPrice.insert(id, rowNumber(r, "unit_price"));
        }
    } catch (...) {
        // The catalogue shows with whatever history was gathered.
    }
}

// Takes the whole screen down and builds it again from the search, the notes, the basket and the
// offered lines. Anything typed must therefore already be in those members, which is why each
// field writes to them on every edit.
void PoBuilderScreen::rebuild()
{
    // A redraw of the same list (an item added) keeps it where it was: the rows it had
    // made are made again at once, the rest as they are seen.
    int keptScroll = 0;
    int keptRows = 0;
    // Read before the old widgets are taken down. The cast fails for the loading view, and a
    // changed search fails the comparison, so in both cases the new list starts at the top.
    if (auto* old = qobject_cast<QScrollArea*>(_body); old && old->property("search") == _search) {
        keptScroll = old->verticalScrollBar()->value();
        keptRows = rowsMadeAsSeen(old);
    }
    while (QLayoutItem* item = _col->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop because a rebuild can be started from a signal of
            // one of these widgets. Hiding them at once keeps the old ones from showing beside the
            // new.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The refresh functions hold plain pointers to the cards being deleted, so they have to go
    // together with them.
    _rowRefresh.clear();
    _body = _customBox = nullptr;
    const bool ar = AppState::instance().isArabic();
    const colmera::Scheme& sc = colmera::scheme();
    QPointer<PoBuilderScreen> self(this);

    _col->addWidget(new AppTopBar(pobSupplierName(_supplier), subtitle(), nullptr, this));
    auto* searchBox = new QWidget(this);
    auto* sh = new QHBoxLayout(searchBox);
    sh->setContentsMargins(14, 8, 14, 6);
    auto* search = new QLineEdit(_search, searchBox);
    search->setObjectName(QStringLiteral("pobSearch"));
    search->setPlaceholderText(pobTr("Search items..."));
    search->setClearButtonEnabled(true);
    sh->addWidget(search);
    _col->addWidget(searchBox);
    connect(search, &QLineEdit::textEdited, this, [self, search](const QString& t) {
        if (!self)
            return;
        // The text is stored straight away but the redraw is queued, so the field's own handling
        // of the key has ended before rebuild() replaces that field.
        self->_search = t;
        // The list follows the search; the field keeps its focus.
        QMetaObject::invokeMethod(
            self,
            [self, search] {
                if (!self)
                    return;
                const int cursor = search ? search->cursorPosition() : -1;
                self->rebuild();
                if (auto* f = self->findChild<QLineEdit*>(QStringLiteral("pobSearch"))) {
                    f->setFocus();
                    if (cursor >= 0)
                        f->setCursorPosition(cursor);
                }
            },
            Qt::QueuedConnection);
    });

    if (_loading) {
        _body = new LoadingWidget({}, this);
        _col->addWidget(_body, 1);
    } else {
        QScrollArea* scroll = platform::ui::clearScrollArea(this);
        scroll->setObjectName(QStringLiteral("pobList"));
        // Remembers which search this list was made for; the next rebuild() compares it to decide
        // whether to keep the scroll position.
        scroll->setProperty("search", _search);
        auto* page = new QWidget;
        auto* pv = new QVBoxLayout(page);
        pv->setContentsMargins(14, 4, 14, 12);
        pv->setSpacing(6);
        scroll->setWidget(page);
        // Every product has its line (the usual quantities count at once); its row is made
        // as it is seen.
        auto keys = std::make_shared<QStringList>();
        keys->reserve(_offered.size());
        _basket.reserve(_basket.size() + _offered.size());
        const QString query = _search.toLower();
        for (qsizetype i = 0; i < _offered.size(); ++i)
            if (pobShown(_rows[std::size_t(i)], query)) {
                const PobLine& offered = _offered[i];
                // A line already in the basket is kept, so neither a new search nor a refresh
                // undoes an edit: if the usual quantity is 6 and the user typed 2, the line stays
                // at 2. Lines hidden by the search stay in the basket too and still count in the
                // total.
                if (!line(offered.key))
                    _addLine(offered);
                keys->append(offered.key);
            }
        pageListKeepingPlace(scroll, pv, int(keys->size()), [self, keys](int i, QWidget* parent) -> QWidget* {
            if (!self)
                return nullptr;
            QWidget* row = self->_itemRow(keys->at(i), parent);
            stockAlignLabels(row); // a row made later is aligned as the screen was
            return row;
        }, keptRows);
        auto* add = poKitOutlineButton(pobTr("Can't find it? Add an item"), page);
        add->setObjectName(QStringLiteral("pobAddCustom"));
        connect(add, &QPushButton::clicked, this, [self] {
            if (self)
                self->_addCustomItem();
        });
        pv->addWidget(add);
        pv->addStretch();
        _body = scroll;
        _col->addWidget(_body, 1);
        // Comes after the rows shown before have been made again, as the page needs their height
        // to scroll back that far.
        invRestoreScroll(scroll, keptScroll);
    }
    // Added items stay fixed above the bottom bar, at quantity 0 too.
    const bool anyCustom
        = std::any_of(_basket.begin(), _basket.end(), [](const PobLine& l) { return l.custom(); });
    if (anyCustom) {
        _customBox = new QWidget(this);
        _customBox->setObjectName(QStringLiteral("pobCustomBox"));
        auto* cv = new QVBoxLayout(_customBox);
        cv->setContentsMargins(14, 4, 14, 4);
        cv->setSpacing(6);
        // _itemRow() looks lines up without adding any, so the basket does not move while this
        // loop walks it.
        for (const PobLine& l : _basket)
            if (l.custom())
                cv->addWidget(_itemRow(l.key, _customBox));
        _col->addWidget(_customBox);
    }

    // The bottom bar.
    auto* bar = new platform::ui::Surface(this);
    bar->setFill(sc.surface);
    bar->setBorder(sc.line);
    auto* bv = new QVBoxLayout(bar);
    bv->setContentsMargins(14, 10, 14, 12);
    auto* notes = new QLineEdit(_notes, bar);
    notes->setObjectName(QStringLiteral("pobNotes"));
    notes->setPlaceholderText(pobTr("Notes (optional)"));
    connect(notes, &QLineEdit::textChanged, this, [self](const QString& t) {
        if (self)
            self->_notes = t;
    });
    bv->addWidget(notes);
    auto* row = new QHBoxLayout;
    _countText = invLabel(QString(), sc.mutedText, 13, false, bar);
    _countText->setObjectName(QStringLiteral("pobCount"));
    row->addWidget(_countText);
    _totalText = invLabel(QString(), sc.ink, 16, true, bar);
    _totalText->setObjectName(QStringLiteral("pobTotal"));
    row->addWidget(_totalText, 1);
    _createBtn = poKitButton(pobTr("Create PO"), colmera::accent, bar);
    _createBtn->setObjectName(QStringLiteral("pobCreate"));
    connect(_createBtn, &QPushButton::clicked, this, [self] {
        if (self)
            self->_create();
    });
    row->addWidget(_createBtn);
    bv->addLayout(row);
    _col->addWidget(bar);
    Q_UNUSED(ar);
    // The labels were made empty and the button without its state, so this call gives all three
    // their first values.
    refreshBar();
    stockAlignLabels(this);
}

// Sets the count, the total and the button from the basket, and is called after every change to a
// quantity, a price or _saving. The checks let it be called when the bar has not been built.
void PoBuilderScreen::refreshBar()
{
    if (_countText)
        _countText->setText(QString::number(itemCount()) + QLatin1Char(' ') + pobTr("items"));
    if (_totalText)
        _totalText->setText(pobMoney(total()));
    if (_createBtn) {
        // A line with a refused figure does not switch the button off when other lines are
        // ordered; _create() then tells the user what to correct.
        _createBtn->setEnabled(itemCount() > 0 && !_saving);
        _createBtn->setText(_saving ? QStringLiteral("…") : pobTr("Create PO"));
    }
}

// Builds the card for one line. Its handlers keep the key and look the line up each time, since a
// pointer to the line would stop being valid when the basket grows. An unknown key gives a card
// with empty fields.
QWidget* PoBuilderScreen::_itemRow(const QString& key, QWidget* parent)
{
    const colmera::Scheme& sc = colmera::scheme();
    QPointer<PoBuilderScreen> self(this);
    const PobLine* l = line(key);
    // Made in its list's page: no second pass of styles when the list takes it.
    auto* card = new platform::ui::Surface(parent);
    card->setObjectName(QStringLiteral("pobRow"));
    card->setProperty("lineKey", key);
    card->setFill(sc.surface);
    card->setRadius(12);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(12, 8, 12, 8);
    v->setSpacing(4);
    auto* top = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    QLabel* name = invLabel(l ? l->name : QString(), sc.ink, 14, true, card);
    name->setObjectName(QStringLiteral("pobRowName"));
    names->addWidget(name);
    if (l && !l->unit.isEmpty())
        names->addWidget(invLabel(app::tr(l->unit), sc.mutedText, 11, false, card));
    top->addLayout(names, 1);
    auto* minus = invStepButton(QStringLiteral("−"), true, card);
    minus->setObjectName(QStringLiteral("pobMinus"));
    auto* qty = new QLineEdit(l ? l->qtyText : QString(), card);
    qty->setObjectName(QStringLiteral("pobQty"));
    qty->setPlaceholderText(QStringLiteral("0"));
    qty->setAlignment(Qt::AlignCenter);
    qty->setFixedWidth(64);
    auto* qtyBox = new NumberField(qty, NumberRules::amount().optional(), card);
    auto* plus = invStepButton(QStringLiteral("+"), true, card);
    plus->setObjectName(QStringLiteral("pobPlus"));
    top->addWidget(minus);
    top->addWidget(qtyBox);
    top->addWidget(plus);
    v->addLayout(top);
    // The narrow fields say what is wrong across the card, under their row.
    v->addWidget(qtyBox->takeMessage());

    // The price line shows only while the item is ordered: it is made the first time it
    // shows (most of a long catalogue is never ordered), then kept.
    struct PriceLine {
        QWidget* row = nullptr;
        QLabel* amount = nullptr;
    };
    // Shared because the refresh function is copied into _rowRefresh: all copies must see the same
    // price row, or each would make one of its own.
    auto priceLine = std::make_shared<PriceLine>();
    // Called from refresh alone, which has already checked that the screen and the line exist.
    auto makePriceLine = [self, key, card, v, priceLine] {
        // Looked up again because this can run long after the card was made, when the item is
        // first ordered.
        const colmera::Scheme& sc = colmera::scheme();
        const PobLine* l = self->line(key);
        auto* priceRow = new QWidget(card);
        priceRow->setObjectName(QStringLiteral("pobPriceRow"));
        auto* ph = new QHBoxLayout(priceRow);
        ph->setContentsMargins(0, 0, 0, 0);
        ph->addWidget(invLabel(pobTr("Price"), sc.mutedText, 12, false, priceRow));
        auto* price = new QLineEdit(priceRow);
        price->setObjectName(QStringLiteral("pobPrice"));
        price->setPlaceholderText(QStringLiteral("0"));
        price->setFixedWidth(90);
        // A price of 0 leaves the field empty so its placeholder shows. Whole prices are written
        // without a fraction, 12 as "12", and others as they are, 12.5 as "12.5".
        if (l && !moneyIsZero(l->price))
            price->setText(l->price == std::floor(l->price) ? wholeText(l->price)
                                                            : QString::number(l->price, 'g', 15));
        auto* priceBox = new NumberField(price, NumberRules::amount().optional(), priceRow);
        ph->addWidget(priceBox);
        ph->addStretch();
        QLabel* amount = invLabel(QString(), sc.ink, 13, true, priceRow);
        amount->setObjectName(QStringLiteral("pobLineAmount"));
        ph->addWidget(amount);
        v->addWidget(priceRow);
        v->addWidget(priceBox->takeMessage());
        stockAlignLabels(priceRow);
        QObject::connect(price, &QLineEdit::textEdited, self.data(), [self, key](const QString& t) {
            if (!self)
                return;
            // The line is changed first and the row refreshed second, so the amount shown is
            // worked out from the new price.
            self->typePrice(key, t);
            if (auto f = self->_rowRefresh.value(key))
                f();
        });
        *priceLine = { priceRow, amount };
    };

    // What a change of the line redraws: the border, the delete mark, the price line.
    QPointer<QLineEdit> qtyGuard(qty);
    // Taken before the first refresh, so the red colour is added to the plain look each time and
    // can be dropped again when the quantity leaves 1.
    const QString minusLook = minus->styleSheet();
    auto refresh = [self, key, card, minus, minusLook, qtyGuard, priceLine, makePriceLine] {
        if (!self)
            return;
        const PobLine* x = self->line(key);
        if (!x)
            return;
        const bool on = x->quantity > 0;
        // A refused figure outranks the ordered look: the border is red even if the other figure
        // on the line is good.
        card->setBorder(x->qtyRefused || x->priceRefused
                ? colmera::danger
                : (on ? colmera::chosenLineEdge.current() : colmera::scheme().line));
        minus->setEnabled(on);
        minus->setText(x->quantity == 1 ? QStringLiteral("🗑") : QStringLiteral("−"));
        // At 1 the minus removes the line: a red delete mark on the same button.
        minus->setStyleSheet(
            x->quantity == 1 ? minusLook + QStringLiteral("QPushButton{color:%1;}").arg(colmera::lightColors.danger.name()) : minusLook);
        // Once made, the price row is hidden rather than deleted when the quantity returns to 0,
        // so a price typed earlier is there when the item is ordered again.
        if (on && !priceLine->row)
            makePriceLine();
        if (priceLine->row) {
            priceLine->row->setVisible(on);
            priceLine->amount->setText(pobMoney(x->quantity * x->price));
        }
        // The field is rewritten only when its text differs and the user is not in it, so typing
        // is not interrupted and the cursor does not jump.
        if (qtyGuard && qtyGuard->text() != x->qtyText && !qtyGuard->hasFocus())
            qtyGuard->setText(x->qtyText);
    };
    // Stored under the key so that stepQty() can reach this card, then run once to draw the first
    // state. A card made later for the same key replaces the entry.
    _rowRefresh.insert(key, refresh);
    refresh();
    connect(minus, &QPushButton::clicked, this, [self, key] {
        if (self)
            self->stepQty(key, -1);
    });
    connect(plus, &QPushButton::clicked, this, [self, key] {
        if (self)
            self->stepQty(key, 1);
    });
    connect(qty, &QLineEdit::textEdited, this, [self, key](const QString& t) {
        if (!self)
            return;
        self->typeQty(key, t);
        if (auto f = self->_rowRefresh.value(key))
            f();
    });
    return card;
}

// Opens a sheet for an item the catalogue lacks and passes its texts to addCustom(), which does
// the checking and the redraw of the screen behind it.
void PoBuilderScreen::_addCustomItem()
{
    QVBoxLayout* col = nullptr;
    auto* sheet = poKitSheet(this, &col);
    sheet->setObjectName(QStringLiteral("pobCustomSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QWidget* content = col->parentWidget();
    col->addWidget(poKitLabel(pobTr("Add item not on the list"), poKitInk(), 17, true, content));
    auto* name = poKitField(pobTr("Item name"), QString(), content);
    name->setObjectName(QStringLiteral("pobCustomName"));
    col->addWidget(name);
    auto* pair = new QHBoxLayout;
    auto* unit = poKitField(pobTr("Unit"), QStringLiteral("pcs"), content);
    auto* qty = poKitField(pobTr("Qty"), QStringLiteral("1"), content);
    pair->addWidget(unit);
    pair->addWidget(qty);
    col->addLayout(pair);
    auto* price = poKitField(pobTr("Price (EGP)"), QString(), content);
    col->addWidget(price);
    auto* add = poKitButton(pobTr("Add to order"), colmera::accent, content);
    add->setObjectName(QStringLiteral("pobCustomAdd"));
    col->addWidget(add);
    QPointer<PoBuilderScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // The handler is bound to the sheet's content, so it ends with the fields it points to. Only
    // the screen and the sheet need guards.
    connect(add, &QPushButton::clicked, content, [self, guard, name, unit, qty, price] {
        if (!self || !guard)
            return;
        if (name->text().trimmed().isEmpty())
            return;
        const QString refusal = self->addCustom(name->text(), unit->text(), qty->text(), price->text());
        // On a refusal the sheet stays open with the typed values, so the user can correct them
        // and press again.
        if (!refusal.isEmpty()) {
            platform::ui::showSnackBar(guard, refusal, colmera::danger);
            return;
        }
        guard->finishWith(true);
    });
    stockAlignLabels(sheet);
    sheet->open();
    name->setFocus();
}

// Saves the basket as a draft order and gives true once the order is written, false when nothing
// was ordered, a figure was refused or a call failed. Product records come first, because the
// order lines refer to them by id.
QCoro::Task<bool> PoBuilderScreen::_create()
{
    QPointer<PoBuilderScreen> self(this);
    if (_saving)
        co_return false;
    // Positions rather than pointers, because they stay right if the basket grows during one of
    // the waits below.
    QList<int> taken;
    for (int i = 0; i < _basket.size(); ++i)
        if (_basket[i].quantity > 0)
            taken << i;
    if (taken.isEmpty())
        co_return false;
    // Looks at every line, not just the ordered ones: a refused quantity is held as 0, so the line
    // would otherwise be left out of the order without a word.
    for (const PobLine& l : _basket)
        if (l.qtyRefused || l.priceRefused) {
            const QString why = AppState::instance().isArabic()
                ? QStringLiteral("صحّح الأرقام المعلّمة بالأحمر (بدون فواصل)")
                : QStringLiteral("Put right the figures marked in red (numbers without commas)");
            platform::ui::showSnackBar(this, why, colmera::danger);
            emit createFailed(why);
            co_return false;
        }
    // Set before the first wait, so a second press returns at the top instead of writing a second
    // order. It is cleared on failure; on success the screen is closed.
    _saving = true;
    refreshBar();
    try {
        auto& db = platform::backend::BackendClient::instance();
        // Read once for each press and joined with a running number, so the codes of one press
        // differ: with a time of 1700000000000 they are W1700000000000-1, W1700000000000-2 and so
        // on.
        const qint64 ms = platform::clock().nowUtc().toMSecsSinceEpoch();
        int added = 0;
        const QString supplierId = rowText(_supplier, "id");
        for (int i : taken) {
            if (!self)
                co_return false;
            PobLine& l = self->_basket[i];
            if (!l.productMasterId) {
                const Json row { { "name_en", platform::toUtf8(l.name) },
                    { "name_ar", platform::toUtf8(l.name) }, { "unit", platform::toUtf8(l.unit) },
                    { "department", std::string("general") },
                    { "code", platform::toUtf8(QStringLiteral("W%1-%2").arg(ms).arg(++added)) },
                    { "brand_id", nullptr }, { "supplier_id", platform::toUtf8(supplierId) },
                    { "is_active", true } };
                const Json made = co_await db.from(QStringLiteral("product_master"))
                                      .insert(row)
                                      .select(QStringLiteral("id"))
                                      .single()
                                      .execute();
                if (!self)
                    co_return false;
                // Kept on the line: a second press after a later failure creates it no more.
                self->_basket[i].productMasterId = rowText(made, "id");
            } else if (l.needsSupplierTag) {
                const Json tag { { "supplier_id", platform::toUtf8(supplierId) } };
                // The condition on an empty supplier keeps a product that has gained a supplier
                // since the catalogue was read from being retagged. It also makes a second press
                // harmless here, as a product already tagged no longer matches.
                co_await db.from(QStringLiteral("product_master"))
                    .update(tag)
                    .eq(QStringLiteral("id"), *l.productMasterId)
                    .is(QStringLiteral("supplier_id"), platform::backend::IsValue::Null)
                    .execute();
                if (!self)
                    co_return false;
            }
        }
        PurchaseOrderDraft d;
        d.category = self->_category;
        d.status = QStringLiteral("draft");
        d.notes = self->_notes.trimmed();
        d.notesNullWhenEmpty = true;
        d.supplierId = supplierId;
        d.supplierName = pobSupplierName(self->_supplier);
        d.branchId = AppState::instance().selectedBranchId();
        d.amount = self->total();
        // By now each of these lines has a product id, either from the catalogue or from the loop
        // above.
        for (int i : taken) {
            const PobLine& l = self->_basket[i];
            PurchaseOrderLine pl;
            pl.itemName = l.name;
            pl.quantity = l.quantity;
            pl.unit = l.unit;
            pl.productMasterId = l.productMasterId;
            pl.unitPrice = l.price;
            d.lines << pl;
        }
        const PurchaseOrderWritten w = co_await writePurchaseOrder(d);
        // The order exists at this point, so the answer is true even though the screen has gone
        // and nobody can be told through it.
        if (!self)
            co_return true;
        // Sent before the screen is popped, so listeners hear of the order while the builder is
        // still there.
        emit self->created(w.id);
        platform::ui::Navigator::popFrom(self);
        co_return true;
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return false;
        // Cleared before refreshBar(), which reads it to switch the button back on. Product ids
        // gained before the failure remain on their lines for the next press.
        self->_saving = false;
        self->refreshBar();
        const QString message = failureLine(QStringLiteral("Could not create PO: "), why);
        platform::ui::showSnackBar(self, message, colmera::danger);
        emit self->createFailed(message);
        co_return false;
    }
}

// --- the supplier picker

namespace {

// Used by both pickers. The list stops at 500 active suppliers, and the search in the picker works
// on these rows without asking the backend again.
QCoro::Task<Rows> pobReadSuppliers()
{
    const Json rows = co_await platform::backend::BackendClient::instance()
                          .from(QStringLiteral("suppliers"))
                          .select(QStringLiteral("id, name_en, name_ar"))
                          .eq(QStringLiteral("is_active"), true)
                          .order(QStringLiteral("name_en"), platform::backend::SortOrder::Ascending)
                          .limit(500)
                          .execute();
    co_return rowsOf(rows);
}

// The search field and the list of matching suppliers; a tap hands the row on. The
// field is the light sheet's own, or on a page (`onPage`) the theme's input.
QWidget* pobSupplierList(const Rows& suppliers, std::function<void(const Json&)> onPick, QWidget* parent,
    const QColor& ink, const QColor& muted, const QColor& line, bool onPage)
{
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* search = poKitField(pobTr("Search suppliers..."), QString(), box);
    if (onPage)
        search->setStyleSheet(QString());
    search->setObjectName(QStringLiteral("pobSupplierSearch"));
    v->addWidget(search);
    auto* listHolder = new QWidget(box);
    auto* lv = new QVBoxLayout(listHolder);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    v->addWidget(listHolder, 1);
    // Held by the search field's connection, so it lives as long as the box does. The function
    // does not capture its own pointer, which would keep it alive for good.
    auto fill = std::make_shared<std::function<void(const QString&)>>();
    *fill = [listHolder, lv, suppliers, onPick, ink, muted, line](const QString& query) {
        // Empties the layout completely, including the stretch added at the end of the last fill,
        // so stretches do not pile up with each key typed.
        while (QLayoutItem* item = lv->takeAt(0)) {
            if (QWidget* w = item->widget())
                w->deleteLater();
            delete item;
        }
        const Rows shown = pobPickerMatches(suppliers, query);
        if (shown.empty()) {
            QLabel* none = poKitLabel(pobTr("No suppliers found"), muted, 14, false, listHolder);
            none->setObjectName(QStringLiteral("pobNoSuppliers"));
            none->setAlignment(Qt::AlignCenter);
            lv->addWidget(none);
        }
        // Made as they are seen when the list is inside a scrolling page already.
        auto kept = std::make_shared<const Rows>(shown);
        pageListAsSeen(enclosingScroll(listHolder), lv, int(kept->size()), [kept, onPick, ink, muted, line](int i, QWidget* host) -> QWidget* {
            const Json& s = (*kept)[std::size_t(i)];
            auto* b = new QPushButton(host);
            b->setObjectName(QStringLiteral("pobSupplierRow"));
            b->setCursor(Qt::PointingHandCursor);
            paintBareButton(b,
                QStringLiteral("border-bottom:1px solid %1;border-radius:0;min-height:44px;padding:0;").arg(cssColor(line)));
            auto* h = new QHBoxLayout(b);
            h->setContentsMargins(4, 0, 4, 0);
            QLabel* name = poKitLabel(pobSupplierName(s), ink, 14, true, b);
            QLabel* chevron
                = poKitLabel(platform::ui::Mirror::ofApplication().forward(),
                    muted, 18, true, b);
            // The labels cover the button; letting the mouse through them makes a tap on the name
            // or the arrow count as a tap on the row.
            for (QLabel* l : { name, chevron })
                l->setAttribute(Qt::WA_TransparentForMouseEvents);
            h->addWidget(name, 1);
            h->addWidget(chevron);
            QObject::connect(b, &QPushButton::clicked, b, [onPick, s] { onPick(s); });
            stockAlignLabels(b); // a row made later is aligned as the page was
            return b;
        });
        lv->addStretch();
    };
    (*fill)(QString());
    QObject::connect(search, &QLineEdit::textChanged, box, [fill](const QString& q) { (*fill)(q); });
    return box;
}

} // namespace

// Asks for a supplier in a sheet, opens the builder for it and ends once that builder is gone, so
// whoever awaits it can continue after the order has been made or given up. It ends early if the
// sheet is dismissed, the builder cannot be opened or the calling widget goes away.
QCoro::Task<> showSupplierPickerForPo(QWidget* from, QString category)
{
    QPointer<QWidget> caller(from);
    // Read before the sheet is made, so the sheet opens with its list complete.
    const Rows suppliers = co_await pobReadSuppliers();
    if (!caller)
        co_return;
    QVBoxLayout* col = nullptr;
    QPointer<platform::ui::BottomSheet> sheet = poKitSheet(caller, &col, 0.75);
    sheet->setObjectName(QStringLiteral("pobPickerSheet"));
    QWidget* content = col->parentWidget();
    col->addWidget(poKitLabel(pobTr("Choose supplier"), poKitInk(), 17, true, content));
    col->addWidget(poKitLabel(pobTr("Select who this order goes to"), poKitMuted(), 12, false, content));
    // Shared between the tap handler and this coroutine, so the chosen supplier is still at hand
    // after the sheet has closed.
    auto chosen = std::make_shared<std::optional<Json>>();
    col->addWidget(pobSupplierList(
        suppliers,
        [sheet, chosen](const Json& s) {
            *chosen = s;
            if (sheet)
                sheet->finishWith(true);
        },
        content, poKitInk(), poKitMuted(), poKitLine(), false));
    const QVariant v = co_await poKitRun(sheet);
    // A dismissed sheet gives no valid result, and the chosen supplier is checked as well before
    // it is read.
    if (!v.isValid() || !*chosen || !caller)
        co_return;
    QPointer<PoBuilderScreen> builder = new PoBuilderScreen(**chosen, category);
    if (!openScreen(caller, builder))
        co_return;
    // If the builder were already gone, its destroyed signal would have passed and the wait below
    // would not end.
    if (!builder || !caller)
        co_return;
    // The wait ends on a timer the caller holds, fired once the builder is gone: a
    // signal of the builder itself would be dropped along with it.
    QPointer<QTimer> closed = new QTimer(caller);
    closed->setSingleShot(true);
    QObject::connect(builder, &QObject::destroyed, closed, [closed] {
        if (closed)
            closed->start(0);
    });
    NextTimeout builderGone(closed.data());
    co_await builderGone;
    if (closed)
        closed->deleteLater();
}

SupplierPickerScreen::SupplierPickerScreen(QString category, QWidget* parent)
    : QWidget(parent)
    , _category(std::move(category))
{
    setObjectName(QStringLiteral("SupplierPickerScreen"));
    _col = screenColumn(this);
    // The top bar is added once, here; rebuild() replaces only the body under it.
    _col->addWidget(new AppTopBar(
        QStringLiteral("Choose supplier"), QStringLiteral("Select who this order goes to"), nullptr, this));
    rebuild();
    _load();
}

// Success and failure both clear _loading, redraw and emit loaded. After a failure the list is
// built from the suppliers held so far, none on a first load, and the error shows in a snack bar.
QCoro::Task<> SupplierPickerScreen::_load()
{
    QPointer<SupplierPickerScreen> self(this);
    try {
        const Rows rows = co_await pobReadSuppliers();
        if (!self)
            co_return;
        self->_suppliers = rows;
        self->_loading = false;
        self->rebuild();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        self->_loading = false;
        self->rebuild();
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Error: "), why), colmera::danger);
    }
    if (self)
        emit self->loaded();
}

void SupplierPickerScreen::rebuild()
{
    if (_body) {
        // Taken out of the layout at once, since the deletion comes later and two stretched bodies
        // would otherwise share the space.
        _col->removeWidget(_body);
        _body->deleteLater();
    }
    const colmera::Scheme& sc = colmera::scheme();
    if (_loading) {
        _body = new LoadingWidget({}, this);
    } else {
        QPointer<SupplierPickerScreen> self(this);
        QScrollArea* scroll = platform::ui::clearScrollArea(this);
        auto* page = new QWidget;
        auto* pv = new QVBoxLayout(page);
        pv->setContentsMargins(16, 10, 16, 16);
        scroll->setWidget(page); // first: the list finds its scroll area
        pv->addWidget(pobSupplierList(
            _suppliers,
            [self](const Json& s) {
                if (self)
                    self->choose(s);
            },
            page, sc.ink, sc.mutedText, sc.line, true));
        _body = scroll;
    }
    _col->addWidget(_body, 1);
    stockAlignLabels(this);
}

// The builder takes this screen's place, so going back from it does not return to the picker.
// Without a navigator nothing would own the new builder, so it is deleted here.
void SupplierPickerScreen::choose(const Json& supplier)
{
    auto* builder = new PoBuilderScreen(supplier, _category);
    if (auto* nav = platform::ui::Navigator::of(this))
        nav->replace(builder);
    else
        delete builder;
}

} // namespace app

namespace app {
// Lets the picker be opened by registration with arguments. An empty category becomes "warehouse",
// and the picker hands it on to the builder and so to the saved order.
QUILLORA_REGISTER_SCREEN_WITH_ARGS(SupplierPickerScreen, [](const ::app::Json& args) -> QWidget* {
    const QString category = rowText(args, "category");
    return new SupplierPickerScreen(category.isEmpty() ? QStringLiteral("warehouse") : category);
})
}
