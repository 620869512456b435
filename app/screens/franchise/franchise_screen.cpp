/*
 * Shows one screen with two tabs: the day's takings per own branch, and the accounts of franchised
 * outlets. Each tab has its own coroutine, which reads its tables, folds the rows through the free
 * functions near the top, stores the results and then calls _rebuild. _rebuild draws the whole
 * screen again from the stored fields, so state must be set before it runs. Each load takes a
 * number from its own generation counter; a run that finds a newer number gives up without
 * touching the results. Tab changes, expanded cards and refreshes also end in _rebuild.
 */
#include "app/screens/franchise/franchise_screen.h"
#include "app/utils/money.h"
#include "app/widgets/flat_looks.h"

#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/costs_kit.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/screens/projects/projects_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format_finance.h"
#include "app/utils/values.h"
#include "app/widgets/list_place.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/inventory_ui.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace app {

namespace {

using platform::backend::SortOrder;

// Indexed by month number minus one, so the order is fixed: month 3 reads entry 2, "Mar".
constexpr std::array<const char*, 12> kFranchiseMonths { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
    "Aug", "Sep", "Oct", "Nov", "Dec" };

const QColor& kFranchiseBlue = colmera::info;

// Starts a select on one table and hands the builder back, so a caller can add its own filter, as
// _load does with the day, or read the table whole, as _loadFinancials does.
platform::backend::QueryBuilder franchiseFrom(const char* table, const char* columns)
{
    auto q = platform::backend::BackendClient::instance().from(QString::fromLatin1(table));
    q.select(QString::fromLatin1(columns));
    return q;
}

// The latest running balance of one outlet in a ledger table: the entry with the highest
// row_seq (id breaking a tie), or none when the outlet has no entry.
QCoro::Task<std::optional<double>> franchiseLatestBalance(QString table, QString outletId)
{
    // The database picks the entry, so the ledger is never added up here. The limit of one row is
    // right only together with both descending orders: of entries with row_seq 7, 9 and 9, the one
    // with the higher id among the two nines is returned.
    auto q = platform::backend::BackendClient::instance().from(table);
    q.select(QStringLiteral("running_balance"))
        .eq(QStringLiteral("franchise_branch_id"), outletId)
        .order(QStringLiteral("row_seq"), SortOrder::Descending)
        .order(QStringLiteral("id"), SortOrder::Descending)
        .limit(1);
    const Json answer = co_await q.execute();
    const Rows rows = rowsOf(answer);
    // No entry is kept apart from a balance of 0: the caller leaves the outlet out of its map, and
    // the 0 is put in only when the figures are made.
    if (rows.empty())
        co_return std::nullopt;
    co_return financeStrictNumber(rows.front(), "running_balance");
}

// The frame of a branch or outlet card: the box and its column, and the head row whose
// start column `names` takes the title lines.
QWidget* franchiseCardFrame(
    QWidget* parent, const QString& objectName, QVBoxLayout** column, QHBoxLayout** head, QVBoxLayout** names)
{
    // The head row and the names column come back without being placed. The caller has to fill
    // them and add names to head and head to column, which lets it put its own widget at the right
    // end of the head.
    const auto& s = colmera::scheme();
    QWidget* card = revenueBox(parent, objectName, s.surface, s.line, 12);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(14, 12, 14, 12);
    cv->setSpacing(8);
    *head = new QHBoxLayout;
    *names = new QVBoxLayout;
    (*names)->setSpacing(2);
    *column = cv;
    return card;
}

} // namespace

// --- rules

QString franchiseMonthLabel(const QString& key)
{
    // "2025-03" splits into "2025" and "03"; 3 picks "Mar" and the label is "Mar 2025". "2025-15"
    // is held to 12 and gives "Dec 2025". A month that doesn't parse, or a key with no dash, falls
    // to month 0, which must not reach the array since it would index below its start.
    const QStringList parts = key.split(QLatin1Char('-'));
    int month = 0;
    if (parts.size() > 1) {
        bool ok = false;
        const int m = parts.at(1).toInt(&ok);
        month = ok ? std::clamp(m, 0, 12) : 0;
    }
    const QString name
        = month == 0 ? QString() : QString::fromLatin1(kFranchiseMonths[std::size_t(month - 1)]);
    return name + QLatin1Char(' ') + parts.value(0);
}

