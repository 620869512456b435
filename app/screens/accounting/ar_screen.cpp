/*
 * Shows what customers owe and records new invoices. The free functions turn backend rows into
 * totals, chip flags, badges and reference lines, and typed input into a row to insert. A load
 * reads aging, invoices and customers together, stores them in the screen's fields and then
 * redraws; drawing works from those fields alone. The new-invoice sheet offers the loaded
 * customers and hands its row to the save, and a successful save loads again, so the new invoice
 * reaches the list by way of the backend. Coroutines and button handlers hold the screen through
 * QPointer, since it may be gone when they run.
 */
#include "app/screens/accounting/ar_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/accounting/accounting_kit.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/format.h"
#include "app/utils/format_accounting.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "app/widgets/inventory_ui.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>

namespace app {

namespace {

using platform::backend::SortOrder;

// Returns the builder by value with table and columns set; the sort order is not part of it,
// readAr() passes that to readAllPages separately. Both texts go through fromLatin1, so they must
// stay Latin-1.
platform::backend::QueryBuilder arFrom(const char* table, const char* columns)
{
    auto q = platform::backend::BackendClient::instance().from(QString::fromLatin1(table));
    q.select(QString::fromLatin1(columns));
    return q;
}

// The aging by customer, the invoices (newest first) and the customers, page by page.
struct ArRead {
    Rows aging, invoices, customers;
};

// The three reads are awaited one after another. An exception from one of them ends the coroutine
// before any rows are handed over, so the screen receives a complete set or goes to its failure
// handler.
QCoro::Task<ArRead> readAr()
{
    // Two customers can owe the same total. The second term, customer_id, then decides, which
    // keeps their order fixed from page to page so that a tie at a page edge does not repeat or
    // drop a row.
    const QList<FinanceOrderTerm> agingOrder { { QStringLiteral("total"), SortOrder::Descending },
        { QStringLiteral("customer_id"), SortOrder::Ascending } };
    const QList<FinanceOrderTerm> byDate { { QStringLiteral("invoice_date"), SortOrder::Descending } };
    const QList<FinanceOrderTerm> byName { { QStringLiteral("name"), SortOrder::Descending } };
    auto agingQuery = arFrom("v_ar_aging", "customer_id, customer, current, d30, d60, d90plus, total");
    // ar_customers(name) nests the linked customer inside the invoice row; rebuild() takes the
    // name from there and needs no lookup in the customer list.
    auto invoicesQuery = arFrom("ar_invoices",
        "id, invoice_no, invoice_date, due_date, total, status, customer_id, ar_customers(name)");
    auto customersQuery = arFrom("ar_customers", "id, name");
    Rows aging = co_await readAllPages(agingQuery, agingOrder, false);
    Rows invoices = co_await readAllPages(invoicesQuery, byDate);
    Rows customers = co_await readAllPages(customersQuery, byName);
    // Filled by position with three values of the same type, so a swapped order would still
    // compile and put rows in the wrong list.
    co_return ArRead { std::move(aging), std::move(invoices), std::move(customers) };
}

} // namespace

// --- rules

ArTotals arTotals(const Rows& aging)
{
    // MoneySum keeps the cents exact where repeated addition of doubles would drift. The total is
    // summed from the rows' own total column and not derived from the four buckets.
    MoneySum current, d30, d60, d90plus, total;
    for (const Json& r : aging) {
        current += rowNumber(r, "current");
        d30 += rowNumber(r, "d30");
        d60 += rowNumber(r, "d60");
        d90plus += rowNumber(r, "d90plus");
        total += rowNumber(r, "total");
    }
    // The order must match the fields of ArTotals: all five are doubles, so the compiler would not
    // notice a swap.
    return { current.value(), d30.value(), d60.value(), d90plus.value(), total.value() };
}

// rebuild() passes 0 to 3 and translates the result itself. The default branch serves bucket 3 and
// also catches every other number, so an index outside the range reads as the oldest bucket.
QString arBucketLabel(int bucket)
{
    switch (bucket) {
    case 0:
        return QStringLiteral("Current");
    case 1:
        return QStringLiteral("1–30 days");
    case 2:
        return QStringLiteral("31–60 days");
    default:
        return QStringLiteral("60+ days");
    }
}

// The two younger buckets turn red only if the customer's overdue sum is positive as well, so a
// credit elsewhere can cancel the alarm: d30 = 40 with d60 = -60 sums to -20 and chip 1 stays
// unflagged. The oldest bucket is judged alone: d90plus = 10 with d30 = -30 also sums to -20, yet
// chip 3 is flagged. Chip 0 is not overdue and falls to the default.
bool arChipFlagged(const Json& r, int chip)
{
    const double overdue = MoneySum().add(rowNumber(r, "d30")).add(rowNumber(r, "d60")).add(rowNumber(r, "d90plus")).value();
    switch (chip) {
    case 1:
        return moneySign(rowNumber(r, "d30")) > 0 && moneySign(overdue) > 0;
    case 2:
        return moneySign(rowNumber(r, "d60")) > 0 && moneySign(overdue) > 0;
    case 3:
        return moneySign(rowNumber(r, "d90plus")) > 0;
    default:
        return false;
    }
}

// Compares in lower case, so "PAID" and "paid" give the same badge. An empty status counts as
// open.
ArBadge arStatusBadge(const QString& status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("paid"))
        return { QStringLiteral("Paid"), colmera::success };
    if (s == QLatin1String("overdue"))
        return { QStringLiteral("Overdue"), colmera::danger };
    if (s == QLatin1String("partial"))
        return { QStringLiteral("Partial"), colmera::info };
    if (status.isEmpty())
        return { QStringLiteral("Open"), colmera::warning };
    // Other statuses keep their stored spelling, with translate set to false so that the caller
    // sends the text through statusWord. The "open" written by arInvoiceRow takes this path too.
    return { status, colmera::warning, false };
}

