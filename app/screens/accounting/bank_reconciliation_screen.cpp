/*
 * Lists bank accounts with their book balances and lets the user tick off the lines of an
 * account's latest statement. A load reads accounts, statements and lines, and bankBooks folds
 * them into one balance and one latest statement per account. Tapping an account opens
 * ReconcileView on copies of those rows; it loads its own lines and saves each tick with a
 * conditional update. Both views follow one cycle: set loading, redraw, read, store, then settle,
 * which redraws and emits loaded. Drawing works from the stored fields, so they must be set before
 * settling.
 */
#include "app/screens/accounting/bank_reconciliation_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/accounting/accounting_kit.h"
#include "app/screens/finance/costs_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/screens/projects/projects_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/format_accounting.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/utils/errors.h"
#include "app/core/widgets/number_field.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

using platform::backend::SortOrder;

// Returned by value so that the caller can still add filters, as readStatementLines does with
// eq().
platform::backend::QueryBuilder bankFrom(const char* table, const char* columns)
{
    auto q = platform::backend::BackendClient::instance().from(QString::fromLatin1(table));
    q.select(QString::fromLatin1(columns));
    return q;
}

// The label is translated here and goes in where the invoice form passes its example text, so
// these fields get no separate label above them.
QLineEdit* bankField(const QString& name, const QString& englishLabel, QWidget* parent)
{
    return acctLineEdit(name, app::tr(englishLabel), parent, 42);
}

// Figures and dates kept left to right inside an Arabic line ("2026-11-30", "3 / 6").
QString bankLtr(const QString& s)
{
    // U+2066 opens a left-to-right isolate and U+2069 closes it. Without the closing mark the rest
    // of the line would be drawn into the isolate too.
    return QChar(0x2066) + s + QChar(0x2069);
}

// Translates its text, so callers pass English. A message that is already composed or translated
// goes to showSnack directly, as _toggle does for a failed save.
void bankNotice(QWidget* anchor, const QString& english)
{
    platform::ui::showSnack(anchor, platform::ui::SnackTone::Neutral, app::tr(english));
}

// The end of a view's load: `loading` cleared, the view drawn again by `rebuild`, the
// failure told when there is one, and `loaded` sent.
template <typename View>
void bankSettle(View* view, bool& loading, void (View::*rebuild)(), const QString& failure)
{
    // Cleared before the redraw, since rebuild chooses between the spinner and the content by this
    // flag.
    loading = false;
    (view->*rebuild)();
    if (!failure.isEmpty())
        bankNotice(view, failure);
    // Sent last, and after a failure too, so a listener finds the view already drawn and cannot
    // take the signal as proof of success.
    emit view->loaded();
}

// The accounts by name and their books from every statement (newest first) and its lines.
struct BankRead {
    Rows accounts;
    BankBooks books;
};

QCoro::Task<BankRead> readBankBooks()
{
    const QList<FinanceOrderTerm> byName { { QStringLiteral("name"), SortOrder::Descending } };
    Rows accounts = co_await readAllPages(
        bankFrom("bank_accounts", "id, name, bank, account_no, branch_id, opening_balance, created_at"),
        byName);
    // bankBooks relies on this order: it keeps the first statement it meets for an account as the
    // latest.
    const QList<FinanceOrderTerm> newest { { QStringLiteral("statement_date"), SortOrder::Descending } };
    const Rows statements = co_await readAllPages(
        bankFrom("bank_statements", "id, account_id, statement_date, closing_balance, created_at"), newest);
    const Rows lines
        = co_await readAllPages(bankFrom("bank_statement_lines", "id, statement_id, amount, matched"));
    // Computed before the accounts are moved into the result on the next line.
    BankBooks books = bankBooks(accounts, statements, lines);
    co_return BankRead { std::move(accounts), std::move(books) };
}

// The lines of the statement `statementId`, newest first.
QCoro::Task<Rows> readStatementLines(QString statementId)
{
    auto q = bankFrom(
        "bank_statement_lines", "id, statement_id, txn_date, description, amount, matched, matched_ref");
    q.eq(QStringLiteral("statement_id"), statementId);
    const QList<FinanceOrderTerm> newest { { QStringLiteral("txn_date"), SortOrder::Descending } };
    co_return co_await readAllPages(q, newest);
}

} // namespace

// --- rules

