/*
 * Shows the month's revenue, estimated food cost, payroll, operating costs and profit, for one
 * branch or all of them. A load starts six reads together and folds their rows through budgetMaps
 * into totals keyed by branch. rebuild then takes a BudgetScope from those maps, so switching
 * branch redraws without reading again. Each read records its own failure in a DataStatus, and
 * figures in the profit card that depend on a failed read show a dash. A generation number makes
 * an overtaken load drop its result.
 */
#include "app/screens/finance/budget_screen.h"

#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/employee_private.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/format_finance.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

platform::backend::QueryBuilder budgetFrom(const char* table)
{
    return platform::backend::BackendClient::instance().from(QString::fromLatin1(table));
}

// The dates are taken by value because a coroutine's frame must own them while it waits for the
// pages. Both ends of the range are included.
QCoro::Task<Rows> budgetSales(QString first, QString today)
{
    auto q = budgetFrom("sales");
    q.select(QStringLiteral("id, branch_id, amount, discount_amount"))
        .gte(QStringLiteral("date"), first)
        .lte(QStringLiteral("date"), today);
    co_return co_await readAllPages(q);
}

// The select asks for no salary, so the figure budgetMaps reads as "salary" has to come from the
// merge. Only active employees are counted.
QCoro::Task<Rows> budgetPayroll()
{
    auto q = budgetFrom("employees");
    q.select(QStringLiteral("id, branch_id")).eq(QStringLiteral("is_active"), true);
    Rows rows = co_await readAllPages(q);
    co_return co_await EmployeePrivate::merge(std::move(rows));
}

// This read reaches back over its own window instead of starting with the month, because it feeds
// a cost ratio and not a monthly sum. The rows are selected without an id, so an order by date and
// branch is given explicitly.
QCoro::Task<Rows> budgetFood(QString since)
{
    auto q = budgetFrom("v_daily_food_cost");
    q.select(QStringLiteral("date, branch_id, cogs, costed_revenue")).gte(QStringLiteral("date"), since);
    QList<FinanceOrderTerm> order;
    order.append(FinanceOrderTerm { QStringLiteral("date") });
    order.append(FinanceOrderTerm { QStringLiteral("branch_id") });
    co_return co_await readAllPages(q, order, false);
}

// Only approved or paid entries count as spending, and the period is the same as for sales.
QCoro::Task<Rows> budgetPetty(QString first, QString today)
{
    auto q = budgetFrom("petty_cash");
    q.select(QStringLiteral("id, branch_id, amount, approved_amount"))
        .in(QStringLiteral("status"), QStringList { QStringLiteral("approved"), QStringLiteral("paid") })
        .gte(QStringLiteral("txn_date"), first)
        .lte(QStringLiteral("txn_date"), today);
    co_return co_await readAllPages(q);
}

// Claims are picked by when they were created and have a lower bound only.
QCoro::Task<Rows> budgetClaims(QString first)
{
    auto q = budgetFrom("expense_claims");
    q.select(QStringLiteral("id, branch_id, amount"))
        .in(QStringLiteral("status"), QStringList { QStringLiteral("approved"), QStringLiteral("paid") })
        .gte(QStringLiteral("created_at"), first);
    co_return co_await readAllPages(q);
}

QCoro::Task<Rows> budgetBranches()
{
    co_return co_await RefData::branches();
}

double budgetSum(const QMap<QString, double>& m)
{
    double t = 0;
    for (double v : m)
        t += v;
    return t;
}

// Without positive revenue the share is given as 0, which avoids dividing by zero. A cost of
// 30,000 on revenue of 120,000 gives 25.
QString budgetPct(double part, double revenue)
{
    return fmtPercent1(moneySign(revenue) > 0 ? part / revenue * 100 : 0);
}

} // namespace

// --- rules

