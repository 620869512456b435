/*
 * Gathers unpaid supplier bills into payment runs and lists the runs already made. The rules are
 * plain functions over rows that decide which bills are already taken, what a bill is worth and
 * what a run writes. The sheet offers the bills no live run holds, keeps the ticked ids in
 * _selected, and on saving looks at those bills again before it inserts the run header and then
 * its lines. The screen opens the sheet with a callback that reloads the list after a save. Both
 * widgets rebuild their content from their fields on a change, and the sheet's coroutines hold a
 * QPointer because the widget can be gone after a co_await.
 */
#include "app/screens/accounting/payments_screen.h"

#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/accounting/accounting_kit.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/format_accounting.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace app {

namespace {

using platform::backend::SortOrder;

// The dash is not ASCII, so this has to be read with fromUtf8, as _save does; fromLatin1 would
// garble it and the translation lookup would get a different key.
const char* const kPaymentsTakenMessage = "Some bills are already in a run — reload";

// Compares in lower case, so "Paid" and "paid" look alike. Whatever matches neither list, such as
// "draft" or an empty status, gets the warning colour.
QColor paymentsStatusColor(const QString& status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("paid") || s == QLatin1String("completed") || s == QLatin1String("done"))
        return colmera::success;
    if (s == QLatin1String("cancelled") || s == QLatin1String("rejected") || s == QLatin1String("failed"))
        return colmera::danger;
    return colmera::warning;
}

// Takes the name in the current language and falls back to the other one when it is blank after
// trimming: in Arabic, a name_ar of two spaces and a name_en of "Delta" give "Delta". A bill
// without a supplier object, or with both names blank, gives the "Unknown supplier" text.
QString paymentsSupplierName(const Json& bill)
{
    const Json& sup = rowField(bill, "suppliers");
    QString name;
    if (sup.is_object()) {
        const QString en = rowText(sup, "name_en").trimmed();
        const QString ar = rowText(sup, "name_ar").trimmed();
        const bool arabic = app::currentLanguage() == QLatin1String("ar");
        name = arabic ? (ar.isEmpty() ? en : ar) : (en.isEmpty() ? ar : en);
    }
    return name.isEmpty() ? app::tr(QStringLiteral("Unknown supplier")) : name;
}

// Returns the query unsent, so callers can still add filters to it; the sort terms are handed to
// readAllPages separately. Table and column names must be plain Latin-1 text.
platform::backend::QueryBuilder paymentsFrom(const char* table, const char* columns)
{
    auto q = platform::backend::BackendClient::instance().from(QString::fromLatin1(table));
    q.select(QString::fromLatin1(columns));
    return q;
}

// The payment runs, newest first, each with the count of its lines.
QCoro::Task<Rows> readPaymentRuns()
{
    const QList<FinanceOrderTerm> byDate { { QStringLiteral("run_date"), SortOrder::Descending } };
    const QList<FinanceOrderTerm> byId { { QStringLiteral("id"), SortOrder::Descending } };
    auto runsQuery = paymentsFrom("payment_runs", "id, run_date, total, status, method, created_at");
    auto linesQuery = paymentsFrom("payment_run_lines", "id, run_id");
    // The reads run one after the other, and an error in either leaves the coroutine as an
    // exception. The screen therefore gets runs with their counts or nothing, never runs beside
    // counts from a failed read.
    const Rows runs = co_await readAllPages(runsQuery, byDate);
    const Rows lines = co_await readAllPages(linesQuery, byId);
    co_return paymentRunsWithCounts(runs, lines);
}

} // namespace

// --- rules

double paymentOpenBalance(const Json& bill)
{
    // The backend keeps part payments in its own books (the aging view nets them),
    // never on the bill row: a run pays a bill's total.
    // Paid as stored: to the piastre, never below 0.
    return moneySign(rowNumber(bill, "total")) > 0 ? moneyRound(rowNumber(bill, "total")) : 0.0;
}

// Tells whether a run gives its bills back, so that they can be offered for a new one. Any other
// status, an empty one included, keeps them.
bool paymentRunReleases(const QString& status)
{
    const QString s = status.toLower();
    return s == QLatin1String("cancelled") || s == QLatin1String("failed");
}

bool paymentRunPending(const QString& status)
{
    const QString s = status.toLower();
    return s != QLatin1String("paid") && s != QLatin1String("completed") && s != QLatin1String("done");
}

