/*
 * Shows a tenant's maintenance schedules as cards and lets the user add, edit, delete and complete
 * them or raise a work order from one. _load fetches schedules, equipment and branches into
 * fields, and rebuild draws the whole page from those fields. A card's buttons carry a copy of its
 * row into a coroutine that writes to the backend; after a successful save, delete or completion
 * the lists are loaded again. _generation drops answers of outdated loads, and _busy keeps saving,
 * completing and work order creation from overlapping. Since the screen can be destroyed during a
 * co_await, the coroutines test a QPointer before touching it again.
 */
#include "app/screens/operations/preventive_maintenance_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/operations/equipment_screen.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/widgets/app_card.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace app {

QUILLORA_REGISTER_SCREEN(PreventiveMaintenanceScreen)

namespace pmdb = platform::backend;

namespace {

pmdb::BackendClient& pmDb()
{
    return pmdb::BackendClient::instance();
}

// No due date gives the muted colour. Otherwise -1 day is danger, 0 to 7 days is warning and 8
// days is success. preventiveCounts uses the same 7 day limit for its tiles, so change both
// together.
QColor pmDueColor(const Json& row, const QDate& today)
{
    if (rowText(row, "next_due").isEmpty())
        return colmera::mutedText;
    const int d = equipmentDaysUntil(rowText(row, "next_due"), today);
    return d < 0 ? colmera::danger : d <= 7 ? colmera::warning : colmera::success;
}

// The first text of a pair is stored in the row and the second is the label to translate, so a
// stored "high" is shown as "Urgent". Changing a first text would cut the link to rows already
// saved.
const QList<QPair<QString, QString>>& pmPriorities()
{
    static const QList<QPair<QString, QString>> p { { QStringLiteral("low"), QStringLiteral("Low") },
        { QStringLiteral("normal"), QStringLiteral("Normal") },
        { QStringLiteral("high"), QStringLiteral("Urgent") },
        { QStringLiteral("critical"), QStringLiteral("Critical") } };
    return p;
}

} // namespace

// Only an explicit boolean false pauses a schedule. A missing, null or non-boolean is_active
// counts as active.
bool preventiveIsActive(const Json& row)
{
    const Json& a = rowField(row, "is_active");
    return !(a.is_boolean() && !a.get<bool>());
}

// Paused rows are left out of all three counts. Overdue and due soon are parts of active: active
// rows with -3, 0, 7 and 8 days left give active 4, overdue 1 and dueSoon 2.
PreventiveCounts preventiveCounts(const Rows& schedules, const QDate& today)
{
    PreventiveCounts c;
    for (const Json& r : schedules) {
        if (!preventiveIsActive(r))
            continue;
        ++c.active;
        if (rowText(r, "next_due").isEmpty())
            continue;
        const int d = equipmentDaysUntil(rowText(r, "next_due"), today);
        // A date that yields no day count adds to active only; the marker value must not reach the
        // comparisons below.
        if (d == kEquipmentNoDue)
            continue;
        if (d < 0)
            ++c.overdue;
        else if (d <= 7)
            ++c.dueSoon;
    }
    return c;
}

// Accepts entries that are objects with a "text" field as well as bare values, and keeps their
// order. Anything but an array gives no steps. The "done" flags are dropped here, and
// preventiveRecord writes them back as false.
QStringList preventiveStepsOf(const Json& checklist)
{
    QStringList steps;
    if (!checklist.is_array())
        return steps;
    for (const Json& e : checklist)
        steps << (e.is_object() ? rowText(e, "text") : toText(e));
    return steps;
}

