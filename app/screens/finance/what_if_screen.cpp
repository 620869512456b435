/*
 * Projects this month's gross profit from the revenue so far, a food cost and a labour share, and
 * four sliders. _load reads the three baseline values one by one; a value that can't be read is
 * marked in _status and replaced by a fallback, so the page still opens. rebuild draws the whole
 * page from the baseline and _adjust, while refreshFigures replaces just the projected cards,
 * which is what a moving slider triggers. The arithmetic sits in whatIfFigures, apart from the
 * widgets, and _adjust outlives a reload, so a scenario stays set when the baseline is read again.
 */
#include "app/screens/finance/what_if_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/sales_repo.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/accounting/accounting_kit.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format_finance.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace app {

namespace {

// One slider's fixed data. Title and hint are translation keys, translated when the card is drawn,
// and the limits are whole percent values.
struct WhatIfSliderDef {
    const char* title;
    const char* hint;
    const QColor* color; // a theme word: follows the installed theme
    int min;
    int max;
};

// The position in this list is the index used by whatIfField, _slider and the object names: 0
// volume, 1 price, 2 food, 3 labour. Moving an entry here without changing whatIfField would tie a
// slider to the wrong adjustment.
const std::array<WhatIfSliderDef, 4>& whatIfSliders()
{
    static const std::array<WhatIfSliderDef, 4> specs { {
        { "Revenue change", "Volume shift vs current month", &colmera::info, -30, 50 },
        { "Menu price change", "Raise or lower average check", &colmera::success, -10, 20 },
        { "Food cost %", "Adjust food cost % of revenue", &colmera::warning, -10, 10 },
        { "Labour cost %", "Adjust labour cost % of revenue", &colmera::accent, -10, 10 },
    } };
    return specs;
}

// The projection card is dark in both themes: its figures take the dark theme's words.
const QColor& kWhatIfLightRed = colmera::darkColors.danger;
const QColor& kWhatIfLightGreen = colmera::darkColors.success;
const QColor& kWhatIfProjectionCard = colmera::navy;

// Returns a reference, so the same lookup serves for reading a slider's start value and for
// writing its new one. Any index other than 0, 1 or 2 means labour.
int& whatIfField(WhatIfAdjustments& a, int index)
{
    switch (index) {
    case 0:
        return a.volume;
    case 1:
        return a.price;
    case 2:
        return a.food;
    default:
        return a.labour;
    }
}

// Rounds before formatting, so QString::number is left with no tie to settle. A value of 28 shows
// as "28.0%".
QString whatIfPct1(double v)
{
    return QString::number(roundHalfAway(v, 1), 'f', 1) + QLatin1Char('%');
}

} // namespace

// --- rules

WhatIfFigures whatIfFigures(double revenue, double foodPct, double labourPct, const WhatIfAdjustments& a)
{
    // Volume and price changes are added, not compounded, while food and labour changes are points
    // on top of the base percentages. Example: revenue 100000, food 32, labour 25, with volume
    // +10, price +5 and food -2. The factor is 1.15 and revenue becomes 115000; food at 30 % is
    // 34500 and labour at 25 % is 28750, which leaves 51750. The base profit is 43000, so the
    // impact is 8750.
    WhatIfFigures f;
    const double m = 1 + double(a.volume + a.price) / 100;
    f.projRevenue = revenue * m;
    f.projFoodCost = revenue * m * (foodPct + a.food) / 100;
    f.projLabourCost = revenue * m * (labourPct + a.labour) / 100;
    f.projGrossProfit = f.projRevenue - f.projFoodCost - f.projLabourCost;
    f.baseGrossProfit = revenue - revenue * foodPct / 100 - revenue * labourPct / 100;
    f.profitImpact = f.projGrossProfit - f.baseGrossProfit;
    return f;
}

// Zero gets a plus sign as well, "+0 %"; a negative number brings its own minus.
QString whatIfBadge(int value)
{
    return (value >= 0 ? QStringLiteral("+") : QString()) + QString::number(value) + QStringLiteral(" %");
}

// --- the screen

WhatIfScreen::WhatIfScreen(QWidget* parent)
    : QWidget(parent)
{
    // The frame comes first because rebuild fills the column it returns.
    _col = acctScreenFrame(this, QStringLiteral("WhatIfScreen"), QStringLiteral("What-If Planner"),
        QStringLiteral("Model scenarios before you decide"), [this] { _load(); });
    rebuild();
    _load();
}

