/*
 * Shows a tenant's sales in three tabs: a year overview, a branch ranking and one card per recent
 * day. The screen's load reads monthly and daily rows, stores them together and rebuilds the
 * pages; free functions turn those rows into totals, ranks and text, and the widget code lays the
 * results out. Changing the year filters the monthly rows already in memory and replaces only the
 * first two pages. A day card makes its own backend reads when it is first opened and keeps the
 * outcome for as long as it lives. Coroutines reach their widget through a QPointer checked after
 * each wait, and the screen also compares a generation number so that an older load cannot
 * overwrite a newer one.
 */
#include "app/screens/operations/sales_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/finance_reads.h"
#include "app/data/sales_repo.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/theme/colmera_type.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/share_bar.h"
#include "app/widgets/underline_tabs.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/mirror.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spinner.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMap>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace app {

namespace {

// The last entry of the year picker, and the floor that keeps salesYearChoices from returning an
// empty list.
constexpr int kSalesFirstYear = 2020;

// A whole number read from a row: the value with any fraction dropped.
qint64 salesWhole(const Json& row, std::string_view column)
{
    // A cell that gives no whole number counts as 0, so one bad value does not spoil a sum.
    return wholeNumber(rowNumber(row, column)).value_or(0);
}

// The month number of a key (1..12), or 0 when the key has no such month.
int salesMonthOf(const QString& key)
{
    // The month is the part after the first dash: "2024-03" gives 3, and so does "2024-03-15",
    // while "2024" has a single part and gives 0.
    const QStringList parts = key.split(QLatin1Char('-'));
    if (parts.size() < 2)
        return 0;
    bool ok = false;
    const int m = parts.at(1).toInt(&ok);
    // Callers build a QDate from the result and take 0 as the sign to show the raw key instead, so
    // "2024-13" has to give 0 and not 13.
    return ok && m >= 1 && m <= 12 ? m : 0;
}

// The grouping key of both salesBranchTotals and salesBranchRanking. They must use the same rule,
// because the ranking finds a branch's brand by comparing these keys. Rows with a null name all
// fall into one "?" group.
QString salesBranchKey(const Json& row)
{
    const Json& name = rowField(row, "branch_name");
    return name.is_null() ? QStringLiteral("?") : toText(name);
}

// One backend read of the day's breakdown, in pages up to `limit` rows; a failure counts
// as no rows.
QCoro::Task<Rows> salesDayRows(QString table, QString columns, QString dateColumn, QString day, int limit,
    std::optional<QString> tenantId)
{
    // The parameters are taken by value so that they live in the coroutine's frame during the
    // wait. Swallowing the failure here lets fetchDayBreakdown go on with its remaining reads.
    try {
        co_return co_await SalesRepo::dayRows(std::move(table), std::move(columns), std::move(dateColumn),
            std::move(day), QStringLiteral("tenant_id"), std::move(tenantId), limit);
    } catch (...) {
        co_return Rows {};
    }
}

// The point-of-sale comps of the day; any failure or a late answer counts as none.
QCoro::Task<PosComps> salesDayComps(QString day, int timeoutMs)
{
    try {
        Json body = Json::object();
        body["date"] = day.toStdString();
        const Json answer = co_await platform::backend::BackendClient::instance().invoke(
            QStringLiteral("apex-shift-delivery"), std::move(body), timeoutMs);
        co_return posCompsOf(answer);
    } catch (...) {
        co_return PosComps {};
    }
}

// The scroll area takes ownership of the page through setWidget, and the resizable flag makes the
// page follow the width of the viewport.
QWidget* salesScrollPage(QWidget* page, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

platform::ui::TextBlock* salesText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

// The end of a line: an amount over its gross.
QVBoxLayout* salesAmountOverGross(double amount, double gross, int weight, QWidget* parent)
{
    // The layout has no parent until the caller adds it to another one, but its labels are given
    // `parent` at once, so `parent` must be the widget the layout ends up on.
    auto* end = new QVBoxLayout;
    end->setSpacing(2);
    auto* top = salesText(salesMoney(amount), 14, weight, colmera::scheme().ink, parent);
    top->setHAlign(Qt::AlignRight);
    end->addWidget(top);
    auto* under = salesText(salesMoney(gross) + app::tr(QStringLiteral(" gross")), 11, QFont::Normal,
        colmera::scheme().mutedText, parent);
    under->setHAlign(Qt::AlignRight);
    end->addWidget(under);
    return end;
}

// A figure tile: label, value and note under each other.
QWidget* salesKpi(
    const QString& label, const QString& value, const QString& note, const QColor& color, QWidget* parent)
{
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    TextStyle labelStyle = TextStyle::of(10, QFont::Bold, colmera::scheme().mutedText);
    labelStyle.letterSpacing = 1.2;
    col->addWidget(styledText(label.toUpper(), labelStyle, inner));
    // The two green tones mean "nothing to warn about" and are drawn in the ink colour; any other
    // colour, such as the danger colour for a falling net sale, is kept for the value.
    const bool green = color == colmera::success || color == colmera::deepGreen;
    auto* v = styledText(value, ColmeraType::numeral(green ? colmera::scheme().ink : color, 17), inner);
    v->setObjectName(QStringLiteral("kpiValue"));
    v->setFitWidth(true);
    col->addWidget(v);
    auto* n = salesText(note, 11, QFont::Normal, colmera::scheme().mutedText, inner);
    n->setObjectName(QStringLiteral("kpiNote"));
    n->setWrap(true);
    col->addWidget(n);
    AppCard::Options o;
    o.padding = QMargins(14, 14, 14, 14);
    return new AppCard(inner, o, parent);
}

// The month chart: one bar per month, oldest at the start; the newest in the accent
// colour with its net above it.
class SalesMonthChart : public QWidget {
public:
    SalesMonthChart(QList<SalesMonth> oldestFirst, double top, QWidget* parent)
        : QWidget(parent)
        , _months(std::move(oldestFirst))
        , _top(top)
    {
        setObjectName(QStringLiteral("monthChart"));
        setFixedHeight(180);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Positions are worked out from left to right and each rectangle then goes through this
        // one mirror, so a bar, its label and its figure stay lined up whichever way the layout
        // runs.
        const platform::ui::Mirror mirror = platform::ui::Mirror::of(this);
        const int n = int(_months.size());
        // The lower bound of 1 avoids a division by zero when there are no months.
        const qreal slot = qreal(width()) / std::max(1, n);
        // With 12 months on 600 pixels a slot is 50 wide, and 60% of it, 30, is capped at 28; on
        // 360 pixels the slot is 30 and the bar 18.
        const qreal barWidth = std::min<qreal>(28, slot * 0.6);
        // The 22 pixels under the baseline hold the month labels. At the fixed height of 180 the
        // baseline is at 158, so a full bar of 140 starts at 18, which is just the room the figure
        // above it needs. Changing one of these numbers means checking the others.
        const qreal base = height() - 22;
        QFont small = font();
        small.setPointSizeF(9);
        p.setFont(small);
        for (int i = 0; i < n; ++i) {
            const SalesMonth& m = _months.at(i);
            const bool newest = i == n - 1;
            // Bars are scaled against the top month: with a top of 200000, a month of 50000 gets
            // 35 of the 140 pixels. A top of zero or less gives flat bars instead of a division by
            // zero.
            const qreal h = _top > 0 ? m.netSale / _top * 140 : 0;
            const qreal cx = slot * i + slot / 2;
            const QRectF bar = mirror.rect(QRectF(cx - barWidth / 2, base - h, barWidth, h));
            p.setPen(Qt::NoPen);
            p.setBrush(newest ? colmera::accent : colmera::withOpacity(colmera::scheme().green, 0.6));
            p.drawRoundedRect(bar, 4, 4);
            p.setPen(colmera::scheme().mutedText);
            const QRectF label = mirror.rect(QRectF(cx - slot / 2, base + 4, slot, 16));
            p.drawText(label, Qt::AlignHCenter | Qt::AlignTop, salesMonthShort(m.monthKey));
            if (newest) {
                p.setPen(colmera::accentInk());
                const QRectF figure = mirror.rect(QRectF(cx - slot, base - h - 18, slot * 2, 16));
                p.drawText(figure, Qt::AlignHCenter | Qt::AlignBottom, salesMoney(m.netSale));
            }
        }
    }

private:
    QList<SalesMonth> _months;
    // The net sale that maps to the full bar height; the overview passes the highest month's.
    double _top;
};

QWidget* salesBreakdownView(const DayBreakdown& b, QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("breakdownView"));
    auto* col = new QVBoxLayout(view);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    for (const SalesBreakdownLine& line : salesBreakdownLines(b)) {
        // A line without an amount is a section title. The test is on the optional and not on the
        // number, so an amount of 0 is still drawn as a normal row.
        if (!line.amount) {
            col->addSpacing(8);
            col->addWidget(salesText(line.label, 12, QFont::Bold, colmera::scheme().accent, view));
            continue;
        }
        auto* row = new QHBoxLayout;
        row->addWidget(salesText(line.label, 12, QFont::Normal, colmera::scheme().ink, view), 1);
        auto* amount = salesText(salesMoney(*line.amount), 12, QFont::DemiBold, colmera::scheme().ink, view);
        amount->setHAlign(Qt::AlignRight);
        row->addWidget(amount);
        col->addLayout(row);
    }
    // This is the same test that salesBreakdownLines uses for its delivery section, so the note
    // and the section it explains appear together or not at all.
    if (salesBreakdownHasDelivery(b)) {
        TextStyle noteStyle = TextStyle::of(11, QFont::Normal, colmera::scheme().mutedText);
        auto* note = styledText(
            app::tr(QStringLiteral("(already included in Payments C.L above)")), noteStyle, view);
        QFont f = note->font();
        f.setItalic(true);
        note->setTextFont(f);
        note->setWrap(true);
        note->setObjectName(QStringLiteral("deliveryNote"));
        col->addWidget(note);
    }
    return view;
}

} // namespace

