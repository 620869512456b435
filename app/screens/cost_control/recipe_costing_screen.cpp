/*
 * Shows a searchable, brand-filtered list of recipes with their food cost percentages, and a
 * bottom sheet in which one recipe's yield, price, target and ingredient lines are edited and
 * saved. The screen asks the backend for rows and a summary, keeps them as JSON and rebuilds its
 * body from them; a tap on a row fetches that recipe's detail and turns it into sheet lines. The
 * sheet recalculates its figures on each text change, and a picker inside it searches products to
 * fill a line. Saving runs in the screen, which reads the sheet's fields, sends them and, once
 * accepted, closes the sheet and reloads the list. The free functions hold the rules for colours,
 * texts, totals and save parameters and touch no widgets.
 */
#include "app/screens/cost_control/recipe_costing_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/number_field.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/cost_control/cost_screen_frame.h"
#include "app/screens/cost_control/recipe_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/format_costs.h"
#include "app/utils/money.h"
#include "app/utils/unit_conversion.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/overlay.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include <qcorosignal.h>

namespace app {

namespace {

// Stands in wherever no target is at hand: a list row without its own target, a blank target field
// in the sheet, and the averages in the summary panel.
constexpr double kRcsDefaultTarget = 35;

// An amount of the list: a number as it is, anything else 0.
double rcsAmount(const Json& row, std::string_view column)
{
    // The test is on the JSON type, so a quantity that arrives as the string "12" counts as 0 and
    // is not parsed.
    const Json& v = rowField(row, column);
    return v.is_number() ? v.get<double>() : 0.0;
}

// A count of the list: the number cut to a whole number, missing 0.
long long rcsCount(const Json& row, std::string_view column)
{
    return wholeNumber(rcsAmount(row, column)).value_or(0);
}

// A percentage that may be absent.
std::optional<double> rcsMaybe(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    // Absence stays distinct from 0 here: a recipe with no percentage is shown as a dash, while a
    // real 0 is shown as 0.0%.
    if (v.is_number())
        return v.get<double>();
    return std::nullopt;
}

// A typed number for the live figures: a plain number, else none.
std::optional<double> rcsLive(const QString& text)
{
    return parseTypedNumber(text);
}

QString rcsPct(double pct)
{
    // One decimal for percentages throughout, so 33.333 reads 33.3%.
    return costsFixed(pct, 1) + QLatin1Char('%');
}

} // namespace

// --- the list's rules

QColor recipeListColor(const Json& row)
{
    const std::optional<double> pct = rcsMaybe(row, "cost_pct");
    // Without ingredients a percentage says nothing about the recipe, so the muted colour wins
    // even when the row carries one. recipeListPctText tests the same two conditions, and the two
    // must stay in step or a dash would get a warning colour.
    if (rcsCount(row, "ing_count") == 0 || !pct)
        return colmera::mutedText;
    const double target = rcsMaybe(row, "target_cost_pct").value_or(kRcsDefaultTarget);
    // Both limits are exclusive. With a target of 35, a cost of 35 is still green, 35.1 up to and
    // including 45 is the warning colour, and anything above 45 is red.
    if (*pct > target + 10)
        return rcpcolor::brightRed;
    if (*pct > target)
        return colmera::warning;
    return colmera::success;
}

QString recipeAvgText(const Json& value)
{
    if (!value.is_number())
        return QStringLiteral("—");
    return rcsPct(value.get<double>());
}

QColor recipeAvgColor(const Json& value)
{
    if (!value.is_number())
        return colmera::withOpacity(colmera::white, 0.5);
    // The averages span many recipes, so they are held against the fixed default and not against
    // the target of any one recipe. Exactly 35 still counts as good.
    return value.get<double>() > kRcsDefaultTarget ? rcpcolor::overOnDark : rcpcolor::goodOnDark;
}

QString recipeListDetail(const Json& row)
{
    const long long count = rcsCount(row, "ing_count");
    const QString sold = costsFixed(rcsAmount(row, "units_sold"), 0) + QLatin1Char(' ') + app::tr(QStringLiteral("sold"));
    // With no ingredients there is no cost worth showing, so cost and price are left out and only
    // the units sold follow the notice.
    if (count == 0)
        return app::tr(QStringLiteral("No ingredients yet")) + QStringLiteral(" · ") + sold;
    return fmtCount(count, QStringLiteral("ingredients")) + QStringLiteral(" · ") + app::tr(QStringLiteral("cost")) + QLatin1Char(' ')
        + withCurrency(costsFixed(rcsAmount(row, "cost_per_unit"), 2), QLatin1Char(' ')) + QStringLiteral(" · ")
        + app::tr(QStringLiteral("price")) + QLatin1Char(' ') + withCurrency(costsFixed(rcsAmount(row, "effective_price"), 2), QLatin1Char(' '))
        + QStringLiteral(" · ") + sold;
}

QString recipeListPctText(const Json& row)
{
    const std::optional<double> pct = rcsMaybe(row, "cost_pct");
    // The dash returned here is also what _rowCard compares with to choose the muted colour, so
    // changing the character means changing it there too.
    if (rcsCount(row, "ing_count") == 0 || !pct)
        return QStringLiteral("—");
    return rcsPct(*pct);
}

QString recipeSummaryCounts(const Json& summary)
{
    QString s = QString::number(rcsCount(summary, "priced")) + QLatin1Char(' ') + app::tr(QStringLiteral("costed"));
    const long long uncosted = rcsCount(summary, "uncosted");
    // The second part appears only when something is left to cost, so a fully costed menu reads as
    // a single count. The summary panel draws the same two parts as separate labels to colour them
    // differently.
    if (uncosted > 0)
        s += QStringLiteral("  ·  ") + fmtCount(uncosted, QStringLiteral("need recipes"));
    return s;
}

// --- the sheet's rules

double RecipeSheetLine::lineCost() const
{
    // The typed quantity is converted to the unit the cost refers to before multiplying. A
    // quantity of 2 in the reference unit at a unit cost of 3.50 gives 7.00; a blank or unreadable
    // quantity counts as 0, so a half-typed line does not disturb the batch total.
    const double q = rcsLive(qtyText).value_or(0);
    return convertToReferenceUnit(q, unitText, referenceUnit) * unitCost;
}

RecipeSheetLine RecipeSheetLine::fromDetail(const Json& line)
{
    RecipeSheetLine l;
    rcpLineSource(line, l.productId, l.name);
    l.qtyText = costsShortestDecimal(rcsAmount(line, "qty"));
    l.unitText = rowText(line, "unit");
    // The cost in the answer belongs to the unit the line was stored with. Keeping that unit apart
    // from unitText lets the user retype the unit while lineCost still converts back to the one
    // the cost is for.
    l.referenceUnit = l.unitText;
    l.unitCost = rcsAmount(line, "wac");
    // The entry cost plays no part in the live figures; it is carried along so that
    // recipeSheetSaveParams can send it back for a line without a product.
    l.entryCost = rcsAmount(line, "wac_at_entry");
    return l;
}

RecipeSheetTotals recipeSheetTotals(const QList<RecipeSheetLine>& lines, const QString& yieldText,
    const QString& priceText, const QString& targetText, std::optional<double> derivedPrice)
{
    // Worked example: lines costing 24 and 16 make a batch of 40; a yield of 4 gives 10 per
    // portion; at a price of 25 that is 40.0%, which is over a target of 35 and takes the over
    // colour.
    RecipeSheetTotals t;
    for (const RecipeSheetLine& l : lines)
        t.batch += l.lineCost();
    // An unreadable yield counts as 1, so the portion then costs as much as the whole batch. A
    // typed 0 stays 0, and the next line turns it into a portion cost of 0 instead of dividing by
    // it.
    t.yield = rcsLive(yieldText).value_or(1);
    t.perPortion = t.yield > 0 ? t.batch / t.yield : 0;
    const std::optional<double> typed = rcsLive(priceText);
    // A typed price wins over the one derived from sales, even when it is 0. Only blank or
    // unreadable text falls back, and with no derived price either, the price stays empty.
    t.price = typed ? typed : derivedPrice;
    // A missing, zero or negative price leaves the percentage unset, which keeps the division away
    // from zero and shows the dash below.
    if (t.price && moneySign(*t.price) > 0)
        t.pct = t.perPortion / *t.price * 100;
    const double target = rcsLive(targetText).value_or(kRcsDefaultTarget);
    if (!t.pct) {
        t.pctColor = colmera::withOpacity(colmera::white, 0.5);
        t.pctText = QStringLiteral("—");
    } else {
        // A cost equal to the target is still good, the same limit the list uses. There is no
        // third level here: the sheet knows only good and over.
        t.pctColor = *t.pct <= target ? rcpcolor::goodOnDark : rcpcolor::overOnDark;
        t.pctText = rcsPct(*t.pct);
    }
    return t;
}

// Turns the stored recipe into the opening texts of the three fields. A missing price or target
// stays blank on purpose of the fallbacks in recipeSheetTotals, which then use the price from
// sales and the default target.
RecipeSheetStart recipeSheetStart(const Json& recipe)
{
    RecipeSheetStart s;
    const Json& yield = rowField(recipe, "yield_qty");
    s.yield = yield.is_number() ? costsFixed(roundHalfAway(yield.get<double>()), 0) : QStringLiteral("0");
    const Json& price = rowField(recipe, "selling_price");
    if (price.is_number())
        s.price = costsFixed(price.get<double>(), 2);
    const Json& target = rowField(recipe, "target_cost_pct");
    if (target.is_number())
        s.target = costsFixed(roundHalfAway(target.get<double>()), 0);
    return s;
}

// Returns either params or a refusal text. The first field or line that cannot be read ends the
// build with params left empty, so the caller must test params before sending anything.
RecipeSaveBuild recipeSheetSaveParams(const Json& recipeId, const QString& yieldText,
    const QString& priceText, const QString& targetText, const QList<RecipeSheetLine>& lines)
{
    RecipeSaveBuild out;
    // The three names are those used for the yield, price and target when a refusal has to say
    // which field is meant.
    const std::optional<RcpRecipeFigures> figures = rcpReadRecipeFigures(yieldText, priceText, targetText,
        { QStringLiteral("Yield"), QStringLiteral("Price"), QStringLiteral("Target cost %") }, &out.refusal);
    if (!figures)
        return out;
    Json ingredients = Json::array();
    for (const RecipeSheetLine& l : lines) {
        const QString name = l.name.trimmed();
        // A line whose product was never picked has no name and is dropped, whatever its quantity
        // says. The blank starter line of a new recipe therefore neither blocks a save nor reaches
        // the backend.
        if (name.isEmpty())
            continue;
        const std::optional<double> qty = rcpReadLineQty(l.qtyText, name, &out.refusal);
        // One bad quantity refuses the whole recipe. Skipping just that line would save the recipe
        // without an ingredient the user can still see in the sheet.
        if (!qty)
            return out;
        Json ing = Json::object();
        // A line may be known by its name alone; it then goes out with a null product id and is
        // identified by ingredient_name.
        ing["product_id"] = l.productId ? Json(l.productId->toStdString()) : Json(nullptr);
        ing["ingredient_name"] = name.toStdString();
        ing["qty"] = *qty;
        const QString unit = l.unitText.trimmed();
        ing["unit"] = unit.isEmpty() ? Json(nullptr) : Json(unit.toStdString());
        // Only a line without a product sends its entry cost, and only a positive one. The product
        // test also matters after a pick, because pickProduct leaves entryCost at the value of the
        // ingredient that was there before.
        if (!l.productId && l.entryCost > 0)
            ing["wac_at_entry"] = l.entryCost;
        ingredients.push_back(std::move(ing));
    }
    out.params = rcpRecipeSaveParams(recipeId, *figures, std::move(ingredients));
    return out;
}

// --- the list screen

RecipeCostingScreen::RecipeCostingScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RecipeCostingScreen"));
    _col = screenColumn(this);
    // The bar goes into the column first, then the filters; rebuildBody adds the body after them,
    // so the order of these calls is the order on screen.
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Recipe Costing")),
        app::tr(QStringLiteral("Food cost % per recipe")), nullptr, this));
    QPointer<RecipeCostingScreen> self(this);
    costRefreshAction(this, &RecipeCostingScreen::_load);

    auto* filters = new QWidget(this);
    auto* fcol = new QVBoxLayout(filters);
    fcol->setContentsMargins(16, 8, 16, 8);
    fcol->setSpacing(8);
    _search = rcpSearchField(
        app::tr(QStringLiteral("Search recipes...")), QStringLiteral("recipeSearch"), filters);
    // The list is searched on Enter, not on each keystroke as in the product picker.
    connect(_search, &QLineEdit::returnPressed, this, [self] {
        if (self)
            self->submitQuery(self->_search->text());
    });
    fcol->addWidget(_search);
    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    // The empty value comes first and stands for all brands, so that chip leads the row and
    // carries no brand filter.
    QList<std::optional<QString>> values { std::nullopt };
    for (const QString& b : AppState::brands())
        values << b;
    for (const std::optional<QString>& v : values) {
        auto* chip = new QPushButton(v ? *v : app::tr(QStringLiteral("All")), filters);
        chip->setObjectName(QStringLiteral("brandChip"));
        // The All chip stores an invalid QVariant. paintChips tells it from a brand by isValid, so
        // a brand name could never be mistaken for it.
        chip->setProperty("brand", v ? QVariant(*v) : QVariant());
        chip->setMinimumHeight(32);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [self, v] {
            if (self)
                self->chooseBrand(v);
        });
        chipRow->addWidget(chip, 1);
        _chips << chip;
    }
    fcol->addLayout(chipRow);
    _col->addWidget(filters);
    // Both calls need the widgets above: paintChips walks the filled chip list, and _load redraws
    // the body inside the column.
    paintChips();
    _load();
}

