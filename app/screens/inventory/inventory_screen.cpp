/*
 * Shows the stock on hand as a searchable, sortable list, opens a product's latest movements, and
 * writes new ledger rows from a form. Small free functions turn rows into text, filter and sort
 * them, and check the form; the screen keeps the state and does the reading and writing. rebuild()
 * redraws the bar and the body from _loading, _rows, _search and _sortKey, so a change to one of
 * these shows up after it runs. _load() fills _rows, and a recorded movement ends by running it
 * again. The coroutines hold a QPointer to the screen and test it after waiting, because the
 * screen can be closed in the meantime.
 */
#include "app/screens/inventory/inventory_screen.h"

#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/inventory/stock_label_align.h"
#include "app/data/finance_reads.h"
#include "app/theme/area_colors.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/query_builder.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/overlay.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include <qcorosignal.h>

namespace app {

namespace {

const QColor& kInvScrAccent = colmera::accent;
// In the history sheet this marks movements with a quantity above zero; the rest take the danger
// colour.
const QColor& kInvScrIn = colmera::success;

// A null unit reads as "kg", so the quantity and the cost still have a unit beside them. The
// result is the raw text; callers pass it through app::tr themselves.
QString invScrUnit(const Json& row)
{
    const Json& u = rowField(row, "unit");
    return u.is_null() ? QStringLiteral("kg") : toText(u);
}

// The value is rounded to the same number of decimals it is printed with, so the printing step has
// nothing left to round and halves are settled in roundHalfAway alone.
QString invScrFixed(double v, int decimals)
{
    return QString::number(roundHalfAway(v, decimals), 'f', decimals);
}

// The hint is expected already translated. The colours are taken from the scheme once, when the
// field is made, which suits a sheet that is built anew each time.
QLineEdit* invScrField(const QString& hint, QWidget* parent)
{
    auto* f = new QLineEdit(parent);
    f->setPlaceholderText(hint);
    paintField(f,
        { .kinds = QStringLiteral("QLineEdit"), .ground = colmera::scheme().field, .ink = colmera::scheme().ink,
            .radius = 8, .padding = QStringLiteral("8px 12px") });
    return f;
}

// The stock on hand, one row a product (the product orders the pages).
QCoro::Task<Rows> readStockOnHand()
{
    // Reading by pages needs an order without ties, or a row could be skipped or read twice where
    // two pages meet. With one row a product, product_id has no ties.
    const QList<FinanceOrderTerm> pageOrder { { QStringLiteral("product_id"),
        platform::backend::SortOrder::Ascending } };
    co_return co_await readAllPages(
        platform::backend::BackendClient::instance()
            .from(QStringLiteral("stock_on_hand"))
            .select(QStringLiteral("product_id, product_name, qty_on_hand, avg_cost, total_value, unit")),
        pageOrder, false, 2000);
}

} // namespace

// Gives the English label, which callers translate.
QString invScrTypeLabel(const QString& type)
{
    // Built on the first call and kept after that. The keys are the movement_type texts stored in
    // the ledger, so they must match them letter for letter.
    static const QList<QPair<QString, QString>> labels {
        { QStringLiteral("purchase_receipt"), QStringLiteral("Purchase receipt") },
        { QStringLiteral("production_issue"), QStringLiteral("Issued to production") },
        { QStringLiteral("production_receipt"), QStringLiteral("Production output") },
        { QStringLiteral("kitchen_issue"), QStringLiteral("Kitchen consumption") },
        { QStringLiteral("waste"), QStringLiteral("Waste/loss") },
        { QStringLiteral("transfer_out"), QStringLiteral("Transfer out") },
        { QStringLiteral("transfer_in"), QStringLiteral("Transfer in") },
        { QStringLiteral("adjustment"), QStringLiteral("Stock adjustment") },
        { QStringLiteral("opening_balance"), QStringLiteral("Opening balance") },
    };
    for (const auto& [key, label] : labels)
        if (key == type)
            return label;
    // A type the list does not know still shows up in the history under its stored name instead of
    // as a blank.
    return type;
}

// The first entry is the one the form's combo box starts on. invScrCheckMovement() turns the sign
// for waste and kitchen_issue by name, so a further outgoing type added here has to be added there
// too.
QStringList invScrFormTypes()
{
    return { QStringLiteral("adjustment"), QStringLiteral("opening_balance"), QStringLiteral("waste"),
        QStringLiteral("kitchen_issue") };
}

// The result ends in exactly one scale letter, and invScrSubtitle() relies on that. 1,250,000
// gives "1.25M", 532,400 gives "532K" and 400 gives "0K". The choice is made before rounding, so
// 999,600 gives "1000K"; a negative total stays in thousands.
QString invScrShortValue(double value)
{
    if (value >= 1000000)
        return invScrFixed(value / 1000000, 2) + QLatin1Char('M');
    return invScrFixed(value / 1000, 0) + QLatin1Char('K');
}

QString invScrSubtitle(int products, double totalValue)
{
    return QString::number(products) + app::tr(QStringLiteral(" products · "))
        + [](const QString& shortValue) {
              // Splits the short value into number and letter, "1.25M" into "1.25" and 'M', so the
              // currency helper can place the two parts to suit the language. The text is never
              // empty here, so taking its last character is valid.
              return withCurrencyScaled(shortValue.chopped(1), shortValue.back());
          }(invScrShortValue(totalValue));
}

// The quantity keeps one decimal and the average cost none: 42 on hand at 310.4 reads as 42.0 and
// 310. The history sheet shows both with two decimals.
QString invScrRowLine(const Json& row)
{
    return invScrFixed(rowNumber(row, "qty_on_hand"), 1) + QLatin1Char(' ') + app::tr(invScrUnit(row))
        + app::tr(QStringLiteral(" · avg ")) + withCurrency(invScrFixed(rowNumber(row, "avg_cost"), 0), QLatin1Char(' '))
        + QLatin1Char('/') + app::tr(invScrUnit(row)); // the cost of the item's own unit
}

// From 1,000 up the value is shown in thousands with one decimal, so 13,000 becomes 13.0 with a K.
// Below that, and for negative values, it is a whole number without a letter.
QString invScrValueText(double value)
{
    if (value >= 1000)
        return withCurrencyScaled(invScrFixed(value / 1000, 1), QLatin1Char('K'));
    return withCurrency(invScrFixed(value, 0), QLatin1Char(' '));
}

// Works on a copy and leaves the loaded rows alone, so clearing the search brings back the full
// list without another read.
Rows invScrFiltered(const Rows& rows, const QString& search, const QString& sortKey)
{
    Rows out;
    // Both sides are lowercased, which makes the search ignore case; an empty search keeps each
    // row.
    const QString needle = search.toLower();
    for (const Json& r : rows)
        if (needle.isEmpty() || rowText(r, "product_name").toLower().contains(needle))
            out.push_back(r);
    // The sorts are stable, so rows that compare equal stay in the order they were loaded in.
    if (sortKey == QLatin1String("name"))
        std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
            // Compares character codes, so capitals come before small letters: "Zucchini" is
            // listed ahead of "apple".
            return QString::compare(rowText(a, "product_name"), rowText(b, "product_name"), Qt::CaseSensitive) < 0;
        });
    else {
        // Any key other than "name" and "qty" falls back to the total value. Both number columns
        // sort from largest to smallest.
        const std::string column = sortKey == QLatin1String("qty") ? "qty_on_hand" : "total_value";
        std::stable_sort(out.begin(), out.end(),
            [&column](const Json& a, const Json& b) { return rowNumber(a, column) > rowNumber(b, column); });
    }
    return out;
}

