/*
 * Shows the general ledger: the period with its debit and credit totals, the statements' figures,
 * the journal entries and the chart of accounts. readLedger gathers everything into one
 * LedgerRead, _load moves it into the screen's members, and rebuild draws the page anew from those
 * members. _dataStatus travels with the figures and decides whether they appear as amounts or as a
 * dash, so its section keys must be the same where a failure is noted and where it is looked up.
 * Saving an entry and syncing both write to the backend first and then run _load, so the page
 * shows what was stored.
 */
#include "app/screens/accounting/general_ledger_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/accounting/accounting_kit.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/format_accounting.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "app/widgets/inventory_ui.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <map>

namespace app {

namespace {

using platform::backend::SortOrder;

// Takes the place of a figure whose read failed, so that it is not mistaken for a true zero.
QString ledgerDash()
{
    return QStringLiteral("—");
}

// Only prepares the request. The caller adds its filters and order, then executes it or hands it
// to readAllPages. Both arguments are read as Latin-1, so they must stay plain ASCII names.
platform::backend::QueryBuilder ledgerFrom(const char* table, const char* columns)
{
    auto q = platform::backend::BackendClient::instance().from(QString::fromLatin1(table));
    q.select(QString::fromLatin1(columns));
    return q;
}

// The one period row `q` asks for, or nothing; a failed read is noted in `status` under
// `label` (the screen then says the period is not known).
QCoro::Task<std::optional<Json>> ledgerReadPeriod(
    platform::backend::QueryBuilder q, DataStatus& status, QString label)
{
    try {
        // `status` is a reference held across this wait. Both calls in readLedger are awaited at
        // once, so the LedgerRead that owns it is still alive when the answer or the failure
        // arrives.
        const Json row = co_await q.execute();
        if (row.is_object())
            co_return row;
    } catch (const std::exception& e) {
        // The error goes no further than this: the caller gets nullopt, the same as for a period
        // that does not exist, and only `status` tells the two apart.
        status.fail(QStringLiteral("period"), QString::fromUtf8(e.what()), label);
    }
    co_return std::nullopt;
}

// The hairline between the rows of a card.
QFrame* ledgerRule(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    paintRoundedFill(line, cssColor(colmera::scheme().line), 0);
    return line;
}

// `title` is the English wording and is translated here, so callers must not pass text that is
// already translated.
QWidget* ledgerHeading(const QString& title, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 12, 0, 4);
    h->setSpacing(8);
    h->addWidget(revenueText(QStringLiteral("▌"), 14, QFont::Bold, invInk(colmera::accent), w));
    h->addWidget(revenueText(app::tr(title), 15, QFont::Bold, colmera::scheme().ink, w), 1);
    return w;
}

// `message` is the English wording, translated here. `name` becomes the box's name, which tells
// the empty entries card from the empty accounts card.
QWidget* ledgerEmptyCard(const QString& message, const QString& name, QWidget* parent)
{
    const auto& s = colmera::scheme();
    QWidget* box = revenueBox(parent, name, s.surface, s.line, 12);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(16, 18, 16, 18);
    auto* t = revenueText(app::tr(message), 13, QFont::Normal, s.mutedText, box);
    v->addWidget(t, 0, Qt::AlignHCenter);
    return box;
}

// The ledger: the accounts and the entries with their totals (a failure there fails the
// whole read), the period shown, the trial balance and the statements' figures (a failure
// of one of these is noted in `status` and leaves its figures at zero).
struct LedgerRead {
    Rows accounts, entries;
    std::optional<Json> period;
    double debit = 0, credit = 0, revenue = 0, expense = 0, assets = 0, liabilities = 0, equity = 0;
    DataStatus status;
};

// Reads one after the other. The accounts, entries and lines are read outside any try, so an
// exception there leaves the coroutine and ends in the failure handler of _load. The later parts
// catch their own errors and let the rest of the ledger through. The language comes in as a
// parameter, so the labels of all failures in one load are in the same language.
QCoro::Task<LedgerRead> readLedger(bool arabic)
{
    LedgerRead read;
    const QList<FinanceOrderTerm> byCode { { QStringLiteral("code"), SortOrder::Descending } };
    const QList<FinanceOrderTerm> byDate { { QStringLiteral("entry_date"), SortOrder::Descending } };
    const QList<FinanceOrderTerm> byEntry { { QStringLiteral("entry_id"), SortOrder::Descending } };
    auto accountsQuery = ledgerFrom("chart_of_accounts", "id, code, name, type, parent_id");
    auto entriesQuery = ledgerFrom("journal_entries", "id, entry_date, memo, posted, branch_id, period_id");
    auto linesQuery = ledgerFrom("journal_lines", "id, entry_id, debit, credit");
    read.accounts = co_await readAllPages(accountsQuery, byCode);
    Rows rawEntries = co_await readAllPages(entriesQuery, byDate);
    Rows lines = co_await readAllPages(linesQuery, byEntry);
    // Needs the complete set of lines: a line left out would lower the amount shown for its entry.
    read.entries = ledgerEntryTotals(rawEntries, lines);

    // The current period by the device's calendar, else the latest one.
    const QDate today = platform::clock().nowLocal().date();
    const QString periodLabel = trL(QStringLiteral("current period"), arabic);
    {
        auto q = ledgerFrom("gl_periods", "id, year, month, status");
        q.eq(QStringLiteral("year"), today.year()).eq(QStringLiteral("month"), today.month()).maybeSingle();
        read.period = co_await ledgerReadPeriod(std::move(q), read.status, periodLabel);
    }
    // Reached both when no period matches this month and when that read failed, since
    // ledgerReadPeriod answers nullopt for both.
    if (!read.period) {
        auto q = ledgerFrom("gl_periods", "id, year, month, status");
        // Year before month, both descending, so that month 2 of a later year comes ahead of month
        // 11 of the year before.
        q.order(QStringLiteral("year"), SortOrder::Descending)
            .order(QStringLiteral("month"), SortOrder::Descending)
            .limit(1)
            .maybeSingle();
        read.period = co_await ledgerReadPeriod(std::move(q), read.status, periodLabel);
    }

    // Declared outside the try so that the totals are still there after it, whether the read
    // succeeded or was reset by the catch.
    MoneySum debit;
    MoneySum credit;
    try {
        auto trialQuery = ledgerFrom("v_trial_balance", "debit_total, credit_total");
        const QList<FinanceOrderTerm> none;
        const Rows rows = co_await readAllPages(trialQuery, none, false);
        for (const Json& r : rows) {
            debit += rowNumber(r, "debit_total");
            credit += rowNumber(r, "credit_total");
        }
    } catch (const std::exception& e) {
        // This key is what _summaryHeader asks for. Once it is marked as failed, the two totals
        // become dashes and the balance check reports that it is unavailable.
        read.status.fail(QStringLiteral("trial balance"), QString::fromUtf8(e.what()),
            trL(QStringLiteral("trial balance"), arabic));
        // Both sides go back to zero together, so a failure partway through the rows cannot leave
        // a partial total on one or both of them.
        debit = credit = MoneySum();
    }

    MoneySum revenue, expense, assets, liabilities, equity;
    try {
        auto pnlQuery = ledgerFrom("v_pnl_gl", "account_type, amount");
        auto bsQuery = ledgerFrom("v_balance_sheet", "account_type, balance");
        const QList<FinanceOrderTerm> none;
        // Both views are read before any row is added, so if the second read fails, the revenue
        // and expense sums are still zero too.
        const Rows pnl = co_await readAllPages(pnlQuery, none, false);
        const Rows bs = co_await readAllPages(bsQuery, none, false);
        // Every type other than "income" counts as expense. Rows of 900 income and 650 expense
        // give revenue 900 and expense 650, and _statementsCard then works out a net of 250.
        for (const Json& r : pnl)
            (rowText(r, "account_type") == QLatin1String("income") ? revenue : expense) += rowNumber(r, "amount");
        // Liabilities and equity are subtracted because the screen shows them with the opposite
        // sign to the view's: a liability balance of -500 becomes 500 here. Assets keep their
        // sign, and a row of any other type is left out.
        for (const Json& r : bs) {
            const QString type = rowText(r, "account_type");
            if (type == QLatin1String("asset"))
                assets += rowNumber(r, "balance");
            else if (type == QLatin1String("liability"))
                liabilities -= rowNumber(r, "balance");
            else if (type == QLatin1String("equity"))
                equity -= rowNumber(r, "balance");
        }
    } catch (const std::exception& e) {
        read.status.fail(QStringLiteral("statements"), QString::fromUtf8(e.what()),
            trL(QStringLiteral("P&L / balance sheet"), arabic));
    }
    // The sums become plain doubles only here, after the last row has been added.
    read.debit = debit.value();
    read.credit = credit.value();
    read.revenue = revenue.value();
    read.expense = expense.value();
    read.assets = assets.value();
    read.liabilities = liabilities.value();
    read.equity = equity.value();
    co_return read;
}

} // namespace

