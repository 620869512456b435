/*
 * Reads approved petty cash, cheques and unpaid invoices, and shows them as five figure cards
 * followed by short lists. The free functions hold the money rules, the text forms, the row
 * widgets and the three reads; FundsScreen ties them together. _load runs the reads one after
 * another, stores rows and totals in members and then settles, and _rebuild draws from those
 * members alone. _col has to exist before the first _rebuild, because the body is swapped through
 * it.
 */
#include "app/screens/finance/funds_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/accounting/accounting_kit.h"
#include "app/screens/finance/invoice_look.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/status_chip.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

QLabel* fundsWrapped(const QString& s, int px, bool bold, const QColor& color, QWidget* parent)
{
    QLabel* l = invoiceLabel(s, px, bold, color, parent);
    l->setWordWrap(true);
    return l;
}

const QColor& kFundsGreen = colmera::success;
const QColor& kFundsBlue = colmera::info;
const QColor& kFundsRed = colmera::danger;
const QColor& kFundsOrange = colmera::warning;

} // namespace

// The approved amount replaces the requested one whenever it isn't null, even when it is zero: 500
// requested with 350 approved counts 350, with 0 approved counts 0, and with null counts 500.
double fundsPettyAmount(const Json& row)
{
    const Json& approved = rowField(row, "approved_amount");
    return approved.is_null() ? rowNumber(row, "amount") : toNum(approved);
}

double fundsPettyTotal(const Rows& petty)
{
    MoneySum total;
    for (const Json& r : petty)
        total += fundsPettyAmount(r);
    return total.value();
}

// Groups by branch name, so branches with the same name share an entry. The index maps a name to
// its position in the list, which holds because entries are only appended during the loop; sorting
// has to wait until the end. Rows of A 100, B 300 and A 50 give B 300, then A 150.
QList<FundsBranchCash> fundsPettyByBranch(const Rows& petty)
{
    QList<FundsBranchCash> out;
    QMap<QString, int> index;
    for (const Json& r : petty) {
        QString name = rowText(rowField(r, "branches"), "name");
        // Kept in English as a grouping key; _rebuild translates it when the row is drawn.
        if (name.isEmpty())
            name = QStringLiteral("Unknown");
        auto it = index.find(name);
        if (it == index.end()) {
            it = index.insert(name, int(out.size()));
            out.append({ name, 0 });
        }
        out[*it].amount += fundsPettyAmount(r);
    }
    // Largest amount first; the stable sort leaves branches with equal amounts in the order they
    // first appeared.
    std::stable_sort(out.begin(), out.end(),
        [](const FundsBranchCash& a, const FundsBranchCash& b) { return a.amount > b.amount; });
    return out;
}

// Directions are matched exactly, and a row with neither word adds to neither total. Take Received
// 900, Received 400 already cleared and Issued 250: skipping cleared rows gives 900 in and 250
// out, otherwise 1,300 in and 250 out.
FundsChequeTotals fundsChequeTotals(const Rows& cheques, bool skipCleared)
{
    MoneySum in, out;
    for (const Json& r : cheques) {
        if (skipCleared && rowText(r, "status") == QLatin1String("cleared"))
            continue;
        const QString dir = rowText(r, "direction");
        if (dir == QLatin1String("Received"))
            in += rowNumber(r, "amount");
        else if (dir == QLatin1String("Issued"))
            out += rowNumber(r, "amount");
    }
    FundsChequeTotals t;
    t.in = in.value();
    t.out = out.value();
    return t;
}

double fundsAmountSum(const Rows& rows)
{
    return moneySum(rows, "amount");
}

// The locale is fixed, so grouping and decimal point stay the same in every interface language:
// 1234.5 becomes "1,234.50". Rounding happens first, with halves going away from zero.
QString fundsMoney(double value)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(roundHalfAway(value, 2), 'f', 2);
}