// The screen passes its loaded rows and not the filtered ones, so the total in the subtitle stays
// the same while the user searches. No rows give 0.
double invScrTotalValue(const Rows& rows)
{
    double sum = 0;
    for (const Json& r : rows)
        sum += rowNumber(r, "total_value");
    return sum;
}

// Checks the quantity, then the name, then the cost, and stops at the first one that fails. A
// caller tells success by row being set; on a refusal row stays empty and refusal says why. The
// date comes in as an argument, so the result depends on the arguments alone.
InvScrMovementCheck invScrCheckMovement(const InvScrMovementForm& form, const QDate& today)
{
    InvScrMovementCheck out;
    const std::optional<double> typed = parseTypedNumber(form.qty.trimmed());
    if (!typed) {
        out.refusal = QStringLiteral("Enter the quantity as a number, such as -3 or 2.5");
        return out;
    }
    out.product = form.product.trimmed();
    if (out.product.isEmpty()) {
        out.refusal = QStringLiteral("Enter the product name");
        return out;
    }
    // Null stands for "no cost given" and is written to the ledger as such. The history sheet then
    // leaves the cost line out, which a 0 would not do.
    Json unitCost = nullptr;
    if (!form.unitCost.trimmed().isEmpty()) {
        const std::optional<double> cost = parseTypedNumber(form.unitCost.trimmed());
        if (!cost) {
            out.refusal = QStringLiteral("Enter the unit cost as a number, or leave it empty");
            return out;
        }
        unitCost = *cost;
    }
    double qty = *typed;
    // These two types take stock out whichever sign was typed: 3 and -3 both become -3. Zero is
    // handled apart because negating it would give -0.0. The other types keep the sign as typed.
    if (form.type == QLatin1String("waste") || form.type == QLatin1String("kitchen_issue"))
        qty = qty == 0 ? 0.0 : -std::abs(qty);
    const QString notes = form.notes.trimmed();
    Json row = Json::object();
    row["movement_date"] = today.toString(Qt::ISODate).toStdString();
    row["movement_type"] = form.type.toStdString();
    row["qty"] = qty;
    row["unit_cost"] = unitCost;
    // Notes of nothing but spaces become null and not an empty string.
    row["notes"] = notes.isEmpty() ? Json(nullptr) : Json(notes.toStdString());
    // Set last, once each check has passed. The row still lacks product_id, which
    // _recordMovement() adds after looking the name up.
    out.row = row;
    return out;
}