// Collects the runs that gave their bills back, then marks the bill of each line whose run is not
// among them. With b1 in a cancelled run and b2 in a draft run, only b2 is taken; a bill in both
// kinds of run is taken as well. A line whose run is missing from `runs` also counts as taken, so
// callers must pass the runs that belong to the lines.
QSet<QString> paymentTakenBills(const Rows& lines, const Rows& runs)
{
    QSet<QString> released;
    for (const Json& r : runs)
        if (paymentRunReleases(rowText(r, "status")))
            released.insert(rowText(r, "id"));
    QSet<QString> taken;
    for (const Json& l : lines) {
        const QString bill = rowText(l, "bill_id");
        if (!bill.isEmpty() && !released.contains(rowText(l, "run_id")))
            taken.insert(bill);
    }
    return taken;
}

// Counts the lines by run id in one pass, then writes the result into a copy of each run as
// "_count", keeping the order of `runs`. A run with no lines gets 0, and lines without a run id
// are ignored. The field is not among the columns read from the backend; the run tiles read it for
// their "bills" text.
Rows paymentRunsWithCounts(const Rows& runs, const Rows& lines)
{
    std::map<QString, int> counts;
    for (const Json& l : lines) {
        const QString run = rowText(l, "run_id");
        if (!run.isEmpty())
            ++counts[run];
    }
    Rows out = runs;
    for (Json& r : out) {
        const auto it = counts.find(rowText(r, "id"));
        r["_count"] = it == counts.end() ? 0 : it->second;
    }
    return out;
}

// Walks the bills, not the selection, so lines follow the order of the list and a selected id with
// no bill is dropped. Each amount goes both into its line and into the sum, which keeps the header
// total in step with the lines: bills of 100.50 and 20.25 give two lines and a total of 120.75.
// The lines carry no run_id yet, because the run has no id until its header is inserted.
PaymentRunDraft paymentDraftOf(
    const Rows& bills, const QSet<QString>& selected, const QString& method, const QString& runDate)
{
    PaymentRunDraft d;
    d.runDate = runDate;
    d.method = method;
    MoneySum total;
    for (const Json& b : bills) {
        if (!selected.contains(rowText(b, "id")))
            continue;
        const double amount = paymentOpenBalance(b);
        total += amount;
        // The ids are taken as JSON values, not as text, so they go back to the backend with the
        // type they were read with.
        d.lines.push_back(Json { { "supplier_id", rowField(b, "supplier_id") }, { "bill_id", rowField(b, "id") },
            { "amount", amount } });
    }
    d.total = total.value();
    return d;
}

// --- the sheet

NewRunSheet::NewRunSheet(QWidget* host, std::function<QCoro::Task<>()> onCreated)
    : platform::ui::BottomSheet(host, 0.85)
    , _onCreated(std::move(onCreated))
{
    setObjectName(QStringLiteral("newRunSheet"));
    setPanelColor(colmera::scheme().page);
    // A sheet closed in the middle of a save has to stay alive, and _save deletes it when it ends.
    // Deleted here, it would make _save stop at its next check of self, possibly before the run
    // was written.
    connect(this, &QDialog::finished, this, [this] {
        if (!_saving)
            deleteLater();
    });
    rebuild();
    // The task is not awaited: a QCoro task starts at once and runs on by itself. Nobody would see
    // an exception from it, so _loadBills catches its own.
    _loadBills();
}

// Uses the same selection test and the same amount rule as paymentDraftOf, so the footer shows the
// total that will be saved. A change to one must be made to the other.
double NewRunSheet::_selectedTotal() const
{
    MoneySum total;
    for (const Json& b : _bills)
        if (_selected.contains(rowText(b, "id")))
            total += paymentOpenBalance(b);
    return total.value();
}

// The selection holds bill ids rather than list positions, so it survives the rebuild, which also
// refreshes the tick, the count, the total and the state of the create button.
void NewRunSheet::toggle(const QString& billId)
{
    if (_saving) // the selection is fixed while a run is saved
        return;
    if (_selected.contains(billId))
        _selected.remove(billId);
    else
        _selected.insert(billId);
    rebuild();
}

// Expects the untranslated key, such as "cash": the same text is compared in rebuild to mark the
// button and is written to the run as its method.
void NewRunSheet::setMethod(const QString& method)
{
    if (_saving)
        return;
    _method = method;
    rebuild();
}

