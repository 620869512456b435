/*
 * Collects a production order typed by the user, either the fabrication of a raw cut or the
 * assembly of a blend, shows its costs as the text changes and hands it to a commit callback. The
 * typed text stays raw in _header, _rows and _inputs; free functions parse it, compute the figures
 * and build the JSON. An edit goes into those members first, then rebuild() redraws the body from
 * them or refreshFigures() rewrites just the computed labels. _commitOrder() validates through
 * _commitParams(), awaits the callback and, when the order is accepted, closes the enclosing
 * bottom sheet.
 */
#include "app/screens/cost_control/production_entry_sheet.h"

#include "app/core/widgets/number_field.h"
#include "app/l10n/translations.h"
#include "app/screens/cost_control/cost_screen_frame.h"
#include "app/screens/cost_control/recipe_kit.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/theme/sheet_colors.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/unit_conversion.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// Plain fixed decimals, halves away from zero ("12.50", "3").
QString prodFixed(double v, int decimals)
{
    return QString::number(roundHalfAway(v, decimals), 'f', decimals);
}

// Gives the trimmed text back and also writes it to `out`, as JSON null when nothing but blanks
// was typed.
QString prodTrimmedOrNull(const QString& s, Json& out)
{
    const QString t = s.trimmed();
    out = t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
    return t;
}

// For optional text: a blank field is sent as null rather than as an empty string.
Json prodNullable(const QString& s)
{
    Json out;
    prodTrimmedOrNull(s, out);
    return out;
}

// Matches "l" and "ml" exactly and longer spellings by their start, ignoring case and outer
// blanks, so " Litre " and "millilitres" are volumes while "milligram" is not.
bool prodIsVolume(const QString& unit)
{
    const QString u = unit.trimmed().toLower();
    return u == QLatin1String("l") || u == QLatin1String("ml") || u.startsWith(QLatin1String("lit"))
        || u.startsWith(QLatin1String("millil"));
}

// The unit an input's price is kept per: "kg" for mass, "l" for volume, else none.
QString prodPriceUnit(const QString& unit)
{
    if (!unitBaseFactor(unit))
        return {};
    // A unit that has a base factor and is not a volume is taken as mass, so a new kind of
    // convertible unit would need its own case here.
    return prodIsVolume(unit) ? QStringLiteral("l") : QStringLiteral("kg");
}

// The quantity in the unit its price is kept per: 500 with "g" becomes 0.5 for a price per kg,
// while 3 with "pcs" stays 3 because such a unit has no conversion.
double prodInputQty(const QString& qty, const QString& unit)
{
    const QString per = prodPriceUnit(unit);
    const double q = prodParse(qty);
    return per.isEmpty() ? q : convertToReferenceUnit(q, unit, per);
}

// The rows a commit sends: those with a name and a quantity above 0, in row order, each
// filled by `fill` from the row, its trimmed name and its quantity.
template <typename Quantity, typename Fill>
Json prodRowsJson(const QList<ProdRow3>& rows, Quantity quantity, Fill fill)
{
    Json list = Json::array();
    for (const ProdRow3& r : rows) {
        const QString name = r.f1.trimmed();
        const double q = quantity(r);
        // Written as !(q > 0) so that a NaN is dropped along with zero and negative quantities.
        if (name.isEmpty() || !(q > 0))
            continue;
        Json o = Json::object();
        fill(o, r, name, q);
        list.push_back(std::move(o));
    }
    return list;
}

// Slots of _header in a fabrication order: 0 serial, 1 name, 2 code, 3 supplier, 4 gross kg, 5
// price per kg. The same indices are written out in fabrication(), _commitParams() and rebuild(),
// so they have to change together.
constexpr int kProdFabricationHeader = 6;
// Shared by the text fields and the date button, which stand side by side in one row.
constexpr int kProdFieldHeight = 38;
// Slots of _header in an assembly order: 0 serial, 1 name, 2 code, 3 gross kg. Slot 3 holds the
// supplier in the other kind of order.
constexpr int kProdAssemblyHeader = 4;

// The sheet's fields and checks, drawn light in both themes.
QString prodSheetStyle()
{
    // The colours go in through a single arg() call, so %1 to %7 are replaced together. %4 is used
    // for the focus border and for both the fill and the border of a checked box.
    return QStringLiteral("QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:8px;"
                          "padding:6px 8px;}QLineEdit:focus{border:1px solid %4;}"
                          "QCheckBox{color:%5;}QCheckBox::indicator{width:16px;height:16px;"
                          "border:1px solid %6;border-radius:4px;background:%7;}"
                          "QCheckBox::indicator:checked{background:%4;border-color:%4;}")
        .arg(colmera::fieldFill.name(), colmera::ink.name(), colmera::line.name(), colmera::brandAccent.name(),
            colmera::lightColors.secondaryText.name(), colmera::strongLine.name(), colmera::white.name());
}

} // namespace

// --- rules

double prodParse(const QString& text)
{
    // Blank and unreadable text both count as 0, which lets the figures be computed while a number
    // is half typed. Before a commit, prodBadNumber() has to tell the two apart.
    return numberValue(text, NumberRules::amount()).value_or(0);
}

