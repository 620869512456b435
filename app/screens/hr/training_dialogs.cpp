/*
 * Creates training programmes and sessions, runs a session and enrols people in it. The two add
 * dialogs read their fields by object name into a draft, turn it into a JSON row and insert it; a
 * row builder refuses bad input by throwing std::invalid_argument, whose text trainingRefuse
 * shows. The session sheet lists enrolments, writes outcomes and opens the enrolment dialog, which
 * inserts the chosen people, texts them and calls back so the sheet reloads. The windows delete
 * themselves on close, so work that waits for the backend tests a QPointer before touching them
 * again.
 */
#include "app/screens/hr/training_dialogs.h"
#include "app/screens/hr/hr_kit.h"

#include "app/l10n/translations.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spinner.h"
#include "platform/ui/text_block.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace app {

namespace {


// Kept outside the dialog so that it can still be read through lastSmsNote() after the dialog has
// deleted itself. It is shared by all enrolment dialogs: each save clears it when it starts and
// fills it just when the invitation fails.
QString trainingSmsNote;

// Blank input becomes JSON null, so an optional column holds either real text or nothing. "  Hall
// 2 " is sent as "Hall 2", and a field of spaces as null.
Json trainingOptText(const QString& typed)
{
    const QString t = typed.trimmed();
    return t.isEmpty() ? Json(nullptr) : Json(platform::toUtf8(t));
}

// A dialog column with its title; returns the column fields go in.
QVBoxLayout* trainingDialogColumn(QDialog* d, const QString& title)
{
    // The dialog destroys itself when closed. Callers must not keep a plain pointer to it, and
    // callbacks and coroutines have to check that it is still there.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(title);
    d->setMinimumWidth(400);
    auto* col = new QVBoxLayout(d);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(8);
    col->addWidget(peopleText(title, 18, QFont::Bold, colmera::scheme().ink, d));
    return col;
}

platform::ui::TextBlock* trainingLabel(const QString& text, QWidget* parent)
{
    return peopleText(text, 12, QFont::DemiBold, colmera::scheme().mutedText, parent);
}

// Cancel and the accent action at the end of a dialog.
QPushButton* trainingActions(QDialog* d, QVBoxLayout* col, const QString& action)
{
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new QPushButton(app::tr(QStringLiteral("Cancel")), d);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setFlat(true);
    // Cancel is fully wired here, while the action button is returned unconnected: the caller
    // attaches its own save.
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    actions->addWidget(cancel);
    auto* go = scheduleAccentButton(action, d);
    // The name is "save" whatever the button says, including "Schedule" and the enrolment count.
    go->setObjectName(QStringLiteral("save"));
    go->setMinimumWidth(110);
    actions->addWidget(go);
    col->addLayout(actions);
    return go;
}

// While busy the button is disabled and shows a small white spinner instead of its text.
void trainingBusy(QPushButton* button, bool busy, const QString& label)
{
    // The label has to be passed in again when busy ends, because the text was blanked for the
    // spinner and is not remembered here.
    if (!button)
        return;
    button->setEnabled(!busy);
    button->setText(busy ? QString() : label);
    // The spinner is made on the first busy call and found again among the button's children
    // later. That also keeps the layout below from being installed twice, as a widget can hold
    // just one.
    auto* spinner = button->findChild<platform::ui::Spinner*>();
    if (busy && !spinner) {
        spinner = new platform::ui::Spinner(Qt::white, 16, 2, button);
        spinner->setObjectName(QStringLiteral("busy"));
        auto* l = new QHBoxLayout(button);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(spinner, 0, Qt::AlignCenter);
    }
    if (spinner)
        spinner->setVisible(busy);
}

// Local wall-clock time down to the millisecond, written without a zone offset. It comes from the
// platform clock, the same source the date defaults use.
QString trainingLocalNowIso()
{
    return platform::clock().nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace

// The stretches above and below keep the icon and caption in the middle, which needs room to work
// with: callers add this widget with a stretch of 1.
QWidget* trainingEmptyState(const QString& icon, const QString& caption, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* c = new QVBoxLayout(w);
    c->addStretch();
    auto* glyph = new QLabel(w);
    glyph->setPixmap(shellIconPixmap(icon, colmera::withOpacity(colmera::scheme().mutedText, 0.5), 52));
    glyph->setAlignment(Qt::AlignCenter);
    c->addWidget(glyph);
    auto* t = peopleText(caption, 14, QFont::Normal, colmera::scheme().mutedText, w);
    t->setObjectName(QStringLiteral("emptyText"));
    t->setHAlign(Qt::AlignHCenter);
    c->addWidget(t);
    c->addStretch();
    return w;
}

QLabel* trainingPill(const QString& text, const QColor& color, QWidget* parent)
{
    return schedulePill(text, scheduleInk(color), parent);
}

// Comes back without a click handler; the caller connects it and can find it by the object name it
// passed.
QToolButton* trainingRoundAdd(const QString& objectName, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setFixedSize(56, 56);
    b->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Plus, Qt::white, 24));
    b->setIconSize(QSize(24, 24));
    b->setCursor(Qt::PointingHandCursor);
    paintChip(b, colmera::accent, colmera::white, QColor(), 28, {});
    return b;
}

QLabel* trainingMandatoryTag(QWidget* parent)
{
    auto* l = new QLabel(app::tr(QStringLiteral("MANDATORY")), parent);
    l->setObjectName(QStringLiteral("mandatory"));
    l->setTextFormat(Qt::PlainText);
    hrLabelPillLook(l, colmera::mandatoryInk.current(), colmera::mandatoryGround.current(), 5, QStringLiteral("1px 6px"),
        QStringLiteral("font-size:10px;font-weight:700;"));
    // A fixed policy in both directions keeps the tag at the size of its text when a layout has
    // room to spare.
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return l;
}

