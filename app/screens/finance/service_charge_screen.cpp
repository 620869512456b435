/*
 * Works out a month's service-charge pool per branch from its sales and shows it with the staff
 * and management shares. A load turns the month text into a half-open date range, reads the
 * branches and sales together, stores both and rebuilds the body. The free functions hold the
 * arithmetic without touching a widget, and the rebuild calls them afresh on the stored rows, so
 * no total is kept between redraws. Picking a day changes the month text and starts the next load,
 * which redraws the bar and chip as well.
 */
#include "app/screens/finance/service_charge_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/date_helpers.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"

#include <QDate>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// The branches and every sale from `from` up to (not including) `to`, page by page.
struct ServiceChargeRead {
    // Returned as one value, so the screen takes both row sets or, when either read throws,
    // neither.
    Rows branches, sales;
};

// Both bounds are taken by value: the coroutine suspends at each read, and references to the
// caller's strings might not outlive that.
QCoro::Task<ServiceChargeRead> readServiceCharge(QString from, QString to)
{
    Rows branches = co_await RefData::branches();
    auto q = platform::backend::BackendClient::instance().from(QStringLiteral("sales"));
    // The upper bound is exclusive, so a sale dated on the first of the next month belongs to that
    // month only.
    q.select(QStringLiteral("amount, branch_id, service"))
        .gte(QStringLiteral("date"), from)
        .lt(QStringLiteral("date"), to);
    Rows rows = co_await readAllPages(std::move(q));
    co_return ServiceChargeRead { std::move(branches), std::move(rows) };
}

} // namespace

// --- rules

std::pair<QString, QString> serviceChargeRange(const QString& month)
{
    // Expects "yyyy-MM". A missing part reads as 0 through value() and toInt() rather than
    // failing, so callers must pass well-formed text.
    const QStringList parts = month.split(QLatin1Char('-'));
    const int year = parts.value(0).toInt();
    const int m = parts.value(1).toInt();
    // December rolls over into the next year: "2025-12" ends at "2026-01-01", while "2025-03" ends
    // at "2025-04-01". The month is padded to two digits to keep the yyyy-MM-dd form.
    const QString end = m >= 12 ? QString::number(year + 1) + QStringLiteral("-01-01")
                                : QStringLiteral("%1-%2-01").arg(year).arg(m + 1, 2, 10, QLatin1Char('0'));
    return { month + QStringLiteral("-01"), end };
}

QMap<QString, double> serviceChargeByBranch(const Rows& sales)
{
    QMap<QString, double> out;
    for (const Json& row : sales) {
        // Sales are grouped by the raw id text. A key that matches no listed branch still counts
        // in the total, though no card shows it.
        const QString key = rowText(row, "branch_id");
        double value = rowNumber(row, "service");
        // A zero or negative reported figure counts as not reported. With an amount of 200, a
        // service of 30 gives 30, while a service of 0 gives 200 * 0.12 = 24.
        if (!(moneySign(value) > 0))
            value = rowNumber(row, "amount") * kServiceRate;
        // out.value(key) is 0 for a branch seen for the first time, so no entry has to be prepared
        // beforehand.
        out[key] = MoneySum().add(out.value(key)).add(value).value();
    }
    return out;
}

double serviceChargeTotal(const QMap<QString, double>& pools)
{
    MoneySum sum;
    for (double v : pools)
        sum += v;
    return sum.value();
}

double serviceChargeBarFraction(double pool, const QMap<QString, double>& pools)
{
    // Must come first: max_element on an empty map returns the end iterator, which can't be
    // dereferenced.
    if (pools.isEmpty())
        return 0;
    const double largest = *std::max_element(pools.cbegin(), pools.cend());
    // Rules out dividing by zero, and a negative largest pool, which would turn the ratios upside
    // down.
    if (moneySign(largest) <= 0)
        return 0;
    // With pools of 300 and 120 the fractions are 1 and 0.4. A negative pool beside a positive one
    // is clamped to 0.
    return std::clamp(pool / largest, 0.0, 1.0);
}