// Returns the first text that is neither blank nor a readable amount, trimmed for use in a
// message, or nullopt when there is none. Blanks pass because prodParse() reads them as 0.
std::optional<QString> prodBadNumber(const QStringList& texts)
{
    for (const QString& t : texts)
        if (!t.trimmed().isEmpty() && !numberValue(t, NumberRules::amount()))
            return t.trimmed();
    return std::nullopt;
}

// ISO form, such as 2024-03-09, used both on the date button and as order_date in the JSON.
QString prodDayText(const QDate& day)
{
    return day.toString(Qt::ISODate);
}

// Lower bound of the date picker. setDate() does not apply it; it just refuses invalid dates.
QDate prodFirstDay()
{
    return QDate(2024, 1, 1);
}

// The end of the year after the current one: a day in 2026 gives 31 December 2027. The floor of
// 2024 keeps this bound later than prodFirstDay() even when the clock is set to an earlier year.
QDate prodLastDay(const QDate& businessToday)
{
    return QDate(std::max(businessToday.year(), 2024) + 1, 12, 31);
}

// Spreads the cost of the raw cut over the usable outputs in proportion to their reference value.
// With 10 kg at 200 the input is 2000; outputs of 5 kg at 300 and 2.5 kg at 40 have a reference
// total of 1600, so the loading factor is 2000 / 1600 = 1.25. Usable weight is 7.5 kg, giving 75%
// yield and 25% waste.
FabricationFigures fabricationFigures(
    const QString& grossKg, const QString& pricePerKg, const QList<ProdRow3>& outputs)
{
    FabricationFigures f;
    const double g = prodParse(grossKg);
    f.input = g * prodParse(pricePerKg);
    for (const ProdRow3& r : outputs) {
        // Waste lines carry no cost and are not usable weight. Waste is taken as gross minus
        // usable, so weight that was lost without being listed counts as waste too.
        if (r.waste)
            continue;
        const double w = prodParse(r.f2);
        f.refTotal += w * prodParse(r.f3);
        f.usable += w;
    }
    // Without a reference total there is nothing to divide by, so the factor stays unset and the
    // texts show a dash.
    if (f.refTotal > 0)
        f.loadingFactor = f.input / f.refTotal;
    // The percentages need a gross weight to divide by. Usable weight above the gross makes the
    // waste negative; it is not clamped.
    if (g > 0) {
        f.wastePct = (g - f.usable) / g * 100;
        f.yieldPct = f.usable / g * 100;
    }
    return f;
}

// Reference price times loading factor: at a factor of 1.25, a price of 300 becomes 375 per kg and
// 40 becomes 50. Over 5 kg and 2.5 kg that adds up to 1875 + 125 = 2000, the whole input cost. A
// waste line has no cost of its own.
std::optional<double> fabricationOutputCostKg(const ProdRow3& output, const FabricationFigures& figures)
{
    if (output.waste || !figures.loadingFactor)
        return std::nullopt;
    return prodParse(output.f3) * *figures.loadingFactor;
}

// The order of these four texts must match the labels rebuild() puts in the summary band, since
// they are paired by position.
QStringList fabricationFigureTexts(const FabricationFigures& f)
{
    return { fmtEgp(f.input), fmtNum(f.refTotal),
        f.loadingFactor ? prodFixed(*f.loadingFactor, 4) : QStringLiteral("—"),
        prodFixed(f.wastePct, 2) + QLatin1Char('%') };
}

// Builds the order's header. Blank optional texts become null, but the name stays a string even
// when empty. The amounts go through prodParse(), so unreadable ones must have been refused
// earlier or they would be sent as 0.
Json fabricationHeaderJson(const FabricationHeader& h)
{
    Json j = Json::object();
    j["serial_no"] = prodNullable(h.serial);
    j["department"] = "Butchery";
    j["order_date"] = prodDayText(h.date).toStdString();
    j["input_code"] = prodNullable(h.code);
    j["input_name"] = h.name.trimmed().toStdString();
    j["supplier_name"] = prodNullable(h.supplier);
    j["gross_weight"] = prodParse(h.grossKg);
    j["input_price"] = prodParse(h.pricePerKg);
    j["source"] = "manual";
    return j;
}

// In a fabrication output row f1 is the name, f2 the weight in kg, f3 the reference price per kg
// and f4 the code.
Json fabricationOutputsJson(const QList<ProdRow3>& outputs)
{
    return prodRowsJson(
        outputs, [](const ProdRow3& r) { return prodParse(r.f2); },
        [](Json& o, const ProdRow3& r, const QString& name, double weight) {
            o["output_code"] = prodNullable(r.f4);
            o["output_name"] = name.toStdString();
            o["weight"] = weight;
            // A price typed before the line was marked as waste stays in the row but is sent as 0,
            // in step with fabricationFigures(), which gives waste no reference value.
            o["reference_price"] = r.waste ? 0.0 : prodParse(r.f3);
            o["is_waste"] = r.waste;
        });
}

// Converts the quantity before pricing it: 500 g at 80 per kg is 0.5 * 80 = 40, and 3 pcs at 5 is
// 15.
double assemblyInputCost(const QString& qty, const QString& unit, const QString& unitPrice)
{
    return prodInputQty(qty, unit) * prodParse(unitPrice);
}