// With no anchor there is nowhere to show the message and it is dropped. The failure travels as an
// exception pointer, so a catch (...) block can hand it on without knowing its type.
void trainingFailure(QWidget* anchor, const QString& prefix, const std::exception_ptr& failure)
{
    if (anchor)
        platform::ui::showSnackBar(anchor, failureLine(prefix, failureOwnText(failure)), colmera::danger);
}

namespace {

// Shows a refusal of the form under the number field it is about (named by the
// refusal's first word), or in a snack bar when it is about none of them. Every number
// field of the dialog is checked first.
bool trainingNumbersRead(QWidget* dialog)
{
    // findChildren searches the whole dialog, so a number field added later is checked without
    // being listed here.
    return NumberField::checkAll(dialog->findChildren<NumberField*>());
}

// Matching goes by the English start of the message, so this table and the texts thrown by
// trainingProgramRow and trainingSessionRow must change together. "Pass score must be a whole
// number" starts with "Pass score", which leads to the edit named "passScore" and puts the text
// under that field.
void trainingRefuse(QWidget* dialog, const QString& why)
{
    static const std::pair<const char*, const char*> kFieldOf[] = { { "Duration", "duration" },
        { "Pass score", "passScore" }, { "Recurrence", "recurrence" }, { "Capacity", "capacity" } };
    for (const auto& [start, name] : kFieldOf) {
        if (!why.startsWith(QLatin1String(start)))
            continue;
        // The object name belongs to the inner line edit, so the number field is its parent. If
        // the edit is absent or sits in something else, the loop goes on and the message ends in
        // the snack bar.
        auto* edit = dialog->findChild<QLineEdit*>(QLatin1String(name));
        if (auto* field = edit ? qobject_cast<NumberField*>(edit->parentWidget()) : nullptr) {
            field->setError(why);
            return;
        }
    }
    platform::ui::showSnackBar(dialog, app::tr(why), colmera::danger);
}

} // namespace

// Builds the row to insert, or throws std::invalid_argument with a text meant for the user. A
// blank name is not refused here; _save() stops it beforehand.
Json trainingProgramRow(const TrainingProgDraft& d)
{
    Json row;
    row["name"] = platform::toUtf8(d.name.trimmed());
    row["description"] = trainingOptText(d.description);
    row["category"] = platform::toUtf8(d.category);
    // A blank duration counts as one hour, the same as the value the dialog starts with. Typed
    // input must be a number above zero: "1.5" gives 1.5, while "0" is refused.
    double hours = 1.0;
    if (!d.duration.trimmed().isEmpty()) {
        const std::optional<double> v = numberValue(d.duration, NumberRules::amount());
        if (!v || *v <= 0)
            throw std::invalid_argument("Duration must be a number of hours, e.g. 1.5");
        hours = *v;
    }
    row["duration_hours"] = hours;
    // The parser's own exception is replaced by one that names the field, because trainingRefuse
    // finds the field by the first words of the text.
    std::optional<int> score;
    try {
        score = trainingTypedWhole(d.passScore);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("Pass score must be a whole number");
    }
    // An absent score is written as null and not as 0, which would be a real pass mark. Both arms
    // are wrapped in Json so that the conditional has a single type.
    row["passing_score"] = score ? Json(*score) : Json(nullptr);
    row["is_mandatory"] = d.mandatory;
    std::optional<int> months;
    try {
        months = trainingTypedWhole(d.recurrence);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("Recurrence must be a whole number of months");
    }
    // Null is how a one-time programme is stored, matching the "blank = one-time" label in the
    // dialog.
    row["recurrence_months"] = months ? Json(*months) : Json(nullptr);
    return row;
}

// Follows the same contract as trainingProgramRow: a row, or an exception with a text for the
// user. The programme id is written as given, so the caller must have checked that one was chosen.
Json trainingSessionRow(const TrainingSessionDraft& d)
{
    Json row;
    row["program_id"] = platform::toUtf8(d.programId);
    // Null stands for a session open to all branches, the meaning the dialog gives its blank
    // choice.
    row["branch_id"] = d.branchId ? Json(platform::toUtf8(*d.branchId)) : Json(nullptr);
    row["trainer_name"] = trainingOptText(d.trainer);
    row["location"] = trainingOptText(d.location);
    // The time is free text and is stored as typed apart from outer spaces, for example "10:00
    // AM". The date below goes out in ISO form, year first.
    row["session_time"] = trainingOptText(d.time);
    row["session_date"] = platform::toUtf8(d.date.toString(Qt::ISODate));
    std::optional<int> capacity;
    try {
        capacity = trainingTypedWhole(d.capacity);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("Capacity must be a whole number");
    }
    row["capacity"] = capacity ? Json(*capacity) : Json(nullptr);
    return row;
}

// ---- adding a programme

