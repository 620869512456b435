/*
 * Loads recipe costs, a week of waste and the count of open production orders, reduces them to one
 * CostCcFigures, and draws the whole page from that value. The rules are free functions without
 * widgets: costCcCompute makes the figures and costCcAttention turns them into cards. _load is a
 * coroutine that redraws when it starts and when it settles, and a generation number lets only the
 * newest load write its result. rebuild empties the column and creates everything again, so no
 * section keeps widget pointers between loads. A failed load leaves the earlier figures in place
 * and sets _failed, which the attention section reads.
 */
#include "app/screens/cost_control/cost_control_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/finance_reads.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/cost_control/cost_analysis_kit.h"
#include "app/screens/cost_control/cost_screen_frame.h"
#include "app/screens/inventory/stock_kit.h"
#include "app/screens/modules/workspace_feature_source.h"
#include "app/screens/modules/workspaces.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/attention_cards.h"
#include "app/widgets/command_center_parts.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/stat_tile.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

QUILLORA_REGISTER_SCREEN(CostControlScreen)

namespace {

// These are references, so the palette's value is read when a colour is used, not copied while
// statics are being initialised.
const QColor& kCostCcBlue = colmera::lightColors.info;
const QColor& kCostCcOrange = colmera::warning;

// Builds a titled block and hands back its layout through `v`, so the caller's rows land under the
// heading. The box has no parent until the caller adds it to a laid-out column. The title takes
// all the stretch, which pushes `action` to the far end of the heading.
QWidget* costCcSection(const QString& title, QVBoxLayout** v, const QWidget* page, QWidget* action = nullptr)
{
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->addWidget(costText(app::tr(title), colmera::scheme().ink, 16, true, page, box), 1);
    if (action)
        head->addWidget(action);
    col->addLayout(head);
    *v = col;
    return box;
}

} // namespace

int CostCcFigures::_uncosted() const
{
    // Figures from costCcCompute are already in range, since costed counts a subset of recipes;
    // the clamp matters for figures filled in by hand. 40 recipes with 35 costed leave 5.
    return std::clamp(recipes - costed, 0, recipes);
}

int CostCcFigures::_unpriced() const
{
    return std::clamp(recipes - priced, 0, recipes);
}

// One pass over the recipes gathers the counts, sums and offenders, then the waste is summed. The
// numeric reads throw on text, so a single bad cell in either set means no figures at all, not
// partly filled ones.
CostCcFigures costCcCompute(const Rows& recipes, const Rows& waste, qint64 openProduction)
{
    CostCcFigures f;
    f.recipes = int(recipes.size());
    double pctSum = 0;
    int pctCount = 0;
    QList<CostCcOffender> offenders;
    for (const Json& r : recipes) {
        const double target = costStrictNum(r, "target_cost_pct");
        // A negative target falls back to 30 as well. At a cost of 32 %, a recipe with no target
        // is over its limit, while one with a target of 35 is not.
        const double limit = target > 0 ? target : 30.0;
        if (costStrictNum(r, "total_cost") > 0)
            ++f.costed;
        if (costStrictNum(r, "selling_price") > 0)
            ++f.priced;
        // A plain sum over the recipes, priced or not; a negative profit lowers it.
        f.grossProfit += costStrictNum(r, "gross_profit");
        const double pct = costStrictNum(r, "actual_cost_pct");
        // Recipes without a cost percentage stay out of the average, so they don't drag it down:
        // 20, 40 and 0 average 30, not 20.
        if (pct > 0) {
            pctSum += pct;
            ++pctCount;
        }
        // Strictly above: a recipe exactly on its limit is on target. The test uses the recipe's
        // own limit, so an offender can have a lower percentage than a recipe that passes.
        if (pct > limit) {
            ++f.overTarget;
            QString name = rowText(r, "name");
            if (rowField(r, "name").is_null())
                name = QStringLiteral("—");
            offenders.append({ name, pct, rowField(r, "category") });
        }
    }
    // With nothing to average the result is exactly 0, which costCcAvgText shows as a dash.
    f.avgPct = pctCount > 0 ? pctSum / pctCount : 0.0;
    // The stable sort keeps recipes with equal percentages in the order they were read, so ties
    // don't swap places when the same rows come back in the same order.
    std::stable_sort(offenders.begin(), offenders.end(),
        [](const CostCcOffender& a, const CostCcOffender& b) { return a.pct > b.pct; });
    // The cut comes after the sort, so the highest stay. overTarget still counts them all: with
    // nine over target the tile says 9 and the list shows six.
    f.offenders = offenders.mid(0, 6);
    for (const Json& w : waste)
        f.waste += costStrictNum(w, "cost");
    f.openProduction = openProduction;
    return f;
}