QString serviceChargeSplitLine(double pool)
{
    // Management gets one minus the staff share, so the two parts make up the whole pool before
    // formatting: 100 splits into 85 and 15.
    return app::trFor(u"ServiceChargeScreen", QStringLiteral("Staff")) + QStringLiteral(": ")
        + withCurrency(fmtNum(pool * kServiceStaffShare), QLatin1Char(' ')) + QStringLiteral(" · ")
        + app::tr(QStringLiteral("Mgmt")) + QStringLiteral(": ")
        + withCurrency(fmtNum(pool * (1 - kServiceStaffShare)), QLatin1Char(' '));
}

// --- the screen

ServiceChargeScreen::ServiceChargeScreen(QWidget* parent)
    : QWidget(parent)
    , _currentMonth(cairoBusinessMonth())
{
    setObjectName(QStringLiteral("ServiceChargeScreen"));
    _col = screenColumn(this);
    QPointer<ServiceChargeScreen> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    // _loading starts out true, so this first build shows the loading widget and never reaches the
    // empty row sets.
    rebuild();
    _load();
}

QCoro::Task<LoadOutcome> ServiceChargeScreen::_load()
{
    // The flag must be set before the rebuild, which reads it to choose between the loading widget
    // and the figures.
    _loading = true;
    rebuild();
    // The range is fixed here and copied into the read, so a later change of _currentMonth can't
    // alter a read already under way.
    const auto [from, to] = serviceChargeRange(_currentMonth);
    return _loads.run(
        this, [from, to] { return readServiceCharge(from, to); },
        [](ServiceChargeScreen& s, ServiceChargeRead read) {
            s._branches = std::move(read.branches);
            s._sales = std::move(read.sales);
            settleLoad(&s, s._loading, &ServiceChargeScreen::rebuild);
        },
        [](ServiceChargeScreen& s, const std::exception_ptr& e) {
            settleLoad(&s, s._loading, &ServiceChargeScreen::rebuild,
                failureLine(QStringLiteral("Could not load service charge: "), cashErrorText(e)));
        });
}

void ServiceChargeScreen::_setMonth(QDate day)
{
    // Only year and month are kept: 17 March 2025 becomes "2025-03". The zero padding matters
    // because serviceChargeRange appends "-01" to this text to form a date.
    _currentMonth = QStringLiteral("%1-%2").arg(day.year()).arg(day.month(), 2, 10, QLatin1Char('0'));
    _load();
}

