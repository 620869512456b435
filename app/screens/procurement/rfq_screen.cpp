/*
 * Shows requests for quotation as cards under a row of counts, and opens a sheet for one request
 * where supplier bids are listed, added and awarded. The plain rules come first and need no
 * widget: they label a status, fold bids into their requests, rank totals and turn typed input
 * into rows to insert. The screen keeps each request behind a shared pointer, and the sheet takes
 * the same pointer, so an award can write the new status into the row they share. After an award
 * the sheet first has the screen reload and then reloads its own bids. The network work runs in
 * coroutines that can outlast the widgets, so a QPointer is tested after a wait before a widget is
 * touched.
 */
#include "app/screens/procurement/rfq_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/inventory/warehouse_replenish_screen.h"
#include "app/screens/more/exec_kit.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/widgets/app_card.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace app {

namespace {

platform::ui::TextBlock* rfqText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

// Takes a label that is already translated, as rfqChip and rfqAccentButton do; rfqField is the one
// helper here that translates its label itself.
QWidget* rfqTag(const QString& label, const QColor& color, const QColor& ground, QWidget* parent)
{
    auto* t = rfqText(label, 11, QFont::Bold, color, parent);
    // Qt leaves a style sheet background undrawn on a plain QWidget subclass unless this attribute
    // is set.
    t->setAttribute(Qt::WA_StyledBackground, true);
    t->setContentsMargins(8, 2, 8, 2);
    // HexArgb keeps the alpha in the colour's name. The default form, #rrggbb, would drop it and
    // turn the faint grounds from rfqTint into solid colour.
    paintRoundedFill(t, ground.name(QColor::HexArgb), 8);
    return t;
}

// A small grey chip: an icon and a text.
QWidget* rfqChip(platform::ui::Glyph glyph, const QString& label, QWidget* parent, const QString& name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    h->addWidget(new platform::ui::GlyphWidget(glyph, colmera::scheme().mutedText, 14, w));
    auto* t = rfqText(label, 11, QFont::Normal, colmera::scheme().mutedText, w);
    t->setObjectName(QStringLiteral("chipText"));
    h->addWidget(t);
    return w;
}

// Adds the label and then the field to `col`, translating `label` itself, so callers pass the
// untranslated words. The field is already in the layout when it is returned, which lets _addBid
// hand it on to NumberField::replaceIn.
QLineEdit* rfqField(const QString& label, QVBoxLayout* col, QWidget* parent, const QString& name)
{
    col->addWidget(rfqText(app::tr(label), 12, QFont::DemiBold, colmera::scheme().secondaryText, parent));
    auto* f = new QLineEdit(parent);
    f->setObjectName(name);
    f->setMinimumHeight(40);
    col->addWidget(f);
    return f;
}

// Returns the button without placing it; the caller adds it to its own column.
QPushButton* rfqAccentButton(const QString& label, QWidget* parent, const QString& name)
{
    auto* b = new QPushButton(label, parent);
    b->setObjectName(name);
    b->setMinimumHeight(46);
    formSubmitLook(b);
    return b;
}

// Works on its own copy of the colour, so the palette entry stays as it is. An alpha of 0x14 is 20
// of 255, about 8 percent, enough to tint the ground under text of the same colour.
QColor rfqTint(QColor c)
{
    c.setAlpha(0x14);
    return c;
}

// Every request for quotation with its bids applied, page by page.
QCoro::Task<Rows> readRfqs()
{
    // Pages are cut by row position, so both reads name an order; without one the server could
    // return rows in a different sequence for each page, repeating some and missing others.
    Rows rfqs = co_await fetchAllRows([](int first, int last) {
        return platform::backend::BackendClient::instance()
            .from(QStringLiteral("rfqs"))
            .select(QStringLiteral("id, title, branch_id, needed_by, status, created_at"))
            .order(QStringLiteral("created_at"))
            .range(first, last)
            .execute();
    });
    const Rows bids = co_await fetchAllRows([](int first, int last) {
        return platform::backend::BackendClient::instance()
            .from(QStringLiteral("rfq_bids"))
            .select(QStringLiteral("id, rfq_id, total"))
            .order(QStringLiteral("created_at"))
            .range(first, last)
            .execute();
    });
    // Needs both reads complete: a best bid worked out from a part of the pages could miss a lower
    // total on a later one.
    rfqApplyBids(rfqs, bids);
    co_return rfqs;
}

} // namespace

// --- rules

QString rfqStatusLabel(const Json& status)
{
    // Whatever is neither awarded nor closed reads as Open, a null or unfamiliar status included.
    // The result is the untranslated word; _rfqCard passes it through app::tr.
    const QString s = toText(status);
    if (s == QLatin1String("awarded"))
        return QStringLiteral("Awarded");
    if (s == QLatin1String("closed"))
        return QStringLiteral("Closed");
    return QStringLiteral("Open");
}

// Branches on the same two words as rfqStatusLabel and rfqStatusBg, with the same fallback. A new
// status has to be added to the three together, or a chip's word and its colours will disagree.
QColor rfqStatusColor(const Json& status)
{
    const QString s = toText(status);
    if (s == QLatin1String("awarded"))
        return colmera::success;
    if (s == QLatin1String("closed"))
        return colmera::mutedText;
    return invInk(colmera::accent);
}

QColor rfqStatusBg(const Json& status)
{
    const QString s = toText(status);
    if (s == QLatin1String("awarded"))
        return rfqTint(colmera::success);
    if (s == QLatin1String("closed"))
        return colmera::line;
    return rfqTint(colmera::accent);
}

// Writes two extra fields into each request, `_bidCount` and `_bestBid`, which _rfqCard reads. It
// goes over the bids once to collect figures by request id and then over the requests, so a bid
// whose request is not in `rfqs` has no effect. Bids of 900, 750 and one without a total give a
// count of 3 and a best of 750.
void rfqApplyBids(Rows& rfqs, const Rows& bids)
{
    std::map<QString, int> counts;
    std::map<QString, double> best;
    for (const Json& b : bids) {
        const Json& rfqId = rowField(b, "rfq_id");
        if (rfqId.is_null())
            continue;
        const QString key = toText(rfqId);
        // Counted before the total is looked at, so a bid with no numeric total still adds to the
        // count though it cannot be the best.
        ++counts[key];
        const Json& total = rowField(b, "total");
        if (!total.is_number())
            continue;
        const double t = total.get<double>();
        const auto it = best.find(key);
        if (it == best.end() || t < it->second)
            best[key] = t;
    }
    for (Json& r : rfqs) {
        const QString key = rowText(r, "id");
        const auto c = counts.find(key);
        // A request without bids gets 0 here and null below, rather than no field, so the card can
        // print the count as it stands.
        r["_bidCount"] = c == counts.end() ? 0 : c->second;
        const auto b = best.find(key);
        // Null, not 0, marks that no total is known; a 0 would be shown as a real best price.
        r["_bestBid"] = b == best.end() ? Json(nullptr) : Json(b->second);
    }
}

