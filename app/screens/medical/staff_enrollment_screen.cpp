/*
 * Lists the medical enrollments as cards, adds new ones through a sheet and deletes them after a
 * question. _load reads the enrollments, the active employees and the policy choices, then rebuild
 * draws a card for each row; a save or a delete hands _load on as its follow-up step. While a
 * sheet is open its choices live in a shared draft, which the handlers change and
 * medicalEnrollmentRow turns into the row to insert. Loads can overlap, so a generation counter
 * lets just the latest one change the screen.
 */
#include "app/screens/medical/staff_enrollment_screen.h"
#include "app/widgets/flat_looks.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/medical/medical_rules.h"
#include "app/screens/medical/medical_ui.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

QUILLORA_REGISTER_SCREEN(StaffEnrollmentScreen)

namespace {

// An end that is not set means open-ended cover, so it has a wording of its own instead of a date.
QString staffEnrollmentEndText(const MedicalEnrollmentDraft& d)
{
    if (!d.end)
        return medicalText(QStringLiteral("End: (open)"), QStringLiteral("إلى: (مفتوح)"));
    return medicalText(QStringLiteral("End"), QStringLiteral("إلى")) + QStringLiteral(": ")
        + medicalLtr(d.end->toString(Qt::ISODate));
}

QString staffEnrollmentStartText(const MedicalEnrollmentDraft& d)
{
    return medicalText(QStringLiteral("Start"), QStringLiteral("من")) + QStringLiteral(": ")
        + medicalLtr(d.start.toString(Qt::ISODate));
}

// The blank first entry carries an empty id, so nobody is preselected and medicalEnrollmentRow
// refuses the draft until a real choice is made. The id travels as item data, which keeps two
// people of the same name apart.
void staffEnrollmentFill(QComboBox* combo, const Rows& rows)
{
    combo->addItem(QString(), QString());
    for (const Json& r : rows)
        combo->addItem(rowText(r, "name"), rowText(r, "id"));
}

} // namespace

// Turns the sheet's choices into the row to insert, or gives nothing while the employee, the
// policy or a valid start is missing. An open end is written as null.
std::optional<Json> medicalEnrollmentRow(const MedicalEnrollmentDraft& d)
{
    if (d.employeeId.isEmpty() || d.policyId.isEmpty() || !d.start.isValid())
        return std::nullopt;
    // The cover cannot end before it starts: an end left before a later start follows it.
    Json end = nullptr;
    // The start handler already moves an early end; this repeats the rule at the point of writing,
    // so it holds however the draft was filled. A start of 2024-05-10 with an end of 2024-05-01 is
    // written with both on 2024-05-10.
    if (d.end)
        end = std::max(*d.end, d.start).toString(Qt::ISODate).toStdString();
    return Json { { "employee_id", d.employeeId.toStdString() }, { "policy_id", d.policyId.toStdString() },
        { "start_date", d.start.toString(Qt::ISODate).toStdString() }, { "end_date", end } };
}

StaffEnrollmentScreen::StaffEnrollmentScreen(QWidget* parent)
    : MedicalListScreen(QStringLiteral("StaffEnrollmentScreen"),
          medicalText(QStringLiteral("Staff Enrollment"), QStringLiteral("تسجيل الموظفين")),
          medicalText(QStringLiteral("Medical insurance enrollments"), QStringLiteral("تسجيلات التأمين الطبي")),
          parent)
{
    // The reload lambda drops the task it gets back; the load goes on by itself and reports
    // through the screen.
    addList([this] { _newEnrollment(); }, [this] { _load(); });
    rebuild();
    _load();
}

// Asks the platform clock rather than the system directly, so the answer follows whatever time
// that clock gives.
bool StaffEnrollmentScreen::_isActive(const Json& row) const
{
    return medicalEnrollmentActive(row, platform::clock().nowLocal());
}

