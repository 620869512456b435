/*
 * Shows each recipe as a card with its ingredients, their quantities and costs, and the total for
 * the portion. `_load` reads the recipes page by page, with ingredient lines and linked products
 * nested inside, into `_recipes`, and `rebuildBody` then draws one card per recipe. The free
 * functions do the arithmetic from that nested data: unit cost feeds line cost, and line costs add
 * up to the recipe's total. Nothing is computed in advance or written back, so costs follow the
 * product prices as of the last load.
 */
#include "app/screens/cost_control/portion_control_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/cost_control/cost_screen_frame.h"
#include "app/screens/cost_control/recipe_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/format_costs.h"
#include "app/utils/paged_query.h"
#include "app/utils/unit_conversion.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// One request brings each recipe with its lines and each line's product nested inside. The
// functions below look values up by these same column names, so a column dropped here would
// quietly read as missing or 0 there.
const QString kPortionSelect
    = QStringLiteral("id, name, name_ar, selling_price, recipe_ingredients(ingredient_name, qty, unit, "
                     "wac_at_entry, product_id, "
                     "global_products(name, wac, unit))");

// A value of a line: a number as is, anything else 0.
double portionD(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    return v.is_number() ? v.get<double>() : 0.0;
}

const Json& portionProduct(const Json& line)
{
    return rowField(line, "global_products");
}

} // namespace

// The linked product's current name wins over the name kept on the line, so a renamed product
// shows its new name. The fixed word appears only when the line has no name of its own either.
QString portionIngName(const Json& line)
{
    const Json& product = portionProduct(line);
    if (product.is_object()) {
        const QString name = rowText(product, "name");
        if (!name.isEmpty())
            return name;
    }
    if (line.is_object() && line.contains("ingredient_name") && !line["ingredient_name"].is_null())
        return rowText(line, "ingredient_name");
    return QStringLiteral("Ingredient");
}

// The product's present `wac` is preferred, and a `wac` of 0 counts as a price. The cost recorded
// on the line is used only when the product is missing or has no numeric `wac`.
double portionUnitCost(const Json& line)
{
    const Json& product = portionProduct(line);
    if (product.is_object() && rowField(product, "wac").is_number())
        return product["wac"].get<double>();
    return portionD(line, "wac_at_entry");
}

// `wac` is a price per the product's own unit, so the quantity must be brought to that unit before
// multiplying. For 250 g of a product priced at 8 per kg, the converted quantity 0.25 gives a cost
// of 2. Without a product there is no unit to convert to, and the quantity is used as it stands.
double portionLineCost(const Json& line)
{
    const double qty = portionD(line, "qty");
    const Json& product = portionProduct(line);
    if (!product.is_object())
        return qty * portionUnitCost(line);
    return convertToReferenceUnit(qty, rowText(line, "unit"), rowText(product, "unit")) * portionUnitCost(line);
}

// Adds unrounded line costs, so the total can differ slightly from the sum of the amounts shown.
// Three lines of 0.333 each read 0.33, but their total of 0.999 reads 1.00.
double portionCost(const Json& recipe)
{
    double sum = 0;
    for (const Json& line : rowsOf(rowField(recipe, "recipe_ingredients")))
        sum += portionLineCost(line);
    return sum;
}

// Whole quantities lose their decimals and others get exactly two: 3 reads "3", 2.5 reads "2.50".
// The upper bound sends very large values, and infinity, which also equals its own truncation, to
// the two-decimal form.
QString portionQtyText(double qty)
{
    if (qty == std::trunc(qty) && std::fabs(qty) < 1e15)
        return costsFixed(qty, 0);
    return costsFixed(qty, 2);
}

// Only null moves on to the other language; an empty name counts as present and is returned. In
// Arabic, a recipe without `name_ar` shows its `name`.
QString portionRecipeName(const Json& recipe, bool arabic)
{
    const Json& en = rowField(recipe, "name");
    const Json& ar = rowField(recipe, "name_ar");
    const Json& first = arabic ? ar : en;
    const Json& second = arabic ? en : ar;
    if (!first.is_null())
        return toText(first);
    if (!second.is_null())
        return toText(second);
    return QStringLiteral("-");
}

QString portionMoney(double value)
{
    return withCurrency(costsFixed(value, 2), QLatin1Char(' '));
}

PortionControlScreen::PortionControlScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PortionControlScreen"));
    _col = screenColumn(this);
    auto* refresh = costRefreshButton(nullptr, this, &PortionControlScreen::_load);
    _col->addWidget(new AppTopBar(QStringLiteral("Portion Control"),
        QStringLiteral("Standard portions & cost per recipe"), refresh, this));
    costRefreshAction(this, &PortionControlScreen::_load);
    _load();
}

QCoro::Task<> PortionControlScreen::_load()
{
    QPointer<PortionControlScreen> self(this);
    const quint64 generation = costBeginLoad(this, _generation, _loading, &PortionControlScreen::rebuildBody);
    try {
        // Pages are cut from the result by position, so the query needs an order; unordered,
        // successive ranges could repeat some recipes and miss others.
        const Rows rows = co_await fetchAllRows([](int first, int last) {
            return platform::backend::BackendClient::instance()
                .from(QStringLiteral("recipes"))
                .select(kPortionSelect)
                .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                .range(first, last)
                .execute();
        });
        if (!self || generation != self->_generation)
            co_return;
        // The rows must be in place before `settleLoad`, which is given `rebuildBody` to draw
        // them. On failure this line isn't reached, and the earlier recipes stay.
        self->_recipes = rows;
        settleLoad(self.data(), self->_loading, &PortionControlScreen::rebuildBody);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &PortionControlScreen::rebuildBody,
            failureLine(QStringLiteral("Could not load recipes: "), why));
    }
}