// Counts a row as open or awarded only on those exact words, while the total takes in each row.
// The parts therefore need not add up: 2 open, 1 awarded and 2 closed give 5, 2 and 1.
RfqCounts rfqCounts(const Rows& rfqs)
{
    RfqCounts c;
    for (const Json& r : rfqs) {
        ++c.total;
        const Json& s = rowField(r, "status");
        if (s == "open")
            ++c.open;
        else if (s == "awarded")
            ++c.awarded;
    }
    return c;
}

// Gives the number without a currency; the cards wrap it in withCurrency.
QString rfqMoney(double value)
{
    return fmtNum(value, 0);
}

// Reads just the first ten characters, so a full timestamp works as well as a plain date. Text
// that is no ISO date comes back unchanged instead of vanishing from the card.
QString rfqFmtDate(const Json& value)
{
    const QString s = toText(value);
    const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
        return s;
    // Noon is used because some time zones skip midnight on the day their clocks change, and a
    // time that does not exist could shift the result.
    return fmtDate(QDateTime(d, QTime(12, 0)), QStringLiteral("d MMM"));
}

// The first and last day offered for the needed-by date, counted in whole calendar years: any day
// in 2030 gives 1 January 2029 to 1 January 2033. The date already chosen is clamped to the same
// pair before the picker opens.
std::pair<QDate, QDate> rfqNeededByRange(const QDate& today)
{
    return { QDate(today.year() - 1, 1, 1), QDate(today.year() + 3, 1, 1) };
}

// Builds the row that _create inserts, or nothing when the title is empty after trimming, so a
// title of spaces is refused too. A new request starts as "open", the word rfqCounts looks for.
std::optional<Json> rfqNewRow(
    const QString& title, const std::optional<QDate>& neededBy, const std::optional<QString>& branchId)
{
    const QString t = title.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    Json row = Json::object();
    row["title"] = platform::toUtf8(t);
    row["status"] = "open";
    // A missing branch is written as an explicit null, whereas a missing date below leaves its
    // field out of the row altogether.
    row["branch_id"] = branchId ? Json(platform::toUtf8(*branchId)) : Json(nullptr);
    if (neededBy)
        row["needed_by"] = platform::toUtf8(neededBy->toString(Qt::ISODate));
    return row;
}

// Empty when no bid has a numeric total, and then rfqIsLowest marks none. Bids without a number
// are passed over and not treated as 0, which would beat each real offer.
std::optional<double> rfqLowestTotal(const Rows& bids)
{
    std::optional<double> lowest;
    for (const Json& b : bids) {
        const Json& t = rowField(b, "total");
        if (t.is_number() && (!lowest || t.get<double>() < *lowest))
            lowest = t.get<double>();
    }
    return lowest;
}

// Exact comparison of doubles holds here because `lowest` was copied from one of these same totals
// with no arithmetic in between. Ties are all marked: with 800, 650 and 650, both bids of 650
// count as lowest.
bool rfqIsLowest(const Json& bid, const std::optional<double>& lowest)
{
    const Json& t = rowField(bid, "total");
    return lowest && t.is_number() && t.get<double>() == *lowest;
}

// Sorts its own copy by rising total and puts bids without a number last: no total, 900, 700
// becomes 700, 900, no total. The stable sort leaves bids with equal totals in the order they
// came.
Rows rfqRankBids(Rows bids)
{
    std::stable_sort(bids.begin(), bids.end(), [](const Json& a, const Json& b) {
        const Json& ta = rowField(a, "total");
        const Json& tb = rowField(b, "total");
        // Handles the cases where a side has no number. Two such bids must compare as equal, false
        // both ways round, because std::stable_sort needs a consistent order.
        if (!ta.is_number() || !tb.is_number())
            return ta.is_number() && !tb.is_number();
        return ta.get<double>() < tb.get<double>();
    });
    return bids;
}

// Reads the `suppliers` object that the query in _loadBids embeds in each bid. A bid without that
// object, or with no name to show, gets the fixed words so that its card still has a heading.
QString rfqBidSupplierName(const Json& bid, bool arabic)
{
    const Json& sup = rowField(bid, "suppliers");
    if (!sup.is_object())
        return QStringLiteral("Unknown supplier");
    const Json& mine = rowField(sup, arabic ? "name_ar" : "name_en");
    // The name in the other language steps in when the one wanted is null.
    const Json& chosen = mine.is_null() ? rowField(sup, arabic ? "name_en" : "name_ar") : mine;
    const QString name = toText(chosen);
    return name.isEmpty() ? QStringLiteral("Unknown supplier") : name;
}

// Returns either a row ready to insert or a message, never both. The message is left untranslated
// and _saveBid translates it when showing it. These checks repeat some made in the form, so the
// rules hold for whoever calls this.
RfqBidCheck rfqBidRow(const QString& rfqId, const RfqBidInput& input)
{
    RfqBidCheck out;
    const std::optional<double> total = parseTypedNumber(input.total);
    // An empty supplier id is what arrives when nothing was picked, or when the form had no
    // supplier list at all. The total must be above zero as money.
    if (input.supplierId.isEmpty() || !total || moneySign(*total) <= 0) {
        out.message = QStringLiteral("Select a supplier and enter a valid total");
        return out;
    }
    Json row = Json::object();
    row["rfq_id"] = platform::toUtf8(rfqId);
    row["supplier_id"] = platform::toUtf8(input.supplierId);
    row["total"] = *total;
    const QString lead = input.leadTime.trimmed();
    if (!lead.isEmpty()) {
        // A lead time is whole days; "2.5" or "1,5" is refused rather than dropped.
        const std::optional<double> days = parseTypedNumber(lead);
        // Comparing the number with its floor finds a fraction: 2.5 against 2 is refused, 14
        // against 14 passes. Both 0 and 3650 are accepted and 3651 is refused; the form's own
        // check uses the same upper limit and must change with this one.
        if (!days || *days != std::floor(*days) || *days < 0 || *days > 3650) {
            out.message = QStringLiteral("Enter the lead time in whole days");
            return out;
        }
        row["lead_time_days"] = wholeNumber(*days).value_or(0);
    }
    const QString notes = input.notes.trimmed();
    // Lead time and notes left blank are not in the row at all, so the insert sends no value for
    // them.
    if (!notes.isEmpty())
        row["notes"] = platform::toUtf8(notes);
    // Set only once each check has passed; _saveBid takes the presence of `row` as the sign that
    // the input is good.
    out.row = std::move(row);
    return out;
}