// The due date is appended as stored text without being parsed, so an odd value is shown and not
// rejected. Without a due date the separator and the due word are left out as well.
QString arReference(const Json& invoice, const QString& dueWord)
{
    const QString no = rowText(invoice, "invoice_no");
    QString out = no.isEmpty() ? QStringLiteral("No.") : QStringLiteral("#") + no;
    const QString due = rowText(invoice, "due_date");
    if (!due.isEmpty())
        out += QStringLiteral(" · ") + dueWord + QLatin1Char(' ') + due;
    return out;
}

// Only the total can refuse a row. An empty customer id passes through here and is stopped later
// by _saveInvoice, which has a widget to show the message on. The number is trimmed, so " INV-7 "
// is stored as "INV-7".
std::optional<Json> arInvoiceRow(const QString& customerId, const QString& invoiceNo,
    const QDate& invoiceDate, const QDate& dueDate, const QString& typedTotal)
{
    const std::optional<double> total = parseTypedNumber(typedTotal);
    if (!total)
        return std::nullopt;
    Json row = Json::object();
    row["customer_id"] = customerId.toStdString();
    row["invoice_no"] = invoiceNo.trimmed().toStdString();
    // The fixed pattern keeps the date independent of the interface language. An invalid QDate
    // would become an empty string.
    row["invoice_date"] = invoiceDate.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    row["due_date"] = dueDate.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    row["total"] = *total;
    row["status"] = "open";
    return row;
}

// --- the screen

ArScreen::ArScreen(QWidget* parent)
    : QWidget(parent)
{
    // The frame has to come first, because rebuild() places its body into _col. The refresh action
    // calls the same _load() as the constructor.
    _col = acctScreenFrame(this, QStringLiteral("ArScreen"), QStringLiteral("Accounts Receivable"),
        QStringLiteral("Aging & open invoices"), [this] { _load(); });
    rebuild();
    _load();
}

// A plain function that returns the task of _loads.run: the loading state is drawn at once, before
// any read is under way, and the two handlers below later fill or clear the fields.
QCoro::Task<LoadOutcome> ArScreen::_load()
{
    _loading = true;
    rebuild();
    return _loads.run(
        this, readAr,
        [](ArScreen& s, ArRead read) {
            // Summed before the next line moves the rows away; afterwards read.aging must not be
            // used.
            s._totals = arTotals(read.aging);
            s._aging = std::move(read.aging);
            s._invoices = std::move(read.invoices);
            s._customers = std::move(read.customers);
            // Comes last because it is given rebuild, which draws from the fields set above.
            settleLoad(&s, s._loading, &ArScreen::rebuild);
        },
        [](ArScreen& s, const std::exception_ptr& e) {
            // All four fields are emptied, so figures from an earlier load do not stay on screen
            // beside the failure text.
            s._aging.clear();
            s._invoices.clear();
            s._customers.clear();
            s._totals = {};
            settleLoad(&s, s._loading, &ArScreen::rebuild,
                failureLine(QStringLiteral("Could not load AR data: "), cashErrorText(e)));
        });
}