QString bankMaskedNumber(const QString& accountNo)
{
    // "100200345678" becomes "•••• 5678". A number of four characters or fewer follows the dots
    // whole, and a blank one gives an empty text without dots, so bankAccountLine can leave it
    // out.
    const QString n = accountNo.trimmed();
    if (n.isEmpty())
        return {};
    return QStringLiteral("•••• ") + n.right(4);
}

// Joins only the parts that exist, so a missing bank or number leaves no stray gap: "Bank A" with
// "100200345678" gives "Bank A  •••• 5678".
QString bankAccountLine(const QString& bank, const QString& accountNo)
{
    QStringList parts;
    if (!bank.isEmpty())
        parts << bank;
    const QString masked = bankMaskedNumber(accountNo);
    if (!masked.isEmpty())
        parts << masked;
    return parts.join(QStringLiteral("  "));
}

// Adds the balances bankBooks stored, one per account id. An account row without an id has no
// entry and does not count here.
double BankBooks::total() const
{
    MoneySum sum;
    for (double b : bookBalance)
        sum += b;
    return sum.value();
}

// Works out each balance from the best source there is. Matched lines from all of the account's
// statements are added to the opening balance; without matched lines the latest statement's
// closing balance counts; without that, the opening balance alone. Opening 1000 with matched
// +250.50 and -100.25 gives 1150.25. Statements must arrive newest first.
BankBooks bankBooks(const Rows& accounts, const Rows& statements, const Rows& lines)
{
    BankBooks out;
    QHash<QString, QString> accountOfStatement;
    for (const Json& st : statements) {
        const QString id = rowText(st, "id");
        const QString account = rowText(st, "account_id");
        if (id.isEmpty() || account.isEmpty())
            continue;
        accountOfStatement.insert(id, account);
        // Only the first statement of an account is kept, which is the newest given the required
        // order. Older ones still enter accountOfStatement, so their matched lines count as well.
        if (!out.latestStatement.contains(account))
            out.latestStatement.insert(account, st);
    }
    QHash<QString, MoneySum> matched;
    for (const Json& line : lines) {
        // Read before the matched test, so the amounts of open lines pass through the strict
        // reading too.
        const double amount = financeStrictNumber(line, "amount");
        if (!rowFlag(line, "matched"))
            continue;
        // A line names its statement and not its account. Lines whose statement is unknown or has
        // no account are left out.
        const auto it = accountOfStatement.find(rowText(line, "statement_id"));
        if (it == accountOfStatement.end())
            continue;
        matched[*it] += amount;
    }
    for (const Json& a : accounts) {
        const QString id = rowText(a, "id");
        if (id.isEmpty())
            continue;
        const double opening = financeStrictNumber(a, "opening_balance");
        // Tests for the entry and not for a nonzero sum: matched lines of +300 and -300 still
        // select this branch and give the opening balance, not the closing one.
        if (matched.contains(id)) {
            out.bookBalance.insert(id, MoneySum(matched.value(id)).add(opening).value());
            continue;
        }
        const auto latest = out.latestStatement.find(id);
        // A null closing balance is treated as missing and falls through to the opening balance; a
        // stored 0 is a real balance and is used.
        if (latest != out.latestStatement.end() && !rowField(*latest, "closing_balance").is_null()) {
            out.bookBalance.insert(id, moneyRound(financeStrictNumber(*latest, "closing_balance")));
            continue;
        }
        out.bookBalance.insert(id, moneyRound(opening));
    }
    return out;
}

// Has three outcomes: a row to insert, a refusal text for an unreadable opening balance, or
// neither when the name is blank. The caller must therefore test row first and show refusal only
// if it is not empty.
BankAccountDraft bankAccountDraft(const QString& name, const QString& bank, const QString& accountNo,
    const QString& typedOpening, const std::optional<QString>& branchId)
{
    BankAccountDraft d;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return d;
    // A blank opening balance means 0, matching the optional() rule of the form field.
    double opening = 0;
    if (!typedOpening.trimmed().isEmpty()) {
        const std::optional<double> typed = parseTypedNumber(typedOpening);
        if (!typed) {
            d.refusal = QStringLiteral("Enter the opening balance as a plain number, like 1250.50");
            return d;
        }
        opening = *typed;
    }
    Json row = Json::object();
    row["name"] = trimmed.toStdString();
    row["bank"] = bank.trimmed().toStdString();
    row["account_no"] = accountNo.trimmed().toStdString();
    row["opening_balance"] = opening;
    // Without a selected branch the key is omitted, not sent as an empty id.
    if (branchId && !branchId->isEmpty())
        row["branch_id"] = branchId->toStdString();
    d.row = row;
    return d;
}