RecipeCostingScreen::~RecipeCostingScreen()
{
    if (_sheet)
        _sheet->deleteLater();
}

void RecipeCostingScreen::submitQuery(const QString& text)
{
    _query = text;
    _load();
}

void RecipeCostingScreen::chooseBrand(const std::optional<QString>& brand)
{
    if (brand == _brand)
        return; // the selected chip does nothing
    _brand = brand;
    // The chips are repainted before the request starts, so the choice shows at once and does not
    // wait for the answer.
    paintChips();
    _load();
}

void RecipeCostingScreen::paintChips()
{
    for (QPushButton* chip : _chips) {
        const QVariant v = chip->property("brand");
        // A brand chip is selected when its name equals the current brand, and the All chip when
        // there is no current brand, so at most one of differently named chips is lit.
        const bool selected = v.isValid() ? (_brand && *_brand == v.toString()) : !_brand;
        chip->setProperty("selected", selected);
        if (selected)
            paintSubmitButton(chip, 16, 600, QStringLiteral("0 10px"));
        else // the outline is the strong line drawn opaque
            paintChip(chip, Qt::transparent, colmera::scheme().ink,
                colmera::withOpacity(colmera::scheme().strongLine, 1), 16, QStringLiteral("padding:0 10px;"));
    }
}