QString fundsChequeValue(const Json& cheque)
{
    // The sign follows the same test as fundsChequeColor, so plus goes with blue and minus with
    // red.
    const bool in = rowText(cheque, "direction") == QLatin1String("Received");
    return (in ? QStringLiteral("+ ") : QStringLiteral("- ")) + withCurrency(fundsMoney(rowNumber(cheque, "amount")), QLatin1Char(' '));
}

QColor fundsChequeColor(const Json& cheque)
{
    return rowText(cheque, "direction") == QLatin1String("Received") ? kFundsBlue : kFundsRed;
}

// Three cases for the date: an empty value gives noDate, a readable one is formatted by the
// pattern, and one that can't be parsed is shown as it came. The tail follows in each case.
QString fundsDueLine(
    const QString& dueIso, const QString& pattern, const QString& tail, const QString& noDate)
{
    QString date = noDate;
    if (!dueIso.isEmpty()) {
        const QDate d = QDate::fromString(dueIso.left(10), Qt::ISODate);
        date = d.isValid() ? fmtDate(QDateTime(d, QTime(12, 0)), pattern) : dueIso;
    }
    return app::tr(QStringLiteral("Due ")) + date + QStringLiteral(" · ") + tail;
}

// Takes the label in English: it is translated for display but used untranslated in the object
// name, so the widget can be found in any language. The value has to come in ready for display.
QWidget* fundsFigureCard(
    const QString& label, const QString& value, const QString& caption, const QColor& color, QWidget* parent)
{
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(fundsWrapped(app::tr(label), 11, true, colmera::scheme().mutedText, inner));
    auto* v = fundsWrapped(value, 16, true, color, inner);
    v->setObjectName(QStringLiteral("figureValue"));
    // Undoes the wrapping set by fundsWrapped, so that an amount isn't broken over two lines.
    v->setWordWrap(false);
    col->addWidget(v);
    if (!caption.isEmpty())
        col->addWidget(fundsWrapped(caption, 10, false, colmera::scheme().mutedText, inner));
    AppCard::Options o;
    o.padding = QMargins(12, 12, 12, 12);
    auto* card = new AppCard(inner, o, parent);
    card->setObjectName(QStringLiteral("figure_") + label);
    return card;
}

QWidget* fundsListRow(
    const QString& title, const QString& value, const QColor& color, const QString& sub, QWidget* parent)
{
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(fundsWrapped(title, 13, true, colmera::scheme().ink, inner));
    if (!sub.isEmpty())
        names->addWidget(fundsWrapped(sub, 11, false, colmera::scheme().mutedText, inner));
    // The names take the spare width and may wrap, while the value beside them stays on one line.
    h->addLayout(names, 1);
    auto* v = fundsWrapped(value, 13, true, color, inner);
    v->setObjectName(QStringLiteral("rowValue"));
    v->setWordWrap(false);
    h->addWidget(v);
    AppCard::Options o;
    o.padding = QMargins(12, 10, 12, 10);
    auto* card = new AppCard(inner, o, parent);
    card->setObjectName(QStringLiteral("listRow"));
    return card;
}

// Replaces whatever body is up and writes the new one through the reference, so the caller's
// member stays current. A null result means the loading face is in place and the caller must add
// nothing; otherwise it returns the column to fill.
QVBoxLayout* fundsBodyColumn(QVBoxLayout* screenColumn, QWidget*& body, bool loading, QWidget* owner)
{
    invoiceSwapBody(screenColumn, body, nullptr);
    if (loading) {
        body = new LoadingWidget({}, owner);
        screenColumn->addWidget(body, 1);
        return nullptr;
    }
    QVBoxLayout* col = nullptr;
    body = taskScrollColumn(owner, 24, 10, &col);
    screenColumn->addWidget(body, 1);
    return col;
}

QWidget* fundsSectionHeader(const QString& title, QWidget* parent)
{
    auto* l = fundsWrapped(app::tr(title), 15, true, colmera::scheme().ink, parent);
    l->setObjectName(QStringLiteral("section_") + title);
    l->setContentsMargins(0, 8, 0, 0);
    return l;
}