// Builds the row for both insert and update. The name and the two long texts are trimmed, and an
// empty equipment or branch id becomes JSON null, meaning no link, where an empty string would be
// stored as an id. The frequency must already have been checked by the caller.
Json preventiveRecord(const QString& taskName, const QString& description, const QString& safety,
    const QString& equipmentId, const QString& branchId, int frequency, const QString& priority,
    bool requirePhotos, bool active, const QStringList& steps, bool isNew, const QDate& today)
{
    Json checklist = Json::array();
    for (const QString& s : steps)
        checklist.push_back(Json { { "text", s.toStdString() }, { "done", false } });
    Json r { { "tenant_id", AppState::tenantId().toStdString() },
        { "task_name", taskName.trimmed().toStdString() },
        { "description", description.trimmed().toStdString() },
        { "safety_instructions", safety.trimmed().toStdString() },
        { "equipment_id", equipmentId.isEmpty() ? Json(nullptr) : Json(equipmentId.toStdString()) },
        { "branch_id", branchId.isEmpty() ? Json(nullptr) : Json(branchId.toStdString()) },
        { "frequency_days", frequency }, { "priority", priority.toStdString() },
        { "require_photos", requirePhotos }, { "is_active", active }, { "checklist", checklist } };
    // Only a new schedule gets its first due date here. An edit leaves next_due out of the record,
    // so the update keeps the stored date: changing 30 days to 60 has no effect on the current due
    // date and counts from the next _markDone.
    if (isNew && frequency > 0)
        r["next_due"] = equipmentNextDate(today, frequency).toStdString();
    return r;
}

// Copies branch, equipment and checklist from the schedule as they stand, and keeps the schedule's
// id and due date so the order can be traced to the occurrence it was raised for. The schedule
// itself is not changed. An empty priority becomes "normal", and an unknown user id or email is
// stored as null.
Json preventiveWorkOrder(const Json& schedule, const QString& userId, const QString& userEmail)
{
    const QString priority = rowText(schedule, "priority");
    return Json { { "tenant_id", AppState::tenantId().toStdString() },
        { "branch_id", rowField(schedule, "branch_id") }, { "equipment_id", rowField(schedule, "equipment_id") },
        { "category", "Preventive" },
        { "priority", priority.isEmpty() ? std::string("normal") : priority.toStdString() },
        { "status", "open" }, { "pm_schedule_id", rowField(schedule, "id") },
        { "pm_due_date", rowField(schedule, "next_due") }, { "checklist", rowField(schedule, "checklist") },
        { "description_ar", ("PM: " + rowText(schedule, "task_name")).toStdString() },
        { "reported_by", userId.isEmpty() ? Json(nullptr) : Json(userId.toStdString()) },
        { "reported_by_email", userEmail.isEmpty() ? Json(nullptr) : Json(userEmail.toStdString()) } };
}

PreventiveMaintenanceScreen::PreventiveMaintenanceScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PreventiveMaintenanceScreen"));
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // The button has to exist before the first rebuild, which raises it above the page.
    _fab = taskFab(this, app::tr(QStringLiteral("New PM Task")));
    _fab->setObjectName(QStringLiteral("newTask"));
    QPointer<PreventiveMaintenanceScreen> self(this);
    // A null Json is not an object, and that is how _editSchedule and _save recognise a new
    // schedule.
    connect(_fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_editSchedule(Json());
    });
    rebuild();
    _load();
}

void PreventiveMaintenanceScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // rebuild does not put the button into the column layout, so its position has to be set again
    // whenever the screen changes size.
    taskPlaceFab(this, _fab);
}

// Draws the loading state, runs three queries and stores their results together. An error in one
// of them leads to the catch block, and the lists from the previous load stay as they were.
QCoro::Task<> PreventiveMaintenanceScreen::_load()
{
    QPointer<PreventiveMaintenanceScreen> self(this);
    // Marks this run as the newest. If load 1 is still waiting when load 2 starts, _generation is
    // 2, so the late answer of load 1 fails the comparison and is thrown away.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        const QString tenant = AppState::tenantId();
        auto schedulesTask
            = pmDb()
                  .from(QStringLiteral("preventive_schedules"))
                  .select(QStringLiteral("id, task_name, description, equipment_id, branch_id, "
                                         "frequency_days, last_done, next_due, priority, "
                                         "require_photos, safety_instructions, checklist, "
                                         "is_active, equipment(name), branches(name)"))
                  .eq(QStringLiteral("tenant_id"), tenant)
                  .order(QStringLiteral("next_due"), pmdb::SortOrder::Ascending)
                  .limit(500)
                  .execute();
        auto equipmentTask = pmDb()
                                 .from(QStringLiteral("equipment"))
                                 .select(QStringLiteral("id, name, branch_id"))
                                 .eq(QStringLiteral("tenant_id"), tenant)
                                 .order(QStringLiteral("name"), pmdb::SortOrder::Descending)
                                 .limit(500)
                                 .execute();
        auto branchesTask = RefData::branches();
        // The three requests are set up before the first wait, so they need not be started one
        // after the other. Nothing is written to the fields until the last answer is in.
        const Json schedules = co_await std::move(schedulesTask);
        const Json equipment = co_await std::move(equipmentTask);
        const Rows branches = co_await std::move(branchesTask);
        // The self test must come first, as reading _generation of a destroyed screen would be
        // invalid. An outdated run also leaves _loading alone, because the newer run will settle
        // it.
        if (!self || generation != self->_generation)
            co_return;
        self->_schedules = rowsOf(schedules);
        self->_equipment = rowsOf(equipment);
        self->_branches = branches;
        settleLoad(self.data(), self->_loading, &PreventiveMaintenanceScreen::rebuild);
    } catch (...) {
        // The exception is turned into text first; then the same two tests as in the success path
        // keep an outdated failure from replacing the newer run's result.
        const QString why = failureOwnText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &PreventiveMaintenanceScreen::rebuild,
            failureLine(QStringLiteral("Could not load"), why));
    }
}

