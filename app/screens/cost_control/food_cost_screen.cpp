/*
 * Reads recipe cost rows from the backend, folds them into menu totals, sums per category and a
 * short list of costly recipes, and draws the result as cards. _load fetches the rows, runs
 * foodCostFigures over them once as a check and only then stores them in _rows. rebuild redraws
 * the whole column from _loading and _rows and works the figures out again, so no figures are kept
 * between redraws. _generation ties a load to its answer: one overtaken by a newer load, or whose
 * screen is gone, drops its result.
 */
#include "app/screens/cost_control/food_cost_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/finance_reads.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/cost_control/cost_analysis_kit.h"
#include "app/screens/cost_control/cost_screen_frame.h"
#include "app/screens/inventory/stock_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

QUILLORA_REGISTER_SCREEN(FoodCostScreen)

namespace {

// The middle tone shared by the category and recipe scales; the average bar takes its warning tone
// from the dark scheme instead.
const QColor& kFoodCostOrange = colmera::warning;

// Rounds first and then prints exactly one decimal, so a whole 30 reads "30.0".
QString foodCostOne(double v)
{
    return QString::number(roundHalfAway(v, 1), 'f', 1);
}

} // namespace

// Goes through the rows once, and an empty list gives zeros and empty lists. The top list relies
// on the order of the input: _load asks for the highest actual_cost_pct first, so the first priced
// rows are the costliest. Rows in another order would give a wrong top list without any error.
FoodCostFigures foodCostFigures(const Rows& rows)
{
    FoodCostFigures f;
    for (const Json& r : rows) {
        const double price = costStrictNum(r, "selling_price");
        const double cost = costStrictNum(r, "total_cost");
        // The two results are dropped on purpose. _recipeTile reads these columns while drawing,
        // so a bad value has to fail here, before the rows are accepted.
        costStrictNum(r, "actual_cost_pct");
        costStrictNum(r, "gross_profit");
        f.totalValue += price;
        f.totalCost += cost;
        // Trimming lets " Mains" and "Mains" share one entry, while "mains" stays separate because
        // the comparison is case-sensitive. A blank category joins any rows really named
        // "Uncategorized".
        QString name = rowText(r, "category").trimmed();
        if (name.isEmpty())
            name = QStringLiteral("Uncategorized");
        auto it = std::find_if(f.categories.begin(), f.categories.end(),
            [&](const FoodCostCategory& c) { return c.name == name; });
        if (it == f.categories.end()) {
            // Appending may move the list's storage and leave the old iterator invalid, so it is
            // taken afresh from the end.
            f.categories.append(FoodCostCategory { name });
            it = f.categories.end() - 1;
        }
        it->value += price;
        it->cost += cost;
        ++it->items;
        // A recipe without a price still counts in the items and the cost, but it takes none of
        // the eight places.
        if (price > 0 && f.top.size() < 8)
            f.top.push_back(r);
    }
    // Weighted by price: recipes of 100 costing 20 and 300 costing 120 give 140 / 400 = 35 %,
    // where the plain mean of 20 % and 40 % would say 30 %. The test avoids dividing by zero.
    f.avgCostPct = f.totalValue > 0 ? f.totalCost / f.totalValue * 100.0 : 0.0;
    // The stable sort leaves categories of equal value in the order in which they first appeared.
    std::stable_sort(f.categories.begin(), f.categories.end(),
        [](const FoodCostCategory& a, const FoodCostCategory& b) { return a.value > b.value; });
    return f;
}

// Takes the unrounded percentage, so 32.96 is printed as 33.0% and still gets the orange tone.
QColor foodCostCategoryColor(double pct)
{
    if (pct < 28)
        return colmera::success;
    if (pct < 33)
        return kFoodCostOrange;
    return colmera::danger;
}

// Both limits lie two points above those of the categories: 29 % is green for a recipe and orange
// for a category.
QColor foodCostRecipeColor(double pct)
{
    if (pct < 30)
        return colmera::success;
    if (pct < 35)
        return kFoodCostOrange;
    return colmera::danger;
}

// The tones come from darkColors whatever the current scheme, because the summary card has its own
// ground with white text in both schemes.
QColor foodCostAverageColor(double pct)
{
    return pct >= 30 ? colmera::darkColors.warning : colmera::darkColors.success;
}

// The division comes before the rounding: 12345 becomes 12.345 and shows as 12.3, while 40 shows
// as 0.0.
QString foodCostThousands(double amount)
{
    return withCurrencyScaled(foodCostOne(amount / 1000.0), QLatin1Char('K'), QLatin1Char(' '));
}

// The column must exist before rebuild, which clears and fills it. _loading starts as true, so the
// first rebuild shows the loading state even before _load runs.
FoodCostScreen::FoodCostScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FoodCostScreen"));
    _col = screenColumn(this);
    costRefreshAction(this, &FoodCostScreen::_load);
    rebuild();
    _load();
}