// The column list is taken by value because a coroutine may outlive the caller's string. It has to
// name amount and approved_amount for fundsPettyAmount to work on the rows.
QCoro::Task<Rows> fundsApprovedPetty(QString columns)
{
    auto& db = platform::backend::BackendClient::instance();
    const Json petty = co_await db.from(QStringLiteral("petty_cash"))
                           .select(columns)
                           .eq(QStringLiteral("status"), QStringLiteral("approved"))
                           .limit(1000)
                           .execute();
    co_return rowsOf(petty);
}

QCoro::Task<Rows> fundsChequeRows(bool skipCleared)
{
    auto& db = platform::backend::BackendClient::instance();
    platform::backend::QueryBuilder q = db.from(QStringLiteral("cheques"));
    q.select(QStringLiteral("direction, status, amount, party_name, cheque_no, due_date, bank_name"));
    if (skipCleared)
        q.neq(QStringLiteral("status"), QStringLiteral("cleared"));
    // The latest due dates come first, so the limit cuts off the oldest ones, and lists drawn from
    // these rows keep that order.
    q.order(QStringLiteral("due_date"), platform::backend::SortOrder::Descending).limit(300);
    const Json cheques = co_await q.execute();
    co_return rowsOf(cheques);
}

QCoro::Task<Rows> fundsUnpaidInvoices()
{
    auto& db = platform::backend::BackendClient::instance();
    const Json invoices = co_await db.from(QStringLiteral("invoices"))
                              .select(QStringLiteral("amount, client, invoice_no, due_date, status"))
                              .neq(QStringLiteral("status"), QStringLiteral("paid"))
                              .order(QStringLiteral("due_date"), platform::backend::SortOrder::Descending)
                              .limit(200)
                              .execute();
    co_return rowsOf(invoices);
}

FundsScreen::FundsScreen(QWidget* parent)
    : QWidget(parent)
{
    _col = acctScreenFrame(this, QStringLiteral("FundsScreen"), QStringLiteral("Funds Review"),
        QStringLiteral("Cash · Cheques · Receivables"), [this] { _load(); });
    // Draws a first body before any data is there; _load then redraws it with the loading face.
    _rebuild();
    _load();
}

// The screen may be destroyed during any of the waits, so the pointer is tested after each one
// before a member is written. Members fill up step by step, yet _loading stays true until
// settleLoad, so a _rebuild in between shows the loading face and no half-filled page.
QCoro::Task<> FundsScreen::_load()
{
    QPointer<FundsScreen> self(this);
    _loading = true;
    _rebuild();
    try {
        const Rows pettyRows
            = co_await fundsApprovedPetty(QStringLiteral("amount, approved_amount, branch_id, branches(name)"));
        if (!self)
            co_return;
        self->_byBranch = fundsPettyByBranch(pettyRows);
        self->_pettyTotal = fundsPettyTotal(pettyRows);
        // Cleared cheques are fetched too and stay in _cheques; the totals below leave them out,
        // and _rebuild filters them again for its list.
        Rows cheques = co_await fundsChequeRows(false);
        if (!self)
            co_return;
        self->_cheques = std::move(cheques);
        const FundsChequeTotals t = fundsChequeTotals(self->_cheques, true);
        self->_chequesIn = t.in;
        self->_chequesOut = t.out;
        Rows invoices = co_await fundsUnpaidInvoices();
        if (!self)
            co_return;
        self->_invoices = std::move(invoices);
        // Sums every invoice that was loaded, not just the ones listed on the page.
        self->_receivables = fundsAmountSum(self->_invoices);
        settleLoad(self.data(), self->_loading, &FundsScreen::_rebuild);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return;
        // The failure line is handed to settleLoad along with the redraw and isn't stored by this
        // function.
        settleLoad(self.data(), self->_loading, &FundsScreen::_rebuild,
            failureLine(QStringLiteral("Could not load funds data: "), why));
    }
}