BudgetMaps budgetMaps(
    const Rows& sales, const Rows& employees, const Rows& foodCost, const Rows& pettyCash, const Rows& claims)
{
    // Every total is keyed by branch id. Rows without a branch are left out of all the maps and
    // the overall food ratio, and therefore out of the all-branches figures too.
    BudgetMaps m;
    auto branchOf = [](const Json& r) -> std::optional<QString> {
        const Json& b = rowField(r, "branch_id");
        if (b.is_null())
            return std::nullopt;
        return toText(b);
    };
    // The discount is added back, so a sale with an amount of 90 and a discount of 10 counts as
    // 100 of revenue.
    for (const Json& r : sales)
        if (const auto b = branchOf(r))
            m.revenue[*b] += rowNumber(r, "amount") + rowNumber(r, "discount_amount");
    for (const Json& r : employees)
        if (const auto b = branchOf(r))
            m.payroll[*b] += rowNumber(r, "salary");
    for (const Json& r : pettyCash)
        if (const auto b = branchOf(r)) {
            // An approved amount replaces the requested one, and an approved 0 counts as 0. Only a
            // null falls back to the requested amount.
            const Json& approved = rowField(r, "approved_amount");
            m.opex[*b] += approved.is_null() ? rowNumber(r, "amount") : toNum(approved);
        }
    // Claims go into the same map as petty cash, so operating cost is the sum of both.
    for (const Json& r : claims)
        if (const auto b = branchOf(r))
            m.opex[*b] += rowNumber(r, "amount");
    // Costs and revenues are summed before dividing, so big days weigh more than small ones: 30 on
    // 100 and 10 on 20 give 40 / 120, about 0.33, not the mean of 0.3 and 0.5.
    QMap<QString, std::pair<double, double>> food;
    double cogs = 0;
    double costed = 0;
    for (const Json& r : foodCost)
        if (const auto b = branchOf(r)) {
            food[*b].first += rowNumber(r, "cogs");
            food[*b].second += rowNumber(r, "costed_revenue");
            cogs += rowNumber(r, "cogs");
            costed += rowNumber(r, "costed_revenue");
        }
    // Without any costed revenue there is nothing to divide by, and the default ratio stands in.
    m.overallFoodRatio = costed > 0 ? cogs / costed : kBudgetDefaultFoodRatio;
    // A branch without positive costed revenue gets no entry at all. That absence is what makes
    // budgetFoodRatioFor use the overall ratio for it.
    for (auto it = food.cbegin(); it != food.cend(); ++it)
        if (it.value().second > 0)
            m.foodRatio[it.key()] = it.value().first / it.value().second;
    return m;
}

double budgetFoodRatioFor(const BudgetMaps& m, const QString& branchId)
{
    return m.foodRatio.value(branchId, m.overallFoodRatio);
}

// Food cost is an estimate, revenue times a ratio; the other figures are plain totals. A branch
// missing from a map counts as 0 there, so a branch with staff but no sales still shows its
// payroll.
BudgetScope budgetScope(const BudgetMaps& m, const std::optional<QString>& branchId)
{
    BudgetScope s;
    if (branchId) {
        s.revenue = m.revenue.value(*branchId, 0);
        s.cogs = s.revenue * budgetFoodRatioFor(m, *branchId);
        s.payroll = m.payroll.value(*branchId, 0);
        s.opex = m.opex.value(*branchId, 0);
        return s;
    }
    s.revenue = budgetSum(m.revenue);
    // Each branch is costed at its own ratio before adding: 100,000 at 0.30 and 50,000 at 0.40
    // give 30,000 + 20,000 = 50,000. Applying the overall ratio to the total could disagree with
    // the branch rows.
    for (auto it = m.revenue.cbegin(); it != m.revenue.cend(); ++it)
        s.cogs += it.value() * budgetFoodRatioFor(m, it.key());
    s.payroll = budgetSum(m.payroll);
    s.opex = budgetSum(m.opex);
    return s;
}

QString budgetMoney(double value)
{
    // Works on the absolute value, so the comma loop sees digits only. 1234567.5 rounds to
    // 1234568; a comma goes in at position 4, then at position 1, giving 1,234,568.
    const double r = roundHalfAway(std::fabs(value));
    QString digits = QString::number(r, 'f', 0);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    // The second test prevents a "minus zero": an amount of -0.4 rounds to 0 and is shown without
    // a sign.
    const bool negative = moneySign(value) < 0 && r > 0;
    return (negative ? QString(QChar(0x2212)) : QString()) + withCurrency(digits, QLatin1Char(' '));
}