// --- the bids sheet

RfqBidsSheet::RfqBidsSheet(QWidget* host, std::shared_ptr<Json> rfq, std::function<QCoro::Task<>()> onChanged)
    : platform::ui::DraggableSheet(host, 0.7, 0.4, 0.92)
    , _rfq(std::move(rfq))
    , _onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("bidsSheet"));
    // Closing destroys the sheet, even with a load or an award still under way. That is why its
    // coroutines hold a QPointer to it and test it after waiting.
    setAttribute(Qt::WA_DeleteOnClose);
    setPanelColor(colmera::scheme().page);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 4, 20, 20);
    col->setSpacing(10);
    const Json& title = rowField(*_rfq, "title");
    auto* head = rfqText(title.is_null() ? app::tr(QStringLiteral("RFQ")) : toText(title), 18, QFont::Bold,
        colmera::scheme().ink, content);
    head->setWrap(true);
    col->addWidget(head);
    col->addWidget(rfqText(app::tr(QStringLiteral("Vendor bids — lowest highlighted")), 12, QFont::Normal,
        colmera::scheme().mutedText, content));
    // A full-width button keeps its sign beside the words in both directions.
    auto* add = new QPushButton(QStringLiteral("+  ") + app::tr(QStringLiteral("Add Bid")), content);
    add->setObjectName(QStringLiteral("addBid"));
    add->setMinimumHeight(42);
    paintOutline(add, colmera::accent, 10, QStringLiteral("font-weight:600;"));
    QPointer<RfqBidsSheet> self(this);
    connect(add, &QPushButton::clicked, this, [self] {
        if (self)
            self->_addBid();
    });
    col->addWidget(add);
    // The box holding just the bid cards. rebuild empties and refills it, so the heading and the
    // add button above stay in place through a reload.
    _listBox = new QWidget(content);
    _list = new QVBoxLayout(_listBox);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(8);
    col->addWidget(_listBox);
    col->addStretch();
    setContent(new platform::ui::SheetScrollBody(content));
    // The list box and its layout must exist by now, since rebuild fills them and _loadBids hands
    // rebuild on to the start of its load.
    rebuild();
    // The two loads run side by side: a QCoro task starts at once and goes on after its Task
    // object is dropped. Neither waits for the other, so bids can show before the supplier names
    // are there.
    _loadBids();
    _loadSuppliers();
}

// Reads the bids of this request, ranks them and redraws. It runs when the sheet opens, after a
// saved bid and after an award, so two runs can overlap; the generation number decides whose
// answer is used. `bidsLoaded` is emitted on success and on failure, but not by a run that was
// overtaken.
QCoro::Task<> RfqBidsSheet::_loadBids()
{
    QPointer<RfqBidsSheet> self(this);
    const quint64 generation = cashLoadBegins(this, _generation, _loading, &RfqBidsSheet::rebuild);
    try {
        const Json rows
            = co_await platform::backend::BackendClient::instance()
                  .from(QStringLiteral("rfq_bids"))
                  .select(QStringLiteral("id, rfq_id, supplier_id, total, lead_time_days, notes, awarded, "
                                         "created_at, suppliers(name_en, name_ar)"))
                  .eq(QStringLiteral("rfq_id"), rowText(*_rfq, "id"))
                  .order(QStringLiteral("total"), platform::backend::SortOrder::Ascending)
                  .limit(200)
                  .execute();
        // A run whose number is no longer the current one leaves at once, without touching
        // `_loading` or the list, which belong to the newer run.
        if (!self || generation != self->_generation)
            co_return;
        // Ranked here again, since the rule for bids without a numeric total is that of
        // rfqRankBids and should not hang on how the server orders nulls.
        self->_bids = rfqRankBids(rowsOf(rows));
        self->_loading = false;
        self->rebuild();
        emit self->bidsLoaded();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // After a failure the list is emptied, so older bids are not left standing as if they were
        // current.
        self->_bids.clear();
        self->_loading = false;
        self->rebuild();
        platform::ui::showSnack(self, platform::ui::SnackTone::Neutral,
            failureLine(QStringLiteral("Failed to load bids"), why));
        emit self->bidsLoaded();
    }
}

// Fills the names that _addBid offers. Nothing is redrawn, because the bid cards take their names
// from the bids themselves; a form opened after this finishes finds the list, and one already open
// keeps what it had.
QCoro::Task<> RfqBidsSheet::_loadSuppliers()
{
    QPointer<RfqBidsSheet> self(this);
    try {
        const Json rows = co_await whLoadSupplierNames();
        if (!self)
            co_return;
        self->_suppliers = rowsOf(rows);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not load suppliers: "), why), colmera::danger);
    }
}

