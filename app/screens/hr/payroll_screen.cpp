/*
 * Runs payroll for one month: loads staff, payroll rows, open advances, overtime and bank
 * accounts, shows the rows as cards, and lets the user generate missing rows, edit one, or export
 * bank files and a register. _load fills the fields for _month, rebuild draws from them, and a
 * finished save or generation loads again. Code resuming after a co_await reaches the screen
 * through a QPointer, and _generation drops answers of an overtaken load. _generatePayroll needs
 * the most care: it marks advances, inserts rows, and reopens advances known to have no row, in
 * that order.
 */
#include "app/screens/hr/payroll_screen.h"
#include "app/utils/money.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/list_place.h"
#include "app/widgets/screen_scaffold.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/employee_private.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/payroll_ui.h"
#include "app/screens/hr/hr_kit.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/tasks/task_kit.h"
#include "app/data/finance_reads.h"
#include "app/services/payroll_register_pdf.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/bank_file_export.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/core/widgets/number_field.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/documents/document_output.h"
#include "platform/documents/export_files.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "platform/ui/mirror.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace app {

QUILLORA_REGISTER_SCREEN(PayrollScreen)

namespace {

platform::backend::BackendClient& payrollDb()
{
    return platform::backend::BackendClient::instance();
}

// Any status other than paid or pending, a draft included, gets the muted colour.
QColor payrollStatusColor(const QString& status)
{
    if (status == QLatin1String("paid"))
        return colmera::success;
    if (status == QLatin1String("pending"))
        return colmera::warning;
    return colmera::mutedText;
}

// An unlisted method gives an invalid QColor, which _rowCard reads as "draw no badge". A new
// channel needs an entry here before its badge appears.
QColor payrollPmColor(const QString& method)
{
    if (method == QLatin1String("qnb"))
        return colmera::info;
    if (method == QLatin1String("cib"))
        return colmera::success;
    if (method == QLatin1String("cash"))
        return colmera::warning;
    return {};
}

// Every bank account on file, for the one account rule.
QCoro::Task<Rows> payrollReadAccounts()
{
    // Paging needs a fixed order: without sorting by id, rows could shift between two requests and
    // be read twice or missed. The routine captures nothing, so it can be called again for each
    // page.
    const PageRoutine page = [](int a, int b) {
        return payrollDb()
            .from(QStringLiteral("employee_bank_accounts"))
            .select(QStringLiteral("employee_id, bank_name, account_number, bank_code, bank_id, is_primary"))
            .order(QStringLiteral("id"), platform::backend::SortOrder::Ascending)
            .range(a, b)
            .execute();
    };
    co_return co_await fetchAllRows(page);
}

// Plain text format keeps Qt from reading the label as markup. The object name uses the
// untranslated label, so the chip can be found in any language.
QLabel* payrollAmountChip(const QString& label, double amount, bool red, QWidget* parent)
{
    const QColor c = red ? colmera::danger : colmera::accentInk();
    auto* b = new QLabel(app::tr(label) + QStringLiteral(": ") + payrollWhole(amount), parent);
    b->setObjectName(QStringLiteral("amount:") + label);
    b->setTextFormat(Qt::PlainText);
    hrLabelPillLook(b, c, colmera::withOpacity(c, 0.08), 6, QStringLiteral("2px 6px"),
        QStringLiteral("font-size:11px;font-weight:600;"));
    return b;
}

QPushButton* payrollButton(const QString& label, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    hrFilledButtonLook(b, colmera::accent, 10, QStringLiteral("font-weight:700;padding:0 14px;"),
        colmera::withOpacity(colmera::accent, 0.4));
    return b;
}

// The amount chips side by side on one line.
QWidget* payrollChipRows(const QList<QWidget*>& chips, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (QWidget* c : chips)
        row->addWidget(c);
    row->addStretch(1);
    return w;
}

// Which of the employees already have a payroll row for the month, asked of the backend
// (not judged from the rows on screen, which stop at 500), 150 ids a request.
QCoro::Task<QSet<QString>> payrollEmployeesWithRows(QString month, QStringList employeeIds)
{
    // 320 ids go out as three requests of 150, 150 and 20, as mid shortens the last slice by
    // itself. An empty list sends nothing and gives an empty set. The set also folds repeated rows
    // of one employee into one entry. A failed request throws out of the function, so the caller
    // never takes a partial set for a complete one.
    QSet<QString> have;
    for (qsizetype at = 0; at < employeeIds.size(); at += 150) {
        const Json rows = co_await payrollDb()
                              .from(QStringLiteral("payroll"))
                              .select(QStringLiteral("employee_id"))
                              .eq(QStringLiteral("month"), month)
                              .in(QStringLiteral("employee_id"), employeeIds.mid(at, 150))
                              .limit(1000)
                              .execute();
        for (const Json& r : rowsOf(rows))
            have.insert(rowText(r, "employee_id"));
    }
    co_return have;
}

// Of these advances, those marked for the month (a read-back of the marks).
QCoro::Task<QStringList> payrollAdvancesMarked(QStringList ids, QString month)
{
    const Json rows = co_await payrollDb()
                          .from(QStringLiteral("salary_advances"))
                          .select(QStringLiteral("id"))
                          .in(QStringLiteral("id"), ids)
                          .eq(QStringLiteral("deduction_month"), month)
                          .execute();
    QStringList out;
    for (const Json& r : rowsOf(rows))
        out.append(rowText(r, "id"));
    co_return out;
}

// These texts are thrown as runtime errors and end up in the failure line shown to the user.
const std::string payrollAdvancesMoved = "advances changed meanwhile; reload and try again";
const std::string payrollWorkbookFailed = "the workbook could not be encoded";

QString payrollFailure(const std::exception_ptr& e)
{
    return taskErrorText(e);
}

} // namespace