// --- rules

LedgerBalance ledgerBalance(double debit, double credit, bool trialBalanceOk)
{
    // Must come first: a failed trial balance read leaves both totals at zero, and comparing 0
    // with 0 would report a balanced ledger.
    if (!trialBalanceOk)
        return { false, QStringLiteral("Trial balance unavailable — pull down to retry") };
    // Debits and credits are compared to the piastre (100.004 against 100 balances).
    if (moneyCompare(debit, credit) == 0)
        return { true, QStringLiteral("Balanced — debits equal credits") };
    // The difference is given without its sign, so the text does not tell which side is larger:
    // 1200 against 1150 and 1150 against 1200 both give 50. The sentence stays in English here.
    // _summaryHeader recognises its opening words to translate them, so the wording must be
    // changed in both places.
    return { false,
        QStringLiteral("Out of balance by") + QLatin1Char(' ') + fmtLedgerMoney(std::fabs(moneyMinus(debit, credit))) };
}

// Gives each entry a "_total", the sum of its lines' debits. Credits are not added, since in a
// balanced entry they repeat the same amount: debits of 60 and 40 against a credit of 100 give
// 100, not 200. The order of the entries is kept, and the arguments are not altered.
Rows ledgerEntryTotals(const Rows& entries, const Rows& lines)
{
    std::map<QString, MoneySum> totals;
    for (const Json& line : lines) {
        // A line without an entry id belongs to no entry and is skipped. Ids are turned into text,
        // because the lookup below uses the entry's id as text.
        const Json& id = rowField(line, "entry_id");
        if (!id.is_null())
            totals[toText(id)] += rowNumber(line, "debit");
    }
    Rows out = entries;
    for (Json& e : out) {
        const auto it = totals.find(rowText(e, "id"));
        // An entry without lines gets 0, so the field is present on every row returned. It exists
        // only in memory, for _buildEntries to read; it is not one of the columns requested from
        // the backend.
        e["_total"] = it == totals.end() ? 0.0 : it->second.value();
    }
    return out;
}