// Redraws the list from `_loading`, `_bids` and `_awardBusy`, so those are set first and this is
// called afterwards.
void RfqBidsSheet::rebuild()
{
    // Direct children only: deleting a card deletes what lies inside it, and a list that also held
    // those inner widgets would lead to deleting them twice. A deleted widget leaves its layout by
    // itself.
    qDeleteAll(_listBox->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    if (_loading) {
        _list->addWidget(new LoadingWidget({}, _listBox));
        return;
    }
    if (_bids.empty()) {
        auto* none = rfqText(app::tr(QStringLiteral("No bids submitted yet")), 13, QFont::Normal,
            colmera::scheme().mutedText, _listBox);
        none->setObjectName(QStringLiteral("noBids"));
        none->setHAlign(Qt::AlignHCenter);
        _list->addWidget(none);
        return;
    }
    // Found once for the whole list and passed to each card, as a card by itself cannot know
    // whether its total is the lowest.
    const std::optional<double> lowest = rfqLowestTotal(_bids);
    for (const Json& b : _bids)
        _list->addWidget(_bidRow(b, lowest, _listBox));
}

// Builds one bid's card. Awarded takes precedence over lowest in both the tag and the border, so a
// winning bid that is also the cheapest shows Awarded alone.
QWidget* RfqBidsSheet::_bidRow(const Json& bid, const std::optional<double>& lowest, QWidget* parent)
{
    const bool isLowest = rfqIsLowest(bid, lowest);
    const bool awarded = rowFlag(bid, "awarded");
    const QString id = rowText(bid, "id");
    // Made without a parent; the AppCard built at the end receives it.
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* first = new QHBoxLayout;
    auto* name = rfqText(rfqBidSupplierName(bid, AppState::instance().isArabic()), 14, QFont::Bold,
        colmera::scheme().ink, inner);
    name->setObjectName(QStringLiteral("bidSupplier"));
    first->addWidget(name, 1);
    if (awarded) {
        auto* tag
            = rfqTag(app::tr(QStringLiteral("Awarded")), colmera::success, rfqTint(colmera::success), inner);
        tag->setObjectName(QStringLiteral("awardedTag"));
        first->addWidget(tag);
    } else if (isLowest) {
        auto* tag
            = rfqTag(app::tr(QStringLiteral("Lowest")), invInk(colmera::accent), rfqTint(colmera::accent), inner);
        tag->setObjectName(QStringLiteral("lowestTag"));
        first->addWidget(tag);
    }
    v->addLayout(first);
    auto* second = new QHBoxLayout;
    const Json& total = rowField(bid, "total");
    auto* amount
        = rfqText(total.is_number() ? withCurrency(rfqMoney(total.get<double>())) : QStringLiteral("—"), 13,
            QFont::DemiBold, colmera::scheme().ink, inner);
    amount->setObjectName(QStringLiteral("bidTotal"));
    second->addWidget(amount);
    second->addStretch();
    if (!rowField(bid, "lead_time_days").is_null())
        second->addWidget(rfqChip(platform::ui::Glyph::Clock, fmtDayCount(wholeNumber(rowNumber(bid, "lead_time_days")).value_or(0)),
            inner, QStringLiteral("leadTime")));
    v->addLayout(second);
    if (!rowText(bid, "notes").isEmpty()) {
        auto* notes = rfqText(rowText(bid, "notes"), 12, QFont::Normal, colmera::scheme().secondaryText, inner);
        notes->setWrap(true);
        v->addWidget(notes);
    }
    auto* button = new QPushButton(
        awarded ? app::tr(QStringLiteral("Awarded")) : app::tr(QStringLiteral("Award this bid")), inner);
    button->setObjectName(QStringLiteral("award_") + id);
    button->setMinimumHeight(38);
    const QColor c = awarded ? colmera::success : colmera::accent;
    paintOutline(button, c, 10, QStringLiteral("font-weight:600;"), 1,
        awarded ? colmera::success : colmera::scheme().mutedText);
    // Off on the bid already awarded, and off on each card while an award is running, which takes
    // effect when rebuild draws the cards again.
    button->setEnabled(!awarded && !_awardBusy);
    QPointer<RfqBidsSheet> self(this);
    // The handler keeps its own copy, because `bid` refers into `_bids`, which a reload replaces.
    const Json copy = bid;
    connect(button, &QPushButton::clicked, this, [self, copy] {
        if (self)
            self->_award(copy);
    });
    v->addWidget(button);
    AppCard::Options o;
    o.borderColor = awarded ? colmera::success : (isLowest ? colmera::accent : colmera::scheme().line);
    auto* card = new AppCard(inner, o, parent);
    card->setObjectName(QStringLiteral("bid_") + id);
    return card;
}

namespace {

// Puts a request's bids back as they stood before an award whose status was refused:
// only `wasAwarded` awarded. Throws when that is refused (RefusedPartLeft, with
// `refusal`) or its outcome stays unknown (WriteStepsUnknown).
QCoro::Task<void> rfqPutBidsBack(QString rfqId, QStringList wasAwarded, std::exception_ptr refusal)
{
    // The put-back takes two updates: first `awarded` off for the whole request, which also
    // removes the new award, then on again for the bids that had it.
    Json off = Json::object();
    off["awarded"] = false;
    Json on = Json::object();
    on["awarded"] = true;
    // A coroutine lambda reads its captures from the lambda object itself, not from its own frame.
    // The work and check objects are therefore named locals, which live until the awaited steps
    // are over.
    const WriteStepWork clear = [rfqId, off]() -> QCoro::Task<Json> {
        co_return co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("rfq_bids"))
            .update(off)
            .eq(QStringLiteral("rfq_id"), rfqId)
            .execute();
    };
    const WriteStepWork restore = [rfqId, wasAwarded, on]() -> QCoro::Task<Json> {
        co_return co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("rfq_bids"))
            .update(on)
            .eq(QStringLiteral("rfq_id"), rfqId)
            .in(QStringLiteral("id"), wasAwarded)
            .execute();
    };
    // Whether the awarded bids of the request are exactly `ids`.
    const auto awardedAre = [rfqId](QStringList ids) -> WriteStepCheck {
        return [rfqId, ids]() -> QCoro::Task<bool> {
            const Json rows = co_await platform::backend::BackendClient::instance()
                                  .from(QStringLiteral("rfq_bids"))
                                  .select(QStringLiteral("id"))
                                  .eq(QStringLiteral("rfq_id"), rfqId)
                                  .eq(QStringLiteral("awarded"), true)
                                  .execute();
            QStringList found;
            for (const Json& r : rowsOf(rows))
                found << rowText(r, "id");
            // The query names no order, so both lists are sorted before they are compared;
            // otherwise the same bids in another sequence would count as a mismatch.
            found.sort();
            QStringList wanted = ids;
            wanted.sort();
            co_return found == wanted;
        };
    };
    // An empty list asks that no bid of the request is awarded, which is the state expected after
    // the first step.
    const WriteStepCheck cleared = awardedAre({});
    const WriteStepCheck restored = awardedAre(wasAwarded);
    const QString notKnown = app::tr(QStringLiteral("Not known: whether the bids were put back as they were. Reload the request and check."));
    const QString left = QStringLiteral(" — the bids were left changed; reload the request and check");
    WriteStep step = co_await runWriteStep(clear, cleared);
    // Restoring runs only after the clearing succeeded, and is left out when no bid was awarded
    // before, as clearing alone then gives the earlier state. If clearing did not succeed, `step`
    // still holds its outcome for the tests below.
    if (step.ok() && !wasAwarded.isEmpty())
        step = co_await runWriteStep(restore, restored);
    if (step.unknown())
        throw WriteStepsUnknown(step.failure, notKnown);
    if (step.refused())
        throw RefusedPartLeft(refusal, left);
}

} // namespace