TrainingAddProgDialog::TrainingAddProgDialog(std::function<void()> onSaved, QWidget* parent)
    : QDialog(parent)
    , _onSaved(std::move(onSaved))
{
    // The inputs are not kept as members. Their object names tie the constructor to draft() and
    // trainingRefuse, so a renamed field has to be renamed in all of these places.
    setObjectName(QStringLiteral("addProgDialog"));
    QVBoxLayout* col = trainingDialogColumn(this, app::tr(QStringLiteral("New Training Program")));
    peopleField(app::tr(QStringLiteral("Program Name *")), {}, this, col)
        ->setObjectName(QStringLiteral("name"));
    col->addWidget(trainingLabel(app::tr(QStringLiteral("Category")), this));
    auto* category = new QComboBox(this);
    category->setObjectName(QStringLiteral("category"));
    // The box shows the category's label but carries its key as item data, and the key is what
    // draft() reads and the row stores.
    for (const QString& k : trainingCategoryKeys())
        category->addItem(trainingCategoryLabel(k), k);
    col->addWidget(category);
    auto* pair = new QHBoxLayout;
    for (const auto& [label, name, initial] : { std::tuple { "Duration (h)", "duration", "1" },
             std::tuple { "Pass Score (%)", "passScore", "70" } }) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        // Hours may take a half; the pass score is whole.
        const bool hours = QLatin1String(name) == QLatin1String("duration");
        // optional() lets both fields be left blank: the duration then falls back to one hour and
        // the score to null. The name goes on the inner edit, since draft() looks for a QLineEdit.
        peopleNumberField(app::tr(QString::fromLatin1(label)), QString::fromLatin1(initial),
            (hours ? NumberRules::amount() : NumberRules::whole()).optional(), this, box)
            ->edit()
            ->setObjectName(QString::fromLatin1(name));
        pair->addLayout(box, 1);
    }
    col->addLayout(pair);
    peopleNumberField(app::tr(QStringLiteral("Recurrence months (blank = one-time)")), {},
        NumberRules::whole().optional(), this, col)
        ->edit()
        ->setObjectName(QStringLiteral("recurrence"));
    col->addWidget(trainingLabel(app::tr(QStringLiteral("Description")), this));
    auto* description = new QPlainTextEdit(this);
    description->setObjectName(QStringLiteral("description"));
    description->setFixedHeight(56);
    col->addWidget(description);
    auto* mandatory = new QCheckBox(app::tr(QStringLiteral("Mandatory Training")), this);
    mandatory->setObjectName(QStringLiteral("mandatory"));
    col->addWidget(mandatory);
    _saveButton = trainingActions(this, col, app::tr(QStringLiteral("Save")));
    QPointer<TrainingAddProgDialog> self(this);
    // The task returned by _save() is dropped; the save carries on by itself and reports its own
    // failures.
    connect(_saveButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_save();
    });
}

// Copies the fields as typed, without trimming or checking. Each lookup result is used directly,
// so a widget with that name and type must exist in the dialog.
TrainingProgDraft TrainingAddProgDialog::draft() const
{
    TrainingProgDraft d;
    d.name = findChild<QLineEdit*>(QStringLiteral("name"))->text();
    d.description = findChild<QPlainTextEdit*>(QStringLiteral("description"))->toPlainText();
    d.category = findChild<QComboBox*>(QStringLiteral("category"))->currentData().toString();
    d.duration = findChild<QLineEdit*>(QStringLiteral("duration"))->text();
    d.passScore = findChild<QLineEdit*>(QStringLiteral("passScore"))->text();
    d.recurrence = findChild<QLineEdit*>(QStringLiteral("recurrence"))->text();
    d.mandatory = findChild<QCheckBox*>(QStringLiteral("mandatory"))->isChecked();
    return d;
}

// The flag and the button change together: the flag stops a second _save(), and the button shows
// why.
void TrainingAddProgDialog::setSaving(bool on)
{
    _saving = on;
    trainingBusy(_saveButton, on, app::tr(QStringLiteral("Save")));
}

QCoro::Task<bool> TrainingAddProgDialog::_save()
{
    const TrainingProgDraft d = draft();
    // The number check comes last because it marks the fields it rejects; with a save running or a
    // blank name, the function leaves quietly before that. These early exits send nothing to the
    // backend.
    if (_saving || d.name.trimmed().isEmpty() || !trainingNumbersRead(this))
        co_return false;
    Json row;
    try {
        row = trainingProgramRow(d);
    } catch (const std::invalid_argument& e) {
        // The dialog stays open with its input, so the user can correct the field and save again.
        trainingRefuse(this, QString::fromUtf8(e.what()));
        co_return false;
    }
    // Held in a local, so it lives in this coroutine's frame for as long as the insert is awaited.
    // It captures the plain this and may be called just while the dialog exists.
    const std::function<void(bool)> saving = [this](bool on) { setSaving(on); };
    co_return co_await trainingInsertFromDialog(
        this, QStringLiteral("training_programs"), std::move(row), saving, _onSaved, QStringLiteral("Could not save program: "));
}

// ---- scheduling a session