// Redraws the projected cards only. The sliders and their badges take their values from _adjust
// when the page is next rebuilt.
void WhatIfScreen::setAdjustments(const WhatIfAdjustments& a)
{
    _adjust = a;
    refreshFigures();
}

// Collects all results in locals and copies them to the screen together at the end, so the page
// never mixes values of two loads. The screen may be destroyed during any co_await, hence the
// check of self after each read.
QCoro::Task<> WhatIfScreen::_load()
{
    QPointer<WhatIfScreen> self(this);
    // The language is read once, so all status labels of one load are in the same language even if
    // it is switched during the reads.
    const bool arabic = app::currentLanguage() == QLatin1String("ar");
    _status.reset();
    // The number returned marks this load. It is compared before results or an error are shown, so
    // a load overtaken by a newer one changes nothing.
    const quint64 generation = cashLoadBegins(this, _generation, _loading, &WhatIfScreen::rebuild);
    try {
        const QString first = cairoBusinessMonthStart();
        const QString today = cairoBusinessToday();
        DataStatus status;
        // Stays empty when the read fails, and is then stored as 0. The inner try keeps that
        // failure local, so the food and labour reads still run.
        std::optional<double> revenue;
        try {
            revenue = co_await SalesRepo::revenueBetween(first, today);
        } catch (const std::exception& e) {
            status.fail(QStringLiteral("sales"), QString::fromUtf8(e.what()),
                trL(QStringLiteral("MTD revenue"), arabic));
        }
        if (!self)
            co_return;

        std::optional<double> food;
        try {
            auto q = platform::backend::BackendClient::instance().from(QStringLiteral("v_daily_food_cost"));
            q.select(QStringLiteral("date, branch_id, cogs, costed_revenue"))
                .gte(QStringLiteral("date"), first)
                .lte(QStringLiteral("date"), today);
            // The pages are read in order of date and then branch, which keeps the days of several
            // branches in a fixed sequence from page to page.
            QList<FinanceOrderTerm> order;
            order.append(FinanceOrderTerm { QStringLiteral("date") });
            order.append(FinanceOrderTerm { QStringLiteral("branch_id") });
            const Rows rows = co_await readAllPages(q, order, false);
            // The share is taken from the two sums, not as an average of daily percentages, so
            // busy days weigh more. Costs of 30 on 100 and 10 on 50 give 40 / 150, about 26.7 %,
            // where the plain average would be 25 %.
            const double cogs = financeStrictSum(rows, "cogs");
            const double costed = financeStrictSum(rows, "costed_revenue");
            // Guards the division: with no costed revenue the percentage has no meaning, so food
            // stays empty and the status says that an assumption is in use. The label spells out
            // 32 % while the value comes from kWhatIfFoodAssumed, so the two must be changed
            // together.
            if (costed > 0)
                food = cogs / costed * 100;
            else
                status.fail(QStringLiteral("food"), QStringLiteral("no costed sales this month"),
                    trL(QStringLiteral("food cost % (no data — using a 32% assumption)"), arabic));
        } catch (const std::exception& e) {
            status.fail(QStringLiteral("food"), QString::fromUtf8(e.what()),
                trL(QStringLiteral("food cost % (load failed — using a 32% assumption)"), arabic));
        }
        if (!self)
            co_return;

        std::optional<double> labour;
        // Shared by the wrong-type replies and the exception below. As with food, the 25 % in the
        // text has to agree with kWhatIfLabourAssumed.
        const QString failedLabel
            = trL(QStringLiteral("labour % (load failed — using a 25% assumption)"), arabic);
        try {
            Json params = Json::object();
            params["p_target"] = 25;
            const QString rpcName = QStringLiteral("quillora_labor_optimizer");
            const Json result = co_await platform::backend::BackendClient::instance().rpc(rpcName, params);
            // Both names are references that may point into result, so result has to stay a named
            // local while they are used.
            const Json& summary = rowField(result, "summary");
            const Json& pct = rowField(summary, "labor_pct");
            // The order of the tests separates two cases. A summary or percentage of the wrong
            // type counts as a failed load; a null one falls through to the last branch and counts
            // as no data. Either way labour stays empty and the fallback is used.
            if (!summary.is_null() && !summary.is_object())
                status.fail(QStringLiteral("labour"), QStringLiteral("summary is not a map"), failedLabel);
            else if (!pct.is_null() && !pct.is_number())
                status.fail(
                    QStringLiteral("labour"), QStringLiteral("labor_pct is not a number"), failedLabel);
            else if (pct.is_number())
                labour = pct.get<double>();
            else
                status.fail(QStringLiteral("labour"), QStringLiteral("no data"),
                    trL(QStringLiteral("labour % (no data — using a 25% assumption)"), arabic));
        } catch (const std::exception& e) {
            status.fail(QStringLiteral("labour"), QString::fromUtf8(e.what()), failedLabel);
        }
        if (!self || generation != self->_generation)
            co_return;
        // Status, revenue and both percentages are stored before the load is settled, because
        // rebuild reads them all.
        self->_status = status;
        self->_revenue = revenue.value_or(0);
        self->_food = food.value_or(kWhatIfFoodAssumed);
        self->_labour = labour.value_or(kWhatIfLabourAssumed);
        settleLoad(self.data(), self->_loading, &WhatIfScreen::rebuild);
    } catch (...) {
        // Reached by what the inner handlers don't take: an exception raised outside their try
        // blocks, or one not derived from std::exception. The stored revenue and percentages keep
        // their earlier values.
        const QString why = cashErrorText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &WhatIfScreen::rebuild,
            failureLine(QStringLiteral("Could not load scenario data: "), why));
    }
}