// Reads bills, lines and runs in turn and checks after each read that the sheet still exists.
// _bills is replaced only when all three have arrived, so bills are not offered before it is known
// which are taken.
QCoro::Task<> NewRunSheet::_loadBills()
{
    QPointer<NewRunSheet> self(this);
    _loading = true;
    _error.reset();
    rebuild();
    try {
        auto billsQuery = paymentsFrom("ap_bills",
            "id, bill_no, bill_date, due_date, total, status, supplier_id, "
            "suppliers(name_en, name_ar)");
        billsQuery.neq(QStringLiteral("status"), QStringLiteral("paid"));
        const QList<FinanceOrderTerm> byDue { { QStringLiteral("due_date"), SortOrder::Descending } };
        const QList<FinanceOrderTerm> none;
        auto linesQuery = paymentsFrom("payment_run_lines", "id, bill_id, run_id");
        auto runsQuery = paymentsFrom("payment_runs", "id, status");
        const Rows bills = co_await readAllPages(billsQuery, byDue);
        if (!self)
            co_return;
        const Rows lines = co_await readAllPages(linesQuery, none);
        if (!self)
            co_return;
        const Rows runs = co_await readAllPages(runsQuery, none);
        if (!self)
            co_return;
        // A bill in a live run may still have a status other than paid, so the status filter of
        // the query is not enough. With bills b1, b2 and b3 unpaid and b2 in a draft run, the
        // sheet offers b1 and b3.
        const QSet<QString> taken = paymentTakenBills(lines, runs);
        Rows offered;
        for (const Json& b : bills)
            if (!taken.contains(rowText(b, "id")))
                offered.push_back(b);
        self->_bills = std::move(offered);
    } catch (...) {
        const QString why = cashErrorText(std::current_exception());
        if (!self)
            co_return;
        // _bills is left as it was; rebuild tests _error before it looks at the bills, so a failed
        // read does not appear as "No outstanding bills".
        self->_error = why;
    }
    // Reached after success and after failure. Both paths checked self after their last co_await,
    // so it can be used here without another test. billsLoaded is sent in both cases and does not
    // by itself mean that there are bills.
    self->_loading = false;
    self->rebuild();
    emit self->billsLoaded();
}

