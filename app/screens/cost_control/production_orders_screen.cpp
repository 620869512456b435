/*
 * Lists production orders as tappable cards, filters them by department, and opens detail and
 * entry sheets over the list. The free functions turn backend rows into finished texts, and the
 * screen mostly lays those texts out. A load replaces the stored orders and redraws the body;
 * picking a department only redraws it. A tapped card queries the order's outputs and inputs,
 * shapes them with prodDetailOf and shows the result, while the floating button leads through a
 * chooser to an entry sheet whose successful commit triggers a fresh load. Code resuming after a
 * wait must check that the screen still exists before touching it.
 */
#include "app/screens/cost_control/production_orders_screen.h"

#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/cost_control/cost_screen_frame.h"
#include "app/screens/cost_control/production_entry_sheet.h"
#include "app/screens/cost_control/recipe_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/widgets/card_list_page.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {

const QColor& kProdAmber = colmera::warning;
const QColor& kProdRed = colmera::danger;
const QColor& kProdGreen = colmera::success;

// The value is rounded before it is printed, so halves follow roundHalfAway and not the
// formatter's own rounding. The 'f' format keeps trailing zeros: 2 with three decimals reads
// "2.000".
QString prodFix(double v, int decimals)
{
    return QString::number(roundHalfAway(v, decimals), 'f', decimals);
}

platform::ui::TextBlock* prodText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

// One entry of the chooser: an icon disc, a title and a subtitle, tappable as a whole.
QWidget* prodChooserEntry(const QString& name, const QString& title, const QString& subtitle,
    std::function<void()> onTap, QWidget* parent)
{
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(8, 10, 8, 10);
    h->setSpacing(12);
    h->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Plus, colmera::accentInk(), 22, inner));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(prodText(title, 14, QFont::Bold, colmera::scheme().ink, inner));
    auto* sub = prodText(subtitle, 12, QFont::Normal, colmera::mutedText, inner);
    sub->setWrap(true);
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    auto* tap = new core::Tappable(inner, std::move(onTap), 10, false, parent);
    tap->setObjectName(name);
    return tap;
}

} // namespace

// --- rules

double prodNum(const Json& row, std::string_view column)
{
    // Whatever is not a JSON number, null and numeric text included, reads as 0. A caller that
    // must tell a missing figure from a real zero therefore tests the field for null itself, as
    // prodCardWaste does with the loading factor.
    const Json& v = rowField(row, column);
    return v.is_number() ? v.get<double>() : 0.0;
}

// Rejects rows whose figures arrived as text. Without this, prodNum would quietly show a cell
// holding "12.5" as 0. Null passes, since the columns may have no value. The exception is meant
// for the catch blocks of _load and _open, which turn it into a message, so call it inside such a
// block.
void prodRequireNumbers(const Rows& rows, std::initializer_list<const char*> columns)
{
    for (const Json& r : rows)
        for (const char* c : columns)
            if (rowField(r, c).is_string())
                throw std::runtime_error(std::string("column ") + c + " holds text, not a number");
}

// Both limits belong to the milder colour: 5 is green, 5.1 amber, 15 still amber, 15.1 red. An
// order with a null waste_pct reaches this as 0 through prodNum and so shows green.
QColor prodWasteColour(double wastePct)
{
    if (wastePct <= 5)
        return kProdGreen;
    if (wastePct <= 15)
        return kProdAmber;
    return kProdRed;
}

// Distinct departments of the given orders, sorted, behind the "All" entry. Rows with Butchery,
// Bakery, Butchery give All, Bakery, Butchery. The texts stay untranslated because they are
// compared with the stored column; translation happens when a chip is drawn. No orders at all
// still gives "All".
QStringList prodDepartments(const Rows& orders)
{
    QSet<QString> seen;
    QStringList depts;
    for (const Json& r : orders) {
        const QString d = rowText(r, "department");
        if (!seen.contains(d)) {
            seen.insert(d);
            depts << d;
        }
    }
    std::sort(depts.begin(), depts.end());
    // Added after the sort, which would otherwise move it behind names such as "Aging".
    depts.prepend(QStringLiteral("All"));
    return depts;
}