// Makes one bid the winner. It checks that the request still has the status this sheet knows,
// notes which bids are awarded now, moves the award to the chosen bid and last sets the request's
// status. If that last step is refused, the bids are put back. Then the screen and the sheet are
// reloaded.
QCoro::Task<> RfqBidsSheet::_award(Json bid)
{
    // One award at a time: a second one would interleave its updates with the first and could note
    // a half-changed state as the one to restore.
    if (_awardBusy)
        co_return;
    QPointer<RfqBidsSheet> self(this);
    _awardBusy = true;
    rebuild();
    const QString rfqId = rowText(*_rfq, "id");
    const QString bidId = rowText(bid, "id");
    // The request's status as this sheet saw it: the award stands only on a request still
    // in that state (an open one, or one this sheet saw awarded and now re-awards).
    const QString seen = rowText(*_rfq, "status");
    // The row and the callback are copied to locals, because the sheet can be closed during a wait
    // while the status still has to be written and the screen still has to reload.
    std::shared_ptr<Json> rfq = _rfq;
    std::function<QCoro::Task<>()> onChanged = _onChanged;
    bool decided = false;
    QString current = seen;
    try {
        auto& db = platform::backend::BackendClient::instance();
        // A request another award moved on meanwhile is left as it stands: nothing is written.
        const Json now = co_await db.from(QStringLiteral("rfqs"))
                             .select(QStringLiteral("status"))
                             .eq(QStringLiteral("id"), rfqId)
                             .maybeSingle()
                             .execute();
        if (now.is_object())
            current = rowText(now, "status");
        // A request that no longer exists counts as decided too. With "open" seen and "awarded"
        // found, `decided` is true, `current` becomes "awarded" and the updates below are skipped.
        decided = !now.is_object() || current != seen;
        QStringList wasAwarded; // the bids awarded before, put back when the award is refused
        if (!decided) {
            // Must be read before the next update: once the flags are off, the server can no
            // longer tell which bids had them.
            const Json before = co_await db.from(QStringLiteral("rfq_bids"))
                                    .select(QStringLiteral("id"))
                                    .eq(QStringLiteral("rfq_id"), rfqId)
                                    .eq(QStringLiteral("awarded"), true)
                                    .execute();
            for (const Json& b : rowsOf(before))
                wasAwarded << rowText(b, "id");
        }
        if (!decided) {
            // The three updates, in this order; a failure stops the sequence.
            Json off = Json::object();
            // Cleared for the whole request first, or an earlier winner would stay awarded beside
            // the new one when a request is awarded again.
            off["awarded"] = false;
            co_await db.from(QStringLiteral("rfq_bids"))
                .update(off)
                .eq(QStringLiteral("rfq_id"), rfqId)
                .execute();
            Json on = Json::object();
            on["awarded"] = true;
            // Only a bid of this request can be awarded from its sheet.
            co_await db.from(QStringLiteral("rfq_bids"))
                .update(on)
                .eq(QStringLiteral("id"), bidId)
                .eq(QStringLiteral("rfq_id"), rfqId)
                .execute();
            Json status = Json::object();
            status["status"] = "awarded";
            // The update carries the expected status as a filter, so it matches no row if the
            // status changed after the read above. Asking for the id back makes it visible whether
            // a row was matched.
            const WriteStepWork award = [rfqId, seen, status]() -> QCoro::Task<Json> {
                auto q = platform::backend::BackendClient::instance()
                             .from(QStringLiteral("rfqs"))
                             .update(status)
                             .eq(QStringLiteral("id"), rfqId);
                // An empty text stands for a request without a status. In SQL a null never equals
                // a value, so that case needs its own test for null.
                if (seen.isEmpty())
                    q.is(QStringLiteral("status"), platform::backend::IsValue::Null);
                else
                    q.eq(QStringLiteral("status"), seen);
                co_return co_await q.select(QStringLiteral("id")).execute();
            };
            // A lost answer: the request standing awarded with this bid awarded is this award.
            const WriteStepCheck awarded = [rfqId, bidId]() -> QCoro::Task<bool> {
                const Json request = co_await platform::backend::BackendClient::instance()
                                         .from(QStringLiteral("rfqs"))
                                         .select(QStringLiteral("status"))
                                         .eq(QStringLiteral("id"), rfqId)
                                         .execute();
                // The request's status alone would also fit an award that went to another bid, so
                // this bid's own flag is read as well.
                const Json bid = co_await platform::backend::BackendClient::instance()
                                     .from(QStringLiteral("rfq_bids"))
                                     .select(QStringLiteral("awarded"))
                                     .eq(QStringLiteral("id"), bidId)
                                     .execute();
                co_return !rowsOf(request).empty() && rowText(rowsOf(request).front(), "status") == QLatin1String("awarded")
                    && !rowsOf(bid).empty() && rowFlag(rowsOf(bid).front(), "awarded");
            };
            std::exception_ptr refused;
            try {
                decided = !(co_await runDecisionStep(award, awarded,
                    app::tr(QStringLiteral("Not known: whether the bid was awarded. Reload the request and check."))));
            } catch (const WriteStepsUnknown&) {
                throw; // nothing is put back on an unknown outcome
            } catch (...) {
                // Kept for after the handler, because C++ does not allow co_await inside a catch
                // block and putting the bids back has to wait for the server.
                refused = std::current_exception();
            }
            if (refused) {
                // The request's status was refused: the bids go back as they were.
                co_await rfqPutBidsBack(rfqId, wasAwarded, refused);
                // Thrown on so that the outer handler reports the first refusal. If putting the
                // bids back fails, its own exception leaves from the line above instead and is the
                // one reported.
                std::rethrow_exception(refused);
            }
        }
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        self->_awardBusy = false;
        self->rebuild();
        platform::ui::showSnack(self, platform::ui::SnackTone::Neutral,
            failureLine(QStringLiteral("Failed to award bid"), why));
        emit self->awardFinished(false);
        co_return;
    }
    // Awarded, or decided by someone else first: either way the sheet shows the request
    // as it now stands.
    (*rfq)["status"] = decided ? platform::toUtf8(current) : std::string("awarded");
    // The status was written into the shared row just before, because the screen's reload replaces
    // its rows with new ones while this sheet keeps the old pointer. A later award from this sheet
    // reads its expected status from there.
    if (onChanged)
        co_await onChanged();
    if (!self)
        co_return;
    co_await self->_loadBids();
    if (!self)
        co_return;
    // The flag stays up through the reload, so cards drawn by _loadBids still have their buttons
    // off. The second rebuild is what turns them on again.
    self->_awardBusy = false;
    self->rebuild();
    if (decided)
        platform::ui::showSnack(self, platform::ui::SnackTone::Warning,
            app::tr(QStringLiteral("This request was already decided; the bids are refreshed")));
    else
        platform::ui::showSnack(self, platform::ui::SnackTone::Neutral, app::tr(QStringLiteral("Bid awarded")));
    emit self->awardFinished(!decided);
}