// Takes months from 1 to 12, so 1 picks the first name and 12 the last. Anything else gives an
// empty string instead of reading outside the array.
QString ledgerMonthName(int month)
{
    static const std::array<const char*, 12> names { "January", "February", "March", "April", "May", "June",
        "July", "August", "September", "October", "November", "December" };
    if (month < 1 || month > 12)
        return {};
    return app::tr(QString::fromLatin1(names[std::size_t(month - 1)]));
}

// The match is exact, including letter case. An unknown type comes back as it is, untranslated.
QString ledgerTypeLabel(const QString& type)
{
    static const std::array<std::pair<const char*, const char*>, 5> labels { { { "asset", "Assets" },
        { "liability", "Liabilities" }, { "equity", "Equity" }, { "income", "Income" },
        { "expense", "Expenses" } } };
    for (const auto& [key, label] : labels)
        if (type == QLatin1String(key))
            return app::tr(QString::fromLatin1(label));
    return type;
}

// Without a period the title says so. A month that is not a whole number becomes 0, for which
// ledgerMonthName gives an empty name. The year goes through QString::number, which adds no
// thousands separator.
QString ledgerPeriodTitle(const std::optional<Json>& period)
{
    if (!period)
        return app::tr(QStringLiteral("No open period"));
    const int month = wholeInt(rowNumber(*period, "month")).value_or(0);
    const qint64 year = wholeNumber(rowNumber(*period, "year")).value_or(0);
    return ledgerMonthName(month) + QLatin1Char(' ') + QString::number(year);
}