// Folds the sales rows into one entry per branch, which the first row of that branch creates at
// zero. Rows of 90 with 10 discount and 2 covers, then 50 with no discount and null covers, give
// revenue 150 and covers 2.
QHash<QString, FranchiseDay> franchiseDayByBranch(const Rows& sales)
{
    QHash<QString, FranchiseDay> out;
    for (const Json& r : sales) {
        FranchiseDay& day = out[rowText(r, "branch_id")];
        // The running revenue goes through MoneySum again with each row. The discount is added
        // back, so this is the amount before discount.
        day.revenue = MoneySum().add(day.revenue).add(rowNumber(r, "amount")).add(rowNumber(r, "discount_amount")).value();
        const Json& covers = rowField(r, "covers");
        // Revenue was added above, so a sale without covers still counts as money and only leaves
        // the guest count alone.
        if (covers.is_null())
            continue;
        if (!covers.is_number_integer())
            throw std::runtime_error("A sales row's covers is not a whole number");
        day.covers += covers.get<qint64>();
    }
    return out;
}

// Adds up the entries of the day, not the listed branches. Sales under an id that has no branch
// card are still in the total, and the shares on the cards then come to less than 100 %.
double franchiseNetworkTotal(const QHash<QString, FranchiseDay>& day)
{
    MoneySum total;
    for (const FranchiseDay& d : day)
        total += d.revenue;
    return total.value();
}

// A fraction, not a percentage: 150 of 600 is 0.25. The sign test also keeps a day without sales
// from dividing by zero.
double franchiseShare(double revenue, double total)
{
    return moneySign(total) > 0 ? revenue / total : 0;
}

// Serves both the sales and the expenses table, which differ only in their column names. A date
// "2025-03-14" is filed under "2025-03", and further rows of that outlet and month add to the same
// entry, which starts at 0.
QHash<QString, FranchiseMonthMap> franchiseByMonth(
    const Rows& rows, const char* dateColumn, const char* amountColumn)
{
    QHash<QString, FranchiseMonthMap> out;
    for (const Json& r : rows) {
        const QString date = rowText(r, dateColumn);
        // A short date would make a wrong month key, so it stops the whole fold. The exception
        // ends up in the catch of _loadFinancials, before any stored figure has been replaced.
        if (date.size() < 7)
            throw std::runtime_error(std::string("A franchise row has no usable ") + dateColumn);
        out[rowText(r, "franchise_branch_id")][date.left(7)] += financeStrictNumber(r, amountColumn);
    }
    return out;
}

// Merges the months of both maps, so a month with only expenses counts too. Sales in 01 and 02
// with expenses of 30 in 02 and 40 in 03 give latest month 03, with sales 0 and expenses 40, and
// the list 03, 02, 01.
FranchiseOutletFigures franchiseOutletFigures(const FranchiseMonthMap& sales,
    const FranchiseMonthMap& expenses, std::optional<double> balance, std::optional<double> petty)
{
    FranchiseOutletFigures f;
    QStringList months = sales.keys();
    for (const QString& m : expenses.keys())
        if (!sales.contains(m))
            months.append(m);
    // Sorting as text is sorting by date, because the keys are year first with a two-digit month.
    // The last key is therefore the newest, and it has to be taken before the list is reversed.
    std::sort(months.begin(), months.end());
    if (!months.isEmpty()) {
        f.latestMonth = months.last();
        f.latestSales = sales.value(f.latestMonth, 0);
        f.latestExpenses = expenses.value(f.latestMonth, 0);
    }
    std::reverse(months.begin(), months.end());
    f.monthsNewestFirst = months;
    f.balance = balance.value_or(0);
    f.petty = petty.value_or(0);
    return f;
}

// --- the screen

FranchiseScreen::FranchiseScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FranchiseScreen"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    QPointer<FranchiseScreen> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_reloadTab();
    }));
    // Both loading flags start as true, so this first build shows the loading widget until the
    // screen is shown and the reads begin.
    _rebuild();
}

// The reads start at the first show, not in the constructor, and both tabs are read whichever is
// open. The flag keeps a later hide and show from reading again. The returned tasks can be
// dropped, since a QCoro coroutine starts at once and runs on without its Task object.
void FranchiseScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    _load();
    _loadFinancials();
}