// Compares the stored, untranslated text exactly, case included. The kept rows stay in the order
// they came, so a list sorted by date remains sorted.
Rows prodFiltered(const Rows& orders, const QString& department)
{
    if (department == QLatin1String("All"))
        return orders;
    Rows out;
    for (const Json& r : orders)
        if (rowText(r, "department") == department)
            out.push_back(r);
    return out;
}

// A null and an empty input_name both fall back to input_name_ar. The output rows in prodDetailOf
// prefer the two name columns the other way round.
QString prodOrderName(const Json& order)
{
    const QString en = rowText(order, "input_name");
    if (!rowField(order, "input_name").is_null() && !en.isEmpty())
        return en;
    return rowText(order, "input_name_ar");
}

// Reads like "Butchery · #12 · 2024-05-03 · 18.5 kg". An empty serial becomes a dash after the
// "#", and the date is shown as the text the row holds.
QString prodCardSubline(const Json& order)
{
    const QString serial = rowText(order, "serial_no");
    return app::tr(rowText(order, "department")) + QStringLiteral(" · #")
        + (serial.isEmpty() ? QStringLiteral("—") : serial) + QStringLiteral(" · ")
        + rowText(order, "order_date") + QStringLiteral(" · ") + prodFix(prodNum(order, "gross_weight"), 1)
        + QLatin1Char(' ') + app::tr(QStringLiteral("kg"));
}

QString prodCardValue(const Json& order)
{
    return withCurrency(fmtNum(prodNum(order, "input_value"), 0), QLatin1Char(' '));
}

// Reads like "LF 1.125 · waste 7.5%". The factor is tested for null first, because prodNum would
// turn a missing one into a misleading "LF 0.000"; without a factor the text starts at the waste
// part.
QString prodCardWaste(const Json& order)
{
    QString s;
    if (!rowField(order, "loading_factor").is_null())
        s = app::tr(QStringLiteral("LF")) + QLatin1Char(' ') + prodFix(prodNum(order, "loading_factor"), 3)
            + QStringLiteral(" · ");
    return s + app::tr(QStringLiteral("waste")) + QLatin1Char(' ') + prodFix(prodNum(order, "waste_pct"), 1) + QLatin1Char('%');
}

// Whole quantities keep one decimal, so 3 reads "3.0"; others show up to 15 significant digits
// without padding, so 2.125 stays "2.125" and a sum stored as 0.30000000000000004 reads "0.3".
// From 1e15 on, whole values also take the second form, which switches to an exponent.
QString prodQtyText(double v)
{
    if (v == std::floor(v) && std::abs(v) < 1e15)
        return QString::number(v, 'f', 1);
    return QString::number(v, 'g', 15);
}