// Resolves to true once the invoice is stored and to false when it is refused or the insert
// throws. The sheet passes this task to acctSubmitSheet.
QCoro::Task<bool> ArScreen::_saveInvoice(Json row)
{
    // The screen can be destroyed while the insert is awaited; after that point only self may be
    // used, not this.
    QPointer<ArScreen> self(this);
    if (rowText(row, "customer_id").isEmpty()) {
        platform::ui::showSnackBar(
            this, app::tr(QStringLiteral("Please select a customer")), colmera::danger);
        co_return false;
    }
    try {
        co_await acctInsert(QStringLiteral("ar_invoices"), row);
        // The row is already stored here, so a vanished screen still counts as success; just the
        // message and the reload are skipped.
        if (!self)
            co_return true;
        platform::ui::showSnack(
            self, platform::ui::SnackTone::Neutral, app::tr(QStringLiteral("Invoice created")));
        co_await self->_load();
        co_return true;
    } catch (...) {
        acctSaveFailed(self, QStringLiteral("Could not save invoice"));
    }
    co_return false;
}

// Builds the form, then connects the button. Input is refused in stages: the number field explains
// a bad total, arInvoiceRow parses it once more, and _saveInvoice demands a customer.
void ArScreen::_openNewInvoiceSheet()
{
    const AcctSheet form = acctSheet(this, QStringLiteral("newInvoiceSheet"), QStringLiteral("New Invoice"));
    QWidget* content = form.content;
    QVBoxLayout* col = form.col;
    col->addWidget(acctFieldLabel(QStringLiteral("Customer"), content));
    QComboBox* customer = acctCombo(QStringLiteral("invoiceCustomer"), content);
    customer->setPlaceholderText(app::tr(QStringLiteral("Select customer")));
    // Each entry shows the name and carries the id as its data, so customers with equal names stay
    // distinct. The list is that of the latest load.
    for (const Json& r : _customers)
        customer->addItem(rowText(r, "name"), rowText(r, "id"));
    // Starts without a choice, which shows the placeholder; the click handler turns index -1 into
    // an empty id, and no customer is billed by default.
    customer->setCurrentIndex(-1);
    col->addWidget(customer);
    col->addWidget(acctFieldLabel(QStringLiteral("Invoice No."), content));
    QLineEdit* number = acctLineEdit({}, app::tr(QStringLiteral("e.g. INV-1024")), content);
    col->addWidget(number);
    col->addWidget(acctFieldLabel(QStringLiteral("Total (EGP)"), content));
    QLineEdit* total = acctLineEdit(QStringLiteral("invoiceTotal"), QStringLiteral("0"), content);
    col->addWidget(total);
    // The total is a typed amount; a refused one says why under the field.
    NumberField* totalBox = NumberField::replaceIn(col, total, NumberRules::amount());
    // The local calendar day, not the UTC one: at 01:00 in a zone two hours ahead, UTC still gives
    // yesterday.
    const QDate today = platform::clock().nowLocal().date();
    QPushButton* invoiceDate = acctDateButton(today, QStringLiteral("invoiceDate"), content);
    // Due 30 calendar days after the invoice date.
    QPushButton* dueDate = acctDateButton(today.addDays(30), QStringLiteral("dueDate"), content);
    auto* dates = new QHBoxLayout;
    dates->addLayout(acctLabelled(QStringLiteral("Invoice Date"), invoiceDate, content), 1);
    dates->addLayout(acctLabelled(QStringLiteral("Due Date"), dueDate, content), 1);
    col->addLayout(dates);
    QPushButton* create
        = acctSubmitButton(app::tr(QStringLiteral("Create Invoice")), QStringLiteral("createInvoice"), content);
    col->addWidget(create);

    QPointer<ArScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(form.sheet);
    // The sheet is the context object, so the connection ends with it and the raw field pointers
    // are not used after their sheet is gone.
    connect(create, &QPushButton::clicked, form.sheet,
        [self, guard, create, customer, number, total, totalBox, invoiceDate, dueDate] {
            if (!self || !guard || !create->isEnabled())
                return;
            if (!totalBox->check())
                return;
            const QString customerId
                = customer->currentIndex() < 0 ? QString() : customer->currentData().toString();
            const std::optional<Json> row = arInvoiceRow(customerId, number->text(),
                invoiceDate->property("date").toDate(), dueDate->property("date").toDate(), total->text());
            if (!row) {
                platform::ui::showSnackBar(guard,
                    app::tr(QStringLiteral("Enter the total as a plain number, like 1250.50")),
                    colmera::danger);
                return;
            }
            // The row is copied into the inner lambda because the local one ends with this click
            // handler, while the save may still need it.
            acctSubmitSheet(guard, create, [self, invoice = *row] { return self->_saveInvoice(invoice); });
        });
    acctOpenSheet(form);
}

