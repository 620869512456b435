/*
 * Compares revenue, costs and gross profit over two date ranges, each with its own optional
 * branch, in a table with a change column. Opening the screen draws the body, reads the branches
 * and then loads the figures; a new date, branch or refresh goes through the same _load. That load
 * fetches period A and then period B, turns the raw sums into named figures and redraws the whole
 * body. A sum that could not be read stays empty rather than zero, and the emptiness carries
 * through to the totals, the dashes and the colours. Loads may overlap, so a generation number
 * decides whose result is kept.
 */
#include "app/screens/finance/pnl_comparison_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/data/sales_repo.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/sheet_colors.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/format_finance.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// The two periods' colours: the accent and the info word of the installed theme; on the
// table's dark header row, the dark theme's words, which read on dark grounds.
QColor compareA()
{
    return colmera::scheme().accent;
}
QColor compareB()
{
    return colmera::info;
}
const QColor& kCompareGrey = colmera::mutedText;
const QColor& kCompareUp = colmera::success;
const QColor& kCompareDown = colmera::danger;

// An empty operand makes the result empty, so a failed read cannot pass for a zero: 200 plus none
// is none, while 200 plus 0 is 200.
std::optional<double> compareSum(const std::optional<double>& a, const std::optional<double>& b)
{
    if (!a || !b)
        return std::nullopt;
    return *a + *b;
}

// Gives the yyyy-MM-dd form, such as 2024-03-05, that the date filters in _fetchPeriod send.
QString compareDay(const QDate& d)
{
    return d.toString(Qt::ISODate);
}

} // namespace

// --- rules

PnlPeriodFigures pnlPeriodFigures(const PnlPeriodSums& s)
{
    // One missing cost empties the total and therefore the gross profit below. With revenue 1000,
    // expenses 200, purchases 300 and petty cash 50, the total is 550 and the gross profit 450;
    // without the petty cash both are empty, though revenue, expenses and purchases still show.
    const std::optional<double> total = compareSum(compareSum(s.expenses, s.purchases), s.pettyCash);
    std::optional<double> gross;
    if (s.revenue && total)
        gross = *s.revenue - *total;
    // These names are also keys: pnlFigure looks them up, and pnlCompareChangeColor and the table
    // test for "Revenue" and "Gross Profit". Renaming one here means renaming it there too.
    return { { QStringLiteral("Revenue"), s.revenue }, { QStringLiteral("Expenses"), s.expenses },
        { QStringLiteral("Purchases"), s.purchases }, { QStringLiteral("Petty Cash"), s.pettyCash },
        { QStringLiteral("Total Cost"), total }, { QStringLiteral("Gross Profit"), gross } };
}

// Two cases stay apart here: a name that is present with an empty value returns empty and shows as
// a dash, while a name that is not in the list returns 0.
std::optional<double> pnlFigure(const PnlPeriodFigures& figures, const QString& name)
{
    for (const auto& [n, v] : figures)
        if (n == name)
            return v;
    return 0.0; // absent from a period counts 0
}

// The dash marks a figure that could not be worked out; a real zero is still formatted as an
// amount.
QString pnlCompareAmount(const std::optional<double>& v)
{
    return v ? fmtFinanceCents(*v) : QStringLiteral("—");
}

// Period B is the base of the percentage: A 120 against B 100 gives (120 - 100) / 100 * 100 = 20.
// A base of zero has no percentage, so it gets the dash just as a missing side does.
QString pnlCompareChange(const std::optional<double>& a, const std::optional<double>& b)
{
    if (!a || !b || *b == 0)
        return QStringLiteral("—");
    return fmtPercent1((*a - *b) / *b * 100, true);
}

