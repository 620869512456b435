/*
 * Draws a spending dashboard from purchase rows and a supplier lookup given to the constructor:
 * toggles, total, figure tiles, a monthly bar chart and the leading suppliers. Each control calls
 * a setter that stores the choice and then runs rebuild(), which asks figures() for new numbers
 * and replaces the whole page. The period, window and year setters also clear the selected month,
 * since the months on the chart may change with them. Nothing is fetched here, so a change of
 * setting is only a new calculation and redraw.
 */
#include "app/screens/purchasing/purchasing_dashboard_tab.h"

#include "app/core/widgets/tappable.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/screens/purchasing/purchasing_suppliers_tab.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/format.h"
#include "app/utils/format_purchasing.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/share_bar.h"
#include "platform/clock/clock.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Of the 150 pixels a bar column takes 118 for the bar, 4 for spacing and 14 for the month label.
// The 14 left over go to the stretch above the bar.
constexpr int kDashChartHeight = 150;
constexpr int kDashBarMax = 118;

// One bar of the monthly chart, drawn from the bottom.
class DashBar : public QWidget {
public:
    DashBar(double fraction, QColor colour, QWidget* parent)
        : QWidget(parent)
        , _fraction(fraction)
        , _colour(colour)
    {
        setFixedHeight(kDashBarMax);
        // paintEvent() takes 4 off the width, so a bar at this minimum is still 2 pixels wide.
        setMinimumWidth(6);
    }

protected:
    // The height is the clamped fraction of 118, so 0.5 gives 59 pixels and anything above 1 is
    // cut to a full bar. The width is the widget's less 4, at most 26, and centred: a widget 40
    // wide gets a bar of 26 starting at 7, one 20 wide a bar of 16 starting at 2. Since y grows
    // downwards, the top edge is height() - h.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal h = std::clamp(_fraction, 0.0, 1.0) * kDashBarMax;
        const qreal w = std::min<qreal>(width() - 4, 26);
        const QRectF r((width() - w) / 2, height() - h, w, h);
        p.setPen(Qt::NoPen);
        p.setBrush(_colour);
        p.drawRoundedRect(r, 3, 3);
    }

private:
    double _fraction;
    QColor _colour;
};

QWidget* dashMiniKpi(const QString& value, const QString& label, QWidget* parent)
{
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* v = purchasingText(value, 16, QFont::Bold, colmera::scheme().ink, inner);
    v->setObjectName(QStringLiteral("kpiValue"));
    v->setFitWidth(true);
    col->addWidget(v);
    col->addWidget(purchasingText(label, 11, QFont::Normal, colmera::scheme().mutedText, inner));
    AppCard::Options o;
    o.padding = QMargins(12, 12, 12, 12);
    return new AppCard(inner, o, parent);
}

// Labels are added in the order of the options, so the index that the control reports can be used
// directly on the caller's list. If no option has the selected key, the index stays -1.
platform::ui::SegmentedControl* dashToggle(
    const QList<SpendOption>& options, const QString& selected, QWidget* parent)
{
    QStringList labels;
    int current = -1;
    for (int i = 0; i < options.size(); ++i) {
        labels << app::tr(options.at(i).label);
        if (options.at(i).key == selected)
            current = i;
    }
    auto* seg = new platform::ui::SegmentedControl(labels, parent);
    seg->setCurrentIndex(current);
    return seg;
}

} // namespace