// The fixed parts, from top to bottom, are the bar slot, the band with month and Generate, the
// filter chips and the body. rebuild touches _monthChip, _generate, _chips and _col, so all four
// must exist before it is first called. The constructor does not wait for the opening query.
PayrollScreen::PayrollScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PayrollScreen"));
    _month = payrollMonthOf(platform::clock().nowLocal().date());
    QVBoxLayout* outer = hrBarFrame(this, &_barSlot);
    QPointer<PayrollScreen> self(this);
    auto* band = new QWidget(this);
    auto* br = new QHBoxLayout(band);
    br->setContentsMargins(16, 10, 16, 6);
    _monthChip = new QPushButton(band);
    _monthChip->setObjectName(QStringLiteral("monthChip"));
    _monthChip->setIcon(QIcon(shellIconPixmap(QStringLiteral("calendar"), colmera::accent, 16)));
    _monthChip->setCursor(Qt::PointingHandCursor);
    _monthChip->setMinimumHeight(36);
    hrOutlinedButtonLook(_monthChip, colmera::scheme().surface, colmera::scheme().ink, colmera::scheme().line,
        10, QStringLiteral("padding:0 12px;font-weight:600;"));
    connect(_monthChip, &QPushButton::clicked, this, [self] {
        if (self)
            self->_pickMonth();
    });
    br->addWidget(_monthChip);
    br->addStretch(1);
    _generate = payrollButton(app::tr(QStringLiteral("Generate")), band);
    _generate->setObjectName(QStringLiteral("generateButton"));
    _generate->setIcon(QIcon(shellIconPixmap(QStringLiteral("sparkle"), colmera::white, 16)));
    connect(_generate, &QPushButton::clicked, this, [self] {
        if (self)
            self->_generatePayroll();
    });
    br->addWidget(_generate);
    outer->addWidget(band);

    _chips = new QWidget(this);
    auto* cr = new QHBoxLayout(_chips);
    cr->setContentsMargins(16, 4, 16, 8);
    cr->setSpacing(6);
    // The untranslated label does three jobs: it is translated for display, forms the object name
    // that rebuild compares, and is the value handed to setFilter. Changing one of these words
    // therefore means changing the filter logic with it, such as the "Cash" test in rebuild.
    for (const char* label : { "All", "Draft", "Pending", "Paid", "Cash" }) {
        const QString l = QString::fromLatin1(label);
        auto* chip = new QPushButton(app::tr(l), _chips);
        chip->setObjectName(QStringLiteral("filter:") + l);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(30);
        connect(chip, &QPushButton::clicked, this, [self, l] {
            if (self)
                self->setFilter(l);
        });
        cr->addWidget(chip);
    }
    cr->addStretch(1);
    outer->addWidget(_chips);

    auto* body = new QWidget(this);
    _col = new QVBoxLayout(body);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    outer->addWidget(body, 1);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    rebuild();
    _openOnLatestMonth();
}

// With rows for 2026-01 and 2026-02 and a clock in 2026-03, the screen opens on 2026-02. The upper
// limit keeps a month prepared ahead of time from being chosen. Text comparison works here because
// a year followed by a two-digit month sorts in time order.
QCoro::Task<> PayrollScreen::_openOnLatestMonth()
{
    QPointer<PayrollScreen> self(this);
    const QString current = _month;
    QString latest;
    try {
        // The newest month up to this one that has payroll rows, so the screen opens
        // on data rather than on an empty month.
        const Json answer = co_await payrollDb()
                                .from(QStringLiteral("payroll"))
                                .select(QStringLiteral("month"))
                                .lte(QStringLiteral("month"), current)
                                .order(QStringLiteral("month"), platform::backend::SortOrder::Descending)
                                .limit(1)
                                .execute();
        const Rows rows = rowsOf(answer);
        if (!rows.empty())
            latest = rowText(rows.front(), "month");
    } catch (...) {
        // Without an answer the screen opens on this month; its load reports the failure.
    }
    // The user may pick a month while this query is under way. setMonth has then started its own
    // load, and going on would replace the user's choice.
    if (!self || self->_monthChosen)
        co_return;
    // No rows at all, or a failed query, leaves latest empty and the current month in place.
    if (!latest.isEmpty())
        self->_month = latest;
    co_await self->_load();
}

// The subtitle is the month, so the bar and its two buttons are made again only when the month has
// changed. Redraws within a month return early.
void PayrollScreen::_makeBar()
{
    if (_bar && _bar->shownSubtitle() == _month)
        return;
    delete _bar;
    QPointer<PayrollScreen> self(this);
    auto* actions = new QWidget(this);
    auto* ar = new QHBoxLayout(actions);
    ar->setContentsMargins(0, 0, 0, 0);
    auto* pdf = new QToolButton(actions);
    pdf->setObjectName(QStringLiteral("registerPdfButton"));
    pdf->setToolTip(app::tr(QStringLiteral("Payroll Register PDF")));
    pdf->setIcon(QIcon(shellIconPixmap(QStringLiteral("document"), colmera::scheme().ink, 20)));
    pdf->setAutoRaise(true);
    connect(pdf, &QToolButton::clicked, this, [self] {
        if (!self)
            return;
        // The month is copied at the press, so the register is built for the month the user saw
        // even if another is picked meanwhile.
        const QString month = self->_month;
        // The screen and month are passed as arguments rather than captured. The lambda is a
        // temporary that is gone after this statement, while the coroutine can still be suspended;
        // arguments are copied into its frame and live as long as it does.
        [](QPointer<PayrollScreen> s, QString m) -> QCoro::Task<> {
            try {
                co_await PayrollRegisterPdf::generateAndPrint(s, m);
            } catch (...) {
                if (s)
                    platform::ui::showSnackBar(s,
                        failureLine(QStringLiteral("Could not build the register: "),
                            payrollFailure(std::current_exception())),
                        colmera::danger);
            }
        }(self, month);
    });
    auto* bank = new QToolButton(actions);
    bank->setObjectName(QStringLiteral("bankFilesButton"));
    bank->setToolTip(app::tr(QStringLiteral("Export bank files")));
    bank->setIcon(QIcon(shellIconPixmap(QStringLiteral("bank"), colmera::scheme().ink, 20)));
    bank->setAutoRaise(true);
    connect(bank, &QToolButton::clicked, this, [self] {
        if (self)
            self->_exportBankFiles();
    });
    ar->addWidget(pdf);
    ar->addWidget(bank);

    _bar = new AppTopBar(QStringLiteral("Payroll"), _month, actions, this);
    _barSlot->addWidget(_bar);
}

// The list, the head count and both totals go through this one filter, so the summary describes
// the cards below it. With "Paid" chosen, the totals cover paid rows.
Rows PayrollScreen::_filtered() const
{
    return payrollFiltered(_rows, _filterLabel);
}

double PayrollScreen::_totalNet() const
{
    return payrollTotal(_filtered(), "net_pay");
}

double PayrollScreen::_totalGross() const
{
    return payrollTotal(_filtered(), "gross_pay");
}

// Filtering works on the rows already loaded, so a redraw is enough and no request is sent.
void PayrollScreen::setFilter(const QString& label)
{
    _filterLabel = label;
    rebuild();
}

void PayrollScreen::setMonth(const QString& month)
{
    // Set before the load so that _openOnLatestMonth, if still waiting, gives way to this choice.
    _monthChosen = true;
    _month = month;
    _load();
}