// Opens the form for a new bid and returns it. The supplier list is taken as it stands at this
// moment. The form belongs to the window, not to this sheet, so either can go before the other and
// the handler checks both.
platform::ui::BottomSheet* RfqBidsSheet::_addBid()
{
    auto* form = new platform::ui::BottomSheet(window(), 0.95);
    form->setObjectName(QStringLiteral("addBidForm"));
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setPanelColor(colmera::scheme().surface);
    QVBoxLayout* col = nullptr;
    QWidget* content = sheetContent(8, &col);
    col->addWidget(rfqText(
        app::tr(QStringLiteral("Add Supplier Bid")), 17, QFont::Bold, colmera::scheme().ink, content));
    QComboBox* picker = nullptr;
    if (!_suppliers.empty()) {
        col->addWidget(rfqText(app::tr(QStringLiteral("Supplier")), 12, QFont::DemiBold,
            colmera::scheme().secondaryText, content));
        picker = new QComboBox(content);
        picker->setObjectName(QStringLiteral("bidSupplier"));
        picker->setMinimumHeight(40);
        for (const Json& s : _suppliers) {
            const QString en = rowText(s, "name_en");
            picker->addItem(en.isEmpty() ? rowText(s, "name_ar") : en, rowText(s, "id"));
        }
        // A combo box selects its first item by itself when filled. Clearing that makes the
        // supplier a deliberate choice, since an untouched picker yields an empty id, which
        // rfqBidRow refuses.
        picker->setCurrentIndex(-1);
        col->addWidget(picker);
    } else {
        auto* none = rfqText(app::tr(QStringLiteral("No suppliers — add suppliers first")), 12, QFont::Normal,
            colmera::scheme().mutedText, content);
        none->setObjectName(QStringLiteral("noSuppliers"));
        col->addWidget(none);
    }
    // The total is a typed amount, the lead time whole days; a refused one says why under
    // its own field.
    NumberField* total = NumberField::replaceIn(col,
        rfqField(QStringLiteral("Total (EGP)"), col, content, QStringLiteral("bidTotalField")),
        NumberRules::amount());
    NumberField* lead = NumberField::replaceIn(col,
        rfqField(QStringLiteral("Lead time (days, optional)"), col, content, QStringLiteral("leadField")),
        NumberRules::whole().optional());
    QLineEdit* notes
        = rfqField(QStringLiteral("Notes (optional)"), col, content, QStringLiteral("notesField"));
    auto* save = rfqAccentButton(app::tr(QStringLiteral("Save Bid")), content, QStringLiteral("saveBid"));
    col->addWidget(save);
    col->addStretch();
    form->setContent(new platform::ui::SheetScrollBody(content));
    QPointer<RfqBidsSheet> self(this);
    QPointer<platform::ui::BottomSheet> guard(form);
    // Null when there were no suppliers to list; the save handler then sends an empty id.
    QPointer<QComboBox> pickerGuard(picker);
    // The form is the connection's context, so the handler ends with it, and the fields captured
    // as plain pointers live inside that form.
    connect(save, &QPushButton::clicked, form, [self, guard, pickerGuard, total, lead, notes, save] {
        if (!self || !guard || !save->isEnabled())
            return;
        // Both fields are checked before leaving, so the user sees both errors at once instead of
        // one after the other.
        const bool totalOk = total->checkedPositive().has_value();
        bool leadOk = lead->check();
        if (leadOk && lead->value() && *lead->value() > 3650) {
            lead->setError(QStringLiteral("Enter the lead time in whole days"));
            leadOk = false;
        }
        if (!totalOk || !leadOk)
            return;
        RfqBidInput in;
        in.supplierId = pickerGuard ? pickerGuard->currentData().toString() : QString();
        in.total = total->text();
        in.leadTime = lead->text();
        in.notes = notes->text();
        // Stays off while saving, so a second click cannot insert the bid twice. It comes back on
        // only after a failure, since success closes the form.
        save->setEnabled(false);
        // The lambda captures nothing and receives all it needs as parameters. Parameters are
        // copied into the coroutine's frame, whereas captures would be gone once this click
        // handler returns at the first wait.
        auto run = [](QPointer<RfqBidsSheet> self, RfqBidInput in, QPointer<platform::ui::BottomSheet> guard,
                       QPointer<QPushButton> save) -> QCoro::Task<> {
            if (!self)
                co_return;
            const bool saved = co_await self->_saveBid(std::move(in), guard);
            if (!saved && save)
                save->setEnabled(true);
        };
        run(self, std::move(in), guard, QPointer<QPushButton>(save));
    });
    form->open();
    return form;
}

// Checks and inserts one bid, and tells the caller whether it was stored. The result is true even
// when the sheet was closed during the insert. `bidSaved(true)` comes after the reload, so a
// listener finds the new bid in the list.
QCoro::Task<bool> RfqBidsSheet::_saveBid(RfqBidInput input, QPointer<platform::ui::BottomSheet> form)
{
    QPointer<RfqBidsSheet> self(this);
    // Messages go on the form while it is there, as it lies above the sheet; otherwise on the
    // sheet itself.
    QWidget* anchor = form ? static_cast<QWidget*>(form.data()) : this;
    const RfqBidCheck check = rfqBidRow(rowText(*_rfq, "id"), input);
    if (!check.row) {
        platform::ui::showSnack(anchor, platform::ui::SnackTone::Neutral, app::tr(check.message));
        emit bidSaved(false);
        co_return false;
    }
    try {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("rfq_bids"))
            .insert(*check.row)
            .execute();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (form)
            platform::ui::showSnackBar(form, failureLine(QStringLiteral("Could not save bid: "), why), colmera::danger);
        if (self)
            emit self->bidSaved(false);
        co_return false;
    }
    // Closed before the reload, so the form does not stay up waiting for a second request to the
    // server.
    if (form)
        form->close();
    if (!self)
        co_return true;
    co_await self->_loadBids();
    if (self)
        emit self->bidSaved(true);
    co_return true;
}

// --- the screen

RfqScreen::RfqScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RfqScreen"));
    // The column has to exist before rebuild, which places the body in it. The callback gives the
    // column a way to ask for a reload.
    _col = execScreenColumn(this, [this] { _load(); });
    _col->addWidget(new AppTopBar(QStringLiteral("RFQ / Vendor Bids"),
        QStringLiteral("Requests for quotation and supplier bids"), nullptr, this));
    rebuild();
    _load();
}

// Returns copies, so changing the result does not reach the rows shared with an open bids sheet.
Rows RfqScreen::rfqs() const
{
    Rows out;
    for (const auto& r : _rows)
        out.push_back(*r);
    return out;
}