// --- rules

QString salesMoney(double value)
{
    return fmtEgp(value);
}

QString salesFmt(double value)
{
    return fmtNum(value);
}

QString salesFmtDec(double value)
{
    return fmtNum(value, 2);
}

QStringList salesYearChoices(const QDate& businessDay)
{
    QStringList out;
    // The clamp makes the loop run at least once, even for an invalid date, whose year is 0; the
    // screen's constructor relies on that when it takes the first entry. A business day in 2023
    // gives 2023, 2022, 2021, 2020.
    for (int y = std::max(businessDay.year(), kSalesFirstYear); y >= kSalesFirstYear; --y)
        out << QString::number(y);
    return out;
}

Rows salesFilteredMonthly(const Rows& monthly, const QString& year)
{
    Rows out;
    // The year is matched as a prefix of the key, so "2024" keeps "2024-01" to "2024-12". The
    // order of the rows is unchanged.
    for (const Json& r : monthly)
        if (rowText(r, "month_key").startsWith(year))
            out.push_back(r);
    return out;
}

QList<SalesBranchTotal> salesBranchTotals(const Rows& monthly)
{
    QList<SalesBranchTotal> out;
    // Maps a branch key to its position in `out`. Positions stay valid when the list grows,
    // whereas pointers to its elements might not.
    QMap<QString, qsizetype> index;
    for (const Json& r : monthly) {
        const QString key = salesBranchKey(r);
        auto it = index.find(key);
        if (it == index.end()) {
            SalesBranchTotal t;
            t.branchName = key;
            // The brand is taken from the first row seen for the branch; later rows only add to
            // the numbers.
            t.brandName = rowText(r, "brand_name");
            it = index.insert(key, out.size());
            out.append(t);
        }
        SalesBranchTotal& t = out[*it];
        t.revenue += rowNumber(r, "revenue");
        t.netSale += rowNumber(r, "net_sale");
        t.covers += salesWhole(r, "covers");
        // Here the days are added up, since a branch's rows are for different months.
        // salesOverviewOf, which merges several branches into one month, takes the maximum
        // instead.
        t.days += salesWhole(r, "trading_days");
    }
    // The stable sort leaves branches with equal net sales in the order in which they first
    // appeared.
    std::stable_sort(out.begin(), out.end(),
        [](const SalesBranchTotal& a, const SalesBranchTotal& b) { return a.netSale > b.netSale; });
    return out;
}