// A single hit is taken even if its case differs, so "tomato" finds a lone "Tomato". Given both
// "Tomato" and "TOMATO", typing "Tomato" picks the first and "tomato" picks neither.
std::optional<Json> invScrPickProduct(const Rows& found, const QString& name)
{
    if (found.size() == 1)
        return found.front();
    std::optional<Json> exact;
    for (const Json& r : found)
        if (rowText(r, "name") == name) {
            // Two products spelled exactly alike cannot be told apart by name, so none is chosen
            // and the movement is not booked on a guess.
            if (exact)
                return std::nullopt;
            exact = r;
        }
    return exact;
}

// Lays out the fixed parts: the bar, the search and sort row, a stretch and the button row.
// rebuild() later puts the body between the second and the third. The search field and the sort
// control stay out of rebuild(), so typing is not interrupted when the list is redrawn.
InventoryScreen::InventoryScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("InventoryScreen"));
    _col = screenColumn(this);
    _bar = new AppTopBar(app::tr(QStringLiteral("Inventory")), subtitle(), nullptr, this);
    _col->addWidget(_bar);

    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(16, 10, 16, 6);
    auto* search = new QLineEdit(this);
    search->setObjectName(QStringLiteral("invScrSearch"));
    search->setPlaceholderText(app::tr(QStringLiteral("Search products…")));
    search->setClearButtonEnabled(true);
    // textChanged also fires when the clear button empties the field, so the full list returns at
    // once.
    connect(search, &QLineEdit::textChanged, this, [this](const QString& t) { setSearch(t); });
    tools->addWidget(search, 1);
    auto* sort = new platform::ui::SegmentedControl(
        { app::tr(QStringLiteral("Value")), app::tr(QStringLiteral("Qty")), app::tr(QStringLiteral("A-Z")) }, this);
    sort->setObjectName(QStringLiteral("invScrSort"));
    // Segment 0 matches the starting _sortKey, "value". It is set before the signal is connected,
    // so it causes no redraw.
    sort->setCurrentIndex(0);
    connect(sort, &platform::ui::SegmentedControl::currentChanged, this, [this](int i) {
        setSortKey(i == 1 ? QStringLiteral("qty")
                : i == 2  ? QStringLiteral("name")
                          : QStringLiteral("value"));
    });
    tools->addWidget(sort);
    _col->addLayout(tools);

    auto* fab = new QPushButton(QStringLiteral("✎  ") + app::tr(QStringLiteral("Adjust")), this);
    fab->setObjectName(QStringLiteral("invScrAdjust"));
    fab->setCursor(Qt::PointingHandCursor);
    paintSolidButton(fab, kInvScrAccent.name(), 18, QStringLiteral("padding:9px 18px;font-weight:600;"));
    connect(fab, &QPushButton::clicked, this, [this] { _addAdjustment(); });
    auto* fabRow = new QHBoxLayout;
    fabRow->setContentsMargins(16, 8, 16, 16);
    fabRow->addStretch();
    fabRow->addWidget(fab);
    // The stretch and the button row must stay the last two items of the column: rebuild() counts
    // back two from the end to find the place for the body.
    _col->addStretch();
    _col->addLayout(fabRow);

    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // _loading starts as true, so this first pass draws the loading widget and not the "No stock"
    // text.
    rebuild();
    // A QCoro task starts at once and runs on without its Task object, so dropping the result here
    // does not stop the load.
    _load();
}