// Loads the list for the current query and brand. Each load has a generation number, and only the
// newest may write to the screen: if a search is followed quickly by a brand change, the answer to
// the first is dropped even if it arrives last.
QCoro::Task<> RecipeCostingScreen::_load()
{
    QPointer<RecipeCostingScreen> self(this);
    const quint64 generation = costBeginLoad(this, _generation, _loading, &RecipeCostingScreen::rebuildBody);
    try {
        Json params = Json::object();
        // A blank query and the All chip are both sent as null, not as empty text.
        params["p_q"] = _query.isEmpty() ? Json(nullptr) : Json(_query.toStdString());
        // One request brings at most this many rows from the start of the list; the screen asks
        // for no further page, so narrowing a longer list is left to the search and the brand
        // chips.
        params["p_limit"] = 200;
        params["p_offset"] = 0;
        params["p_brand"] = _brand ? Json(_brand->toStdString()) : Json(nullptr);
        Json answer = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("recipe_costing_list"), std::move(params));
        // The screen may have been destroyed during the wait, so self is tested first and members
        // are reached through it from here on. An outdated load leaves without touching the
        // loading state, which belongs to the newer one.
        if (!self || generation != self->_generation)
            co_return;
        // With an empty object in place of an odd answer, the lookups below find nothing and fall
        // through to their defaults.
        if (!answer.is_object())
            answer = Json::object();
        const Json& rows = rowField(answer, "rows");
        self->_rows = rowFlag(answer, "ok") && rows.is_array() ? rowsOf(rows) : Rows {};
        const Json& summary = rowField(answer, "summary");
        // The summary is kept as an object at all times, so the panel can look up its keys without
        // checking; a missing average becomes a dash and a missing count 0.
        self->_summary = summary.is_object() ? summary : Json::object();
        settleLoad(self.data(), self->_loading, &RecipeCostingScreen::rebuildBody);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // Rows and summary are not cleared here, so what the last good load brought is drawn again
        // under the error message.
        settleLoad(self.data(), self->_loading, &RecipeCostingScreen::rebuildBody,
            failureLine(QStringLiteral("Could not load recipe costing: "), why));
    }
}