// Returns the id of the first row whose year and month both match the date. A year or month that
// is not whole gives an empty optional, which never equals a number, so such a row is passed over,
// as is one with a null id.
std::optional<QString> ledgerPeriodIdFor(const Rows& periods, const QDate& date)
{
    for (const Json& p : periods) {
        if (wholeInt(rowNumber(p, "year")) == date.year() && wholeInt(rowNumber(p, "month")) == date.month()
            && !rowField(p, "id").is_null())
            return rowText(p, "id");
    }
    return std::nullopt;
}

// Builds the row for a new entry. It is never marked as posted, so it appears in the list as a
// draft.
Json ledgerEntryRow(const QDate& date, const QString& memo, const std::optional<QString>& branchId,
    const std::optional<QString>& periodId)
{
    Json row = Json::object();
    row["entry_date"] = date.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    row["memo"] = memo.trimmed().toStdString();
    row["posted"] = false;
    // Without a branch the key is left out altogether instead of being sent as null; the period
    // below is treated the same way.
    if (branchId)
        row["branch_id"] = branchId->toStdString();
    if (periodId)
        row["period_id"] = periodId->toStdString();
    return row;
}

// --- the screen

GeneralLedgerScreen::GeneralLedgerScreen(QWidget* parent)
    : QWidget(parent)
{
    // _col has to be set before the first rebuild, because rebuild places the page's body in it.
    // The callback handed over here starts a fresh load.
    _col = acctScreenFrame(this, QStringLiteral("GeneralLedgerScreen"), QStringLiteral("General Ledger"),
        QStringLiteral("Chart of accounts & journals"), [this] { _load(); });
    rebuild();
    _load();
}

QCoro::Task<LoadOutcome> GeneralLedgerScreen::_load()
{
    // The language is read once, at the start, and copied into both callbacks that need it, so a
    // change of language during the load does not mix the labels.
    const bool arabic = AppState::instance().language() == QLatin1String("ar");
    // Not a coroutine itself: the flag, the cleared status and the rebuild all take effect before
    // the read is started, so the failures of the previous load are no longer on display while the
    // new one runs.
    _loading = true;
    _dataStatus.reset();
    rebuild();
    // The handlers receive the screen as a parameter and do not capture `this`. The reader touches
    // no member either: it fills its own LedgerRead, and the members change only in one step at
    // the end.
    return _loads.run(
        this, [arabic] { return readLedger(arabic); },
        [](GeneralLedgerScreen& s, LedgerRead read) {
            s._accounts = std::move(read.accounts);
            s._entries = std::move(read.entries);
            s._period = std::move(read.period);
            s._totalDebit = read.debit;
            s._totalCredit = read.credit;
            s._pnlRevenue = read.revenue;
            s._pnlExpense = read.expense;
            s._bsAssets = read.assets;
            s._bsLiabilities = read.liabilities;
            s._bsEquity = read.equity;
            s._dataStatus = read.status;
            settleLoad(&s, s._loading, &GeneralLedgerScreen::rebuild);
        },
        [arabic](GeneralLedgerScreen& s, const std::exception_ptr& e) {
            const QString why = cashErrorText(e);
            // The totals are not cleared here. The two failures noted below are what keep their
            // old values off the screen, as each amount is shown only while its section is ok.
            s._accounts.clear();
            s._entries.clear();
            s._period.reset();
            // Without the ledger no total on screen can be trusted: the balance check shows
            // as failed rather than "Balanced".
            s._dataStatus.fail(
                QStringLiteral("trial balance"), why, trL(QStringLiteral("trial balance"), arabic));
            s._dataStatus.fail(
                QStringLiteral("statements"), why, trL(QStringLiteral("P&L / balance sheet"), arabic));
            settleLoad(&s, s._loading, &GeneralLedgerScreen::rebuild,
                failureLine(QStringLiteral("Could not load general ledger: "), why));
        });
}

