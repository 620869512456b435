/*
 * Shows salary advances as cards and records new ones through a bottom sheet. A load fetches the
 * staff and the advances together, stores both in the screen and has rebuild draw the loading,
 * empty or list state. The staff list is there for the sheet's employee choice, so the sheet
 * depends on an earlier load. Submitting checks the input, inserts a pending row and starts
 * another load, which is how the new advance reaches the list. Separate flags cover loading and
 * saving, so one does not block the other.
 */
#include "app/screens/hr/salary_advances_screen.h"
#include "app/screens/hr/hr_kit.h"
#include "app/utils/money.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/screen_scaffold.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/domain/hr/payroll_rules.h"
#include "app/screens/hr/payroll_ui.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/core/widgets/number_field.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

QUILLORA_REGISTER_SCREEN(SalaryAdvancesScreen)

namespace {

// Red is the fallback, so an unknown or empty status is coloured like a refused one.
QColor salaryAdvancesColor(const QString& status)
{
    if (status == QLatin1String("pending"))
        return colmera::warning;
    if (status == QLatin1String("approved"))
        return colmera::success;
    return colmera::danger;
}

// The active staff and the latest advances.
struct AdvancesRead {
    Rows employees;
    // Kept as the raw answer, because _load turns it into rows and counts the unreadable ones at
    // the same time.
    Json advances;
};

// The reads run one after the other and an exception in either ends the whole load, so staff and
// advances are replaced together or not at all.
QCoro::Task<AdvancesRead> readAdvances()
{
    Rows employees = co_await RefData::activeEmployees();
    Json answer = co_await platform::backend::BackendClient::instance()
                      .from(QStringLiteral("salary_advances"))
                      .select(QStringLiteral(
                          "id, employee_id, amount, status, reason, created_at, employees(name, role)"))
                      .order(QStringLiteral("created_at"))
                      .limit(200)
                      .execute();
    co_return AdvancesRead { std::move(employees), std::move(answer) };
}

} // namespace

SalaryAdvancesScreen::SalaryAdvancesScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SalaryAdvancesScreen"));
    // The bar slot, the column and the button must exist before rebuild runs at the end of this
    // constructor, as it adds widgets to the first two and raises the third.
    QVBoxLayout* outer = hrBarFrame(this, &_barSlot);
    _col = hrFrameBody(this, outer);
    _fab = taskFab(this, app::tr(QStringLiteral("New Advance")));
    _fab->setObjectName(QStringLiteral("newAdvance"));
    QPointer<SalaryAdvancesScreen> self(this);
    connect(_fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_addAdvance();
    });
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    rebuild();
    _load();
}

void SalaryAdvancesScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The button's position is worked out again from the new size on each resize.
    taskPlaceFab(this, _fab);
}

QCoro::Task<LoadOutcome> SalaryAdvancesScreen::_load()
{
    // The flag goes up before the rebuild, so the loading view replaces the list on later loads as
    // well as the first.
    _loading = true;
    rebuild();
    return _loads.run(
        this, readAdvances,
        [](SalaryAdvancesScreen& s, AdvancesRead read) {
            // Employees, rows and the unread count are stored before settleLoad, which is handed
            // rebuild and the loading flag, so that drawing finds the new data.
            s._employees = std::move(read.employees);
            s._rows = rowsOf(read.advances, &s._unreadRows);
            settleLoad(&s, s._loading, &SalaryAdvancesScreen::rebuild);
        },
        [](SalaryAdvancesScreen& s, const std::exception_ptr& e) {
            // A failure leaves the rows and employees of the last good read as they were.
            settleLoad(&s, s._loading, &SalaryAdvancesScreen::rebuild,
                failureLine(QStringLiteral("Could not load advances: "), taskErrorText(e)));
        });
}