// Builds one card whose badge and slider both start from the current adjustment, so a rebuilt page
// shows the scenario that was already set.
QWidget* WhatIfScreen::_slider(int index, QWidget* parent)
{
    const auto& s = colmera::scheme();
    const WhatIfSliderDef& def = whatIfSliders()[std::size_t(index)];
    QWidget* card = revenueBox(parent, QStringLiteral("whatIfSlider%1").arg(index), s.surface, s.line, 12);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 10);
    v->setSpacing(4);
    auto* top = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(revenueText(app::tr(QString::fromUtf8(def.title)), 14, QFont::Bold, s.ink, card));
    titles->addWidget(revenueText(app::tr(QString::fromUtf8(def.hint)), 11, QFont::Normal, s.mutedText, card));
    top->addLayout(titles, 1);
    const int value = whatIfField(_adjust, index);
    auto* badge = revenueText(whatIfBadge(value), 13, QFont::Bold, colmera::white, card);
    badge->setObjectName(QStringLiteral("badge"));
    badge->setAttribute(Qt::WA_StyledBackground, true);
    paintPill(badge, cssColor(colmera::white), cssColor(colmera::fillUnderWhite(*def.color)), 8, QStringLiteral("3px 8px"));
    top->addWidget(badge, 0, Qt::AlignVCenter);
    v->addLayout(top);
    auto* slider = new QSlider(Qt::Horizontal, card);
    slider->setObjectName(QStringLiteral("slider%1").arg(index));
    // The range has to be set before the value. A new QSlider runs from 0 to 99 and would turn a
    // stored -10 into 0.
    slider->setRange(def.min, def.max);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setValue(value);
    paintSlider(slider, *def.color, s.raised);
    QPointer<WhatIfScreen> self(this);
    QPointer<platform::ui::TextBlock> badgeRef(badge);
    // Connected after setValue, so building the card doesn't fire it. It writes the adjustment
    // first and then redraws the projected cards alone; a full rebuild here would replace the
    // slider while it is being dragged.
    connect(slider, &QSlider::valueChanged, this, [self, badgeRef, index](int v) {
        if (!self)
            return;
        whatIfField(self->_adjust, index) = v;
        if (badgeRef)
            badgeRef->setText(whatIfBadge(v));
        self->refreshFigures();
    });
    v->addWidget(slider);
    auto* ends = new QHBoxLayout;
    ends->addWidget(
        revenueText(QString::number(def.min) + QStringLiteral(" %"), 11, QFont::Normal, s.mutedText, card));
    ends->addStretch();
    ends->addWidget(
        revenueText(QString::number(def.max) + QStringLiteral(" %"), 11, QFont::Normal, s.mutedText, card));
    v->addLayout(ends);
    return card;
}