// Runs the backend's posting and then reloads the ledger. _syncing stays true until the reload has
// finished, which keeps the button disabled and stops a second run from starting meanwhile.
QCoro::Task<> GeneralLedgerScreen::_syncFromSource()
{
    if (_syncing)
        co_return;
    // The screen can be closed during either wait. After each one, `self` is tested before a
    // member is touched.
    QPointer<GeneralLedgerScreen> self(this);
    _syncing = true;
    rebuild();
    try {
        // Each run asks for the whole range, from a fixed first day up to today by the device's
        // clock, and not just for the days since the last sync.
        Json params = Json::object();
        params["p_from"] = "2023-01-01";
        params["p_to"]
            = platform::clock().nowLocal().date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        const QString name = QStringLiteral("quillora_post_gl");
        co_await platform::backend::BackendClient::instance().rpc(name, params);
        if (!self)
            co_return;
        platform::ui::showSnack(self, platform::ui::SnackTone::Neutral,
            app::tr(QStringLiteral("Synced sales & payroll into the ledger")));
        co_await self->_load();
    } catch (...) {
        const QString why = cashErrorText(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Sync failed"), why), colmera::danger);
    }
    // Success and failure both arrive here, so the button is released in either case. Without this
    // a failed sync would leave it disabled for as long as the screen is open.
    if (!self)
        co_return;
    self->_syncing = false;
    self->rebuild();
}

// Returns true once the entry has been inserted, even if the screen was closed in the meantime,
// and false if nothing was written or an error was caught. The parameters are taken by value
// because a coroutine keeps its own copies across waits, whereas references could outlive what
// they refer to.
QCoro::Task<bool> GeneralLedgerScreen::_saveEntry(QDate date, QString memo)
{
    QPointer<GeneralLedgerScreen> self(this);
    try {
        // The entry belongs to the period of its own date, not to the one on screen.
        auto q = ledgerFrom("gl_periods", "id, year, month");
        q.eq(QStringLiteral("year"), date.year()).eq(QStringLiteral("month"), date.month()).limit(1);
        const Json found = co_await q.execute();
        // Closed before the insert: the entry is not written.
        if (!self)
            co_return false;
        // When no period exists for that month, this is empty and the entry is inserted without a
        // period.
        const std::optional<QString> periodId = ledgerPeriodIdFor(rowsOf(found), date);
        const Json row = ledgerEntryRow(date, memo, AppState::instance().selectedBranchId(), periodId);
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("journal_entries"))
            .insert(row)
            .execute();
        // The insert is already done here, so the answer is true; only the message and the reload
        // are skipped.
        if (!self)
            co_return true;
        platform::ui::showSnack(
            self, platform::ui::SnackTone::Neutral, app::tr(QStringLiteral("Journal entry created")));
        co_await self->_load();
        co_return true;
    } catch (...) {
        acctSaveFailed(self, QStringLiteral("Could not save entry"));
    }
    co_return false;
}

// Builds the form and hands its values to _saveEntry. An empty memo is accepted, and _buildEntries
// shows "(no memo)" for it.
void GeneralLedgerScreen::_openNewEntrySheet()
{
    const AcctSheet form
        = acctSheet(this, QStringLiteral("newEntrySheet"), QStringLiteral("New Journal Entry"), 8);
    QWidget* content = form.content;
    QVBoxLayout* col = form.col;
    col->addWidget(acctFieldLabel(QStringLiteral("Date"), content));
    QPushButton* dateButton
        = acctDateButton(platform::clock().nowLocal().date(), QStringLiteral("entryDate"), content);
    col->addWidget(dateButton);
    col->addWidget(acctFieldLabel(QStringLiteral("Memo"), content));
    QLineEdit* memo
        = acctLineEdit(QStringLiteral("entryMemo"), app::tr(QStringLiteral("Description of the entry")), content);
    col->addWidget(memo);
    QPushButton* create
        = acctSubmitButton(app::tr(QStringLiteral("Create Entry")), QStringLiteral("createEntry"), content);
    col->addWidget(create);

    QPointer<platform::ui::BottomSheet> guard(form.sheet);
    QPointer<GeneralLedgerScreen> self(this);
    // The sheet is the connection's context, so the handler is dropped along with it. The captured
    // inputs are plain pointers to widgets in the sheet's content, which is why `guard` is tested
    // before `create` is used. The test for a disabled button ignores another click while it is
    // switched off.
    connect(create, &QPushButton::clicked, form.sheet, [self, guard, create, memo, dateButton] {
        if (!self || !guard || !create->isEnabled())
            return;
        // The inputs are read now and passed on as values, so the save does not depend on the
        // form's widgets still existing.
        const QDate date = dateButton->property("date").toDate();
        const QString text = memo->text().trimmed();
        acctSubmitSheet(guard, create, [self, date, text] { return self->_saveEntry(date, text); });
    });
    acctOpenSheet(form);
}