// Divides the total input cost by the net output weight. Inputs costing 400 that yield 8 kg net
// give a blend cost of 50 per kg; with 10 kg issued, waste is 20% and yield 80%.
AssemblyFigures assemblyFigures(
    const QString& grossKg, const QList<ProdRow3>& inputs, const QList<ProdRow3>& outputs)
{
    AssemblyFigures f;
    for (const ProdRow3& r : inputs)
        f.inputs += assemblyInputCost(r.f2, r.f4, r.f3);
    for (const ProdRow3& r : outputs)
        f.net += prodParse(r.f2);
    if (f.net > 0)
        f.blendPerKg = f.inputs / f.net;
    const double g = prodParse(grossKg);
    // The gross weight is optional in an assembly order; without it the percentages stay unset and
    // waste is shown as a dash.
    if (g > 0) {
        f.wastePct = (g - f.net) / g * 100;
        f.yieldPct = f.net / g * 100;
    }
    return f;
}

// Cost of one piece, from the blend cost per kg and the piece's weight in kg: 50 per kg at a
// portion of 0.2 is 10. There is no answer until both are known and the portion is above 0.
std::optional<double> assemblyPieceCost(const ProdRow3& output, const AssemblyFigures& figures)
{
    const double portion = prodParse(output.f4);
    if (!figures.blendPerKg || !(portion > 0))
        return std::nullopt;
    return *figures.blendPerKg * portion;
}

// Paired by position with the assembly labels in rebuild(): inputs, net, blend, waste.
QStringList assemblyFigureTexts(const AssemblyFigures& f)
{
    return { fmtEgp(f.inputs), prodFixed(f.net, 2) + QStringLiteral(" kg"),
        f.blendPerKg ? prodFixed(*f.blendPerKg, 2) + QStringLiteral("/kg") : QStringLiteral("—"),
        f.wastePct ? prodFixed(*f.wastePct, 2) + QLatin1Char('%') : QStringLiteral("—") };
}

Json assemblyHeaderJson(const AssemblyHeader& h)
{
    Json j = Json::object();
    j["serial_no"] = prodNullable(h.serial);
    j["department"] = "Burger";
    j["order_date"] = prodDayText(h.date).toStdString();
    j["blend_code"] = prodNullable(h.code);
    j["blend_name"] = h.name.trimmed().toStdString();
    const double g = prodParse(h.grossKg);
    // Zero or blank means that no gross weight was given, so null is sent instead of a weight of
    // 0.
    j["gross_weight"] = g > 0 ? Json(g) : Json(nullptr);
    j["source"] = "manual";
    return j;
}

// In an input row f1 is the name, f2 the quantity, f3 the unit price and f4 the unit. The quantity
// is sent converted, so that qty times unit_price gives the same cost as assemblyInputCost().
Json assemblyInputsJson(const QList<ProdRow3>& inputs)
{
    return prodRowsJson(
        inputs, [](const ProdRow3& r) { return prodInputQty(r.f2, r.f4); },
        [](Json& o, const ProdRow3& r, const QString& name, double qty) {
            o["input_name"] = name.toStdString();
            o["qty"] = qty;
            o["unit_price"] = prodParse(r.f3);
            // The unit sent has to be the one the quantity was converted into: 500 g goes out as
            // 0.5 with "kg". A unit without conversion is sent as typed, and a blank one leaves
            // the key out.
            const QString per = prodPriceUnit(r.f4);
            const QString unit = per.isEmpty() ? r.f4.trimmed() : per;
            if (!unit.isEmpty())
                o["unit"] = unit.toStdString();
        });
}

// In an assembly output row f1 is the name, f2 the net kg and f4 the portion weight in kg; f3 is
// not used. A portion that is not above 0 is sent as null.
Json assemblyOutputsJson(const QList<ProdRow3>& outputs)
{
    return prodRowsJson(
        outputs, [](const ProdRow3& r) { return prodParse(r.f2); },
        [](Json& o, const ProdRow3& r, const QString& name, double weight) {
            const double portion = prodParse(r.f4);
            o["output_name"] = name.toStdString();
            o["weight"] = weight;
            o["portion_weight_kg"] = portion > 0 ? Json(portion) : Json(nullptr);
        });
}

// Returns the coloured band and hands its layout back through `row`, which must not be null. The
// caller adds the figures to that layout.
QWidget* prodSummaryBand(QWidget* parent, QHBoxLayout** row)
{
    auto* band = new QWidget(parent);
    band->setObjectName(QStringLiteral("summaryBand"));
    band->setAttribute(Qt::WA_StyledBackground, true);
    paintBox(band, colmera::deepGreen, QColor(), 12);
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(12, 10, 12, 10);
    *row = bandRow;
    return band;
}

// A small caption above a bold value. The object name "kvValue" is more than a styling hook:
// rebuild() looks the value label up by it to update the text later.
QWidget* prodKv(const QString& label, const QString& value, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* l = new QLabel(label, w);
    l->setObjectName(QStringLiteral("kvLabel"));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    paintInk(l, colmera::withOpacity(colmera::white, 150 / 255.0), 11);
    auto* v = new QLabel(value, w);
    v->setObjectName(QStringLiteral("kvValue"));
    v->setTextFormat(Qt::PlainText);
    v->setAlignment(Qt::AlignCenter);
    paintInk(v, colmera::white, 14, 700);
    col->addWidget(l);
    col->addWidget(v);
    return w;
}

// --- the sheet

