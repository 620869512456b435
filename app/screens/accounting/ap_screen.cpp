/*
 * Shows what is owed to suppliers, as a summary card, balances by supplier and a list of bills,
 * and records new bills through a sheet. Data moves in a circle: _load fetches rows through readAp
 * into _aging, _bills and _suppliers, and rebuild draws the whole body from those fields. Saving a
 * bill does not edit the fields; it inserts a row and loads again. The free functions between the
 * reads and the screen hold the rules for sums, labels, names and the row to insert, and they
 * touch no widgets.
 */
#include "app/screens/accounting/ap_screen.h"

#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/accounting/accounting_kit.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format_accounting.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

using platform::backend::SortOrder;

platform::backend::QueryBuilder apFrom(const char* table, const char* columns)
{
    // Only the table and columns are set here; the sort order is handed to readAllPages with the
    // query.
    auto q = platform::backend::BackendClient::instance().from(QString::fromLatin1(table));
    q.select(QString::fromLatin1(columns));
    return q;
}

QWidget* apSectionTitle(const QString& title, QWidget* parent)
{
    auto* w = revenueText(app::tr(title), 15, QFont::Bold, colmera::scheme().ink, parent);
    w->setContentsMargins(0, 10, 0, 2);
    return w;
}

// The aging by supplier and the suppliers (each empty when its read fails), and the
// bills, newest first, page by page.
struct ApRead {
    Rows aging, bills, suppliers;
};

QCoro::Task<ApRead> readAp()
{
    ApRead read;
    const QList<FinanceOrderTerm> byDate { { QStringLiteral("bill_date"), SortOrder::Descending } };
    const QList<FinanceOrderTerm> byName { { QStringLiteral("name_en"), SortOrder::Descending } };
    auto agingQuery = apFrom("v_ap_aging", "supplier_id, supplier, current, d30, d60, d90plus, total");
    auto billsQuery = apFrom("ap_bills",
        "id, bill_no, bill_date, due_date, total, status, po_id, grn_id, supplier_id, suppliers(name_en, "
        "name_ar)");
    auto suppliersQuery = apFrom("suppliers", "id, name_en, name_ar");
    // Aging is an extra: if this read fails, the screen still shows its bills, with zero totals
    // above them.
    try {
        // The supplier id breaks ties between equal totals. Without it, two suppliers owing the
        // same sum could swap places between page reads, and one would show twice while the other
        // went missing.
        const QList<FinanceOrderTerm> agingOrder { { QStringLiteral("total"), SortOrder::Descending },
            { QStringLiteral("supplier_id"), SortOrder::Ascending } };
        read.aging = co_await readAllPages(agingQuery, agingOrder, false);
    } catch (...) {
        read.aging.clear();
    }
    // This read stands outside any try, so its failure leaves readAp and reaches the failure
    // handler in _load. The aging rows already read are then dropped as well.
    read.bills = co_await readAllPages(billsQuery, byDate);
    try {
        read.suppliers = co_await readAllPages(suppliersQuery, byName);
    } catch (...) {
        // With no suppliers the lists still work, but the new bill sheet will not open.
        read.suppliers.clear();
    }
    co_return read;
}

} // namespace

// --- rules

ApAgingSummary apAgingSummary(const Rows& aging)
{
    // The total is added up from its own column, not from the buckets. Two rows, one with current
    // 100, d30 50 and total 150, the other with d90plus 25 and total 25, give total 175, current
    // 100, d30 50, d60 0 and d90plus 25.
    MoneySum total, current, d30, d60, d90plus;
    for (const Json& r : aging) {
        total += rowNumber(r, "total");
        current += rowNumber(r, "current");
        d30 += rowNumber(r, "d30");
        d60 += rowNumber(r, "d60");
        d90plus += rowNumber(r, "d90plus");
    }
    // The values are matched to the summary's fields by position, so this order must follow the
    // struct's.
    return { total.value(), current.value(), d30.value(), d60.value(), d90plus.value() };
}

QString apBucketLabel(int bucket)
{
    // The number is the position in rebuild's bucket array: 0 is d30, 1 is d60, and anything else
    // is labelled as the last bucket.
    switch (bucket) {
    case 0:
        return app::tr(QStringLiteral("1–30d"));
    case 1:
        return app::tr(QStringLiteral("31–60d"));
    default:
        return app::tr(QStringLiteral("60d+")); // the backend's last bucket starts at sixty days
    }
}