// Works in a fixed order: freeze the draft, look for bills taken meanwhile, insert the header to
// learn its id, then insert the lines with that id. _saving is set before the first co_await, so a
// second click returns at once and the selection cannot change. Only a failure clears it, since
// success ends the sheet.
QCoro::Task<> NewRunSheet::_save()
{
    if (_selected.isEmpty() || _saving)
        co_return;
    QPointer<NewRunSheet> self(this);
    _saving = true;
    rebuild();
    // Everything the run writes is fixed now; later taps change nothing of it.
    const PaymentRunDraft draft = paymentDraftOf(_bills, _selected, _method,
        platform::clock().nowLocal().date().toString(QStringLiteral("yyyy-MM-dd")));
    auto& db = platform::backend::BackendClient::instance();
    try {
        // Another run may have taken one of these bills since the sheet opened.
        QStringList ids;
        for (const Json& l : draft.lines)
            ids << rowText(l, "bill_id");
        auto linesQuery = paymentsFrom("payment_run_lines", "id, bill_id, run_id");
        linesQuery.in(QStringLiteral("bill_id"), ids);
        const QList<FinanceOrderTerm> none;
        const Rows existing = co_await readAllPages(linesQuery, none);
        if (!self)
            co_return;
        QStringList runIds;
        for (const Json& l : existing)
            runIds << rowText(l, "run_id");
        Rows runs;
        // With no earlier lines there is no run to look up, so no query with an empty id list is
        // sent; `runs` stays empty and the test below finds nothing taken.
        if (!runIds.isEmpty()) {
            auto runsQuery = paymentsFrom("payment_runs", "id, status");
            runsQuery.in(QStringLiteral("id"), runIds);
            runs = co_await readAllPages(runsQuery, none);
            if (!self)
                co_return;
        }
        // One taken bill refuses the whole run: with three bills ticked and one of them in a draft
        // run, nothing is written. The exception goes to the same catch as a backend error, so the
        // user reads it after "Save failed" and the sheet becomes usable again.
        if (!paymentTakenBills(existing, runs).isEmpty())
            throw std::runtime_error(app::tr(QString::fromUtf8(kPaymentsTakenMessage)).toStdString());

        Json run = Json::object();
        run["run_date"] = draft.runDate.toStdString();
        run["status"] = "draft";
        run["total"] = draft.total;
        run["method"] = draft.method.toStdString();
        auto insertRun = db.from(QStringLiteral("payment_runs"));
        // Asks for the id of the new row and for one object instead of a list, because the id is
        // read straight from the answer below.
        insertRun.insert(run).select(QStringLiteral("id")).single();
        const Json created = co_await insertRun.execute();
        // There is no check of self from here until the lines are done. The header now exists, so
        // closing the sheet must not stop the lines from being written; this stretch uses only
        // locals and the shared client.
        const Json runId = rowField(created, "id");
        Json lines = Json::array();
        // Each line is copied because the draft is const; the copy receives the run id that
        // paymentDraftOf could not know.
        for (Json l : draft.lines) {
            l["run_id"] = runId;
            lines.push_back(l);
        }
        // Refused lines take the header out again, so no empty run is left behind; lines
        // whose outcome is unknown take nothing back.
        HeaderLines job;
        job.linesTable = QStringLiteral("payment_run_lines");
        job.lines = lines;
        job.headerTable = QStringLiteral("payment_runs");
        job.headerId = toText(runId);
        job.linesNotKnown = app::tr(QStringLiteral("Not known: whether the run's bills were saved."));
        job.headerWritten = app::tr(QStringLiteral("The run was saved; open it and check."));
        job.headerNotKnown = app::tr(QStringLiteral("Not known: whether the run saved without its bills was taken out again."));
        job.headerLeft = QStringLiteral(" — the run was saved without its bills; open it and check");
        co_await insertLinesOrTakeBackHeader(std::move(job));
    } catch (...) {
        const QString why = cashErrorText(std::current_exception());
        if (!self)
            co_return;
        // Must come before the rebuild, which draws the create button as busy and disabled while
        // _saving is true.
        self->_saving = false;
        // The user closed the sheet during the save. The finished handler has already run and left
        // the sheet alive, so it has to be deleted here; the success path does the same.
        if (!self->isVisible()) {
            self->deleteLater();
            co_return;
        }
        self->rebuild();
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Save failed"), why), colmera::danger);
        emit self->saveFinished(false);
        co_return;
    }
    if (!self)
        co_return;
    // Read before the signal is sent, since a connected slot could show or hide the sheet.
    const bool shown = self->isVisible();
    emit self->saveFinished(true);
    if (!shown) {
        self->deleteLater();
        co_return;
    }
    // The copy lives in this coroutine's frame. The callback is a lambda coroutine that uses its
    // captures after a co_await, so the function object must outlive the call, while the member
    // goes away with the sheet.
    const auto onCreated = self->_onCreated;
    // _saving is still true, so the finished handler does not delete the sheet; the next statement
    // does.
    self->close();
    self->deleteLater();
    if (onCreated)
        co_await onCreated();
}