// Builds the texts of the detail sheet without touching a widget or the backend. kvLabels and
// kvValues must grow together, one value per label, because _open pairs them by index. The labels
// stay untranslated here and are translated when the band is drawn, whereas the values are already
// final.
ProdDetail prodDetailOf(const Json& order, const Rows& outputs, const Rows& inputs)
{
    ProdDetail d;
    d.heading = prodOrderName(order);
    d.serial = QStringLiteral("#") + rowText(order, "serial_no");
    d.subline = app::tr(rowText(order, "department")) + QStringLiteral(" · ") + rowText(order, "order_date");
    const QString supplier = rowText(order, "supplier_name");
    if (!supplier.isEmpty())
        d.subline += QStringLiteral(" · ") + supplier;
    d.kvLabels << QStringLiteral("Issued") << QStringLiteral("Value");
    d.kvValues << prodFix(prodNum(order, "gross_weight"), 1) + QLatin1Char(' ') + app::tr(QStringLiteral("kg"))
               << prodCardValue(order);
    // The presence of input rows decides the third figure: without them the sheet shows the
    // loading factor, with them the blend cost per kg.
    if (inputs.empty()) {
        d.kvLabels << QStringLiteral("LF");
        d.kvValues << (rowField(order, "loading_factor").is_null()
                ? QStringLiteral("—")
                : prodFix(prodNum(order, "loading_factor"), 4));
    } else {
        d.kvLabels << QStringLiteral("Blend");
        QString blend = QStringLiteral("—");
        // Takes the cost of the first output that is not waste, in the order given; _open asks for
        // the rows by falling actual_value. With waste lines only, the dash stays.
        for (const Json& o : outputs)
            if (!rowFlag(o, "is_waste")) {
                blend = prodFix(prodNum(o, "actual_cost_kg"), 2);
                break;
            }
        d.kvValues << blend;
    }
    d.kvLabels << QStringLiteral("Waste");
    d.kvValues << prodFix(prodNum(order, "waste_pct"), 2) + QLatin1Char('%');
    for (const Json& i : inputs) {
        QString name = rowText(i, "input_name");
        if (rowField(i, "input_name").is_null() || name.isEmpty())
            name = rowText(i, "input_name_ar");
        // The bar separates the name from the figures, and _open splits the line there again.
        // Example: "Beef|2.5 kg @ 310.00 = 775". The total comes from line_value and is not
        // recomputed from quantity and price.
        d.inputLines << name + QLatin1Char('|') + prodQtyText(prodNum(i, "qty")) + QLatin1Char(' ')
                + rowText(i, "unit") + QStringLiteral(" @ ") + prodFix(prodNum(i, "unit_price"), 2)
                + QStringLiteral(" = ") + prodFix(prodNum(i, "line_value"), 0);
    }
    for (const Json& o : outputs) {
        ProdDetail::Output out;
        out.name = rowText(o, "output_name_ar");
        if (rowField(o, "output_name_ar").is_null() || out.name.isEmpty())
            out.name = rowText(o, "output_name");
        const bool waste = rowFlag(o, "is_waste");
        // Tests for null and not for a positive count, so a stored zero still shows "0 pcs" while
        // a missing count shows nothing.
        const bool pieces = !rowField(o, "pieces").is_null();
        out.sub = prodFix(prodNum(o, "weight"), 2) + QLatin1Char(' ') + app::tr(QStringLiteral("kg"));
        if (pieces)
            out.sub += QStringLiteral(" · ") + prodFix(prodNum(o, "pieces"), 0) + QLatin1Char(' ')
                + app::tr(QStringLiteral("pcs"));
        if (waste)
            out.sub += QStringLiteral(" · ") + app::tr(QStringLiteral("WASTE"));
        // A waste line leaves costKg and costPiece empty, and _open reads an empty costKg as the
        // sign to leave out the cost column.
        if (!waste) {
            const double kg = prodNum(o, "actual_cost_kg");
            out.costKg = withCurrency(prodFix(kg, 2) + QLatin1Char('/') + app::tr(QStringLiteral("kg")), QLatin1Char(' '));
            const double portion = prodNum(o, "portion_weight_kg");
            // The piece cost is the cost per kg times the portion: 300 per kg with 0.15 kg gives
            // "45.00/pc". It needs a piece count and a portion above 0; a null portion reads as 0
            // and is skipped.
            if (pieces && portion > 0)
                out.costPiece = prodFix(kg * portion, 2) + QLatin1Char('/') + app::tr(QStringLiteral("pc"));
        }
        d.outputs.append(out);
    }
    return d;
}

// --- the screen

ProductionOrdersScreen::ProductionOrdersScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ProductionOrdersScreen"));
    _col = screenColumn(this);
    _col->addWidget(new AppTopBar(QStringLiteral("Production Orders"),
        QStringLiteral("Fabrication & assembly costing"), nullptr, this));
    QPointer<ProductionOrdersScreen> self(this);
    costRefreshAction(this, &ProductionOrdersScreen::_load);
    _fab = taskFab(this, app::tr(QStringLiteral("Order")));
    connect(_fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_chooseType();
    });
    // The column and the floating button must both exist by now, since the redraw adds the body to
    // the one and raises the other.
    rebuild();
    // The task is not awaited: a QCoro task starts at once and carries on after its handle is
    // dropped. _load catches its own failures, so none is lost here.
    _load();
}

void ProductionOrdersScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The floating button is positioned against the screen's size, so each resize has to place it
    // again.
    taskPlaceFab(this, _fab);
}