QString apStatusLabel(const QString& status)
{
    // The result is an English key, not yet translated, because rebuild compares it to choose the
    // badge's colour. The match is exact, so an empty or unfamiliar status, or "Paid" with a
    // capital, comes out as "Open".
    if (status == QLatin1String("paid"))
        return QStringLiteral("Paid");
    if (status == QLatin1String("partial"))
        return QStringLiteral("Partial");
    return QStringLiteral("Open");
}

bool apMatched(const Json& bill)
{
    // Both links must be set; a bill with a purchase order id but no grn_id is unmatched. Only the
    // links are looked at, not amounts.
    return !rowField(bill, "po_id").is_null() && !rowField(bill, "grn_id").is_null();
}

QString apSupplierName(const Json& supplier, bool arabic)
{
    // Trimming makes a name of spaces count as blank. In Arabic, a supplier with name_ar "  " and
    // name_en "Delta" is shown as "Delta"; with both blank the dash is shown.
    const QString en = rowText(supplier, "name_en").trimmed();
    const QString ar = rowText(supplier, "name_ar").trimmed();
    const QString first = arabic ? ar : en;
    const QString second = arabic ? en : ar;
    if (!first.isEmpty())
        return first;
    if (!second.isEmpty())
        return second;
    return QStringLiteral("—");
}

QDate apDefaultDueDate(const QDate& billDate)
{
    // Thirty calendar days, not one month: 31 January in a common year gives 2 March.
    return billDate.addDays(30);
}

std::optional<Json> apBillRow(const QString& supplierId, const QString& billNo, const QDate& billDate,
    const QDate& dueDate, const QString& typedTotal)
{
    // An unreadable total stops the row before anything is built, so the caller gets either a full
    // row or none. The supplier id is not checked here; the sheet does that first.
    const std::optional<double> total = parseTypedNumber(typedTotal);
    if (!total)
        return std::nullopt;
    Json row = Json::object();
    row["supplier_id"] = supplierId.toStdString();
    const QString no = billNo.trimmed();
    // A blank number is stored as null, not as an empty string.
    row["bill_no"] = no.isEmpty() ? Json(nullptr) : Json(no.toStdString());
    // A fixed pattern keeps the stored dates independent of the user's language.
    row["bill_date"] = billDate.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    row["due_date"] = dueDate.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    row["total"] = *total;
    row["status"] = "open";
    return row;
}

// --- the screen

ApScreen::ApScreen(QWidget* parent)
    : QWidget(parent)
{
    // The column must exist before the first rebuild, which swaps the body below the top bar. The
    // refresh action ignores the task that _load returns, since the outcome arrives through the
    // handlers there.
    _col = acctScreenFrame(this, QStringLiteral("ApScreen"), QStringLiteral("Accounts Payable"),
        QStringLiteral("Supplier bills & aging"), [this] { _load(); });
    rebuild();
    _load();
}

QCoro::Task<LoadOutcome> ApScreen::_load()
{
    // The flag is set before rebuild, which passes it to replaceBody, so the body reflects the
    // load while it runs.
    _loading = true;
    rebuild();
    return _loads.run(
        this, readAp,
        [](ApScreen& s, ApRead read) {
            // The rows are stored before settleLoad, because it is handed rebuild, and rebuild
            // reads these fields.
            s._aging = std::move(read.aging);
            s._bills = std::move(read.bills);
            s._suppliers = std::move(read.suppliers);
            settleLoad(&s, s._loading, &ApScreen::rebuild);
        },
        [](ApScreen& s, const std::exception_ptr& e) {
            // Old rows are cleared so that figures from an earlier load do not stand beside the
            // error message.
            s._aging.clear();
            s._bills.clear();
            s._suppliers.clear();
            settleLoad(&s, s._loading, &ApScreen::rebuild,
                failureLine(QStringLiteral("Could not load AP bills: "), cashErrorText(e)));
        });
}

QCoro::Task<bool> ApScreen::_saveBill(Json row)
{
    // The screen can be destroyed while the insert is under way, so after the wait only `self` may
    // be used, and only once tested.
    QPointer<ApScreen> self(this);
    try {
        co_await acctInsert(QStringLiteral("ap_bills"), row);
        // The bill is already stored even though the screen has gone, so this still counts as
        // saved and the sheet may close.
        if (!self)
            co_return true;
        platform::ui::showSnack(
            self, platform::ui::SnackTone::Neutral, app::tr(QStringLiteral("Bill created")));
        // Waiting for the reload keeps the sheet busy until the lists have been read again.
        co_await self->_load();
        co_return true;
    } catch (...) {
        // Runs inside the catch because the reason is taken from the current exception. The false
        // that follows gives the button back for another try.
        acctSaveFailed(self, QStringLiteral("Could not save bill"));
    }
    co_return false;
}