void RecipeCostingScreen::rebuildBody()
{
    // While a load runs the spinner takes the place of the body and nothing else is built; the
    // call that settles the load comes through here again and builds the real content.
    if (swapToSpinner(_col, _body, _loading, this))
        return;
    _body = new QWidget(this);
    auto* bcol = new QVBoxLayout(_body);
    bcol->setContentsMargins(0, 0, 0, 0);
    bcol->setSpacing(0);
    auto* headerWrap = new QWidget(_body);
    auto* hw = new QVBoxLayout(headerWrap);
    hw->setContentsMargins(16, 4, 16, 8);
    hw->addWidget(_summaryHeader());
    bcol->addWidget(headerWrap);
    if (_rows.empty()) {
        bcol->addWidget(
            rcpCentred(app::tr(QStringLiteral("No recipes found")), colmera::scheme().mutedText, _body), 1);
    } else {
        QVBoxLayout* list = nullptr;
        bcol->addWidget(rcpScrollColumn(_body, QMargins(16, 0, 16, 24), 6, &list), 1);
        for (const Json& row : _rows)
            list->addWidget(_rowCard(row));
        // The stretch takes up the spare height, so a short list keeps its cards at the top
        // instead of spreading them out.
        list->addStretch();
    }
    _col->addWidget(_body, 1);
}

QWidget* RecipeCostingScreen::_summaryHeader()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("costSummary"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    paintBox(panel, rcpcolor::summaryPanel, QColor(), 14);
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);
    col->addWidget(rcpText(app::tr(QStringLiteral("Avg food cost %")), 11, QFont::Bold,
        colmera::withOpacity(colmera::white, 0.7), panel));
    auto* cells = new QHBoxLayout;
    // Each pair is the label to translate and the summary key to read. The key also ends the
    // object name of the value, so a new category needs only a new pair and a matching array size.
    const std::array<std::pair<const char*, const char*>, 4> kCells { { { "Food", "avg_food" },
        { "Shisha", "avg_shisha" }, { "Drinks", "avg_drink" }, { "Desserts", "avg_dessert" } } };
    for (const auto& [label, key] : kCells) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        const Json& v = rowField(_summary, key);
        auto* value = rcpText(recipeAvgText(v), 17, QFont::Bold, recipeAvgColor(v), panel);
        value->setObjectName(QStringLiteral("avg:") + QString::fromLatin1(key));
        value->setHAlign(Qt::AlignHCenter);
        cell->addWidget(value);
        auto* name = rcpText(
            app::tr(QString::fromLatin1(label)), 11, QFont::Normal, colmera::withOpacity(colmera::white, 0.6), panel);
        name->setHAlign(Qt::AlignHCenter);
        cell->addWidget(name);
        cells->addLayout(cell, 1);
    }
    col->addLayout(cells);
    auto* line = new QWidget(panel);
    line->setFixedHeight(1);
    paintRoundedFill(line, cssColor(colmera::withOpacity(colmera::white, 0.15)), 0);
    col->addWidget(line);
    auto* counts = new QHBoxLayout;
    counts->setSpacing(0);
    auto* costed = rcpText(QString::number(rcsCount(_summary, "priced")) + QLatin1Char(' ') + app::tr(QStringLiteral("costed")), 12,
        QFont::DemiBold, colmera::withOpacity(colmera::white, 0.85), panel);
    costed->setObjectName(QStringLiteral("costedCount"));
    costed->setWrap(false);
    counts->addWidget(costed);
    if (rcsCount(_summary, "uncosted") > 0) {
        // A label of its own, because the uncosted count is highlighted while the costed count
        // beside it stays plain; the separator belongs to this label and vanishes with it.
        auto* need = rcpText(QStringLiteral("  ·  ") + fmtCount(rcsCount(_summary, "uncosted"), QStringLiteral("need recipes")),
            12, QFont::DemiBold, rcpcolor::highlightOnDark, panel);
        need->setObjectName(QStringLiteral("needRecipes"));
        need->setWrap(false);
        counts->addWidget(need);
    }
    counts->addStretch();
    col->addLayout(counts);
    return panel;
}

QWidget* RecipeCostingScreen::_rowCard(const Json& row)
{
    const QColor colour = recipeListColor(row);
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* edge = new QWidget(inner);
    edge->setObjectName(QStringLiteral("costEdge"));
    edge->setFixedWidth(4);
    // The property holds the colour as recipeListColor gave it, while the painted edge uses what
    // rcpInk makes of it.
    edge->setProperty("edgeColor", colour);
    costEdgeLook(edge, rcpInk(colour));
    h->addWidget(edge);
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    auto* name = rcpText(rowText(row, "name"), 14, QFont::Bold, colmera::scheme().ink, inner);
    name->setObjectName(QStringLiteral("recipeName"));
    names->addWidget(name);
    auto* detail = rcpText(recipeListDetail(row), 11, QFont::Normal, colmera::scheme().mutedText, inner);
    detail->setObjectName(QStringLiteral("recipeDetail"));
    names->addWidget(detail);
    h->addLayout(names, 1);
    const QString pctText = recipeListPctText(row);
    auto* pct = rcpText(pctText, 16, QFont::Bold,
        pctText == QStringLiteral("—") ? colmera::scheme().mutedText : rcpInk(colour), inner);
    pct->setObjectName(QStringLiteral("recipePct"));
    pct->setWrap(false);
    h->addWidget(pct, 0, Qt::AlignVCenter);
    QPointer<RecipeCostingScreen> self(this);
    // The row is captured by value. A reload replaces _rows, and a reference into it would dangle
    // when the card is tapped.
    return rcpTapCard(inner, QStringLiteral("recipeRow"), QMargins(10, 12, 14, 12), [self, row] {
        if (self)
            self->_open(row);
    });
}