// Draws the whole page again from the members; no widget is updated in place. Anything that
// changes a member shown on the page must therefore be followed by a call to this method.
void GeneralLedgerScreen::rebuild()
{
    // No column means there is nothing to fill in at this time, so the method stops before
    // building the page.
    QVBoxLayout* col = replaceBody(_col, _body, this, _loading);
    if (!col)
        return;
    const auto& s = colmera::scheme();
    QPointer<GeneralLedgerScreen> self(this);
    const AcctPage list = acctScrollPage(_body);
    QWidget* page = list.page;
    QVBoxLayout* v = list.v;
    v->setContentsMargins(16, 8, 16, 8);
    auto* banner = acctStatusBanner(_dataStatus, QStringLiteral("ledgerBanner"), [self] {
        if (self)
            self->_load();
    }, page);
    v->addWidget(banner);
    v->addWidget(_summaryHeader(page));

    // Qt takes a single & in a button's text as the mark of a shortcut key and hides it. It is
    // doubled after the translation so that "Sales & Payroll" appears with its sign in every
    // language that uses one.
    auto* sync = new QPushButton(_syncing ? app::tr(QStringLiteral("Syncing…"))
                                          : QStringLiteral("⟳  ")
                + app::tr(QStringLiteral("Sync from Sales & Payroll"))
                      .replace(QLatin1Char('&'), QStringLiteral("&&")),
        page);
    sync->setObjectName(QStringLiteral("syncButton"));
    sync->setEnabled(!_syncing);
    sync->setMinimumHeight(44);
    paintOutline(sync, invInk(colmera::accent), 12, QStringLiteral("font-weight:600;"), 1.5, s.mutedText);
    // _syncFromSource makes the same test again, so a click that gets through during a sync still
    // starts nothing.
    connect(sync, &QPushButton::clicked, this, [self] {
        if (self && !self->_syncing)
            self->_syncFromSource();
    });
    v->addWidget(sync);
    v->addWidget(_statementsCard(page));
    v->addWidget(ledgerHeading(QStringLiteral("Journal Entries"), page));
    v->addWidget(_buildEntries(page, list.scroll));
    v->addWidget(ledgerHeading(QStringLiteral("Chart of Accounts"), page));
    v->addWidget(_buildChartOfAccounts(page));
    acctFinishPage(list, col, _body, app::tr(QStringLiteral("New Entry")), QStringLiteral("newEntryButton"),
        [self] {
            if (self)
                self->_openNewEntrySheet();
        });
}

QWidget* GeneralLedgerScreen::_summaryHeader(QWidget* parent)
{
    const AcctDarkCard summary = acctDarkCard(parent, QStringLiteral("ledgerSummary"), 8);
    const QColor ink = summary.ink;
    QWidget* card = summary.card;
    QVBoxLayout* v = summary.v;
    auto* top = new QHBoxLayout;
    top->addWidget(revenueText(
        QStringLiteral("◷  ") + app::tr(QStringLiteral("Current Period")), 12, QFont::DemiBold, ink, card));
    top->addStretch();
    const QString periodStatus = _period ? rowText(*_period, "status") : QString();
    if (!periodStatus.isEmpty())
        top->addWidget(cashPill(statusText(periodStatus), colmera::darkText, card));
    v->addLayout(top);
    auto* title = revenueText(ledgerPeriodTitle(_period), 22, QFont::ExtraBold, ink, card);
    title->setObjectName(QStringLiteral("periodTitle"));
    v->addWidget(title);
    // One flag governs both totals and the balance check, so they are either all shown or all
    // marked as unavailable.
    const bool trialOk = _dataStatus.ok(QStringLiteral("trial balance"));
    auto* stats = new QHBoxLayout;
    auto mini = [&](const QString& label, double value, const QString& name) {
        auto* box = new QVBoxLayout;
        box->addWidget(revenueText(app::tr(label), 11, QFont::Normal, ink, card));
        auto* t = revenueText(trialOk ? fmtLedgerMoney(value) : ledgerDash(), 17, QFont::Bold, ink, card);
        t->setObjectName(name);
        box->addWidget(t);
        stats->addLayout(box, 1);
    };
    mini(QStringLiteral("Total Debit"), _totalDebit, QStringLiteral("totalDebit"));
    mini(QStringLiteral("Total Credit"), _totalCredit, QStringLiteral("totalCredit"));
    v->addLayout(stats);
    const LedgerBalance bal = ledgerBalance(_totalDebit, _totalCredit, trialOk);
    QColor tint = bal.balanced ? colmera::success : colmera::danger;
    tint.setAlphaF(0.25);
    QWidget* bar = revenueBox(card, QStringLiteral("balanceBar"), tint, Qt::transparent, 10);
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(12, 8, 12, 8);
    // Only the opening words are translated. The rest, a space and the amount, is cut out and
    // appended unchanged, because a text containing an amount could not be found in the
    // translations as a whole. The other two sentences are fixed and are translated complete.
    QString wording = bal.text;
    if (wording.startsWith(QStringLiteral("Out of balance by")))
        wording = app::tr(QStringLiteral("Out of balance by"))
            + wording.mid(QStringLiteral("Out of balance by").size());
    else
        wording = app::tr(wording);
    auto* bt = revenueText((bal.balanced ? QStringLiteral("✓  ") : QStringLiteral("⚠  ")) + wording, 12,
        QFont::DemiBold, ink, bar);
    bt->setObjectName(QStringLiteral("balanceText"));
    bh->addWidget(bt, 1);
    v->addWidget(bar);
    return card;
}