ProductionEntrySheet::ProductionEntrySheet(Kind kind, Commit commit, QWidget* parent)
    : QWidget(parent)
    , _kind(kind)
    , _commit(std::move(commit))
    , _date(platform::clock().nowLocal().date())
{
    // The members must be filled before rebuild() runs at the end, because the body is drawn from
    // them.
    setObjectName(
        kind == Kind::Fabrication ? QStringLiteral("fabricationSheet") : QStringLiteral("assemblySheet"));
    // The sheet keeps the light tones in both themes, as the other sheets do.
    setPalette(app::colmeraTheme().palette);
    app::paintLightInputs(this, prodSheetStyle());
    // Creates the empty slots up front, since setHeader() refuses an index beyond the current
    // size.
    for (int i = 0; i < (kind == Kind::Fabrication ? kProdFabricationHeader : kProdAssemblyHeader); ++i)
        _header << QString();
    // An order starts with one blank row, and removeRow() and removeInput() keep at least one. A
    // fabrication order leaves _inputs empty.
    _rows.append(ProdRow3 {});
    if (kind == Kind::Assembly)
        _inputs.append(ProdRow3 {});
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(20, 20, 20, 20);
    rebuild();
}

// Stores what was typed and updates the figures without a rebuild, which would replace the field
// under the user's cursor. A text set from code therefore shows in its field after the next
// rebuild().
void ProductionEntrySheet::setHeader(int index, const QString& text)
{
    if (index < 0 || index >= _header.size())
        return;
    _header[index] = text;
    refreshFigures();
}

// Rebuilds so that the date button shows the new day. Other typed text survives because it is
// already in the members.
void ProductionEntrySheet::setDate(const QDate& d)
{
    if (!d.isValid())
        return;
    _date = d;
    rebuild();
}

void ProductionEntrySheet::setRow(int index, const ProdRow3& row)
{
    if (index < 0 || index >= _rows.size())
        return;
    // A change of the waste flag redraws the tiles, so the check box follows a flag set from code.
    // Plain text edits just refresh the figures, which leaves the focus and cursor where they are.
    const bool flagChanged = _rows[index].waste != row.waste;
    _rows[index] = row;
    if (flagChanged)
        rebuild();
    else
        refreshFigures();
}

// In a fabrication order _inputs is empty, so any index is refused here.
void ProductionEntrySheet::setInput(int index, const ProdRow3& row)
{
    if (index < 0 || index >= _inputs.size())
        return;
    _inputs[index] = row;
    refreshFigures();
}

void ProductionEntrySheet::addRow()
{
    _rows.append(ProdRow3 {});
    rebuild();
}

void ProductionEntrySheet::addInput()
{
    _inputs.append(ProdRow3 {});
    rebuild();
}

// The last remaining row cannot be removed. The rebuild matters beyond the looks: the handlers of
// each tile hold a fixed index, and the rows after the removed one have moved up by one.
void ProductionEntrySheet::removeRow(int index)
{
    if (_rows.size() <= 1 || index < 0 || index >= _rows.size())
        return;
    _rows.removeAt(index);
    rebuild();
}

void ProductionEntrySheet::removeInput(int index)
{
    if (_inputs.size() <= 1 || index < 0 || index >= _inputs.size())
        return;
    _inputs.removeAt(index);
    rebuild();
}

// value() yields an empty text for a missing slot, so this can also run on an assembly sheet,
// where slots 4 and 5 do not exist; refreshFigures() relies on that.
FabricationFigures ProductionEntrySheet::fabrication() const
{
    return fabricationFigures(_header.value(4), _header.value(5), _rows);
}

AssemblyFigures ProductionEntrySheet::assembly() const
{
    return assemblyFigures(_header.value(3), _inputs, _rows);
}

QStringList ProductionEntrySheet::figureTexts() const
{
    return _kind == Kind::Fabrication ? fabricationFigureTexts(fabrication())
                                      : assemblyFigureTexts(assembly());
}

// Turns the typed text into the callback's parameters, or returns nullopt with the reason in
// `why`, which may be null. Unreadable numbers are checked first: prodParse() would read them as
// 0, and a row with a mistyped weight would drop out of the order without a word.
std::optional<Json> ProductionEntrySheet::_commitParams(QString* why) const
{
    QStringList numbers;
    if (_kind == Kind::Fabrication) {
        numbers << _header.value(4) << _header.value(5);
        for (const ProdRow3& r : _rows)
            numbers << r.f2 << r.f3;
    } else {
        // The fields to check differ from fabrication: f4 is a portion weight in the outputs and
        // so a number, but a unit in the inputs and so left out.
        numbers << _header.value(3);
        for (const ProdRow3& r : _inputs)
            numbers << r.f2 << r.f3;
        for (const ProdRow3& r : _rows)
            numbers << r.f2 << r.f4;
    }
    if (const auto bad = prodBadNumber(numbers)) {
        if (why)
            *why = app::tr(QStringLiteral("Not a number: ")) + *bad
                + app::tr(QStringLiteral(" — type digits with a \".\" for decimals, no separators"));
        return std::nullopt;
    }
    Json params = Json::object();
    if (_kind == Kind::Fabrication) {
        const Json outputs = fabricationOutputsJson(_rows);
        // Gross weight and price are both required here, since their product is the cost that gets
        // spread over the outputs.
        if (outputs.empty() || !(prodParse(_header.value(4)) > 0) || !(prodParse(_header.value(5)) > 0)) {
            if (why)
                *why = app::tr(
                    QStringLiteral("Enter the gross kg, the price/kg and at least one output with a name and a weight above 0"));
            return std::nullopt;
        }
        // The values are matched to the struct's fields by position, so this order must follow its
        // declaration.
        FabricationHeader h { _header.value(0), _header.value(1), _header.value(2), _header.value(3),
            _header.value(4), _header.value(5), _date };
        params["p_header"] = fabricationHeaderJson(h);
        params["p_outputs"] = outputs;
    } else {
        const Json inputs = assemblyInputsJson(_inputs);
        const Json outputs = assemblyOutputsJson(_rows);
        // Rows without a name or a positive quantity are already filtered out, so an empty list
        // means that no row was complete. The gross weight is not required.
        if (inputs.empty() || outputs.empty()) {
            if (why)
                *why = app::tr(
                    QStringLiteral("Enter at least one input with a quantity and one output with a net kg above 0"));
            return std::nullopt;
        }
        AssemblyHeader h { _header.value(0), _header.value(1), _header.value(2), _header.value(3), _date };
        params["p_header"] = assemblyHeaderJson(h);
        params["p_inputs"] = inputs;
        params["p_outputs"] = outputs;
    }
    return params;
}