// Fetches a recipe's detail, shows the sheet and stays suspended until it closes. The row is a
// by-value parameter, so the coroutine owns its copy and does not depend on the card that was
// tapped.
QCoro::Task<> RecipeCostingScreen::_open(Json row)
{
    QPointer<RecipeCostingScreen> self(this);
    try {
        Json params = Json::object();
        params["p_recipe_id"] = rowField(row, "id");
        const Json answer = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("recipe_costing_detail"), std::move(params));
        if (!self)
            co_return;
        if (!answer.is_object() || !rowFlag(answer, "ok"))
            co_return;
        // Tested after the wait and not before, because two quick taps can both have a request
        // under way; the first answer opens its sheet and the second finds it here and stops.
        if (self->_sheet)
            co_return; // one sheet at a time
        const Json& r = rowField(answer, "recipe");
        Json recipe = r.is_object() ? r : Json::object();
        const Json& dp = rowField(answer, "derived_price");
        // No derived price is kept as an empty value, not 0, so the sheet leaves out the sales
        // price line and a blank price field yields no percentage.
        const std::optional<double> derived
            = dp.is_number() ? std::optional<double>(dp.get<double>()) : std::nullopt;
        QList<RecipeSheetLine> lines;
        for (const Json& l : rowsOf(rowField(answer, "lines")))
            lines << RecipeSheetLine::fromDetail(l);

        auto* sheet = new platform::ui::BottomSheet(self, 0.92);
        sheet->setObjectName(QStringLiteral("recipeCostingSheet"));
        auto* content = new RecipeCostingSheet(std::move(recipe), derived, std::move(lines), self);
        platform::ui::useSurfacePalette(content);
        sheet->setContent(new platform::ui::SheetScrollBody(content));
        // Both pointers are set before the sheet opens, since _save finds the fields through
        // _sheetContent and closes the sheet through _sheet.
        self->_sheet = sheet;
        self->_sheetContent = content;
        sheet->open();
        co_await qCoro(sheet, &QDialog::finished);
        if (sheet)
            sheet->deleteLater();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load recipe detail: "), why), colmera::danger);
    }
}

// Checks, confirms and sends the open sheet. While the screen lives, each attempt that gets past
// the first guard ends in saveAnswered, whether it was refused, cancelled, failed or stored; a
// call without a sheet, or during a running save, returns without the signal.
QCoro::Task<> RecipeCostingScreen::_save()
{
    QPointer<RecipeCostingScreen> self(this);
    // Held weakly, because the sheet can be closed and destroyed while the question or the request
    // is pending; later uses test it again.
    QPointer<RecipeCostingSheet> sheet = _sheetContent;
    if (!sheet || _saving)
        co_return;
    try {
        const RecipeSaveBuild build
            = recipeSheetSaveParams(rowField(sheet->recipe(), "id"), sheet->yieldField()->text(),
                sheet->priceField()->text(), sheet->targetField()->text(), sheet->lines());
        // The refusal comes before _saving is set, so there is nothing to unlock and the user can
        // correct the field and save again.
        if (!build.params) {
            platform::ui::showSnackBar(self, build.refusal, colmera::danger);
            emit self->saveAnswered();
            co_return;
        }
        // Locked before the question below, not just before the request, so that a second press
        // while the question is open cannot start another save.
        _saving = true;
        sheet->setSaving(true);
        // Asked only when the recipe had ingredients when it was opened and none would be sent
        // now. The list counts as empty also when lines remain but none has a name, since those
        // were dropped from the parameters.
        if (rowField(*build.params, "p_ingredients").empty() && sheet->hadLines()) {
            const bool sure = co_await rcpAsk(self, app::tr(QStringLiteral("Remove all ingredients?")),
                app::tr(
                    QStringLiteral("This recipe has ingredients. Saving an empty list removes them all.")),
                app::tr(QStringLiteral("Save empty")), app::tr(QStringLiteral("Cancel")), colmera::danger);
            if (!self)
                co_return;
            // A cancel must undo both locks, the flag and the disabled button, or the sheet could
            // not be saved again.
            if (!sure) {
                self->_saving = false;
                if (sheet)
                    sheet->setSaving(false);
                emit self->saveAnswered();
                co_return;
            }
        }
        Json answer = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("save_recipe_costing"), *build.params);
        if (!self)
            co_return;
        self->_saving = false;
        if (sheet)
            sheet->setSaving(false);
        if (!answer.is_object())
            answer = Json::object();
        if (rowFlag(answer, "ok")) {
            // Accepting the sheet ends the wait in _open, which then disposes of it. The reload
            // further down brings the new cost into the list.
            if (self->_sheet)
                self->_sheet->accept();
            platform::ui::showSnackBar(self,
                app::tr(QStringLiteral("Saved")) + QStringLiteral(" · ")
                    + fmtCount(qint64(toNum(rowField(answer, "ingredients_saved"))), QStringLiteral("ingredients")),
                colmera::success);
            self->_load();
        } else {
            // Refused: the sheet stays open with everything entered.
            const QString why = rowText(answer, "error");
            platform::ui::showSnackBar(self,
                QStringLiteral("Error: ")
                    + (why.isEmpty() ? QStringLiteral("the recipe was not saved") : why),
                colmera::danger);
        }
        emit self->saveAnswered();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        // A failed request releases the same locks and leaves the sheet open, so the entries are
        // kept for another try.
        self->_saving = false;
        if (sheet)
            sheet->setSaving(false);
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not save recipe: "), why), colmera::danger);
        emit self->saveAnswered();
    }
}