// Follows the open tab and is asked for again on each rebuild. Until the first read has finished
// the count is 0; during a later read it is still the previous one.
QString FranchiseScreen::subtitle() const
{
    if (_tab == 0)
        return fmtCount(_branches.size(), QStringLiteral("active locations"));
    return fmtCount(_franchises.size(), QStringLiteral("franchised outlets"));
}

// Values other than 1 fall back to the first tab. Switching reads nothing: the tab shows what its
// last load stored, or its loading widget while that load runs.
void FranchiseScreen::setTab(int tab)
{
    _tab = tab == 1 ? 1 : 0;
    _rebuild();
}

// The open cards are remembered by outlet id, not by widget or position, so they stay open through
// rebuilds and after a fresh read in another order.
void FranchiseScreen::toggleExpanded(const QString& outletId)
{
    if (_expanded.contains(outletId))
        _expanded.remove(outletId);
    else
        _expanded.insert(outletId);
    _rebuild();
}

// Looks the balances up with find so that a missing outlet passes on as no value, while missing
// months come as empty maps. An unknown id gives zeros and no latest month.
FranchiseOutletFigures FranchiseScreen::figuresOf(const QString& id) const
{
    const auto balance = _balances.find(id);
    const auto petty = _petty.find(id);
    return franchiseOutletFigures(_salesByMonth.value(id), _expByMonth.value(id),
        balance == _balances.end() ? std::nullopt : std::optional<double>(*balance),
        petty == _petty.end() ? std::nullopt : std::optional<double>(*petty));
}

QCoro::Task<> FranchiseScreen::_load()
{
    // The screen can be destroyed while a co_await is pending. After each one, members are reached
    // only through this guarded pointer, and it is tested first.
    QPointer<FranchiseScreen> self(this);
    // Numbers this run. Two quick refreshes give 4 and 5: run 4 sees 5 in the field after its
    // reads and leaves without storing or emitting, so a slow old answer can't overwrite a newer
    // one.
    const quint64 generation = ++_todayGeneration;
    _loading = true;
    _rebuild();
    try {
        Rows branches = co_await RefData::branches();
        if (!self)
            co_return;
        const QString day = cairoBusinessToday();
        auto salesQuery = franchiseFrom("sales", "id, amount, discount_amount, covers, branch_id");
        salesQuery.eq(QStringLiteral("date"), day);
        // Every row of the day in full pages, so no sale is cut from the network total.
        const Rows sales = co_await readAllPages(salesQuery);
        if (!self || generation != self->_todayGeneration)
            co_return;
        // The fold comes before the first assignment because it can throw. A bad row then leaves
        // the earlier branches and figures on screen as a matching pair.
        QHash<QString, FranchiseDay> byBranch = franchiseDayByBranch(sales);
        self->_branches = std::move(branches);
        self->_today = std::move(byBranch);
        self->_loading = false;
        self->_rebuild();
        emit self->loaded();
    } catch (...) {
        // A run that has been overtaken keeps its error to itself; the newer run clears the flag
        // and reports its own outcome. The loaded signal follows failure as well as success, so it
        // means finished, not succeeded.
        const QString why = cashErrorText(std::current_exception());
        if (!self || generation != self->_todayGeneration)
            co_return;
        self->_loading = false;
        self->_rebuild();
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not load branches: "), why), colmera::danger);
        emit self->loaded();
    }
}