void ProductionEntrySheet::say(const QString& text, const QColor& color)
{
    platform::ui::showSnackBar(this, text, color);
}

// Sends the order once and reports the outcome through committed(). Input that fails validation
// ends earlier, with no signal and nothing sent.
QCoro::Task<> ProductionEntrySheet::_commitOrder()
{
    // Refuses a second call while one is awaiting its answer, which would otherwise send the same
    // order twice.
    if (_committing)
        co_return;
    // The sheet can be destroyed while the callback is awaited, so after that point its members
    // are reached through this pointer, once it has been tested.
    QPointer<ProductionEntrySheet> self(this);
    // Searches below _body rather than the whole sheet, because a body replaced by rebuild() stays
    // a child of the sheet until its deferred deletion.
    if (_body && !NumberField::checkAll(_body->findChildren<NumberField*>()))
        co_return;
    QString why;
    const std::optional<Json> params = _commitParams(&why);
    if (!params) {
        say(why, colmera::warning);
        co_return;
    }
    const QString rpc = _kind == Kind::Fabrication ? QStringLiteral("commit_production_order_v2")
                                                   : QStringLiteral("commit_assembly_order_v2");
    // Set before the await and cleared on both ways out of it. rebuild() reads it too, so a button
    // created in the meantime starts disabled.
    _committing = true;
    if (_commitButton)
        _commitButton->setEnabled(false);
    Json answer;
    try {
        Json sent = *params;
        Json got = co_await _commit(rpc, std::move(sent));
        answer = std::move(got);
    } catch (...) {
        // The text has to be made inside the handler, since current_exception() has nothing to
        // return once it is left.
        const QString failure = friendlyError(std::current_exception());
        if (!self)
            co_return;
        self->_committing = false;
        // Goes through the member rather than a saved pointer, because a rebuild during the wait
        // replaces the button.
        if (self->_commitButton)
            self->_commitButton->setEnabled(true);
        const QString message = failureLine(QStringLiteral("Could not commit order: "), failure);
        self->say(message, colmera::danger);
        emit self->committed(false, message);
        co_return;
    }
    if (!self)
        co_return;
    self->_committing = false;
    if (self->_commitButton)
        self->_commitButton->setEnabled(true);
    // Any other kind of reply is swapped for an empty object, so the reads of "ok" and "error"
    // below have an object to look in.
    if (!answer.is_object())
        answer = Json::object();
    if (rowFlag(answer, "ok")) {
        const QString message = app::tr(QStringLiteral("Committed ✓"));
        emit self->committed(true, message);
        // Climbs the parents to the nearest bottom sheet and finishes it with a result. When the
        // widget is hosted elsewhere, nothing is closed and the signal alone tells of the success.
        for (QWidget* w = self->parentWidget(); w; w = w->parentWidget())
            if (auto* sheet = qobject_cast<platform::ui::BottomSheet*>(w)) {
                sheet->finishWith(QStringLiteral("committed"));
                break;
            }
        co_return;
    }
    // A refused order keeps the sheet open with everything typed, and says why.
    const QString reason = rowText(answer, "error");
    const QString message
        = app::tr(QStringLiteral("Error: ")) + (reason.isEmpty() ? QStringLiteral("unknown") : reason);
    self->say(message, colmera::danger);
    emit self->committed(false, message);
}

// Adds a captioned text field to `into` and returns the line edit so the caller can name it. The
// caption is translated here, so callers pass the plain English label.
QLineEdit* ProductionEntrySheet::_f(QVBoxLayout* into, const QString& label, const QString& value, bool num,
    std::function<void(const QString&)> onCh)
{
    auto* box = new QVBoxLayout;
    box->setSpacing(4);
    auto* caption = new QLabel(app::tr(label), _body);
    caption->setTextFormat(Qt::PlainText);
    paintInk(caption, colmera::mutedText, 11, 700);
    box->addWidget(caption);
    auto* edit = new QLineEdit(value, _body);
    edit->setFixedHeight(kProdFieldHeight);
    // textEdited fires for typing but not for setText(), so filling a field from code does not
    // call back into the members.
    connect(edit, &QLineEdit::textEdited, this, [onCh = std::move(onCh)](const QString& t) { onCh(t); });
    box->addWidget(edit);
    // A weight, quantity or price is a typed amount that says what is wrong under itself.
    if (num)
        NumberField::replaceIn(box, edit, NumberRules::amount().optional());
    into->addLayout(box);
    return edit;
}

