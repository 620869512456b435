/*
 * Lists staff separation requests in a pending and an archived tab, takes new ones through a sheet
 * and lets an owner or manager decide them. The screen draws from the rows its base class holds; a
 * decision goes from a card's button through _updateStatus to decideSeparation. Approving changes
 * two records, the employee and the request, in separate writes, so decideSeparation deactivates
 * the employee first, then marks the request, and puts the employee back when the request was not
 * changed. The free functions hold the status, role and row rules and touch no widgets.
 */
#include "app/screens/hr/separations_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/hr_cases_ui.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/screens/hr/leave_data.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace app {

namespace {

std::string separationU8(const QString& s)
{
    return platform::toUtf8(s);
}

} // namespace

// The list is built on first use and then shared, so the reference stays valid. These English
// texts are what a request stores, and the cards translate them on display; rewording one leaves
// older rows with the former text.
const QStringList& kSeparationReasons()
{
    static const QStringList reasons { QStringLiteral("Resignation"), QStringLiteral("Termination"),
        QStringLiteral("End of Contract"), QStringLiteral("Retirement"), QStringLiteral("Abandonment"),
        QStringLiteral("Other") };
    return reasons;
}

// A request with no status text reads as pending, both for its badge and for the check in
// decideSeparation.
QString separationStatusOf(const Json& row)
{
    const QString s = rowText(row, "status");
    return s.isEmpty() ? QStringLiteral("pending") : s;
}

// Whatever is neither "approved" nor "rejected" gets the warning colour, including pending and a
// status added later.
QColor separationStatusColor(const QString& status)
{
    if (status == QLatin1String("approved"))
        return colmera::success;
    if (status == QLatin1String("rejected"))
        return colmera::danger;
    return colmera::warning;
}

// Exact, case-sensitive role names; an empty or other role gives false. The screen uses it to
// choose between buttons and a waiting badge, and decideSeparation uses it to refuse the write, so
// the two cannot drift apart.
bool separationRoleMayDecide(const QString& role)
{
    return role == QLatin1String("owner") || role == QLatin1String("manager");
}

Rows separationPending(const Rows& rows)
{
    Rows out;
    for (const Json& r : rows)
        if (rowText(r, "status") == QLatin1String("pending"))
            out.push_back(r);
    return out;
}

// The exact complement of separationPending on the same text: a row is in one list or the other,
// never both, so the two tab counts add up to the rows loaded. The order is kept.
Rows separationArchived(const Rows& rows)
{
    Rows out;
    for (const Json& r : rows)
        if (rowText(r, "status") != QLatin1String("pending"))
            out.push_back(r);
    return out;
}

// The last working day is left out of the row when none was picked or the date is invalid, so no
// empty text is sent as a date; 31 May 2024 goes out as "2024-05-31". A new request starts as
// pending whatever the draft holds.
Json separationRequestRow(const SeparationDraft& draft)
{
    Json row;
    row["employee_id"] = separationU8(draft.employeeId);
    row["reason"] = separationU8(draft.reason);
    if (draft.lastWorkingDay && draft.lastWorkingDay->isValid())
        row["last_working_day"] = separationU8(draft.lastWorkingDay->toString(Qt::ISODate));
    row["notes"] = separationU8(draft.notes.trimmed());
    row["status"] = "pending";
    return row;
}