// Merges the year's rows, one per branch and month, into one entry per month, adds those up for
// the year, and then sets the net against the prior year. `yearRows` holds only the chosen year,
// so the prior year's figures have to come from `allMonthly`.
SalesOverview salesOverviewOf(const Rows& yearRows, const Rows& allMonthly, const QString& year)
{
    SalesOverview o;
    // Keys are compared as text, which matches date order as long as the month has two digits, as
    // in "2024-09" and "2024-10".
    std::map<QString, SalesMonth, std::greater<>> byKey; // newest first
    for (const Json& r : yearRows) {
        const QString key = rowText(r, "month_key");
        SalesMonth& m = byKey[key];
        m.monthKey = key;
        m.revenue += rowNumber(r, "revenue");
        m.netSale += rowNumber(r, "net_sale");
        m.covers += salesWhole(r, "covers");
        // Branches trade on the same calendar days, so their days must not be added: three
        // branches with 30, 28 and 30 days make a month of 30 days, not 88.
        m.tradingDays = std::max(m.tradingDays, salesWhole(r, "trading_days"));
    }
    QSet<QString> monthNumbers;
    for (const auto& [key, m] : byKey) {
        o.months.append(m);
        o.gross += m.revenue;
        o.net += m.netSale;
        o.covers += m.covers;
        // Keeps what follows the first dash, "03" for "2024-03", so that months of different years
        // can be matched.
        monthNumbers.insert(key.section(QLatin1Char('-'), 1));
    }
    // A year without covers gives an average of 0 rather than a division by zero.
    o.avgPerCover = o.covers < 1 ? 0 : o.net / double(o.covers);
    if (!o.months.isEmpty()) {
        // Starting from a real month instead of 0 means the top is negative when all the months
        // are; the chart then draws flat bars.
        o.chartTop = o.months.front().netSale;
        for (const SalesMonth& m : o.months)
            o.chartTop = std::max(o.chartTop, m.netSale);
    }
    o.priorYear = QString::number(year.toInt() - 1);
    o.monthCount = int(monthNumbers.size());
    for (const Json& r : allMonthly) {
        const QString key = rowText(r, "month_key");
        // Only months that the chosen year also has are counted, so a part year is compared with
        // the same part of the prior one. If 2024 has rows for January to March, "2023-02" is
        // added and "2023-07" is not.
        if (key.startsWith(o.priorYear) && monthNumbers.contains(key.section(QLatin1Char('-'), 1)))
            o.priorNet += rowNumber(r, "net_sale");
    }
    // A percentage needs a positive base, so a prior net of zero or less is worded as having no
    // data to compare.
    if (o.priorNet > 0) {
        // A net of 90 against a prior 100 gives -10. The text shows the direction by its arrow and
        // the size without a sign.
        o.change = (o.net - o.priorNet) / o.priorNet * 100;
        o.comparison = (o.change >= 0 ? QStringLiteral("▲") : QStringLiteral("▼")) + QLatin1Char(' ')
            + fmtNum(std::abs(o.change), 1) + QLatin1Char('%') + app::tr(QStringLiteral(" vs ")) + o.priorYear
            + app::tr(QStringLiteral(" (same ")) + QString::number(o.monthCount)
            + app::tr(QStringLiteral(" mo)"));
    } else {
        o.comparison
            = app::tr(QStringLiteral("No ")) + o.priorYear + app::tr(QStringLiteral(" data to compare"));
    }
    return o;
}