TrainingAddSessionDialog::TrainingAddSessionDialog(
    QList<TrainingProg> programs, Rows branches, std::function<void()> onSaved, QWidget* parent)
    : QDialog(parent)
    , _onSaved(std::move(onSaved))
    , _date(platform::clock().nowLocal().date().addDays(1))
{
    // The date member already holds tomorrow by the platform clock at this point, so a session can
    // be scheduled without opening the picker.
    setObjectName(QStringLiteral("addSessionDialog"));
    QVBoxLayout* col = trainingDialogColumn(this, app::tr(QStringLiteral("Schedule Session")));
    col->addWidget(trainingLabel(app::tr(QStringLiteral("Program *")), this));
    auto* program = new QComboBox(this);
    program->setObjectName(QStringLiteral("program"));
    for (const TrainingProg& p : programs)
        program->addItem(p.name, p.id);
    // Nothing is preselected, so the programme has to be chosen deliberately. At index -1 the
    // current data is empty, and _save() refuses an empty programme id.
    program->setCurrentIndex(-1);
    // The width follows a fixed 20 characters instead of the longest entry, so a long programme
    // name cannot widen the dialog.
    program->setMinimumContentsLength(20);
    program->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    col->addWidget(program);
    col->addWidget(trainingLabel(app::tr(QStringLiteral("Branch (blank = all)")), this));
    auto* branch = new QComboBox(this);
    branch->setObjectName(QStringLiteral("branch"));
    // The first entry carries an empty id, which draft() turns into "no branch" and the row into
    // null. As the first item added it is also the default.
    branch->addItem(app::tr(QStringLiteral("All Branches")), QString());
    for (const Json& b : branches)
        branch->addItem(rowText(b, "name"), rowText(b, "id"));
    col->addWidget(branch);
    col->addWidget(trainingLabel(app::tr(QStringLiteral("Session Date")), this));
    _dateButton = new QPushButton(this);
    _dateButton->setObjectName(QStringLiteral("date"));
    _dateButton->setMinimumHeight(36);
    col->addWidget(_dateButton);
    // Writes the starting date on the button, so the button has to exist by now.
    setDate(_date);
    QPointer<TrainingAddSessionDialog> self(this);
    connect(_dateButton, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        // Today is asked for at each click, not once at construction, so the range stays right in
        // a dialog left open past midnight. It runs from today to 730 days ahead.
        const QDate today = platform::clock().nowLocal().date();
        const std::optional<QDate> d = platform::ui::pickDate(self, self->_date, today, today.addDays(730),
            app::tr(QStringLiteral("Session Date")), app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
        // The picker waits for the user, and the dialog can go away meanwhile, so self is tested a
        // second time. Without a chosen date the old one stays.
        if (d && self)
            self->setDate(*d);
    });
    auto* pair = new QHBoxLayout;
    for (const auto& [label, name] :
        { std::pair { "Time e.g. 10:00 AM", "time" }, std::pair { "Capacity", "capacity" } }) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        QLineEdit* e = peopleField(app::tr(QString::fromLatin1(label)), {}, this, box);
        // The name is given before the capacity edit is handed to replaceIn, and draft() and
        // trainingRefuse both rely on finding "capacity" afterwards. The time stays a plain text
        // field.
        e->setObjectName(QString::fromLatin1(name));
        // The capacity is a whole count of seats.
        if (QLatin1String(name) == QLatin1String("capacity"))
            NumberField::replaceIn(box, e, NumberRules::whole().optional());
        pair->addLayout(box, 1);
    }
    col->addLayout(pair);
    peopleField(app::tr(QStringLiteral("Trainer Name")), {}, this, col)
        ->setObjectName(QStringLiteral("trainer"));
    peopleField(app::tr(QStringLiteral("Location")), {}, this, col)
        ->setObjectName(QStringLiteral("location"));
    _saveButton = trainingActions(this, col, app::tr(QStringLiteral("Schedule")));
    connect(_saveButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_save();
    });
}

// Keeps the stored date and the button's text in step. draft() reads the member and never the
// text, so a new date should come through here.
void TrainingAddSessionDialog::setDate(const QDate& d)
{
    _date = d;
    _dateButton->setText(fmtDate(QDateTime(d, QTime(0, 0)), QStringLiteral("d MMM yyyy")));
}

TrainingSessionDraft TrainingAddSessionDialog::draft() const
{
    TrainingSessionDraft d;
    d.programId = findChild<QComboBox*>(QStringLiteral("program"))->currentData().toString();
    // "All Branches" and a missing selection both read as an empty string, and both become an
    // unset branch.
    const QString branch = findChild<QComboBox*>(QStringLiteral("branch"))->currentData().toString();
    d.branchId = branch.isEmpty() ? std::nullopt : std::optional<QString>(branch);
    d.date = _date;
    d.time = findChild<QLineEdit*>(QStringLiteral("time"))->text();
    d.capacity = findChild<QLineEdit*>(QStringLiteral("capacity"))->text();
    d.trainer = findChild<QLineEdit*>(QStringLiteral("trainer"))->text();
    d.location = findChild<QLineEdit*>(QStringLiteral("location"))->text();
    return d;
}

// The label must be the one the constructor gave the button, because trainingBusy writes it back
// when the save ends.
void TrainingAddSessionDialog::setSaving(bool on)
{
    _saving = on;
    trainingBusy(_saveButton, on, app::tr(QStringLiteral("Schedule")));
}

// Takes the same course as saving a programme, with the chosen programme as the one required
// field. The date needs no check, as it starts valid and changes just through the picker.
QCoro::Task<bool> TrainingAddSessionDialog::_save()
{
    const TrainingSessionDraft d = draft();
    if (_saving || d.programId.isEmpty() || !trainingNumbersRead(this))
        co_return false;
    Json row;
    try {
        row = trainingSessionRow(d);
    } catch (const std::invalid_argument& e) {
        trainingRefuse(this, QString::fromUtf8(e.what()));
        co_return false;
    }
    // A local for the same reason as in the programme dialog: it has to outlive the waits inside
    // the insert.
    const std::function<void(bool)> saving = [this](bool on) { setSaving(on); };
    co_return co_await trainingInsertFromDialog(
        this, QStringLiteral("training_sessions"), std::move(row), saving, _onSaved, QStringLiteral("Could not schedule session: "));
}

// ---- the session sheet

TrainingSessionSheet::TrainingSessionSheet(
    TrainingSess session, bool canManage, std::function<void()> onChanged, QWidget* parent)
    : platform::ui::DraggableSheet(parent, 0.85, 0.5, 0.95)
    , _session(std::move(session))
    , _canManage(canManage)
    , _onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("sessionSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setPanelColor(colmera::scheme().surface);
    // Drawn once before loading, so the sheet already shows the session's title, date and buttons
    // while the enrolments are on their way.
    rebuild();
    _load();
}