QColor pnlCompareChangeColor(
    const QString& figure, const std::optional<double>& a, const std::optional<double>& b)
{
    // This test also guards the dereferences below: the dash is returned whenever either side is
    // empty, so past this point both hold a value. The text must stay the same as the one
    // pnlCompareChange returns.
    if (pnlCompareChange(a, b) == QStringLiteral("—"))
        return kCompareGrey;
    const bool income = figure == QLatin1String("Revenue") || figure == QLatin1String("Gross Profit");
    const bool grew = *a > *b;
    // Growth is good for income and bad for a cost. Revenue going from 100 to 120 has both flags
    // true and takes the up colour; Expenses doing the same has income false and grew true, and
    // takes the down colour.
    return (income == grew) ? kCompareUp : kCompareDown;
}

// Period A runs from the first of the month to the given day, and period B is the whole month
// before. For 15 March 2024 that is 1 to 15 March against 1 to 29 February; stepping from the
// first of the month gets month lengths and the turn of the year right.
PnlComparePeriods pnlDefaultPeriods(const QDate& day)
{
    PnlComparePeriods p;
    p.aFrom = QDate(day.year(), day.month(), 1);
    p.aTo = day;
    p.bFrom = p.aFrom.addMonths(-1);
    p.bTo = p.aFrom.addDays(-1);
    return p;
}

// Serves as the filter for the petty cash rows in _fetchPeriod. The match is exact, so a row with
// another status or none adds nothing to the costs.
bool pnlPettyCashCounts(const Json& row)
{
    const QString status = rowText(row, "status");
    return status == QLatin1String("approved") || status == QLatin1String("paid");
}

// --- the screen

PnlCompareScreen::PnlCompareScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PnlCompareScreen"));
    const PnlComparePeriods p = pnlDefaultPeriods(cairoBusinessNow().date());
    _aFrom = p.aFrom;
    _aTo = p.aTo;
    _bFrom = p.bFrom;
    _bTo = p.bTo;
    _col = screenColumn(this);
    _col->addWidget(new AppTopBar(
        QStringLiteral("P&L Comparison"), QStringLiteral("Period A vs Period B"), nullptr, this));
    QPointer<PnlCompareScreen> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    // The body is drawn once before any data arrives, which needs _col and so must come after the
    // column is made. The figures are loaded from _loadBranches, once the branch list is in.
    rebuild();
    _loadBranches();
}

// Replaces both ranges before a single load, so no load runs with one new period and one old.
void PnlCompareScreen::setPeriods(const PnlComparePeriods& p)
{
    _aFrom = p.aFrom;
    _aTo = p.aTo;
    _bFrom = p.bFrom;
    _bTo = p.bTo;
    _load();
}

void PnlCompareScreen::setBranches(const std::optional<QString>& a, const std::optional<QString>& b)
{
    _branchA = a;
    _branchB = b;
    _load();
}