void ApScreen::_openNewBillSheet()
{
    // A bill needs a supplier. The list is also empty when its read failed or has not finished
    // yet.
    if (_suppliers.empty()) {
        platform::ui::showSnack(
            this, platform::ui::SnackTone::Neutral, app::tr(QStringLiteral("No suppliers available")));
        return;
    }
    const bool arabic = app::currentLanguage() == QLatin1String("ar");
    const AcctSheet form = acctSheet(this, QStringLiteral("newBillSheet"), QStringLiteral("New Bill"));
    QWidget* content = form.content;
    QVBoxLayout* col = form.col;
    col->addWidget(acctFieldLabel(QStringLiteral("Supplier"), content));
    QComboBox* supplier = acctCombo(QStringLiteral("billSupplier"), content);
    supplier->setPlaceholderText(app::tr(QStringLiteral("Select supplier")));
    // Each entry carries the supplier's id as its data, so two suppliers with the same name stay
    // distinct when the row is built.
    for (const Json& r : _suppliers)
        supplier->addItem(apSupplierName(r, arabic), rowText(r, "id"));
    // Index -1 means nothing is chosen: the placeholder shows, and the click handler turns away
    // any index below 0.
    supplier->setCurrentIndex(-1);
    col->addWidget(supplier);
    col->addWidget(acctFieldLabel(QStringLiteral("Bill No"), content));
    QLineEdit* billNo
        = acctLineEdit(QStringLiteral("billNo"), app::tr(QStringLiteral("Supplier invoice number")), content);
    col->addWidget(billNo);
    col->addWidget(acctFieldLabel(QStringLiteral("Total"), content));
    QLineEdit* total = acctLineEdit(QStringLiteral("billTotal"), QStringLiteral("0"), content);
    col->addWidget(total);
    // The total is a typed amount; a refused one says why under the field.
    NumberField* totalBox = NumberField::replaceIn(col, total, NumberRules::amount());
    const QDate today = platform::clock().nowLocal().date();
    QPushButton* billDate = acctDateButton(today, QStringLiteral("billDate"), content);
    // The due date is worked out once, from today. The two buttons are not linked, so picking
    // another bill date leaves it where it was.
    QPushButton* dueDate = acctDateButton(apDefaultDueDate(today), QStringLiteral("dueDate"), content);
    auto* dates = new QHBoxLayout;
    dates->addLayout(acctLabelled(QStringLiteral("Bill Date"), billDate, content), 1);
    dates->addLayout(acctLabelled(QStringLiteral("Due Date"), dueDate, content), 1);
    col->addLayout(dates);
    QPushButton* create = acctSubmitButton(app::tr(QStringLiteral("Create Bill")), QStringLiteral("createBill"), content);
    col->addWidget(create);

    QPointer<ApScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(form.sheet);
    // The sheet is the connection's context, so the handler goes when the sheet does, and the
    // captured fields live inside that sheet. The screen needs its own guard because the sheet
    // hangs on the window and could outlive it.
    connect(create, &QPushButton::clicked, form.sheet,
        [self, guard, create, supplier, billNo, total, totalBox, billDate, dueDate] {
            // A running save disables the button; this test stops a second tap from inserting the
            // same bill twice.
            if (!self || !guard || !create->isEnabled())
                return;
            // The total is checked before the supplier, so with both missing the user sees the
            // message under the field first.
            if (!totalBox->check())
                return;
            if (supplier->currentIndex() < 0) {
                platform::ui::showSnack(
                    guard, platform::ui::SnackTone::Neutral, app::tr(QStringLiteral("Select a supplier")));
                return;
            }
            // The dates come from the buttons' properties, since their text carries an icon and is
            // only for display.
            const std::optional<Json> row = apBillRow(supplier->currentData().toString(), billNo->text(),
                billDate->property("date").toDate(), dueDate->property("date").toDate(), total->text());
            if (!row) {
                platform::ui::showSnackBar(guard,
                    app::tr(QStringLiteral("Enter the total as a plain number, like 1250.50")),
                    colmera::danger);
                return;
            }
            // The row is copied into the function, so it outlives this handler's local.
            // acctSubmitSheet calls the function before it first waits, so the test of `self`
            // above still holds.
            acctSubmitSheet(guard, create, [self, bill = *row] { return self->_saveBill(bill); });
        });
    acctOpenSheet(form);
}