// The strings are taken by value so that they live in the coroutine frame while the insert is
// awaited.
QCoro::Task<bool> SalaryAdvancesScreen::submit(QString employeeId, QString amount, QString reason)
{
    // An amount of spaces alone counts as missing, so it is turned away without a message, unlike
    // text that cannot be read as a number.
    if (employeeId.isEmpty() || amount.trimmed().isEmpty() || _saving)
        co_return false;
    // A typed amount is read in full ("1,250" is refused, not saved as 1).
    const std::optional<double> value = parseTypedNumber(amount);
    // Reading as a number is not enough: "-50" parses, but its sign is not above zero, so it gets
    // the same message as unreadable text.
    if (!value || !(moneySign(*value) > 0)) {
        platform::ui::showSnackBar(this, app::tr(QStringLiteral("Enter a valid amount")), colmera::danger);
        co_return false;
    }
    QPointer<SalaryAdvancesScreen> self(this);
    // Raised only after the checks, so refused input never leaves the screen locked, and before
    // the wait, so a second submit is stopped.
    _saving = true;
    // The outcome is carried out of the try block, so the flag is reset in one place for success
    // and failure alike.
    bool ok = false;
    QString why;
    try {
        // The parsed number is stored, not the typed text. Each new advance starts as pending,
        // whatever the caller passes.
        Json row { { "employee_id", employeeId.toStdString() }, { "amount", *value },
            { "reason", reason.trimmed().toStdString() }, { "status", "pending" } };
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("salary_advances"))
            .insert(std::move(row))
            .execute();
        ok = true;
    } catch (...) {
        why = taskErrorText(std::current_exception());
    }
    // With the screen gone there is nothing left to update, but the caller still learns whether
    // the row was stored.
    if (!self)
        co_return ok;
    self->_saving = false;
    if (!ok) {
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not save advance: "), why), colmera::danger);
        co_return false;
    }
    // The new read is started but not awaited, so the sheet can close at once while the list loads
    // behind it.
    self->_load();
    co_return true;
}

platform::ui::BottomSheet* SalaryAdvancesScreen::_addAdvance()
{
    // Filled in by peopleSheet through the pointer passed to it, so it must not be used before
    // that call.
    QVBoxLayout* col = nullptr;
    auto* sheet = peopleSheet(
        this, QStringLiteral("newAdvanceSheet"), app::tr(QStringLiteral("New Salary Advance")), &col);
    QWidget* body = sheet->content();
    auto* who = new QComboBox(body);
    who->setObjectName(QStringLiteral("advanceEmployee"));
    who->setMinimumHeight(36);
    who->setPlaceholderText(app::tr(QStringLiteral("Select employee")));
    // The choices come from the last finished load. The salary beside the name helps to judge the
    // amount, and the id is kept as item data.
    for (const Json& e : _employees)
        who->addItem(rowText(e, "name") + QStringLiteral(" — ") + fmtEgp(rowNumber(e, "salary")), rowText(e, "id"));
    // With no item selected the box shows its placeholder, and the click handler can tell that no
    // choice was made.
    who->setCurrentIndex(-1);
    col->addWidget(who);
    NumberField* amountBox = peopleNumberField(QString(), QString(), NumberRules::amount(), body, col);
    QLineEdit* amount = amountBox->edit();
    amount->setObjectName(QStringLiteral("advanceAmount"));
    amount->setPlaceholderText(app::tr(QStringLiteral("Amount (EGP)")));
    QLineEdit* reason = peopleField(QString(), QString(), body, col);
    reason->setObjectName(QStringLiteral("advanceReason"));
    reason->setPlaceholderText(app::tr(QStringLiteral("Reason")));
    auto* submitButton = new QPushButton(app::tr(QStringLiteral("Submit")), body);
    submitButton->setObjectName(QStringLiteral("submitAdvance"));
    submitButton->setMinimumHeight(42);
    hrFilledButtonLook(submitButton, colmera::accent, 10, QStringLiteral("font-weight:700;"),
        colmera::withOpacity(colmera::accent, 0.4));
    col->addWidget(submitButton);
    QPointer<SalaryAdvancesScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(submitButton, &QPushButton::clicked, sheet,
        [self, guard, who, amountBox, amount, reason, submitButton] {
            if (!self || !guard)
                return;
            // A refused amount says why under the field and keeps the sheet.
            if (!amountBox->checkedPositive())
                return;
            // With no choice the id is empty, submit returns false, and the sheet stays open with
            // its button enabled again.
            const QString id = who->currentIndex() < 0 ? QString() : who->currentData().toString();
            // Disabled before the save starts. Each outcome but success enables it again below,
            // and on success the sheet finishes instead.
            submitButton->setEnabled(false);
            // The values are passed as parameters, which are copied into the coroutine frame.
            // Captures would belong to this temporary lambda, which is destroyed once the call
            // first waits.
            [](QPointer<SalaryAdvancesScreen> s, QPointer<platform::ui::BottomSheet> g, QString i, QString a,
                QString r, QPointer<QPushButton> b) -> QCoro::Task<> {
                try {
                    bool ok = false;
                    if (s)
                        ok = co_await s->submit(i, a, r);
                    if (ok && g)
                        g->finishWith(true);
                    else if (b)
                        b->setEnabled(true);
                } catch (...) {
                    if (b)
                        b->setEnabled(true);
                }
            }(self, guard, id, amount->text(), reason->text(), submitButton);
        });
    sheet->open();
    return sheet;
}