// Several reads run one after another, and the user may change month between them. The generation
// taken at the start marks this load: if load 4 is waiting when load 5 begins, 4 ends without
// touching a field and without reporting its errors. The month is copied too, so each read of one
// load asks for the same month.
QCoro::Task<> PayrollScreen::_load()
{
    QPointer<PayrollScreen> self(this);
    const quint64 generation = ++_generation;
    const QString month = _month;
    _loading = true;
    rebuild();
    try {
        const PageRoutine page = [](int a, int b) {
            return payrollDb()
                .from(QStringLiteral("employees"))
                .select(QStringLiteral("id, name, pay_method, cash_recipient_id"))
                .eq(QStringLiteral("is_active"), true)
                .order(QStringLiteral("id"))
                .range(a, b)
                .execute();
        };
        Rows staff = co_await fetchAllRows(page);
        Rows employees = co_await EmployeePrivate::merge(std::move(staff));
        const Json rowsAnswer
            = co_await payrollDb()
                  .from(QStringLiteral("payroll"))
                  .select(QStringLiteral(
                      "id, employee_id, status, base_salary, allowances_total, overtime, bonus, "
                      "deductions_total, insurance_employee, insurance_company, income_tax, "
                      "gross_pay, net_pay, employees(name, role, pay_method, cash_recipient_id)"))
                  .eq(QStringLiteral("month"), month)
                  .order(QStringLiteral("created_at"))
                  .limit(500)
                  .execute();
        // Approved advances with no deduction month are the open ones, meaning no payroll month
        // has claimed them yet. _generatePayroll claims them by filling in that column.
        const Json advAnswer = co_await payrollDb()
                                   .from(QStringLiteral("salary_advances"))
                                   .select(QStringLiteral("id, employee_id, amount"))
                                   .eq(QStringLiteral("status"), QStringLiteral("approved"))
                                   .is(QStringLiteral("deduction_month"), platform::backend::IsValue::Null)
                                   .limit(500)
                                   .execute();
        // The range is half open: the first date is included and the second is not, as the gte and
        // lt below show. That avoids working out the month's last day.
        const QPair<QString, QString> range = payrollMonthRange(month);
        auto otAnswerQuery = payrollDb().from(QStringLiteral("overtime_logs"));
        otAnswerQuery.select(QStringLiteral("employee_id, amount"))
            .gte(QStringLiteral("date"), range.first)
            .lt(QStringLiteral("date"), range.second);
        const Rows otAnswer = co_await readAllPages(std::move(otAnswerQuery));
        const Rows accounts = co_await payrollReadAccounts();
        // The fields are set after the last read has answered, with no co_await in between. A
        // redraw thus never sees the rows of one load beside the advances of another.
        if (!self || generation != self->_generation)
            co_return;
        self->_chosenAccounts = payrollChosenAccounts(accounts);
        self->_employees = std::move(employees);
        // The index by id lets the cash view look up employees while grouping rows. It is emptied
        // first so that people who have left the active list do not linger in it.
        self->_employeesById.clear();
        for (const Json& e : self->_employees)
            self->_employeesById.insert(rowText(e, "id"), e);
        self->_rows = rowsOf(rowsAnswer);
        self->_advances = payrollOpenAdvances(rowsOf(advAnswer));
        self->_overtime = payrollSumByEmployee(otAnswer);
    } catch (...) {
        const QString why = payrollFailure(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not load payroll: "), why), colmera::danger);
    }
    // Reached after success and after a reported failure. The early returns above skip it because
    // the newer load still owns the loading state.
    settleLoad(self.data(), self->_loading, &PayrollScreen::rebuild);
}

// Creates the missing payroll rows of the month and settles the advances they deduct. Several
// requests are involved with no transaction around them, so each failure is sorted into known and
// not known. Known to be unwritten: the marks are taken back. Not known: the marks stay and the
// user is told. The result is true only when the rows are stored or there was nothing to write.
QCoro::Task<bool> PayrollScreen::_generatePayroll()
{
    // Generate and Generate Now both lead here, so a second press during a run is turned away
    // without a signal or a message.
    if (_generating)
        co_return false;
    QPointer<PayrollScreen> self(this);
    _generating = true;
    rebuild();
    // The month is fixed for the whole run. Marks, rows and read-backs must agree on it even if
    // the user moves to another month while requests are under way.
    const QString month = _month;
    bool ok = false;
    QString failure;
    // Ids of advances that carry this month's mark and would have to be reopened should the run
    // fail. Emptying the list means "leave the marks alone", which is why it is cleared both on
    // success and when the outcome is unknown.
    QStringList stamped;
    bool unconfirmed = false;
    std::exception_ptr unconfirmedFailure;
    try {
        // Employees without an id are left out, as there is nothing to ask the backend about.
        QStringList candidates;
        for (const Json& e : _employees) {
            const QString id = rowText(e, "id");
            if (!id.isEmpty())
                candidates.append(id);
        }
        QSet<QString> existing;
        // The rows on screen and the backend's answer are joined, so an employee found in either
        // counts as already paid for the month and gets no second row.
        for (const Json& r : _rows)
            existing.insert(rowText(r, "employee_id"));
        existing.unite(co_await payrollEmployeesWithRows(month, candidates));
        // Advances already marked for this month whose employee has no row of it: an
        // earlier try marked them and did not know what became of the marks. They are
        // deducted now, without marking them again, so the retry counts them once.
        const Json carriedAnswer = co_await payrollDb()
                                       .from(QStringLiteral("salary_advances"))
                                       .select(QStringLiteral("id, employee_id, amount"))
                                       .eq(QStringLiteral("status"), QStringLiteral("approved"))
                                       .eq(QStringLiteral("deduction_month"), month)
                                       .limit(500)
                                       .execute();
        // The last test of self before the first write. The writing steps below use locals alone,
        // so closing the screen midway does not stop the run between marking advances and
        // inserting rows.
        if (!self)
            co_return false;
        // A copy, because carried advances are added to it for this run while the screen's own
        // list goes on holding just the open ones.
        PayrollAdvances advances = self->_advances;
        QStringList carried;
        for (const Json& a : rowsOf(carriedAnswer)) {
            const QString who = rowText(a, "employee_id");
            const QString id = rowText(a, "id");
            // Two cases are skipped: the employee already has a row for this month, so a mark for
            // it is expected, or the advance is already counted among the open ones. What remains
            // is marked but has no row.
            if (existing.contains(who) || advances.ids.value(who).contains(id))
                continue;
            // The sums are kept in piastres, so the amount is converted before it is added.
            advances.sum[who] += payrollPiastres(rowNumber(a, "amount"));
            advances.ids[who].append(id);
            carried.append(id);
        }
        const PayrollRun run
            = payrollPrepareRun(self->_employees, existing, month, self->_overtime, advances);
        // Nothing has been written at this point, so the run can end without any taking back and
        // without a reload. The flag is cleared and the signal sent here because the common ending
        // is skipped.
        if (run.refusal == PayrollRefusal::SalariesHidden) {
            platform::ui::showSnackBar(self,
                app::tr(QStringLiteral("Salaries are not visible to you, so this month cannot be generated")),
                colmera::danger);
            self->_generating = false;
            self->rebuild();
            emit self->generated(false);
            co_return false;
        }
        if (!run.rows.empty()) {
            // The advances are marked first, and only those still open; the rows are then
            // written, and a failed write takes the marks back, so an advance is deducted
            // exactly when its payroll row exists.
            QStringList ids;
            // Carried advances have the mark already and go straight to stamped; the others still
            // need it. With a1, a2 and a3 in the run and a2 carried, stamped starts as a2 and the
            // update is sent for a1 and a3.
            for (const QString& id : run.advanceIds)
                (carried.contains(id) ? stamped : ids).append(id);
            if (!ids.isEmpty()) {
                // A lost answer to the marks is read back before anything else: the
                // advances that carry this month's mark are the ones stamped.
                auto markedNow = std::make_shared<QStringList>();
                // The update repeats the conditions "approved" and "no month yet", so an advance
                // that was changed or claimed since the load is passed over rather than
                // overwritten. The returned ids tell which were taken. The function object is a
                // named variable because its captures must outlive the suspended coroutine.
                const WriteStepWork markAdvances = [ids, month]() -> QCoro::Task<Json> {
                        Json mark = Json::object();
                        mark["deduction_month"] = month.toStdString();
                        co_return co_await payrollDb()
                            .from(QStringLiteral("salary_advances"))
                            .update(std::move(mark))
                            .in(QStringLiteral("id"), ids)
                            .eq(QStringLiteral("status"), QStringLiteral("approved"))
                            .is(QStringLiteral("deduction_month"), platform::backend::IsValue::Null)
                            .select(QStringLiteral("id"))
                            .execute();
                    };
                // One marked advance is enough to say the update arrived. Whether all were marked
                // is settled by the count further down, for which the found ids are kept in the
                // shared list.
                const WriteStepCheck advancesMarked = [ids, month, markedNow]() -> QCoro::Task<bool> {
                        *markedNow = co_await payrollAdvancesMarked(ids, month);
                        co_return !markedNow->isEmpty();
                    };
                const WriteStep marks = co_await runWriteStep(markAdvances, advancesMarked);
                if (marks.unknown()) {
                    // Carried ids are dropped from the list as well. Their marks stay, and so do
                    // any new ones, and the next run finds them through the query for marked
                    // advances without a row.
                    stamped.clear(); // nothing more is written, nothing taken back
                    throw WriteStepsUnknown(marks.failure,
                        app::tr(QStringLiteral("Not known: whether the advances were marked for %1. No payroll rows were written."))
                            .arg(month));
                }
                // The marks are known not to have been made. Carried ids are still in stamped at
                // this point, so the code after the try reopens them.
                if (!marks.ok())
                    throwWriteStepFailure(marks);
                // After a lost answer the ids come from the read-back; otherwise from the rows the
                // update returned.
                if (marks.readBack)
                    stamped += *markedNow;
                else
                    for (const Json& m : rowsOf(marks.answer))
                        stamped.append(rowText(m, "id"));
                // Each advance the run deducts must carry the mark. If a1, a2 and a3 were planned
                // and just a1 and a2 are stamped, the prepared net pay would deduct an advance
                // this run does not hold, so the run stops before any row is written and the two
                // are reopened.
                if (stamped.size() != run.advanceIds.size())
                    throw std::runtime_error(payrollAdvancesMoved);
            }
            // The rows go out as one array in a single insert.
            Json rows = Json::array();
            for (const Json& r : run.rows)
                rows.push_back(r);
            // The exception is kept and handled after the catch block because C++ does not allow
            // co_await inside a handler, and the next step has to ask the backend.
            std::exception_ptr insertFailure;
            try {
                co_await payrollDb().from(QStringLiteral("payroll")).insert(std::move(rows)).execute();
            } catch (...) {
                insertFailure = std::current_exception();
            }
            if (insertFailure) {
                // A failed or lost answer does not say whether the rows were stored: the
                // backend is asked, and the marks stay on the advances whose rows exist.
                QSet<QString> written;
                try {
                    written = co_await payrollEmployeesWithRows(month, run.employeeIds);
                } catch (...) {
                    // The insert failed and so did the question about it. The original failure is
                    // kept, as it is the one worth reporting.
                    unconfirmed = true;
                    unconfirmedFailure = insertFailure;
                }
                if (!unconfirmed) {
                    // Advances of employees who have no row are the ones to reopen; stamped is cut
                    // down to them. If 12 employees were in the run and 5 rows are found, the
                    // advances of those 5 stay marked and those of the other 7 go back.
                    QStringList open;
                    for (const QString& employee : run.employeeIds)
                        if (!written.contains(employee))
                            open.append(advances.ids.value(employee));
                    QStringList back;
                    for (const QString& id : stamped)
                        if (open.contains(id))
                            back.append(id);
                    stamped = back;
                    // With a row found for each employee of the run the insert did succeed, so the
                    // failure is dropped and the run ends as a success.
                    if (written.size() == qsizetype(run.employeeIds.size()))
                        insertFailure = nullptr; // stored; only the answer was lost
                }
            }
            // Thrown again only here so that stamped has its final content before the outer
            // handler takes the message.
            if (insertFailure)
                std::rethrow_exception(insertFailure);
            // The rows exist, so the marks are now rightful and must not be taken back below.
            stamped.clear();
        }
        ok = true;
    } catch (...) {
        failure = payrollFailure(std::current_exception());
    }
    // This replaces the plain failure text set by the handler, since the insert's error alone
    // would suggest that nothing was stored.
    if (unconfirmed) {
        // Nobody knows whether the rows were stored: nothing more is written, and the
        // marks stay rather than letting next month deduct the advances a second time.
        failure = WriteStepsUnknown(unconfirmedFailure,
            stamped.isEmpty()
                ? app::tr(QStringLiteral("Not known: which payroll rows of %1 were stored. Reload and check.")).arg(month)
                : app::tr(QStringLiteral("Not known: which payroll rows of %1 were stored; %2 advances stay marked for it. Reload and check."))
                      .arg(month)
                      .arg(stamped.size()))
                      .text();
        // An empty list skips the reopening below. This comes after the message because the
        // message counts the ids.
        stamped.clear();
    }
    // Also outside the try, since co_await is needed again. It does not depend on the screen, so
    // the marks are taken back even after it has been closed.
    if (!stamped.isEmpty()) {
        // The rows are known not to be written: the advances go back to open. A lost
        // answer is read back; unreadable, it says so.
        const QStringList back = stamped;
        const WriteStepWork reopenAdvances = [back, month]() -> QCoro::Task<Json> {
                Json open = Json::object();
                open["deduction_month"] = nullptr;
                // The month condition limits the update to advances still marked for this month;
                // one that has since been given another month keeps it.
                co_return co_await payrollDb()
                    .from(QStringLiteral("salary_advances"))
                    .update(std::move(open))
                    .in(QStringLiteral("id"), back)
                    .eq(QStringLiteral("deduction_month"), month)
                    .execute();
            };
        // The advances count as reopened when none of them carries this month's mark any longer.
        const WriteStepCheck advancesOpen = [back, month]() -> QCoro::Task<bool> {
                co_return (co_await payrollAdvancesMarked(back, month)).isEmpty();
            };
        const WriteStep reopened = co_await runWriteStep(reopenAdvances, advancesOpen);
        // The outcome of the reopening is added to the first failure, so the user learns both why
        // the run failed and whether marks were left behind.
        if (reopened.unknown())
            failure += QStringLiteral(" — ")
                + WriteStepsUnknown(reopened.failure,
                    app::tr(QStringLiteral("Not known: whether %1 advances marked for %2 were opened again. Reload and check."))
                        .arg(back.size())
                        .arg(month))
                      .text();
        else if (!reopened.ok())
            failure += app::tr(QStringLiteral(" — %1 advances stay marked for %2 without payroll rows"))
                           .arg(back.size())
                           .arg(month);
    }
    // With the screen gone there is nobody to tell, and no signal is sent.
    if (!self)
        co_return ok;
    // The flag is lowered before the reload so that Generate is enabled again. The reload then
    // brings in the new rows and drops the advances that have been claimed.
    self->_generating = false;
    self->rebuild();
    co_await self->_load();
    if (!self)
        co_return ok;
    // Said after the reload, so a reload that fails too does not hide what is not known.
    if (!ok)
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Payroll generation failed: "), failure), colmera::danger);
    emit self->generated(ok);
    co_return ok;
}

// Writes one workbook per bank for the month's rows and returns the text that was shown, also on
// failure; the text is empty if the screen closed while the accounts were being read. Month and
// rows are copied up front, so the files stay consistent if the user changes month meanwhile.
QCoro::Task<QString> PayrollScreen::_exportBankFiles()
{
    QPointer<PayrollScreen> self(this);
    const QString month = _month;
    const Rows rows = _rows;
    QString message;
    try {
        // Accounts are read afresh rather than taken from _chosenAccounts, so an account changed
        // since the load is respected in the files.
        const Rows accounts = co_await payrollReadAccounts();
        if (!self)
            co_return {};
        const PayrollBankPlan plan = payrollBankPlan(rows, payrollChosenAccounts(accounts));
        // With nobody to pay through either bank, no file is written and the user gets a warning
        // instead.
        if (plan.qnb.empty() && plan.cib.empty()) {
            message = app::tr(QStringLiteral("No bank-payable salaries for ")) + month;
            platform::ui::showSnackBar(self, message, colmera::warning);
            co_return message;
        }
        namespace docs = platform::documents;
        for (const auto& [bankName, list] : { std::pair { QStringLiteral("QNB"), &plan.qnb },
                 std::pair { QStringLiteral("CIB"), &plan.cib } }) {
            // A bank without entries gets no file, so an empty workbook is never saved.
            if (list->empty())
                continue;
            // An empty result means the workbook could not be built. The throw keeps a file
            // without content from being saved and leads to the failure message.
            const QByteArray bytes = buildBankXlsx(*list);
            if (bytes.isEmpty())
                throw std::runtime_error(payrollWorkbookFailed);
            docs::saveExportFile(bankFileName(bankName, month), bytes);
        }
        message = plan.summary();
        platform::ui::showSnackBar(self, message, colmera::success, app::tr(QStringLiteral("Open folder")),
            [] { platform::documents::openLocalFolder(platform::documents::exportFolder()); });
    } catch (...) {
        message = failureLine(QStringLiteral("Bank export failed: "), payrollFailure(std::current_exception()));
        if (self)
            platform::ui::showSnackBar(self, message, colmera::danger);
    }
    co_return message;
}

// Saves the three figures a user may edit and recomputes the row from them. True means the update
// was accepted, also when the screen closed before the answer came. The parameters are values
// because the coroutine outlives the call that started it.
QCoro::Task<bool> PayrollScreen::saveEntry(Json row, QString overtime, QString bonus, QString deductions)
{
    const std::optional<double> ot = payrollFieldValue(overtime, rowNumber(row, "overtime"));
    const std::optional<double> bo = payrollFieldValue(bonus, rowNumber(row, "bonus"));
    const std::optional<double> de = payrollFieldValue(deductions, rowNumber(row, "deductions_total"));
    // An absent value stands for text that could not be read as an amount. All three are tested
    // before the saving flag is raised, so a refusal leaves no state behind.
    if (!ot || !bo || !de) {
        platform::ui::showSnackBar(this, app::tr(QStringLiteral("Enter a valid amount")), colmera::danger);
        co_return false;
    }
    // One save at a time; a second call made meanwhile gives false without a message.
    if (_saving)
        co_return false;
    QPointer<PayrollScreen> self(this);
    _saving = true;
    bool ok = false;
    QString why;
    try {
        // The values are worked out inside the try so that an error in the calculation is reported
        // like a failed request.
        Json values = payrollEditorUpdate(row, *ot, *bo, *de);
        co_await payrollDb()
            .from(QStringLiteral("payroll"))
            .update(std::move(values))
            .eq(QStringLiteral("id"), rowText(row, "id"))
            .execute();
        ok = true;
    } catch (...) {
        why = payrollFailure(std::current_exception());
    }
    if (!self)
        co_return ok;
    self->_saving = false;
    if (!ok) {
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not save payroll: "), why), colmera::danger);
        co_return false;
    }
    // The reload is started but not awaited, so the sheet can close as soon as the save is known
    // to have succeeded.
    self->_load();
    co_return true;
}

// Opens the sheet for one row: fixed figures as read-only lines, three editable fields, and a net
// pay that follows the typing. saveEntry does the writing; the sheet closes on success and stays
// open, with what was typed, after a failure.
platform::ui::BottomSheet* PayrollScreen::_editEntry(const Json& row)
{
    QVBoxLayout* col = nullptr;
    const Json& emp = rowField(row, "employees");
    auto* sheet = peopleSheet(this, QStringLiteral("payrollEntrySheet"), rowText(emp, "name"), &col);
    QWidget* body = sheet->content();
    const QString who = rowText(row, "employee_id");
    const double adv = _advances.of(who);
    // Overtime sums are held in piastres and turned back into pounds for display.
    const double ot = payrollFromPiastres(_overtime.value(who));
    auto readRow = [&](const QString& label, double amount, const QColor& colour) {
        auto* line = new QHBoxLayout;
        line->addWidget(
            peopleText(app::tr(label), 13, QFont::Normal, colmera::scheme().secondaryText, body), 1);
        auto* v = peopleText(payrollMoney(amount), 13, QFont::DemiBold, colour, body);
        v->setObjectName(QStringLiteral("read:") + label);
        line->addWidget(v);
        col->addLayout(line);
    };
    const QColor plain = colmera::scheme().ink;
    readRow(QStringLiteral("Base"), rowNumber(row, "base_salary"), plain);
    readRow(QStringLiteral("Allowances"), rowNumber(row, "allowances_total"), plain);
    readRow(QStringLiteral("Insurance (empl.)"), rowNumber(row, "insurance_employee"), colmera::danger);
    readRow(QStringLiteral("Insurance (co.)"), rowNumber(row, "insurance_company"), colmera::mutedText);
    readRow(QStringLiteral("Income tax"), rowNumber(row, "income_tax"), colmera::danger);
    // These advances are approved but not yet tied to a month, so the line is for reference and
    // the preview below does not take it into account.
    if (moneySign(adv) > 0)
        readRow(QStringLiteral("Advances (ref.)"), adv, colmera::mutedText);
    auto* rule = new QFrame(body);
    rule->setFrameShape(QFrame::HLine);
    hrInkLook(rule, colmera::scheme().line);
    col->addWidget(rule);
    // The tracker's sum appears as a note. The overtime field shows the figure stored in the row,
    // and the two may differ.
    if (moneySign(ot) > 0) {
        auto* note
            = peopleText(app::tr(QStringLiteral("Logged in Overtime Tracker this month: ")) + payrollMoney(ot), 12,
                QFont::Normal, colmera::mutedText, body);
        note->setObjectName(QStringLiteral("overtimeNote"));
        QFont f = note->font();
        f.setItalic(true);
        note->setFont(f);
        col->addWidget(note);
    }
    const NumberRules money = NumberRules::amount().optional();
    NumberField* otBox = peopleNumberField(
        app::tr(QStringLiteral("Overtime (EGP)")), payrollFieldText(rowNumber(row, "overtime")), money, body, col);
    QLineEdit* otEdit = otBox->edit();
    otEdit->setObjectName(QStringLiteral("overtimeField"));
    NumberField* bonusBox = peopleNumberField(
        app::tr(QStringLiteral("Bonus (EGP)")), payrollFieldText(rowNumber(row, "bonus")), money, body, col);
    QLineEdit* bonusEdit = bonusBox->edit();
    bonusEdit->setObjectName(QStringLiteral("bonusField"));
    NumberField* dedBox = peopleNumberField(app::tr(QStringLiteral("Deductions (EGP)")),
        payrollFieldText(rowNumber(row, "deductions_total")), money, body, col);
    QLineEdit* dedEdit = dedBox->edit();
    dedEdit->setObjectName(QStringLiteral("deductionsField"));
    auto* box = new QWidget(body);
    hrRoundedFill(box, colmera::withOpacity(colmera::deepGreen, 0.08));
    auto* bl = new QHBoxLayout(box);
    bl->addWidget(
        peopleText(app::tr(QStringLiteral("Net pay")), 14, QFont::DemiBold, colmera::scheme().ink, box), 1);
    auto* net = peopleText(payrollMoney(rowNumber(row, "net_pay")), 20, QFont::Bold, colmera::scheme().green, box);
    net->setObjectName(QStringLiteral("liveNet"));
    bl->addWidget(net);
    col->addWidget(box);
    // The lambdas below run long after this call, when the reference passed in may no longer be
    // valid, so they hold a copy.
    const Json fixed = row;
    // The preview reads the fields with the same function saveEntry uses. Text that cannot be read
    // counts as 0 here so that typing is never interrupted, whereas saving refuses it.
    auto recompute = [fixed, otEdit, bonusEdit, dedEdit, net] {
        const double o = payrollFieldValue(otEdit->text(), rowNumber(fixed, "overtime")).value_or(0);
        const double b = payrollFieldValue(bonusEdit->text(), rowNumber(fixed, "bonus")).value_or(0);
        const double d = payrollFieldValue(dedEdit->text(), rowNumber(fixed, "deductions_total")).value_or(0);
        net->setText(payrollMoney(payrollEditorPay(fixed, o, b, d).net));
    };
    // textEdited reports typing and not text set by code. With the net label as context, the
    // connection ends when the label is destroyed.
    for (QLineEdit* e : { otEdit, bonusEdit, dedEdit })
        connect(e, &QLineEdit::textEdited, net, recompute);
    auto* save = payrollButton(app::tr(QStringLiteral("Save")), body);
    save->setObjectName(QStringLiteral("saveEntry"));
    col->addWidget(save);
    QPointer<PayrollScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(save, &QPushButton::clicked, sheet, [self, guard, fixed, otBox, bonusBox, dedBox, save] {
        if (!self || !guard)
            return;
        // Each refused figure says why under its own field.
        const bool typed = otBox->check() & bonusBox->check() & dedBox->check();
        // The checks are joined with a single &, which runs all three; && would stop at the first
        // refused field and leave the others unmarked.
        if (!typed)
            return;
        // Keeps a second press from sending the same change while the first is under way. The
        // failure paths below enable the button again.
        save->setEnabled(false);
        // Sheet, screen and button may each disappear during the save, so each is passed as a
        // QPointer and tested before use. They are arguments and not captures because the lambda
        // itself is a temporary.
        [](QPointer<PayrollScreen> s, QPointer<platform::ui::BottomSheet> g, Json r, QString o, QString b,
            QString d, QPointer<QPushButton> btn) -> QCoro::Task<> {
            try {
                bool ok = false;
                if (s)
                    ok = co_await s->saveEntry(std::move(r), o, b, d);
                if (ok && g)
                    g->finishWith(true);
                else if (btn)
                    btn->setEnabled(true);
            } catch (...) {
                if (btn)
                    btn->setEnabled(true);
            }
        }(self, guard, fixed, otBox->text(), bonusBox->text(), dedBox->text(), save);
    });
    sheet->open();
    return sheet;
}

// The dialog is opened without blocking, so it lives on the heap and deletes itself when closed. A
// picked month goes to setMonth; closing the dialog otherwise changes nothing.
void PayrollScreen::_pickMonth()
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("monthPicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedWidth(300);
    paintBox(dialog, colmera::scheme().surface, QColor(), 0);
    auto* col = new QVBoxLayout(dialog);
    const QPair<int, int> years = payrollPickerYears(QDate::fromString(cairoBusinessToday(), Qt::ISODate));
    bool okYear = false;
    // The year is the first four characters of the month, so "2026-03" opens on 2026. If they are
    // no number, the clock's year is used.
    int year = _month.left(4).toInt(&okYear);
    if (!okYear)
        year = platform::clock().nowLocal().date().year();
    auto* yr = new QHBoxLayout;
    auto* prev = new QToolButton(dialog);
    prev->setObjectName(QStringLiteral("prevYear"));
    prev->setText(platform::ui::Mirror::ofApplication().back());
    auto* label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("pickerYear"));
    label->setAlignment(Qt::AlignCenter);
    auto* next = new QToolButton(dialog);
    next->setObjectName(QStringLiteral("nextYear"));
    next->setText(platform::ui::Mirror::ofApplication().forward());
    yr->addWidget(prev);
    yr->addWidget(label, 1);
    yr->addWidget(next);
    col->addLayout(yr);
    auto* grid = new QGridLayout;
    col->addLayout(grid);
    QList<QPushButton*> cells;
    for (int m = 0; m < 12; ++m) {
        auto* b = new QPushButton(peopleMonthName(m + 1), dialog);
        b->setObjectName(QStringLiteral("month:%1").arg(m + 1));
        b->setFixedHeight(34);
        b->setMinimumWidth(0);
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Three months to a line: May has m = 4 and lands in row 1, column 1, counted from 0.
        grid->addWidget(b, m / 3, m % 3);
        cells.append(b);
    }
    // The year lives in shared storage because both arrows, the redraw and the month buttons work
    // on the same number after this function has returned.
    auto shown = std::make_shared<int>(year);
    const QString selected = _month;
    auto refresh = [shown, years, prev, next, label, cells, selected] {
        label->setText(QString::number(*shown));
        // The arrows are switched off at the ends of the allowed span, and this is what keeps the
        // year inside it, as the handlers themselves do not test it.
        prev->setEnabled(*shown > years.first);
        next->setEnabled(*shown < years.second);
        // Each button is compared by the key it would yield, such as "2026-03", so the highlight
        // shows only in the year of the selected month. Clearing the style of the others removes a
        // highlight left from the year shown before.
        for (int m = 0; m < 12; ++m) {
            const bool on
                = QStringLiteral("%1-%2").arg(*shown).arg(m + 1, 2, 10, QLatin1Char('0')) == selected;
            if (on)
                paintSolidButton(cells[m], cssColor(colmera::accent), 8, QStringLiteral("font-weight:700;"));
            else
                cells[m]->setStyleSheet({});
        }
    };
    refresh();
    connect(prev, &QToolButton::clicked, dialog, [shown, refresh] {
        --*shown;
        refresh();
    });
    connect(next, &QToolButton::clicked, dialog, [shown, refresh] {
        ++*shown;
        refresh();
    });
    QPointer<PayrollScreen> self(this);
    for (int m = 0; m < 12; ++m)
        connect(cells[m], &QPushButton::clicked, dialog, [self, dialog, shown, m] {
            const QString picked = QStringLiteral("%1-%2").arg(*shown).arg(m + 1, 2, 10, QLatin1Char('0'));
            dialog->accept();
            if (self)
                self->setMonth(picked);
        });
    dialog->open();
}