// Shows the loading state and starts a read through `_loads`, with one handler for the rows and
// one for a failure. It serves the first display, the column's reload callback, a new request and
// the callback after an award.
QCoro::Task<LoadOutcome> RfqScreen::_load()
{
    _loading = true;
    rebuild();
    return _loads.run(
        this, readRfqs,
        [](RfqScreen& s, Rows rfqs) {
            // New pointers are made on each load. A bids sheet still open keeps the old row alive
            // through its own pointer, so clearing the list does not pull the data from under it.
            s._rows.clear();
            for (Json& r : rfqs)
                s._rows.push_back(std::make_shared<Json>(std::move(r)));
            settleLoad(&s, s._loading, &RfqScreen::rebuild);
        },
        [](RfqScreen& s, const QString& why) {
            // A failed load shows the empty page beneath the message, and `loaded` is emitted here
            // too, so a listener also hears about a load that failed.
            s._rows.clear();
            s._loading = false;
            s.rebuild();
            platform::ui::showSnack(&s, platform::ui::SnackTone::Neutral,
                failureLine(QStringLiteral("Failed to load RFQs"), why));
            emit s.loaded();
        });
}

platform::ui::BottomSheet* RfqScreen::_openCreateSheet()
{
    auto* sheet = new platform::ui::BottomSheet(window(), 0.95);
    sheet->setObjectName(QStringLiteral("createRfqSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setPanelColor(colmera::scheme().page);
    QVBoxLayout* col = nullptr;
    QWidget* content = sheetContent(8, &col);
    col->addWidget(
        rfqText(app::tr(QStringLiteral("New RFQ")), 17, QFont::Bold, colmera::scheme().ink, content));
    QLineEdit* title = rfqField(QStringLiteral("Title"), col, content, QStringLiteral("titleField"));
    // Shared by the two click handlers below: one stores the picked date, the other reads it at
    // the moment of creating. A plain local would be gone once this method returns.
    auto neededBy = std::make_shared<std::optional<QDate>>();
    auto* date = new QPushButton(platform::ui::glyphIcon(platform::ui::Glyph::Calendar, colmera::accent, 18),
        app::tr(QStringLiteral("Needed by (optional)")), content);
    date->setObjectName(QStringLiteral("neededByButton"));
    date->setMinimumHeight(42);
    // The date reads as a hint until one is picked.
    const auto paintDate = [date](const QColor& ink) {
        paintChip(date, Qt::transparent, ink, colmera::scheme().strongLine, 10,
            QStringLiteral("padding:0 12px;text-align:left;"));
    };
    paintDate(colmera::scheme().mutedText);
    col->addWidget(date);
    auto* create
        = rfqAccentButton(app::tr(QStringLiteral("Create RFQ")), content, QStringLiteral("createRfq"));
    col->addWidget(create);
    col->addStretch();
    sheet->setContent(new platform::ui::SheetScrollBody(content));
    QPointer<RfqScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(date, &QPushButton::clicked, sheet, [guard, date, neededBy, paintDate] {
        if (!guard)
            return;
        // The range follows today's date at the time of the click, not at the time the sheet was
        // opened.
        const QDate today = platform::clock().nowLocal().date();
        const auto [first, last] = rfqNeededByRange(today);
        // Starts from the date picked earlier, or from today, held within the range the picker
        // allows.
        const std::optional<QDate> picked
            = platform::ui::pickDate(guard, platform::ui::clampDate(neededBy->value_or(today), first, last),
                first, last, app::tr(QStringLiteral("Needed by (optional)")), app::tr(QStringLiteral("OK")),
                app::tr(QStringLiteral("Cancel")));
        // The sheet can go away while the picker is up, so it is checked a second time. Cancelling
        // leaves an earlier choice untouched.
        if (!guard || !picked)
            return;
        *neededBy = *picked;
        date->setText(fmtDate(QDateTime(*picked, QTime(12, 0)), QStringLiteral("d MMM yyyy")));
        paintDate(colmera::scheme().ink);
    });
    connect(create, &QPushButton::clicked, sheet, [self, guard, title, neededBy, create] {
        if (!self || !guard || !create->isEnabled())
            return;
        // Everything is passed as parameters and nothing captured, for the same reason as in
        // _addBid: the coroutine goes on after this handler has returned.
        auto run
            = [](QPointer<RfqScreen> self, QString t, std::optional<QDate> d,
                  QPointer<platform::ui::BottomSheet> guard, QPointer<QPushButton> create) -> QCoro::Task<> {
            if (!self)
                co_return;
            if (create)
                create->setEnabled(false);
            const bool ok = co_await self->_create(std::move(t), d, guard);
            if (!ok && create)
                create->setEnabled(true);
        };
        run(self, title->text(), *neededBy, guard, QPointer<QPushButton>(create));
    });
    sheet->open();
    return sheet;
}

// Inserts the request under the branch selected in the app, or under none. The sheet closes and
// `created(true)` is emitted before the list is read again, so a listener that needs the new row
// must wait for the load that follows.
QCoro::Task<bool> RfqScreen::_create(
    QString title, std::optional<QDate> neededBy, QPointer<platform::ui::BottomSheet> sheet)
{
    QPointer<RfqScreen> self(this);
    const std::optional<Json> row = rfqNewRow(title, neededBy, AppState::instance().selectedBranchId());
    if (!row) {
        QWidget* anchor = sheet ? static_cast<QWidget*>(sheet.data()) : this;
        platform::ui::showSnack(
            anchor, platform::ui::SnackTone::Neutral, app::tr(QStringLiteral("Enter a title")));
        emit created(false);
        co_return false;
    }
    try {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("rfqs"))
            .insert(*row)
            .execute();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self) {
            // The message moves to the screen when the sheet has been closed in the meantime.
            QWidget* anchor = sheet ? static_cast<QWidget*>(sheet.data()) : self.data();
            platform::ui::showSnack(anchor, platform::ui::SnackTone::Neutral,
                failureLine(QStringLiteral("Failed to create RFQ"), why));
            emit self->created(false);
        }
        co_return false;
    }
    if (sheet)
        sheet->close();
    if (!self)
        co_return true;
    emit self->created(true);
    co_await self->_load();
    co_return true;
}

// Opens the bids of the card at `index` and returns the sheet, or null when the index lies outside
// the current rows.
RfqBidsSheet* RfqScreen::_openBids(int index)
{
    if (index < 0 || std::size_t(index) >= _rows.size())
        return nullptr;
    QPointer<RfqScreen> self(this);
    // Run by the sheet after an award. The sheet is given the window and not this screen, so the
    // screen may be gone by then; the callback then does nothing.
    auto onChanged = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->_load();
    };
    // Hands over the pointer, not a copy of the row, so the status written by an award lands in
    // the row held here as well.
    _bids = new RfqBidsSheet(window(), _rows[std::size_t(index)], onChanged);
    _bids->open();
    return _bids;
}