// Builds new content from the fields on each call and hands it to setContent at the end. The
// branches are tried in order: loading, then the error, then the empty notice, then the list, so
// the empty notice appears only after a read that worked.
void NewRunSheet::rebuild()
{
    const auto& s = colmera::scheme();
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 14, 20, 16);
    col->setSpacing(10);
    col->addWidget(revenueText(app::tr(QStringLiteral("New Payment Run")), 17, QFont::Bold, s.ink, content));

    QPointer<NewRunSheet> self(this);
    auto* methods = new QHBoxLayout;
    methods->setSpacing(0);
    // Each key serves four purposes: the translation key of the label, part of the object name,
    // the value compared with _method and the method stored with the run.
    for (const char* m : { "bank", "cash", "cheque" }) {
        const QString key = QString::fromLatin1(m);
        auto* b = new QPushButton(app::tr(key), content);
        b->setObjectName(QStringLiteral("method_") + key);
        b->setMinimumHeight(38);
        const bool on = key == _method;
        setKindInkStyle(b, on ? colmera::white : s.ink,
            QStringLiteral("background:%1;border:1px solid %2;")
                .arg(cssColor(on ? colmera::accent : s.surface), cssColor(s.strongLine)));
        connect(b, &QPushButton::clicked, this, [self, key] {
            if (self)
                self->setMethod(key);
        });
        methods->addWidget(b, 1);
    }
    col->addLayout(methods);

    if (_loading) {
        col->addWidget(new LoadingWidget({}, content));
    } else if (_error) {
        auto* e = revenueText(*_error, 13, QFont::Normal, colmera::danger, content);
        e->setObjectName(QStringLiteral("sheetError"));
        col->addWidget(e, 0, Qt::AlignHCenter);
    } else if (_bills.empty()) {
        col->addWidget(revenueText(QStringLiteral("✓"), 26, QFont::Bold, colmera::success, content), 0,
            Qt::AlignHCenter);
        col->addWidget(
            revenueText(app::tr(QStringLiteral("No outstanding bills")), 15, QFont::Bold, s.ink, content), 0,
            Qt::AlignHCenter);
        col->addWidget(revenueText(app::tr(QStringLiteral("All supplier bills are paid")), 12, QFont::Normal,
                           s.mutedText, content),
            0, Qt::AlignHCenter);
    } else {
        // The bills scroll inside the sheet so each tile keeps its full height.
        auto* listArea = new QScrollArea(content);
        listArea->setObjectName(QStringLiteral("billList"));
        listArea->setWidgetResizable(true);
        listArea->setFrameShape(QFrame::NoFrame);
        listArea->setMinimumHeight(320);
        auto* list = new QWidget;
        auto* listCol = new QVBoxLayout(list);
        listCol->setContentsMargins(0, 0, 0, 0);
        listCol->setSpacing(8);
        // A supplier's open bills can run to thousands: tiles are made as they are seen.
        feedColumnAsSeen(listArea, listCol, 0, int(_bills.size()), [this, self, list](int at) -> QWidget* {
            // Tiles are made while the user scrolls, after this rebuild has returned, so the
            // position is checked against _bills as it is at that moment.
            if (std::size_t(at) >= _bills.size())
                return nullptr;
            // Fetched again because the outer `s` is a local of rebuild and is not captured by
            // this lambda.
            const auto& s = colmera::scheme();
            const Json& b = _bills[std::size_t(at)];
            const QString id = rowText(b, "id");
            const bool chosen = _selected.contains(id);
            QWidget* tile = revenueBox(list, QStringLiteral("billBox_") + id, s.surface,
                chosen ? colmera::accent : s.line, 12);
            if (chosen)
                paintBox(tile, s.surface, colmera::accent, 12, QStringLiteral("border-width:1.4px;"));
            auto* h = new QHBoxLayout(tile);
            h->setContentsMargins(12, 8, 12, 8);
            h->addWidget(revenueText(chosen ? QStringLiteral("☑") : QStringLiteral("☐"), 18, QFont::Bold,
                chosen ? colmera::accent : s.mutedText, tile));
            auto* v = new QVBoxLayout;
            v->addWidget(revenueText(paymentsSupplierName(b), 14, QFont::DemiBold, s.ink, tile));
            const QString no = rowText(b, "bill_no");
            // A bill numbered 118 and due on 2025-03-01 reads "#118 · due 2025-03-01"; with
            // neither value the line is just "Bill".
            QString sub = no.isEmpty() ? app::tr(QStringLiteral("Bill")) : QStringLiteral("#") + no;
            const QString due = rowText(b, "due_date");
            if (!due.isEmpty())
                sub += QStringLiteral(" · ") + app::tr(QStringLiteral("due")) + QLatin1Char(' ') + due;
            v->addWidget(revenueText(sub, 11, QFont::Normal, s.mutedText, tile));
            h->addLayout(v, 1);
            h->addWidget(revenueText(fmtLedgerMoney(paymentOpenBalance(b)), 14, QFont::Bold, s.ink, tile));
            // The tap captures the bill id, not the position, so it toggles the bill that was
            // drawn.
            auto* tap = new core::Tappable(tile, [self, id] {
                if (self)
                    self->toggle(id);
            }, 12);
            tap->setObjectName(QStringLiteral("bill_") + id);
            return tap;
        });
        listCol->addStretch();
        listArea->setWidget(list);
        col->addWidget(listArea, 1);
    }

    auto* footer = new QHBoxLayout;
    auto* fv = new QVBoxLayout;
    auto* count = revenueText(
        QString::number(_selected.size()) + QLatin1Char(' ') + app::tr(QStringLiteral("selected")), 12,
        QFont::Normal, s.mutedText, content);
    count->setObjectName(QStringLiteral("selectedCount"));
    fv->addWidget(count);
    auto* total = revenueText(fmtLedgerMoney(_selectedTotal()), 17, QFont::ExtraBold, s.ink, content);
    total->setObjectName(QStringLiteral("selectedTotal"));
    fv->addWidget(total);
    footer->addLayout(fv, 1);
    QPushButton* create = acctSubmitButton(
        _saving ? QStringLiteral("…") : app::tr(QStringLiteral("Create Run")), QStringLiteral("createRun"), content);
    // Mirrors the guard at the top of _save: nothing selected or a save under way means there is
    // nothing to start.
    create->setEnabled(!_selected.isEmpty() && !_saving);
    create->setMinimumHeight(44);
    connect(create, &QPushButton::clicked, this, [self] {
        if (self)
            self->_save();
    });
    footer->addWidget(create);
    col->addLayout(footer);
    setContent(content);
}