// Uses the same matched flag as bankUnmatchedTotal, so the count and the open total move together
// when a line is toggled.
int bankMatchedCount(const Rows& lines)
{
    int n = 0;
    for (const Json& l : lines)
        n += rowFlag(l, "matched") ? 1 : 0;
    return n;
}

double bankUnmatchedTotal(const Rows& lines)
{
    // A signed sum in piastres: +1,250.35, -600.10 and -650.25 offset to exactly 0.
    MoneySum sum;
    for (const Json& l : lines)
        if (!rowFlag(l, "matched"))
            sum += rowNumber(l, "amount");
    return sum.value();
}

// Marks a match made by hand, with the time in milliseconds since the epoch: 1700000000000 gives
// "manual-1700000000000".
QString bankMatchedRef(qint64 epochMs)
{
    return QStringLiteral("manual-") + QString::number(epochMs);
}

// --- the bank screen

BankReconciliationScreen::BankReconciliationScreen(QWidget* parent)
    : QWidget(parent)
{
    // The add button is created before the frame because the frame takes it as an argument. _col
    // must then be set before the first _rebuild(), which places the body in it.
    QPointer<BankReconciliationScreen> self(this);
    auto* add = projectBarButton(
        platform::ui::Glyph::Plus, QStringLiteral("Add Account"), QStringLiteral("addAccountButton"), [self] {
            if (self)
                self->_addAccount();
        });
    _col = acctScreenFrame(this, QStringLiteral("BankReconciliationScreen"), QStringLiteral("Bank Reconciliation"),
        QStringLiteral("Match statements to your books"), [this] { _load(); }, add);
    _rebuild();
    _load();
}

// Also handed to ReconcileView as its money formatter, so both views write amounts the same way.
QString BankReconciliationScreen::_egp(double value)
{
    return fmtLedgerMoney(value);
}

// Draws the spinner at once, then starts the read. On failure the accounts and books are not
// touched, so those of the last successful load are drawn again beside the notice.
QCoro::Task<LoadOutcome> BankReconciliationScreen::_load()
{
    _loading = true;
    _rebuild();
    return _loads.run(
        this, readBankBooks,
        [](BankReconciliationScreen& s, BankRead read) {
            s._accounts = std::move(read.accounts);
            s._books = std::move(read.books);
            s._settle();
        },
        [](BankReconciliationScreen& s, const std::exception_ptr&) {
            s._settle(QStringLiteral("Failed to load bank accounts"));
        });
}

// Only the insert is inside the try block, so trouble in the later reload is not reported as a
// failed save. The result stays true if the screen vanished after the insert, as the account is
// stored by then.
QCoro::Task<bool> BankReconciliationScreen::_saveAccount(Json row)
{
    QPointer<BankReconciliationScreen> self(this);
    try {
        co_await acctInsert(QStringLiteral("bank_accounts"), row);
    } catch (...) {
        if (self)
            bankNotice(self, QStringLiteral("Failed to save account"));
        co_return false;
    }
    if (self)
        co_await self->_load();
    co_return true;
}