QString costCcAvgText(double avg)
{
    // The exact comparison works because an average of nothing is a literal 0.0. A tiny real
    // average such as 0.04 passes it and reads "0.0%"; 28.46 reads "28.5%".
    if (avg == 0)
        return QStringLiteral("—");
    return QString::number(roundHalfAway(avg, 1), 'f', 1) + QLatin1Char('%');
}

QColor costCcAvgColor(double avg)
{
    // The limit is the fixed 30, not the recipes' own targets, so the average can be green while
    // single recipes are over theirs. Exactly 30 is green, and so is the dash shown for 0.
    return avg > 30 ? colmera::danger : colmera::success;
}

QString costCcEgp(double amount)
{
    return fmtEgpCompact(amount);
}

// Works on the figures alone, and the order of the tests is the order on the page. Headline and
// detail are already display text, whereas `action` stays an untranslated key that _attentionCard
// translates; translating it here too would look it up twice.
QList<CostCcAttention> costCcAttention(const CostCcFigures& f)
{
    QList<CostCcAttention> out;
    if (f.overTarget > 0)
        out.append({ QStringLiteral("HIGH"),
            fmtCount(f.overTarget, QStringLiteral("recipe(s) over target food cost")),
            app::tr(QStringLiteral("Margin leakage — reprice or re-engineer")), QStringLiteral("Food Cost"),
            QStringLiteral("FoodCostScreen") });
    // The uncosted and unpriced tests are independent, so a recipe missing both is counted in both
    // cards.
    if (f._uncosted() > 0)
        out.append({ QStringLiteral("MEDIUM"),
            fmtCount(f._uncosted(), QStringLiteral("recipe(s) not yet costed")),
            app::tr(QStringLiteral("Map ingredients to get a cost %")), QStringLiteral("Cost recipes"),
            QStringLiteral("RecipeCostingScreen") });
    if (f._unpriced() > 0)
        out.append({ QStringLiteral("MEDIUM"),
            fmtCount(f._unpriced(), QStringLiteral("recipe(s) without a selling price")),
            app::tr(QStringLiteral("Set prices to unlock food-cost %")), QStringLiteral("Price recipes"),
            QStringLiteral("RecipesScreen") });
    if (f.waste > 0)
        out.append({ QStringLiteral("LOW"),
            app::tr(QStringLiteral("Waste cost")) + QLatin1Char(' ') + costCcEgp(f.waste) + QLatin1Char(' ')
                + app::tr(QStringLiteral("this week")),
            app::tr(QStringLiteral("Review high-loss items")), QStringLiteral("Waste"),
            QStringLiteral("WasteCostingScreen") });
    return out;
}

QColor costCcSeverityColor(const QString& severity)
{
    // The match is case-sensitive, so the words must stay as costCcAttention writes them; "LOW"
    // has no test of its own and takes the blue at the end.
    if (severity == QLatin1String("HIGH"))
        return colmera::danger;
    if (severity == QLatin1String("MEDIUM"))
        return colmera::warning;
    return kCostCcBlue;
}

CostControlScreen::CostControlScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CostControlScreen"));
    // The column must exist before rebuild, which fills it, and before _load, which calls rebuild
    // itself. As _loading starts out true, the first drawing is the loading page. The returned
    // task is dropped here: a QCoro task starts at once and runs on without its handle.
    _col = screenColumn(this);
    costRefreshAction(this, &CostControlScreen::_load);
    rebuild();
    _load();
}

void CostControlScreen::_go(const QString& screenClass)
{
    openScreenNamed(this, screenClass);
}