void ServiceChargeScreen::_pickMonth()
{
    // The last month that can be chosen is the current one: nothing later has sales.
    const QDate today = platform::clock().nowLocal().date();
    platform::ui::DatePickerDialog dialog(this, today, QDate(2024, 1, 1), today,
        app::tr(QStringLiteral("Month")), app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
    // Any day stands for its month. Cancelling leaves the month and the rows as they were, and
    // nothing is read.
    if (dialog.exec() == QDialog::Accepted)
        _setMonth(dialog.date());
}

void ServiceChargeScreen::rebuild()
{
    // deleteLater rather than delete, because a click on the month chip can lead through
    // _pickMonth, _setMonth and _load back to here, while the chip inside the old body is still
    // emitting its signal.
    if (_body) {
        _col->removeWidget(_body);
        _body->deleteLater();
    }
    if (_bar) {
        _col->removeWidget(_bar);
        _bar->deleteLater();
    }
    auto* bar = new AppTopBar(app::tr(QStringLiteral("Service Charge")), _currentMonth, nullptr, this);
    _bar = bar;
    // Index 0 keeps the bar on top; the body is then appended below it and takes the remaining
    // height.
    _col->insertWidget(0, bar);
    const auto& s = colmera::scheme();
    _body = new QWidget(this);
    auto* col = new QVBoxLayout(_body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _col->addWidget(_body, 1);

    QWidget* header = cashPanel(QStringLiteral("serviceHeader"), s.surface, 0, _body);
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(16, 10, 16, 10);
    QPushButton* chip = cashPickerChip(platform::ui::Glyph::Calendar, _currentMonth, header);
    chip->setObjectName(QStringLiteral("monthChip"));
    QPointer<ServiceChargeScreen> self(this);
    connect(chip, &QPushButton::clicked, this, [self] {
        if (self)
            self->_pickMonth();
    });
    hh->addWidget(chip, 1);
    hh->addWidget(revenueText(app::tr(QStringLiteral("Rate")) + QStringLiteral(": ") + revenueWhole(kServiceRate * 100) + QLatin1Char('%'),
                      13, QFont::DemiBold, s.secondaryText, header),
        0, Qt::AlignVCenter);
    col->addWidget(header);

    // The header is already in place at this point, so the month can still be changed during a
    // load.
    if (_loading) {
        col->addWidget(new LoadingWidget({}, _body), 1);
        return;
    }
    const QMap<QString, double> pools = _calcByBranch();
    const double total = serviceChargeTotal(pools);
    QVBoxLayout* v = nullptr;
    QScrollArea* scroll = plainScrollPage(_body, QMargins(16, 14, 16, 20), 10, &v);
    QWidget* page = v->parentWidget();

    QWidget* totalCard = cashPanel(QStringLiteral("serviceTotal"), colmera::deepGreen, 14, page);
    auto* tv = new QVBoxLayout(totalCard);
    tv->setContentsMargins(18, 16, 18, 16);
    tv->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->addWidget(revenueText(app::tr(QStringLiteral("Total Service Charge")), 14, QFont::DemiBold,
                       colmera::greenOnDark, totalCard),
        1);
    auto* totalText = revenueText(cashWholeMoney(total), 22, QFont::Bold, colmera::white, totalCard);
    totalText->setObjectName(QStringLiteral("totalPool"));
    top->addWidget(totalText);
    tv->addLayout(top);
    auto* split = new QHBoxLayout;
    auto figure = [&](const QString& value, const QString& label, const QString& name) {
        auto* cell = new QVBoxLayout;
        auto* val = revenueText(value, 17, QFont::Bold, colmera::white, totalCard);
        val->setObjectName(name);
        cell->addWidget(val);
        cell->addWidget(revenueText(label, 11, QFont::Normal, colmera::greenOnDark, totalCard));
        split->addLayout(cell, 1);
    };
    // The percentages in these two labels are fixed text while the amounts follow
    // kServiceStaffShare, so a change of the constant needs new labels too. A total of 1000 gives
    // 850 and 150.
    figure(cashWholeMoney(total * kServiceStaffShare), app::tr(QStringLiteral("Staff Share (85%)")),
        QStringLiteral("staffShare"));
    figure(cashWholeMoney(total * (1 - kServiceStaffShare)), app::tr(QStringLiteral("Management (15%)")),
        QStringLiteral("managementShare"));
    tv->addLayout(split);
    v->addWidget(totalCard);

    v->addWidget(revenueText(app::tr(QStringLiteral("BY BRANCH")), 12, QFont::Bold, s.mutedText, page));
    // The cards follow the branch list and not the pools, so a branch without sales still appears,
    // with a pool of 0.
    for (const Json& b : _branches) {
        const QString id = rowText(b, "id");
        const double pool = pools.value(id, 0);
        auto* card = new QWidget(page);
        card->setObjectName(QStringLiteral("branchPool_") + id);
        card->setAttribute(Qt::WA_StyledBackground, true);
        paintBox(card, s.surface, s.line, 12);
        auto* cv = new QVBoxLayout(card);
        cv->setContentsMargins(14, 12, 14, 12);
        cv->setSpacing(6);
        auto* row = new QHBoxLayout;
        row->addWidget(revenueText(rowText(b, "name"), 14, QFont::Bold, s.ink, card), 1);
        auto* poolText = revenueText(cashWholeMoney(pool), 14, QFont::Bold, s.accent, card);
        poolText->setObjectName(QStringLiteral("branchPool"));
        row->addWidget(poolText);
        cv->addLayout(row);
        // The fraction is passed as whole thousandths: 0.4 becomes 400. Rounding avoids losing a
        // step to truncation.
        auto* barW = cashProgressTrack(int(std::lround(serviceChargeBarFraction(pool, pools) * 1000)), 6,
            s.raised, s.accent, card);
        barW->setObjectName(QStringLiteral("poolBar"));
        cv->addWidget(barW);
        auto* splitLine = revenueText(serviceChargeSplitLine(pool), 11, QFont::Normal, s.mutedText, card);
        splitLine->setObjectName(QStringLiteral("splitLine"));
        cv->addWidget(splitLine);
        v->addWidget(card);
    }
    v->addStretch();
    col->addWidget(scroll, 1);
}

QUILLORA_REGISTER_SCREEN(ServiceChargeScreen)

} // namespace app