void BankReconciliationScreen::_addAccount()
{
    // Read when the sheet opens and captured by the save handler, so switching branches while the
    // form is open does not move the new account.
    const std::optional<QString> branchId = AppState::instance().selectedBranchId();
    const AcctSheet form
        = acctSheet(this, QStringLiteral("newAccountSheet"), QStringLiteral("New Bank Account"), 8);
    platform::ui::BottomSheet* sheet = form.sheet;
    QWidget* content = form.content;
    QVBoxLayout* col = form.col;
    QLineEdit* name = bankField(QStringLiteral("accountName"), QStringLiteral("Account Name"), content);
    QLineEdit* bank = bankField(QStringLiteral("accountBank"), QStringLiteral("Bank"), content);
    QLineEdit* number = bankField(QStringLiteral("accountNumber"), QStringLiteral("Account Number"), content);
    QLineEdit* opening
        = bankField(QStringLiteral("openingBalance"), QStringLiteral("Opening Balance (EGP)"), content);
    for (QLineEdit* e : { name, bank, number, opening })
        col->addWidget(e);
    // The opening balance is a typed amount that may be overdrawn; a refused one says
    // why under the field.
    NumberField* openingBox = NumberField::replaceIn(col, opening, NumberRules::signedAmount().optional());
    QPushButton* save
        = acctSubmitButton(app::tr(QStringLiteral("Save Account")), QStringLiteral("saveAccount"), content);
    col->addWidget(save);

    QPointer<BankReconciliationScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(save, &QPushButton::clicked, sheet,
        [self, guard, save, name, bank, number, opening, openingBox, branchId] {
            // One insert at a time: a second tap while saving does nothing.
            if (!self || !guard || !save->isEnabled())
                return;
            // The field explains a bad amount itself. The refusal in the draft covers text that
            // passes here but does not parse below.
            if (!openingBox->check())
                return;
            const BankAccountDraft draft
                = bankAccountDraft(name->text(), bank->text(), number->text(), opening->text(), branchId);
            if (!draft.row) {
                if (!draft.refusal.isEmpty())
                    bankNotice(guard, draft.refusal);
                return;
            }
            // Copies the row into the lambda, as the draft ends with this click handler.
            acctSubmitSheet(guard, save, [self, row = *draft.row] { return self->_saveAccount(row); });
        });
    acctOpenSheet(form);
}

// Returns the opened view, or null after a notice when the account has no statement. The view
// takes both rows by value, so a reload that replaces _books does not change the statement being
// reconciled.
QWidget* BankReconciliationScreen::_openAccount(const Json& account)
{
    const auto latest = _books.latestStatement.find(rowText(account, "id"));
    if (latest == _books.latestStatement.end()) {
        bankNotice(this, QStringLiteral("No statement for this account yet"));
        return nullptr;
    }
    auto* view = new ReconcileView(account, *latest, &BankReconciliationScreen::_egp);
    openScreen(this, view);
    return view;
}

QWidget* BankReconciliationScreen::_summaryCard(QWidget* parent)
{
    const auto& s = colmera::scheme();
    // The card is dark in both themes: deep green in the light one, the raised surface in the dark
    // one. The text colour below follows the same switch.
    QWidget* card = revenueBox(
        parent, QStringLiteral("bankSummary"), s.dark ? s.raised : colmera::deepGreen, Qt::transparent, 16);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(18, 16, 18, 16);
    const QColor onDark = s.dark ? s.ink : QColor(Qt::white);
    h->addWidget(projectMetric(QStringLiteral("Total Bank Balance"), _egp(_totalBalance()),
                     colmera::darkMutedText, onDark, QStringLiteral("totalBalance"), card, 24),
        1);
    auto* count = new QVBoxLayout;
    auto* n = revenueText(QString::number(_accounts.size()), 22, QFont::Bold, onDark, card);
    n->setObjectName(QStringLiteral("accountCount"));
    count->addWidget(n, 0, Qt::AlignHCenter);
    count->addWidget(
        revenueText(app::tr(QStringLiteral("accounts")), 11, QFont::Normal, colmera::darkMutedText, card), 0,
        Qt::AlignHCenter);
    h->addLayout(count);
    return card;
}

QWidget* BankReconciliationScreen::_emptyState(QWidget* parent)
{
    const AcctPanel panel = acctEmptyPanel(parent);
    QWidget* box = panel.box;
    QVBoxLayout* v = panel.v;
    acctEmptyText(panel, QStringLiteral("No bank accounts yet"), QStringLiteral("Add a bank account to start reconciling."));
    auto* add = new QPushButton(app::tr(QStringLiteral("Add Account")), box);
    add->setObjectName(QStringLiteral("emptyAddAccount"));
    add->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Plus, colmera::white, 16));
    add->setMinimumHeight(40);
    paintSubmitButton(add, 10, 600, QStringLiteral("0 16px"));
    QPointer<BankReconciliationScreen> self(this);
    connect(add, &QPushButton::clicked, this, [self] {
        if (self)
            self->_addAccount();
    });
    v->addWidget(add, 0, Qt::AlignHCenter);
    return box;
}