// Groups the year's rows by branch in the same way as salesBranchTotals, then adds each branch's
// share of the whole. `totals` serves only to look up the brand.
QList<SalesBranchRank> salesBranchRanking(const Rows& yearRows, const QList<SalesBranchTotal>& totals)
{
    QList<SalesBranchRank> out;
    QMap<QString, qsizetype> index;
    for (const Json& r : yearRows) {
        const QString key = salesBranchKey(r);
        auto it = index.find(key);
        if (it == index.end()) {
            SalesBranchRank rank;
            rank.name = key;
            // The first total with the same key supplies the brand. Without a match the brand
            // stays empty, and the branch tab then leaves out that line.
            for (const SalesBranchTotal& t : totals)
                if (t.branchName == key) {
                    rank.brand = t.brandName;
                    break;
                }
            it = index.insert(key, out.size());
            out.append(rank);
        }
        out[*it].netSale += rowNumber(r, "net_sale");
        out[*it].revenue += rowNumber(r, "revenue");
    }
    std::stable_sort(out.begin(), out.end(),
        [](const SalesBranchRank& a, const SalesBranchRank& b) { return a.netSale > b.netSale; });
    // The shares need the finished sum, so they are set in a second pass. They are fractions: net
    // sales of 300 and 100 give 0.75 and 0.25. A total of zero or less gives 0 for every branch.
    double total = 0;
    for (const SalesBranchRank& r : out)
        total += r.netSale;
    for (SalesBranchRank& r : out)
        r.share = total > 0 ? r.netSale / total : 0;
    return out;
}

QList<QPair<QString, Rows>> salesDays(const Rows& daily)
{
    std::map<QString, Rows, std::greater<>> byDate; // newest first
    for (const Json& r : daily) {
        const QString day = rowText(r, "date");
        // A row without a date belongs to no day card and is dropped.
        if (!day.isEmpty())
            byDate[day].push_back(r);
    }
    QList<QPair<QString, Rows>> out;
    // The map is local and not used again, so its row lists are moved out rather than copied; this
    // needs the non-const reference in the loop.
    for (auto& [day, rows] : byDate)
        out.append(qMakePair(day, std::move(rows)));
    return out;
}

SalesDaySums salesDaySums(const Rows& dayRows)
{
    SalesDaySums s;
    for (const Json& r : dayRows) {
        s.net += rowNumber(r, "net_sale");
        s.gross += rowNumber(r, "revenue");
        s.covers += salesWhole(r, "covers");
    }
    return s;
}

QString salesDayTitle(const QString& day)
{
    // Text that is not an ISO date is shown as it stands, so the card still has a title.
    const QDate d = QDate::fromString(day, Qt::ISODate);
    if (!d.isValid())
        return day;
    // Noon exists on every date, whereas midnight can be skipped when a time zone's clocks go
    // forward, and it leaves hours to spare on both sides of the day.
    return fmtDate(QDateTime(d, QTime(12, 0)), QStringLiteral("ddd dd MMM"));
}

QString salesMonthLong(const QString& monthKey)
{
    const int m = salesMonthOf(monthKey);
    if (m == 0)
        return monthKey;
    // The part before the first dash is the year, so "2024-03" becomes the first of March 2024.
    const int year = monthKey.section(QLatin1Char('-'), 0, 0).toInt();
    return fmtDate(QDateTime(QDate(year, m, 1), QTime(12, 0)), QStringLiteral("MMM yyyy"));
}

QString salesMonthShort(const QString& monthKey)
{
    const int m = salesMonthOf(monthKey);
    // Only the month's name is shown; the year 2000 and day 1 are there to make a valid date.
    return m == 0 ? monthKey : fmtDate(QDateTime(QDate(2000, m, 1), QTime(12, 0)), QStringLiteral("MMM"));
}

// Builds the breakdown as a flat list of titles and amounts in display order, so the rules for
// what appears stay apart from the drawing in salesBreakdownView.
QList<SalesBreakdownLine> salesBreakdownLines(const DayBreakdown& b)
{
    QList<SalesBreakdownLine> out;
    auto title = [&out](const char* s) { out.append({ QString::fromUtf8(s), std::nullopt }); };
    auto line = [&out](const char* s, double v) { out.append({ QString::fromUtf8(s), v }); };
    title("Payments");
    line("Cash", b.totCash);
    line("Card/Visa", b.totCard);
    // This line needs a positive amount and also some cash or card payments: with a `cl` of 500
    // and both of those at 0 it is left out.
    if (b.cl > 0 && b.totCash + b.totCard > 0)
        line("C.L", b.cl);
    title("Comps");
    line("Officer", b.officer);
    line("Hospitality", b.hospitality);
    line("Discount", b.discSigned);
    // The section is shown or hidden as a whole. Once it is shown, a category with 0 keeps its
    // line.
    if (b.catTotal > 0) {
        title("Category");
        line("Food", b.totFood);
        line("Beverage", b.totBev);
        line("Shisha", b.totShisha);
        line("Dessert", b.totDessert);
    }
    if (salesBreakdownHasDelivery(b)) {
        title("Talabat & Other Delivery");
        // Within this section each line has its own test, so a day with only cash orders shows no
        // C.L line.
        if (b.talCard > 0)
            line("C.L", b.talCard);
        if (b.talCash > 0)
            line("Cash", b.talCash);
    }
    return out;
}

bool salesBreakdownHasDelivery(const DayBreakdown& b)
{
    return b.talCard + b.talCash > 0;
}