// --- the screen

BudgetScreen::BudgetScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BudgetScreen"));
    _col = screenColumn(this);
    QPointer<BudgetScreen> self(this);
    auto* refresh = new QPushButton(this);
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setFlat(true);
    refresh->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Refresh, colmera::scheme().ink, 20));
    connect(refresh, &QPushButton::clicked, this, [self] {
        if (self)
            self->_load();
    });
    _col->addWidget(new AppTopBar(
        QStringLiteral("This Month"), QStringLiteral("Revenue, costs & profit"), refresh, this));
    // A second way to start the same reload as the button. Starting one while another runs is
    // allowed, since the generation check in _load discards the older.
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    rebuild();
    _load();
}

// No read is needed, because the maps already hold every branch. The rebuild replaces the whole
// body, including the widget that led to this call.
void BudgetScreen::setBranch(const std::optional<QString>& id)
{
    _branchId = id;
    rebuild();
}

// An id that is not in the loaded list, as when the branch read failed, and a branch with an empty
// name both show as "Branch".
QString BudgetScreen::_branchName(const std::optional<QString>& id) const
{
    if (!id)
        return app::tr(QStringLiteral("All branches"));
    for (const Json& b : _branches)
        if (rowText(b, "id") == *id) {
            const QString name = rowText(b, "name");
            return name.isEmpty() ? QStringLiteral("Branch") : name;
        }
    return QStringLiteral("Branch");
}

QCoro::Task<> BudgetScreen::_load()
{
    QPointer<BudgetScreen> self(this);
    _status.reset();
    // The number returned identifies this load. After the waits it is compared with the current
    // one, and a mismatch means a later load has taken over.
    const quint64 generation = cashLoadBegins(this, _generation, _loading, &BudgetScreen::rebuild);
    try {
        // The dates are fixed once, before any read starts, so all reads use the same month even
        // when the day changes meanwhile.
        const QString first = cairoBusinessMonthStart();
        const QString today = cairoBusinessToday();
        const QString since = cairoBusinessDaysAgo(60);
        // Failures are gathered in a local object and reach the screen only together with the rows
        // they belong to, so an overtaken load cannot mark the newer one's figures.
        DataStatus status;
        // These texts are lookup keys as well as labels: rebuild asks _status for the same words,
        // so changing one here alone would detach a figure from its read.
        const QString kBranches = QStringLiteral("branches");
        const QString kSales = QStringLiteral("sales");
        const QString kPayroll = QStringLiteral("payroll");
        const QString kFood = QStringLiteral("food cost");
        const QString kPetty = QStringLiteral("petty cash");
        const QString kClaims = QStringLiteral("expense claims");
        // The six reads start together; each failure is recorded on its own.
        auto tBranches = status.guard<Rows>(
            kBranches, [] { return budgetBranches(); }, Rows {}, kBranches);
        auto tSales = status.guard<Rows>(
            kSales, [first, today] { return budgetSales(first, today); }, Rows {}, kSales);
        auto tPayroll = status.guard<Rows>(
            kPayroll, [] { return budgetPayroll(); }, Rows {}, kPayroll);
        auto tFood = status.guard<Rows>(
            kFood, [since] { return budgetFood(since); }, Rows {}, kFood);
        auto tPetty = status.guard<Rows>(
            kPetty, [first, today] { return budgetPetty(first, today); }, Rows {}, kPetty);
        auto tClaims = status.guard<Rows>(
            kClaims, [first] { return budgetClaims(first); }, Rows {}, kClaims);
        // The tasks are already running, so awaiting them one by one costs about as long as the
        // slowest, not the sum of all six.
        const Rows branches = co_await std::move(tBranches);
        const Rows sales = co_await std::move(tSales);
        const Rows employees = co_await std::move(tPayroll);
        const Rows food = co_await std::move(tFood);
        const Rows petty = co_await std::move(tPetty);
        const Rows claims = co_await std::move(tClaims);
        // The screen is tested first because comparing generations reads one of its members.
        if (!self || generation != self->_generation)
            co_return;
        // Maps, status and branches are replaced with no wait in between, and before settleLoad
        // triggers the redraw, so a rebuild sees them all from one load.
        self->_maps = budgetMaps(sales, employees, food, petty, claims);
        self->_status = status;
        self->_branches = branches;
        settleLoad(self.data(), self->_loading, &BudgetScreen::rebuild);
    } catch (...) {
        const QString why = cashErrorText(std::current_exception());
        // An error from an overtaken load is dropped, so it neither ends the newer load's waiting
        // state nor shows a message over it.
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(
            self.data(), self->_loading, &BudgetScreen::rebuild, failureLine(QStringLiteral("Could not load: "), why));
    }
}