QCoro::Task<> CostControlScreen::_load()
{
    // The widget can be destroyed while a read is awaited, so after the first co_await members are
    // reached only through this pointer.
    QPointer<CostControlScreen> self(this);
    // Redraws the page as loading and returns this load's number. _generation moves on with each
    // later load, which is how an overtaken one recognises itself.
    const quint64 generation = costBeginLoad(this, _generation, _loading, &CostControlScreen::rebuild);
    try {
        auto& db = platform::backend::BackendClient::instance();
        // Six days back, with the inclusive comparison on the date below, makes seven days
        // counting the current one, as the "Waste · 7d" tile says.
        const QString since = cairoBusinessDaysAgo(6);
        // The recipes and the week's waste are read in pages, up to the counts the centre reads.
        auto recipesTask
            = readAllPages(db.from(QStringLiteral("v_recipe_costs"))
                               .select(QStringLiteral("name, selling_price, target_cost_pct, total_cost, "
                                                      "actual_cost_pct, gross_profit, category")),
                {}, true, 4000);
        auto wasteTask = readAllPages(db.from(QStringLiteral("waste_log"))
                                          .select(QStringLiteral("cost"))
                                          .gte(QStringLiteral("date"), since),
            {}, true, 2000);
        const QStringList open { QStringLiteral("pending"), QStringLiteral("open"),
            QStringLiteral("in_progress"), QStringLiteral("draft") };
        // Only the number of orders is needed, so this asks for a count and no rows. All three
        // requests are set up before the first is awaited, so that they needn't run one after
        // another.
        auto productionTask
            = db.from(QStringLiteral("production_orders")).in(QStringLiteral("status"), open).count();
        const Rows recipes = co_await std::move(recipesTask);
        const Rows waste = co_await std::move(wasteTask);
        const qint64 openCount = co_await std::move(productionTask);
        // The null test has to come first, since the second half reads through the pointer. An
        // overtaken load leaves without touching _loading or the figures, because the newer one
        // will settle the page.
        if (!self || generation != self->_generation)
            co_return;
        // Computed into a local first: a CostReadError thrown here goes to the same handler as a
        // failed request, with _f still untouched.
        const CostCcFigures f = costCcCompute(recipes, waste, openCount);
        self->_f = f;
        // Set before settling, because the redraw reads _failed to decide on the all-clear card.
        self->_failed = false;
        settleLoad(self.data(), self->_loading, &CostControlScreen::rebuild);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        // The same guard as on success: the failure of an overtaken load must neither mark the
        // newer one as failed nor show its message.
        if (!self || generation != self->_generation)
            co_return;
        // _f is left alone, so the page goes back to the last good figures, or to zeros if no load
        // has succeeded yet.
        self->_failed = true;
        settleLoad(self.data(), self->_loading, &CostControlScreen::rebuild,
            failureLine(QStringLiteral("Could not load cost control: "), why));
    }
}

// Clears the column and builds the page from _loading, _failed and _f. It runs at least twice per
// load, so anything kept only in a child widget is lost; state that must survive belongs in a
// member.
void CostControlScreen::rebuild()
{
    taskClearColumn(_col);
    QPointer<CostControlScreen> self(this);
    auto* refresh = stockRefreshButton(this, [self] {
        if (self)
            self->_load();
    });
    _col->addWidget(new AppTopBar(
        QStringLiteral("Cost Control"), QStringLiteral("Kitchen & Cost Command Center"), refresh, this));
    // While loading, only the top bar and the placeholder are drawn. Earlier figures stay in _f
    // but are hidden until the load settles.
    if (_loading) {
        _col->addWidget(new LoadingWidget(QStringLiteral("Loading cost control…"), this), 1);
        return;
    }
    QVBoxLayout* c = nullptr;
    _col->addWidget(taskScrollColumn(this, 24, 20, &c), 1);
    _kitchenHealth(c);
    _needsAttention(c);
    _offendersSection(c);
    _modulesByPriority(c);
    // The stretch takes the spare height, so a short page keeps its sections at the top.
    c->addStretch(1);
}