// The outer layout must exist before rebuild(), which adds the page to it.
PurchasingDashboardTab::PurchasingDashboardTab(
    Rows spendRows, SupplierLookup lookup, QString yearFilter, QWidget* parent)
    : QWidget(parent)
    , _rows(std::move(spendRows))
    , _lookup(std::move(lookup))
    , _year(std::move(yearFilter))
{
    setObjectName(QStringLiteral("dashboardTab"));
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// Nothing is cached: each call works from the current settings and today's local date, so a redraw
// after midnight can already cover a different range.
SpendFigures PurchasingDashboardTab::figures() const
{
    return spendFiguresOf(
        _rows, _lookup, _year, _period, _scope, _window, platform::clock().nowLocal().date());
}

void PurchasingDashboardTab::setPeriod(const QString& key)
{
    _period = key;
    _selectedMonth.reset();
    rebuild();
}

// Unlike the period and window setters, this keeps the selected month, so its sum can be compared
// between the two scopes. If that month has no bar in the new scope, the line under the chart
// reads 0.
void PurchasingDashboardTab::setScope(const QString& key)
{
    _scope = key;
    rebuild();
}

// Takes a number of months, or -1 for all of them, as the chips in rebuild() pass it.
void PurchasingDashboardTab::setWindow(int months)
{
    _window = months;
    _selectedMonth.reset();
    rebuild();
}

// A second tap on the same bar clears the selection. With nothing selected the comparison is false
// for any key, so the first tap selects.
void PurchasingDashboardTab::tapMonth(const QString& key)
{
    if (_selectedMonth == key)
        _selectedMonth.reset();
    else
        _selectedMonth = key;
    rebuild();
}

// The periods on offer depend on the year, so the current one may no longer be among them. In that
// case "year" is taken before the redraw; otherwise the toggle would have no matching segment
// while the figures still used the old key.
void PurchasingDashboardTab::setYearFilter(const QString& year)
{
    _year = year;
    bool offered = false;
    for (const SpendOption& o : spendPeriodOptions(year))
        offered = offered || o.key == _period;
    if (!offered)
        _period = QStringLiteral("year");
    _selectedMonth.reset();
    rebuild();
}

// Replaces the whole page, so the scroll position starts at the top again. The calls mostly come
// from controls inside the old page, which is why it is removed from the layout first and deleted
// only once the event loop runs.
void PurchasingDashboardTab::rebuild()
{
    if (_page) {
        _outer->removeWidget(_page);
        _page->deleteLater();
    }
    const colmera::Scheme& sc = colmera::scheme();
    // Worked out once per redraw, so total, tiles, chart and supplier list all rest on the same
    // numbers.
    const SpendFigures f = figures();
    const bool yearMode = _year != QLatin1String("All");
    const QString periodLabel = app::tr(spendPeriodLabel(_period, _year));
    QPointer<PurchasingDashboardTab> self(this);

    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(12);

    // 1. period
    const QList<SpendOption> periods = spendPeriodOptions(_year);
    auto* periodSeg = dashToggle(periods, _period, page);
    periodSeg->setObjectName(QStringLiteral("periodToggle"));
    // The lambda holds its own copy of the options that the toggle was built from, so the index is
    // read against the same list. The range check turns an index outside it into no action.
    connect(periodSeg, &platform::ui::SegmentedControl::activated, this, [self, periods](int i) {
        if (self && i >= 0 && i < periods.size())
            self->setPeriod(periods.at(i).key);
    });
    col->addWidget(periodSeg);

    // 2. scope
    const QList<SpendOption> scopes { { QStringLiteral("supplies"), QStringLiteral("Supplies") },
        { QStringLiteral("all"), QStringLiteral("All Spend") } };
    auto* scopeRow = new QHBoxLayout;
    auto* scopeSeg = dashToggle(scopes, _scope, page);
    scopeSeg->setObjectName(QStringLiteral("scopeToggle"));
    connect(scopeSeg, &platform::ui::SegmentedControl::activated, this, [self, scopes](int i) {
        if (self && i >= 0 && i < scopes.size())
            self->setScope(scopes.at(i).key);
    });
    scopeRow->addWidget(scopeSeg);
    scopeRow->addStretch();
    auto* note = purchasingText(
        app::tr(_scope == QLatin1String("supplies") ? QStringLiteral("Excludes rent & overhead")
                                                    : QStringLiteral("All categories")),
        11, QFont::Normal, sc.mutedText, page);
    scopeRow->addWidget(note);
    col->addLayout(scopeRow);

    // 3. total card
    {
        auto* inner = new QWidget;
        auto* v = new QVBoxLayout(inner);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        v->addWidget(
            purchasingText(app::tr(QStringLiteral("Total Spend")) + QStringLiteral(" · ") + periodLabel, 12,
                QFont::DemiBold, colmera::softWhite.current(), inner));
        auto* amount = purchasingText(purchasingMoney(f.total), 26, QFont::Bold, colmera::white, inner);
        amount->setObjectName(QStringLiteral("totalSpend"));
        v->addWidget(amount);
        // Without a change figure the line is left out. Zero counts as up and shows "▲ 0%". The
        // arrow carries the sign and the number is printed without it, so -12.6 becomes "▼ 13%".
        if (f.change) {
            const bool up = *f.change >= 0;
            auto* change = purchasingText((up ? QStringLiteral("▲ ") : QStringLiteral("▼ "))
                    + QString::number(std::fabs(roundHalfAway(*f.change)), 'f', 0) + QStringLiteral("% ")
                    + app::tr(QStringLiteral("vs last month")),
                12, QFont::DemiBold, up ? colmera::darkColors.success : colmera::darkColors.danger, inner);
            change->setObjectName(QStringLiteral("changeLine"));
            v->addWidget(change);
        }
        AppCard::Options o;
        o.color = colmera::deepGreen;
        o.borderColor = colmera::deepGreen;
        o.padding = QMargins(18, 16, 18, 16);
        col->addWidget(new AppCard(inner, o, page));
    }

    // 4. figure tiles
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    tiles->addWidget(
        dashMiniKpi(purchasingAmount(double(f.invoices)), app::tr(QStringLiteral("Invoices")), page), 1);
    tiles->addWidget(
        dashMiniKpi(purchasingAmount(f.suppliers), app::tr(QStringLiteral("Suppliers")), page), 1);
    tiles->addWidget(dashMiniKpi(purchasingCompactMoney(f.average),
                         app::tr(QStringLiteral("Avg Invoice")), page),
        1);
    col->addLayout(tiles);

    // 5. heading and window chips
    auto* head = new QHBoxLayout;
    head->addWidget(purchasingText(app::tr(QStringLiteral("Monthly Spend")), 15, QFont::Bold, sc.ink, page));
    head->addStretch();
    // The window chips are offered only while the year filter is "All"; with a single year chosen
    // the heading stands alone.
    if (!yearMode) {
        const QList<QPair<int, QString>> windows { { 6, QStringLiteral("6M") }, { 12, QStringLiteral("12M") },
            { 24, QStringLiteral("24M") }, { -1, QStringLiteral("All") } };
        for (const auto& [n, label] : windows) {
            // "6M" in English; the counted months in Arabic ("6 أشهر").
            auto* chip = new platform::ui::ChoiceChip(
                n > 0 && appIsArabic() ? fmtCount(n, QStringLiteral("months")) : app::tr(label), page);
            // Uses the untranslated label, so a chip is named "window_6M" whatever the language.
            chip->setObjectName(QStringLiteral("window_") + label);
            chip->setCheckable(true);
            chip->setChecked(_window == n);
            chip->setSelectedColor(colmera::fillUnderWhite(colmera::accent));
            // A plain copy, because lambdas could not capture structured bindings before C++20.
            const int months = n;
            connect(chip, &QAbstractButton::clicked, this, [self, months] {
                if (self)
                    self->setWindow(months);
            });
            head->addWidget(chip);
        }
    }
    col->addLayout(head);

    // 6. chart
    if (f.months.isEmpty()) {
        auto* none = centredMessage(app::tr(QStringLiteral("No spend in range")), page);
        // The message takes the chart's height, so the sections below keep about the same place
        // when a range is empty.
        none->setFixedHeight(kDashChartHeight);
        col->addWidget(none);
    } else {
        auto* chart = new QWidget;
        chart->setObjectName(QStringLiteral("spendChart"));
        chart->setFixedHeight(kDashChartHeight);
        auto* bars = new QHBoxLayout(chart);
        bars->setContentsMargins(0, 0, 0, 0);
        bars->setSpacing(2);
        const int count = int(f.months.size());
        for (const SpendMonth& m : f.months) {
            auto* cell = new QWidget;
            auto* cv = new QVBoxLayout(cell);
            cv->setContentsMargins(0, 0, 0, 0);
            cv->setSpacing(4);
            cv->addStretch();
            // Comparing the optional with the key is false when no month is selected, so no
            // separate test is needed.
            const bool chosen = _selectedMonth == m.key;
            QColor colour = colmera::accent;
            // Changes a local copy; the shared accent colour keeps its full opacity.
            colour.setAlphaF(0.8);
            // A scale of 0 would divide by zero, so the bars are then drawn empty. With a scale of
            // 600, a month of 300 gives 0.5 and a bar 59 pixels high.
            const double fraction = f.barScale > 0 ? m.sum / f.barScale : 0;
            cv->addWidget(new DashBar(fraction, chosen ? colmera::deepGreen : colour, cell));
            auto* label = purchasingText(spendBarLabel(m.key, count), 9, QFont::Normal, sc.mutedText, cell);
            label->setHAlign(Qt::AlignHCenter);
            label->setFixedHeight(14);
            cv->addWidget(label);
            const QString key = m.key;
            // The whole column takes the tap, label and empty space included, so a month with a
            // very low bar can still be chosen.
            auto* tap = new core::Tappable(cell, [self, key] {
                if (self)
                    self->tapMonth(key);
            });
            tap->setObjectName(QStringLiteral("bar_") + m.key);
            bars->addWidget(tap, 1);
        }
        AppCard::Options co;
        co.padding = QMargins(12, 12, 12, 8);
        col->addWidget(new AppCard(chart, co, page));
        if (_selectedMonth) {
            // Stays 0 when the selected month is not among those drawn, so the line is still
            // shown, with a zero amount.
            double sum = 0;
            for (const SpendMonth& m : f.months)
                if (m.key == *_selectedMonth)
                    sum = m.sum;
            auto* line = purchasingText(
                purchasingMonthLabel(*_selectedMonth) + QStringLiteral(": ") + withCurrency(purchasingAmount(sum)), 12,
                QFont::DemiBold, sc.ink, page);
            line->setObjectName(QStringLiteral("selectedMonthLine"));
            line->setHAlign(Qt::AlignHCenter);
            col->addWidget(line);
        }
    }

    // 7. highlight
    if (!f.top.empty()) {
        QString s = app::tr(QStringLiteral("Top 5 suppliers make up")) + QLatin1Char(' ')
            + QString::number(roundHalfAway(f.top5Share * 100), 'f', 0) + QStringLiteral("% ")
            + app::tr(QStringLiteral("of spend"));
        if (f.change)
            s += QStringLiteral(" · ") + (*f.change >= 0 ? QStringLiteral("▲") : QStringLiteral("▼"))
                + QLatin1Char(' ') + QString::number(std::fabs(roundHalfAway(*f.change)), 'f', 0)
                + QStringLiteral("% ") + app::tr(QStringLiteral("MoM"));
        auto* t = purchasingText(s, 12, QFont::DemiBold, sc.ink, page);
        t->setObjectName(QStringLiteral("highlight"));
        t->setWrap(true);
        AppCard::Options ho;
        ho.color = sc.accentTint;
        ho.borderColor = sc.accentTint;
        ho.padding = QMargins(12, 10, 12, 10);
        col->addWidget(new AppCard(t, ho, page));
    }

    // 8. top suppliers
    col->addWidget(
        purchasingText(app::tr(QStringLiteral("Top Suppliers")) + QStringLiteral(" · ") + periodLabel, 15,
            QFont::Bold, sc.ink, page));
    if (f.top.empty()) {
        auto* none = centredMessage(app::tr(QStringLiteral("No supplier spend in this period")), page);
        none->setFixedHeight(80);
        col->addWidget(none);
    }
    const bool arabic = app::isArabic();
    int rank = 0;
    // Ranks follow the order in which the figures list the suppliers; nothing is sorted here.
    for (const Json& s : f.top) {
        ++rank;
        auto* inner = new QWidget;
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        h->addWidget(purchasingText(QString::number(rank), 14, QFont::Bold, invInk(colmera::accent), inner));
        auto* mid = new QVBoxLayout;
        mid->setSpacing(4);
        auto* nameRow = new QHBoxLayout;
        auto* name = purchasingText(supplierDisplayName(s, arabic), 13, QFont::Bold, sc.ink, inner);
        name->setObjectName(QStringLiteral("topSupplierName"));
        name->setMaxLines(1);
        nameRow->addWidget(name, 1);
        const QString category = rowText(s, "category");
        // The category is shown only when it is set and is not "food_beverage", so suppliers of
        // that category carry no tag.
        if (!category.isEmpty() && category != QLatin1String("food_beverage"))
            nameRow->addWidget(purchasingText(category, 10, QFont::DemiBold, sc.mutedText, inner));
        mid->addLayout(nameRow);
        // Measured against the same total as the card above: 250 out of 1000 gives 0.25 and reads
        // "25%". A total of 0 or less gives a share of 0 instead of a division. The text is
        // clamped to between 0% and 100%, while the bar receives the raw share.
        const double share = f.total > 0 ? rowNumber(s, "total_spend") / f.total : 0;
        auto* shareRow = new QHBoxLayout;
        shareRow->addWidget(new ShareBar(share, inner), 1);
        shareRow->addWidget(purchasingText(
            QString::number(roundHalfAway(std::clamp(share, 0.0, 1.0) * 100), 'f', 0) + QLatin1Char('%'), 10,
            QFont::DemiBold, sc.secondaryText, inner));
        mid->addLayout(shareRow);
        h->addLayout(mid, 1);
        auto* end = new QVBoxLayout;
        end->setSpacing(2);
        auto* amount = purchasingText(purchasingMoney(rowNumber(s, "total_spend")), 13, QFont::Bold, sc.ink, inner);
        amount->setHAlign(Qt::AlignTrailing);
        end->addWidget(amount);
        auto* count
            = purchasingText(rowText(s, "invoice_count") + QLatin1Char(' ') + app::tr(QStringLiteral("inv")), 10,
                QFont::Normal, sc.mutedText, inner);
        count->setHAlign(Qt::AlignTrailing);
        end->addWidget(count);
        h->addLayout(end);
        h->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, sc.mutedText, 16, inner));
        AppCard::Options o;
        o.padding = QMargins(12, 10, 12, 10);
        // s refers to an element of f, which ends with this method, while the tap comes later; the
        // callback therefore needs its own copy. It has no Qt context object either, so it checks
        // the guarded pointer before opening the products.
        const Json summary = s;
        o.onTap = [self, summary, arabic] {
            if (self)
                showSupplierProducts(self, summary, arabic);
        };
        auto* card = new AppCard(inner, o, page);
        card->setObjectName(QStringLiteral("topSupplier"));
        col->addWidget(card);
    }
    col->addStretch();
    // _page holds the scroll wrapper and not the inner page, because the wrapper is what the next
    // rebuild() must take out of the layout and delete.
    _page = purchasingScroll(page, this);
    _outer->addWidget(_page);
}

} // namespace app
