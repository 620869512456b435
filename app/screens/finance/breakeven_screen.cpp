/*
 * Works out how much revenue the current business month needs to cover its fixed costs and shows
 * where the month stands. Each load reads revenue, payroll and the tenant's settings one after
 * another, stores three numbers on the screen and has the body rebuilt. The derived figures are
 * not stored: rebuild computes them anew through breakevenFigures, which needs no widget. A failed
 * load leaves the stored numbers as they were and reports the error.
 */
#include "app/screens/finance/breakeven_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/sales_repo.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/accounting/accounting_kit.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format_finance.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QDate>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace app {

namespace {

// The month's revenue and the tenant's breakeven settings: its variable share of costs
// and its fixed costs (the override, else the month's net payroll). A tenant without a
// settings row has the defaults.
struct BreakevenRead {
    double revenue = 0;
    double variablePct = kBreakevenDefaultVariablePct;
    double fixedCosts = 0;
};

// Nothing is caught here: an error thrown by any of the three reads ends the whole load, so the
// screen is never given revenue from one attempt and costs from another.
QCoro::Task<BreakevenRead> readBreakeven()
{
    // The month is taken once and used for both the revenue range and the payroll filter, so the
    // two cannot fall in different months when a load runs across a month's end.
    const QString month = cairoBusinessMonth();
    const auto [first, last] = breakevenMonthRange(month);
    const double revenue = co_await SalesRepo::revenueBetween(first, last);
    auto payroll = platform::backend::BackendClient::instance().from(QStringLiteral("payroll"));
    payroll.select(QStringLiteral("id, net_pay"))
        .eq(QStringLiteral("tenant_id"), AppState::tenantId())
        .eq(QStringLiteral("month"), month);
    const Rows payRows = co_await readAllPages(payroll);
    const double payrollNet = financeStrictSum(payRows, "net_pay");
    auto config = platform::backend::BackendClient::instance().from(QStringLiteral("breakeven_config"));
    // A tenant may have no settings row yet: the defaults stand then, so the read
    // asks for at most one row rather than exactly one.
    config.select(QStringLiteral("variable_cost_pct, fixed_costs_override"))
        .eq(QStringLiteral("tenant_id"), AppState::tenantId())
        .limit(1);
    const Json rows = co_await config.execute();
    // An answer that is empty or not an array becomes a null value, which the object test below
    // skips, leaving the defaults in place.
    const Json settings = rows.is_array() && !rows.empty() ? rows.front() : Json();
    BreakevenRead read;
    read.revenue = revenue;
    std::optional<double> override;
    if (settings.is_object()) {
        // A settings row may exist with either column null; that column then counts as not set,
        // independently of the other.
        if (!rowField(settings, "variable_cost_pct").is_null())
            read.variablePct = financeStrictNumber(settings, "variable_cost_pct");
        if (!rowField(settings, "fixed_costs_override").is_null())
            override = financeStrictNumber(settings, "fixed_costs_override");
    }
    // The test is for presence, not for a value above zero, so an override of 0 is honoured and
    // does not fall back to payroll.
    read.fixedCosts = override ? *override : payrollNet;
    co_return read;
}

} // namespace

// --- rules

BreakevenFigures breakevenFigures(double revenue, double fixedCosts, double variablePct)
{
    // With fixed costs of 65,000 and a variable share of 35, the ratio is 0.65 and the point
    // 100,000; revenue of 50,000 then gives a difference of -50,000 and a progress of 0.5. At a
    // variable share of 100 or more there is no positive ratio to divide by, so the point is 0,
    // the difference equals the revenue and the progress stays 0.
    BreakevenFigures f;
    f.contributionRatio = (100 - variablePct) / 100;
    f.point = f.contributionRatio > 0 ? fixedCosts / f.contributionRatio : 0;
    f.difference = moneyMinus(revenue, f.point);
    // The clamp is for the bar: 150,000 against a point of 100,000 gives 1, and negative revenue
    // gives 0. The difference still carries the full distance.
    f.progress = f.point > 0 ? std::clamp(revenue / f.point, 0.0, 1.0) : 0;
    return f;
}

QString breakevenStatusLine(double difference)
{
    // Exactly at the point counts as above. Below it the minus sign is dropped, since the words
    // already tell the direction.
    if (moneySign(difference) >= 0)
        return fmtFinanceWhole(difference) + QLatin1Char(' ') + app::tr(QStringLiteral("above breakeven ✓"));
    return fmtFinanceWhole(std::fabs(difference)) + QLatin1Char(' ') + app::tr(QStringLiteral("below breakeven"));
}

std::pair<QString, QString> breakevenMonthRange(const QString& month)
{
    // Stepping to the next month and back one day finds the month's length without a table:
    // "2024-02" gives 2024-02-01, then 2024-03-01, then 2024-02-29. Text that is not a month gives
    // an invalid date and so two empty strings.
    const QDate first = QDate::fromString(month + QStringLiteral("-01"), Qt::ISODate);
    const QDate last = first.addMonths(1).addDays(-1);
    return { first.toString(Qt::ISODate), last.toString(Qt::ISODate) };
}

// --- the screen