// Counts the loaded rows and not those the search leaves, in line with the total beside it.
QString InventoryScreen::subtitle() const
{
    return invScrSubtitle(int(_rows.size()), _totalValue());
}

void InventoryScreen::setSearch(const QString& text)
{
    _search = text;
    rebuild();
}

void InventoryScreen::setSortKey(const QString& key)
{
    _sortKey = key;
    rebuild();
}

// The same text goes to the snack bar and out through the message signal, so a listener learns
// what the user was told.
void InventoryScreen::say(const QString& text, const QColor& color)
{
    platform::ui::showSnackBar(this, text, color);
    emit message(text);
}

// Redraws from the current state and reads nothing from the backend, so it can be called after any
// change of state. The old body is swapped out at the end, once its successor is complete.
void InventoryScreen::rebuild()
{
    // The subtitle is handed over when the bar is made, so new totals need a new bar. Deleting the
    // widget also takes it out of the layout, which leaves index 0 free for the next one.
    delete _bar;
    _bar = new AppTopBar(app::tr(QStringLiteral("Inventory")), subtitle(), nullptr, this);
    _col->insertWidget(0, _bar);
    QWidget* next = nullptr;
    if (_loading) {
        next = new LoadingWidget({}, this);
    } else {
        const Rows shown = _filtered();
        // Covers an empty stock as well as a search that matches nothing; both show the same text.
        if (shown.empty()) {
            auto* w = new QWidget(this);
            auto* c = new QVBoxLayout(w);
            auto* t
                = invLabel(app::tr(QStringLiteral("No stock")), colmera::scheme().mutedText, 14, false, w);
            t->setObjectName(QStringLiteral("emptyText"));
            t->setAlignment(Qt::AlignCenter);
            c->addWidget(t);
            next = w;
        } else {
            auto* list = new QWidget;
            auto* col = new QVBoxLayout(list);
            col->setContentsMargins(16, 6, 16, 12);
            col->setSpacing(8);
            // The tap handlers keep this guarded pointer instead of the bare one, so a tap that is
            // delivered after the screen has gone does nothing.
            QPointer<InventoryScreen> self(this);
            QScrollArea* scroll = stockScroll(list, this);
            feedRowsAsSeen(scroll, col, shown, [self](const Json& r) -> QWidget* {
                auto* inner = new QWidget;
                auto* h = new QHBoxLayout(inner);
                h->setContentsMargins(0, 0, 0, 0);
                auto* names = new QVBoxLayout;
                names->setSpacing(3);
                auto* name = invLabel(rowText(r, "product_name"), colmera::scheme().ink, 14, true, inner);
                // With the width hint ignored, a long product name cannot push the value out of
                // the row; it gets whatever width the stretch leaves it.
                name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                names->addWidget(name);
                names->addWidget(invLabel(invScrRowLine(r), colmera::scheme().mutedText, 12, false, inner));
                h->addLayout(names, 1);
                auto* value = invLabel(
                    invScrValueText(rowNumber(r, "total_value")), colmera::scheme().ink, 14, true, inner);
                value->setObjectName(QStringLiteral("invScrValue"));
                h->addWidget(value);
                AppCard::Options o;
                o.padding = { 14, 10, 14, 10 };
                // Captures a copy of the row, so the card still has its data after a reload has
                // replaced _rows.
                o.onTap = [self, r] {
                    if (self)
                        self->_showMovements(r);
                };
                auto* card = new AppCard(inner, o);
                return card;
            });
            col->addStretch();
            next = scroll;
        }
    }
    // Above the stretch and the button row.
    stockSwapBody(_col, _body, next, std::max(2, _col->count() - 2));
}