// Only redraws, without a new query. The text must be the untranslated department or "All",
// because it is compared with the list prodDepartments gives.
void ProductionOrdersScreen::setDepartment(const QString& d)
{
    _dept = d;
    rebuild();
}

// Reads up to 300 orders, latest order date first. Loads can overlap, for instance a refresh
// during the first one, so each keeps the generation number it began with and gives up if the
// screen's number has changed by the time its answer arrives.
QCoro::Task<> ProductionOrdersScreen::_load()
{
    QPointer<ProductionOrdersScreen> self(this);
    const quint64 generation = costBeginLoad(this, _generation, _loading, &ProductionOrdersScreen::rebuild);
    try {
        using platform::backend::SortOrder;
        const Json answer
            = co_await platform::backend::BackendClient::instance()
                  .from(QStringLiteral("production_orders"))
                  .select(QStringLiteral("id, department, serial_no, order_date, supplier_name, "
                                         "input_name, input_name_ar, gross_weight, input_value, "
                                         "loading_factor, waste_pct"))
                  .order(QStringLiteral("order_date"), SortOrder::Descending)
                  .limit(300)
                  .execute();
        // The screen may have been destroyed during the wait, so self is tested before its
        // generation is read. An outdated answer leaves both the rows and the loading state to the
        // newer load.
        if (!self || generation != self->_generation)
            co_return;
        Rows rows = rowsOf(answer);
        // Checked before the rows are stored, so an answer with bad columns ends in the catch
        // block and the orders loaded earlier stay in place.
        prodRequireNumbers(rows, { "gross_weight", "input_value", "loading_factor", "waste_pct" });
        self->_orders = std::move(rows);
        settleLoad(self.data(), self->_loading, &ProductionOrdersScreen::rebuild);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        // The failure of an outdated load is dropped silently, as its answer would be; otherwise
        // an error could appear over a newer result.
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &ProductionOrdersScreen::rebuild,
            failureLine(QStringLiteral("Could not load production orders: "), why));
    }
}