QLabel* TrainingSessionSheet::_badge(const QString& status, QWidget* parent)
{
    QLabel* b
        = trainingPill(trainingSessionStatusText(status), trainingSessionStatusColor(status, true), parent);
    b->setObjectName(QStringLiteral("statusBadge"));
    return b;
}

QCoro::Task<LoadOutcome> TrainingSessionSheet::_load()
{
    // Copied so that the fetch below depends on the id alone and not on the sheet, which may be
    // closed before the answer arrives.
    const QString session = _session.id;
    return readList(
        this,
        [session]() -> QCoro::Task<Json> {
            // The captured id is read while the query is built, before the first suspension.
            // Captures live in the lambda object and not in the coroutine's frame, so code added
            // after the wait must not lean on them.
            co_return co_await platform::backend::BackendClient::instance()
                .from(QStringLiteral("training_enrollments"))
                .select(QStringLiteral(
                    "id, session_id, employee_id, status, score, enrolled_at, employees(name, department)"))
                .eq(QStringLiteral("session_id"), session)
                .order(QStringLiteral("enrolled_at"))
                .limit(200)
                .execute();
        },
        QStringLiteral("Could not load enrollments: "));
}

// Replaces the whole list and does not merge, so an enrolment that has gone from the rows also
// goes from the sheet. It does not redraw anything itself.
void TrainingSessionSheet::takeRows(const Rows& rows)
{
    QList<TrainingEnroll> list;
    for (const Json& r : rows)
        list << TrainingEnroll::fromMap(r);
    _enrolments = list;
}

// Writes the outcome of one enrolment, then reloads the list so the sheet shows what the backend
// holds. The result tells whether the write went through, even if the sheet was closed meanwhile.
QCoro::Task<bool> TrainingSessionSheet::_updateStatus(QString enrolmentId, QString outcome)
{
    QPointer<TrainingSessionSheet> self(this);
    try {
        Json change;
        change["status"] = platform::toUtf8(outcome);
        // For other outcomes the key is left out altogether, so the update does not touch a
        // completion time already stored.
        if (trainingOutcomeStampsCompletion(outcome))
            change["completed_at"] = platform::toUtf8(trainingLocalNowIso());
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("training_enrollments"))
            .update(std::move(change))
            .eq(QStringLiteral("id"), enrolmentId)
            .execute();
        // The write has succeeded, so this is a success even without a sheet to refresh.
        if (!self)
            co_return true;
        co_await self->_load();
        // The reload was another wait, so the sheet has to be tested again before its callback is
        // used.
        if (self && self->_onChanged)
            self->_onChanged();
        co_return true;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self)
            trainingFailure(self, QStringLiteral("Could not update: "), failure);
        co_return false;
    }
}

// Moves the session itself to a new status and closes the sheet when that worked. On failure the
// sheet stays open and shows the reason.
QCoro::Task<bool> TrainingSessionSheet::_updateSessionStatus(QString status)
{
    QPointer<TrainingSessionSheet> self(this);
    try {
        Json change;
        change["status"] = platform::toUtf8(status);
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("training_sessions"))
            .update(std::move(change))
            .eq(QStringLiteral("id"), _session.id)
            .execute();
        if (!self)
            co_return true;
        // The owner is told before close(), since closing leads to the sheet's deletion and takes
        // the callback with it.
        if (self->_onChanged)
            self->_onChanged();
        self->close();
        co_return true;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self)
            trainingFailure(self, QStringLiteral("Could not update session: "), failure);
        co_return false;
    }
}

// The people already enrolled are collected at the moment of opening, and the dialog leaves them
// out of its offer. It works on this copy, so later changes in the sheet do not reach it.
TrainingEnrollDialog* TrainingSessionSheet::_addPeople()
{
    QSet<QString> ids;
    for (const TrainingEnroll& e : _enrolments)
        ids.insert(e.employeeId);
    QPointer<TrainingSessionSheet> self(this);
    // The sheet is the dialog's parent for two reasons: the dialog is destroyed with it, and the
    // dialog shows its messages there once it has closed itself.
    auto* dialog = new TrainingEnrollDialog(
        _session, ids,
        [self] {
            if (self)
                self->_load();
        },
        this);
    // open() returns at once and does not wait for an answer, so the result comes back through the
    // callback. The returned pointer is good just until the dialog closes.
    dialog->open();
    return dialog;
}