QCoro::Task<> PnlCompareScreen::_loadBranches()
{
    // The widget can be destroyed while the coroutine waits. The QPointer then turns null, so it
    // must be tested after each wait before a member is touched.
    QPointer<PnlCompareScreen> self(this);
    try {
        const Rows rows = co_await RefData::branches();
        if (!self)
            co_return;
        self->_branches = rows;
        self->rebuild();
        self->_load();
    } catch (...) {
        const QString why = cashErrorText(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Could not load branches: "), why), colmera::danger);
    }
}

// Runs four reads in turn, each in its own try block, so that one failure leaves only its own sum
// unset and the rest are still fetched. Returns the figures together with the first error text,
// which is empty when all went well.
QCoro::Task<std::pair<PnlPeriodFigures, QString>> PnlCompareScreen::_fetchPeriod(
    QDate from, QDate to, std::optional<QString> branch)
{
    const QString s = compareDay(from);
    const QString e = compareDay(to);
    // The day after the range, used as an exclusive bound on created_at so that rows stamped
    // during the last day count. For a range ending 31 March the filter is "before 1 April"; "up
    // to 31 March" would stop at that day's midnight.
    const QString e1 = compareDay(to.addDays(1));
    auto& db = platform::backend::BackendClient::instance();
    PnlPeriodSums sums;
    QString firstError;
    // Keeps only the first failure, so a lost connection that breaks all four reads gives one
    // message per period and not four.
    auto failed = [&firstError](std::exception_ptr p) {
        if (firstError.isEmpty())
            firstError = cashErrorText(p);
    };
    try {
        auto q = db.from(QStringLiteral("sales"));
        q.select(QStringLiteral("id, amount, discount_amount"))
            .gte(QStringLiteral("date"), s)
            .lte(QStringLiteral("date"), e);
        // No branch means no filter, so the sum covers all branches the query returns.
        if (branch)
            q.eq(QStringLiteral("branch_id"), *branch);
        const Rows rows = co_await readAllPages(q);
        sums.revenue = SalesRepo::sumRevenue(rows);
    } catch (...) {
        failed(std::current_exception());
    }
    try {
        auto q = db.from(QStringLiteral("expense_claims"));
        q.select(QStringLiteral("id, amount"))
            .eq(QStringLiteral("status"), QStringLiteral("approved"))
            .gte(QStringLiteral("created_at"), s)
            .lt(QStringLiteral("created_at"), e1);
        if (branch)
            q.eq(QStringLiteral("branch_id"), *branch);
        // The sum is assigned only after the wait succeeds; an exception skips the assignment and
        // the figure shows as a dash.
        const double v = co_await sumAllPages(q, QStringLiteral("amount"));
        sums.expenses = v;
    } catch (...) {
        failed(std::current_exception());
    }
    try {
        auto q = db.from(QStringLiteral("inventory_movements"));
        q.select(QStringLiteral("id, total_value"))
            .eq(QStringLiteral("movement_type"), QStringLiteral("purchase_receipt"))
            .gte(QStringLiteral("movement_date"), s)
            .lte(QStringLiteral("movement_date"), e);
        if (branch)
            q.eq(QStringLiteral("branch_id"), *branch);
        const double v = co_await sumAllPages(q, QStringLiteral("total_value"));
        sums.purchases = v;
    } catch (...) {
        failed(std::current_exception());
    }
    try {
        auto q = db.from(QStringLiteral("petty_cash"));
        // The status is selected as well because the rows are filtered here, after the read, and
        // not by the query.
        q.select(QStringLiteral("id, amount, status"))
            .gte(QStringLiteral("created_at"), s)
            .lt(QStringLiteral("created_at"), e1);
        if (branch)
            q.eq(QStringLiteral("branch_id"), *branch);
        const Rows rows = co_await readAllPages(q);
        Rows counted;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(counted), pnlPettyCashCounts);
        sums.pettyCash = financeStrictSum(counted, "amount");
    } catch (...) {
        failed(std::current_exception());
    }
    co_return std::make_pair(pnlPeriodFigures(sums), firstError);
}

QCoro::Task<> PnlCompareScreen::_load()
{
    QPointer<PnlCompareScreen> self(this);
    // The number is kept for comparison with _generation after the waits. A run that no longer
    // matches has been overtaken and leaves without changing the data, the loading flag or the
    // screen.
    const quint64 generation = cashLoadBegins(this, _generation, _loading, &PnlCompareScreen::rebuild);
    try {
        // Copies, because the user can change a date or branch while period A is being fetched;
        // period B must still use the choices this run began with.
        const QDate aFrom = _aFrom, aTo = _aTo, bFrom = _bFrom, bTo = _bTo;
        const std::optional<QString> branchA = _branchA;
        const std::optional<QString> branchB = _branchB;
        const auto a = co_await _fetchPeriod(aFrom, aTo, branchA);
        if (!self)
            co_return;
        const auto b = co_await self->_fetchPeriod(bFrom, bTo, branchB);
        if (!self || generation != self->_generation)
            co_return;
        self->_dataA = a.first;
        self->_dataB = b.first;
        // Must be cleared before rebuild, which draws the loading widget and returns early while
        // the flag is set.
        self->_loading = false;
        self->rebuild();
        // A partial failure still shows the figures that were read; the message comes on top of
        // them, one for each period that had an error.
        for (const QString& why : { a.second, b.second })
            if (!why.isEmpty())
                platform::ui::showSnackBar(
                    self, failureLine(QStringLiteral("Could not load P&L data: "), why), colmera::danger);
        emit self->loaded();
    } catch (...) {
        const QString why = cashErrorText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &PnlCompareScreen::rebuild,
            failureLine(QStringLiteral("Could not load P&L data: "), why));
    }
}