// Replaces everything below the top bar from the current state. While loading, the spinner takes
// the body's place and nothing else is built; afterwards the chips and either the list or the
// empty text are made anew, so widgets from an earlier body must not be kept across a call.
void ProductionOrdersScreen::rebuild()
{
    if (swapToSpinner(_col, _body, _loading, this, _fab))
        return;
    _body = new QWidget(this);
    auto* outer = new QVBoxLayout(_body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* chipScroll = new QScrollArea(_body);
    chipScroll->setObjectName(QStringLiteral("deptChips"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(52);
    auto* chipRow = new QWidget;
    auto* chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(16, 8, 16, 8);
    chips->setSpacing(8);
    QPointer<ProductionOrdersScreen> self(this);
    for (const QString& d : _depts()) {
        auto* chip = new platform::ui::ChoiceChip(app::tr(d), chipRow);
        // Named after the untranslated department, so the name stays the same in every language.
        chip->setObjectName(QStringLiteral("dept_") + d);
        chip->setCheckable(true);
        chip->setChecked(d == _dept);
        chip->setSelectedColor(colmera::fillUnderWhite(colmera::accent));
        connect(chip, &QAbstractButton::clicked, this, [self, d] {
            if (self)
                self->setDepartment(d);
        });
        chips->addWidget(chip);
    }
    chips->addStretch();
    chipScroll->setWidget(chipRow);
    outer->addWidget(chipScroll);

    // The list and the empty text both depend on the filtered rows, so a department without orders
    // shows the same text as an empty table.
    const Rows shown = _filtered();
    if (shown.empty()) {
        outer->addWidget(taskCentredText(app::tr(QStringLiteral("No production orders")), _body), 1);
    } else {
        QVBoxLayout* list = nullptr;
        QScrollArea* scroll = taskScrollColumn(_body, 90, 8, &list);
        outer->addWidget(scroll, 1);
        // Cards are made through a callback for the rows handed to it. It may be called after this
        // method has returned, hence the guarded pointer and the null result once the screen is
        // gone.
        feedRowsAsSeen(scroll, list, shown, [self](const Json& r) { return self ? self->_card(r) : nullptr; });
        list->addStretch();
    }
    _col->addWidget(_body, 1);
    // The new body is a later sibling of the button and would be stacked above it, hiding it and
    // taking its clicks.
    if (_fab)
        _fab->raise();
}

// One colour, chosen from the waste percentage, is used for both the edge bar and the waste text,
// so the two cannot disagree.
QWidget* ProductionOrdersScreen::_card(const Json& order)
{
    const QColor wc = prodWasteColour(prodNum(order, "waste_pct"));
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* bar = new QWidget(inner);
    bar->setObjectName(QStringLiteral("wasteBar"));
    bar->setFixedWidth(4);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    costEdgeLook(bar, wc);
    h->addWidget(bar);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* title = prodText(prodOrderName(order), 14, QFont::Bold, colmera::scheme().ink, inner);
    title->setObjectName(QStringLiteral("orderTitle"));
    names->addWidget(title);
    auto* sub = prodText(prodCardSubline(order), 11, QFont::Normal, colmera::scheme().mutedText, inner);
    sub->setObjectName(QStringLiteral("orderSub"));
    sub->setWrap(true);
    names->addWidget(sub);
    h->addLayout(names, 1);
    auto* end = new QVBoxLayout;
    end->setSpacing(2);
    auto* value = prodText(prodCardValue(order), 14, QFont::Bold, colmera::scheme().ink, inner);
    value->setObjectName(QStringLiteral("orderValue"));
    value->setHAlign(Qt::AlignRight);
    end->addWidget(value);
    auto* waste = prodText(prodCardWaste(order), 11, QFont::DemiBold, wc, inner);
    waste->setObjectName(QStringLiteral("orderWaste"));
    waste->setHAlign(Qt::AlignRight);
    end->addWidget(waste);
    h->addLayout(end);
    QPointer<ProductionOrdersScreen> self(this);
    // The handler keeps its own copy of the order, so a tap still works if a reload has replaced
    // the stored rows in the meantime.
    return rcpTapCard(inner, QStringLiteral("orderCard"), QMargins(10, 12, 14, 12), [self, order] {
        if (self)
            self->_open(order);
    });
}

// Fetches the outputs, then the inputs, and shows the detail sheet. The order is taken by value
// because the coroutine outlives the call that started it. A failed query shows a message but the
// sheet still opens with what was read so far; the result is null only when the screen has gone.
QCoro::Task<platform::ui::BottomSheet*> ProductionOrdersScreen::_open(Json order)
{
    QPointer<ProductionOrdersScreen> self(this);
    Rows outputs;
    Rows inputs;
    const QString id = rowText(order, "id");
    try {
        using platform::backend::SortOrder;
        const Json outs
            = co_await platform::backend::BackendClient::instance()
                  .from(QStringLiteral("production_order_outputs"))
                  .select(QStringLiteral("is_waste, actual_cost_kg, output_name, output_name_ar, weight, "
                                         "pieces, actual_value, portion_weight_kg"))
                  .eq(QStringLiteral("order_id"), id)
                  .order(QStringLiteral("actual_value"), SortOrder::Descending)
                  .limit(50)
                  .execute();
        Rows readOuts = rowsOf(outs);
        prodRequireNumbers(
            readOuts, { "actual_cost_kg", "weight", "pieces", "actual_value", "portion_weight_kg" });
        // Moved out only after the column check, so rows that fail it never reach the sheet. If
        // the inputs query fails later, these outputs are still shown.
        outputs = std::move(readOuts);
        if (!self)
            co_return nullptr;
        const Json ins
            = co_await platform::backend::BackendClient::instance()
                  .from(QStringLiteral("production_order_inputs"))
                  .select(QStringLiteral("input_name, input_name_ar, qty, unit, unit_price, line_value"))
                  .eq(QStringLiteral("order_id"), id)
                  .order(QStringLiteral("line_value"), SortOrder::Descending)
                  .limit(50)
                  .execute();
        Rows readIns = rowsOf(ins);
        prodRequireNumbers(readIns, { "qty", "unit_price", "line_value" });
        inputs = std::move(readIns);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return nullptr;
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load order details: "), why), colmera::danger);
    }
    // Covers the wait for the inputs, after which the try block makes no check of its own. The
    // sheet below needs the screen's window.
    if (!self)
        co_return nullptr;

    const ProdDetail d = prodDetailOf(order, outputs, inputs);
    auto* sheet = new platform::ui::BottomSheet(self->window(), 0.9);
    sheet->setObjectName(QStringLiteral("orderDetail"));
    // The sheet deletes itself when closed, so the returned pointer is good only while it is open.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setTopRadius(20);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(10);
    auto* head = new QHBoxLayout;
    auto* heading = prodText(d.heading, 17, QFont::Bold, colmera::scheme().ink, content);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    heading->setWrap(true);
    head->addWidget(heading, 1);
    auto* serial = prodText(d.serial, 13, QFont::Bold, colmera::accentInk(), content);
    serial->setObjectName(QStringLiteral("detailSerial"));
    head->addWidget(serial);
    col->addLayout(head);
    auto* sub = prodText(d.subline, 12, QFont::Normal, colmera::mutedText, content);
    sub->setObjectName(QStringLiteral("detailSub"));
    col->addWidget(sub);
    QHBoxLayout* bandRow = nullptr;
    auto* band = prodSummaryBand(content, &bandRow);
    // value(i) gives an empty text instead of failing if a label has no matching value. The equal
    // stretch makes the figures share the band's width evenly.
    for (int i = 0; i < d.kvLabels.size(); ++i)
        bandRow->addWidget(prodKv(app::tr(d.kvLabels.at(i)), d.kvValues.value(i), band), 1);
    col->addWidget(band);
    if (!d.inputLines.isEmpty()) {
        col->addWidget(prodText(app::tr(QStringLiteral("Inputs")), 14, QFont::Bold, colmera::scheme().ink, content));
        for (const QString& line : d.inputLines) {
            auto* h = new QHBoxLayout;
            // The first section is the text before the first bar; the figures take everything from
            // the next section on, undoing the joining in prodDetailOf.
            auto* name
                = prodText(line.section(QLatin1Char('|'), 0, 0), 12, QFont::DemiBold, colmera::scheme().ink, content);
            name->setObjectName(QStringLiteral("inputName"));
            h->addWidget(name, 1);
            auto* figures = prodText(
                line.section(QLatin1Char('|'), 1), 12, QFont::Normal, colmera::secondaryText, content);
            figures->setObjectName(QStringLiteral("inputFigures"));
            h->addWidget(figures);
            col->addLayout(h);
        }
    }
    col->addWidget(prodText(app::tr(QStringLiteral("Outputs")), 14, QFont::Bold, colmera::scheme().ink, content));
    for (const ProdDetail::Output& o : d.outputs) {
        auto* tile = new QWidget(content);
        tile->setObjectName(QStringLiteral("outputTile"));
        auto* h = new QHBoxLayout(tile);
        h->setContentsMargins(0, 4, 0, 4);
        auto* names = new QVBoxLayout;
        names->setSpacing(1);
        auto* name = prodText(o.name, 13, QFont::DemiBold, colmera::scheme().ink, tile);
        name->setObjectName(QStringLiteral("outputName"));
        names->addWidget(name);
        auto* osub = prodText(o.sub, 11, QFont::Normal, colmera::mutedText, tile);
        osub->setObjectName(QStringLiteral("outputSub"));
        names->addWidget(osub);
        h->addLayout(names, 1);
        // Empty for a waste line, which then gets no cost column and leaves the full width to its
        // name. The piece cost is nested here because it is never set without a cost per kg.
        if (!o.costKg.isEmpty()) {
            auto* end = new QVBoxLayout;
            end->setSpacing(1);
            auto* kg = prodText(o.costKg, 12, QFont::Bold, colmera::scheme().ink, tile);
            kg->setObjectName(QStringLiteral("outputCostKg"));
            kg->setHAlign(Qt::AlignRight);
            end->addWidget(kg);
            if (!o.costPiece.isEmpty()) {
                auto* pc = prodText(o.costPiece, 11, QFont::Normal, colmera::mutedText, tile);
                pc->setObjectName(QStringLiteral("outputCostPiece"));
                pc->setHAlign(Qt::AlignRight);
                end->addWidget(pc);
            }
            h->addLayout(end);
        }
        col->addWidget(tile);
    }
    // The detail can run long: its column scrolls inside the sheet.
    sheet->setContent(new platform::ui::SheetScrollBody(content));
    sheet->open();
    co_return sheet;
}

// Offers the two kinds of order and returns the open chooser without waiting for a choice. The
// entry sheet is opened later, from the tap handler of the chosen entry.
platform::ui::BottomSheet* ProductionOrdersScreen::_chooseType()
{
    QVBoxLayout* col = nullptr;
    platform::ui::BottomSheet* sheet
        = taskSheet(this, QStringLiteral("orderChooser"), app::tr(QStringLiteral("Order")), &col);
    QPointer<ProductionOrdersScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // Returns a handler for one kind of order. Chooser and screen are guarded separately, as
    // either may be gone when the tap is handled. The chooser is finished before the entry sheet
    // opens, so the new sheet does not start on top of it.
    auto pick = [self, guard](bool fabrication) {
        return [self, guard, fabrication] {
            if (guard)
                guard->finishWith(QStringLiteral("chosen"));
            if (self)
                self->_openEntry(fabrication);
        };
    };
    QWidget* content = col->parentWidget();
    col->addWidget(prodChooserEntry(QStringLiteral("chooseFabrication"),
        app::tr(QStringLiteral("Fabrication (Butchery)")),
        app::tr(QStringLiteral("One raw cut → many outputs · relative sales value")), pick(true), content));
    col->addWidget(prodChooserEntry(QStringLiteral("chooseAssembly"),
        app::tr(QStringLiteral("Assembly (Burger / Blend)")),
        app::tr(QStringLiteral("Many inputs → one blend · recipe-card cost")), pick(false), content));
    sheet->open();
    return sheet;
}

ProductionEntrySheet* ProductionOrdersScreen::_newFabrication()
{
    return _openEntry(true);
}

ProductionEntrySheet* ProductionOrdersScreen::_newAssembly()
{
    return _openEntry(false);
}

// Opens an entry sheet of the given kind and returns the form inside it. The form gets its backend
// call as a function, so it needs no knowledge of the client. The panel deletes itself on close,
// so the returned pointer must not be kept beyond that.
ProductionEntrySheet* ProductionOrdersScreen::_openEntry(bool fabrication)
{
    auto* sheet = new platform::ui::BottomSheet(window(), 0.9);
    sheet->setObjectName(fabrication ? QStringLiteral("fabricationOrder") : QStringLiteral("assemblyOrder"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setTopRadius(20);
    sheet->setPanelColor(colmera::scheme().surface);
    // Keep this lambda free of captures: a coroutine reads captures through the closure object,
    // which may be destroyed while the call is waiting. The name and parameters are taken by value
    // and so live in the coroutine itself.
    auto commit = [](QString rpc, Json params) -> QCoro::Task<Json> {
        Json answer = co_await platform::backend::BackendClient::instance().rpc(rpc, std::move(params));
        co_return answer;
    };
    auto* entry = new ProductionEntrySheet(
        fabrication ? ProductionEntrySheet::Kind::Fabrication : ProductionEntrySheet::Kind::Assembly, commit);
    QPointer<ProductionOrdersScreen> self(this);
    connect(entry, &ProductionEntrySheet::committed, this, [self](bool ok, const QString& message) {
        if (!self)
            return;
        // Only a stored order is acted on here: the message goes on the screen, since the entry
        // sheet closes on success, and the reload brings the new order into the list. After a
        // failed attempt the list is left as it is.
        if (ok) {
            platform::ui::showSnackBar(self, message, colmera::success);
            self->_load();
        }
    });
    sheet->setContent(new platform::ui::SheetScrollBody(entry));
    sheet->open();
    return entry;
}

QUILLORA_REGISTER_SCREEN(ProductionOrdersScreen)

} // namespace app