void BudgetScreen::rebuild()
{
    QVBoxLayout* col = replaceBody(_col, _body, this, false, {}, -1);
    // The loading state is drawn here and not by replaceBody, which is passed false for it.
    // Returning early keeps old figures off the screen during a reload.
    if (_loading) {
        col->addWidget(new LoadingWidget(QStringLiteral("Loading…"), _body), 1);
        return;
    }
    const auto& s = colmera::scheme();
    QPointer<BudgetScreen> self(this);
    auto* scroll = new QScrollArea(_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 12, 16, 20);
    v->setSpacing(10);

    // The branch picker.
    auto* pickRow = new QHBoxLayout;
    auto* shop = new QLabel(page);
    shop->setPixmap(platform::ui::glyphIcon(platform::ui::Glyph::Shop, s.accent, 20).pixmap(20, 20));
    pickRow->addWidget(shop);
    auto* picker = new QComboBox(page);
    picker->setObjectName(QStringLiteral("branchPicker"));
    picker->addItem(app::tr(QStringLiteral("All branches")), QVariant());
    for (const Json& b : _branches)
        picker->addItem(rowText(b, "name"), rowText(b, "id"));
    // Item 0 is the all-branches entry. If the selected id is not in the list, findData gives -1
    // and the box shows no selection, while the figures stay scoped to that id.
    picker->setCurrentIndex(_branchId ? picker->findData(*_branchId) : 0);
    // activated fires only for a user's choice, so setting the index above does not call setBranch
    // and start an endless rebuild.
    connect(picker, &QComboBox::activated, this, [self, picker](int i) {
        if (!self)
            return;
        // The all-branches entry carries an invalid QVariant, which is what turns into "no branch"
        // here.
        const QVariant d = picker->itemData(i);
        self->setBranch(d.isValid() ? std::optional<QString>(d.toString()) : std::nullopt);
    });
    pickRow->addWidget(picker, 1);
    v->addLayout(pickRow);

    auto* banner = new DataStatusBanner(
        _status,
        [self] {
            if (self)
                self->_load();
        },
        {}, page);
    banner->refresh();
    v->addWidget(banner);

    // The profit card.
    const BudgetScope sc = scope();
    const bool salesOk = _status.ok(QStringLiteral("sales"));
    const QString minus = QString(QChar(0x2212)) + QStringLiteral("  ");
    QWidget* card = revenueBox(page, QStringLiteral("budgetProfit"), s.surface, s.line, 14);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(16, 12, 16, 12);
    cv->setSpacing(8);
    // Adds one label and value to the profit card. A bold line colours its label like its value;
    // the others keep the normal ink for the label.
    auto line = [&](const QString& label, const QString& value, const QColor& color, bool bold,
                    const QString& name) {
        auto* h = new QHBoxLayout;
        h->addWidget(
            revenueText(label, 14, bold ? QFont::Bold : QFont::Normal, bold ? color : s.ink, card), 1);
        auto* t = revenueText(value, 14, QFont::Bold, color, card);
        t->setObjectName(name);
        h->addWidget(t);
        cv->addLayout(h);
    };
    auto rule = [&] {
        auto* r = new QFrame(card);
        r->setFrameShape(QFrame::HLine);
        paintInk(r, s.line);
        cv->addWidget(r);
    };
    line(app::tr(QStringLiteral("Revenue")), _status.text(QStringLiteral("sales"), budgetMoney(sc.revenue)),
        colmera::success, true, QStringLiteral("revenue"));
    rule();
    // The estimate multiplies sales by a food ratio, so it is shown only when both reads
    // succeeded.
    line(minus + app::tr(QStringLiteral("COGS (est.)")),
        salesOk && _status.ok(QStringLiteral("food cost")) ? budgetMoney(sc.cogs) : QStringLiteral("—"),
        s.ink, false, QStringLiteral("cogs"));
    line(minus + app::tr(QStringLiteral("Payroll")),
        _status.text(QStringLiteral("payroll"), budgetMoney(sc.payroll)), s.ink, false,
        QStringLiteral("payroll"));
    // Operating cost joins two reads. If either failed, a dash appears instead of a sum that would
    // look complete.
    line(minus + app::tr(QStringLiteral("Operating")),
        _status.ok(QStringLiteral("petty cash")) && _status.ok(QStringLiteral("expense claims"))
            ? budgetMoney(sc.opex)
            : QStringLiteral("—"),
        s.ink, false, QStringLiteral("opex"));
    rule();
    // Profit draws on nearly every read, so a single recorded failure replaces both profit and
    // margin.
    const bool allOk = !_status.hasFailures();
    const QColor tone = moneySign(sc.profit()) >= 0 ? colmera::success : colmera::danger;
    auto* ph = new QHBoxLayout;
    ph->addWidget(revenueText(app::tr(QStringLiteral("Profit")), 16, QFont::Bold, s.ink, card), 1);
    auto* pv = new QVBoxLayout;
    auto* profit
        = revenueText(allOk ? budgetMoney(sc.profit()) : QStringLiteral("—"), 18, QFont::Bold, tone, card);
    profit->setObjectName(QStringLiteral("profit"));
    pv->addWidget(profit, 0, Qt::AlignRight);
    auto* margin = revenueText(allOk
            ? fmtPercent1(sc.margin()) + QStringLiteral(" ") + app::tr(QStringLiteral("margin"))
            : app::tr(QStringLiteral("unavailable")),
        12, QFont::DemiBold, tone, card);
    margin->setObjectName(QStringLiteral("margin"));
    pv->addWidget(margin, 0, Qt::AlignRight);
    ph->addLayout(pv);
    cv->addLayout(ph);
    v->addWidget(card);

    // The cost ratios.
    QWidget* ratios = revenueBox(page, QStringLiteral("budgetRatios"), s.surface, s.line, 14);
    auto* rv = new QVBoxLayout(ratios);
    rv->setContentsMargins(16, 12, 16, 12);
    rv->setSpacing(6);
    rv->addWidget(
        revenueText(app::tr(QStringLiteral("Costs as % of revenue")), 14, QFont::Bold, s.ink, ratios));
    // The text and the track treat excess differently: a cost at 150% of revenue is written as
    // 150% while the track simply stays full.
    auto bar = [&](const QString& label, double part, const QColor& color) {
        auto* h = new QHBoxLayout;
        h->addWidget(revenueText(app::tr(label), 13, QFont::Normal, s.secondaryText, ratios), 1);
        auto* pct = revenueText(budgetPct(part, sc.revenue), 13, QFont::Bold, color, ratios);
        pct->setObjectName(QStringLiteral("ratio_") + label);
        h->addWidget(pct);
        rv->addLayout(h);
        const double f = moneySign(sc.revenue) > 0 ? part / sc.revenue : 0;
        // The share is clamped and passed on in thousandths, so 0.25 becomes 250.
        auto* track = cashProgressTrack(
            int(std::lround(std::clamp(f, 0.0, 1.0) * 1000)), 6, s.raised, color, ratios);
        rv->addWidget(track);
    };
    bar(QStringLiteral("Food cost"), sc.cogs, colmera::accent);
    bar(QStringLiteral("Labour"), sc.payroll, s.dark ? colmera::greenOnDark : colmera::deepGreen);
    bar(QStringLiteral("Operating"), sc.opex, colmera::warning);
    v->addWidget(ratios);

    // The branches, in the all-branches scope.
    if (!_branchId) {
        v->addWidget(revenueText(app::tr(QStringLiteral("By branch")), 14, QFont::Bold, s.ink, page));
        // Only branches with positive revenue get a row. The costs of the others still count in
        // the card above, so the rows' profits need not add up to its total. Equal revenues keep
        // the map's id order because the sort is stable.
        std::vector<std::pair<QString, double>> ranked;
        for (auto it = _maps.revenue.cbegin(); it != _maps.revenue.cend(); ++it)
            if (moneySign(it.value()) > 0)
                ranked.emplace_back(it.key(), it.value());
        std::stable_sort(
            ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        // Tested before the empty case, since a failed sales read also leaves no branches and
        // would otherwise be reported as a month without sales.
        if (!salesOk) {
            v->addWidget(revenueText(app::tr(QStringLiteral("Revenue unavailable — pull to retry")), 13,
                QFont::Bold, colmera::warning, page));
        } else if (ranked.empty()) {
            v->addWidget(revenueText(
                app::tr(QStringLiteral("No sales this month")), 13, QFont::Normal, s.mutedText, page));
        }
        for (const auto& [id, revenue] : salesOk ? ranked : decltype(ranked) {}) {
            const double ratio = budgetFoodRatioFor(_maps, id);
            // The same sum as the card, for one branch: revenue of 100,000 at a ratio of 0.30,
            // with payroll of 40,000 and operating costs of 10,000, leaves 20,000, a margin of
            // 20%.
            const double bp = MoneySum()
                                  .add(revenue)
                                  .subtract(revenue * ratio)
                                  .subtract(_maps.payroll.value(id, 0))
                                  .subtract(_maps.opex.value(id, 0))
                                  .value();
            const double bm = moneySign(revenue) > 0 ? bp / revenue * 100 : 0;
            const QColor btone = moneySign(bp) >= 0 ? colmera::success : colmera::danger;
            QWidget* row = revenueBox(page, QStringLiteral("branchRow_") + id, s.surface, s.line, 12);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(14, 8, 14, 8);
            auto* names = new QVBoxLayout;
            names->addWidget(revenueText(_branchName(id), 14, QFont::Bold, s.ink, row));
            names->addWidget(
                revenueText(app::tr(QStringLiteral("Revenue")) + QLatin1Char(' ') + budgetMoney(revenue), 12,
                    QFont::Normal, s.mutedText, row));
            h->addLayout(names, 1);
            auto* figs = new QVBoxLayout;
            figs->addWidget(revenueText(budgetMoney(bp), 14, QFont::Bold, btone, row), 0, Qt::AlignRight);
            figs->addWidget(
                revenueText(fmtPercent1(bm) + QStringLiteral(" ") + app::tr(QStringLiteral("margin")), 11,
                    QFont::DemiBold, btone, row),
                0, Qt::AlignRight);
            h->addLayout(figs);
            auto* chev = new QLabel(row);
            chev->setPixmap(platform::ui::glyphIcon(
                platform::ui::Glyph::ChevronEnd, s.mutedText, 16, layoutDirection() == Qt::RightToLeft)
                                .pixmap(16, 16));
            h->addWidget(chev);
            // The tap callback outlives this loop, so it needs a copy of the id.
            const QString key = id;
            v->addWidget(new core::Tappable(
                row,
                [self, key] {
                    // setBranch rebuilds the body that contains the tapped row. Queuing the call
                    // lets the tap handler return before its own widget is replaced. The screen is
                    // tested again inside, because it may be gone by the time the queued call
                    // runs.
                    if (self)
                        QMetaObject::invokeMethod(
                            self,
                            [self, key] {
                                if (self)
                                    self->setBranch(key);
                            },
                            Qt::QueuedConnection);
                },
                12));
        }
    }
    v->addStretch();
    scroll->setWidget(page);
    col->addWidget(scroll, 1);
}

QUILLORA_REGISTER_SCREEN(BudgetScreen)

} // namespace app