// --- the screen

PaymentsScreen::PaymentsScreen(QWidget* parent)
    : QWidget(parent)
{
    _col = acctScreenFrame(this, QStringLiteral("PaymentsScreen"), QStringLiteral("Payment Runs"),
        QStringLiteral("Schedule supplier payments"), [this] { _load(); });
    rebuild();
    _load();
}

// Hands the read to _loads with one handler for the rows and one for the error. Both end in
// settleLoad with the loading flag and rebuild, so any new outcome has to end there too or the
// page would stay on the loading view.
QCoro::Task<LoadOutcome> PaymentsScreen::_load()
{
    _loading = true;
    // Cleared before the read, so the banner of an earlier failure does not outlast a reload that
    // works.
    _error.reset();
    rebuild();
    // A failed read is said in the list, which keeps the runs shown before.
    return _loads.run(
        this, readPaymentRuns,
        [](PaymentsScreen& s, Rows runs) {
            s._runs = std::move(runs);
            settleLoad(&s, s._loading, &PaymentsScreen::rebuild);
        },
        [](PaymentsScreen& s, const std::exception_ptr& e) {
            s._error = cashErrorText(e);
            settleLoad(&s, s._loading, &PaymentsScreen::rebuild);
        });
}

// The sheet is hosted by the window and can outlive this screen, so its callback holds a QPointer
// and tests it before and after the reload. The sheet deletes itself once it is finished, so a
// caller that keeps the returned pointer should guard it.
NewRunSheet* PaymentsScreen::_openNewRunSheet()
{
    QPointer<PaymentsScreen> self(this);
    auto* sheet = new NewRunSheet(window(), [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // Awaited so that the message comes after the reload. The outcome is not examined: the run
        // was saved either way, and a failed reload is shown by the banner in the list.
        co_await self->_load();
        if (self)
            platform::ui::showSnackBar(
                self, app::tr(QStringLiteral("Payment run created")), colmera::success);
    });
    sheet->open();
    return sheet;
}