// Each helper turns its own failure into no rows or no comps, so one failed read leaves the other
// figures in place and does not reach the caller's catch. `day` is passed on as a copy each time
// because the later reads still need it.
QCoro::Task<DayBreakdown> fetchDayBreakdown(QString day, int compsTimeoutMs)
{
    // One request after the other, as the day card needs them all before it shows.
    const Rows sales = co_await salesDayRows(QStringLiteral("sales"),
        QStringLiteral("amount, cash, card, service, tax_amount, discount_amount, food_revenue, "
                       "beverage_revenue, shisha_revenue, dessert_revenue"),
        QStringLiteral("date"), day, 1000, AppState::tenantId());
    const Rows receipts = co_await salesDayRows(QStringLiteral("signed_receipts"),
        QStringLiteral("receipt_type, check_amount"), QStringLiteral("date"), day, 500, std::nullopt);
    const Rows orders = co_await salesDayRows(QStringLiteral("talabat_orders"),
        QStringLiteral("total, payment_method"), QStringLiteral("order_date"), day, 2000, std::nullopt);
    const PosComps comps = co_await salesDayComps(day, compsTimeoutMs);
    co_return dayBreakdownOf(sales, receipts, orders, comps);
}

// --- the day card

SalesDateCard::SalesDateCard(QString day, Rows rows, QWidget* parent)
    : QWidget(parent)
    , _day(std::move(day))
    , _rows(std::move(rows))
{
    // The parameters were moved from in the initialiser list, so the body has to read the members
    // instead.
    setObjectName(QStringLiteral("day_") + _day);
    const SalesDaySums sums = salesDaySums(_rows);

    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto* header = new QWidget;
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* title = salesText(salesDayTitle(_day), 15, QFont::Bold, colmera::scheme().ink, header);
    title->setObjectName(QStringLiteral("dayTitle"));
    names->addWidget(title);
    auto* subtitle = salesText(salesFmt(double(sums.covers)) + app::tr(QStringLiteral(" covers across "))
            + fmtCount(_rows.size(), QStringLiteral("branches")),
        12, QFont::Normal, colmera::scheme().mutedText, header);
    subtitle->setObjectName(QStringLiteral("daySubtitle"));
    names->addWidget(subtitle);
    h->addLayout(names, 1);
    auto* end = new QVBoxLayout;
    end->setSpacing(2);
    auto* net = salesText(salesMoney(sums.net), 15, QFont::Bold, colmera::scheme().green, header);
    net->setObjectName(QStringLiteral("dayNet"));
    net->setHAlign(Qt::AlignRight);
    end->addWidget(net);
    auto* gross = salesText(salesMoney(sums.gross) + app::tr(QStringLiteral(" gross")), 11, QFont::Normal,
        colmera::scheme().mutedText, header);
    gross->setObjectName(QStringLiteral("dayGross"));
    gross->setHAlign(Qt::AlignRight);
    end->addWidget(gross);
    h->addLayout(end);
    h->addWidget(new platform::ui::GlyphWidget(
        platform::ui::Glyph::ChevronDown, colmera::scheme().mutedText, 18, header));
    // The tap callback reaches the card through a guarded pointer and does nothing once the card
    // is gone.
    QPointer<SalesDateCard> self(this);
    auto* tap = new core::Tappable(header, [self] {
        if (self)
            self->setExpanded(!self->_expanded);
    });
    tap->setObjectName(QStringLiteral("dayHeader"));
    col->addWidget(tap);

    _details = new QWidget;
    _details->setObjectName(QStringLiteral("dayDetails"));
    _detailsCol = new QVBoxLayout(_details);
    _detailsCol->setContentsMargins(0, 0, 0, 0);
    _detailsCol->setSpacing(6);
    // The details start hidden and without content; the first opening fills them, so a long list
    // of days builds only its headers.
    _details->setVisible(false);
    col->addWidget(_details);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    AppCard::Options o;
    o.padding = QMargins(14, 12, 14, 12);
    outer->addWidget(new AppCard(inner, o, this));
}

// Opening and closing only changes visibility. The details stay built while hidden, so opening the
// card again shows them at once.
void SalesDateCard::setExpanded(bool expanded)
{
    if (_expanded == expanded)
        return;
    _expanded = expanded;
    _details->setVisible(expanded);
    _onExpansionChanged(expanded);
}

void SalesDateCard::_onExpansionChanged(bool expanded)
{
    // `_requested` is not reset after a fetch, whether it worked or failed, so a card asks the
    // backend at most once. A screen reload makes new cards, which start afresh.
    if (!expanded || _requested)
        return;
    _requested = true;
    // The flag must be set before this call, as it is what makes rebuildDetails show the spinner
    // while the fetch runs.
    rebuildDetails();
    // The task is not awaited: QCoro runs it at once up to its first wait and lets it finish by
    // itself after the handle is dropped.
    _fetch();
}

QCoro::Task<> SalesDateCard::_fetch()
{
    // A reload can delete the card during the wait. After each wait the members are therefore
    // touched only through `self`, once it has been checked.
    QPointer<SalesDateCard> self(this);
    try {
        const DayBreakdown b = co_await fetchDayBreakdown(_day, SalesScreen::timings().compsTimeoutMs);
        if (!self)
            co_return;
        self->_breakdown = b;
    } catch (...) {
        if (!self)
            co_return;
        self->_failed = true;
    }
    // By now either the breakdown or the failure flag is set, so this call replaces the spinner.
    self->rebuildDetails();
    // Also sent after a failure: it tells that the wait is over, not that there are figures.
    emit self->breakdownShown();
}