// Draws the whole body from the fields: a loading sign, an empty state, or a summary followed by
// either the cash groups or the list of cards. Each of these ends the function on its own path, so
// the parts updated in any state, the bar, month chip, Generate and filter chips, come first.
void PayrollScreen::rebuild()
{
    _makeBar();
    // A redraw of the same list keeps it where it was: the cards it had made are made
    // again at once, the rest as they are seen. Another filter's list opens at its top.
    QScrollArea* old = listShownIn(_col, QStringLiteral("payrollList"), "filter", _filterLabel);
    // Position and number of made cards are read before the column is cleared, since the old list
    // goes with it. Without an old list of the same filter the position is 0.
    const int keptScroll = old ? old->verticalScrollBar()->value() : 0;
    const int keptCards = rowsMadeAsSeen(old);
    taskClearColumn(_col);
    // The two code points are Unicode's left-to-right isolate and its end. They keep the digits
    // and dash of the month in order inside a right-to-left interface.
    _monthChip->setText(QStringLiteral(" ") + QChar(0x2066) + _month + QChar(0x2069));
    _generate->setEnabled(!_generating);
    for (auto* chip : _chips->findChildren<QPushButton*>()) {
        const bool on = chip->objectName() == QStringLiteral("filter:") + _filterLabel;
        hrChoiceChipLook(chip, on, colmera::scheme().raised, colmera::mutedText, 14,
            QStringLiteral("padding:0 14px;font-weight:600;min-height:30px;max-height:30px;"));
    }
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    const Rows rows = _filtered();
    if (rows.empty()) {
        QPointer<PayrollScreen> self(this);
        QPushButton* now = nullptr;
        _col->addWidget(payrollEmptyState(
                            QStringLiteral("money"), app::tr(QStringLiteral("No payroll for this month")),
                            app::tr(QStringLiteral("Generate Now")),
                            [self] {
                                if (self)
                                    self->_generatePayroll();
                            },
                            this, &now),
            1);
        now->setObjectName(QStringLiteral("generateNow"));
        // A redraw during a run makes this button anew, so it has to take on the busy state just
        // as Generate does.
        now->setEnabled(!_generating);
        return;
    }
    auto* summary = new QWidget(this);
    summary->setObjectName(QStringLiteral("payrollSummary"));
    summary->setAttribute(Qt::WA_StyledBackground);
    hrFillLook(summary, colmera::deepGreen);
    auto* sr = new QHBoxLayout(summary);
    sr->setContentsMargins(16, 10, 16, 10);
    auto* count = peopleText(fmtCount(rows.size(), QStringLiteral("employees")), 14, QFont::Bold,
        colmera::white, summary);
    count->setObjectName(QStringLiteral("summaryCount"));
    sr->addWidget(count, 1);
    auto* totals = new QVBoxLayout;
    auto* tn = peopleText(app::tr(QStringLiteral("Total net")) + QStringLiteral(": ") + withCurrency(payrollWhole(_totalNet())), 14, QFont::Bold,
        colmera::white, summary);
    tn->setObjectName(QStringLiteral("summaryNet"));
    tn->setHAlign(Qt::AlignTrailing);
    auto* tg = peopleText(app::tr(QStringLiteral("Gross")) + QStringLiteral(": ") + withCurrency(payrollWhole(_totalGross())), 12, QFont::Normal,
        colmera::withOpacity(colmera::white, 0.75), summary);
    tg->setObjectName(QStringLiteral("summaryGross"));
    tg->setHAlign(Qt::AlignTrailing);
    totals->addWidget(tn);
    totals->addWidget(tg);
    sr->addLayout(totals);
    _col->addWidget(summary);
    // The cash view shows who hands out the money instead of single cards. It keeps the summary
    // above it but is not a "payrollList", so a later redraw does not look for its scroll
    // position.
    if (_filterLabel == QLatin1String("Cash")) {
        _col->addWidget(_buildCashDistribution(rows), 1);
        return;
    }
    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 24, 8, &c);
    scroll->setObjectName(QStringLiteral("payrollList"));
    // The name and this property are what the next rebuild passes to listShownIn to recognise a
    // list of the same filter.
    scroll->setProperty("filter", _filterLabel);
    // Cards are made as they come into view, after this function has returned, so the rows are
    // held in shared storage that the maker keeps alive. It also gives the maker a fixed list
    // should _rows be replaced.
    auto kept = std::make_shared<const Rows>(rows);
    QPointer<PayrollScreen> self(this);
    pageListKeepingPlace(scroll, c, int(kept->size()), [self, kept](int i, QWidget*) -> QWidget* {
        return self ? self->_rowCard((*kept)[std::size_t(i)]) : nullptr;
    }, keptCards);
    c->addStretch(1);
    _col->addWidget(scroll, 1);
    // The position is restored last, when the list holds its first cards and sits in the column.
    invRestoreScroll(scroll, keptScroll);
}