BreakevenScreen::BreakevenScreen(QWidget* parent)
    : QWidget(parent)
{
    _col = acctScreenFrame(this, QStringLiteral("BreakevenScreen"), QStringLiteral("Breakeven Analysis"),
        QStringLiteral("This month"), [this] { _load(); });
    rebuild();
    _load();
}

QCoro::Task<LoadOutcome> BreakevenScreen::_load()
{
    // The flag is set before the rebuild so that the body shows the loading state while the read
    // runs. Both callbacks finish through settleLoad; the first stores the new numbers before that
    // call, because the redraw reads them.
    _loading = true;
    rebuild();
    return _loads.run(
        this, readBreakeven,
        [](BreakevenScreen& s, BreakevenRead read) {
            s._revenue = read.revenue;
            s._variablePct = read.variablePct;
            s._fixedCosts = read.fixedCosts;
            settleLoad(&s, s._loading, &BreakevenScreen::rebuild);
        },
        [](BreakevenScreen& s, const std::exception_ptr& e) {
            settleLoad(&s, s._loading, &BreakevenScreen::rebuild,
                failureLine(QStringLiteral("Could not load breakeven data: "), cashErrorText(e)));
        });
}

QWidget* BreakevenScreen::_row(
    const QString& label, const QString& value, const QColor& color, QWidget* parent)
{
    const auto& s = colmera::scheme();
    // The counter is shared by all screens and never reset, so each card gets an object name of
    // its own, even across rebuilds. The value's name uses the untranslated label, which keeps it
    // the same in every language.
    static int serial = 0;
    QWidget* card = revenueBox(parent, QStringLiteral("breakevenRow%1").arg(++serial), s.surface, s.line, 12);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(16, 14, 16, 14);
    h->addWidget(revenueText(app::tr(label), 14, QFont::DemiBold, s.ink, card), 1);
    auto* v = revenueText(value, 15, QFont::Bold, color, card);
    v->setObjectName(QStringLiteral("value_") + label);
    h->addWidget(v);
    return card;
}

void BreakevenScreen::rebuild()
{
    // While loading there is no column to fill, so the figures are not drawn until a load has
    // settled.
    QVBoxLayout* col = replaceBody(_col, _body, this, _loading);
    if (!col)
        return;
    const BreakevenFigures f = breakevenFigures(_revenue, _fixedCosts, _variablePct);
    // The same sign rule as in breakevenStatusLine, so the bar's colour and the wording cannot
    // disagree.
    const QColor state = moneySign(f.difference) >= 0 ? colmera::success : colmera::danger;
    const AcctPage list = acctScrollPage(_body);
    QWidget* page = list.page;
    QVBoxLayout* v = list.v;
    v->setContentsMargins(16, 14, 16, 20);
    v->setSpacing(10);

    QWidget* hero
        = revenueBox(page, QStringLiteral("breakevenHero"), colmera::deepGreen, colmera::deepGreen, 16);
    auto* hv = new QVBoxLayout(hero);
    hv->setContentsMargins(20, 18, 20, 18);
    hv->setSpacing(10);
    hv->addWidget(
        revenueText(app::tr(QStringLiteral("BREAKEVEN POINT")), 12, QFont::Bold, colmera::greenOnDark, hero));
    auto* point = revenueText(fmtFinanceWhole(f.point), 28, QFont::Bold, colmera::white, hero);
    point->setObjectName(QStringLiteral("breakevenPoint"));
    hv->addWidget(point);
    // The track takes whole thousandths: a progress of 0.5 becomes 500.
    auto* bar = cashProgressTrack(
        int(std::lround(f.progress * 1000)), 8, colmera::withOpacity(colmera::white, 40 / 255.0), state, hero);
    bar->setObjectName(QStringLiteral("breakevenBar"));
    hv->addWidget(bar);
    // The line sits on the dark green box, so it takes tones meant for a dark ground and not the
    // bar's own colour.
    QColor lineColor = state == colmera::success ? colmera::greenOnDark : colmera::darkColors.danger;
    auto* status = revenueText(breakevenStatusLine(f.difference), 14, QFont::DemiBold, lineColor, hero);
    status->setObjectName(QStringLiteral("breakevenStatus"));
    hv->addWidget(status);
    v->addWidget(hero);

    v->addWidget(_row(QStringLiteral("Current Revenue"), fmtFinanceWhole(_revenue), colmera::success, page));
    v->addWidget(
        _row(QStringLiteral("Fixed Costs (Payroll)"), fmtFinanceWhole(_fixedCosts), colmera::danger, page));
    // This percentage and the contribution margin below are rounded separately, so the two shown
    // numbers need not add up to 100.
    v->addWidget(_row(QStringLiteral("Variable Cost %"),
        QString::number(roundHalfAway(_variablePct), 'f', 0) + QLatin1Char('%'), colmera::warning, page));
    v->addWidget(_row(QStringLiteral("Contribution Margin"),
        QString::number(roundHalfAway(f.contributionRatio * 100), 'f', 0) + QLatin1Char('%'),
        colmera::success, page));
    v->addWidget(_row(QStringLiteral("Breakeven Point"), fmtFinanceWhole(f.point), colmera::info, page));
    v->addStretch();
    list.scroll->setWidget(page);
    col->addWidget(list.scroll, 1);
}

QUILLORA_REGISTER_SCREEN(BreakevenScreen)

} // namespace app