QWidget* BankReconciliationScreen::_accountTile(const Json& account, QWidget* parent)
{
    const auto& s = colmera::scheme();
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(14, 12, 10, 12);
    h->setSpacing(8);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(revenueText(rowText(account, "name"), 14, QFont::Bold, s.ink, inner));
    auto* sub = revenueText(bankAccountLine(rowText(account, "bank"), rowText(account, "account_no")), 11,
        QFont::Normal, s.mutedText, inner);
    sub->setObjectName(QStringLiteral("accountLine"));
    left->addWidget(sub);
    h->addLayout(left, 1);
    const QString id = rowText(account, "id");
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    // An id without a stored balance shows 0.
    auto* balance = revenueText(_egp(_books.bookBalance.value(id, 0)), 14, QFont::Bold, s.ink, inner);
    balance->setObjectName(QStringLiteral("bookBalance"));
    right->addWidget(balance, 0, Qt::AlignRight);
    const auto latest = _books.latestStatement.find(id);
    const QString when = latest == _books.latestStatement.end() ? app::tr(QStringLiteral("no statement"))
                                                                : rowText(*latest, "statement_date");
    right->addWidget(revenueText(when, 11, QFont::Normal, s.mutedText, inner), 0, Qt::AlignRight);
    h->addLayout(right);
    h->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, s.mutedText, 16, inner));
    QPointer<BankReconciliationScreen> self(this);
    // The account row is copied, because a reload may replace _accounts while the tile still
    // exists.
    return acctTapCard(parent, QStringLiteral("accountTile"), inner, [self, row = account] {
        if (self)
            self->_openAccount(row);
    });
}

void BankReconciliationScreen::_settle(const QString& failure)
{
    bankSettle(this, _loading, &BankReconciliationScreen::_rebuild, failure);
}

void BankReconciliationScreen::_rebuild()
{
    QWidget* next = nullptr;
    if (_loading) {
        next = new LoadingWidget({}, this);
    } else {
        const AcctPage list = acctScrollPage(this);
        QWidget* page = list.page;
        QVBoxLayout* v = list.v;
        v->setContentsMargins(16, 10, 16, 16);
        v->setSpacing(10);
        v->addWidget(_summaryCard(page));
        // The empty panel goes below the summary card, so the card with its zero total and count
        // stays visible.
        if (_accounts.empty())
            v->addWidget(_emptyState(page));
        for (const Json& a : _accounts)
            v->addWidget(_accountTile(a, page));
        v->addStretch();
        list.scroll->setWidget(page);
        next = list.scroll;
    }
    // The stretch belongs to the widget in the layout, so it has to be set again after each
    // replacement and only once _body is the new one.
    costsReplace(_col, _body, next);
    _col->setStretchFactor(_body, 1);
}

// --- the statement view

ReconcileView::ReconcileView(
    Json accountRow, Json statementRow, std::function<QString(double)> money, QWidget* parent)
    : QWidget(parent)
    , account(std::move(accountRow))
    , statement(std::move(statementRow))
    , moneyText(std::move(money))
{
    // Reads the members, because the constructor's parameters were moved from in the initializer
    // list.
    const QString name = rowText(account, "name");
    const QString date = rowText(statement, "statement_date");
    // The account's name is its own text; the top bar translates only the fixed words.
    const QString subtitle = app::tr(QStringLiteral("Statement"))
        + (date.isEmpty() ? QString() : QLatin1Char(' ') + bankLtr(date));
    _col = acctScreenFrame(this, QStringLiteral("ReconcileView"),
        name.isEmpty() ? QStringLiteral("Reconcile") : name, subtitle, [this] { _load(); });
    _rebuild();
    _load();
}

// Reads only the lines; the statement row itself stays as it was when the view opened. After a
// failure the earlier lines remain and are drawn again.
QCoro::Task<LoadOutcome> ReconcileView::_load()
{
    _loading = true;
    _rebuild();
    // The id is captured as a copy, and readStatementLines takes it by value, so its coroutine
    // frame owns the text after this lambda is gone.
    return _loads.run(
        this, [id = rowText(statement, "id")] { return readStatementLines(id); },
        [](ReconcileView& s, Rows lines) {
            s._lines = std::move(lines);
            s._settle();
        },
        [](ReconcileView& s, const std::exception_ptr&) {
            s._settle(QStringLiteral("Failed to load lines"));
        });
}