// Raises the flag and redraws before the read starts, so the loading widget is up while it runs.
// _rows is left as it was until an answer arrives, so the subtitle keeps the earlier figures
// meanwhile.
QCoro::Task<LoadOutcome> InventoryScreen::_load()
{
    _loading = true;
    rebuild();
    return _loads.run(
        this, readStockOnHand,
        [](InventoryScreen& s, Rows rows) {
            s._rows = std::move(rows);
            settleLoad(&s, s._loading, &InventoryScreen::rebuild);
        },
        [](InventoryScreen& s, const std::exception_ptr& e) {
            // The flag has to drop before the redraw, or the loading widget would stay up. _rows
            // was not touched, so a failed refresh brings back the list from the last good load.
            s._loading = false;
            s.rebuild();
            s.say(failureLine(QStringLiteral("Could not load inventory: "), failureOwnText(e)),
                colmera::danger);
            // Sent after a failure too, so that code waiting for the load to end is not left
            // hanging.
            emit s.loaded();
        });
}

// Reads up to 50 movements of the product, newest first, and then builds the sheet. The row is
// taken by value because the coroutine goes on using it after the wait, when a caller's reference
// might no longer hold.
QCoro::Task<> InventoryScreen::_showMovements(Json row)
{
    QPointer<InventoryScreen> self(this);
    Rows moves;
    try {
        const Json answer
            = co_await platform::backend::BackendClient::instance()
                  .from(QStringLiteral("inventory_movements"))
                  .select(QStringLiteral("id, movement_type, movement_date, qty, unit_cost, notes"))
                  .eq(QStringLiteral("product_id"), rowField(row, "product_id"))
                  .order(QStringLiteral("movement_date"), platform::backend::SortOrder::Descending)
                  .limit(50)
                  .execute();
        moves = rowsOf(answer);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (self)
            self->say(failureLine(QStringLiteral("Could not load movement history: "), why), colmera::danger);
    }
    // The sheet needs the screen as its parent, so nothing can be shown once the screen has closed
    // during the read.
    if (!self)
        co_return;
    self->_history = moves;
    try {
        auto* sheet = new platform::ui::BottomSheet(self, 0.65);
        sheet->setObjectName(QStringLiteral("invScrHistory"));
        // A new sheet is made for each tap, so a closed one has to delete itself or they would
        // pile up under the screen.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(20, 16, 20, 16);
        col->setSpacing(6);
        // The unit comes from the stock row, since the movement query does not select one.
        const QString unit = invScrUnit(row);
        const QColor& ink = colmera::scheme().ink;
        const QColor& muted = colmera::mutedText;
        col->addWidget(stockSheetLabel(rowText(row, "product_name"), ink, 17, true, content));
        col->addWidget(stockSheetLabel(invScrFixed(rowNumber(row, "qty_on_hand"), 2) + QLatin1Char(' ') + app::tr(unit)
                + app::tr(QStringLiteral(" on hand · avg "))
                + withCurrency(invScrFixed(rowNumber(row, "avg_cost"), 2), QLatin1Char(' ')) + QLatin1Char('/')
                + app::tr(unit),
            muted, 12, false, content));
        col->addSpacing(6);
        col->addWidget(stockSheetLabel(app::tr(QStringLiteral("Movement history")), ink, 14, true, content));
        auto* list = new QWidget;
        auto* lc = new QVBoxLayout(list);
        lc->setContentsMargins(0, 0, 0, 0);
        if (moves.empty())
            lc->addWidget(stockSheetLabel(app::tr(QStringLiteral("No movements")), muted, 13, false, list));
        for (const Json& m : moves) {
            // The sign alone decides arrow, colour and plus sign. A quantity of 0 falls on the
            // outgoing side: up arrow, danger colour, no plus.
            const double q = rowNumber(m, "qty");
            const QColor tone = q > 0 ? kInvScrIn : colmera::danger;
            auto* line = new QWidget(list);
            auto* h = new QHBoxLayout(line);
            h->setContentsMargins(0, 6, 0, 6);
            h->addWidget(
                stockSheetLabel(q > 0 ? QStringLiteral("↓") : QStringLiteral("↑"), tone, 18, true, line));
            auto* mid = new QVBoxLayout;
            mid->addWidget(stockSheetLabel(app::tr(invScrTypeLabel(rowText(m, "movement_type"))), ink, 13, true, line));
            mid->addWidget(stockSheetLabel(
                rowText(m, "movement_date") + QStringLiteral(" · ") + rowText(m, "notes"), muted, 11, false, line));
            h->addLayout(mid, 1);
            auto* end = new QVBoxLayout;
            // A plus is added by hand while a minus comes with the number: 2.5 reads "+2.50" and
            // -3 reads "-3.00". Isolating the figure left to right keeps its sign on the proper
            // side in Arabic text.
            auto* amount = stockSheetLabel(
                ltrIsolated((q > 0 ? QStringLiteral("+") : QString()) + invScrFixed(q, 2)) + QLatin1Char(' ')
                    + app::tr(unit),
                tone,
                13, true, line);
            amount->setObjectName(QStringLiteral("invScrMoveQty"));
            amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            end->addWidget(amount);
            // Movements without a cost show no cost line, which keeps them apart from those booked
            // at 0.
            if (!rowField(m, "unit_cost").is_null()) {
                auto* at = stockSheetLabel(
                    QStringLiteral("@") + invScrFixed(rowNumber(m, "unit_cost"), 2), muted, 11, false, line);
                at->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                end->addWidget(at);
            }
            h->addLayout(end);
            lc->addWidget(line);
        }
        lc->addStretch();
        QScrollArea* scroll = stockScroll(list, content);
        col->addWidget(scroll, 1);
        stockAlignLabels(content);
        platform::ui::useSurfacePalette(content);
        // The viewport and the list would otherwise paint their own ground over the surface of the
        // sheet.
        scroll->viewport()->setAutoFillBackground(false);
        list->setAutoFillBackground(false);
        scroll->setObjectName(QStringLiteral("movementScroll"));
        paintBox(scroll, {}, {}, 0);
        sheet->setContent(content);
        sheet->open();
    } catch (...) {
    }
}