void CostControlScreen::_kitchenHealth(QVBoxLayout* c)
{
    const colmera::Scheme& sc = colmera::scheme();
    QVBoxLayout* v = nullptr;
    QWidget* box = costCcSection(QStringLiteral("Kitchen Health"), &v, this);
    const CostCcFigures& f = _f;
    using platform::ui::Glyph;
    // Each tile pairs a figure with the screen that explains it. Over Target and Production turn
    // grey at zero, so their strong colours mean there is something to look at.
    const QList<CcTile> tiles {
        { costCcAvgText(f.avgPct), QStringLiteral("Food Cost %"), Glyph::Info, costCcAvgColor(f.avgPct),
            QStringLiteral("FoodCostScreen") },
        { QString::number(f.overTarget), QStringLiteral("Over Target"), Glyph::Warning,
            f.overTarget == 0 ? colmera::mutedText : colmera::danger, QStringLiteral("FoodCostScreen") },
        { fmtNum(f.recipes), QStringLiteral("Recipes"), Glyph::Shop, kCostCcBlue,
            QStringLiteral("RecipesScreen") },
        { fmtNum(f.costed), QStringLiteral("Costed"), Glyph::CheckCircle, colmera::success,
            QStringLiteral("RecipeCostingScreen") },
        { fmtNum(f.priced), QStringLiteral("Priced"), Glyph::Check, colmera::success,
            QStringLiteral("RecipesScreen") },
        { costCcEgp(f.grossProfit), QStringLiteral("Gross Profit"), Glyph::ArrowUp,
            sc.dark ? sc.ink : colmera::ink, QStringLiteral("MenuEngineeringScreen") },
        { costCcEgp(f.waste), QStringLiteral("Waste · 7d"), Glyph::Close, kCostCcOrange,
            QStringLiteral("WasteCostingScreen") },
        { QString::number(f.openProduction), QStringLiteral("Production"), Glyph::Refresh,
            f.openProduction == 0 ? colmera::mutedText : colmera::accent,
            QStringLiteral("ProductionOrdersScreen") },
    };
    v->addWidget(
        ccTileGrid(tiles, ccGoTo(this), nullptr, ccHealthTileLook([](const QColor& c) { return invInk(c); }, true)));
    c->addWidget(box);
}

QWidget* CostControlScreen::_attentionCard(const CostCcAttention& a)
{
    AppCard* card = edgeAttentionCard({ a.severity, invInk(costCcSeverityColor(a.severity)), a.headline,
                                          QStringLiteral("attentionHeadline"), a.detail,
                                          QStringLiteral("attentionDetail"), app::tr(a.action), a.screen,
                                          ccOpener(this, a.screen) },
        this);
    // The severity word is stored untranslated, so the card can be identified whatever the page
    // language.
    card->setProperty("severity", a.severity);
    return card;
}

void CostControlScreen::_needsAttention(QVBoxLayout* c)
{
    const colmera::Scheme& sc = colmera::scheme();
    QVBoxLayout* v = nullptr;
    QWidget* box = costCcSection(QStringLiteral("Needs Attention"), &v, this);
    v->setSpacing(0);
    // After a failed reload these cards still describe the last good figures.
    const QList<CostCcAttention> cards = costCcAttention(_f);
    for (const CostCcAttention& a : cards)
        v->addWidget(_attentionCard(a));
    // A failed read has checked nothing: no all-clear then.
    if (cards.isEmpty() && !_failed) {
        auto* w = costText(QStringLiteral("\u2714  ")
                + app::tr(QStringLiteral("All clear — recipes are costed, priced and on target.")),
            colmera::success, 13, true, this);
        w->setObjectName(QStringLiteral("allClear"));
        w->setWordWrap(true);
        AppCard::Options o;
        // The dark scheme gets a stronger tint and border, as a 10 % green would hardly show on a
        // dark ground.
        o.color = colmera::withOpacity(colmera::success, sc.dark ? 0.18 : 0.1);
        o.borderColor = colmera::withOpacity(colmera::success, sc.dark ? 0.4 : 0.25);
        v->addWidget(new AppCard(w, o));
    }
    c->addWidget(box);
}