QCoro::Task<> StaffEnrollmentScreen::_load()
{
    // The screen may be closed during any of the awaits below, so after each one `self` is tested
    // before a member is touched.
    QPointer<StaffEnrollmentScreen> self(this);
    // A newer load raises the counter, and an older one that wakes up later sees the difference
    // and leaves without changing rows, flag or signal.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        auto& db = platform::backend::BackendClient::instance();
        // The nested employees and medical_policies objects are what the card reads for the name
        // and policy line; dropping one from the select leaves dashes on the card. At most 200
        // enrollments are fetched.
        const Json rows
            = co_await db.from(QStringLiteral("medical_enrollments"))
                  .select(QStringLiteral(
                      "id, start_date, end_date, employees(name), medical_policies(name, provider)"))
                  .order(QStringLiteral("start_date"))
                  .limit(200)
                  .execute();
        if (!self || generation != self->_generation)
            co_return;
        Rows employees = co_await RefData::activeEmployees();
        if (!self || generation != self->_generation)
            co_return;
        Rows policies = co_await medicalPolicyChoices();
        if (!self || generation != self->_generation)
            co_return;
        // The members are set together, after all three reads have succeeded. If one fails, the
        // previous rows and choices stay as they were.
        self->_rows = rowsOf(rows);
        self->_employees = std::move(employees);
        self->_policies = std::move(policies);
    } catch (...) {
        // The text is taken first, while the exception is being handled; the check after it keeps
        // a closed screen or an outdated load from showing a message.
        const QString why = taskErrorText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load staff enrollments: "), why), medicalFailureColour());
    }
    // Reached after success and after a reported failure alike, so the loading state ends and
    // `loaded` is emitted in both cases.
    self->_loading = false;
    self->rebuild();
    emit self->loaded();
}

void StaffEnrollmentScreen::rebuild()
{
    showCards(_rows, medicalText(QStringLiteral("No enrollments"), QStringLiteral("لا توجد تسجيلات")),
        [this](const Json& r) { return card(r); });
}

// Builds one line: the activity dot, then name, policy and dates, with the delete button added
// last. Activity is worked out while drawing, so a dot changes only at the next rebuild.
QWidget* StaffEnrollmentScreen::card(const Json& row)
{
    const auto& s = colmera::scheme();
    auto* inner = new QWidget;
    auto* line = new QHBoxLayout(inner);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    const bool active = _isActive(row);
    auto* dot = new QWidget(inner);
    dot->setObjectName(active ? QStringLiteral("activeDot") : QStringLiteral("inactiveDot"));
    dot->setFixedSize(10, 10);
    paintRoundedFill(dot, (active ? colmera::success : colmera::mutedText).name(), 5);
    line->addWidget(dot, 0, Qt::AlignVCenter);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    const QString name = rowText(rowField(row, "employees"), "name");
    auto* who = styledText(
        name.isEmpty() ? QStringLiteral("—") : name, TextStyle::of(14, QFont::Bold, s.ink), inner);
    who->setObjectName(QStringLiteral("enrollmentName"));
    col->addWidget(who);
    auto* policy = styledText(
        medicalLtr(medicalEnrollmentPolicyLine(row)), TextStyle::of(12, QFont::Normal, s.mutedText), inner);
    policy->setObjectName(QStringLiteral("enrollmentPolicy"));
    col->addWidget(policy);
    auto* dates = styledText(
        medicalLtr(medicalEnrollmentDates(row)), TextStyle::of(11, QFont::Normal, s.mutedText), inner);
    dates->setObjectName(QStringLiteral("enrollmentDates"));
    col->addWidget(dates);
    // The delete button hands back the row's id, which is why the select in _load includes that
    // column.
    addTextsAndDelete(line, col, inner, row, [this](const QString& id) { _delete(id); });
    return medicalCard(inner, QStringLiteral("enrollmentCard"));
}

