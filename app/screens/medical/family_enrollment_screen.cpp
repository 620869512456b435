/*
 * Lists the insured family members of one chosen employee and lets the user add or delete them.
 * _load fetches the employees for the picker and the policies for the add sheet; select stores the
 * chosen id in _selected and starts _loadMembers, whose rows rebuild turns into cards. The add
 * sheet writes into the shared _draft, which save converts with medicalMemberRow and hands to the
 * base class's insert helper. Adding and deleting both pass a callback that reads the members
 * again. Two separate counters, _generation and _memberGeneration, make late answers of either
 * read harmless to newer ones.
 */
#include "app/screens/medical/family_enrollment_screen.h"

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
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace app {

QUILLORA_REGISTER_SCREEN(FamilyEnrollmentScreen)

namespace {

// Turns the icon name given by _relationIcon into a drawable character; a name not handled here
// gets the plain person symbol.
QString familyRelationSymbol(const QString& icon)
{
    if (icon == QLatin1String("heart"))
        return QStringLiteral("♥");
    if (icon == QLatin1String("baby"))
        return QStringLiteral("👶");
    if (icon == QLatin1String("elder"))
        return QStringLiteral("🧓");
    if (icon == QLatin1String("group"))
        return QStringLiteral("👥");
    return QStringLiteral("👤");
}

// Serves both as the button's first text, when no date is set, and as its text after a date is
// picked.
QString familyDobText(const MedicalMemberDraft& d)
{
    return QStringLiteral("🎂 ")
        + (d.dateOfBirth ? medicalLtr(d.dateOfBirth->toString(Qt::ISODate))
                         : medicalText(QStringLiteral("Date of birth"), QStringLiteral("تاريخ الميلاد")));
}

} // namespace

// Returns the row to insert, or none when the draft cannot be stored. The name is trimmed before
// the test, so a name of spaces only is refused, and the trimmed form is what gets stored.
std::optional<Json> medicalMemberRow(const MedicalMemberDraft& d, const QDate& today)
{
    const QString name = d.name.trimmed();
    if (name.isEmpty() || d.employeeId.isEmpty())
        return std::nullopt;
    // The birth date is optional, but one that is given must lie within the bounds, both
    // inclusive: a child born today passes, a date of tomorrow is refused.
    if (d.dateOfBirth && (*d.dateOfBirth > today || *d.dateOfBirth < QDate(1900, 1, 1)))
        return std::nullopt;
    // A relation outside the known list is stored as "other" rather than refusing the whole row.
    const QString relation = medicalRelations().contains(d.relation) ? d.relation : QStringLiteral("other");
    // A missing birth date and an empty policy id are written as null, not as empty text. The
    // sheet's "None" entry carries an empty id and so ends up as null here.
    return Json { { "employee_id", d.employeeId.toStdString() }, { "name", name.toStdString() },
        { "relation", relation.toStdString() },
        { "date_of_birth",
            d.dateOfBirth ? Json(d.dateOfBirth->toString(Qt::ISODate).toStdString()) : Json(nullptr) },
        { "policy_id", d.policyId.isEmpty() ? Json(nullptr) : Json(d.policyId.toStdString()) } };
}

QString FamilyEnrollmentScreen::_relationIcon(const QString& relation)
{
    return medicalRelationIcon(relation);
}

FamilyEnrollmentScreen::FamilyEnrollmentScreen(QWidget* parent)
    : MedicalListScreen(QStringLiteral("FamilyEnrollmentScreen"),
          medicalText(QStringLiteral("Family Enrollment"), QStringLiteral("أفراد العائلة")),
          medicalText(QStringLiteral("Family member insurance coverage"),
              QStringLiteral("تأمين أفراد عائلات الموظفين")),
          parent)
{
    // The picker goes into the outer layout before addList is called, and outside _col, so
    // clearing the cards in rebuild leaves it alone.
    auto* pickerBox = new QWidget(this);
    auto* pickerCol = new QVBoxLayout(pickerBox);
    pickerCol->setContentsMargins(16, 12, 16, 4);
    _picker = medicalCombo(medicalText(QStringLiteral("Select Employee"), QStringLiteral("اختر الموظف")),
        QStringLiteral("employeePicker"), pickerBox, pickerCol);
    _outer->addWidget(pickerBox);
    QPointer<FamilyEnrollmentScreen> self(this);
    connect(_picker, &QComboBox::currentIndexChanged, this, [self] {
        if (self)
            self->select(self->_picker->currentData().toString());
    });
    addList([this] { _addMember(); }, [this] { _load(); });
    // A member can only be added to a chosen employee, so the button stays hidden until rebuild
    // finds a selection.
    _fab->hide();
    rebuild();
    _load();
}

// Reached from the picker and callable from code. Choosing the blank entry gives an empty id:
// rebuild then hides the add button and shows the prompt, and _loadMembers returns at once.
void FamilyEnrollmentScreen::select(const QString& employeeId)
{
    if (employeeId == _selected)
        return;
    _selected = employeeId;
    const int at = _picker->findData(employeeId);
    // When the call did not come from the picker, the picker is moved to match. Its signals are
    // blocked so that the move does not call select again. An id the picker does not hold gives -1
    // and leaves it where it is.
    if (at >= 0 && _picker->currentIndex() != at) {
        const QSignalBlocker block(_picker);
        _picker->setCurrentIndex(at);
    }
    rebuild();
    _loadMembers();
}

void FamilyEnrollmentScreen::fillEmployees()
{
    // Clearing and refilling move the current index. Unblocked, clear() would report an entry
    // without data, select would receive an empty id, and the user's choice would be lost on each
    // reload.
    const QSignalBlocker block(_picker);
    _picker->clear();
    // The blank entry at index 0 stands for no employee and is the fallback when the selected id
    // is not in the new list.
    _picker->addItem(QString(), QString());
    for (const Json& e : _employees)
        _picker->addItem(rowText(e, "name"), rowText(e, "id"));
    const int at = _picker->findData(_selected);
    _picker->setCurrentIndex(at >= 0 ? at : 0);
}

// Reads employees, then policies, and stores them only when both have arrived, so a failure in the
// second read leaves the earlier lists in use.
QCoro::Task<> FamilyEnrollmentScreen::_load()
{
    QPointer<FamilyEnrollmentScreen> self(this);
    // Each call takes a new number. After each wait, a call whose number is no longer current
    // stops without touching the state, leaving _loading for the newer call to clear.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    bool ok = false;
    try {
        Rows employees = co_await RefData::activeEmployees();
        // self is tested first because the counter belongs to the screen, which may have been
        // destroyed during the wait.
        if (!self || generation != self->_generation)
            co_return;
        Rows policies = co_await medicalPolicyChoices();
        if (!self || generation != self->_generation)
            co_return;
        self->_employees = std::move(employees);
        self->_policies = std::move(policies);
        self->fillEmployees();
        ok = true;
    } catch (...) {
        const QString why = taskErrorText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load family enrollments: "), why), medicalFailureColour());
    }
    // Reached after success and after a reported failure alike, so the loading state ends and
    // loaded is emitted in both cases.
    self->_loading = false;
    self->rebuild();
    emit self->loaded();
    // A refresh also renews the members of the employee already chosen, but not after a failed
    // load, which has already shown its message.
    if (ok && !self->_selected.isEmpty())
        self->_loadMembers();
}

QCoro::Task<> FamilyEnrollmentScreen::_loadMembers()
{
    if (_selected.isEmpty())
        co_return;
    QPointer<FamilyEnrollmentScreen> self(this);
    // This counter is separate from the one in _load, so refreshing the employee list does not by
    // itself discard a members answer on its way.
    const quint64 generation = ++_memberGeneration;
    const QString employee = _selected;
    try {
        // The policy name is fetched with the member and arrives nested under "medical_policies",
        // where card looks for it. At most 20 members are read.
        const Json rows
            = co_await platform::backend::BackendClient::instance()
                  .from(QStringLiteral("employee_family_members"))
                  .select(QStringLiteral("id, name, relation, date_of_birth, medical_policies(name)"))
                  .eq(QStringLiteral("employee_id"), employee)
                  .order(QStringLiteral("relation"), platform::backend::SortOrder::Descending,
                      platform::backend::Nulls::Last)
                  .limit(20)
                  .execute();
        // A later choice of employee wins: an older answer is dropped.
        if (!self || generation != self->_memberGeneration)
            co_return;
        self->_members = rowsOf(rows);
    } catch (...) {
        // The error text is taken before the check, while the exception is still being handled. A
        // failure for an employee no longer chosen is not reported; one for the current employee
        // leaves _members as it was and does not emit membersLoaded.
        const QString why = taskErrorText(std::current_exception());
        if (!self || generation != self->_memberGeneration)
            co_return;
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load family members: "), why), medicalFailureColour());
        co_return;
    }
    self->rebuild();
    emit self->membersLoaded();
}

// Updates the add button, then draws either the prompt to choose an employee or the member cards.
void FamilyEnrollmentScreen::rebuild()
{
    _fab->setVisible(!_selected.isEmpty());
    taskPlaceFab(this, _fab);
    // The prompt waits until loading has ended; during a load showCards draws the column even when
    // no one is chosen.
    if (!_loading && _selected.isEmpty()) {
        taskClearColumn(_col);
        _col->addWidget(taskCentredText(medicalText(QStringLiteral("Select an employee"),
                                            QStringLiteral("اختر موظفاً لعرض أفراد عائلته")),
                            this),
            1);
        return;
    }
    showCards(_members, medicalText(QStringLiteral("No family members"), QStringLiteral("لا يوجد أفراد مسجلون")),
        [this](const Json& r) { return card(r); });
}

QWidget* FamilyEnrollmentScreen::card(const Json& row)
{
    const auto& s = colmera::scheme();
    auto* inner = new QWidget;
    auto* line = new QHBoxLayout(inner);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    // A null relation is treated as "other", the same word medicalMemberRow stores for an unknown
    // one.
    const QString relation
        = rowField(row, "relation").is_null() ? QStringLiteral("other") : rowText(row, "relation");
    line->addWidget(
        medicalBadge(familyRelationSymbol(_relationIcon(relation)), s.accent, inner), 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    auto* name = styledText(rowText(row, "name"), TextStyle::of(14, QFont::Bold, s.ink), inner);
    name->setObjectName(QStringLiteral("memberName"));
    col->addWidget(name);
    auto* sub = styledText(
        medicalLtr(medicalMemberLine(row)), TextStyle::of(12, QFont::Normal, s.mutedText), inner);
    sub->setObjectName(QStringLiteral("memberLine"));
    col->addWidget(sub);
    // A member without a policy has no object under this key, and the policy line is then left
    // out.
    const Json& policy = rowField(row, "medical_policies");
    if (policy.is_object()) {
        auto* p = styledText(QStringLiteral("🛡 ") + rowText(policy, "name"),
            TextStyle::of(12, QFont::DemiBold, medicalBlue()), inner);
        p->setObjectName(QStringLiteral("memberPolicy"));
        col->addWidget(p);
    }
    addTextsAndDelete(line, col, inner, row, [this](const QString& id) { _deleteMember(id); });
    return medicalCard(inner, QStringLiteral("memberCard"));
}

// Builds and opens the add sheet, returning null when no employee is chosen. The fields write into
// the draft as the user edits, so save needs no access to the widgets.
platform::ui::BottomSheet* FamilyEnrollmentScreen::_addMember()
{
    if (_selected.isEmpty())
        return nullptr;
    // Each opening starts with a fresh draft tied to the employee selected now; a later change of
    // selection does not alter its employee id.
    _draft = std::make_shared<MedicalMemberDraft>();
    _draft->employeeId = _selected;
    QVBoxLayout* col = nullptr;
    auto* sheet = peopleSheet(this, QStringLiteral("memberSheet"),
        medicalText(QStringLiteral("New Family Member"), QStringLiteral("فرد عائلة جديد")), &col);
    QWidget* body = sheet->content();
    auto* name = peopleField(medicalText(QStringLiteral("Name"), QStringLiteral("الاسم")), {}, body, col);
    name->setObjectName(QStringLiteral("nameField"));
    auto* relation = medicalCombo(medicalText(QStringLiteral("Relation"), QStringLiteral("صلة القرابة")),
        QStringLiteral("relationCombo"), body, col);
    for (const QString& w : medicalRelations())
        relation->addItem(w, w);
    auto* dob = new QPushButton(familyDobText(*_draft), body);
    dob->setObjectName(QStringLiteral("dobButton"));
    dob->setMinimumHeight(36);
    col->addWidget(dob);
    auto* policy
        = medicalCombo(medicalText(QStringLiteral("Policy (optional)"), QStringLiteral("الوثيقة (اختياري)")),
            QStringLiteral("policyCombo"), body, col);
    policy->addItem(medicalText(QStringLiteral("None"), QStringLiteral("بلا")), QString());
    for (const Json& p : _policies)
        policy->addItem(rowText(p, "name"), rowText(p, "id"));
    // The handlers hold the draft weakly, so _draft remains its lasting owner and edits from a
    // sheet whose draft was replaced go nowhere. They are connected after the combos are filled,
    // so filling writes nothing: until the user changes an entry, the draft keeps its own starting
    // values, which should agree with what the combos show first.
    std::weak_ptr<MedicalMemberDraft> weak = _draft;
    connect(name, &QLineEdit::textChanged, body, [weak](const QString& t) {
        if (auto d = weak.lock())
            d->name = t;
    });
    connect(relation, &QComboBox::currentIndexChanged, body, [weak, relation] {
        if (auto d = weak.lock())
            d->relation = relation->currentData().toString();
    });
    connect(policy, &QComboBox::currentIndexChanged, body, [weak, policy] {
        if (auto d = weak.lock())
            d->policyId = policy->currentData().toString();
    });
    connect(dob, &QPushButton::clicked, body, [weak, dob, body] {
        auto d = weak.lock();
        if (!d)
            return;
        // Read at each click, so a sheet left open past midnight offers the new day.
        const QDate today = platform::clock().nowLocal().date();
        // Opens at the date already picked, or at the start of 2000 when there is none, and offers
        // the same range that medicalMemberRow accepts. Cancelling leaves the draft and the button
        // text unchanged.
        const auto picked = medicalPickDate(body, d->dateOfBirth.value_or(QDate(2000, 1, 1)), QDate(1900, 1, 1),
            today, medicalText(QStringLiteral("Date of birth"), QStringLiteral("تاريخ الميلاد")));
        if (!picked || !(d = weak.lock()))
            return;
        d->dateOfBirth = *picked;
        dob->setText(familyDobText(*d));
    });
    openWithSave(sheet, col, [this](auto guard, auto button) { save(guard, button); });
    return sheet;
}

// The row is built from the draft before the insert helper is called, so later edits do not reach
// it. The birth date is checked against the day of saving, not the day it was picked. No draft, or
// a draft that medicalMemberRow refuses, passes none.
QCoro::Task<> FamilyEnrollmentScreen::save(
    QPointer<platform::ui::BottomSheet> sheet, QPointer<QPushButton> button)
{
    const QDate today = platform::clock().nowLocal().date();
    return insertFromSheet(sheet, button, QStringLiteral("employee_family_members"),
        _draft ? medicalMemberRow(*_draft, today) : std::nullopt, QStringLiteral("Could not save family member: "),
        [this] { _loadMembers(); });
}

// Hands the question, the table and the id to the base class and returns its task. The callback
// reads the members again instead of removing the row from _members, so the list shows what is
// stored.
QCoro::Task<bool> FamilyEnrollmentScreen::_deleteMember(QString id)
{
    return removeAfterQuestion(medicalText(QStringLiteral("Delete member?"), QStringLiteral("حذف الفرد؟")),
        QStringLiteral("employee_family_members"), id, QStringLiteral("Could not delete family member: "),
        [this] { _loadMembers(); });
}

} // namespace app
