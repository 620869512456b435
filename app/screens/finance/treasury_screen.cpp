/*
 * Sums up a cash position from petty cash, cheques and unpaid invoices, and lists the cheques
 * falling due soon and the invoices past their date. A load reads the three row sets one after
 * another and reduces them to a single figures value, which the screen stores and draws. The
 * reduction is a plain function that is given the day, so its date limits don't depend on the
 * clock.
 */
#include "app/screens/finance/treasury_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/accounting/accounting_kit.h"
#include "app/screens/finance/funds_screen.h"
#include "app/screens/finance/invoice_look.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// The treasury's figures of today from the approved petty cash, the cheques and the
// unpaid invoices.
QCoro::Task<TreasuryFigures> readTreasury()
{
    // Taken once before the reads, so both date limits rest on the same day even if midnight
    // passes while they run.
    const QDate today = platform::clock().nowLocal().date();
    const Rows petty = co_await fundsApprovedPetty(QStringLiteral("amount, approved_amount"));
    const Rows cheques = co_await fundsChequeRows(true);
    const Rows invoices = co_await fundsUnpaidInvoices();
    // Reached only when all three reads succeed; if one throws, the whole load fails and no partly
    // filled figures are shown.
    co_return treasuryFiguresOf(petty, cheques, invoices, today);
}

} // namespace

TreasuryFigures treasuryFiguresOf(
    const Rows& petty, const Rows& cheques, const Rows& invoices, const QDate& today)
{
    TreasuryFigures f;
    f.cash = fundsPettyTotal(petty);
    // The totals get every cheque passed in, while the 30-day window below limits only the list.
    const FundsChequeTotals t = fundsChequeTotals(cheques, false);
    f.chequesIn = t.in;
    f.chequesOut = t.out;
    // Dates are compared as yyyy-MM-dd text, where alphabetical order is date order, so nothing
    // needs parsing.
    const QString first = today.toString(Qt::ISODate);
    const QString horizon = today.addDays(30).toString(Qt::ISODate);
    for (const Json& c : cheques) {
        const QString due = rowText(c, "due_date");
        // Both ends count: with today 2025-03-10 the window runs to 2025-04-09. Cheques without a
        // due date are left out, as are those dated before today.
        if (!due.isEmpty() && due >= first && due <= horizon)
            f.due.push_back(c);
    }
    f.receivables = fundsAmountSum(invoices);
    for (const Json& r : invoices) {
        const QString due = rowText(r, "due_date");
        // Strictly before today, so an invoice due today isn't overdue yet. The empty test is
        // needed because empty text sorts before any date and would otherwise count as overdue.
        if (!due.isEmpty() && due < first)
            f.overdue.push_back(r);
    }
    return f;
}

TreasuryScreen::TreasuryScreen(QWidget* parent)
    : QWidget(parent)
{
    _col = acctScreenFrame(this, QStringLiteral("TreasuryScreen"), QStringLiteral("Treasury"),
        QStringLiteral("Cash position · Upcoming payments"), [this] { _load(); });
    _rebuild();
    _load();
}

QCoro::Task<LoadOutcome> TreasuryScreen::_load()
{
    // Set before the rebuild, which passes the flag on when it asks for a body column.
    _loading = true;
    _rebuild();
    return _loads.run(
        this, readTreasury,
        [](TreasuryScreen& s, TreasuryFigures figures) {
            s._figures = std::move(figures);
            settleLoad(&s, s._loading, &TreasuryScreen::_rebuild);
        },
        [](TreasuryScreen& s, const std::exception_ptr& e) {
            // _figures isn't written on failure, so the values of the last successful load remain,
            // or the initial ones if there was none.
            settleLoad(&s, s._loading, &TreasuryScreen::_rebuild,
                failureLine(QStringLiteral("Could not load treasury data: "), failureOwnText(e)));
        });
}