void PaymentsScreen::rebuild()
{
    // The floating button stays through every load: the body is built here whether or not
    // the list is loading.
    QVBoxLayout* col = replaceBody(_col, _body, this, false);
    const auto& s = colmera::scheme();
    QPointer<PaymentsScreen> self(this);
    if (_loading) {
        col->addWidget(new LoadingWidget({}, _body), 1);
    } else {
        const AcctPage list = acctScrollPage(_body);
        QWidget* page = list.page;
        QVBoxLayout* v = list.v;
        // Goes with the fill of the card below: white on colmera::ink in the light theme, the
        // theme's own ink on the raised colour in the dark one. Change the two together or the
        // text may become unreadable.
        const QColor ink = s.dark ? s.ink : QColor(Qt::white);
        QWidget* card = revenueBox(page, QStringLiteral("runsSummary"),
            s.dark ? s.raised : colmera::ink, Qt::transparent, 16);
        auto* ch = new QHBoxLayout(card);
        ch->setContentsMargins(12, 14, 12, 14);
        int pending = 0;
        MoneySum runsTotal;
        for (const Json& r : _runs) {
            pending += paymentRunPending(rowText(r, "status")) ? 1 : 0;
            runsTotal += rowNumber(r, "total");
        }
        const double total = runsTotal.value();
        // Captures by reference, which works because it is called only within this block. It
        // translates the label itself, so callers pass the English text, while the value is shown
        // as given.
        auto cell = [&](const QString& label, const QString& value, const QColor& color,
                        const QString& name) {
            auto* cv = new QVBoxLayout;
            cv->addWidget(revenueText(app::tr(label), 11, QFont::Normal, ink, card), 0, Qt::AlignHCenter);
            auto* t = revenueText(value, 17, QFont::ExtraBold, color, card);
            t->setObjectName(name);
            cv->addWidget(t, 0, Qt::AlignHCenter);
            ch->addLayout(cv, 1);
        };
        cell(QStringLiteral("Runs"), QString::number(_runs.size()), ink, QStringLiteral("runsCount"));
        cell(QStringLiteral("Pending"), QString::number(pending), colmera::accentOnDark,
            QStringLiteral("runsPending"));
        cell(QStringLiteral("Total"), fmtLedgerMoney(total), ink, QStringLiteral("runsTotal"));
        v->addWidget(card);
        if (_error) {
            QColor tint = colmera::danger;
            // 30 of 255 is about 12 percent, a pale wash behind text in the full danger colour.
            tint.setAlpha(30);
            QWidget* banner = revenueBox(page, QStringLiteral("runsError"), tint, tint, 12);
            auto* bh = new QHBoxLayout(banner);
            bh->addWidget(
                revenueText(QStringLiteral("⚠  ") + *_error, 12, QFont::Normal, colmera::danger, banner), 1);
            v->addWidget(banner);
        }
        // After a failed read an empty list does not prove that there are no runs, so only the
        // banner is shown then.
        if (_runs.empty() && !_error) {
            v->addSpacing(30);
            v->addWidget(
                revenueText(app::tr(QStringLiteral("No payment runs yet")), 15, QFont::Bold, s.ink, page), 0,
                Qt::AlignHCenter);
            v->addWidget(
                revenueText(app::tr(QStringLiteral("Create a run to pay outstanding supplier bills")), 12,
                    QFont::Normal, s.mutedText, page),
                0, Qt::AlignHCenter);
        }
        pageListAsSeen(list.scroll, v, int(_runs.size()), [this](int at, QWidget* page) -> QWidget* {
            // Called as tiles come into view, possibly after _runs has changed, hence the check
            // against its present size.
            if (std::size_t(at) >= _runs.size())
                return nullptr;
            const auto& s = colmera::scheme();
            const Json& r = _runs[std::size_t(at)];
            // Object names count from 1, so the tile at position 0 is "run1".
            QWidget* tile = revenueBox(page, QStringLiteral("run%1").arg(at + 1), s.surface, s.line, 12);
            auto* h = new QHBoxLayout(tile);
            h->setContentsMargins(14, 10, 14, 10);
            auto* left = new QVBoxLayout;
            const QString date = rowText(r, "run_date");
            left->addWidget(revenueText(date.isEmpty() ? app::tr(QStringLiteral("No date")) : date, 14,
                QFont::DemiBold, s.ink, tile));
            QString sub = fmtCount(static_cast<qint64>(rowNumber(r, "_count")), QStringLiteral("bills"));
            const QString method = rowText(r, "method");
            if (!method.isEmpty())
                sub += QStringLiteral(" · ") + app::tr(method);
            left->addWidget(revenueText(sub, 11, QFont::Normal, s.mutedText, tile));
            h->addLayout(left, 1);
            auto* right = new QVBoxLayout;
            right->addWidget(revenueText(fmtLedgerMoney(rowNumber(r, "total")), 14, QFont::Bold, s.ink, tile), 0,
                Qt::AlignRight);
            QString status = rowText(r, "status");
            // Filled in before the pill is built, so a run without a status gets both the text and
            // the colour of a draft.
            if (status.isEmpty())
                status = QStringLiteral("draft");
            right->addWidget(cashPill(statusText(status), paymentsStatusColor(status), tile), 0, Qt::AlignRight);
            h->addLayout(right);
            return tile;
        });
        acctFinishPage(list, col, _body);
    }
    // A child of _body, so it is made anew with each body; it is added after both branches and so
    // is there during loading too.
    auto* fab = revenueFab(
        app::tr(QStringLiteral("New Run")), QStringLiteral("newRunButton"),
        [self] {
            if (self)
                self->_openNewRunSheet();
        },
        _body);
    col->addWidget(fab, 0, Qt::AlignRight);
}

QUILLORA_REGISTER_SCREEN(PaymentsScreen)

} // namespace app