// Counts over the loaded rows, so an empty list still shows three zeros.
QWidget* RfqScreen::_summaryHeader(QWidget* parent)
{
    Rows rows;
    for (const auto& r : _rows)
        rows.push_back(*r);
    const RfqCounts c = rfqCounts(rows);
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("rfqSummary"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    // The summary stands dark in both themes: the ink word as its ground.
    paintBox(panel, colmera::ink, {}, 14);
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(12, 14, 12, 14);
    // The three boxes have the same stretch and so share the width evenly, while the dividers keep
    // their single pixel. It adds to the row as it is called, so the order of calls below is the
    // order on screen.
    const auto stat = [&](int value, const QString& label, const QColor& color, const char* name) {
        auto* box = new QWidget(panel);
        box->setObjectName(QString::fromLatin1(name));
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        auto* n = rfqText(QString::number(value), 22, QFont::Bold, color, box);
        n->setObjectName(QStringLiteral("statValue"));
        n->setHAlign(Qt::AlignHCenter);
        v->addWidget(n);
        auto* l = rfqText(app::tr(label), 11, QFont::Normal, colmera::darkMutedText, box);
        l->setHAlign(Qt::AlignHCenter);
        v->addWidget(l);
        h->addWidget(box, 1);
    };
    const auto divider = [&] {
        auto* line = new QFrame(panel);
        line->setFixedWidth(1);
        paintRoundedFill(line, cssColor(colmera::darkStrongLine), 0);
        h->addWidget(line);
    };
    stat(c.total, QStringLiteral("Total"), colmera::white, "statTotal");
    divider();
    stat(c.open, QStringLiteral("Open"), colmera::accentOnDark, "statOpen");
    divider();
    stat(c.awarded, QStringLiteral("Awarded"), colmera::awardedOnDark.current(), "statAwarded");
    return panel;
}

// Builds the card for one request. `index` must lie within `_rows`; the loop in rebuild sees to
// that.
QWidget* RfqScreen::_rfqCard(int index, QWidget* parent)
{
    const Json& r = *_rows[std::size_t(index)];
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* first = new QHBoxLayout;
    const Json& title = rowField(r, "title");
    auto* t = rfqText(title.is_null() ? app::tr(QStringLiteral("Untitled RFQ")) : toText(title), 14,
        QFont::Bold, colmera::scheme().ink, inner);
    t->setObjectName(QStringLiteral("rfqTitle"));
    t->setWrap(true);
    first->addWidget(t, 1);
    const Json& status = rowField(r, "status");
    auto* chip = rfqTag(app::tr(rfqStatusLabel(status)), rfqStatusColor(status), rfqStatusBg(status), inner);
    chip->setObjectName(QStringLiteral("statusChip"));
    first->addWidget(chip, 0, Qt::AlignTop);
    v->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(12);
    second->addWidget(rfqChip(platform::ui::Glyph::Info,
        rowText(r, "_bidCount") + QLatin1Char(' ') + app::tr(QStringLiteral("bids")), inner,
        QStringLiteral("bidCount")));
    const Json& best = rowField(r, "_bestBid");
    second->addWidget(rfqChip(platform::ui::Glyph::ArrowDown,
        best.is_number() ? withCurrency(rfqMoney(best.get<double>())) : app::tr(QStringLiteral("No bids")),
        inner, QStringLiteral("bestBid")));
    // Tested first so that a request without a date gets no calendar chip at all, rather than one
    // with no text.
    if (!rowField(r, "needed_by").is_null())
        second->addWidget(rfqChip(platform::ui::Glyph::Calendar, rfqFmtDate(rowField(r, "needed_by")), inner,
            QStringLiteral("neededBy")));
    second->addStretch();
    second->addWidget(new platform::ui::GlyphWidget(
        platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 18, inner));
    v->addLayout(second);
    AppCard::Options o;
    QPointer<RfqScreen> self(this);
    // Keeps the index and not the reference `r`, which a reload would leave dangling. _openBids
    // checks the index again when the card is tapped.
    o.onTap = [self, index] {
        if (self)
            self->_openBids(index);
    };
    auto* card = new AppCard(inner, o, parent);
    card->setObjectName(QStringLiteral("rfq_") + rowText(r, "id"));
    return card;
}

void RfqScreen::rebuild()
{
    // The body is made anew on each call, and with this last argument it is left to this method to
    // place it, which it does at the very end once the body is filled.
    QVBoxLayout* col = replaceBody(_col, _body, this, bodyPlacedByCaller);
    if (_loading) {
        col->addWidget(new LoadingWidget({}, _body), 1);
    } else {
        auto* scroll = new QScrollArea(_body);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget;
        auto* pc = new QVBoxLayout(page);
        pc->setContentsMargins(16, 12, 16, 16);
        pc->setSpacing(10);
        pc->addWidget(_summaryHeader(page));
        // The summary above is drawn in any case; with no rows this notice follows it and the loop
        // below adds nothing.
        if (_rows.empty()) {
            auto* empty = new QWidget(page);
            empty->setObjectName(QStringLiteral("rfqEmpty"));
            auto* ev = new QVBoxLayout(empty);
            ev->setContentsMargins(0, 40, 0, 0);
            ev->addWidget(new platform::ui::GlyphWidget(
                              platform::ui::Glyph::Info, colmera::scheme().mutedText, 40, empty),
                0, Qt::AlignHCenter);
            auto* a = rfqText(
                app::tr(QStringLiteral("No RFQs yet")), 15, QFont::Bold, colmera::scheme().ink, empty);
            a->setHAlign(Qt::AlignHCenter);
            ev->addWidget(a);
            auto* b = rfqText(app::tr(QStringLiteral("Create your first request for quotation")), 12,
                QFont::Normal, colmera::scheme().mutedText, empty);
            b->setHAlign(Qt::AlignHCenter);
            ev->addWidget(b);
            pc->addWidget(empty);
        }
        for (int i = 0; i < int(_rows.size()); ++i)
            pc->addWidget(_rfqCard(i, page));
        pc->addSpacing(80);
        pc->addStretch();
        scroll->setWidget(page);
        col->addWidget(scroll, 1);
    }
    // Outside the branch above, so a new request can be started while the list is still loading.
    auto* fab = plusPillFab(app::tr(QStringLiteral("New RFQ")), QStringLiteral("newRfq"), _body);
    QPointer<RfqScreen> self(this);
    connect(fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_openCreateSheet();
    });
    addFabRow(col, fab);
    _col->addWidget(_body, 1);
}

QUILLORA_REGISTER_SCREEN(RfqScreen)

} // namespace app