// Decided means the new status was written; AlreadyDecided means the request was no longer
// pending. Problems come as exceptions: SeparationNotDecided for a refusal or a failed step,
// WriteStepsUnknown when it cannot be told whether a write took effect. The parameters are taken
// by value because they are used after the coroutine has suspended.
QCoro::Task<SeparationOutcome> decideSeparation(Json request, QString newStatus)
{
    const QString requestId = rowText(request, "id");
    const QString employeeId = rowText(request, "employee_id");
    // The raw status as loaded, handed to the status writes below so that they can tell whether
    // the request has changed since the user saw it.
    const QString seen = rowText(request, "status");
    LeaveDecider decider;
    // A decider source, when set, replaces the signed-in user. Either way the role is fetched for
    // this decision and not taken from what the screen showed.
    if (leaveDeciderSource())
        decider = co_await leaveDeciderSource()();
    else
        decider = co_await leaveSignedInDecider();
    if (!separationRoleMayDecide(decider.role))
        throw SeparationNotDecided("Only an owner or a manager can decide separation requests");
    // A role that may decide is not enough: the decider's own employee id is compared with the
    // request's, so that owners and managers do not decide about themselves.
    if (!leaveMayDecide(decider.role, decider.employeeId, employeeId))
        throw SeparationNotDecided("You cannot decide your own separation request");
    // Comes after the permission checks, so someone who may not decide gets that answer even for a
    // request that is already closed.
    if (separationStatusOf(request) != QLatin1String("pending"))
        co_return SeparationOutcome::AlreadyDecided;

    auto& db = platform::backend::BackendClient::instance();
    Json status;
    status["status"] = separationU8(newStatus);
    // Any status other than "approved" leaves the employee alone, so one write is enough and there
    // is nothing to undo. A count of 0 changed rows means somebody else decided first.
    if (newStatus != QLatin1String("approved")) {
        const std::size_t n
            = co_await casesDecide(QStringLiteral("separation_requests"), requestId, seen, status);
        co_return n > 0 ? SeparationOutcome::Decided : SeparationOutcome::AlreadyDecided;
    }

    // 1. The employee first, remembering what they were, so the request is never approved
    //    beside a still-active employee.
    const Json before = co_await db.from(QStringLiteral("employees"))
                            .select(QStringLiteral("id, is_active, separation_date"))
                            .eq(QStringLiteral("id"), employeeId)
                            .maybeSingle()
                            .execute();
    // Without the earlier values there would be nothing to restore, so this stops before the first
    // write.
    if (!before.is_object())
        throw SeparationNotDecided("The employee record was not found; the request stays pending");
    Json leaver;
    leaver["is_active"] = false;
    leaver["separation_date"] = rowField(request, "last_working_day");
    // A lost answer is read back before anything else; unreadable, nothing more is written.
    const WriteStepWork deactivate = [employeeId, leaver]() -> QCoro::Task<Json> {
        const Json written = co_await platform::backend::BackendClient::instance()
                                 .from(QStringLiteral("employees"))
                                 .update(leaver)
                                 .eq(QStringLiteral("id"), employeeId)
                                 .select(QStringLiteral("id"))
                                 .execute();
        // An update that matches no row is not an error to the backend; it just returns an empty
        // list. Throwing here makes it a failed step, so the request is not approved for an
        // employee who was never changed.
        if (rowsOf(written).empty())
            throw std::runtime_error("no employee row was changed");
        co_return written;
    };
    // Built from the same leaver values as the update, so the check looks for exactly what was
    // written. Change the fields in leaver and both follow.
    const WriteStepCheck deactivated = rowHolds(QStringLiteral("employees"), employeeId, leaver);
    const WriteStep employee = co_await runWriteStep(deactivate, deactivated);
    // The unknown case is tested before the failed one, because the two messages differ: here the
    // employee may already be inactive, while below it is known that the step failed. Both leave
    // the request untouched.
    if (employee.unknown())
        throw WriteStepsUnknown(employee.failure,
            app::tr(QStringLiteral("Not known: whether the employee was deactivated. The request stays pending.")));
    if (!employee.ok())
        throw SeparationNotDecided(separationU8(
            QStringLiteral("The employee could not be deactivated (%1); the request stays pending")
                .arg(writeStepFailure(employee))));

    // 2. The request, only while still pending; otherwise the employee, known to be
    //    deactivated, is put back. Never on an unknown outcome.
    const WriteStep decided = co_await casesDecideStep(QStringLiteral("separation_requests"), requestId, seen, status);
    if (decided.unknown())
        throw WriteStepsUnknown(decided.failure,
            app::tr(QStringLiteral("Not known: whether the request was approved.")),
            app::tr(QStringLiteral("The employee was deactivated.")));
    // Success shows in two ways: the status was read back after a lost answer, in which case there
    // is no count to rely on, or the answer counts changed rows. A count of 1 ends here; a count
    // of 0 goes on to the restore. The cached employee list is dropped because it still holds the
    // leaver.
    if (decided.ok() && (decided.readBack || toNum(decided.answer) > 0)) {
        RefData::invalidateEmployees();
        co_return SeparationOutcome::Decided;
    }
    Json restore;
    // The employee goes back to what was read before, not simply to active: someone already
    // inactive stays inactive. True is used only when the earlier value was not a boolean. The
    // earlier separation date returns as well.
    restore["is_active"] = rowField(before, "is_active").is_boolean() ? rowField(before, "is_active") : Json(true);
    restore["separation_date"] = rowField(before, "separation_date");
    const WriteStepWork reactivate = rowUpdate(QStringLiteral("employees"), employeeId, restore);
    const WriteStepCheck reactivated = rowHolds(QStringLiteral("employees"), employeeId, restore);
    const WriteStep back = co_await runWriteStep(reactivate, reactivated);
    if (back.unknown())
        throw WriteStepsUnknown(back.failure,
            app::tr(QStringLiteral("Not known: whether the employee was reactivated. The request was not approved.")));
    // The one outcome that leaves the two records out of step, an inactive employee beside an
    // undecided request, so the message asks for the record to be checked by hand.
    if (!back.ok())
        throw SeparationNotDecided(separationU8(
            QStringLiteral("The request was not approved and the employee could not be reactivated (%1); "
                           "check the employee's record")
                .arg(writeStepFailure(back))));
    // The employee is restored by now. A refused write is passed on with its own reason; otherwise
    // the update ran but matched no row, which means the request had been decided elsewhere.
    if (decided.refused())
        throwWriteStepFailure(decided);
    co_return SeparationOutcome::AlreadyDecided;
}