// Opens the sheet on a fresh draft that starts today with an open end. The lists are copied from
// the last load, so a sheet opened before the first load has finished offers just the blank
// entries.
platform::ui::BottomSheet* StaffEnrollmentScreen::_newEnrollment()
{
    _draft = std::make_shared<MedicalEnrollmentDraft>();
    _draft->start = platform::clock().nowLocal().date();
    QVBoxLayout* col = nullptr;
    auto* sheet = peopleSheet(this, QStringLiteral("enrollmentSheet"),
        medicalText(QStringLiteral("New Enrollment"), QStringLiteral("تسجيل جديد")), &col);
    QWidget* body = sheet->content();
    auto* employee = medicalCombo(medicalText(QStringLiteral("Employee"), QStringLiteral("الموظف")),
        QStringLiteral("employeeCombo"), body, col);
    staffEnrollmentFill(employee, _employees);
    auto* policy = medicalCombo(medicalText(QStringLiteral("Policy"), QStringLiteral("الوثيقة")),
        QStringLiteral("policyCombo"), body, col);
    staffEnrollmentFill(policy, _policies);
    // The handlers hold the draft weakly and the screen owns it. Once a later sheet replaces the
    // draft, handlers of an earlier one find nothing and do nothing.
    std::weak_ptr<MedicalEnrollmentDraft> weak = _draft;
    // Connected after the filling, so adding the entries does not run the handler; the draft's id
    // is empty until the user chooses. `body` as context ends the connection when the sheet's
    // content is destroyed.
    connect(employee, &QComboBox::currentIndexChanged, body, [weak, employee] {
        if (auto d = weak.lock())
            d->employeeId = employee->currentData().toString();
    });
    connect(policy, &QComboBox::currentIndexChanged, body, [weak, policy] {
        if (auto d = weak.lock())
            d->policyId = policy->currentData().toString();
    });
    auto* startButton = new QPushButton(QStringLiteral("📅 ") + staffEnrollmentStartText(*_draft), body);
    startButton->setObjectName(QStringLiteral("startButton"));
    startButton->setMinimumHeight(36);
    col->addWidget(startButton);
    auto* endButton = new QPushButton(QStringLiteral("📅 ") + staffEnrollmentEndText(*_draft), body);
    endButton->setObjectName(QStringLiteral("endButton"));
    endButton->setMinimumHeight(36);
    col->addWidget(endButton);
    connect(startButton, &QPushButton::clicked, body, [weak, startButton, endButton, body] {
        auto d = weak.lock();
        if (!d)
            return;
        const QDate today = platform::clock().nowLocal().date();
        // The start may lie between 2020 and 1825 days from today, about five years ahead.
        const auto picked = medicalPickDate(body, d->start, QDate(2020, 1, 1), today.addDays(1825),
            medicalText(QStringLiteral("Start"), QStringLiteral("من")));
        if (!picked || !(d = weak.lock()))
            return;
        d->start = *picked;
        // An end before the new start moves along with it, so the cover never ends first.
        if (d->end && *d->end < d->start)
            d->end = d->start;
        startButton->setText(QStringLiteral("📅 ") + staffEnrollmentStartText(*d));
        // The end button is relabelled too, because its date may just have moved: with an end of
        // 15 May, a start changed to 20 May shows 20 May on both.
        endButton->setText(QStringLiteral("📅 ") + staffEnrollmentEndText(*d));
    });
    connect(endButton, &QPushButton::clicked, body, [weak, endButton, body] {
        auto d = weak.lock();
        if (!d)
            return;
        const QDate today = platform::clock().nowLocal().date();
        // Without an end yet, the picker opens 365 days after the start. As the start is at most
        // 1825 days ahead, this is at most 2190 days ahead and stays inside the 3650 allowed
        // below.
        const QDate opening = d->end.value_or(d->start.addDays(365));
        // The start is the earliest day offered, so an end before it cannot be picked. Cancelling
        // leaves the draft as it was, open end included.
        const auto picked = medicalPickDate(body, opening, d->start, today.addDays(3650),
            medicalText(QStringLiteral("End"), QStringLiteral("إلى")));
        if (!picked || !(d = weak.lock()))
            return;
        d->end = *picked;
        endButton->setText(QStringLiteral("📅 ") + staffEnrollmentEndText(*d));
    });
    openWithSave(sheet, col, [this](auto guard, auto button) { save(guard, button); });
    return sheet;
}

// Reads the draft at the moment of saving, so the last picks count. The row is built before
// insertFromSheet is entered; an incomplete draft passes an empty optional instead of a row.
QCoro::Task<> StaffEnrollmentScreen::save(
    QPointer<platform::ui::BottomSheet> sheet, QPointer<QPushButton> button)
{
    return insertFromSheet(sheet, button, QStringLiteral("medical_enrollments"),
        _draft ? medicalEnrollmentRow(*_draft) : std::nullopt, QStringLiteral("Could not save enrollment: "),
        [this] { _load(); });
}

// The id is taken by value because the task can outlive the click that started it. The reload is
// passed along as a callback rather than run here.
QCoro::Task<bool> StaffEnrollmentScreen::_delete(QString id)
{
    return removeAfterQuestion(medicalText(QStringLiteral("Delete enrollment?"), QStringLiteral("حذف التسجيل؟")),
        QStringLiteral("medical_enrollments"), id, QStringLiteral("Could not delete enrollment: "),
        [this] { _load(); });
}

} // namespace app