// Flips the mark on screen first and saves afterwards. With 3 of 6 lines matched, tapping an open
// one shows 4 / 6 at once; if the save fails or finds the line changed, the old mark returns and
// the count goes back to 3 / 6. An id that is empty, already being saved or not in the list is
// ignored.
QCoro::Task<> ReconcileView::_toggle(QString lineId)
{
    QPointer<ReconcileView> self(this);
    // A second tap while the line's save runs would send a second, contradicting write.
    if (lineId.isEmpty() || _inFlight.contains(lineId))
        co_return;
    // A pointer into _lines is valid only until the list changes, so it is used before the first
    // await and the line is searched again afterwards.
    Json* line = nullptr;
    for (Json& l : _lines)
        if (rowText(l, "id") == lineId)
            line = &l;
    if (!line)
        co_return;
    const bool was = rowFlag(*line, "matched");
    const bool now = !was;
    (*line)["matched"] = now;
    // Entered before the first await; every path past the await that still has a screen removes it
    // again, otherwise the line could no longer be tapped.
    _inFlight.insert(lineId);
    _rebuild();
    Json values = Json::object();
    values["matched"] = now;
    // Removing the mark also sets the reference to null, so an open line keeps no trace of its
    // earlier match.
    values["matched_ref"] = now
        ? Json(bankMatchedRef(platform::clock().nowUtc().toMSecsSinceEpoch()).toStdString())
        : Json(nullptr);
    bool written = false;
    QString failure;
    try {
        // The coroutine reads its captures from the lambda object, so mark must outlive the await;
        // as a local of this coroutine it does. It captures no this, because the view may be
        // closed during the save.
        const WriteStepWork mark = [lineId, was, values]() -> QCoro::Task<Json> {
            auto q = platform::backend::BackendClient::instance().from(QStringLiteral("bank_statement_lines"));
            q.update(values).eq(QStringLiteral("id"), lineId);
            // Only while the line still has the mark the user saw.
            if (was)
                q.is(QStringLiteral("matched"), platform::backend::IsValue::True);
            else
                q.whereNot(platform::backend::Condition::is(
                    QStringLiteral("matched"), platform::backend::IsValue::True));
            // Asks for the ids of the updated rows, so the answer shows whether the condition
            // still found the line.
            q.select(QStringLiteral("id"));
            co_return co_await q.execute();
        };
        // A lost answer: the line holding the new mark means it was written.
        const WriteStepCheck marked
            = rowHolds(QStringLiteral("bank_statement_lines"), lineId, Json { { "matched", now } });
        // False without an exception means the line no longer had the expected mark; an exception
        // is turned into a failure text. The two cases lead to different messages below.
        written = co_await runDecisionStep(mark, marked,
            app::tr(QStringLiteral("Not known: whether the line's mark was saved. Pull to reload.")));
    } catch (...) {
        failure = failureLine(QStringLiteral("Update failed"), std::current_exception());
    }
    if (!self)
        co_return;
    self->_inFlight.remove(lineId);
    if (!written) {
        // Looks the line up by id again, since a reload during the save may have replaced _lines;
        // if the line is gone, nothing is restored.
        for (Json& l : self->_lines)
            if (rowText(l, "id") == lineId)
                l["matched"] = was;
        if (!failure.isEmpty())
            platform::ui::showSnack(self, platform::ui::SnackTone::Neutral, failure);
        else
            bankNotice(self, QStringLiteral("This line was changed elsewhere — pull to reload"));
    }
    self->_rebuild();
    // Sent after success and failure alike, once the final state is drawn.
    emit self->toggled();
}