QCoro::Task<> FoodCostScreen::_load()
{
    // The widget can be destroyed during the wait, so after the await the members are reached
    // through this pointer and not through this.
    QPointer<FoodCostScreen> self(this);
    const quint64 generation = costBeginLoad(this, _generation, _loading, &FoodCostScreen::rebuild);
    try {
        // This order is what makes the first eight priced rows the highest cost ones in
        // foodCostFigures.
        const QList<FinanceOrderTerm> pageOrder { { QStringLiteral("actual_cost_pct"),
            platform::backend::SortOrder::Descending } };
        // The rows carry the columns named here, so a new figure or tile text needs its column
        // added to the select.
        Rows rows
            = co_await readAllPages(platform::backend::BackendClient::instance()
                                        .from(QStringLiteral("v_recipe_costs"))
                                        .select(QStringLiteral("recipe_id, name, category, selling_price, "
                                                               "total_cost, actual_cost_pct, gross_profit")),
                pageOrder, true, 2000);
        // Checked before any member is touched: the screen may be gone, or a newer load may own
        // _loading and _rows by now.
        if (!self || generation != self->_generation)
            co_return;
        foodCostFigures(rows); // a text in a numeric column fails here, before anything shows
        self->_rows = std::move(rows);
        settleLoad(self.data(), self->_loading, &FoodCostScreen::rebuild);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // _rows is not touched on failure, so a failed refresh redraws the figures of the earlier
        // load.
        settleLoad(self.data(), self->_loading, &FoodCostScreen::rebuild,
            failureLine(QStringLiteral("Could not load food cost data: "), why));
    }
}

// Draws one of three states: loading, no recipes, or the figures. Everything in the column is made
// anew, so pointers to its widgets must not be kept across calls.
void FoodCostScreen::rebuild()
{
    taskClearColumn(_col);
    QPointer<FoodCostScreen> self(this);
    auto* refresh = stockRefreshButton(this, [self] {
        if (self)
            self->_load();
    });
    _col->addWidget(new AppTopBar(QStringLiteral("Food Cost Analysis"),
        QStringLiteral("Theoretical cost % from recipes"), refresh, this));
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    if (_rows.empty()) {
        auto* empty = taskCentredText(
            app::tr(QStringLiteral("No recipes yet. Add recipes in Recipe Builder.")), this);
        empty->setObjectName(QStringLiteral("emptyText"));
        _col->addWidget(empty, 1);
        return;
    }
    const colmera::Scheme& sc = colmera::scheme();
    // Text in a numeric column cannot turn up here, since _load passed these same rows through
    // this function before storing them.
    const FoodCostFigures f = foodCostFigures(_rows);
    QVBoxLayout* c = nullptr;
    // taskScrollColumn hands back the inner layout through c, which is null until this call.
    _col->addWidget(taskScrollColumn(this, 24, 10, &c), 1);
    c->addWidget(_kpiCard(f));
    c->addSpacing(8);
    c->addWidget(costText(app::tr(QStringLiteral("By Category")), sc.ink, 16, true, this));
    for (const FoodCostCategory& cat : f.categories)
        c->addWidget(_categoryTile(cat));
    c->addSpacing(8);
    c->addWidget(costText(app::tr(QStringLiteral("Highest Cost Recipes")), sc.ink, 16, true, this));
    for (const Json& r : f.top)
        c->addWidget(_recipeTile(r));
    c->addStretch(1);
}

// The untranslated label is kept in the "figure" property, so a figure can be told apart in any
// language; the translation is only drawn.
QWidget* FoodCostScreen::_kpiWhite(const QString& label, const QString& value)
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    QLabel* val = costText(value, colmera::white, 16, true, this, w);
    val->setObjectName(QStringLiteral("kpiValue"));
    val->setProperty("figure", label);
    v->addWidget(val);
    v->addWidget(costText(app::tr(label), colmera::withOpacity(colmera::white, 0.7), 11, false, this, w));
    return w;
}

