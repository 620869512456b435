/*
 * Turns the sales and purchase receipts of a date range, optionally at one branch, into VAT
 * figures, and draws them as four cards and a table by month. The constructor draws the filters
 * and a waiting body, then starts the branch read, and the first figures are read once the branch
 * list has arrived. After that, a change of date or branch stores the new filter and calls _load,
 * which reads both row sets, stores _figures and has the body redrawn. The filter panel and the
 * body are replaced as wholes, so a widget pointer into either holds good only until its next
 * rebuild.
 */
#include "app/screens/finance/vat_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/data/sales_repo.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/costs_kit.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/invoice_look.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/format_costs.h"
#include "app/utils/money.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// The title is a translation key, while the amount arrives already formatted. Each card names its
// value label "amount", so a lookup by that name has to start from one card.
QWidget* vatCard(const QString& title, const QString& amount, const QColor& color, QWidget* parent)
{
    auto* inner = new QWidget;
    auto* c = new QVBoxLayout(inner);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(4);
    c->addWidget(invoiceLabel(app::tr(title), 12, false, colmera::scheme().mutedText, inner));
    auto* value = invoiceLabel(amount, 20, true, color, inner);
    value->setObjectName(QStringLiteral("amount"));
    c->addWidget(value);
    c->addWidget(invoiceLabel(egp(), 11, false, colmera::scheme().mutedText, inner));
    return new AppCard(inner, parent);
}

// A header cell gets white text but no ground of its own; the caller must paint a dark one behind
// it or the text can't be read on a light card.
QLabel* vatCell(const QString& text, bool header, QWidget* parent)
{
    auto* l = invoiceLabel(text, 12, header, header ? QColor(Qt::white) : colmera::scheme().ink, parent);
    l->setContentsMargins(10, 8, 10, 8);
    return l;
}

// The VAT figures of the sales and the purchase receipts from `from` to `to` (at
// `branch` when one is picked).
QCoro::Task<VatFigures> readVatFigures(QString from, QString to, std::optional<QString> branch)
{
    // Both reads go through full pages in a total order, so a range with more rows
    // than one page (or than a fixed cap) is counted whole.
    const PageRoutine salesPage = [from, to, branch](int first, int last) {
        auto q = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("sales"))
                     .select(QStringLiteral("amount, discount_amount, date"))
                     .gte(QStringLiteral("date"), from)
                     .lte(QStringLiteral("date"), to);
        // The filter is added to q in place, so the result of eq can be dropped. Without a branch
        // no condition is added and the sales of all branches count.
        if (branch)
            q.eq(QStringLiteral("branch_id"), *branch);
        // The id settles the order of sales with the same date. Without it such rows could change
        // places between two page requests, and one could be counted twice or missed.
        return q.order(QStringLiteral("date"), platform::backend::SortOrder::Ascending)
            .order(QStringLiteral("id"), platform::backend::SortOrder::Ascending)
            .range(first, last)
            .execute();
    };
    // Takes in purchase receipts alone; other movement types must stay out, since input VAT is a
    // share of what this read sums up.
    const PageRoutine purchasePage = [from, to, branch](int first, int last) {
        auto q = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("inventory_movements"))
                     .select(QStringLiteral("total_value, movement_date"))
                     .gte(QStringLiteral("movement_date"), from)
                     .lte(QStringLiteral("movement_date"), to)
                     .eq(QStringLiteral("movement_type"), QStringLiteral("purchase_receipt"));
        if (branch)
            q.eq(QStringLiteral("branch_id"), *branch);
        return q.order(QStringLiteral("movement_date"), platform::backend::SortOrder::Ascending)
            .order(QStringLiteral("id"), platform::backend::SortOrder::Ascending)
            .range(first, last)
            .execute();
    };
    // The reads run one after the other, and an exception from either leaves before any figure is
    // computed, so half a result is never returned. The two page routines are named locals, which
    // keeps their captured dates and branch alive in the coroutine while pages are still being
    // fetched.
    const Rows sales = co_await fetchAllRows(salesPage);
    const Rows purchases = co_await fetchAllRows(purchasePage);
    co_return vatFiguresOf(sales, purchases);
}

} // namespace

// Works on rows alone, with no screen or backend. A sale with revenue 1000 of which 900 was
// charged adds 1000 to the revenue but 900 * 0.14 = 126 to the output VAT. Receipts worth 500 give
// 70 of input VAT, so the net is 56.
VatFigures vatFiguresOf(const Rows& sales, const Rows& purchases)
{
    VatFigures f;
    double charged = 0;
    QMap<QString, VatMonth> months;
    for (const Json& row : sales) {
        charged += SalesRepo::charged(row);
        const QString date = rowText(row, "date");
        // A sale without a usable date has already been added to charged and is also part of
        // sumRevenue below, so it counts in the totals but in no month. The months can therefore
        // add up to less than the cards.
        if (date.size() < 7)
            continue;
        const QString key = date.left(7);
        // The first sale of a month creates its entry with zeros, so a month without sales has no
        // entry. "2024-03-15" falls under the key "2024-03".
        VatMonth& m = months[key];
        m.month = key;
        m.revenue += SalesRepo::revenue(row);
        m.vatOut += SalesRepo::charged(row) * kVatRate;
    }
    f.revenue = SalesRepo::sumRevenue(sales);
    f.outputVat = charged * kVatRate;
    double purchased = 0;
    for (const Json& row : purchases)
        purchased += rowNumber(row, "total_value");
    f.inputVat = purchased * kVatRate;
    // With a zero-padded month, the text order of "yyyy-MM" keys is also the order in time, which
    // gives the oldest-first list the header promises.
    f.monthly = months.values(); // QMap keeps its keys ascending
    return f;
}