void SalesDateCard::rebuildDetails()
{
    // takeAt hands over the layout item but not the widget in it, so each needs its own deletion.
    // Spacers have no widget, hence the null test.
    while (QLayoutItem* item = _detailsCol->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The order of these tests matters: `_requested` is still true after the fetch has ended, so
    // testing it first would leave the spinner up for good.
    if (_breakdown) {
        _detailsCol->addWidget(salesBreakdownView(*_breakdown, _details));
    } else if (_failed) {
        _detailsCol->addWidget(salesText(app::tr(QStringLiteral("Could not load this day's breakdown")), 12,
            QFont::Normal, colmera::danger, _details));
    } else if (_requested) {
        auto* spinner = new platform::ui::Spinner(colmera::scheme().green, 20, 2.5, _details);
        spinner->setObjectName(QStringLiteral("breakdownSpinner"));
        _detailsCol->addWidget(spinner, 0, Qt::AlignHCenter);
    }
    _detailsCol->addSpacing(6);
    // The branch lines come from rows the card already holds, so they are there while the
    // breakdown is loading and after it has failed.
    for (const Json& r : _rows) {
        auto* line = new QWidget(_details);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 4, 0, 4);
        auto* names = new QVBoxLayout;
        names->setSpacing(1);
        const Json& name = rowField(r, "branch_name");
        names->addWidget(
            salesText(name.is_null() || toText(name).isEmpty() ? QStringLiteral("—") : toText(name), 13,
                QFont::DemiBold, colmera::scheme().ink, line));
        names->addWidget(
            salesText(salesFmt(double(salesWhole(r, "covers"))) + app::tr(QStringLiteral(" covers")), 11,
                QFont::Normal, colmera::scheme().mutedText, line));
        h->addLayout(names, 1);
        h->addLayout(salesAmountOverGross(rowNumber(r, "net_sale"), rowNumber(r, "revenue"), QFont::DemiBold, line));
        _detailsCol->addWidget(line);
    }
}

// --- the screen

SalesScreen::Timings& SalesScreen::timings()
{
    // One shared object for all cards and screens, returned by reference, so a changed timeout
    // applies to every later fetch.
    static Timings t;
    return t;
}

SalesScreen::SalesScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SalesScreen"));
    // The year list and the chosen year must be set before rebuildFrame, which fills the picker
    // from them.
    _years = salesYearChoices(QDate::fromString(cairoBusinessToday(), Qt::ISODate));
    _year = _years.front();
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // The frame goes into the column before _load is called, because _load builds the loading body
    // straight away and the body belongs below the top bar and the tabs.
    rebuildFrame();
    _load();
}

SalesScreen::~SalesScreen() = default;

Rows SalesScreen::_filteredMonthly() const
{
    return salesFilteredMonthly(_monthly, _year);
}

QList<SalesDateCard*> SalesScreen::dateCards() const
{
    // The search goes through all levels, so it finds the cards inside the daily tab's scroll
    // area.
    return findChildren<SalesDateCard*>();
}

void SalesScreen::setYear(const QString& year)
{
    // A year that is not in the list is ignored, which keeps the picker and the pages in step.
    if (year == _year || !_years.contains(year))
        return;
    _year = year;
    // Setting the picker's text emits its signal and calls this method again. `_year` already has
    // the new value, so that inner call returns at its first test. When the change came from the
    // picker itself, the texts match and nothing is set.
    if (_yearPicker && _yearPicker->currentText() != year)
        _yearPicker->setCurrentText(year);
    rebuildYearTabs();
}

// Reads the monthly rows, then the daily ones, and stores both in one go. It may be called again
// while an earlier load is still waiting.
QCoro::Task<> SalesScreen::_load()
{
    QPointer<SalesScreen> self(this);
    // Each load takes the next number and gives up after a wait if a newer one has started. With
    // loads 1 and 2 under way, only load 2 writes its result, whichever answer comes first.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuildBody();
    try {
        using platform::backend::SortOrder;
        // Read once before the first wait, so both reads are for the same tenant even if the app's
        // state changes in between.
        const QString tenant = AppState::tenantId();
        const Json monthly
            = co_await platform::backend::BackendClient::instance()
                  .from(QStringLiteral("v_sales_monthly"))
                  .select(QStringLiteral(
                      "month_key, revenue, net_sale, covers, trading_days, branch_name, brand_name"))
                  .eq(QStringLiteral("tenant_id"), tenant)
                  .lte(QStringLiteral("month_key"), cairoBusinessMonth())
                  .order(QStringLiteral("month_key"), SortOrder::Descending)
                  .limit(500)
                  .execute();
        if (!self || generation != self->_generation)
            co_return;
        // Newest first, in pages; the branch keeps pages stable within a day.
        const QList<FinanceOrderTerm> pageOrder { { QStringLiteral("date"), SortOrder::Descending },
            { QStringLiteral("branch_id"), SortOrder::Ascending } };
        Rows daily = co_await readAllPages(
            platform::backend::BackendClient::instance()
                .from(QStringLiteral("v_sales_daily"))
                .select(QStringLiteral("date, revenue, net_sale, covers, branch_name"))
                .eq(QStringLiteral("tenant_id"), tenant)
                .gte(QStringLiteral("date"), cairoBusinessDaysAgo(60))
                .lte(QStringLiteral("date"), cairoBusinessToday()),
            pageOrder, false, 5000);
        if (!self || generation != self->_generation)
            co_return;
        // Nothing is stored until both reads have succeeded, so the three members always come from
        // the same load, and a failed refresh leaves the earlier figures in place.
        self->_monthly = rowsOf(monthly);
        self->_daily = std::move(daily);
        // Has to follow the assignment of `_monthly`, from which it is worked out. It covers all
        // loaded years, so a change of year does not need it again.
        self->_branchTotals = salesBranchTotals(self->_monthly);
        settleLoad(self.data(), self->_loading, &SalesScreen::rebuildBody);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        // An outdated load drops its error too, so it cannot put a failure message over a newer
        // load.
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &SalesScreen::rebuildBody,
            failureLine(QStringLiteral("Could not load sales data: "), why));
    }
}