SeparationScreen::SeparationScreen(QWidget* parent)
    : HrCaseScreen(QStringLiteral("SeparationScreen"), parent)
{
    rebuild();
    _load();
}

// Only redraws. Both tabs are filtered from the same loaded rows, so switching needs no new read.
void SeparationScreen::setTab(int i)
{
    _tab = i;
    rebuild();
}

// The nested employees object brings the name and role along with each request. The status,
// employee_id and last_working_day must stay in the list of columns, because decideSeparation
// works from this row and does not read the request again.
QCoro::Task<LoadOutcome> SeparationScreen::_load()
{
    return loadCases(QStringLiteral("separation_requests"),
        QStringLiteral("id, employee_id, status, reason, last_working_day, notes, employees(name, role)"),
        QStringLiteral("created_at"),
        QStringLiteral("Could not load separation requests: "));
}

void SeparationScreen::rebuild()
{
    casesClear(_col);
    QPointer<SeparationScreen> self(this);
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Separations")),
        app::tr(QStringLiteral("Staff offboarding & leavers")), nullptr, this));
    const Rows pending = separationPending(_rows);
    const Rows archived = separationArchived(_rows);
    QTabBar* tabs = peopleTabs({ app::tr(QStringLiteral("Pending")) + QStringLiteral(" (%1)").arg(pending.size()),
                                   app::tr(QStringLiteral("Archived")) + QStringLiteral(" (%1)").arg(archived.size()) },
        this);
    // The tab bar is made anew on each rebuild, so the current tab has to be handed in from _tab
    // or the choice would be lost.
    hrTabsOnTap(tabs, this, _tab, [this](int i) { setTab(i); });
    _col->addWidget(tabs);
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
    } else {
        // This role only decides what is drawn. decideSeparation asks for the decider itself, so a
        // role that is out of date here cannot get a decision through.
        const bool mayDecide = separationRoleMayDecide(AppState::instance().role());
        _col->addWidget(_list(_tab == 0 ? pending : archived, mayDecide), 1);
    }
    _col->addWidget(
        scheduleFab(app::tr(QStringLiteral("New Request")), QStringLiteral("newRequest"), this, [self] {
            if (self)
                self->_newRequest();
        }));
}