void PnlCompareScreen::_pickDate(bool periodA, bool start)
{
    // A reference to the member itself, so the accepted date is written straight into the right
    // one of the four. Cancelling returns before the write and starts no load.
    QDate& target = periodA ? (start ? _aFrom : _aTo) : (start ? _bFrom : _bTo);
    const QDate today = platform::clock().nowLocal().date();
    platform::ui::DatePickerDialog dialog(this, target, QDate(2020, 1, 1), today,
        app::tr(QStringLiteral("Date")), app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
    if (dialog.exec() != QDialog::Accepted)
        return;
    target = dialog.date();
    _load();
}

// Discards the old body and builds a new one from the current members, so pointers to its buttons,
// pickers or labels do not outlast a call. The period panel is drawn in every state; the table
// only when no load is running.
void PnlCompareScreen::rebuild()
{
    const auto& s = colmera::scheme();
    QVBoxLayout* col = replaceBody(_col, _body, this, false);
    QPointer<PnlCompareScreen> self(this);

    QWidget* panel = revenueBox(_body, QStringLiteral("comparePanel"), s.surface, s.line, 0);
    auto* pv = new QVBoxLayout(panel);
    pv->setContentsMargins(16, 10, 16, 10);
    pv->setSpacing(8);
    // Called twice below, for A and for B, while the locals it captures by reference still exist.
    // The click handlers inside run later and therefore capture by value.
    auto periodLine = [&](bool isA) {
        auto* h = new QHBoxLayout;
        auto* square = new QWidget(panel);
        square->setFixedSize(12, 12);
        square->setAttribute(Qt::WA_StyledBackground, true);
        paintRoundedFill(square, cssColor(isA ? compareA() : compareB()), 2);
        h->addWidget(square, 0, Qt::AlignVCenter);
        h->addWidget(revenueText(app::tr(isA ? QStringLiteral("Period A") : QStringLiteral("Period B")), 14,
                         QFont::Bold, s.ink, panel),
            1, Qt::AlignVCenter);
        for (int i = 0; i < 2; ++i) {
            if (i == 1)
                h->addWidget(revenueText(QStringLiteral("—"), 13, QFont::Normal, s.mutedText, panel));
            const QDate d = isA ? (i == 0 ? _aFrom : _aTo) : (i == 0 ? _bFrom : _bTo);
            // Only the date is shown; noon gives it a time that stays clear of midnight, which
            // some time zones skip when the clocks change.
            auto* btn
                = new QPushButton(fmtDate(QDateTime(d, QTime(12, 0)), QStringLiteral("d MMM yyyy")), panel);
            // Yields dateAFrom, dateATo, dateBFrom and dateBTo.
            btn->setObjectName(QStringLiteral("date%1%2").arg(isA ? 'A' : 'B').arg(i == 0 ? "From" : "To"));
            paintChip(btn, s.raised, s.ink, s.line, 8, QStringLiteral("padding:4px 10px;"));
            connect(btn, &QPushButton::clicked, this, [self, isA, i] {
                if (self)
                    self->_pickDate(isA, i == 0);
            });
            h->addWidget(btn);
        }
        pv->addLayout(h);
        // Leaves only this lambda, not rebuild: until the branches are read, the panel has the
        // date buttons and no branch pickers.
        if (_branches.empty())
            return;
        auto* h2 = new QHBoxLayout;
        h2->addWidget(revenueText(app::tr(isA ? QStringLiteral("Branch A") : QStringLiteral("Branch B")), 12,
            QFont::DemiBold, s.mutedText, panel));
        auto* box = new QComboBox(panel);
        box->setObjectName(isA ? QStringLiteral("branchA") : QStringLiteral("branchB"));
        // The invalid QVariant stands for no branch; the handler below turns it back into an empty
        // optional, which drops the branch filter from the queries.
        box->addItem(app::tr(QStringLiteral("All")), QVariant());
        for (const Json& b : _branches)
            box->addItem(rowText(b, "name"), rowText(b, "id"));
        const std::optional<QString>& current = isA ? _branchA : _branchB;
        // findData gives -1 for an id that is not in the list, and the clamp turns that into the
        // first entry.
        box->setCurrentIndex(current ? std::max(0, box->findData(*current)) : 0);
        // The activated signal comes only from a user's choice. The setCurrentIndex call in each
        // rebuild does not raise it, so redrawing cannot start another load.
        connect(box, &QComboBox::activated, this, [self, box, isA](int idx) {
            if (!self)
                return;
            const QVariant v = box->itemData(idx);
            const std::optional<QString> id
                = v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
            if (isA)
                self->_branchA = id;
            else
                self->_branchB = id;
            self->_load();
        });
        h2->addWidget(box, 1);
        pv->addLayout(h2);
    };
    periodLine(true);
    periodLine(false);
    col->addWidget(panel);

    if (_loading) {
        col->addWidget(new LoadingWidget({}, _body), 1);
        return;
    }
    QVBoxLayout* v = nullptr;
    QScrollArea* scroll = plainScrollPage(_body, QMargins(16, 12, 16, 20), -1, &v);
    QWidget* page = v->parentWidget();
    QWidget* table = revenueBox(page, QStringLiteral("compareTable"), s.surface, s.line, 8);
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Each cell is its own filled widget, and with no grid spacing the fills join into solid rows.
    // The optional name goes to the label, not to the cell.
    auto cell = [&](int r, int c, const QString& t, bool bold, const QColor& color, const QColor& fill,
                    const QString& name = {}) {
        auto* w = new QWidget(table);
        w->setAttribute(Qt::WA_StyledBackground, true);
        paintRoundedFill(w, cssColor(fill), 0);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(10, 10, 10, 10);
        auto* label = revenueText(t, 12, bold ? QFont::Bold : QFont::Normal, color, w);
        if (!name.isEmpty())
            label->setObjectName(name);
        h->addWidget(label);
        grid->addWidget(w, r, c);
    };
    // This fill is the same in both themes, which is why the header cells take fixed white and
    // dark-theme colours instead of the current scheme's.
    const QColor header(0x1E, 0x1B, 0x14);
    cell(0, 0, app::tr(QStringLiteral("Metric")), true, colmera::white, header);
    cell(0, 1, app::tr(QStringLiteral("Period A")), true, colmera::darkColors.accent, header);
    cell(0, 2, app::tr(QStringLiteral("Period B")), true, colmera::darkColors.info, header);
    cell(0, 3, app::tr(QStringLiteral("Change")), true, colmera::white, header);
    int r = 1;
    // Period A sets the rows and their order, and period B is matched by name. While _dataA is
    // empty the table has just its header.
    for (const auto& [name, a] : _dataA) {
        const bool strong = name == QLatin1String("Revenue") || name == QLatin1String("Gross Profit");
        const QColor fill = strong ? (s.dark ? s.raised : colmera::warmRow) : s.surface;
        const std::optional<double> b = pnlFigure(_dataB, name);
        cell(r, 0, app::tr(name), strong, s.ink, fill);
        // The label names use the untranslated figure name, as in "a_Revenue", so they stay the
        // same in every language.
        cell(r, 1, pnlCompareAmount(a), strong, compareA(), fill, QStringLiteral("a_") + name);
        cell(r, 2, pnlCompareAmount(b), strong, compareB(), fill, QStringLiteral("b_") + name);
        cell(r, 3, pnlCompareChange(a, b), strong, pnlCompareChangeColor(name, a, b), fill,
            QStringLiteral("change_") + name);
        ++r;
    }
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    v->addWidget(table);
    v->addStretch();
    col->addWidget(scroll, 1);
}

QUILLORA_REGISTER_SCREEN(PnlCompareScreen)

} // namespace app