// Builds the form and wires its button. The number fields refuse bad input in place,
// _recordMovement() does the remaining checks and the write, and the sheet closes only when that
// reports success.
void InventoryScreen::_addAdjustment()
{
    auto* sheet = new platform::ui::BottomSheet(this);
    sheet->setObjectName(QStringLiteral("invScrMovementSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(10);
    col->addWidget(stockSheetLabel(
        app::tr(QStringLiteral("Stock movement")), colmera::ink, 17, true, content));
    auto* type = new QComboBox(content);
    // The item shows the translated label and carries the stored type as its data, so what is
    // written does not depend on the language.
    for (const QString& t : invScrFormTypes())
        type->addItem(app::tr(invScrTypeLabel(t)), t);
    col->addWidget(type);
    auto* product = invScrField(app::tr(QStringLiteral("Product name (exact match)")), content);
    col->addWidget(product);
    auto* pair = new QHBoxLayout;
    // The quantity may go either way; the cost is an optional amount. A refused one
    // says why under its own field.
    auto* qty = new NumberField(
        invScrField(app::tr(QStringLiteral("Qty (negative = out)")), content), NumberRules::signedAmount(), content);
    auto* cost = new NumberField(invScrField(app::tr(QStringLiteral("Unit cost (optional)")), content),
        NumberRules::amount().optional(), content);
    pair->addWidget(qty, 1, Qt::AlignTop);
    pair->addWidget(cost, 1, Qt::AlignTop);
    col->addLayout(pair);
    auto* notes = invScrField(app::tr(QStringLiteral("Notes")), content);
    col->addWidget(notes);
    auto* record = new QPushButton(app::tr(QStringLiteral("Record movement")), content);
    paintSolidButton(record, kInvScrAccent.name(), 10, QStringLiteral("padding:10px;font-weight:600;"),
        colmera::strongLine.name());
    col->addWidget(record);
    stockAlignLabels(content);
    platform::ui::useSurfacePalette(content);
    sheet->setContent(content);
    QPointer<InventoryScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // With the sheet as context object the connection ends when the sheet is destroyed, and the
    // handler is not called after that.
    connect(record, &QPushButton::clicked, sheet, [self, guard, type, product, qty, cost, notes, record] {
        if (!self || !guard)
            return;
        // Both checks run before either result is tested. Joined with && the second would be
        // skipped after a failed first, and the user would see only one of two errors.
        const bool qtyOk = qty->check();
        const bool costOk = cost->check();
        if (!qtyOk || !costOk)
            return;
        // The texts are copied out before anything waits, so the write does not depend on the
        // fields still being there.
        InvScrMovementForm form;
        form.type = type->currentData().toString();
        form.product = product->text();
        form.qty = qty->text();
        form.unitCost = cost->text();
        form.notes = notes->text();
        // Blocks a second tap on this button until the write has ended. The _recording flag does
        // the same for the screen as a whole.
        record->setEnabled(false);
        // The lambda captures nothing and takes all it needs as parameters. Parameters are copied
        // into the coroutine's frame, while captures would vanish with the temporary lambda at the
        // first wait.
        [](QPointer<InventoryScreen> s, QPointer<platform::ui::BottomSheet> g, InvScrMovementForm f,
            QPointer<QPushButton> button) -> QCoro::Task<> {
            const bool written = co_await s->_recordMovement(f);
            // After a refusal the button comes back and the sheet stays open with its entries, so
            // the user can correct them and try again.
            if (button)
                button->setEnabled(true);
            if (written && g)
                g->finishWith(true);
        }(self, guard, form, record);
    });
    sheet->open();
}

// Checks the form, looks the product up by name, inserts the row, then reloads the list. Each
// return after the flag is raised has to lower it again if the screen still exists, or no further
// movement could be recorded.
QCoro::Task<bool> InventoryScreen::_recordMovement(InvScrMovementForm form)
{
    QPointer<InventoryScreen> self(this);
    if (_recording)
        co_return false;
    // The movement is dated with the local day of the platform clock, so the form has no date
    // field.
    const InvScrMovementCheck check = invScrCheckMovement(form, platform::clock().nowLocal().date());
    if (!check.row) {
        say(check.refusal, colmera::danger);
        co_return false;
    }
    // Raised only after the form has passed, so a refused form has no flag to reset.
    _recording = true;
    try {
        auto& db = platform::backend::BackendClient::instance();
        // The name is matched as it stands: % and _ are letters here, not patterns.
        const Json found = co_await db.from(QStringLiteral("global_products"))
                               .select(QStringLiteral("id, name"))
                               .ilike(QStringLiteral("name"), platform::backend::likeLiteral(check.product))
                               .limit(5)
                               .execute();
        // Nothing has been written at this point, so the answer is false.
        if (!self)
            co_return false;
        const Rows matches = rowsOf(found);
        const std::optional<Json> product = invScrPickProduct(matches, check.product);
        if (!product) {
            self->_recording = false;
            // An empty answer and an ambiguous one get different messages, because only the second
            // can be cured by typing the exact spelling.
            self->say(matches.empty() ? app::tr(QStringLiteral("Product not found"))
                                      : QStringLiteral("Several products share this name — type it exactly"),
                platform::ui::snackColor(platform::ui::SnackTone::Neutral));
            co_return false;
        }
        // Joins the looked-up product_id with the columns prepared by invScrCheckMovement(), which
        // has no access to the products.
        Json row = Json::object();
        row["product_id"] = rowField(*product, "id");
        for (const auto& [k, v] : check.row->items())
            row[k] = v;
        co_await db.from(QStringLiteral("inventory_movements")).insert(row).execute();
        // The insert has gone through, so the result is true even though the screen is gone and
        // cannot be refreshed.
        if (!self)
            co_return true;
        // Lowered before the reload, so a slow read of the list does not hold up the next
        // movement.
        self->_recording = false;
        // Waiting here puts the confirmation, and the closing of the sheet, after the reload.
        co_await self->_load();
        if (self)
            self->say(app::tr(QStringLiteral("Movement recorded")),
                platform::ui::snackColor(platform::ui::SnackTone::Neutral));
        co_return true;
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return false;
        self->_recording = false;
        self->say(failureLine(QStringLiteral("Error: "), why) + QStringLiteral(" — nothing was recorded"),
            platform::ui::snackColor(platform::ui::SnackTone::Neutral));
        co_return false;
    }
}

QUILLORA_REGISTER_SCREEN(InventoryScreen)

} // namespace app