// Builds one line as a tappable card. A matched line gets the check mark and a green border, an
// open one the empty ring and the plain border.
QWidget* ReconcileView::_lineTile(const Json& line, QWidget* parent)
{
    const auto& s = colmera::scheme();
    const bool matched = rowFlag(line, "matched");
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(12, 10, 14, 10);
    h->setSpacing(10);
    if (matched) {
        h->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::CheckCircle, colmera::success, 22, inner), 0,
            Qt::AlignTop);
    } else {
        // An empty circle in the check mark's box, so both kinds of line align.
        auto* box = new QWidget(inner);
        box->setObjectName(QStringLiteral("openMark"));
        box->setFixedSize(22, 22);
        auto* ring = new QWidget(box);
        // An 18 pixel ring with a 2 pixel margin fills the 22 pixel box, and the radius of 9, half
        // its width, makes it a circle.
        ring->setGeometry(2, 2, 18, 18);
        ring->setObjectName(QStringLiteral("openRing"));
        ring->setAttribute(Qt::WA_StyledBackground);
        paintBox(ring, QColor(), QColor(), 9, QStringLiteral("border:2px solid %1;").arg(cssColor(colmera::mutedText)));
        h->addWidget(box, 0, Qt::AlignTop);
    }
    auto* mid = new QVBoxLayout;
    mid->setSpacing(2);
    const QString description = rowText(line, "description");
    auto* desc = revenueText(description.isEmpty() ? app::tr(QStringLiteral("Transaction")) : description, 13,
        QFont::DemiBold, s.ink, inner);
    desc->setObjectName(QStringLiteral("lineDescription"));
    mid->addWidget(desc);
    mid->addWidget(revenueText(rowText(line, "txn_date"), 11, QFont::Normal, s.mutedText, inner));
    h->addLayout(mid, 1);
    const double amount = rowNumber(line, "amount");
    const bool out = moneySign(amount) < 0;
    // The minus sign is placed by fmtLeadSign and the formatter gets the positive amount: for
    // -600.10 it receives 600.10, and the text is red.
    const QString shown = out ? fmtLeadSign(QStringLiteral("-"), amount) + moneyText(-amount) : moneyText(amount);
    auto* amountText = revenueText(shown, 13, QFont::Bold, out ? colmera::danger : s.ink, inner);
    amountText->setObjectName(QStringLiteral("lineAmount"));
    h->addWidget(amountText, 0, Qt::AlignTop);
    QWidget* card
        = revenueBox(parent, QStringLiteral("lineTile"), s.surface, matched ? colmera::success : s.line, 12);
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(0, 0, 0, 0);
    QPointer<ReconcileView> self(this);
    // The tap handler keeps the id, not the row: _toggle finds the current line itself, so a tile
    // drawn earlier cannot write back old values.
    const QString id = rowText(line, "id");
    auto* tap = new core::Tappable(
        inner,
        [self, id] {
            if (self)
                self->_toggle(id);
        },
        12, false, card);
    tap->setObjectName(QStringLiteral("lineTap"));
    cl->addWidget(tap);
    return card;
}

void ReconcileView::_settle(const QString& failure)
{
    bankSettle(this, _loading, &ReconcileView::_rebuild, failure);
}

void ReconcileView::_rebuild()
{
    QWidget* next = nullptr;
    if (_loading) {
        next = new LoadingWidget({}, this);
    } else {
        const auto& s = colmera::scheme();
        const AcctPage list = acctScrollPage(this);
        QWidget* page = list.page;
        QVBoxLayout* v = list.v;
        v->setContentsMargins(16, 10, 16, 16);
        QWidget* box = revenueBox(page, QStringLiteral("reconcileSummary"), s.surface, s.line, 14);
        auto* bh = new QHBoxLayout(box);
        bh->setContentsMargins(16, 12, 16, 12);
        const double unmatched = _unmatchedTotal();
        // Green when the signed sum of the open lines is zero, which also happens when they offset
        // each other; the matched count beside it tells how many lines are ticked.
        bh->addWidget(projectMetric(QStringLiteral("Unmatched Total"), moneyText(unmatched), s.mutedText,
                          moneyIsZero(unmatched) ? colmera::success : colmera::danger,
                          QStringLiteral("unmatchedTotal"), box, 20),
            1);
        auto* count = new QVBoxLayout;
        // Isolated left to right, so that "3 / 6" does not turn into "6 / 3" in an Arabic layout.
        auto* n = revenueText(bankLtr(QString::number(_matchedCount()) + QStringLiteral(" / ")
                                  + QString::number(_lines.size())),
            18, QFont::Bold, s.ink, box);
        n->setObjectName(QStringLiteral("matchedCount"));
        count->addWidget(n, 0, Qt::AlignHCenter);
        count->addWidget(revenueText(app::tr(QStringLiteral("matched")), 11, QFont::Normal, s.mutedText, box),
            0, Qt::AlignHCenter);
        bh->addLayout(count);
        v->addWidget(box);
        if (_lines.empty())
            v->addWidget(acctEmptyState(QStringLiteral("No statement lines"), page));
        feedRowsAsSeen(list.scroll, v, _lines, [this, page](const Json& l) { return _lineTile(l, page); });
        v->addStretch();
        list.scroll->setWidget(page);
        next = list.scroll;
    }
    costsReplace(_col, _body, next);
    _col->setStretchFactor(_body, 1);
}

QUILLORA_REGISTER_SCREEN(BankReconciliationScreen)

} // namespace app