// The column has to exist before the filters and the body are built, since both are placed in it.
// The range starts as the month to date: on 17 May it runs from 1 May to 17 May.
VatScreen::VatScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VatScreen"));
    const QDate day = cairoBusinessNow().date();
    _from = QDate(day.year(), day.month(), 1);
    _to = day;
    _col = screenColumn(this);
    _col->addWidget(new AppTopBar(QStringLiteral("VAT Report"),
        QStringLiteral("Output VAT · Input VAT · Net Position"), nullptr, this));
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    _rebuildFilters();
    _rebuild();
    _loadBranches();
}

// The date buttons carry the dates in their text, so the filter panel is rebuilt along with the
// reload.
void VatScreen::setRange(const QDate& from, const QDate& to)
{
    _from = from;
    _to = to;
    _rebuildFilters();
    _load();
}

// No value means all branches. The filter panel is left alone here, so the combo box isn't
// replaced while its own signal is still being handled.
void VatScreen::setBranch(const std::optional<QString>& branchId)
{
    _branchId = branchId;
    _load();
}

// The screen can be destroyed while the read is waiting, so after the co_await it is reached only
// through the guarded pointer. The branches are stored before the filters are rebuilt, because the
// picker is made from them.
QCoro::Task<> VatScreen::_loadBranches()
{
    QPointer<VatScreen> self(this);
    try {
        Rows rows = co_await RefData::branches();
        if (!self)
            co_return;
        self->_branches = std::move(rows);
        self->_rebuildFilters();
        self->_load();
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return;
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not load branches: "), why), colmera::danger);
        emit self->loaded();
    }
}

QCoro::Task<LoadOutcome> VatScreen::_load()
{
    _loading = true;
    _rebuild();
    // The filters are copied before the read starts, so a later change of date or branch can't
    // alter a read under way. readVatFigures takes them by value and so keeps its own copies.
    const QString from = _from.toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = _to.toString(QStringLiteral("yyyy-MM-dd"));
    const std::optional<QString> branch = _branchId;
    return _loads.run(
        this, [from, to, branch] { return readVatFigures(from, to, branch); },
        [](VatScreen& s, VatFigures figures) {
            // The figures must be in place before the load is settled, because the redraw handed
            // to settleLoad draws from them. The failure path below leaves _figures as they were.
            s._figures = std::move(figures);
            settleLoad(&s, s._loading, &VatScreen::_rebuild);
        },
        [](VatScreen& s, const std::exception_ptr& e) {
            settleLoad(&s, s._loading, &VatScreen::_rebuild,
                failureLine(QStringLiteral("Could not load VAT data: "), failureOwnText(e)));
        });
}