// Builds a complete new tree from the session and the enrolments and swaps it in at the end, so
// the old content stays in place until the new one is ready.
void TrainingSessionSheet::rebuild()
{
    const colmera::Scheme& s = colmera::scheme();
    QPointer<TrainingSessionSheet> self(this);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 8, 20, 16);
    col->setSpacing(8);
    auto* head = new QHBoxLayout;
    auto* title = peopleText(_session.programName, 20, QFont::Bold, s.ink, content);
    title->setWrap(true);
    head->addWidget(title, 1);
    head->addWidget(_badge(_session.status, content), 0, Qt::AlignTop);
    col->addLayout(head);
    col->addWidget(
        peopleText(fmtDate(QDateTime(_session.sessionDate, QTime(0, 0)), QStringLiteral("EEEE, d MMMM yyyy")),
            13, QFont::Normal, s.secondaryText, content));
    // Branch and trainer are both optional. The present parts are joined with a dot, and with
    // neither the line is left out.
    QStringList where;
    if (_session.branchName)
        where << *_session.branchName;
    if (_session.trainerName)
        where << (appIsArabic() ? app::tr(QStringLiteral("Trainer")) + QStringLiteral(": ") : QStringLiteral("Trainer: "))
                + *_session.trainerName;
    if (!where.isEmpty())
        col->addWidget(
            peopleText(where.join(QStringLiteral(" · ")), 12, QFont::Normal, s.mutedText, content));
    // A session moves one step at a time: "scheduled" offers a start that leads to "in_progress",
    // and "in_progress" offers completion that leads to "completed". In other states, or without
    // the right to manage, there is no button.
    if (_canManage
        && (_session.status == QLatin1String("scheduled")
            || _session.status == QLatin1String("in_progress"))) {
        const bool start = _session.status == QLatin1String("scheduled");
        QPushButton* b = scheduleAccentButton(
            app::tr(start ? QStringLiteral("Start Session") : QStringLiteral("Mark Completed")), content,
            start ? colmera::trainingUnderway.current() : colmera::trainingDone.current());
        b->setObjectName(start ? QStringLiteral("startSession") : QStringLiteral("completeSession"));
        b->setIcon(platform::ui::glyphIcon(
            start ? platform::ui::Glyph::Play : platform::ui::Glyph::Check, Qt::white, 18));
        b->setMinimumHeight(42);
        b->setLayoutDirection(Qt::LeftToRight); // icon beside the text in Arabic too
        const QString next = start ? QStringLiteral("in_progress") : QStringLiteral("completed");
        // The new content is the connection's context, so the connection disappears with this tree
        // at the next rebuild.
        connect(b, &QPushButton::clicked, content, [self, next] {
            if (self)
                self->_updateSessionStatus(next);
        });
        col->addWidget(b);
    }
    auto* bar = new QHBoxLayout;
    auto* count = peopleText(
        fmtCount(_enrolments.size(), QStringLiteral("Enrolled")), 14, QFont::Bold, s.ink, content);
    count->setObjectName(QStringLiteral("enrolledCount"));
    bar->addWidget(count, 1, Qt::AlignVCenter);
    if (_canManage) {
        auto* enroll
            = new QPushButton(shellIconPixmap(QStringLiteral("person_add"), scheduleInk(colmera::accent), 18),
                app::tr(QStringLiteral("Enroll")), content);
        enroll->setObjectName(QStringLiteral("enroll"));
        enroll->setFlat(true);
        enroll->setCursor(Qt::PointingHandCursor);
        hrTextButtonLook(enroll, scheduleInk(colmera::accent));
        connect(enroll, &QPushButton::clicked, content, [self] {
            if (self)
                self->_addPeople();
        });
        bar->addWidget(enroll, 0, Qt::AlignVCenter);
    }
    col->addLayout(bar);
    if (_loading) {
        col->addWidget(new LoadingWidget({}, content), 1);
    } else if (_enrolments.isEmpty()) {
        col->addWidget(trainingEmptyState(
                           QStringLiteral("people"), app::tr(QStringLiteral("No enrollments — tap Enroll")), content),
            1);
    } else {
        auto* host = new QWidget;
        auto* list = new QVBoxLayout(host);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(4);
        for (const TrainingEnroll& e : _enrolments) {
            auto* row = new QWidget(host);
            row->setObjectName(QStringLiteral("enrolmentRow"));
            auto* r = new QHBoxLayout(row);
            r->setContentsMargins(4, 4, 4, 4);
            r->setSpacing(10);
            // The first character of the name serves as the picture, and an employee without a
            // name gets a question mark.
            auto* avatar = new QLabel(e.name.isEmpty() ? QStringLiteral("?") : e.name.left(1), row);
            avatar->setTextFormat(Qt::PlainText);
            avatar->setFixedSize(34, 34);
            avatar->setAlignment(Qt::AlignCenter);
            hrInitialLook(avatar, s.accentTint, scheduleInk(colmera::accent), 17);
            r->addWidget(avatar);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(1);
            texts->addWidget(peopleText(e.name, 14, QFont::DemiBold, s.ink, row));
            if (e.department)
                texts->addWidget(peopleText(app::tr(*e.department), 11, QFont::Normal, s.mutedText, row));
            r->addLayout(texts, 1);
            const QColor c = scheduleInk(trainingOutcomeColor(e.status));
            if (_canManage) {
                auto* outcome = new QComboBox(row);
                outcome->setObjectName(QStringLiteral("outcome"));
                for (const QString& o : trainingOutcomes()) {
                    // The translated text is for display, while the raw outcome travels as item
                    // data and is what _updateStatus sends.
                    outcome->addItem(trainingOutcomeText(o), o);
                    outcome->setItemData(
                        outcome->count() - 1, scheduleInk(trainingOutcomeColor(o)), Qt::ForegroundRole);
                }
                // A status outside the list gives -1, which leaves the box without a selection
                // instead of showing a wrong outcome.
                outcome->setCurrentIndex(trainingOutcomes().indexOf(e.status));
                setKindInkStyle(outcome, c, QStringLiteral("font-weight:600;"));
                // Copied into the handler because a reload replaces the list that e refers to,
                // while the row can still be clicked.
                const QString id = e.id;
                connect(outcome, &QComboBox::activated, row, [self, id, outcome](int i) {
                    if (self)
                        self->_updateStatus(id, outcome->itemData(i).toString());
                });
                r->addWidget(outcome);
            } else {
                auto* t = peopleText(trainingOutcomeText(e.status), 12, QFont::DemiBold, c, row);
                t->setObjectName(QStringLiteral("outcomeText"));
                r->addWidget(t);
            }
            list->addWidget(row);
        }
        list->addStretch();
        QScrollArea* scroll = platform::ui::clearScrollArea(content);
        scroll->setWidget(host);
        // Has to follow setWidget(), which switches the automatic background on; set earlier, it
        // would be undone and the list would cover the sheet's own colour.
        host->setAutoFillBackground(false);
        col->addWidget(scroll, 1);
    }
    // The old tree is fetched before the swap, as content() gives the new one afterwards. It is
    // deleted later and not on the spot, so a handler still running in one of its widgets can
    // finish.
    QWidget* old = this->content();
    setContent(content);
    if (old && old != content)
        old->deleteLater();
}