// Builds one card from a payroll row: avatar, name and amounts on the left, net, gross and status
// on the right. The status colour is used for the badge and handed to the card as well. Pressing
// the card opens the editor for this row.
QWidget* PayrollScreen::_rowCard(const Json& row)
{
    const Json& emp = rowField(row, "employees");
    const QString status = payrollStatus(row);
    const QColor colour = payrollStatusColor(status);
    auto* inner = new QWidget;
    auto* r = new QHBoxLayout(inner);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(10);
    r->addWidget(payrollAvatar(rowText(emp, "name"), inner), 0, Qt::AlignTop);
    auto* mid = new QVBoxLayout;
    mid->setSpacing(3);
    auto* name = peopleText(rowText(emp, "name"), 14, QFont::Bold, colmera::scheme().ink, inner);
    name->setObjectName(QStringLiteral("rowName"));
    mid->addWidget(name);
    mid->addWidget(peopleText(app::tr(rowText(emp, "role")), 12, QFont::Normal, colmera::scheme().mutedText, inner));
    QList<QWidget*> chips { payrollAmountChip(QStringLiteral("Base"), rowNumber(row, "base_salary"), false, inner),
        payrollAmountChip(QStringLiteral("Allow"), rowNumber(row, "allowances_total"), false, inner),
        payrollAmountChip(QStringLiteral("Ins"), rowNumber(row, "insurance_employee"), true, inner),
        payrollAmountChip(QStringLiteral("Tax"), rowNumber(row, "income_tax"), true, inner) };
    const double adv = _advances.of(rowText(row, "employee_id"));
    // Open advances get a chip only when there are any, while the other amounts are shown even at
    // 0.
    if (moneySign(adv) > 0)
        chips << payrollAmountChip(QStringLiteral("Adv"), adv, true, inner);
    chips << payrollAmountChip(QStringLiteral("Ded"), rowNumber(row, "deductions_total"), true, inner);
    mid->addWidget(payrollChipRows(chips, inner));
    r->addLayout(mid, 1);
    auto* end = new QVBoxLayout;
    end->setSpacing(3);
    auto* net
        = peopleText(payrollMoney(rowNumber(row, "net_pay")), 15, QFont::Bold, colmera::scheme().green, inner);
    net->setObjectName(QStringLiteral("rowNet"));
    net->setHAlign(Qt::AlignTrailing);
    end->addWidget(net);
    auto* gross = peopleText(app::tr(QStringLiteral("gross")) + QLatin1Char(' ') + payrollWhole(rowNumber(row, "gross_pay")), 11,
        QFont::Normal, colmera::scheme().mutedText, inner);
    gross->setHAlign(Qt::AlignTrailing);
    end->addWidget(gross);
    auto* badge = payrollBadge(statusText(status).toUpper(), colour, inner);
    badge->setObjectName(QStringLiteral("rowStatus"));
    end->addWidget(badge, 0, Qt::AlignTrailing);
    // Where the pay goes, by the rule the bank files follow.
    const QString pm = payrollPayChannel(row, _chosenAccounts).toLower();
    const QColor pmc = payrollPmColor(pm);
    // The channel was lowered to match the keys of payrollPmColor. One that is not listed there
    // has no valid colour and gets no badge.
    if (pmc.isValid()) {
        QWidget* pmBadge = payrollBadge(statusText(pm).toUpper(), pmc, inner);
        pmBadge->setObjectName(QStringLiteral("rowPayChannel"));
        pmBadge->setProperty("channel", pm);
        end->addWidget(pmBadge, 0, Qt::AlignTrailing);
    }
    end->addStretch(1);
    r->addLayout(end);
    QPointer<PayrollScreen> self(this);
    QWidget* card = peopleCard(
        inner, nullptr,
        [self, row] {
            if (self)
                self->_editEntry(row);
        },
        colour);
    card->setObjectName(QStringLiteral("payrollRow"));
    return card;
}