// Shown for either tab when it has no rows. The button leads to the turnover screen, where people
// who left without a request in the app are listed.
QWidget* SeparationScreen::_emptyState()
{
    const colmera::Scheme& s = colmera::scheme();
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("emptyState"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(32, 24, 32, 24);
    col->addStretch();
    col->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::Close, s.mutedText, 48, w), 0, Qt::AlignHCenter);
    auto* title = peopleText(app::tr(QStringLiteral("No separation requests")), 16, QFont::Bold, s.ink, w);
    title->setHAlign(Qt::AlignHCenter);
    col->addWidget(title);
    auto* hint
        = peopleText(app::tr(QStringLiteral("This tab tracks offboarding requests raised in the app.\nStaff who already left (from payroll/HR records) are listed under Staff Turnover.")),
            13, QFont::Normal, s.mutedText, w);
    hint->setHAlign(Qt::AlignHCenter);
    col->addWidget(hint);
    auto* turnover = casesButton(app::tr(QStringLiteral("View Staff Turnover")), colmera::accentInk(), false, w);
    turnover->setObjectName(QStringLiteral("viewTurnover"));
    QPointer<SeparationScreen> self(this);
    connect(turnover, &QPushButton::clicked, w, [self] {
        if (self)
            openScreenNamed(self, QStringLiteral("TurnoverScreen"));
    });
    col->addWidget(turnover, 0, Qt::AlignHCenter);
    col->addStretch();
    return w;
}

QWidget* SeparationScreen::_list(const Rows& rows, bool mayDecide)
{
    if (rows.empty())
        return _emptyState();
    const colmera::Scheme& s = colmera::scheme();
    QPointer<SeparationScreen> self(this);
    QWidget* host = nullptr;
    QVBoxLayout* list = hrListColumn(&host, 8);
    for (const Json& r : rows) {
        const QString status = separationStatusOf(r);
        const QColor c = separationStatusColor(status);
        const HrCaseCard card = hrCaseCard(r);
        QWidget* body = card.body;
        QVBoxLayout* col = card.col;
        card.name->setObjectName(QStringLiteral("employeeName"));
        card.head->addWidget(casesBadge(status, c, body));
        col->addWidget(peopleText(card.role, 12, QFont::Normal, s.mutedText, body));
        col->addWidget(peopleText(app::tr(QStringLiteral("Reason")) + QStringLiteral(": ") + app::tr(rowText(r, "reason"))
                + QStringLiteral("    ") + app::tr(QStringLiteral("Last Day")) + QStringLiteral(": ")
                + rowText(r, "last_working_day"),
            13, QFont::Normal, s.secondaryText, body));
        const QString notes = rowText(r, "notes");
        if (!notes.isEmpty()) {
            auto* n = peopleText(notes, 13, QFont::Normal, s.secondaryText, body);
            n->setMaxLines(2);
            col->addWidget(n);
        }
        // Closed requests get neither buttons nor a waiting badge, so an archived card is for
        // reading only.
        if (status == QLatin1String("pending")) {
            if (mayDecide) {
                // The last text of each entry, "rejected" or "approved", is the status handed to
                // the callback as `to`. The row is captured by value, since the loop variable is
                // gone and the loaded rows may have been replaced by the time of the tap; its
                // status is the one the user saw.
                hrDecisionRow(col, body, 10, _busy,
                    { { app::tr(QStringLiteral("Reject")), colmera::danger, false, QStringLiteral("reject"),
                          QStringLiteral("rejected") },
                        { app::tr(QStringLiteral("Approve")), colmera::success, true,
                            QStringLiteral("approve"), QStringLiteral("approved") } },
                    [self, r](const QString& to) {
                        if (self)
                            self->_updateStatus(r, to);
                    });
            } else {
                auto* waiting = casesBadge(
                    app::tr(QStringLiteral("Awaiting manager approval")), colmera::warning, body);
                waiting->setText(app::tr(QStringLiteral("Awaiting manager approval")));
                col->addWidget(waiting, 0, Qt::AlignLeading);
            }
        }
        list->addWidget(peopleCard(body, host, {}, c));
    }
    list->addStretch();
    return peopleScroll(host, this);
}

// Reduces the outcome to a bool: AlreadyDecided becomes false, for which the "already decided"
// text is supplied. Refusals and failed steps stay exceptions and take the "Could not update"
// prefix.
QCoro::Task<bool> SeparationScreen::_updateStatus(Json row, QString status)
{
    return decideCase(
        [row, status]() -> QCoro::Task<bool> {
            co_return co_await decideSeparation(row, status) == SeparationOutcome::Decided;
        },
        app::tr(QStringLiteral("This request was already decided")),
        QStringLiteral("Could not update separation: "));
}