QWidget* FoodCostScreen::_kpiCard(const FoodCostFigures& f)
{
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto* figures = new QHBoxLayout;
    figures->addWidget(_kpiWhite(QStringLiteral("Menu Value"), foodCostThousands(f.totalValue)), 1);
    figures->addWidget(_kpiWhite(QStringLiteral("Recipe Cost"), foodCostThousands(f.totalCost)), 1);
    // The profit is the difference of the two totals, not a sum of the gross_profit column.
    figures->addWidget(
        _kpiWhite(QStringLiteral("Gross Profit"), foodCostThousands(f.totalValue - f.totalCost)), 1);
    v->addLayout(figures);
    auto* barRow = new QHBoxLayout;
    // The bar takes a fraction, so an average of 35 % is passed as 0.35.
    auto* bar = new CostBar(f.avgCostPct / 100.0, foodCostAverageColor(f.avgCostPct),
        colmera::withOpacity(colmera::white, 0.15), 10, inner);
    bar->setObjectName(QStringLiteral("avgBar"));
    barRow->addWidget(bar, 1);
    QLabel* pct
        = costText(foodCostOne(f.avgCostPct) + QLatin1Char('%'), colmera::white, 15, true, this, inner);
    pct->setObjectName(QStringLiteral("avgPct"));
    barRow->addWidget(pct);
    v->addLayout(barRow);
    auto* labels = new QHBoxLayout;
    labels->addWidget(costText(app::tr(QStringLiteral("Avg Food Cost %")),
        colmera::withOpacity(colmera::white, 0.7), 11, false, this, inner));
    labels->addStretch(1);
    labels->addWidget(costText(app::tr(QStringLiteral("Target < 30%")),
        colmera::withOpacity(colmera::white, 0.7), 11, false, this, inner));
    v->addLayout(labels);
    AppCard::Options o;
    o.color = colmera::scheme().dark ? colmera::darkRaised : colmera::ink;
    // The border repeats the ground colour, so no outline shows.
    o.borderColor = o.color;
    o.padding = QMargins(16, 16, 16, 16);
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("kpiCard"));
    return card;
}

// The percentage is worked out once and feeds the text, the tone and the bar, which therefore
// agree.
QWidget* FoodCostScreen::_categoryTile(const FoodCostCategory& cat)
{
    const colmera::Scheme& sc = colmera::scheme();
    const double p = cat.pct();
    const QColor tone = foodCostCategoryColor(p);
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(costText(app::tr(cat.name), sc.ink, 14, true, this, inner), 1);
    QLabel* pct = invLabel(foodCostOne(p) + QLatin1Char('%'), tone, 14, true, inner);
    pct->setObjectName(QStringLiteral("categoryPct"));
    head->addWidget(pct);
    v->addLayout(head);
    // The scale of this bar ends at 50 % and not at 100 %: a cost of 25 % fills half of it.
    v->addWidget(new CostBar(p / 50.0, invInk(tone), costTrack(), 6, inner));
    auto* foot = new QHBoxLayout;
    foot->setSpacing(14);
    foot->addWidget(
        costText(app::tr(QStringLiteral("Value")) + QStringLiteral(": ") + fmtEgp(cat.value), sc.mutedText, 11, false, this, inner));
    foot->addWidget(
        costText(app::tr(QStringLiteral("Cost")) + QStringLiteral(": ") + fmtEgp(cat.cost), sc.mutedText, 11, false, this, inner));
    foot->addStretch(1);
    foot->addWidget(
        invLabel(fmtCount(cat.items, QStringLiteral("items")), sc.mutedText, 11, false, inner));
    v->addLayout(foot);
    auto* card = new AppCard(inner);
    card->setObjectName(QStringLiteral("categoryTile"));
    card->setProperty("category", cat.name);
    card->setProperty("tone", tone);
    return card;
}

QWidget* FoodCostScreen::_recipeTile(const Json& row)
{
    const colmera::Scheme& sc = colmera::scheme();
    const double x = costStrictNum(row, "actual_cost_pct");
    const QColor tone = foodCostRecipeColor(x);
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* bar = new QFrame(inner);
    bar->setFixedSize(4, 34);
    costEdgeLook(bar, invInk(tone));
    h->addWidget(bar);
    auto* tv = new QVBoxLayout;
    tv->setSpacing(2);
    // The dash stands in for a null name only; a name stored as empty text stays empty.
    const QString name = rowField(row, "name").is_null() ? QStringLiteral("-") : rowText(row, "name");
    QLabel* n = costText(name, sc.ink, 14, true, this, inner);
    // With the Ignored policy a long name does not widen the tile and push the percentage out.
    n->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    tv->addWidget(n);
    tv->addWidget(costText(app::tr(QStringLiteral("Price")) + QStringLiteral(": ")
            + fmtEgp(costStrictNum(row, "selling_price")) + QStringLiteral("  |  ") + app::tr(QStringLiteral("Profit"))
            + QStringLiteral(": ") + fmtEgp(costStrictNum(row, "gross_profit")),
        sc.mutedText, 11, false, this, inner));
    h->addLayout(tv, 1);
    QLabel* pct = invLabel(foodCostOne(x) + QLatin1Char('%'), tone, 15, true, inner);
    pct->setObjectName(QStringLiteral("recipePct"));
    h->addWidget(pct);
    auto* card = new AppCard(inner);
    card->setObjectName(QStringLiteral("recipeTile"));
    card->setProperty("tone", tone);
    return card;
}

} // namespace app