void PortionControlScreen::rebuildBody()
{
    // A true result means the spinner now fills the body, so the list must not be built as well.
    if (swapToSpinner(_col, _body, _loading, this))
        return;
    if (_recipes.empty()) {
        _body = rcpCentred(app::tr(QStringLiteral("No recipes yet. Add recipes in Recipe Builder.")),
            colmera::scheme().mutedText, this);
        _col->addWidget(_body, 1);
        return;
    }
    QVBoxLayout* list = nullptr;
    _body = rcpScrollColumn(this, QMargins(16, 8, 16, 24), 10, &list);
    auto* noticeInner = new QWidget;
    auto* nh = new QHBoxLayout(noticeInner);
    nh->setContentsMargins(0, 0, 0, 0);
    nh->setSpacing(10);
    nh->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::Info, colmera::scheme().accent, 18, noticeInner),
        0, Qt::AlignTop);
    auto* notice = rcpText(
        app::tr(QStringLiteral(
            "Standard portions and live cost (WAC) per ingredient. Edit portions in Recipe Builder.")),
        12, QFont::Normal, colmera::scheme().secondaryText, noticeInner);
    notice->setObjectName(QStringLiteral("portionNotice"));
    nh->addWidget(notice, 1);
    AppCard::Options no;
    no.padding = QMargins(12, 10, 12, 10);
    no.color = colmera::scheme().accentTint;
    list->addWidget(new AppCard(noticeInner, no));
    for (const Json& r : _recipes)
        list->addWidget(_recipeCard(r));
    list->addStretch();
    _col->addWidget(_body, 1);
}

QWidget* PortionControlScreen::_recipeCard(const Json& recipe)
{
    const Rows lines = rowsOf(rowField(recipe, "recipe_ingredients"));
    const QColor ink = colmera::scheme().ink;
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* head = new QHBoxLayout;
    auto* name = rcpText(portionRecipeName(recipe, appIsArabic()), 15, QFont::Bold, ink, inner);
    name->setObjectName(QStringLiteral("portionName"));
    head->addWidget(name, 1);
    auto* total
        = rcpText(portionMoney(portionCost(recipe)), 15, QFont::Bold, colmera::scheme().accent, inner);
    total->setObjectName(QStringLiteral("portionCost"));
    total->setWrap(false);
    head->addWidget(total);
    col->addLayout(head);
    auto* count = rcpText(fmtCount(lines.size(), QStringLiteral("ingredient(s) - portion cost")), 11,
        QFont::Normal, colmera::scheme().mutedText, inner);
    count->setObjectName(QStringLiteral("portionCount"));
    col->addWidget(count);
    if (lines.empty()) {
        auto* none = rcpText(app::tr(QStringLiteral("No ingredients defined.")), 12, QFont::Normal,
            colmera::scheme().mutedText, inner);
        none->setObjectName(QStringLiteral("noLines"));
        col->addWidget(none);
    }
    for (const Json& line : lines) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* dot = new QWidget(inner);
        dot->setFixedSize(6, 6);
        paintRoundedFill(dot, cssColor(colmera::scheme().accent), 3);
        row->addWidget(dot, 0, Qt::AlignVCenter);
        auto* ing = rcpText(portionIngName(line), 13, QFont::Normal, ink, inner);
        ing->setObjectName(QStringLiteral("ingName"));
        row->addWidget(ing, 1);
        QString qty = portionQtyText(portionD(line, "qty"));
        const QString unit = rowText(line, "unit");
        // The unit is translated and added only when the line has one: 2.5 with "kg" reads "2.50
        // kg", without a unit just "2.50".
        if (!rowField(line, "unit").is_null())
            qty += QLatin1Char(' ') + app::tr(unit);
        auto* pill = new QWidget(inner);
        pill->setObjectName(QStringLiteral("qtyPill"));
        // Lets a plain `QWidget` paint a background that comes from a style sheet.
        pill->setAttribute(Qt::WA_StyledBackground, true);
        paintBox(pill, colmera::scheme().raised, QColor(), 8);
        auto* pillRow = new QHBoxLayout(pill);
        pillRow->setContentsMargins(8, 2, 8, 2);
        auto* qtyText = rcpText(qty, 11, QFont::DemiBold, colmera::scheme().secondaryText, pill);
        qtyText->setObjectName(QStringLiteral("ingQty"));
        qtyText->setWrap(false);
        pillRow->addWidget(qtyText);
        row->addWidget(pill, 0, Qt::AlignVCenter);
        auto* cost = rcpText(portionMoney(portionLineCost(line)), 12, QFont::DemiBold, ink, inner);
        cost->setObjectName(QStringLiteral("ingCost"));
        cost->setWrap(false);
        // The shared minimum width and trailing alignment line up the amounts from row to row; an
        // amount wider than 86 pixels widens its own row's field. Trailing also follows the layout
        // direction, so it is the left edge in Arabic.
        cost->setMinimumWidth(86);
        cost->setHAlign(Qt::AlignTrailing);
        row->addWidget(cost);
        col->addLayout(row);
    }
    auto* card = new AppCard(inner);
    card->setObjectName(QStringLiteral("portionCard"));
    return card;
}

QUILLORA_REGISTER_SCREEN(PortionControlScreen)

} // namespace app