void WhatIfScreen::rebuild()
{
    // The old host goes away with the body replaced next. Clearing the pointer first makes
    // refreshFigures return at once for as long as no new host exists, for instance during a load.
    _figuresHost = nullptr;
    QVBoxLayout* col = replaceBody(_col, _body, this, _loading);
    if (!col)
        return;
    const auto& s = colmera::scheme();
    const AcctPage list = acctScrollPage(_body);
    QWidget* page = list.page;
    QVBoxLayout* v = list.v;
    v->setContentsMargins(16, 14, 16, 20);
    v->setSpacing(10);
    QPointer<WhatIfScreen> self(this);
    auto* banner = acctStatusBanner(_status, QStringLiteral("dataStatusBanner"), [self] {
        if (self)
            self->_load();
    }, page);
    v->addWidget(banner);

    // The baseline.
    const WhatIfFigures base = figures();
    QWidget* baseline = revenueBox(page, QStringLiteral("whatIfBaseline"), s.surface, s.line, 14);
    auto* bv = new QVBoxLayout(baseline);
    bv->setContentsMargins(16, 14, 16, 14);
    bv->addWidget(revenueText(
        app::tr(QStringLiteral("CURRENT BASELINE · THIS MONTH")), 11, QFont::Bold, s.mutedText, baseline));
    auto* bh = new QHBoxLayout;
    auto bkpi = [&](const QString& value, const QString& label, const QString& name) {
        auto* cell = new QVBoxLayout;
        auto* val = revenueText(value, 16, QFont::Bold, s.ink, baseline);
        val->setObjectName(name);
        cell->addWidget(val);
        cell->addWidget(revenueText(app::tr(label), 11, QFont::Normal, s.mutedText, baseline));
        bh->addLayout(cell, 1);
    };
    // Gross profit is worked out from revenue, so without sales it shows a dash instead of a
    // profit computed from 0. Food and labour still show a number, and their label says when it is
    // assumed.
    const bool salesOk = _status.ok(QStringLiteral("sales"));
    bkpi(_status.text(QStringLiteral("sales"), fmtWhatIfAbs(revenue())), QStringLiteral("MTD Revenue"),
        QStringLiteral("baseRevenue"));
    bkpi(whatIfPct1(foodPct()),
        _status.ok(QStringLiteral("food")) ? QStringLiteral("Food Cost")
                                           : QStringLiteral("Food Cost (assumed)"),
        QStringLiteral("baseFood"));
    bkpi(whatIfPct1(labourPct()),
        _status.ok(QStringLiteral("labour")) ? QStringLiteral("Labour") : QStringLiteral("Labour (assumed)"),
        QStringLiteral("baseLabour"));
    // The base profit doesn't depend on _adjust, so this row stays right while the sliders move
    // and refreshFigures needn't touch it.
    bkpi(salesOk ? fmtWhatIfAbs(base.baseGrossProfit) : QStringLiteral("—"), QStringLiteral("Gross Profit"),
        QStringLiteral("baseGrossProfit"));
    bv->addLayout(bh);
    v->addWidget(baseline);

    v->addWidget(revenueText(app::tr(QStringLiteral("ADJUST")), 12, QFont::Bold, s.mutedText, page));
    for (int i = 0; i < 4; ++i)
        v->addWidget(_slider(i, page));
    v->addWidget(revenueText(app::tr(QStringLiteral("PROJECTED")), 12, QFont::Bold, s.mutedText, page));
    // Created empty here to hold its place between the sliders and the reset button; the
    // refreshFigures call at the end fills it.
    _figuresHost = new QWidget(page);
    auto* fv = new QVBoxLayout(_figuresHost);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->setSpacing(10);
    v->addWidget(_figuresHost);

    auto* reset = new QPushButton(app::tr(QStringLiteral("Reset all")), page);
    reset->setObjectName(QStringLiteral("resetAll"));
    reset->setFlat(true);
    reset->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Refresh, s.mutedText, 16));
    paintTextButton(reset, s.mutedText.name(), 600);
    // Needs the full rebuild, because the sliders and badges must go back to zero along with the
    // projected cards.
    connect(reset, &QPushButton::clicked, this, [self] {
        if (self) {
            self->_adjust = {};
            self->rebuild();
        }
    });
    v->addWidget(reset, 0, Qt::AlignHCenter);
    v->addStretch();
    list.scroll->setWidget(page);
    col->addWidget(list.scroll, 1);
    refreshFigures();
}