void SalesScreen::rebuildFrame()
{
    auto* actions = new QWidget;
    auto* ah = new QHBoxLayout(actions);
    ah->setContentsMargins(0, 0, 0, 0);
    ah->setSpacing(6);
    _yearPicker = new QComboBox(actions);
    _yearPicker->setObjectName(QStringLiteral("yearPicker"));
    _yearPicker->addItems(_years);
    _yearPicker->setCurrentText(_year);
    _yearPicker->setIconSize(QSize(16, 16));
    for (int i = 0; i < _yearPicker->count(); ++i)
        _yearPicker->setItemIcon(
            i, platform::ui::glyphIcon(platform::ui::Glyph::Calendar, colmera::scheme().ink, 16));
    QPointer<SalesScreen> self(this);
    // Connected after the picker has been filled and set, so those steps do not run setYear.
    connect(_yearPicker, &QComboBox::currentTextChanged, this, [self](const QString& y) {
        if (self)
            self->setYear(y);
    });
    ah->addWidget(_yearPicker);
    auto* refresh = opsRefreshButton(actions, [self] {
        if (self)
            self->_load();
    });
    ah->addWidget(refresh);
    _col->addWidget(new AppTopBar(QStringLiteral("Sales"), {}, actions, this));

    _tabBar = underlineTabBar(QStringLiteral("salesTabs"), colmera::scheme().accent, this);
    for (const char* label : { "Overview", "By Branch", "Daily" })
        _tabBar->addTab(app::tr(QString::fromLatin1(label)));
    // Adding the first tab makes it current and emits this signal; connecting afterwards keeps
    // that from changing `_tabIndex`.
    connect(_tabBar, &QTabBar::currentChanged, this, [self](int i) {
        if (!self)
            return;
        // The index is kept even when there are no pages yet, so a tab chosen during loading is
        // the one shown when the pages are built.
        self->_tabIndex = i;
        if (self->_stack)
            self->_stack->setCurrentIndex(i);
    });
    _col->addWidget(_tabBar);
}

void SalesScreen::rebuildBody()
{
    // The pages are listed in the order in which rebuildFrame adds the tabs. Position is all that
    // links a tab to its page, so a new tab must be added at the same place in both, and
    // rebuildYearTabs counts on the first two.
    _stack = tabPagesBody(this, _col, _body, _loading, QStringLiteral("salesTabPages"), _tabIndex, [this] {
        return QList<QWidget*> { _overviewTab(), _branchTab(), _dailyTab() };
    });
}

void SalesScreen::rebuildYearTabs()
{
    if (!_stack)
        return; // still loading: the tabs are built from the new year when it ends
    // The Daily tab does not depend on the year: its cards keep their breakdowns.
    for (int i = 0; i < 2; ++i) {
        // Removing page 0 moves the others down, so taking index 0 twice removes Overview and By
        // Branch and leaves the daily page alone in the stack.
        QWidget* old = _stack->widget(0);
        _stack->removeWidget(old);
        // removeWidget only takes the page out of the stack, so it still has to be deleted.
        old->deleteLater();
    }
    // Inserting at 0 and 1 pushes the daily page back to index 2, in line with its tab.
    _stack->insertWidget(0, _overviewTab());
    _stack->insertWidget(1, _branchTab());
    // Removing and inserting pages can change which one is current, so the chosen tab is set
    // again.
    _stack->setCurrentIndex(_tabIndex);
}