QWidget* GeneralLedgerScreen::_statementsCard(QWidget* parent)
{
    const auto& s = colmera::scheme();
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    const bool ok = _dataStatus.ok(QStringLiteral("statements"));
    // Each row holds the label in English, the colour of the amount, the value, and whether it is
    // the emphasised result line.
    auto box = [&](const QString& name, const std::vector<std::tuple<QString, QColor, double, bool>>& rows) {
        QWidget* b = revenueBox(w, name, s.surface, s.line, 12);
        auto* bv = new QVBoxLayout(b);
        bv->setContentsMargins(14, 6, 14, 6);
        bool first = true;
        for (const auto& [label, color, value, bold] : rows) {
            // The rule goes above each row except the first, so no line is drawn at the top or
            // bottom edge of the box.
            if (!first) {
                bv->addWidget(ledgerRule(b));
            }
            first = false;
            auto* h = new QHBoxLayout;
            h->setContentsMargins(0, 6, 0, 6);
            h->addWidget(
                revenueText(app::tr(label), bold ? 15 : 13, bold ? QFont::Bold : QFont::Normal, s.ink, b), 1);
            auto* t = revenueText(ok ? fmtLedgerMoney(value) : ledgerDash(), bold ? 16 : 13,
                bold ? QFont::ExtraBold : QFont::DemiBold, color, b);
            // The name uses the English label, so it stays the same in every display language.
            t->setObjectName(QStringLiteral("stmt_") + label);
            h->addWidget(t);
            bv->addLayout(h);
        }
        v->addWidget(b);
    };
    // Net profit is not read from the backend but derived here: revenue 500 less expenses 620
    // gives -120, shown in red. A net of exactly zero counts as green.
    const double net = moneyMinus(_pnlRevenue, _pnlExpense);
    v->addWidget(ledgerHeading(QStringLiteral("Profit & Loss"), w));
    box(QStringLiteral("pnlBox"),
        { { QStringLiteral("Revenue"), colmera::success, _pnlRevenue, false },
            { QStringLiteral("Expenses"), colmera::danger, _pnlExpense, false },
            { QStringLiteral("Net Profit"), moneySign(net) >= 0 ? colmera::success : colmera::danger, net, true } });
    v->addWidget(ledgerHeading(QStringLiteral("Balance Sheet"), w));
    box(QStringLiteral("bsBox"),
        { { QStringLiteral("Total Assets"), s.ink, _bsAssets, false },
            { QStringLiteral("Total Liabilities"), s.ink, _bsLiabilities, false },
            { QStringLiteral("Equity"), s.ink, _bsEquity, false } });
    return w;
}