// Empties the host and builds the projection and impact cards anew from the current adjustments.
// The cast relies on rebuild having given the host a QVBoxLayout.
void WhatIfScreen::refreshFigures()
{
    if (!_figuresHost)
        return;
    auto* fv = static_cast<QVBoxLayout*>(_figuresHost->layout());
    // takeAt hands the layout item over to the caller, so it is deleted here. The widget isn't
    // deleted with its item and is removed separately, once control is back in the event loop.
    while (QLayoutItem* item = fv->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const auto& s = colmera::scheme();
    const WhatIfFigures f = figures();
    // The same sums whatIfFigures uses for the costs, repeated because its result holds amounts
    // and not percentages.
    const double food = foodPct() + _adjust.food;
    const double labour = labourPct() + _adjust.labour;

    QWidget* proj = revenueBox(
        _figuresHost, QStringLiteral("whatIfProjection"), kWhatIfProjectionCard, kWhatIfProjectionCard, 14);
    auto* pv = new QVBoxLayout(proj);
    pv->setContentsMargins(16, 14, 16, 14);
    pv->addWidget(revenueText(
        app::tr(QStringLiteral("PROJECTED THIS MONTH")), 11, QFont::Bold, colmera::greenOnDark, proj));
    auto* ph = new QHBoxLayout;
    auto pkpi = [&](const QString& value, const QString& label, const QColor& color, const QString& name) {
        auto* cell = new QVBoxLayout;
        auto* val = revenueText(value, 16, QFont::Bold, color, proj);
        val->setObjectName(name);
        cell->addWidget(val);
        cell->addWidget(revenueText(app::tr(label), 11, QFont::Normal, colmera::darkMutedText, proj));
        ph->addLayout(cell, 1);
    };
    pkpi(fmtWhatIfAbs(f.projRevenue), QStringLiteral("Revenue"), colmera::white,
        QStringLiteral("projRevenue"));
    // The limit itself still counts as good: a base of 32 with +3 gives 35 and stays green, while
    // +4 gives 36 and turns red. Labour works the same way with 28.
    pkpi(whatIfPct1(food), QStringLiteral("Food Cost"), food > 35 ? kWhatIfLightRed : kWhatIfLightGreen,
        QStringLiteral("projFood"));
    pkpi(whatIfPct1(labour), QStringLiteral("Labour"), labour > 28 ? kWhatIfLightRed : kWhatIfLightGreen,
        QStringLiteral("projLabour"));
    // Judged against the base profit, not against zero, so a profit that is still positive but
    // lower than the base shows red.
    pkpi(fmtWhatIfAbs(f.projGrossProfit), QStringLiteral("Gross Profit"),
        f.projGrossProfit >= f.baseGrossProfit ? kWhatIfLightGreen : kWhatIfLightRed,
        QStringLiteral("projGrossProfit"));
    pv->addLayout(ph);
    fv->addWidget(proj);

    // No change counts as up, so the untouched page shows the upward arrow in the success colour.
    const bool up = moneySign(f.profitImpact) >= 0;
    const QColor tone = up ? colmera::success : colmera::danger;
    // A copy of the tone at alpha 28 of 255, about 11 %, fills the card, while the full tone draws
    // its border, arrow and amount.
    QColor tint = tone;
    tint.setAlpha(28);
    QWidget* impact = revenueBox(_figuresHost, QStringLiteral("whatIfImpact"), tint, tone, 14);
    auto* ih = new QHBoxLayout(impact);
    ih->setContentsMargins(16, 14, 16, 14);
    auto* icon = new QLabel(impact);
    icon->setPixmap(
        platform::ui::glyphIcon(up ? platform::ui::Glyph::ArrowUp : platform::ui::Glyph::ArrowDown, tone, 26)
            .pixmap(26, 26));
    ih->addWidget(icon);
    auto* iv = new QVBoxLayout;
    iv->addWidget(revenueText(
        app::tr(QStringLiteral("Gross Profit Impact")), 12, QFont::DemiBold, s.secondaryText, impact));
    auto* amount = revenueText(fmtWhatIfImpact(f.profitImpact), 22, QFont::Bold, tone, impact);
    amount->setObjectName(QStringLiteral("impact"));
    iv->addWidget(amount);
    ih->addLayout(iv, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(revenueText(
        app::tr(QStringLiteral("Base")) + QStringLiteral(": ") + fmtWhatIfAbs(f.baseGrossProfit), 11, QFont::Normal, s.secondaryText, impact));
    side->addWidget(revenueText(
        app::tr(QStringLiteral("Proj")) + QStringLiteral(": ") + fmtWhatIfAbs(f.projGrossProfit), 11, QFont::Normal, s.secondaryText, impact));
    ih->addLayout(side);
    fv->addWidget(impact);
}

QUILLORA_REGISTER_SCREEN(WhatIfScreen)

} // namespace app