// Throws away the column's content and draws it anew from _loading and _schedules, so a change to
// those fields shows only after another call. While loading, just the top bar and the placeholder
// are made.
void PreventiveMaintenanceScreen::rebuild()
{
    taskClearColumn(_col);
    _col->addWidget(new AppTopBar(QStringLiteral("Preventive Maintenance"),
        QStringLiteral("Scheduled tasks & checklists"), nullptr, this));
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        _fab->raise();
        return;
    }
    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 90, 10, &c);
    _col->addWidget(scroll, 1);
    const PreventiveCounts counts = preventiveCounts(_schedules, equipmentLocalToday());
    auto* stats = new QHBoxLayout;
    stats->setSpacing(8);
    stats->addWidget(equipmentStatTile(
        QString::number(counts.overdue), app::tr(QStringLiteral("Overdue")), colmera::danger, this));
    stats->addWidget(equipmentStatTile(
        QString::number(counts.dueSoon), app::tr(QStringLiteral("Due 7 days")), colmera::warning, this));
    stats->addWidget(equipmentStatTile(
        QString::number(counts.active), app::tr(QStringLiteral("Active")), colmera::success, this));
    c->addLayout(stats);
    // With no schedules the tiles above show zeros, and this hint with its button takes the place
    // of the cards. The button opens the same empty form as the floating one.
    if (_schedules.empty()) {
        c->addWidget(taskCentredText(app::tr(QStringLiteral("No PM tasks yet")), this));
        auto* first = equipmentSmallButton(app::tr(QStringLiteral("Add first task")), colmera::scheme().green, this);
        first->setObjectName(QStringLiteral("addFirst"));
        QPointer<PreventiveMaintenanceScreen> self(this);
        connect(first, &QPushButton::clicked, this, [self] {
            if (self)
                self->_editSchedule(Json());
        });
        c->addWidget(first, 0, Qt::AlignHCenter);
    }
    // The cards come from a callback instead of a loop here, so _card must depend on nothing but
    // the row it gets and the screen.
    feedRowsAsSeen(scroll, c, _schedules, [this](const Json& r) { return _card(r); });
    c->addStretch(1);
    // Widgets added after the button lie above it in the stacking order, so it has to be raised
    // after each redraw or the new page would cover it.
    _fab->raise();
}