void FundsScreen::_rebuild()
{
    QVBoxLayout* col = fundsBodyColumn(_col, _body, _loading, this);
    if (!col)
        return;
    // The widget that carries the column; the cards, headers and rows below are created as its
    // children.
    QWidget* page = col->parentWidget();
    const QString egpCaption = egp();
    auto* row1 = new QHBoxLayout;
    row1->setSpacing(10);
    row1->addWidget(
        fundsFigureCard(QStringLiteral("Petty Cash"), fundsMoney(_pettyTotal), egpCaption, kFundsGreen, page),
        1);
    row1->addWidget(
        fundsFigureCard(QStringLiteral("Cheques In"), fundsMoney(_chequesIn), egpCaption, kFundsBlue, page),
        1);
    row1->addWidget(
        fundsFigureCard(QStringLiteral("Cheques Out"), fundsMoney(_chequesOut), egpCaption, kFundsRed, page),
        1);
    col->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    row2->setSpacing(10);
    // A net position of exactly zero takes the success colour; only a negative one turns red.
    row2->addWidget(fundsFigureCard(QStringLiteral("Net Cash Position"), fundsMoney(net()), egpCaption,
                        moneySign(net()) >= 0 ? colmera::success : colmera::danger, page),
        1);
    row2->addWidget(
        fundsFigureCard(QStringLiteral("AR Open"), fundsMoney(_receivables), egpCaption, kFundsOrange, page),
        1);
    row2->addStretch(1);
    col->addLayout(row2);
    // Each list below comes with its header only when it has rows, so an empty one leaves no bare
    // title behind.
    if (!_byBranch.isEmpty()) {
        col->addWidget(fundsSectionHeader(QStringLiteral("Petty Cash by Branch"), page));
        // Only the placeholder name is translated; real branch names appear as stored.
        for (const FundsBranchCash& b : _byBranch)
            col->addWidget(fundsListRow(
                b.name == QLatin1String("Unknown") ? app::tr(b.name) : b.name, withCurrency(fundsMoney(b.amount), QLatin1Char(' ')), colmera::scheme().accent, {}, page));
    }
    // The cap of ten applies after the status test, so cleared cheques don't use up places: with 6
    // cleared among the first 12, the search goes on further down the list.
    Rows pending;
    for (const Json& c : _cheques)
        if (rowText(c, "status") != QLatin1String("cleared") && pending.size() < 10)
            pending.push_back(c);
    if (!pending.empty()) {
        col->addWidget(fundsSectionHeader(QStringLiteral("Pending Cheques"), page));
        for (const Json& c : pending)
            col->addWidget(fundsListRow(rowText(c, "party_name") + QStringLiteral(" · ") + rowText(c, "cheque_no"),
                fundsChequeValue(c), fundsChequeColor(c),
                fundsDueLine(rowText(c, "due_date"), QStringLiteral("d MMM yyyy"), rowText(c, "bank_name")), page));
    }
    if (!_invoices.empty()) {
        col->addWidget(fundsSectionHeader(QStringLiteral("Open Invoices (AR)"), page));
        int shown = 0;
        for (const Json& r : _invoices) {
            // Ten rows are drawn and the eleventh ends the loop. With 14 open invoices the list
            // stops at 10 while the AR Open card still covers all 14.
            if (shown++ >= 10)
                break;
            col->addWidget(fundsListRow(rowText(r, "client") + QStringLiteral(" · ") + rowText(r, "invoice_no"),
                withCurrency(fundsMoney(rowNumber(r, "amount")), QLatin1Char(' ')), kFundsOrange,
                fundsDueLine(rowText(r, "due_date"), QStringLiteral("d MMM yyyy"), statusText(rowText(r, "status")),
                    app::tr(QStringLiteral("No due date"))),
                page));
        }
    }
    col->addStretch();
}

QUILLORA_REGISTER_SCREEN(FundsScreen)

} // namespace app