// --- the sheet

RecipeCostingSheet::RecipeCostingSheet(Json recipe, std::optional<double> derivedPrice,
    QList<RecipeSheetLine> lines, RecipeCostingScreen* screen, QWidget* parent)
    : QWidget(parent)
    , _recipe(std::move(recipe))
    , _derived(derivedPrice)
    , _hadLines(!lines.isEmpty())
    , _lines(std::move(lines))
    , _screen(screen)
{
    setObjectName(QStringLiteral("recipeSheetContent"));
    // The blank starter line is added after _hadLines was set in the initialiser list. A recipe
    // without ingredients thus shows one row to fill in, yet does not trigger the question about
    // removing ingredients.
    if (_lines.isEmpty())
        _lines << RecipeSheetLine {};
    const QColor ink = colmera::ink;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(10);
    auto* title = rcpText(rowText(_recipe, "name"), 18, QFont::Bold, ink, this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    col->addWidget(title);
    // Shown only when sales gave a price; it is the figure the totals use while the price field is
    // blank.
    if (_derived) {
        auto* avg = rcpText(app::tr(QStringLiteral("Avg selling price from sales: ")) + withCurrency(fmtNum(*_derived, 2), QLatin1Char(' ')),
            12, QFont::Normal, colmera::mutedText, this);
        avg->setObjectName(QStringLiteral("derivedPrice"));
        col->addWidget(avg);
    }
    const RecipeSheetStart start = recipeSheetStart(_recipe);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(10);
    auto addField
        = [&](const char* label, const QString& initial, const char* name, const NumberRules& rules) {
              auto* c = new QVBoxLayout;
              c->setSpacing(4);
              QLineEdit* e = rcpLabelledField(
                  app::tr(QString::fromLatin1(label)), QString(), QString::fromLatin1(name), this, c, true);
              NumberField::replaceIn(c, e, rules)->setText(initial);
              fields->addLayout(c, 1);
              // Connected after the initial text is set. The other way round, setText would call
              // recompute while some fields and the summary labels do not exist yet.
              connect(e, &QLineEdit::textChanged, this, [this] { recompute(); });
              return e;
          };
    // Yield is the one field whose rules are not optional; price and target may be left blank
    // because the totals have a fallback for each.
    _yield = addField("Yield (portions)", start.yield, "yieldField", NumberRules::amount());
    _price = addField("Price (blank=use sales)", start.price, "priceField", NumberRules::amount().optional());
    _target = addField("Target cost %", start.target, "targetField", NumberRules::amount().optional());
    col->addLayout(fields);

    auto* header = new QHBoxLayout;
    header->addWidget(
        rcpText(app::tr(QStringLiteral("Ingredients")), 14, QFont::Bold, ink, this), 1, Qt::AlignVCenter);
    auto* add = new QPushButton(app::tr(QStringLiteral("Add")), this);
    add->setObjectName(QStringLiteral("addLine"));
    add->setFlat(true);
    add->setCursor(Qt::PointingHandCursor);
    paintTextButton(add, colmera::accent.name(), 600, QStringLiteral("padding:4px 8px;"));
    connect(add, &QPushButton::clicked, this, [this] { addLine(); });
    header->addWidget(add);
    col->addLayout(header);

    auto* linesHost = new QWidget(this);
    _linesCol = new QVBoxLayout(linesHost);
    _linesCol->setContentsMargins(0, 0, 0, 0);
    _linesCol->setSpacing(8);
    col->addWidget(linesHost);

    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("sheetSummary"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    paintBox(box, rcpcolor::summaryPanel, QColor(), 12);
    auto* bh = new QHBoxLayout(box);
    bh->setContentsMargins(14, 12, 14, 12);
    auto* figures = new QVBoxLayout;
    figures->setSpacing(4);
    // The summary labels start empty and get their text from recompute.
    _perPortion = rcpText({}, 15, QFont::Bold, colmera::white, box);
    _perPortion->setObjectName(QStringLiteral("perPortion"));
    figures->addWidget(_perPortion);
    _batch = rcpText({}, 12, QFont::Normal, colmera::withOpacity(colmera::white, 0.7), box);
    _batch->setObjectName(QStringLiteral("batchTotal"));
    figures->addWidget(_batch);
    bh->addLayout(figures, 1);
    _pct = rcpText({}, 22, QFont::Bold, colmera::white, box);
    _pct->setObjectName(QStringLiteral("sheetPct"));
    _pct->setWrap(false);
    bh->addWidget(_pct, 0, Qt::AlignVCenter);
    col->addWidget(box);

    _saveButton = rcpAccentButton(app::tr(QStringLiteral("Save recipe cost")), this);
    _saveButton->setObjectName(QStringLiteral("saveRecipeCost"));
    connect(_saveButton, &QPushButton::clicked, this, [this] {
        if (_screen)
            _screen->_save();
    });
    col->addWidget(_saveButton);
    // Must come last: it ends in recompute, which reads the three fields and writes to the summary
    // labels created above.
    rebuildLines();
}

// The fields hold the newest quantity and unit, while _lines holds the rest. This copies _lines
// and lays the typed texts over it, matching by position, and leaves _lines itself unchanged.
QList<RecipeSheetLine> RecipeCostingSheet::lines() const
{
    QList<RecipeSheetLine> out = _lines;
    for (int i = 0; i < out.size() && i < _qtyFields.size(); ++i) {
        out[i].qtyText = _qtyFields.at(i)->text();
        out[i].unitText = _unitFields.at(i)->text();
    }
    return out;
}

RecipeSheetTotals RecipeCostingSheet::totals() const
{
    return recipeSheetTotals(lines(), _yield->text(), _price->text(), _target->text(), _derived);
}

QString RecipeCostingSheet::totalsText() const
{
    // The three shown texts in one string, as displayed and with | between them: cost per portion,
    // batch total, percentage.
    return _perPortion->text() + QLatin1Char('|') + _batch->text() + QLatin1Char('|') + _pct->text();
}

QLineEdit* RecipeCostingSheet::qtyField(int index) const
{
    return index >= 0 && index < _qtyFields.size() ? _qtyFields.at(index) : nullptr;
}

QLineEdit* RecipeCostingSheet::unitField(int index) const
{
    return index >= 0 && index < _unitFields.size() ? _unitFields.at(index) : nullptr;
}

void RecipeCostingSheet::addLine()
{
    // The typed texts are taken into _lines first, because rebuildLines throws the fields away and
    // refills them from _lines; without this, unsaved typing in other lines would be lost.
    // removeLine and pickProduct start the same way.
    _lines = lines();
    _lines << RecipeSheetLine {};
    rebuildLines();
}

void RecipeCostingSheet::removeLine(int index)
{
    _lines = lines();
    // The last line cannot be removed, so the sheet keeps at least one row to fill in;
    // rebuildLines also leaves out the remove button in that case.
    if (_lines.size() <= 1 || index < 0 || index >= _lines.size())
        return;
    _lines.removeAt(index);
    rebuildLines();
}

// Puts the chosen product into a line and keeps the quantity already typed there.
void RecipeCostingSheet::pickProduct(int index, const Json& product)
{
    _lines = lines();
    if (index < 0 || index >= _lines.size())
        return;
    RecipeSheetLine& l = _lines[index];
    const Json& id = rowField(product, "id");
    l.productId = id.is_null() ? std::nullopt : std::optional<QString>(toText(id));
    l.name = rowText(product, "name");
    l.unitText = rowText(product, "unit");
    // The product's cost is per its own unit, so the reference unit moves together with the cost.
    // If only the cost were replaced, lineCost would convert to the unit of the previous
    // ingredient.
    l.referenceUnit = l.unitText;
    l.unitCost = rcsAmount(product, "wac");
    rebuildLines();
}

void RecipeCostingSheet::setSaving(bool saving)
{
    _saveButton->setEnabled(!saving);
}

void RecipeCostingSheet::openPicker(int index)
{
    auto* sheet = new platform::ui::BottomSheet(this, 0.8);
    sheet->setObjectName(QStringLiteral("recipeSheetPicker"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* picker = new RecipeSheetPicker;
    platform::ui::useSurfacePalette(picker);
    sheet->setContent(picker);
    QPointer<RecipeCostingSheet> self(this);
    // The sheet deletes itself on closing, so the handler reaches it through a weak pointer.
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(picker, &RecipeSheetPicker::picked, this, [self, guard, index](const Json& product) {
        // The line is filled before the picker closes, so the sheet already shows the product when
        // it comes back into view.
        if (self)
            self->pickProduct(index, product);
        if (guard)
            guard->accept();
    });
    connect(sheet, &QDialog::finished, this, [self] {
        if (self)
            self->recompute();
    });
    sheet->open();
    picker->searchField()->setFocus();
}

// Discards all line cards and builds them anew from _lines. The handlers capture their index,
// which stays right because adding or removing a line always leads to a full rebuild; changing
// _lines without one would make them act on the wrong line.
void RecipeCostingSheet::rebuildLines()
{
    rcpClear(_linesCol);
    _qtyFields.clear();
    _unitFields.clear();
    _costTexts.clear();
    const QColor ink = colmera::ink;
    for (int i = 0; i < _lines.size(); ++i) {
        const RecipeSheetLine& l = _lines.at(i);
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("ingredientCard"));
        card->setAttribute(Qt::WA_StyledBackground, true);
        paintBox(card, colmera::fieldFill, colmera::line, 10);
        auto* c = new QVBoxLayout(card);
        c->setContentsMargins(10, 8, 10, 8);
        c->setSpacing(6);
        auto* top = new QHBoxLayout;
        const bool empty = l.name.isEmpty();
        auto* nameText = rcpText(empty ? app::tr(QStringLiteral("Pick product...")) : l.name, 13,
            empty ? QFont::Normal : QFont::DemiBold, empty ? colmera::mutedText : ink);
        nameText->setObjectName(QStringLiteral("lineName"));
        QPointer<RecipeCostingSheet> self(this);
        // The name is the tap target, on a filled line as well, so an ingredient can be exchanged
        // without removing the line.
        auto* tap = new core::Tappable(nameText, [self, i] {
            if (self)
                self->openPicker(i);
        });
        tap->setObjectName(QStringLiteral("pickProduct"));
        top->addWidget(tap, 1);
        if (_lines.size() > 1) {
            auto* remove = new QToolButton(card);
            remove->setObjectName(QStringLiteral("removeLine"));
            remove->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::mutedText, 16));
            remove->setAutoRaise(true);
            connect(remove, &QToolButton::clicked, this, [self, i] {
                if (self)
                    self->removeLine(i);
            });
            top->addWidget(remove);
        }
        c->addLayout(top);
        auto* bottom = new QHBoxLayout;
        bottom->setSpacing(8);
        auto* qty = new QLineEdit(card);
        qty->setObjectName(QStringLiteral("qtyField"));
        qty->setPlaceholderText(app::tr(QStringLiteral("Qty")));
        qty->setMaximumWidth(110);
        rcpStyleField(qty, true);
        auto* qtyBox = new NumberField(qty, NumberRules::amount().optional(), card);
        qtyBox->setText(l.qtyText);
        auto* unit = new QLineEdit(l.unitText, card);
        unit->setObjectName(QStringLiteral("unitField"));
        unit->setPlaceholderText(app::tr(QStringLiteral("Unit")));
        unit->setMaximumWidth(80);
        rcpStyleField(unit, true);
        // Connected after the texts are set, so filling the fields does not run recompute for
        // every line of a half-built list.
        connect(qty, &QLineEdit::textChanged, this, [this] { recompute(); });
        connect(unit, &QLineEdit::textChanged, this, [this] { recompute(); });
        bottom->addWidget(qtyBox, 0, Qt::AlignTop);
        bottom->addWidget(unit, 0, Qt::AlignTop);
        auto* cost = rcpText({}, 12, QFont::DemiBold, colmera::secondaryText, card);
        cost->setObjectName(QStringLiteral("lineCost"));
        cost->setWrap(false);
        bottom->addWidget(cost, 1);
        c->addLayout(bottom);
        // The message widget is taken out of the number box and given the full width under the
        // row, so a message does not squeeze the unit and cost beside the field.
        c->addWidget(qtyBox->takeMessage());
        _linesCol->addWidget(card);
        // The three lists grow together, one entry a card, so index i means the same line in each
        // of them and in _lines. lines() checks only the quantity list's length before it reads
        // the unit list.
        _qtyFields << qty;
        _unitFields << unit;
        _costTexts << cost;
    }
    recompute();
}

// Refreshes all figures from what is typed at this moment. It writes to labels only, never to a
// field, so it cannot set off the textChanged signals that call it.
void RecipeCostingSheet::recompute()
{
    // Read once, so the line costs and the totals below come from the same state. A line at unit
    // cost 3.50 with 2 of its reference unit reads @3.50 = 7.00.
    const QList<RecipeSheetLine> now = lines();
    for (int i = 0; i < now.size() && i < _costTexts.size(); ++i)
        // One left-to-right run, so "@ cost = line cost" keeps its order in Arabic too.
        _costTexts.at(i)->setText(QChar(0x2066) + QStringLiteral("@") + costsFixed(now.at(i).unitCost, 2)
            + QStringLiteral(" = ") + costsFixed(now.at(i).lineCost(), 2) + QChar(0x2069));
    const RecipeSheetTotals t
        = recipeSheetTotals(now, _yield->text(), _price->text(), _target->text(), _derived);
    _perPortion->setText(app::tr(QStringLiteral("Cost/portion: ")) + withCurrency(fmtNum(t.perPortion, 2), QLatin1Char(' ')));
    _batch->setText(app::tr(QStringLiteral("Total batch: ")) + withCurrency(fmtNum(t.batch, 2), QLatin1Char(' ')));
    _pct->setText(t.pctText);
    _pct->setColor(t.pctColor);
}

// --- the picker

RecipeSheetPicker::RecipeSheetPicker(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("recipeSheetPickerContent"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(8);
    _search = rcpSearchField(
        app::tr(QStringLiteral("Search products...")), QStringLiteral("productSearch"), this, true);
    col->addWidget(_search);
    auto* host = new QWidget(this);
    _list = new QVBoxLayout(host);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(2);
    col->addWidget(host);
    col->addStretch();
    QPointer<RecipeSheetPicker> self(this);
    // Searches as the user types, with no minimum length. Nothing is requested when the picker
    // opens, so the list is empty until the first change.
    connect(_search, &QLineEdit::textChanged, this, [self](const QString& t) {
        if (self)
            self->search(t);
    });
}

// The text is taken by value because the coroutine outlives the signal that started it.
QCoro::Task<> RecipeSheetPicker::search(QString text)
{
    QPointer<RecipeSheetPicker> self(this);
    // Every search takes a new number and remembers it. With "to" as 1 and "tom" as 2, an answer
    // to 1 that arrives after 2 has started no longer matches and is dropped, so the results
    // always belong to the latest text.
    const quint64 generation = ++_generation;
    try {
        Json params = Json::object();
        params["p_q"] = text.toStdString();
        params["p_limit"] = 10;
        const Json answer = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("product_search"), std::move(params));
        if (!self || generation != self->_generation)
            co_return; // a later search has started: this answer is late
        // An answer that is not an array leaves the earlier results in place, but the search still
        // counts as finished and searched is emitted.
        if (answer.is_array()) {
            self->_results = rowsOf(answer);
            self->rebuildResults();
        }
        emit self->searched();
    } catch (...) {
        if (self && generation == self->_generation)
            emit self->searched(); // a failed search keeps the results shown
    }
}

void RecipeSheetPicker::rebuildResults()
{
    rcpClear(_list);
    for (const Json& p : _results) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(4, 8, 4, 8);
        h->addWidget(rcpText(rowText(p, "name"), 13, QFont::DemiBold, colmera::ink, row), 1);
        auto* wac = rcpText(withCurrency(costsFixed(rcsAmount(p, "wac"), 2), QLatin1Char(' ')), 12,
            QFont::Normal, colmera::secondaryText, row);
        wac->setWrap(false);
        h->addWidget(wac);
        QPointer<RecipeSheetPicker> self(this);
        // The product is captured by value, since the next search replaces _results while this row
        // may still be on screen. The whole product goes out with the signal, and pickProduct
        // takes id, name, unit and cost from it.
        auto* tap = new core::Tappable(row, [self, p] {
            if (self)
                emit self->picked(p);
        });
        tap->setObjectName(QStringLiteral("productResult"));
        _list->addWidget(tap);
    }
}

QUILLORA_REGISTER_SCREEN(RecipeCostingScreen)

} // namespace app