QCoro::Task<> FranchiseScreen::_loadFinancials()
{
    QPointer<FranchiseScreen> self(this);
    // Counted apart from the other tab's loads, so a refresh of one tab doesn't cancel a read of
    // the other.
    const quint64 generation = ++_finGeneration;
    _loadingFin = true;
    _rebuild();
    try {
        // The cards follow the order of this read; nothing sorts them later.
        const QList<FinanceOrderTerm> byName { { QStringLiteral("display_name"), SortOrder::Descending } };
        const Rows outlets = co_await readAllPages(
            franchiseFrom("franchise_branches", "id, folder_key, display_name, brand"), byName);
        if (!self)
            co_return;
        const Rows sales = co_await readAllPages(
            franchiseFrom("franchise_daily_sales", "id, franchise_branch_id, sale_date, total"));
        if (!self)
            co_return;
        const Rows expenses = co_await readAllPages(
            franchiseFrom("franchise_expenses", "id, franchise_branch_id, expense_date, amount"));
        if (!self)
            co_return;
        // Both folds run before the balance reads, so a bad date or amount ends the load without
        // asking for any outlet's balances.
        QHash<QString, FranchiseMonthMap> salesByMonth = franchiseByMonth(sales, "sale_date", "total");
        QHash<QString, FranchiseMonthMap> expByMonth = franchiseByMonth(expenses, "expense_date", "amount");
        QHash<QString, double> balances;
        QHash<QString, double> petty;
        // Two reads per outlet, one after the other: 10 outlets make 20 requests. The results
        // gather in local maps, so the screen never shows some outlets with new balances and
        // others with old ones.
        for (const Json& outlet : outlets) {
            const QString id = rowText(outlet, "id");
            const std::optional<double> balance
                = co_await franchiseLatestBalance(QStringLiteral("franchise_balance_ledger"), id);
            if (!self)
                co_return;
            if (balance)
                balances.insert(id, *balance);
            const std::optional<double> cash
                = co_await franchiseLatestBalance(QStringLiteral("franchise_petty_cash"), id);
            if (!self)
                co_return;
            if (cash)
                petty.insert(id, *cash);
        }
        // The generation is compared only here. From this test to the rebuild there is no
        // co_await, so the five stored fields change together.
        if (generation != self->_finGeneration)
            co_return;
        self->_franchises = outlets;
        self->_salesByMonth = std::move(salesByMonth);
        self->_expByMonth = std::move(expByMonth);
        self->_balances = std::move(balances);
        self->_petty = std::move(petty);
        self->_loadingFin = false;
        self->_rebuild();
        emit self->financialsLoaded();
    } catch (...) {
        const QString why = cashErrorText(std::current_exception());
        if (!self || generation != self->_finGeneration)
            co_return;
        self->_loadingFin = false;
        self->_rebuild();
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load franchise financials: "), why), colmera::danger);
        emit self->financialsLoaded();
    }
}

QWidget* FranchiseScreen::_tabBtn(const QString& label, int index, QWidget* parent)
{
    const auto& s = colmera::scheme();
    auto* b = new QPushButton(app::tr(label), parent);
    b->setObjectName(index == 0 ? QStringLiteral("todayTab") : QStringLiteral("financialsTab"));
    b->setMinimumHeight(36);
    b->setCursor(Qt::PointingHandCursor);
    const bool on = _tab == index;
    paintChip(b, on ? s.surface : QColor(Qt::transparent), on ? invInk(colmera::accent) : s.mutedText, {}, 9,
        QStringLiteral("font-weight:%1;").arg(on ? 700 : 500));
    QPointer<FranchiseScreen> self(this);
    connect(b, &QPushButton::clicked, this, [self, index] {
        // setTab rebuilds the tab row that holds this very button. The call is queued so that the
        // click handler has returned by then, and the pointer is tested again because the screen
        // may go in between.
        if (self)
            QMetaObject::invokeMethod(
                self,
                [self, index] {
                    if (self)
                        self->setTab(index);
                },
                Qt::QueuedConnection);
    });
    return b;
}

QWidget* FranchiseScreen::_stat(
    const QString& value, const QString& label, const QColor& color, QWidget* parent)
{
    const auto& s = colmera::scheme();
    QColor tint = color;
    // The box is filled with the text's own colour made faint: 48 of 255 on the dark scheme, 20 of
    // 255 on the light one.
    tint.setAlpha(s.dark ? 0x30 : 0x14);
    QWidget* box = revenueBox(parent, QStringLiteral("stat"), tint, Qt::transparent, 10);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(10, 8, 10, 8);
    v->setSpacing(2);
    const QColor& shown = color;
    auto* valueText = revenueText(value, 15, QFont::Bold, shown, box);
    valueText->setObjectName(QStringLiteral("statValue"));
    v->addWidget(valueText);
    v->addWidget(revenueText(app::tr(label), 10, QFont::Normal, s.secondaryText, box));
    return box;
}