QWidget* SalesScreen::_overviewTab()
{
    // The first argument holds the chosen year only; the full list goes along for the comparison
    // with the prior year.
    const SalesOverview o = salesOverviewOf(_filteredMonthly(), _monthly, _year);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("overviewTab"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(10);

    auto* kpis = new QHBoxLayout;
    kpis->setSpacing(10);
    QWidget* netTile = salesKpi(app::tr(QStringLiteral("Net Sale")) + QLatin1Char(' ') + _year,
        salesMoney(o.net), salesMoney(o.gross) + app::tr(QStringLiteral(" gross · ")) + o.comparison,
        o.rising() ? colmera::success : colmera::danger, page);
    netTile->setObjectName(QStringLiteral("netKpi"));
    kpis->addWidget(netTile, 1);
    QWidget* coversTile = salesKpi(app::tr(QStringLiteral("Covers")), salesFmt(double(o.covers)),
        app::tr(QStringLiteral("Avg ")) + withCurrency(salesFmtDec(o.avgPerCover), QLatin1Char(' '))
            + app::tr(QStringLiteral("/cover")),
        colmera::deepGreen, page);
    coversTile->setObjectName(QStringLiteral("coversKpi"));
    kpis->addWidget(coversTile, 1);
    col->addLayout(kpis);

    col->addSpacing(6);
    col->addWidget(
        salesText(app::tr(QStringLiteral("Monthly Net Sale")), 15, QFont::Bold, colmera::scheme().ink, page));
    if (o.months.isEmpty()) {
        auto* none = centredMessage(app::tr(QStringLiteral("No data")), page);
        none->setFixedHeight(180);
        col->addWidget(none);
    } else {
        // The overview keeps its months newest first, as the cards below need them, while the
        // chart takes its last entry as the newest, so the list is reversed here.
        QList<SalesMonth> oldestFirst(o.months.crbegin(), o.months.crend());
        auto* chartInner = new SalesMonthChart(oldestFirst, o.chartTop, nullptr);
        AppCard::Options co;
        co.padding = QMargins(12, 12, 12, 8);
        col->addWidget(new AppCard(chartInner, co, page));
    }

    col->addSpacing(6);
    col->addWidget(salesText(
        app::tr(QStringLiteral("Monthly Breakdown")), 15, QFont::Bold, colmera::scheme().ink, page));
    for (const SalesMonth& m : o.months) {
        auto* inner = new QWidget;
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(
            salesText(salesMonthLong(m.monthKey), 14, QFont::Bold, colmera::scheme().ink, inner));
        // The same guard against a month without covers as the yearly average has.
        const double perCover = m.covers < 1 ? 0 : m.netSale / double(m.covers);
        names->addWidget(salesText(QString::number(m.tradingDays) + app::tr(QStringLiteral(" days · "))
                + salesFmt(double(m.covers)) + app::tr(QStringLiteral(" covers · "))
                + withCurrency(salesFmtDec(perCover), QLatin1Char(' ')) + app::tr(QStringLiteral("/cover")),
            11, QFont::Normal, colmera::scheme().mutedText, inner));
        h->addLayout(names, 1);
        h->addLayout(salesAmountOverGross(m.netSale, m.revenue, QFont::Bold, inner));
        auto* card = new AppCard(inner, page);
        card->setObjectName(QStringLiteral("month_") + m.monthKey);
        col->addWidget(card);
    }
    col->addStretch();
    return salesScrollPage(page, nullptr);
}

QWidget* SalesScreen::_branchTab()
{
    // The ranking follows the chosen year, while `_branchTotals` spans all loaded years and only
    // lends the brand names.
    const QList<SalesBranchRank> ranks = salesBranchRanking(_filteredMonthly(), _branchTotals);
    if (ranks.isEmpty()) {
        auto* empty = centredMessage(app::tr(QStringLiteral("No data for selected year")), nullptr);
        // Both ways out of this method use the same object name, so the page can be found whether
        // or not it has data. Here the message itself is the page, without a scroll area.
        empty->setObjectName(QStringLiteral("branchTab"));
        return empty;
    }
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("branchTab"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(8);
    int place = 0;
    for (const SalesBranchRank& r : ranks) {
        // The place is the position in the sorted list, so branches with equal net sales still get
        // different numbers.
        ++place;
        auto* inner = new QWidget;
        auto* v = new QVBoxLayout(inner);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(8);
        auto* h = new QHBoxLayout;
        h->setSpacing(12);
        // The place on an accent disc, its digits centred both ways.
        auto* badge = new QWidget(inner);
        badge->setObjectName(QStringLiteral("branchPlace"));
        badge->setFixedSize(30, 30);
        badge->setAttribute(Qt::WA_StyledBackground, true);
        // 15 is half of the 30 pixel side, which rounds the square into a disc.
        paintBox(badge, colmera::accent, {}, 15);
        auto* badgeLayout = new QVBoxLayout(badge);
        badgeLayout->setContentsMargins(0, 0, 0, 0);
        auto* placeText = salesText(QString::number(place), 13, QFont::Bold, colmera::white, badge);
        placeText->setHAlign(Qt::AlignHCenter);
        badgeLayout->addWidget(placeText, 0, Qt::AlignVCenter);
        h->addWidget(badge, 0, Qt::AlignVCenter);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        auto* name = salesText(r.name, 14, QFont::Bold, colmera::scheme().ink, inner);
        name->setObjectName(QStringLiteral("branchName"));
        names->addWidget(name);
        if (!r.brand.isEmpty()) {
            auto* brand = salesText(r.brand, 11, QFont::Normal, colmera::scheme().mutedText, inner);
            brand->setObjectName(QStringLiteral("branchBrand"));
            names->addWidget(brand);
        }
        h->addLayout(names, 1);
        h->addLayout(salesAmountOverGross(r.netSale, r.revenue, QFont::Bold, inner));
        v->addLayout(h);
        auto* shareRow = new QHBoxLayout;
        shareRow->addWidget(new ShareBar(r.share, inner), 1);
        // The bar above takes the share as a fraction, while the text needs a percentage: 0.25 is
        // shown as 25 with one decimal at most places.
        auto* share = salesText(fmtNum(r.share * 100, 1) + QLatin1Char('%'), 11, QFont::DemiBold,
            colmera::scheme().secondaryText, inner);
        share->setObjectName(QStringLiteral("branchShare"));
        shareRow->addWidget(share);
        v->addLayout(shareRow);
        col->addWidget(new AppCard(inner, page));
    }
    col->addStretch();
    return salesScrollPage(page, nullptr);
}

QWidget* SalesScreen::_dailyTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("dailyTab"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(8);
    // The cards cover the loaded days whatever year is picked. Each one gets its own copy of its
    // day's rows, so it does not depend on `_daily`, which a reload replaces.
    for (const auto& [day, rows] : salesDays(_daily))
        col->addWidget(new SalesDateCard(day, rows, page));
    // The stretch takes up the spare height, so a few cards stay at the top instead of spreading
    // out.
    col->addStretch();
    return salesScrollPage(page, nullptr);
}

QUILLORA_REGISTER_SCREEN(SalesScreen)

} // namespace app