void ApScreen::rebuild()
{
    // Without a column there is no body to fill, so nothing below runs. Widgets from the previous
    // body must not be kept across this call.
    QVBoxLayout* col = replaceBody(_col, _body, this, _loading);
    if (!col)
        return;
    QPointer<ApScreen> self(this);
    const bool arabic = app::currentLanguage() == QLatin1String("ar");
    const AcctPage list = acctScrollPage(_body);
    QWidget* page = list.page;
    QVBoxLayout* v = list.v;

    const ApAgingSummary sum = apAgingSummary(_aging);
    // The summary card is dark in both themes: its texts and figures take the words made
    // for dark grounds.
    const AcctDarkCard summary = acctDarkCard(page, QStringLiteral("apSummary"), 6);
    const QColor ink = summary.ink;
    QWidget* card = summary.card;
    QVBoxLayout* cv = summary.v;
    cv->addWidget(revenueText(app::tr(QStringLiteral("Total Payable")), 12, QFont::Normal, ink, card));
    auto* totalText = revenueText(fmtLedgerMoney(sum.total), 26, QFont::ExtraBold, ink, card);
    totalText->setObjectName(QStringLiteral("totalPayable"));
    cv->addWidget(totalText);
    auto* stats = new QHBoxLayout;
    auto mini = [&](const QString& label, double value, const QColor& color, const QString& name) {
        auto* box = new QVBoxLayout;
        box->addWidget(revenueText(app::tr(label), 11, QFont::Normal, ink, card));
        auto* t = revenueText(fmtLedgerMoney(value), 16, QFont::Bold, color, card);
        t->setObjectName(name);
        box->addWidget(t);
        stats->addLayout(box, 1);
    };
    mini(QStringLiteral("Current"), sum.current, ink, QStringLiteral("apCurrent"));
    // Only an overdue sum above zero takes the warning colour; zero or a negative sum keeps the
    // card's plain ink.
    mini(QStringLiteral("Overdue"), sum.overdue(), moneySign(sum.overdue()) > 0 ? colmera::darkColors.warning : ink,
        QStringLiteral("apOverdue"));
    cv->addLayout(stats);
    auto* chips = new QHBoxLayout;
    // This order is tied to apBucketLabel: the index picks the label, the amount and the object
    // names together.
    const double buckets[3] = { sum.d30, sum.d60, sum.d90plus };
    for (int i = 0; i < 3; ++i) {
        QColor tint = ink;
        // An alpha of 28 out of 255 is about 11 percent, which leaves a faint wash of the text
        // colour over the dark card.
        tint.setAlpha(28);
        QWidget* chip = revenueBox(card, QStringLiteral("bucket%1").arg(i), tint, Qt::transparent, 10);
        auto* chv = new QVBoxLayout(chip);
        chv->setContentsMargins(10, 6, 10, 6);
        chv->addWidget(revenueText(apBucketLabel(i), 10, QFont::Normal, ink, chip));
        auto* t = revenueText(fmtLedgerMoney(buckets[i]), 13, QFont::Bold, ink, chip);
        t->setObjectName(QStringLiteral("bucketAmount%1").arg(i));
        chv->addWidget(t);
        chips->addWidget(chip, 1);
    }
    cv->addLayout(chips);
    v->addWidget(card);

    v->addWidget(apSectionTitle(QStringLiteral("Aging by Supplier"), page));
    if (_aging.empty())
        v->addWidget(acctEmptyState(QStringLiteral("No outstanding balances"), page));
    // The builder gets an index and looks the row up in the field each time. The bounds test
    // covers a list that has become shorter since the count was passed.
    pageListAsSeen(list.scroll, v, int(_aging.size()), [this](int at, QWidget* page) -> QWidget* {
        if (std::size_t(at) >= _aging.size())
            return nullptr;
        const auto& s = colmera::scheme();
        const Json& r = _aging[std::size_t(at)];
        QWidget* tile = revenueBox(page, QStringLiteral("agingRow"), s.surface, s.line, 12);
        auto* h = new QHBoxLayout(tile);
        h->setContentsMargins(14, 10, 14, 10);
        auto* left = new QVBoxLayout;
        QString name = rowText(r, "supplier").trimmed();
        if (name.isEmpty())
            name = app::tr(QStringLiteral("Unknown supplier"));
        left->addWidget(revenueText(name, 14, QFont::DemiBold, s.ink, tile));
        // The current bucket is left out. A supplier with current 500, d30 100 and d90plus 50.25
        // is shown as 150.25 overdue in red; one with only current 500 reads "All current".
        const double overdue = MoneySum().add(rowNumber(r, "d30")).add(rowNumber(r, "d60")).add(rowNumber(r, "d90plus")).value();
        left->addWidget(moneySign(overdue) > 0
                ? revenueText(
                    app::tr(QStringLiteral("Overdue")) + QStringLiteral(": ") + fmtLedgerMoney(overdue), 11,
                    QFont::Normal, colmera::danger, tile)
                : revenueText(app::tr(QStringLiteral("All current")), 11, QFont::Normal, s.mutedText, tile));
        h->addLayout(left, 1);
        h->addWidget(revenueText(fmtLedgerMoney(rowNumber(r, "total")), 14, QFont::Bold, s.ink, tile));
        return tile;
    });

    v->addWidget(apSectionTitle(QStringLiteral("Bills"), page));
    if (_bills.empty())
        v->addWidget(acctEmptyState(QStringLiteral("No bills recorded yet"), page));
    // The language is captured by value, so all tiles of one rebuild name suppliers in the same
    // language, even those built later.
    pageListAsSeen(list.scroll, v, int(_bills.size()), [this, arabic](int at, QWidget* page) -> QWidget* {
        if (std::size_t(at) >= _bills.size())
            return nullptr;
        const auto& s = colmera::scheme();
        const Json& b = _bills[std::size_t(at)];
        QWidget* tile = revenueBox(page, QStringLiteral("billRow"), s.surface, s.line, 12);
        auto* bv = new QVBoxLayout(tile);
        bv->setContentsMargins(14, 10, 14, 10);
        bv->setSpacing(4);
        auto* l1 = new QHBoxLayout;
        // The supplier's names come nested in the bill through the select. A bill without that
        // record reads "Unknown supplier", while a record with blank names gives the dash.
        const Json& sup = rowField(b, "suppliers");
        l1->addWidget(revenueText(sup.is_object() ? apSupplierName(sup, arabic)
                                                  : app::tr(QStringLiteral("Unknown supplier")),
                          14, QFont::DemiBold, s.ink, tile),
            1);
        QString status = rowText(b, "status");
        if (status.isEmpty())
            status = QStringLiteral("open");
        const QString badge = apStatusLabel(status);
        // The tone is chosen from the English key, before the next step translates it; comparing
        // translated text would give every badge the last colour in other languages.
        const QColor tone = badge == QLatin1String("Paid") ? colmera::success
            : badge == QLatin1String("Partial")            ? colmera::warning
                                                           : colmera::info;
        l1->addWidget(cashPill(app::trFor(u"ApScreen", badge), tone, tile));
        bv->addLayout(l1);
        auto* l2 = new QHBoxLayout;
        const QString no = rowText(b, "bill_no");
        // Empty parts are skipped, so no blank label takes up room; the stretch below keeps the
        // total at the far end even when both are missing.
        if (!no.isEmpty())
            l2->addWidget(revenueText(no, 11, QFont::Normal, s.mutedText, tile));
        const QString due = rowText(b, "due_date");
        if (!due.isEmpty())
            l2->addWidget(revenueText(app::tr(QStringLiteral("Due")) + QLatin1Char(' ') + due, 11,
                QFont::Normal, s.mutedText, tile));
        l2->addStretch();
        l2->addWidget(revenueText(fmtLedgerMoney(rowNumber(b, "total")), 14, QFont::Bold, s.ink, tile));
        bv->addLayout(l2);
        const bool matched = apMatched(b);
        bv->addWidget(
            revenueText(matched ? QStringLiteral("✔  ") + app::tr(QStringLiteral("3-way matched"))
                                : QStringLiteral("⊖  ") + app::tr(QStringLiteral("Not matched (no PO/GRN)")),
                11, QFont::Normal, matched ? colmera::success : s.mutedText, tile));
        return tile;
    });
    // This comes last because it closes the page's column and mounts it. The button's handler goes
    // through the guarded pointer in case the screen has gone.
    acctFinishPage(list, col, _body, app::tr(QStringLiteral("New Bill")), QStringLiteral("newBillButton"), [self] {
        if (self)
            self->_openNewBillSheet();
    });
}

QUILLORA_REGISTER_SCREEN(ApScreen)

} // namespace app