QWidget* FranchiseScreen::_buildToday(double total, QScrollArea* scroll, int keepCards)
{
    const auto& s = colmera::scheme();
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 10, 16, 16);
    v->setSpacing(10);
    QWidget* hero = revenueBox(
        page, QStringLiteral("networkCard"), s.dark ? s.raised : colmera::ink, Qt::transparent, 16);
    auto* hv = new QVBoxLayout(hero);
    hv->setContentsMargins(18, 16, 18, 16);
    hv->setSpacing(4);
    const QColor onDark = s.dark ? s.ink : QColor(Qt::white);
    hv->addWidget(
        revenueText(app::tr(QStringLiteral("Network Revenue Today")), 12, QFont::Normal, onDark, hero));
    auto* totalText = revenueText(fmtFinanceWhole(total), 26, QFont::ExtraBold, onDark, hero);
    totalText->setObjectName(QStringLiteral("networkTotal"));
    hv->addWidget(totalText);
    hv->addWidget(revenueText(fmtCount(_branches.size(), QStringLiteral("branches reporting")), 11,
        QFont::Normal, colmera::darkMutedText, hero));
    v->addWidget(hero);
    v->addWidget(revenueText(app::tr(QStringLiteral("Branch Performance")), 15, QFont::Bold, s.ink, page));
    // The rows are kept with the page: a later load may change the screen's.
    auto branches = std::make_shared<const Rows>(_branches);
    // Runs when a card is needed, which can be well after the page was built. It holds the total
    // and the rows of that time but reads _today at the moment of the call; _load replaces _today
    // and rebuilds with no suspension between them.
    auto branchCard = [this, total, page, branches](int at, QWidget*) -> QWidget* {
        const auto& s = colmera::scheme();
        const Json& b = (*branches)[std::size_t(at)];
        // A branch without sales has no entry and gets a default one: revenue 0, covers 0, share
        // 0. It still has its card.
        const FranchiseDay day = _today.value(rowText(b, "id"));
        const double share = franchiseShare(day.revenue, total);
        QVBoxLayout* cv = nullptr;
        QHBoxLayout* head = nullptr;
        QVBoxLayout* names = nullptr;
        QWidget* card = franchiseCardFrame(page, QStringLiteral("branchCard"), &cv, &head, &names);
        const QString name = rowText(b, "name");
        names->addWidget(
            revenueText(name.isEmpty() ? QStringLiteral("Branch") : name, 14, QFont::Bold, s.ink, card));
        QString where = rowText(b, "location");
        if (where.isEmpty())
            where = rowText(b, "address");
        if (!where.isEmpty())
            names->addWidget(revenueText(where, 11, QFont::Normal, s.mutedText, card));
        head->addLayout(names, 1);
        auto* rev = revenueText(fmtFinanceWhole(day.revenue), 14, QFont::Bold, s.accent, card);
        rev->setObjectName(QStringLiteral("branchRevenue"));
        head->addWidget(rev, 0, Qt::AlignTop);
        cv->addLayout(head);
        auto* stats = new QHBoxLayout;
        stats->setSpacing(8);
        stats->addWidget(
            _stat(QString::number(day.covers), QStringLiteral("Covers"), kFranchiseBlue, card), 1);
        // The share is turned into whole percent only for the text, 0.25 to "25%"; the bar below
        // takes the fraction itself.
        stats->addWidget(_stat(wholeText(roundHalfAway(share * 100)) + QLatin1Char('%'),
                             QStringLiteral("Network Share"), colmera::success, card),
            1);
        // Fewer than one cover shows a dash, which also avoids dividing by zero. Revenue of 300
        // over 4 covers shows 75.
        const QString avg
            = day.covers < 1 ? QStringLiteral("-") : fmtFinanceWhole(day.revenue / double(day.covers));
        stats->addWidget(_stat(avg, QStringLiteral("Avg Check"), colmera::mutedText, card), 1);
        cv->addLayout(stats);
        cv->addWidget(new CostsBar(share, colmera::accent, 5, card));
        return card;
    };
    pageListKeepingPlace(scroll, v, int(branches->size()), branchCard, keepCards);
    v->addStretch();
    return page;
}