// Lists the entries in the order they were read, latest date first. `scroll` is the page's own
// scroll area, which tells the feed which cards are coming into view.
QWidget* GeneralLedgerScreen::_buildEntries(QWidget* parent, QScrollArea* scroll)
{
    if (_entries.empty())
        return ledgerEmptyCard(
            QStringLiteral("No journal entries yet"), QStringLiteral("entriesEmpty"), parent);
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    // Made as they come into view: a ledger's entries grow without end.
    feedColumnAsSeen(scroll, v, 0, int(_entries.size()), [this, w](int at) -> QWidget* {
        // Cards are made later than this call, so the index is checked against the entries as they
        // are at that moment.
        if (std::size_t(at) >= _entries.size())
            return nullptr;
        const auto& s = colmera::scheme();
        const Json& e = _entries[std::size_t(at)];
        QWidget* card = revenueBox(w, QStringLiteral("entry%1").arg(at + 1), s.surface, s.line, 12);
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(14, 10, 14, 10);
        auto* left = new QVBoxLayout;
        QString memo = rowText(e, "memo");
        if (memo.trimmed().isEmpty())
            memo = app::tr(QStringLiteral("(no memo)"));
        left->addWidget(revenueText(memo, 14, QFont::DemiBold, s.ink, card));
        left->addWidget(revenueText(rowText(e, "entry_date"), 11, QFont::Normal, s.mutedText, card));
        h->addLayout(left, 1);
        auto* right = new QVBoxLayout;
        auto* amount = revenueText(fmtLedgerMoney(rowNumber(e, "_total")), 14, QFont::Bold, s.ink, card);
        amount->setObjectName(QStringLiteral("entryAmount"));
        right->addWidget(amount, 0, Qt::AlignRight);
        // The type is checked first because get<bool> throws on a value that is not a boolean. A
        // null or missing flag therefore shows as a draft.
        const bool posted = rowField(e, "posted").is_boolean() && rowField(e, "posted").get<bool>();
        right->addWidget(cashPill(app::tr(posted ? QStringLiteral("Posted") : QStringLiteral("Draft")),
                             posted ? colmera::success : colmera::warning, card),
            0, Qt::AlignRight);
        h->addLayout(right);
        return card;
    });
    return w;
}

// Groups the accounts under the five types, in the fixed order of the list below and not in the
// order of the rows. Within a group the accounts keep the order in which they were read. An
// account whose type is not in the list has no group to appear in.
QWidget* GeneralLedgerScreen::_buildChartOfAccounts(QWidget* parent)
{
    if (_accounts.empty())
        return ledgerEmptyCard(
            QStringLiteral("No accounts defined"), QStringLiteral("accountsEmpty"), parent);
    const auto& s = colmera::scheme();
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    static const std::array<const char*, 5> types { "asset", "liability", "equity", "income", "expense" };
    for (const char* type : types) {
        Rows group;
        for (const Json& a : _accounts)
            if (rowText(a, "type") == QLatin1String(type))
                group.push_back(a);
        // A type without accounts gets neither a heading nor an empty card.
        if (group.empty())
            continue;
        auto* heading
            = revenueText(ledgerTypeLabel(QString::fromLatin1(type)), 12, QFont::Bold, s.mutedText, w);
        heading->setObjectName(QStringLiteral("group_") + QString::fromLatin1(type));
        v->addWidget(heading);
        QWidget* card
            = revenueBox(w, QStringLiteral("accounts_") + QString::fromLatin1(type), s.surface, s.line, 12);
        auto* cv = new QVBoxLayout(card);
        cv->setContentsMargins(0, 4, 0, 4);
        bool first = true;
        for (const Json& a : group) {
            if (!first) {
                cv->addWidget(ledgerRule(card));
            }
            first = false;
            auto* h = new QHBoxLayout;
            // An account with a parent is indented by one step, 26 pixels instead of 14, however
            // deep it lies in the tree.
            const bool sub = !rowField(a, "parent_id").is_null();
            h->setContentsMargins(sub ? 26 : 14, 8, 14, 8);
            h->addWidget(cashPill(rowText(a, "code"), invInk(colmera::accent), card));
            // The standard accounts read in the display language; an own account keeps its name.
            h->addWidget(revenueText(app::tr(rowText(a, "name")), 13, QFont::Normal, s.ink, card), 1);
            cv->addLayout(h);
        }
        v->addWidget(card);
    }
    return w;
}

QUILLORA_REGISTER_SCREEN(GeneralLedgerScreen)

} // namespace app