// ---- enrolling

TrainingEnrollDialog::TrainingEnrollDialog(
    TrainingSess session, QSet<QString> enrolled, std::function<void()> onDone, QWidget* parent)
    : QDialog(parent)
    , _session(std::move(session))
    , _enrolled(std::move(enrolled))
    , _onDone(std::move(onDone))
{
    // The order of the constructor matters: refreshCounts() writes to the count label and the
    // button, and rebuildList() fills the list column, so all of these are made first. Loading
    // starts last.
    setObjectName(QStringLiteral("enrollDialog"));
    QVBoxLayout* col = trainingDialogColumn(this, app::tr(QStringLiteral("Enroll Employees")));
    auto* search = new QLineEdit(this);
    search->setObjectName(QStringLiteral("search"));
    search->setPlaceholderText(app::tr(QStringLiteral("Search...")));
    search->addAction(QIcon(shellIconPixmap(QStringLiteral("search"), colmera::scheme().mutedText, 16)),
        QLineEdit::LeadingPosition);
    col->addWidget(search);
    QPointer<TrainingEnrollDialog> self(this);
    connect(search, &QLineEdit::textChanged, this, [self](const QString& t) {
        if (self)
            self->setSearch(t);
    });
    auto* host = new QWidget;
    _list = new QVBoxLayout(host);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(0);
    QScrollArea* scroll = platform::ui::clearScrollArea(this);
    scroll->setWidget(host);
    scroll->setMinimumHeight(300);
    col->addWidget(scroll, 1);
    _count = new QLabel(this);
    _count->setObjectName(QStringLiteral("selectedCount"));
    _count->setTextFormat(Qt::PlainText);
    col->addWidget(_count);
    // No text is given because refreshCounts() writes it together with the number selected.
    _enrollButton = trainingActions(this, col, QString());
    connect(_enrollButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_save();
    });
    refreshCounts();
    rebuildList();
    _load();
}

// Holds a text when the latest save enrolled people but could not send the invitation. Otherwise
// it is empty, also while a save is still running.
QString TrainingEnrollDialog::lastSmsNote()
{
    return trainingSmsNote;
}

// Matches any part of the name, ignoring case, and an empty search keeps everybody. The department
// appears in the label but is not searched.
Rows TrainingEnrollDialog::shown() const
{
    Rows out;
    const QString needle = _search.toLower();
    for (const Json& e : _offered)
        if (needle.isEmpty() || rowText(e, "name").toLower().contains(needle))
            out.push_back(e);
    return out;
}

void TrainingEnrollDialog::toggle(const QString& employeeId)
{
    // removeOne() tells whether the id was there, so one call both tests and removes. An id is
    // appended just when it was absent, which keeps the selection free of duplicates. The list is
    // not rebuilt, so the box being clicked survives.
    if (!_selected.removeOne(employeeId))
        _selected << employeeId;
    refreshCounts();
}

// Changes just what is shown. Someone ticked and then filtered out stays selected, still counts
// and is enrolled on saving.
void TrainingEnrollDialog::setSearch(const QString& text)
{
    _search = text;
    rebuildList();
}

void TrainingEnrollDialog::refreshCounts()
{
    _count->setText(fmtCount(_selected.size(), QStringLiteral("selected")));
    // During a save the button holds the spinner in place of its text, so the text must be left
    // alone. With three people ticked it otherwise reads "Enroll 3".
    if (!_saving)
        _enrollButton->setText(appIsArabic() ? app::tr(QStringLiteral("Enroll")) + QLatin1Char(' ') + ltrIsolated(QString::number(_selected.size()))
                                             : QStringLiteral("Enroll ") + QString::number(_selected.size()));
    _enrollButton->setEnabled(!_saving && !_selected.isEmpty());
}

// Makes new boxes for the people who match the search; the ticks come back from _selected, which
// outlives the boxes.
void TrainingEnrollDialog::rebuildList()
{
    scheduleClear(_list);
    if (_loading) {
        _list->addWidget(new LoadingWidget({}, nullptr));
        return;
    }
    QPointer<TrainingEnrollDialog> self(this);
    for (const Json& e : shown()) {
        const QString id = rowText(e, "id");
        QString label = rowText(e, "name");
        if (const QString dept = rowText(e, "department"); !dept.isEmpty())
            label += QLatin1Char('\n') + app::tr(dept);
        auto* box = new QCheckBox(label);
        box->setObjectName(QStringLiteral("employee_") + id);
        // Set before the signal is connected. The other way round, restoring a tick after a search
        // would fire toggled, and toggle() would remove the person from the selection.
        box->setChecked(_selected.contains(id));
        connect(box, &QCheckBox::toggled, this, [self, id] {
            if (self)
                self->toggle(id);
        });
        _list->addWidget(box);
    }
    _list->addStretch();
}