// Builds the card without a parent, so it belongs to the caller until it is placed in a layout or
// widget.
QWidget* FranchiseScreen::_franchiseCard(const Json& outlet)
{
    const auto& s = colmera::scheme();
    const QString id = rowText(outlet, "id");
    const FranchiseOutletFigures f = figuresOf(id);
    QVBoxLayout* cv = nullptr;
    QHBoxLayout* head = nullptr;
    QVBoxLayout* names = nullptr;
    QWidget* card = franchiseCardFrame(nullptr, QStringLiteral("outletCard"), &cv, &head, &names);
    names->addWidget(revenueText(rowText(outlet, "display_name"), 14, QFont::Bold, s.ink, card));
    names->addWidget(revenueText(rowText(outlet, "brand"), 11, QFont::Normal, s.mutedText, card));
    head->addLayout(names, 1);
    if (!f.latestMonth.isEmpty()) {
        auto* month = revenueText(franchiseMonthLabel(f.latestMonth), 11, QFont::DemiBold, s.mutedText, card);
        month->setObjectName(QStringLiteral("latestMonth"));
        head->addWidget(month, 0, Qt::AlignTop);
    }
    cv->addLayout(head);
    auto* row1 = new QHBoxLayout;
    row1->setSpacing(8);
    row1->addWidget(
        _stat(fmtFinanceWhole(f.latestSales), QStringLiteral("Latest Month Sales"), colmera::success, card),
        1);
    row1->addWidget(
        _stat(fmtFinanceWhole(f.latestExpenses), QStringLiteral("HQ Expenses"), colmera::warning, card), 1);
    cv->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    row2->setSpacing(8);
    row2->addWidget(
        _stat(fmtFinanceWhole(f.balance), QStringLiteral("Current Account Balance"), kFranchiseBlue, card),
        1);
    row2->addWidget(
        _stat(fmtFinanceWhole(f.petty), QStringLiteral("Petty Cash Float"), colmera::mutedText, card), 1);
    cv->addLayout(row2);
    // With a single month the breakdown would only repeat the two figures above it, so the toggle
    // appears from two months on.
    if (f.monthsNewestFirst.size() >= 2) {
        const bool open = _expanded.contains(id);
        auto* line = new QWidget(card);
        auto* lh = new QHBoxLayout(line);
        lh->setContentsMargins(0, 4, 0, 4);
        lh->addStretch();
        lh->addWidget(revenueText(app::tr(open ? QStringLiteral("Hide monthly breakdown")
                                               : QStringLiteral("View monthly breakdown")),
            12, QFont::DemiBold, s.accent, line));
        auto* chevron = new platform::ui::GlyphWidget(
            open ? platform::ui::Glyph::ArrowUp : platform::ui::Glyph::ChevronDown, s.accent, 16, line);
        lh->addWidget(chevron);
        lh->addStretch();
        // Queued for the same reason as the tab buttons: toggleExpanded rebuilds the page this
        // line sits in, so it must not run inside the tap itself.
        QPointer<FranchiseScreen> self(this);
        auto* tap = new core::Tappable(
            line,
            [self, id] {
                if (self)
                    QMetaObject::invokeMethod(
                        self,
                        [self, id] {
                            if (self)
                                self->toggleExpanded(id);
                        },
                        Qt::QueuedConnection);
            },
            8, false, card);
        tap->setObjectName(QStringLiteral("breakdownToggle"));
        cv->addWidget(tap);
        if (open) {
            QWidget* panel = revenueBox(card, QStringLiteral("breakdown"), s.raised, Qt::transparent, 10);
            auto* pv = new QVBoxLayout(panel);
            pv->setContentsMargins(12, 8, 12, 8);
            pv->setSpacing(4);
            const FranchiseMonthMap sales = _salesByMonth.value(id);
            const FranchiseMonthMap expenses = _expByMonth.value(id);
            // The months come from both maps, so one of them may lack a month; it then shows as 0.
            for (const QString& m : f.monthsNewestFirst) {
                auto* h = new QHBoxLayout;
                h->addWidget(revenueText(franchiseMonthLabel(m), 12, QFont::DemiBold, s.ink, panel), 1);
                h->addWidget(revenueText(fmtFranchiseMonthLine(app::tr(QStringLiteral("Sales")), sales.value(m, 0)),
                    12, QFont::Normal, colmera::success, panel));
                h->addSpacing(12);
                h->addWidget(revenueText(fmtFranchiseMonthLine(app::tr(QStringLiteral("Exp")), expenses.value(m, 0)),
                    12, QFont::Normal, colmera::warning, panel));
                pv->addLayout(h);
            }
            cv->addWidget(panel);
        }
    }
    return card;
}