void SalaryAdvancesScreen::rebuild()
{
    const QString subtitle = salaryAdvancesSubtitle(_rows);
    // The bar is replaced only when its subtitle changes, so a rebuild with the same totals leaves
    // it standing. The subtitle comes from the rows held, even during a load.
    if (!_bar || _barSubtitle != subtitle) {
        delete _bar;
        _barSubtitle = subtitle;
        _bar = new AppTopBar(QStringLiteral("Salary Advances"), subtitle, nullptr, this);
        _barSlot->addWidget(_bar);
    }
    taskClearColumn(_col);
    if (_fab)
        _fab->raise();
    // This return comes before the test for rows, so a first load shows the loading view and not
    // the empty state.
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    if (_rows.empty()) {
        QPointer<SalaryAdvancesScreen> self(this);
        QPushButton* first = nullptr;
        _col->addWidget(payrollEmptyState(
                            QStringLiteral("money"), app::tr(QStringLiteral("No advances recorded")),
                            app::tr(QStringLiteral("Add First Advance")),
                            [self] {
                                if (self)
                                    self->_addAdvance();
                            },
                            this, &first),
            1);
        // The button comes back through the last argument of the call above, so it can be named
        // only now.
        first->setObjectName(QStringLiteral("addFirstAdvance"));
        return;
    }
    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 88, 8, &c);
    // The note comes back as null when there is nothing to report. It is added before the cards,
    // so it stands at the top of the list.
    if (QWidget* unread = unreadRowsNote(_unreadRows, scroll))
        c->addWidget(unread);
    feedRowsAsSeen(scroll, c, _rows, [this](const Json& r) { return _card(r); });
    c->addStretch(1);
    _col->addWidget(scroll, 1);
}

QWidget* SalaryAdvancesScreen::_card(const Json& row)
{
    // Colour and badge text both derive from this one value, so they cannot disagree on a card.
    const QString status = salaryAdvancesStatus(row);
    const QColor colour = salaryAdvancesColor(status);
    const Json& emp = rowField(row, "employees");
    auto* inner = new QWidget;
    auto* r = new QHBoxLayout(inner);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(10);
    const QString name = rowText(emp, "name");
    auto* avatar = payrollAvatar(name, inner);
    r->addWidget(avatar);
    auto* mid = new QVBoxLayout;
    auto* n = peopleText(name, 14, QFont::Bold, colmera::scheme().ink, inner);
    n->setObjectName(QStringLiteral("advanceName"));
    mid->addWidget(n);
    auto* why = peopleText(salaryAdvancesCleanReason(rowField(row, "reason")), 12, QFont::Normal,
        colmera::scheme().mutedText, inner);
    why->setObjectName(QStringLiteral("advanceReasonText"));
    mid->addWidget(why);
    r->addLayout(mid, 1);
    auto* end = new QVBoxLayout;
    const Json& amount = rowField(row, "amount");
    // A null amount is written as a plain "0" after the currency, so the line is never left
    // without a figure.
    auto* a = peopleText(egp() + QLatin1Char(' ')
            + (amount.is_null() ? QStringLiteral("0") : payrollWhole(rowNumber(row, "amount"))),
        14, QFont::Bold, colmera::scheme().ink, inner);
    a->setObjectName(QStringLiteral("advanceAmountText"));
    a->setHAlign(Qt::AlignTrailing);
    end->addWidget(a);
    // Only the visible text is worded and put in capitals. The colour was chosen from the status
    // itself, so the wording cannot affect it.
    auto* badge = payrollBadge(statusText(status).toUpper(), colour, inner);
    badge->setObjectName(QStringLiteral("advanceStatus"));
    end->addWidget(badge, 0, Qt::AlignTrailing);
    r->addLayout(end);
    QWidget* card = peopleCard(inner, nullptr, {}, colour);
    card->setObjectName(QStringLiteral("advanceCard"));
    return card;
}

} // namespace app