void ProductionEntrySheet::_dateBtn(QVBoxLayout* into)
{
    auto* caption = new QLabel(app::tr(QStringLiteral("Date")), _body);
    caption->setTextFormat(Qt::PlainText);
    paintInk(caption, colmera::mutedText, 11, 700);
    into->setSpacing(4);
    into->addWidget(caption);
    auto* button = new QPushButton(prodDayText(_date), _body);
    button->setObjectName(QStringLiteral("dateButton"));
    button->setFixedHeight(kProdFieldHeight);
    // A style sheet height covers the content without its border, hence 38 - 2 = 36 in the style
    // against the fixed height of 38.
    paintChip(button, colmera::fieldFill, colmera::ink, colmera::line, 8,
        QStringLiteral("text-align:left;padding:0 10px;min-height:%1px;max-height:%1px;").arg(kProdFieldHeight - 2));
    QPointer<ProductionEntrySheet> self(this);
    connect(button, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        // Worked out at the click rather than when the button is built, so a sheet left open over
        // New Year offers the right range.
        const QDate last = prodLastDay(platform::clock().nowLocal().date());
        const auto picked
            = platform::ui::pickDate(self, self->_date, prodFirstDay(), last, app::tr(QStringLiteral("Date")),
                app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
        // The sheet is tested again because it may have gone while the picker was open. Without a
        // picked date the old one stays.
        if (self && picked)
            self->setDate(*picked);
    });
    into->addWidget(button);
}

// Builds the tile for one output or input row, with fields chosen by the kind of order. The tile
// keeps its index rather than the row itself, so it is valid until rows are added or removed,
// which triggers a rebuild.
QWidget* ProductionEntrySheet::_rowTile(int index, bool input)
{
    auto* tile = new QWidget(_body);
    tile->setObjectName(input ? QStringLiteral("inputRow") : QStringLiteral("outputRow"));
    tile->setAttribute(Qt::WA_StyledBackground, true);
    paintBox(tile, colmera::paper, QColor(), 10);
    auto* col = new QVBoxLayout(tile);
    col->setContentsMargins(10, 8, 10, 8);
    col->setSpacing(6);
    const ProdRow3 row = input ? _inputs.value(index) : _rows.value(index);
    QPointer<ProductionEntrySheet> self(this);
    // Makes an edit handler out of a small function that changes one field. The handler reads the
    // row afresh at each keystroke; using the copy taken when the tile was built would undo what
    // was typed in the other fields since.
    auto update = [self, index, input](auto change) {
        return [self, index, input, change](const QString& t) {
            if (!self)
                return;
            ProdRow3 r = input ? self->_inputs.value(index) : self->_rows.value(index);
            change(r, t);
            if (input)
                self->setInput(index, r);
            else
                self->setRow(index, r);
        };
    };
    auto setF1 = update([](ProdRow3& r, const QString& t) { r.f1 = t; });
    auto setF2 = update([](ProdRow3& r, const QString& t) { r.f2 = t; });
    auto setF3 = update([](ProdRow3& r, const QString& t) { r.f3 = t; });
    auto setF4 = update([](ProdRow3& r, const QString& t) { r.f4 = t; });
    const int count = int(input ? _inputs.size() : _rows.size());

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    if (_kind == Kind::Fabrication) {
        auto* nameBox = new QVBoxLayout;
        _f(nameBox, QStringLiteral("Output name"), row.f1, false, setF1)->setObjectName(QStringLiteral("f1"));
        top->addLayout(nameBox, 2);
        auto* codeBox = new QVBoxLayout;
        _f(codeBox, QStringLiteral("Code"), row.f4, false, setF4)->setObjectName(QStringLiteral("f4"));
        top->addLayout(codeBox, 1);
        auto* wBox = new QVBoxLayout;
        _f(wBox, QStringLiteral("Weight kg"), row.f2, true, setF2)->setObjectName(QStringLiteral("f2"));
        bottom->addLayout(wBox, 1);
        auto* pBox = new QVBoxLayout;
        _f(pBox, QStringLiteral("Ref price/kg"), row.f3, true, setF3)->setObjectName(QStringLiteral("f3"));
        bottom->addLayout(pBox, 1);
    } else if (input) {
        auto* nameBox = new QVBoxLayout;
        _f(nameBox, QStringLiteral("Input item"), row.f1, false, setF1)->setObjectName(QStringLiteral("f1"));
        top->addLayout(nameBox, 1);
        auto* qBox = new QVBoxLayout;
        _f(qBox, QStringLiteral("Qty"), row.f2, true, setF2)->setObjectName(QStringLiteral("f2"));
        bottom->addLayout(qBox, 2);
        auto* uBox = new QVBoxLayout;
        _f(uBox, QStringLiteral("Unit (g, kg, l, pcs)"), row.f4, false, setF4)
            ->setObjectName(QStringLiteral("f4"));
        bottom->addLayout(uBox, 2);
        auto* pBox = new QVBoxLayout;
        _f(pBox, QStringLiteral("Unit price"), row.f3, true, setF3)->setObjectName(QStringLiteral("f3"));
        bottom->addLayout(pBox, 2);
    } else {
        auto* nameBox = new QVBoxLayout;
        _f(nameBox, QStringLiteral("Output name"), row.f1, false, setF1)->setObjectName(QStringLiteral("f1"));
        top->addLayout(nameBox, 1);
        auto* nBox = new QVBoxLayout;
        _f(nBox, QStringLiteral("Net kg"), row.f2, true, setF2)->setObjectName(QStringLiteral("f2"));
        bottom->addLayout(nBox, 1);
        auto* pBox = new QVBoxLayout;
        _f(pBox, QStringLiteral("Portion kg (e.g. 0.2)"), row.f4, true, setF4)
            ->setObjectName(QStringLiteral("f4"));
        bottom->addLayout(pBox, 1);
    }
    // Offered just when there is more than one row, matching the guard in removeRow() and
    // removeInput().
    if (count > 1) {
        auto* remove = new QToolButton(tile);
        remove->setObjectName(QStringLiteral("removeRow"));
        remove->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::danger, 16));
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, [self, index, input] {
            if (!self)
                return;
            if (input)
                self->removeInput(index);
            else
                self->removeRow(index);
        });
        top->addWidget(remove, 0, Qt::AlignBottom);
    }
    col->addLayout(top);
    col->addLayout(bottom);
    auto* foot = new QHBoxLayout;
    if (_kind == Kind::Fabrication) {
        auto* box = new QCheckBox(app::tr(QStringLiteral("waste line")), tile);
        box->setObjectName(QStringLiteral("wasteBox"));
        // Set before the handler is connected. Otherwise drawing a waste row would emit toggled
        // and call setRow() in the middle of a rebuild.
        box->setChecked(row.waste);
        costNoteLook(box, colmera::secondaryText);
        // Changing the flag makes setRow() rebuild the body, this check box included. That works
        // inside its own signal because the old body is deleted later, from the event loop.
        connect(box, &QCheckBox::toggled, this, [self, index](bool on) {
            if (!self)
                return;
            ProdRow3 r = self->_rows.value(index);
            r.waste = on;
            self->setRow(index, r);
        });
        foot->addWidget(box);
    }
    foot->addStretch();
    if (!input) {
        // What the row comes to at the figures typed so far.
        auto* cost = new QLabel(tile);
        cost->setObjectName(QStringLiteral("rowCost"));
        cost->setTextFormat(Qt::PlainText);
        costNoteLook(cost, colmera::mutedText);
        foot->addWidget(cost);
        // The labels are appended in the order the output tiles are built, and refreshFigures()
        // pairs them with _rows by index. Input tiles add none, so they do not shift the pairing.
        _rowCostLabels.append(cost);
    }
    col->addLayout(foot);
    return tile;
}