void TreasuryScreen::_rebuild()
{
    QVBoxLayout* col = fundsBodyColumn(_col, _body, _loading, this);
    // A null column means there is nothing to fill in on this pass.
    if (!col)
        return;
    QWidget* page = col->parentWidget();
    const TreasuryFigures& f = _figures;
    auto money = [](double v) { return withCurrency(fundsMoney(v), QLatin1Char(' ')); };

    // Built without a parent and handed to the AppCard below, which wraps it.
    auto* posInner = new QWidget;
    auto* pc = new QVBoxLayout(posInner);
    pc->setContentsMargins(0, 0, 0, 0);
    pc->addWidget(invoiceLabel(
        app::tr(QStringLiteral("Net Treasury Position")), 12, true, colmera::darkMutedText, posInner));
    // Zero counts as positive. The sign comes from moneySign, and the same flag picks both the
    // colour and the wording, so the two can't disagree.
    const bool positive = moneySign(f.position()) >= 0;
    auto* pos = invoiceLabel(money(f.position()), 26, true,
        positive ? colmera::darkColors.success : colmera::darkColors.danger, posInner);
    pos->setObjectName(QStringLiteral("position"));
    pc->addWidget(pos);
    pc->addWidget(invoiceLabel(
        app::tr(positive ? QStringLiteral("Positive position") : QStringLiteral("Negative — attention required")), 11,
        false, colmera::darkText, posInner));
    AppCard::Options po;
    po.color = colmera::darkSurface;
    po.borderColor = colmera::darkSurface;
    po.padding = QMargins(18, 16, 18, 16);
    col->addWidget(new AppCard(posInner, po, page));

    auto* row1 = new QHBoxLayout;
    row1->setSpacing(10);
    row1->addWidget(
        fundsFigureCard(QStringLiteral("Cash on Hand"), money(f.cash), {}, colmera::success, page),
        1);
    row1->addWidget(
        fundsFigureCard(QStringLiteral("Cheques In"), money(f.chequesIn), {}, colmera::info, page),
        1);
    row1->addWidget(fundsFigureCard(QStringLiteral("Cheques Out"), money(f.chequesOut), {},
                        colmera::danger, page),
        1);
    col->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    row2->setSpacing(10);
    row2->addWidget(
        fundsFigureCard(QStringLiteral("AR Open"), money(f.receivables), {}, colmera::warning, page),
        1);
    // This card shows how many invoices are overdue, not their sum, so it bypasses the money
    // helper.
    row2->addWidget(fundsFigureCard(QStringLiteral("Overdue Inv."), QString::number(f.overdue.size()), {},
                        invInk(colmera::accent), page),
        1);
    // Takes the share of a missing third card, so the two cards keep about the widths of those in
    // the row above.
    row2->addStretch(1);
    col->addLayout(row2);
    // A section without rows is dropped together with its header. The rows keep the order in which
    // they were read, as neither list is sorted here.
    if (!f.due.empty()) {
        col->addWidget(fundsSectionHeader(app::tr(QStringLiteral("Cheques Due in 30 Days")), page));
        for (const Json& c : f.due)
            col->addWidget(fundsListRow(rowText(c, "party_name") + QStringLiteral(" · ") + rowText(c, "cheque_no"),
                fundsChequeValue(c), fundsChequeColor(c),
                fundsDueLine(rowText(c, "due_date"), QStringLiteral("d MMM"), rowText(c, "bank_name")), page));
    }
    if (!f.overdue.empty()) {
        col->addWidget(fundsSectionHeader(app::tr(QStringLiteral("Overdue Invoices")), page));
        for (const Json& r : f.overdue)
            col->addWidget(fundsListRow(rowText(r, "client") + QStringLiteral(" · ") + rowText(r, "invoice_no"),
                money(rowNumber(r, "amount")), colmera::danger,
                app::tr(QStringLiteral("Due ")) + rowText(r, "due_date"), page));
    }
    col->addStretch();
}

QUILLORA_REGISTER_SCREEN(TreasuryScreen)

} // namespace app