void ArScreen::rebuild()
{
    // A null column means there is no page to fill, and the rebuild ends here.
    QVBoxLayout* col = replaceBody(_col, _body, this, _loading);
    if (!col)
        return;
    const auto& s = colmera::scheme();
    QPointer<ArScreen> self(this);
    const AcctPage list = acctScrollPage(_body);
    QWidget* page = list.page;
    QVBoxLayout* v = list.v;

    const AcctDarkCard summary = acctDarkCard(page, QStringLiteral("arSummary"), 6);
    const QColor ink = summary.ink;
    QWidget* card = summary.card;
    QVBoxLayout* cv = summary.v;
    cv->addWidget(revenueText(app::tr(QStringLiteral("Total Outstanding")), 12, QFont::Normal, ink, card));
    auto* totalText = revenueText(fmtLedgerMoney(_totals.total), 26, QFont::ExtraBold, ink, card);
    totalText->setObjectName(QStringLiteral("totalOutstanding"));
    cv->addWidget(totalText);
    // Draws two buckets side by side at equal width. The first figure keeps the card's ink; c2
    // colours just the second, which lets the oldest bucket stand out.
    auto pair = [&](const QString& l1, double v1, const QString& l2, double v2, const QColor& c2) {
        auto* h = new QHBoxLayout;
        for (int i = 0; i < 2; ++i) {
            auto* box = new QVBoxLayout;
            box->addWidget(revenueText(app::tr(i == 0 ? l1 : l2), 11, QFont::Normal, ink, card));
            box->addWidget(
                revenueText(fmtLedgerMoney(i == 0 ? v1 : v2), 15, QFont::Bold, i == 0 ? ink : c2, card));
            h->addLayout(box, 1);
        }
        cv->addLayout(h);
    };
    pair(arBucketLabel(0), _totals.current, arBucketLabel(1), _totals.d30, ink);
    // Taken from the dark palette in both themes, since the figure stands on the dark card.
    pair(arBucketLabel(2), _totals.d60, arBucketLabel(3), _totals.d90plus,
        colmera::darkColors.danger);
    v->addWidget(card);

    v->addWidget(revenueText(app::tr(QStringLiteral("Aging by Customer")), 15, QFont::Bold, s.ink, page));
    if (_aging.empty())
        v->addWidget(acctEmptyState(QStringLiteral("No outstanding balances"), page));
    // The row builder gets an index, not a row, and checks it against the list as it is at that
    // moment, because a load may have replaced or emptied _aging since the count was passed.
    pageListAsSeen(list.scroll, v, int(_aging.size()), [this](int at, QWidget* page) -> QWidget* {
        if (std::size_t(at) >= _aging.size())
            return nullptr;
        const auto& s = colmera::scheme();
        const Json& r = _aging[std::size_t(at)];
        QWidget* tile = revenueBox(page, QStringLiteral("arAgingRow"), s.surface, s.line, 12);
        auto* tv = new QVBoxLayout(tile);
        tv->setContentsMargins(14, 10, 14, 10);
        auto* h = new QHBoxLayout;
        const QString name = rowText(r, "customer");
        h->addWidget(revenueText(name.isEmpty() ? app::tr(QStringLiteral("(unnamed)")) : name, 14,
                         QFont::DemiBold, s.ink, tile),
            1);
        h->addWidget(revenueText(fmtLedgerMoney(rowNumber(r, "total")), 14, QFont::Bold, s.ink, tile));
        tv->addLayout(h);
        auto* chips = new QHBoxLayout;
        const std::array<std::pair<QString, const char*>, 4> defs {
            { { app::tr(QStringLiteral("Current")), "current" }, { QStringLiteral("30"), "d30" },
                { QStringLiteral("60"), "d60" }, { QStringLiteral("90+"), "d90plus" } }
        };
        for (int i = 0; i < 4; ++i) {
            const double amount = rowNumber(r, defs[std::size_t(i)].second);
            const bool owed = moneySign(amount) > 0;
            // Red for a flagged chip, accent for an amount that is owed but not flagged, muted for
            // the rest. With current = 500, d30 = 120 and the others 0, "Current" is accent, "30"
            // is red, and the last two are muted.
            const QColor tone
                = owed ? (arChipFlagged(r, i) ? colmera::danger : invInk(colmera::accent)) : s.mutedText;
            QColor tint = tone;
            tint.setAlpha(owed ? 30 : 0);
            QWidget* chip = revenueBox(tile, QStringLiteral("arChip%1").arg(i),
                owed ? tint : s.raised, Qt::transparent, 8);
            auto* chv = new QVBoxLayout(chip);
            chv->setContentsMargins(8, 4, 8, 4);
            chv->addWidget(
                revenueText(defs[std::size_t(i)].first, 10, QFont::Normal, tone, chip), 0, Qt::AlignHCenter);
            // Zero and negative amounts both show the dash, because owed requires a positive sign.
            chv->addWidget(revenueText(owed ? fmtNum(amount, 0) : QStringLiteral("—"), 12, QFont::Bold,
                               tone, chip),
                0, Qt::AlignHCenter);
            chips->addWidget(chip, 1);
        }
        tv->addLayout(chips);
        return tile;
    });

    v->addWidget(revenueText(app::tr(QStringLiteral("Invoices")), 15, QFont::Bold, s.ink, page));
    if (_invoices.empty())
        v->addWidget(acctEmptyState(QStringLiteral("No invoices yet"), page));
    const QString dueWord = app::tr(QStringLiteral("Due"));
    pageListAsSeen(list.scroll, v, int(_invoices.size()), [this, dueWord](int at, QWidget* page) -> QWidget* {
        if (std::size_t(at) >= _invoices.size())
            return nullptr;
        const auto& s = colmera::scheme();
        const Json& inv = _invoices[std::size_t(at)];
        QWidget* tile = revenueBox(page, QStringLiteral("invoiceRow"), s.surface, s.line, 12);
        auto* h = new QHBoxLayout(tile);
        h->setContentsMargins(14, 10, 14, 10);
        auto* left = new QVBoxLayout;
        // The nested customer is used only if it is an object; an invoice without a linked
        // customer falls back to the "(no customer)" text.
        const Json& cust = rowField(inv, "ar_customers");
        const QString name = cust.is_object() ? rowText(cust, "name") : QString();
        left->addWidget(revenueText(name.isEmpty() ? app::tr(QStringLiteral("(no customer)")) : name, 14,
            QFont::DemiBold, s.ink, tile));
        left->addWidget(revenueText(arReference(inv, dueWord), 11, QFont::Normal, s.mutedText, tile));
        h->addLayout(left, 1);
        auto* right = new QVBoxLayout;
        right->addWidget(
            revenueText(fmtLedgerMoney(rowNumber(inv, "total")), 14, QFont::Bold, s.ink, tile), 0, Qt::AlignRight);
        // A known badge is translated directly; a stored status shown as it is goes through
        // statusWord first.
        const ArBadge badge = arStatusBadge(rowText(inv, "status"));
        right->addWidget(cashPill(app::trFor(u"ArScreen", badge.translate ? badge.text : statusWord(badge.text)), badge.color, tile), 0,
            Qt::AlignRight);
        h->addLayout(right);
        return tile;
    });
    acctFinishPage(list, col, _body, app::tr(QStringLiteral("New Invoice")), QStringLiteral("newInvoiceButton"),
        [self] {
            if (self)
                self->_openNewInvoiceSheet();
        });
}

QUILLORA_REGISTER_SCREEN(ArScreen)

} // namespace app