// Replaces the whole body with one drawn from the members. Anything typed must already be stored
// there, and focus and cursor position are lost, so text edits avoid this path.
void ProductionEntrySheet::rebuild()
{
    if (_body) {
        _col->removeWidget(_body);
        // Deleted later rather than at once, because a rebuild is often started by a signal from a
        // button or check box inside this very body.
        _body->deleteLater();
    }
    // These lists point at labels of the old body and are emptied before the new tiles append
    // theirs.
    _figureLabels.clear();
    _rowCostLabels.clear();
    // Must be assigned before the fields are made, as _f(), _dateBtn() and _rowTile() use _body as
    // the parent.
    _body = new QWidget(this);
    auto* col = new QVBoxLayout(_body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    _col->addWidget(_body);
    QPointer<ProductionEntrySheet> self(this);
    // Makes the edit handler for one header slot; the index passed here must be the one whose
    // value the field is given.
    auto header = [self](int i) {
        return [self, i](const QString& t) {
            if (self)
                self->setHeader(i, t);
        };
    };

    const bool fab = _kind == Kind::Fabrication;
    auto* title = styledText(
        app::tr(fab ? QStringLiteral("Fabrication order") : QStringLiteral("Assembly order (blend)")),
        TextStyle::of(17, QFont::Bold, colmera::ink), _body);
    title->setObjectName(QStringLiteral("sheetTitle"));
    col->addWidget(title);

    // Adds a new horizontal line to the body and returns it, so that two boxes can share its
    // width.
    auto pair = [col] {
        auto* h = new QHBoxLayout;
        h->setSpacing(10);
        col->addLayout(h);
        return h;
    };
    auto* first = pair();
    auto* serialBox = new QVBoxLayout;
    _f(serialBox, QStringLiteral("Serial #"), _header.value(0), false, header(0))
        ->setObjectName(QStringLiteral("serial"));
    first->addLayout(serialBox, 1);
    auto* dateBox = new QVBoxLayout;
    _dateBtn(dateBox);
    first->addLayout(dateBox, 1);
    auto* second = pair();
    auto* nameBox = new QVBoxLayout;
    _f(nameBox, fab ? QStringLiteral("Raw cut name") : QStringLiteral("Blend name"), _header.value(1), false,
        header(1))
        ->setObjectName(QStringLiteral("name"));
    second->addLayout(nameBox, 1);
    auto* codeBox = new QVBoxLayout;
    _f(codeBox, QStringLiteral("Code"), _header.value(2), false, header(2))
        ->setObjectName(QStringLiteral("code"));
    second->addLayout(codeBox, 1);
    if (fab) {
        _f(col, QStringLiteral("Supplier"), _header.value(3), false, header(3))
            ->setObjectName(QStringLiteral("supplier"));
        auto* third = pair();
        auto* gBox = new QVBoxLayout;
        _f(gBox, QStringLiteral("Gross kg"), _header.value(4), true, header(4))
            ->setObjectName(QStringLiteral("gross"));
        third->addLayout(gBox, 1);
        auto* pBox = new QVBoxLayout;
        _f(pBox, QStringLiteral("Price/kg"), _header.value(5), true, header(5))
            ->setObjectName(QStringLiteral("price"));
        third->addLayout(pBox, 1);
    } else {
        _f(col, QStringLiteral("Issued gross kg (optional)"), _header.value(3), true, header(3))
            ->setObjectName(QStringLiteral("gross"));
        col->addWidget(styledText(
            app::tr(QStringLiteral("Inputs")), TextStyle::of(14, QFont::Bold, colmera::ink), _body));
        for (int i = 0; i < _inputs.size(); ++i)
            col->addWidget(_rowTile(i, true));
        auto* addInput
            = new QPushButton(platform::ui::glyphIcon(platform::ui::Glyph::Plus, colmera::accent, 16),
                app::tr(QStringLiteral("Add input")), _body);
        addInput->setObjectName(QStringLiteral("addInput"));
        addInput->setFlat(true);
        paintTextButton(addInput, colmera::accent.name(), 600, QStringLiteral("text-align:left;"));
        connect(addInput, &QPushButton::clicked, this, [self] {
            if (self)
                self->addInput();
        });
        col->addWidget(addInput, 0, Qt::AlignLeading);
    }

    auto* rowsHead = new QHBoxLayout;
    rowsHead->addWidget(styledText(fab ? QStringLiteral("Outputs") : QStringLiteral("Outputs (net)"),
                            TextStyle::of(14, QFont::Bold, colmera::ink), _body),
        1, Qt::AlignVCenter);
    auto* add = new QPushButton(platform::ui::glyphIcon(platform::ui::Glyph::Plus, colmera::accent, 16),
        app::tr(QStringLiteral("Add")), _body);
    add->setObjectName(QStringLiteral("addRow"));
    add->setFlat(true);
    costLinkLook(add);
    connect(add, &QPushButton::clicked, this, [self] {
        if (self)
            self->addRow();
    });
    rowsHead->addWidget(add, 0, Qt::AlignVCenter);
    col->addLayout(rowsHead);
    for (int i = 0; i < _rows.size(); ++i)
        col->addWidget(_rowTile(i, false));

    QHBoxLayout* bandRow = nullptr;
    auto* band = prodSummaryBand(_body, &bandRow);
    // Four labels in the order of fabricationFigureTexts() or assemblyFigureTexts(); moving one
    // here without the other would put a figure under the wrong caption.
    const QStringList labels = fab ? QStringList { QStringLiteral("Input"), QStringLiteral("Ref total"),
        QStringLiteral("LF"), QStringLiteral("Waste") }
                                   : QStringList { QStringLiteral("Inputs"), QStringLiteral("Net"),
                                         QStringLiteral("Blend"), QStringLiteral("Waste") };
    for (const QString& l : labels) {
        // Created with an empty value, which refreshFigures() fills in at the end.
        QWidget* kv = prodKv(l, QString(), band);
        _figureLabels.append(kv->findChild<QLabel*>(QStringLiteral("kvValue")));
        bandRow->addWidget(kv, 1);
    }
    col->addWidget(band);

    _commitButton = new QPushButton(app::tr(QStringLiteral("Commit order")), _body);
    _commitButton->setObjectName(QStringLiteral("commitButton"));
    _commitButton->setMinimumHeight(46);
    _commitButton->setEnabled(!_committing);
    paintSubmitButton(_commitButton, 10, 700);
    connect(_commitButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_commitOrder();
    });
    col->addWidget(_commitButton);
    // Comes last because it writes into the figure and row cost labels collected above.
    refreshFigures();
}