platform::ui::BottomSheet* SeparationScreen::_newRequest()
{
    QVBoxLayout* col = nullptr;
    auto* sheet = peopleSheet(
        this, QStringLiteral("newSeparationSheet"), app::tr(QStringLiteral("New Separation Request")), &col);
    QWidget* body = sheet->content();
    const colmera::Scheme& s = colmera::scheme();
    QComboBox* picker
        = casesEmployeePicker(_employees, app::tr(QStringLiteral("Select Employee")), true, body);
    col->addWidget(picker);
    auto* reason = new QComboBox(body);
    reason->setObjectName(QStringLiteral("reason"));
    reason->setMinimumHeight(36);
    for (const QString& r : kSeparationReasons())
        reason->addItem(app::tr(r), r); // the reason is stored in English
    col->addWidget(reason);
    col->addWidget(
        peopleText(app::tr(QStringLiteral("Last Working Day")), 12, QFont::DemiBold, s.mutedText, body));
    // Holds no date until one is picked, which separationRequestRow turns into a missing field. It
    // is shared because the picker writes it and the submit handler reads it, both after this
    // method has returned.
    auto day = std::make_shared<std::optional<QDate>>();
    auto* dayBtn = new QPushButton(app::tr(QStringLiteral("Tap to pick last working day")), body);
    dayBtn->setObjectName(QStringLiteral("lastWorkingDay"));
    dayBtn->setMinimumHeight(36);
    col->addWidget(dayBtn);
    connect(dayBtn, &QPushButton::clicked, sheet, [sheet, day, dayBtn] {
        // The range runs from 2020 to four years past the business year.
        const QDate today = platform::clock().nowLocal().date();
        const int year = cairoBusinessDateOf(platform::clock().nowUtc()).year();
        // In the business year 2025 the last day on offer is 1 January 2029, not the end of that
        // year.
        const QDate last(year + 4, 1, 1);
        // Opens on the date picked before, else on today. The std::min keeps the starting day from
        // lying past the end of the range.
        const QDate initial = day->value_or(std::min(today, last));
        const std::optional<QDate> d = platform::ui::pickDate(sheet, initial, QDate(2020, 1, 1), last,
            app::tr(QStringLiteral("Last Working Day")), app::tr(QStringLiteral("OK")),
            app::tr(QStringLiteral("Cancel")));
        if (!d)
            return;
        *day = *d;
        dayBtn->setText(d->toString(Qt::ISODate));
    });
    auto* notes = new QPlainTextEdit(body);
    notes->setObjectName(QStringLiteral("notes"));
    notes->setPlaceholderText(app::tr(QStringLiteral("Notes / additional details")));
    notes->setFixedHeight(80);
    col->addWidget(notes);
    auto* submit = casesButton(app::tr(QStringLiteral("Submit")), colmera::accent, true, body);
    submit->setObjectName(QStringLiteral("submit"));
    submit->setMinimumHeight(48);
    col->addWidget(submit);
    QPointer<SeparationScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // Collects the draft at the click, so later edits to the fields count. Which entries are
    // required is left to _submit.
    connect(submit, &QPushButton::clicked, sheet, [self, guard, picker, reason, day, notes] {
        if (!self || !guard)
            return;
        SeparationDraft d;
        d.employeeId = casesPickedId(picker);
        d.reason = reason->currentData().toString();
        d.lastWorkingDay = *day;
        d.notes = notes->toPlainText();
        self->_submit(d, guard);
    });
    sheet->open();
    return sheet;
}

QCoro::Task<bool> SeparationScreen::_submit(SeparationDraft draft, QPointer<platform::ui::BottomSheet> sheet)
{
    // The employee is the only field that must be filled in. While another write is running, _busy
    // stops a second one, so a double click does not file the request twice.
    if (draft.employeeId.isEmpty() || _busy)
        co_return false;
    // The address of _busy goes along so the helper can hold the flag for as long as the insert
    // runs; it is the same flag the decision buttons are drawn with.
    co_return co_await addFromSheet(QStringLiteral("separation_requests"), separationRequestRow(draft), sheet,
        &_busy, QStringLiteral("Could not submit: "), false);
}

QUILLORA_REGISTER_SCREEN(SeparationScreen)

} // namespace app