void VatScreen::_pickDate(bool from)
{
    const QDate initial = from ? _from : _to;
    const std::optional<QDate> picked = platform::ui::pickDate(this, initial, QDate(2020, 1, 1),
        platform::clock().nowLocal().date(), app::tr(from ? QStringLiteral("From") : QStringLiteral("To")),
        app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
    // Without a picked date the range stays as it is and nothing is read. Otherwise the
    // conditional below names the member itself, so the date is written straight into _from or
    // _to.
    if (!picked)
        return;
    (from ? _from : _to) = *picked;
    _rebuildFilters();
    _load();
}

void VatScreen::_rebuildFilters()
{
    auto* panel = new QWidget(this);
    auto* c = new QVBoxLayout(panel);
    c->setContentsMargins(16, 12, 16, 8);
    c->setSpacing(8);
    auto* dates = new QHBoxLayout;
    dates->setSpacing(10);
    auto field = [&](bool isFrom) {
        const QDate d = isFrom ? _from : _to;
        auto* b = new QPushButton(app::tr(isFrom ? QStringLiteral("From") : QStringLiteral("To"))
                + QStringLiteral(": ") + fmtDate(d.startOfDay(), QStringLiteral("d MMM yyyy")),
            panel);
        b->setObjectName(isFrom ? QStringLiteral("fromField") : QStringLiteral("toField"));
        connect(b, &QPushButton::clicked, this, [this, isFrom] { _pickDate(isFrom); });
        dates->addWidget(b, 1);
        return b;
    };
    _fromField = field(true);
    _toField = field(false);
    c->addLayout(dates);
    // Stays null while there are no branches, so callers of branchPicker() must expect null.
    _branchPicker = nullptr;
    if (!_branches.empty()) {
        auto* row = new QHBoxLayout;
        row->addWidget(
            invoiceLabel(app::tr(QStringLiteral("Branch")), 12, false, colmera::scheme().mutedText, panel));
        _branchPicker = new QComboBox(panel);
        _branchPicker->setObjectName(QStringLiteral("branchPicker"));
        // The first entry carries an empty id, which the handler below turns into no branch
        // filter.
        _branchPicker->addItem(app::tr(QStringLiteral("All Branches")), QString());
        for (const Json& b : _branches)
            _branchPicker->addItem(rowText(b, "name"), rowText(b, "id"));
        const int at = _branchId ? _branchPicker->findData(*_branchId) : 0;
        _branchPicker->setCurrentIndex(at < 0 ? 0 : at);
        // QComboBox emits activated only for a choice made by the user, so setting the index above
        // while the panel is rebuilt starts no load.
        connect(_branchPicker, &QComboBox::activated, this, [this](int index) {
            const QString id = _branchPicker->itemData(index).toString();
            setBranch(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
        });
        row->addWidget(_branchPicker, 1);
        c->addLayout(row);
    }
    costsReplace(_col, _filters, panel);
}

void VatScreen::_rebuild()
{
    if (_loading) {
        invoiceSwapBody(_col, _body, new LoadingWidget({}, this));
        return;
    }
    QVBoxLayout* col = nullptr;
    QScrollArea* scroll = taskScrollColumn(this, 24, 10, &col);
    QWidget* page = col->parentWidget();
    const VatFigures& f = _figures;
    auto row = [&](QWidget* a, QWidget* b) {
        auto* r = new QHBoxLayout;
        r->setSpacing(10);
        r->addWidget(a, 1);
        r->addWidget(b, 1);
        col->addLayout(r);
    };
    // A net above zero is tax owed and takes the danger colour; zero or a surplus of input VAT
    // takes the success colour.
    const QColor netColor = moneySign(f.net()) > 0 ? colmera::danger : colmera::success;
    row(vatCard(QStringLiteral("Total Revenue"), costsMoney2(f.revenue), invInk(colmera::accent), page),
        vatCard(QStringLiteral("Output VAT\n(14% on sales)"), costsMoney2(f.outputVat),
            colmera::danger, page));
    row(vatCard(QStringLiteral("Input VAT\n(14% on purchases)"), costsMoney2(f.inputVat),
            colmera::info, page),
        vatCard(QStringLiteral("Net VAT\nLiability"), costsMoney2(f.net()), netColor, page));
    col->addWidget(invoiceLabel(
        app::tr(QStringLiteral("Input VAT estimated from purchase receipts in inventory movements.")), 11,
        false, colmera::scheme().mutedText, page));
    col->addWidget(
        invoiceLabel(app::tr(QStringLiteral("Monthly Breakdown")), 14, true, colmera::scheme().ink, page));
    // Months come from dated sales alone, so a range with nothing but purchase receipts ends up
    // here even though its input VAT card is filled.
    if (f.monthly.isEmpty()) {
        auto* none
            = invoiceLabel(app::tr(QStringLiteral("No data")), 13, false, colmera::scheme().mutedText, page);
        none->setAlignment(Qt::AlignCenter);
        col->addWidget(none);
    } else {
        auto* table = new QWidget(page);
        table->setObjectName(QStringLiteral("monthTable"));
        auto* grid = new QGridLayout(table);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        const QStringList heads { QStringLiteral("Month"), QStringLiteral("Revenue"),
            QStringLiteral("Output VAT") };
        for (int k = 0; k < 3; ++k) {
            QLabel* h = vatCell(app::tr(heads.at(k)), true, table);
            h->setAutoFillBackground(true);
            setInkAndGroundStyle(h, colmera::white, colmera::deepGreen);
            grid->addWidget(h, 0, k);
            grid->setColumnStretch(k, 1);
        }
        const QString word = egp();
        int r = 1;
        for (const VatMonth& m : f.monthly) {
            const QStringList cells { m.month, word + QLatin1Char(' ') + costsMoney2(m.revenue),
                word + QLatin1Char(' ') + costsMoney2(m.vatOut) };
            for (int k = 0; k < 3; ++k) {
                QLabel* cell = vatCell(cells.at(k), false, table);
                // Row 0 holds the headings and months start at row 1, so the second, fourth and
                // later even rows get the raised ground.
                if (r % 2 == 0)
                    setInkAndGroundStyle(cell, colmera::scheme().ink, colmera::scheme().raised);
                grid->addWidget(cell, r, k);
            }
            ++r;
        }
        col->addWidget(new AppCard(table, page));
    }
    col->addStretch();
    invoiceSwapBody(_col, _body, scroll);
}

QUILLORA_REGISTER_SCREEN(VatScreen)

} // namespace app