// Recomputes the figures from the typed text and writes them into the existing labels, creating no
// widgets. It runs after every stored text edit.
void ProductionEntrySheet::refreshFigures()
{
    const QStringList texts = figureTexts();
    for (int i = 0; i < _figureLabels.size() && i < texts.size(); ++i)
        if (_figureLabels.at(i))
            _figureLabels.at(i)->setText(texts.at(i));
    // Both results are computed whatever the kind of order, and the loop uses the one that fits.
    const FabricationFigures fab = fabrication();
    const AssemblyFigures asmb = assembly();
    for (int i = 0; i < _rowCostLabels.size() && i < _rows.size(); ++i) {
        QLabel* label = _rowCostLabels.at(i);
        if (!label)
            continue;
        // Left empty when the row has no cost yet, for example a waste line or an output without a
        // portion weight, which also clears a figure shown earlier.
        QString s;
        if (_kind == Kind::Fabrication) {
            if (const auto kg = fabricationOutputCostKg(_rows.at(i), fab))
                s = withCurrency(fmtNum(*kg, 2) + QStringLiteral("/kg"));
        } else if (const auto pc = assemblyPieceCost(_rows.at(i), asmb)) {
            s = withCurrency(fmtNum(*pc, 2) + QStringLiteral("/pc"));
        }
        label->setText(s);
    }
}

} // namespace app