// Offers active employees, at most 500 by name, minus those the sheet passed in as enrolled. It
// ends with loaded() after success and failure alike, unless the dialog has gone.
QCoro::Task<> TrainingEnrollDialog::_load()
{
    QPointer<TrainingEnrollDialog> self(this);
    try {
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("employees"))
                              .select(QStringLiteral("id, name, department"))
                              .eq(QStringLiteral("is_active"), true)
                              .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                              .limit(500)
                              .execute();
        if (!self)
            co_return;
        Rows offered;
        for (const Json& r : rowsOf(rows))
            if (!self->_enrolled.contains(rowText(r, "id")))
                offered.push_back(r);
        self->_offered = std::move(offered);
        // Cleared before the list is rebuilt, since rebuildList() shows the loading widget for as
        // long as the flag is set.
        self->_loading = false;
        self->rebuildList();
        emit self->loaded();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self)
            co_return;
        self->_loading = false;
        self->rebuildList();
        trainingFailure(self, QStringLiteral("Could not load employees: "), failure);
        emit self->loaded();
    }
}

// Takes its arguments by value and reads no member of the dialog, because the save goes on to
// invite people after the dialog has closed. Failures leave as exceptions for _save() to report.
QCoro::Task<> TrainingEnrollDialog::_invite(TrainingSess session, QStringList ids)
{
    const Json rows = co_await platform::backend::BackendClient::instance()
                          .from(QStringLiteral("employees"))
                          .select(QStringLiteral("phone"))
                          .in(QStringLiteral("id"), ids)
                          .whereNot(platform::backend::Condition::is(
                              QStringLiteral("phone"), platform::backend::IsValue::Null))
                          .limit(200)
                          .execute();
    const QStringList phones = trainingInvitationPhones(rowsOf(rows));
    // With nobody to text there is nothing to send; this is a normal end and not a failure, so no
    // note is made.
    if (phones.isEmpty())
        co_return;
    Json list = Json::array();
    for (const QString& p : phones)
        list.push_back(platform::toUtf8(p));
    const QString message = trainingInvitationText(
        session.programName, session.sessionDate, session.sessionTime, session.location);
    Json body;
    body["phones"] = std::move(list);
    body["message"] = platform::toUtf8(message);
    body["lang"] = "en";
    body["reason"] = "training";
    const Json answer = co_await platform::backend::BackendClient::instance().invoke(
        QStringLiteral("notify-sms"), std::move(body));
    // An answer that names an error did not send either.
    if (answer.is_object() && answer.contains("error") && !answer["error"].is_null())
        throw std::runtime_error(rowText(answer, "error").toStdString());
}

// Works in two stages with different weight. If the enrolments cannot be inserted, the save fails
// and the dialog stays open with its selection. If just the invitation fails, the user is told,
// but the result is still true.
QCoro::Task<bool> TrainingEnrollDialog::_save()
{
    if (_saving || _selected.isEmpty())
        co_return false;
    QPointer<TrainingEnrollDialog> self(this);
    // The parent outlives the dialog in the usual case and serves as the place for messages once
    // the dialog has gone.
    QPointer<QWidget> anchor(parentWidget());
    // Copied, so ticking or unticking during the save cannot make the invited people differ from
    // the enrolled ones.
    const QStringList ids = _selected;
    // Copies, so the save ends the same way when the dialog is closed while it runs.
    const TrainingSess session = _session;
    const std::function<void()> onDone = _onDone;
    _saving = true;
    trainingBusy(_enrollButton, true, QString());
    trainingSmsNote.clear();
    try {
        // The rows go out in a single insert, one for each person, in the order they were ticked.
        Json rows = Json::array();
        for (const QString& id : ids)
            rows.push_back(Json { { "session_id", platform::toUtf8(session.id) },
                { "employee_id", platform::toUtf8(id) }, { "status", "enrolled" } });
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("training_enrollments"))
            .insert(std::move(rows))
            .execute();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The user closed the dialog during the insert, so the failure is shown on the parent
        // instead.
        if (!self) {
            if (anchor)
                platform::ui::showSnackBar(anchor,
                    failureLine(QStringLiteral("Could not enroll: "), failureOwnText(failure)), colmera::danger);
            co_return false;
        }
        // The flag comes first, because refreshCounts() writes the text and enables the button
        // just when no save is running. trainingBusy hides the spinner with an empty label, and
        // refreshCounts() then restores the count.
        self->_saving = false;
        trainingBusy(self->_enrollButton, false, QString());
        self->refreshCounts();
        trainingFailure(self, QStringLiteral("Could not enroll: "), failure);
        co_return false;
    }
    // The enrolments stand, and the invitation goes out even when the dialog was closed
    // meanwhile; a failed one is said.
    const bool closed = !self;
    QString smsFailure;
    try {
        co_await _invite(session, ids);
    } catch (...) {
        smsFailure = failureOwnText(std::current_exception());
    }
    // The note is stored before the anchor is tested, so it can be read even when there is no
    // widget left to show it on.
    if (!smsFailure.isEmpty()) {
        trainingSmsNote
            = app::tr(QStringLiteral("Enrolled — the invitation SMS was not sent: ")) + smsFailure;
        if (anchor)
            platform::ui::showSnackBar(anchor, trainingSmsNote, colmera::warning);
    } else if ((closed || !self) && anchor) {
        // Nothing on screen shows the outcome of a save whose dialog has gone.
        platform::ui::showSnackBar(anchor, app::tr(QStringLiteral("Enrolment saved")),
            colmera::success);
    }
    // Runs from the copy, so the sheet reloads even if the dialog has closed. It comes before
    // accept(), which closes the dialog and leads to its deletion.
    if (onDone)
        onDone();
    if (self)
        self->accept();
    co_return true;
}

} // namespace app