// Builds one card from a row. Its handlers keep their own copy of the row, since a later _load
// replaces _schedules; they therefore act on the values the card was showing.
QWidget* PreventiveMaintenanceScreen::_card(const Json& row)
{
    const QDate today = equipmentLocalToday();
    const bool active = preventiveIsActive(row);
    const QColor due = pmDueColor(row, today);
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("scheduleCard"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto* stripe = new QFrame(w);
    stripe->setFixedWidth(4);
    // A paused schedule gets the muted stripe even when its date has passed, in line with
    // preventiveCounts, which leaves paused rows out of overdue.
    paintRoundedFill(stripe, (active ? due : colmera::mutedText).name(), 2);
    h->addWidget(stripe);
    auto* v = new QVBoxLayout;
    v->setSpacing(4);
    v->addWidget(equipmentText(rowText(row, "task_name"), 14, true, colmera::scheme().ink, w));
    const QString asset = rowText(rowField(row, "equipment"), "name");
    auto* sub = new QHBoxLayout;
    // A Latin asset name inside an Arabic line is its own direction isolate.
    const QString shownAsset = asset.isEmpty() ? app::tr(QStringLiteral("General"))
        : appIsArabic()                        ? QChar(0x2068) + asset + QChar(0x2069)
                                               : asset;
    sub->addWidget(equipmentText(shownAsset
                           + QStringLiteral(" · ") + app::tr(QStringLiteral("every")) + QLatin1Char(' ')
                           + rowText(row, "frequency_days") + QLatin1Char(' ') + app::tr(QStringLiteral("days")),
                       12, false, colmera::scheme().mutedText, w),
        1);
    // "Paused" takes precedence over the due label. An active row without a due date gets neither
    // pill.
    if (!active)
        sub->addWidget(equipmentPill(app::tr(QStringLiteral("Paused")), colmera::mutedText, w));
    else if (!rowText(row, "next_due").isEmpty())
        sub->addWidget(
            equipmentPill(equipmentDueLabel(equipmentDaysUntil(rowText(row, "next_due"), today)), due, w));
    v->addLayout(sub);
    const QStringList steps = preventiveStepsOf(rowField(row, "checklist"));
    if (!steps.isEmpty())
        v->addWidget(equipmentText(QStringLiteral("\u2611 ") + fmtCount(steps.size(), QStringLiteral("checklist items")),
            12, false, colmera::scheme().secondaryText, w));
    auto* buttons = new QHBoxLayout;
    QPointer<PreventiveMaintenanceScreen> self(this);
    auto* done = equipmentSmallButton(app::tr(QStringLiteral("Mark done")), colmera::success, w);
    done->setObjectName(QStringLiteral("markDone"));
    auto* wo = equipmentSmallButton(app::tr(QStringLiteral("Create work order")), colmera::scheme().green, w);
    wo->setObjectName(QStringLiteral("createWorkOrder"));
    auto* edit = equipmentSmallButton(app::tr(QStringLiteral("Edit")), colmera::scheme().green, w);
    edit->setObjectName(QStringLiteral("editSchedule"));
    auto* del = equipmentSmallButton(QStringLiteral("\u2715"), colmera::danger, w);
    del->setObjectName(QStringLiteral("deleteSchedule"));
    connect(done, &QPushButton::clicked, this, [self, row] {
        if (self)
            self->_markDone(row);
    });
    connect(wo, &QPushButton::clicked, this, [self, row] {
        if (self)
            self->_generateWorkOrder(row);
    });
    connect(edit, &QPushButton::clicked, this, [self, row] {
        if (self)
            self->_editSchedule(row);
    });
    // The cross only opens a confirmation sheet; the row is deleted from that sheet's Delete
    // button alone.
    connect(del, &QPushButton::clicked, this, [self, row] {
        if (!self)
            return;
        QVBoxLayout* col = nullptr;
        auto* sheet = taskSheet(
            self, QStringLiteral("deleteSheet"), app::tr(QStringLiteral("Delete PM task?")), &col);
        col->addWidget(equipmentText(rowText(row, "task_name"), 13, false, colmera::ink, sheet));
        auto* line = new QHBoxLayout;
        auto* cancel = equipmentSmallButton(app::tr(QStringLiteral("Cancel")), colmera::mutedText, sheet);
        auto* remove = equipmentSmallButton(app::tr(QStringLiteral("Delete")), colmera::danger, sheet);
        remove->setObjectName(QStringLiteral("confirmDelete"));
        line->addWidget(cancel);
        line->addWidget(remove);
        col->addLayout(line);
        // A QPointer becomes null when the sheet is destroyed, so a click that arrives late does
        // not reach a dead sheet.
        QPointer<platform::ui::BottomSheet> guard(sheet);
        connect(cancel, &QPushButton::clicked, sheet, [guard] {
            if (guard)
                guard->finishWith({});
        });
        // The sheet is finished before the delete starts, so the result is reported on the screen:
        // a reloaded list or an error snack bar.
        connect(remove, &QPushButton::clicked, sheet, [self, guard, row] {
            if (guard)
                guard->finishWith(QStringLiteral("delete"));
            if (self)
                self->_deleteRow(row);
        });
        sheet->open();
    });
    buttons->addWidget(done);
    buttons->addWidget(wo);
    buttons->addWidget(edit);
    buttons->addWidget(del);
    buttons->addStretch(1);
    v->addLayout(buttons);
    h->addLayout(v, 1);
    AppCard::Options o;
    o.padding = QMargins(8, 10, 12, 10);
    return new AppCard(w, o);
}

// Opens the form for a new schedule when row is not an object, otherwise for editing that row. The
// widgets hold the values until Save, which gathers them into one Json for _save. Closing the
// sheet without saving writes nothing.
QWidget* PreventiveMaintenanceScreen::_editSchedule(const Json& row)
{
    const bool isNew = !row.is_object();
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(this, QStringLiteral("scheduleSheet"),
        app::tr(isNew ? QStringLiteral("New PM Task") : QStringLiteral("Edit PM Task")), &col);
    auto* name = taskField(
        col, app::tr(QStringLiteral("Task name")), QStringLiteral("taskName"), rowText(row, "task_name"), false);
    auto* equipment = equipmentCombo(QStringLiteral("equipmentBox"), sheet);
    equipment->addItem(app::tr(QStringLiteral("General / no specific asset")), QString());
    for (const Json& e : _equipment)
        equipment->addItem(rowText(e, "name"), rowText(e, "id"));
    // findData gives -1 when there is no match, and max turns that into 0, the "General" entry
    // with an empty id. The branch box falls back to "All" in the same way.
    equipment->setCurrentIndex(std::max(0, equipment->findData(rowText(row, "equipment_id"))));
    col->addWidget(equipmentText(app::tr(QStringLiteral("Equipment")), 11, false, colmera::mutedText, sheet));
    col->addWidget(equipment);
    auto* branch = equipmentCombo(QStringLiteral("branchBox"), sheet);
    branch->addItem(app::tr(QStringLiteral("All")), QString());
    for (const Json& b : _branches)
        branch->addItem(rowText(b, "name"), rowText(b, "id"));
    branch->setCurrentIndex(std::max(0, branch->findData(rowText(row, "branch_id"))));
    col->addWidget(equipmentText(app::tr(QStringLiteral("Branch")), 11, false, colmera::mutedText, sheet));
    col->addWidget(branch);
    // A copy of the list, because a reload can replace _equipment while the sheet is open.
    const Rows equipmentRows = _equipment;
    // Choosing an asset also selects the branch it belongs to. The connection is made after both
    // boxes got their starting values; made earlier, opening a schedule could replace its stored
    // branch with that of its asset. The user can still pick another branch afterwards.
    connect(equipment, &QComboBox::currentIndexChanged, branch, [equipment, branch, equipmentRows](int) {
        const QString id = equipment->currentData().toString();
        for (const Json& e : equipmentRows)
            if (rowText(e, "id") == id && !rowText(e, "branch_id").isEmpty()) {
                const int at = branch->findData(rowText(e, "branch_id"));
                // A branch that is not in the box leaves the current choice in place, since index
                // -1 would clear it.
                if (at >= 0)
                    branch->setCurrentIndex(at);
            }
    });
    const QString daysText
        = rowText(row, "frequency_days").isEmpty() ? QStringLiteral("30") : rowText(row, "frequency_days");
    auto* days = taskField(
        col, app::tr(QStringLiteral("Repeat every (days)")), QStringLiteral("daysField"), daysText, false);
    auto* priority = equipmentCombo(QStringLiteral("priorityBox"), sheet);
    for (const auto& [value, label] : pmPriorities())
        priority->addItem(app::tr(label), value);
    const QString pv = rowText(row, "priority").isEmpty() ? QStringLiteral("normal") : rowText(row, "priority");
    if (priority->findData(pv) < 0)
        priority->addItem(pv, pv); // a stored value outside the list is kept
    // The stored value was added above if the list lacked it, so findData has a match and saving
    // does not change an unfamiliar priority.
    priority->setCurrentIndex(priority->findData(pv));
    col->addWidget(equipmentText(app::tr(QStringLiteral("Priority")), 11, false, colmera::mutedText, sheet));
    col->addWidget(priority);
    col->addLayout(equipmentPresetRow(days, sheet));
    auto* description = taskField(col, app::tr(QStringLiteral("Description (optional)")),
        QStringLiteral("description"), rowText(row, "description"), false);
    auto* safety = taskField(col, app::tr(QStringLiteral("Safety instructions (optional)")),
        QStringLiteral("safety"), rowText(row, "safety_instructions"), false);
    col->addWidget(equipmentText(app::tr(QStringLiteral("Checklist")), 11, false, colmera::mutedText, sheet));
    // The edited checklist lives in shared memory because the redraw, append and save handlers use
    // it after this function has returned. Handlers change this list first and then redraw, so the
    // list and not the widgets is what gets saved.
    auto steps = std::make_shared<QStringList>(preventiveStepsOf(rowField(row, "checklist")));
    auto* stepsBox = new QWidget(sheet);
    stepsBox->setObjectName(QStringLiteral("stepsBox"));
    auto* stepsCol = new QVBoxLayout(stepsBox);
    stepsCol->setContentsMargins(0, 0, 0, 0);
    col->addWidget(stepsBox);
    auto redraw = std::make_shared<std::function<void()>>();
    *redraw = [stepsCol, stepsBox, steps, redraw] {
        // All lines are made again after a change because their buttons remember an index. With
        // steps A, B, C, removing B (index 1) moves C from 2 to 1, and the fresh button for C
        // holds 1.
        opsClearLayout(stepsCol);
        for (int i = 0; i < steps->size(); ++i) {
            auto* line = new QWidget(stepsBox);
            auto* lh = new QHBoxLayout(line);
            lh->setContentsMargins(0, 0, 0, 0);
            lh->addWidget(
                equipmentText(QStringLiteral("\u2261  ") + steps->at(i), 12, false, colmera::ink, line), 1);
            auto* x = equipmentSmallButton(QStringLiteral("\u2715"), colmera::danger, line);
            // The clicked button is itself removed by the redraw. opsClearLayout deletes its line
            // later, so the button and the values this handler captured live until the click is
            // over. The size test covers an index that lies past the end of a shortened list.
            QObject::connect(x, &QPushButton::clicked, stepsBox, [steps, redraw, i] {
                if (i < steps->size())
                    steps->removeAt(i);
                (*redraw)();
            });
            lh->addWidget(x);
            stepsCol->addWidget(line);
        }
    };
    (*redraw)();
    auto* entryRow = new QHBoxLayout;
    auto* entry = taskHintField(
        app::tr(QStringLiteral("Add a checklist step…")), QStringLiteral("stepEntry"), 42, sheet);
    auto* addStep = equipmentSmallButton(QStringLiteral("+"), colmera::scheme().green, sheet);
    addStep->setObjectName(QStringLiteral("addStep"));
    entryRow->addWidget(entry, 1);
    entryRow->addWidget(addStep);
    col->addLayout(entryRow);
    // Shared by the plus button and the Enter key. A blank entry is ignored, and the field is
    // cleared after a step is added so the next one can be typed straight away.
    auto append = [entry, steps, redraw] {
        const QString t = entry->text().trimmed();
        if (t.isEmpty())
            return;
        steps->append(t);
        entry->clear();
        (*redraw)();
    };
    connect(addStep, &QPushButton::clicked, entry, append);
    connect(entry, &QLineEdit::returnPressed, entry, append);
    auto* photos = new QCheckBox(app::tr(QStringLiteral("Require photos on completion")), sheet);
    photos->setChecked(rowFlag(row, "require_photos"));
    auto* activeBox = new QCheckBox(app::tr(QStringLiteral("Active")), sheet);
    activeBox->setObjectName(QStringLiteral("activeBox"));
    // A new schedule starts active; an existing one follows the same rule as the cards, so a row
    // without the flag shows as ticked.
    activeBox->setChecked(isNew || preventiveIsActive(row));
    // Sheets keep their light surface in both themes.
    for (QCheckBox* box : { photos, activeBox })
        paintInk(box, colmera::ink);
    col->addWidget(photos);
    col->addWidget(activeBox);
    auto* save = equipmentWideButton(
        app::tr(QStringLiteral("Save")), colmera::accent, QStringLiteral("saveButton"), sheet);
    col->addWidget(save);
    QPointer<PreventiveMaintenanceScreen> self(this);
    QPointer<QWidget> guard(sheet);
    connect(save, &QPushButton::clicked, sheet,
        [self, guard, row, name, equipment, branch, days, priority, description, safety, steps, photos,
            activeBox] {
            if (!self)
                return;
            QStringList list = *steps;
            // Texts are passed on as typed, the days included, because _save does the checking and
            // needs the raw text to refuse something like "abc" or "0". The sheet stays open until
            // _save finishes it.
            Json values { { "task_name", name->text().toStdString() }, { "days", days->text().toStdString() },
                { "equipment_id", equipment->currentData().toString().toStdString() },
                { "branch_id", branch->currentData().toString().toStdString() },
                { "priority", priority->currentData().toString().toStdString() },
                { "description", description->text().toStdString() },
                { "safety_instructions", safety->text().toStdString() },
                { "require_photos", photos->isChecked() }, { "is_active", activeBox->isChecked() },
                { "steps", Json::array() } };
            for (const QString& s : list)
                values["steps"].push_back(s.toStdString());
            self->_save(row, values, guard);
        });
    sheet->open();
    return sheet;
}

// Checks the form values, writes the row, closes the sheet and reloads. The result is true only
// after a successful write. Row and values are taken by value since the coroutine goes on after
// the click handler that called it has returned.
QCoro::Task<bool> PreventiveMaintenanceScreen::_save(Json row, Json values, QPointer<QWidget> sheet)
{
    QPointer<PreventiveMaintenanceScreen> self(this);
    const QString name = rowText(values, "task_name");
    // A blank name, or another action still in progress, ends the call without a message and
    // without a write.
    if (name.trimmed().isEmpty() || _busy)
        co_return false;
    // A repeat of 0 days or fewer, or a text that is no whole number, is refused: such a
    // task would never come due or always be due.
    const std::optional<int> frequency = equipmentTypedInterval(rowText(values, "days"));
    if (!frequency) {
        if (sheet)
            platform::ui::showSnackBar(
                sheet, app::tr(QStringLiteral("Enter a whole number of days above 0")), colmera::danger);
        co_return false;
    }
    QStringList steps;
    for (const Json& s : rowField(values, "steps"))
        steps << toText(s);
    // The same test as in _editSchedule, so the form's title and the kind of write agree.
    const bool isNew = !row.is_object();
    const Json record
        = preventiveRecord(name, rowText(values, "description"), rowText(values, "safety_instructions"),
            rowText(values, "equipment_id"), rowText(values, "branch_id"), *frequency, rowText(values, "priority"),
            rowFlag(values, "require_photos"), rowFlag(values, "is_active"), steps, isNew, equipmentLocalToday());
    // Set before the first co_await, so a second click on Save during the write is turned away
    // above. _generateWorkOrder and _markDone use the same flag, so every way out after this point
    // has to clear it.
    _busy = true;
    try {
        if (isNew)
            co_await pmDb().from(QStringLiteral("preventive_schedules")).insert(record).execute();
        else
            co_await pmDb()
                .from(QStringLiteral("preventive_schedules"))
                .update(record)
                .eq(QStringLiteral("id"), rowText(row, "id"))
                .execute();
        if (self)
            self->_busy = false;
        // The sheet is held as a plain QWidget, hence the cast, which yields null if the sheet is
        // gone. It is finished only after the write succeeded; after a failure it stays open with
        // the typed values, and the message appears on it.
        if (auto* s = qobject_cast<platform::ui::BottomSheet*>(sheet.data()))
            s->finishWith(QStringLiteral("saved"));
        if (self)
            co_await self->_load();
        co_return true;
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (self)
            self->_busy = false;
        if (sheet)
            platform::ui::showSnackBar(sheet,
                failureLine(QStringLiteral("Could not save"), why), colmera::danger);
        co_return false;
    }
}

// Removes the row by its id and reloads on success. After a failure the list stays as it is and a
// snack bar gives the reason.
QCoro::Task<> PreventiveMaintenanceScreen::_deleteRow(Json row)
{
    QPointer<PreventiveMaintenanceScreen> self(this);
    try {
        co_await pmDb()
            .from(QStringLiteral("preventive_schedules"))
            .remove()
            .eq(QStringLiteral("id"), rowText(row, "id"))
            .execute();
        if (self)
            co_await self->_load();
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Error"), why), colmera::danger);
    }
    // The signal is sent after success and failure alike, so a listener learns that the action
    // ended, not how.
    if (self)
        emit self->actionFinished();
}

// Inserts a maintenance request made from the row. No reload follows, because the schedules on
// screen are not altered by it.
QCoro::Task<> PreventiveMaintenanceScreen::_generateWorkOrder(Json row)
{
    QPointer<PreventiveMaintenanceScreen> self(this);
    if (_busy)
        co_return;
    _busy = true;
    try {
        const Json order = preventiveWorkOrder(row, equipmentUserId(), equipmentUserEmail());
        co_await pmDb().from(QStringLiteral("maintenance_requests")).insert(order).execute();
        if (self)
            platform::ui::showSnackBar(self, app::tr(QStringLiteral("Work order created")), colmera::success);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Error"), why), colmera::danger);
    }
    // Reached after success and failure, so the flag is released in both cases. A screen that was
    // destroyed meanwhile has no flag to clear and sends no signal.
    if (self) {
        self->_busy = false;
        emit self->actionFinished();
    }
}

// Records today as the last service and moves the due date on, with a service log entry if the
// schedule has an asset. Both writes go through recordThenChange as one job. The list is reloaded
// only when that job succeeded.
QCoro::Task<> PreventiveMaintenanceScreen::_markDone(Json row)
{
    QPointer<PreventiveMaintenanceScreen> self(this);
    if (_busy)
        co_return;
    _busy = true;
    // A row without a frequency uses 30 days, the same default the form offers.
    const int frequency = rowField(row, "frequency_days").is_null() ? 30 : wholeInt(rowNumber(row, "frequency_days")).value_or(0);
    const QDate today = equipmentLocalToday();
    const QString done = today.toString(Qt::ISODate);
    // The next date counts from today and not from the old due date: a task due on 1 May and done
    // on 5 May starts its new interval on 5 May.
    const QString next = equipmentNextDate(today, frequency);
    bool ok = false;
    try {
        // One object serves both the update and the check whether it took effect, so the two
        // cannot differ.
        Json dates = Json::object();
        dates["last_done"] = done.toStdString();
        dates["next_due"] = next.toStdString();
        // The service is logged on its asset first, then the task's dates move on: a
        // refused move takes the log out again, and a retry after a lost answer logs it
        // once.
        RecordThenChange job;
        job.what = QStringLiteral("service log");
        job.recordTable = QStringLiteral("equipment_service_logs");
        // A general schedule has no asset to log against, so job.record stays unset and only the
        // dates are to be changed.
        if (!rowField(row, "equipment_id").is_null() && !rowText(row, "equipment_id").isEmpty())
            job.record = Json { { "tenant_id", AppState::tenantId().toStdString() },
                { "equipment_id", rowField(row, "equipment_id") }, { "task_name", rowField(row, "task_name") },
                { "done_at", done.toStdString() }, { "done_by_name", equipmentUserEmail().toStdString() },
                { "notes", app::tr(QStringLiteral("Preventive maintenance completed")).toStdString() } };
        // Both calls need the same table, id and dates. With different values the check would look
        // for something the update did not write.
        job.change = rowUpdate(QStringLiteral("preventive_schedules"), rowText(row, "id"), dates);
        job.changed = rowHolds(QStringLiteral("preventive_schedules"), rowText(row, "id"), dates);
        equipmentServiceTexts(job);
        co_await recordThenChange(std::move(job));
        // Reached only if the job did not throw; the code after the try block uses it to tell the
        // two outcomes apart.
        ok = true;
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Error"), why), colmera::danger);
    }
    if (!self)
        co_return;
    // Released before the reload, so a slow reload does not block the other actions.
    self->_busy = false;
    if (ok) {
        // The message waits for the reload, so the new date is announced after the list was
        // fetched again. The screen may go away during that wait, hence the fresh test of self.
        co_await self->_load();
        if (self)
            platform::ui::showSnackBar(
                self, app::tr(QStringLiteral("Done — next due")) + QLatin1Char(' ') + next, colmera::success);
    }
    if (self)
        emit self->actionFinished();
}

} // namespace app