// Groups the rows by the person who hands out the cash, looking names up in _employeesById, and
// gives each group a card.
QWidget* PayrollScreen::_buildCashDistribution(const Rows& rows)
{
    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 24, 8, &c);
    for (const PayrollCashGroup& g : payrollCashGroups(rows, _employeesById))
        c->addWidget(_cashierGroupCard(g));
    c->addStretch(1);
    return scroll;
}

QWidget* PayrollScreen::_cashierGroupCard(const PayrollCashGroup& group)
{
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(inner);
    icon->setPixmap(shellIconPixmap(QStringLiteral("wallet"), colmera::warning, 22));
    head->addWidget(icon, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    // A missing recipient and the grouping's own English placeholder are both shown as the
    // translated "Unknown Cashier". A real name is shown as it is.
    const QString cashier
        = group.recipientId.isEmpty() || group.cashierName == QLatin1String("Unknown Cashier")
        ? app::tr(QStringLiteral("Unknown Cashier"))
        : group.cashierName;
    auto* who = peopleText(cashier, 14, QFont::Bold, colmera::scheme().ink, inner);
    who->setObjectName(QStringLiteral("cashierName"));
    names->addWidget(who);
    names->addWidget(peopleText(app::tr(QStringLiteral("Distributes to")) + QLatin1Char(' ') + fmtCount(group.rows.size(), QStringLiteral("employees")),
        12,
        QFont::Normal, colmera::scheme().mutedText, inner));
    head->addLayout(names, 1);
    auto* totals = new QVBoxLayout;
    auto* total = peopleText(payrollMoney(group.total), 15, QFont::Bold, colmera::warning, inner);
    total->setObjectName(QStringLiteral("cashierTotal"));
    total->setHAlign(Qt::AlignTrailing);
    totals->addWidget(total);
    auto* to = peopleText(
        app::tr(QStringLiteral("to distribute")), 11, QFont::Normal, colmera::scheme().mutedText, inner);
    to->setHAlign(Qt::AlignTrailing);
    totals->addWidget(to);
    head->addLayout(totals);
    col->addLayout(head);
    // One line per employee with the net pay to hand over, so the cashier's total above can be
    // compared with its parts.
    for (const Json& r : group.rows) {
        const Json& emp = rowField(r, "employees");
        auto* line = new QHBoxLayout;
        line->addWidget(peopleText(rowText(emp, "name") + QStringLiteral(" · ") + app::tr(rowText(emp, "role")), 12,
                            QFont::Normal, colmera::scheme().secondaryText, inner),
            1);
        line->addWidget(
            peopleText(payrollMoney(rowNumber(r, "net_pay")), 12, QFont::DemiBold, colmera::scheme().ink, inner));
        col->addLayout(line);
    }
    QWidget* card = peopleCard(inner, nullptr);
    card->setObjectName(QStringLiteral("cashierGroup"));
    return card;
}

} // namespace app