void CostControlScreen::_offendersSection(QVBoxLayout* c)
{
    // Leaving before anything is created means no empty heading, and no link button left without a
    // parent to delete it.
    if (_f.offenders.isEmpty())
        return;
    const colmera::Scheme& sc = colmera::scheme();
    auto* link = ccToolLink(app::tr(QStringLiteral("Menu engineering")),
        QStringLiteral("menuEngineeringLink"), invInk(colmera::accent));
    QPointer<CostControlScreen> self(this);
    connect(link, &QToolButton::clicked, this, [self] {
        if (self)
            self->_go(QStringLiteral("MenuEngineeringScreen"));
    });
    QVBoxLayout* v = nullptr;
    QWidget* box = costCcSection(QStringLiteral("Highest Food Cost"), &v, this, link);
    box->setObjectName(QStringLiteral("offenders"));
    auto* inner = new QWidget;
    auto* iv = new QVBoxLayout(inner);
    iv->setContentsMargins(0, 0, 0, 0);
    iv->setSpacing(12);
    for (const CostCcOffender& o : _f.offenders) {
        auto* row = new QWidget(inner);
        row->setObjectName(QStringLiteral("offenderRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* tv = new QVBoxLayout;
        tv->setSpacing(2);
        QLabel* name = costText(o.name, sc.ink, 13, true, this, row);
        // An ignored width hint lets a long name be cut short; otherwise its full length would
        // widen the row and press on the percentage chip.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        tv->addWidget(name);
        const QString category = toText(o.category);
        // Without a category the second line is left out, so the row gets no blank gap.
        if (!category.isEmpty())
            tv->addWidget(costText(app::tr(category), sc.mutedText, 11, false, this, row));
        h->addLayout(tv, 1);
        // Whole percent here, unlike the average tile: 41.7 shows as "42%". A recipe at 30.4
        // against a limit of 30 reads "30%" and is still rightly listed.
        auto* chip = new StatusChip(
            QString::number(roundHalfAway(o.pct), 'f', 0) + QLatin1Char('%'), invInk(colmera::danger), row);
        chip->setObjectName(QStringLiteral("offenderPct"));
        h->addWidget(chip);
        iv->addWidget(row);
    }
    v->addWidget(new AppCard(inner));
    c->addWidget(box);
}

void CostControlScreen::_modulesByPriority(QVBoxLayout* c)
{
    const colmera::Scheme& sc = colmera::scheme();
    const Workspace ws = workspaceById(QStringLiteral("kitchen"));
    // The sections come from the kitchen workspace, filtered by the current module access. Access
    // is read at every rebuild, so a change shows up with the next redraw.
    for (const WorkspaceSection& section : visibleSections(ws, currentModuleAccess())) {
        QVBoxLayout* v = nullptr;
        QWidget* box = costCcSection(section.title, &v, this);
        box->setObjectName(QStringLiteral("moduleSection"));
        box->setProperty("title", section.title);
        v->setSpacing(8);
        v->setContentsMargins(0, 0, 0, 10);
        for (const ModuleEntry& e : section.modules) {
            auto* w = new QWidget;
            auto* h = new QHBoxLayout(w);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(12);
            auto* icon = new QLabel(w);
            icon->setFixedSize(36, 36);
            icon->setAlignment(Qt::AlignCenter);
            icon->setPixmap(shellIconPixmap(e.icon, colmera::accent, 20));
            // The HexArgb form keeps the tint's alpha; the default colour name would drop it and
            // paint a solid square.
            paintRoundedFill(icon, colmera::accentTint.name(QColor::HexArgb), 10);
            h->addWidget(icon);
            auto* tv = new QVBoxLayout;
            tv->setSpacing(1);
            tv->addWidget(costText(app::tr(e.title), sc.ink, 14, true, this, w));
            if (!e.subtitle.isEmpty())
                tv->addWidget(costText(app::tr(e.subtitle), sc.mutedText, 12, false, this, w));
            h->addLayout(tv, 1);
            h->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, sc.mutedText, 16, w));
            AppCard::Options o;
            o.padding = QMargins(12, 10, 12, 10);
            // The opener belongs to the card, so the whole row is the target and the chevron is
            // only a sign.
            o.onTap = ccOpener(this, e.screen);
            auto* card = new AppCard(w, o);
            card->setObjectName(QStringLiteral("moduleTile"));
            card->setProperty("screen", e.screen);
            v->addWidget(card);
        }
        c->addWidget(box);
    }
}

} // namespace app