QWidget* FranchiseScreen::_buildFinancials(QScrollArea* scroll, int keepCards)
{
    const auto& s = colmera::scheme();
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 10, 16, 16);
    v->setSpacing(10);
    v->addWidget(
        revenueText(app::tr(QStringLiteral("Franchisee current accounts")), 15, QFont::Bold, s.ink, page));
    v->addWidget(
        revenueText(app::tr(QStringLiteral(
                        "Monthly revenue, HQ-billed expenses, running balance and petty cash per outlet.")),
            12, QFont::Normal, s.mutedText, page));
    if (_franchises.empty()) {
        auto* none = costsEmptyText(QStringLiteral("No franchise financial data yet."), page);
        v->addWidget(none);
    }
    // The copy is shared with the card maker, so the row passed by reference stays valid even
    // after a later load has replaced _franchises.
    auto outlets = std::make_shared<const Rows>(_franchises);
    pageListKeepingPlace(scroll, v, int(outlets->size()),
        [this, outlets](int at, QWidget*) { return _franchiseCard((*outlets)[std::size_t(at)]); }, keepCards);
    v->addStretch();
    return page;
}

// Only the open tab is read again; the other keeps its last figures. The top bar button and the
// refresh action both come here.
void FranchiseScreen::_reloadTab()
{
    if (_tab == 0)
        _load();
    else
        _loadFinancials();
}

// Replaces the top bar, the tab row and the body with new widgets, so pointers to the old ones
// must not be kept across a call. It is cheap to reason about but not partial: even one opened
// card redraws all three.
void FranchiseScreen::_rebuild()
{
    QPointer<FranchiseScreen> self(this);
    auto* refresh = projectBarButton(
        platform::ui::Glyph::Refresh, QStringLiteral("Refresh"), QStringLiteral("refreshButton"), [self] {
            if (self)
                self->_reloadTab();
        });
    costsReplace(_col, _top, new AppTopBar(QStringLiteral("Franchise"), subtitle(), refresh, this));

    const auto& s = colmera::scheme();
    auto* tabsHost = new QWidget(this);
    auto* th = new QVBoxLayout(tabsHost);
    th->setContentsMargins(16, 10, 16, 2);
    QWidget* track = revenueBox(tabsHost, QStringLiteral("tabSwitch"), s.raised, Qt::transparent, 12);
    auto* tl = new QHBoxLayout(track);
    tl->setContentsMargins(4, 4, 4, 4);
    tl->setSpacing(4);
    tl->addWidget(_tabBtn(QStringLiteral("Today"), 0, track), 1);
    tl->addWidget(_tabBtn(QStringLiteral("Financials"), 1, track), 1);
    th->addWidget(track);
    costsReplace(_col, _tabs, tabsHost);

    // A tap on a breakdown line rebuilds the tab: the list keeps its place.
    // The cards it had made are made again at once, so that the kept place is there.
    int keepScroll = 0;
    int keepCards = 0;
    // Has to run before the old body is replaced below. The place is kept only if that body was a
    // list of the same tab; after a tab change or a loading widget, both values stay 0 and the
    // list starts at the top. So a refresh of the open tab starts at the top, while the other
    // tab's load finishing leaves the place as it was.
    if (auto* old = qobject_cast<QScrollArea*>(_body); old && old->property("tab").toInt() == _tab) {
        keepScroll = old->verticalScrollBar()->value();
        keepCards = rowsMadeAsSeen(old);
    }
    QWidget* next = nullptr;
    if (_tab == 0 && _loading) {
        next = new LoadingWidget(QStringLiteral("Loading franchise data..."), this);
    } else if (_tab == 1 && _loadingFin) {
        next = new LoadingWidget(QStringLiteral("Loading franchisee financials..."), this);
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(_tab == 0 ? _buildToday(franchiseNetworkTotal(_today), scroll, keepCards)
                                    : _buildFinancials(scroll, keepCards));
        // Marks the list with its tab, which is what the next rebuild compares before it keeps the
        // place.
        scroll->setProperty("tab", _tab);
        invRestoreScroll(scroll, keepScroll);
        next = scroll;
    }
    costsReplace(_col, _body, next);
    // The stretch belongs to the widget's item in the layout, so it is set again for each new
    // body; it gives the body the height left under the bar and tabs.
    _col->setStretchFactor(_body, 1);
}

QUILLORA_REGISTER_SCREEN(FranchiseScreen)

} // namespace app
