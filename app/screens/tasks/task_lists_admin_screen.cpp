/*
 * Shows the tenant's checklists as cards and runs their creation, editing and deletion; tapping a
 * card opens its steps. The free functions turn rows and drafts into text, numbers and JSON, and
 * the step screen uses some of them too. `_load` reads checklists, brands and steps in turn, and
 * `rebuildBody` draws one `_tile` per checklist from the stored result. `_editList` collects input
 * in a shared draft, and `_saveList` or `_deleteList` writes and hands over a new `_load` as the
 * follow-up. `_generation` marks the current load, and `_writing` is shared by saving and
 * deleting.
 */
#include "app/screens/tasks/task_lists_admin_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/tasks/task_kit.h"
#include "app/screens/tasks/task_list_items_screen.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/command_center_parts.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace app {

QUILLORA_REGISTER_SCREEN(TaskListsAdminScreen)

namespace {

// These are the stored values, and the sheet derives its chip labels from them. The default in
// `TaskListDraft` has to be one of them, or a new checklist would open with no chip checked.
constexpr const char* kTaskListFrequencies[] = { "daily", "weekly", "monthly" };

void taskListsFail(QWidget* w, const QString& text)
{
    platform::ui::showSnackBar(w, text, colmera::danger);
}

} // namespace

// Rows for lists a, a and b give a = 2 and b = 1. A checklist without steps gets no entry at all,
// so a lookup has to supply 0 itself.
QMap<QString, int> taskStepCounts(const Rows& stepRows)
{
    QMap<QString, int> out;
    for (const Json& r : stepRows)
        out[rowText(r, "list_id")] += 1;
    return out;
}

QString taskListLine(const Json& row, int steps)
{
    // This nested record comes from the `brands(name)` part of the select in `_load`. When it or
    // its name is null, the line speaks of all brands.
    const Json& brand = rowField(row, "brands");
    // A Latin brand name inside an Arabic line is its own direction isolate.
    const QString brandName = brand.is_object() && !rowField(brand, "name").is_null()
        ? (appIsArabic() ? QChar(0x2068) + rowText(brand, "name") + QChar(0x2069) : rowText(brand, "name"))
        : app::tr(QStringLiteral("All brands"));
    QString out = brandName + QStringLiteral(" · ") + statusText(rowText(row, "frequency")) + QStringLiteral(" · ")
        + fmtCount(steps, QStringLiteral("items"));
    // Only an explicit false counts as switched off; a missing or null value reads as active, as
    // in `taskListDraftOf`.
    if (rowField(row, "active").is_boolean() && !rowFlag(row, "active"))
        out += QStringLiteral(" · ") + app::tr(QStringLiteral("inactive"));
    return out;
}

qint64 taskNextSort(const Rows& steps)
{
    // Starting at 0 gives the first step of an empty list 1. Values of 3, 7 and 5 give 8: the
    // order of the rows does not matter, and gaps are not filled.
    qint64 top = 0;
    for (const Json& s : steps)
        top = std::max(top, wholeNumber(rowNumber(s, "sort")).value_or(0));
    return top + 1;
}

// Surrounding spaces are dropped, so " abc " is stored as "abc", while spaces alone give null and
// not an empty string.
Json taskOptionalText(const QString& typed)
{
    const QString t = typed.trimmed();
    return t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
}

TaskListDraft taskListDraftOf(const Json* row)
{
    TaskListDraft d;
    // Without a row, the defaults of the struct stand: all brands, daily, active.
    if (!row)
        return d;
    d.name = rowText(*row, "name");
    d.nameAr = rowText(*row, "name_ar");
    d.brandId = rowField(*row, "brand_id");
    // A null frequency keeps the default. Any other text is taken over unchecked, so an unlisted
    // value leaves every chip unchecked and is written back unless a chip is clicked.
    if (!rowField(*row, "frequency").is_null())
        d.frequency = rowText(*row, "frequency");
    d.active = rowField(*row, "active").is_boolean() ? rowFlag(*row, "active") : true;
    return d;
}

// An empty result means the draft was refused, which `_saveList` turns into a message. An edit
// writes all five fields, whether or not they were changed.
std::optional<Json> taskListValues(const TaskListDraft& draft)
{
    const QString name = draft.name.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return Json { { "name", name.toStdString() }, { "name_ar", taskOptionalText(draft.nameAr) },
        { "brand_id", draft.brandId }, { "frequency", draft.frequency.toStdString() },
        { "active", draft.active } };
}

// Returns a reference to one static function object, so assigning to it replaces the question on
// both the checklist and the step screen until it is assigned again.
TaskConfirm& taskConfirmDelete()
{
    static TaskConfirm confirm = [](QWidget* parent, const QString& what) {
        return platform::ui::confirm(parent, app::tr(QStringLiteral("Delete")), what,
            app::tr(QStringLiteral("Delete")), app::tr(QStringLiteral("Cancel")),
            platform::ui::ConfirmTone::Destructive);
    };
    return confirm;
}

// --- the screen

TaskListsAdminScreen::TaskListsAdminScreen(QWidget* parent)
    : QWidget(parent)
{
    // Provides `_col` and `_fab`, on which the calls below depend. `_load` is not awaited: it runs
    // up to its first wait, and the rest may follow long after the constructor has returned.
    _col = taskScreenFrame(
        this, QStringLiteral("TaskListsAdminScreen"), [this] { _load(); },
        app::tr(QStringLiteral("New checklist")), [this] { _editList(std::nullopt); }, &_fab);
    rebuildBody();
    _load();
}

void TaskListsAdminScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    taskPlaceFab(this, _fab);
}

// Makes three reads one after the other and checks after each that the screen still exists and no
// newer load has begun. The fields are filled only after the last one, so cards and counts come
// from the same run, and a failure leaves the previous data untouched.
QCoro::Task<> TaskListsAdminScreen::_load()
{
    QPointer<TaskListsAdminScreen> self(this);
    const quint64 generation = ++_generation;
    _loading = true;
    rebuildBody();
    try {
        auto& db = platform::backend::BackendClient::instance();
        // Read once, so all three requests ask for the same tenant even if the app state changes
        // during a wait.
        const QString tenant = AppState::tenantId();
        const Json lists
            = co_await db.from(QStringLiteral("task_lists"))
                  .select(QStringLiteral("id, name, name_ar, brand_id, frequency, active, brands(name)"))
                  .eq(QStringLiteral("tenant_id"), tenant)
                  .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                  .limit(200)
                  .execute();
        if (!self || generation != self->_generation)
            co_return;
        // Fills the brand choice of the sheet; the cards take their brand name from the checklist
        // rows.
        const Json brands = co_await db.from(QStringLiteral("brands"))
                                .select(QStringLiteral("id, name"))
                                .eq(QStringLiteral("tenant_id"), tenant)
                                .order(QStringLiteral("name"))
                                .execute();
        if (!self || generation != self->_generation)
            co_return;
        // Only the list id is selected, because the rows are merely counted per checklist.
        const Rows steps = co_await readAllPages(db.from(QStringLiteral("task_list_items"))
                                                     .select(QStringLiteral("list_id"))
                                                     .eq(QStringLiteral("tenant_id"), tenant),
            {}, true, 2000);
        if (!self || generation != self->_generation)
            co_return;
        self->_counts = taskStepCounts(steps);
        self->_rows = rowsOf(lists);
        self->_brands = rowsOf(brands);
        settleLoad(self.data(), self->_loading, &TaskListsAdminScreen::rebuildBody);
    } catch (...) {
        // The text is taken while the exception is still being handled. An overtaken load then
        // ends without showing it.
        const QString why = taskErrorText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &TaskListsAdminScreen::rebuildBody, failureLine(QStringLiteral("Could not load: "), why));
    }
}

void TaskListsAdminScreen::rebuildBody()
{
    // The old body leaves the layout at once but is destroyed later, from the event loop, so a
    // handler of one of its widgets can still finish.
    if (_body) {
        _col->removeWidget(_body);
        _body->deleteLater();
        _body = nullptr;
    }
    // The top bar is rebuilt with the body: its subtitle counts the loaded checklists.
    taskClearColumn(_col);
    QPointer<TaskListsAdminScreen> self(this);
    auto* refresh = ccRefreshButton(this, [self] { self->_load(); });
    _col->addWidget(new AppTopBar(QStringLiteral("Checklists"),
        fmtCount(_rows.size(), QStringLiteral("lists")), refresh, this));

    _body = taskListBody(
        this, _col, _loading, _rows.empty(), app::tr(QStringLiteral("No checklists yet")), 8,
        [this](QVBoxLayout* c) {
            for (const Json& r : _rows)
                c->addWidget(_tile(r));
        },
        _fab, QStringLiteral("listScroll"));
}

QWidget* TaskListsAdminScreen::_tile(const Json& row)
{
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(
        styledText(taskShownText(row, "name"), TextStyle::of(14, QFont::Bold, colmera::scheme().ink), inner));
    // The fallback of 0 covers checklists without steps, which `taskStepCounts` leaves out.
    auto* line = styledText(taskListLine(row, _counts.value(rowText(row, "id"), 0)),
        TextStyle::of(12, QFont::Normal, colmera::scheme().mutedText), inner);
    line->setObjectName(QStringLiteral("listLine"));
    names->addWidget(line);
    h->addLayout(names, 1);
    auto* edit = taskEditButton(inner, 36);
    edit->setToolTip(app::tr(QStringLiteral("Edit checklist")));
    edit->setAutoRaise(true);
    h->addWidget(edit);
    QPointer<TaskListsAdminScreen> self(this);
    // Holds a copy of the row, because a reload replaces `_rows` while this card may still exist.
    connect(edit, &QToolButton::clicked, this, [self, row] {
        if (self)
            self->_editList(row);
    });
    AppCard::Options o;
    o.padding = QMargins(14, 10, 8, 10);
    // The step screen is built on the tap and not with the card. It gets the name in the language
    // shown here, so its title is there before it has loaded anything.
    o.onTap = [self, row] {
        if (self)
            openScreenBuilt(self, [row] { return new TaskListItemsScreen(rowText(row, "id"), taskShownText(row, "name")); });
    };
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("listCard"));
    return card;
}

// Opens the sheet and returns it at once. Every control writes its change into the draft, and
// saving reads only the draft, so a control added here needs a handler that does the same.
platform::ui::BottomSheet* TaskListsAdminScreen::_editList(std::optional<Json> row)
{
    const bool editing = row.has_value();
    auto draft = std::make_shared<TaskListDraft>(taskListDraftOf(editing ? &*row : nullptr));
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(this, QStringLiteral("checklistSheet"),
        app::tr(editing ? QStringLiteral("Edit checklist") : QStringLiteral("New checklist")), &col);
    QWidget* content = col->parentWidget();

    auto* name
        = taskField(col, app::tr(QStringLiteral("Name")), QStringLiteral("nameField"), draft->name, false);
    connect(name, &QLineEdit::textChanged, content, [draft](const QString& t) { draft->name = t; });
    auto* nameAr = taskField(
        col, app::tr(QStringLiteral("Name (Arabic)")), QStringLiteral("nameArField"), draft->nameAr, true);
    connect(nameAr, &QLineEdit::textChanged, content, [draft](const QString& t) { draft->nameAr = t; });

    col->addWidget(styledText(app::tr(QStringLiteral("Brand")),
        TextStyle::of(12, QFont::DemiBold, colmera::secondaryText), content));
    auto* brand = new QComboBox(content);
    brand->setObjectName(QStringLiteral("brandField"));
    brand->addItem(app::tr(QStringLiteral("All brands")), QString());
    // Entry 0 stands for all brands, and -1 selects nothing. With brands A, B and C loaded and C
    // stored, the entries are All, A, B, C and `start` becomes 3.
    int start = draft->brandId.is_null() ? 0 : -1;
    for (const Json& b : _brands) {
        brand->addItem(rowText(b, "name"), rowText(b, "id"));
        if (!draft->brandId.is_null() && rowText(b, "id") == toText(draft->brandId))
            start = brand->count() - 1;
    }
    // A stored brand that is not among the loaded ones shows no entry and is written back.
    brand->setCurrentIndex(start);
    // `activated` fires only when the user picks an entry, not on `setCurrentIndex`. That is why a
    // stored brand missing from the list survives a save.
    connect(brand, &QComboBox::activated, content, [draft, brand](int i) {
        const QString id = brand->itemData(i).toString();
        // The first entry carries no id, so choosing it stores null.
        draft->brandId = id.isEmpty() ? Json(nullptr) : Json(id.toStdString());
    });
    col->addWidget(brand);

    col->addWidget(styledText(app::tr(QStringLiteral("Frequency")),
        TextStyle::of(12, QFont::DemiBold, colmera::secondaryText), content));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // Shared because each handler is connected while the list is still growing: the one for
    // "daily" is made when it holds one chip but has to reach all three when clicked.
    auto chipList = std::make_shared<QList<QPointer<platform::ui::ChoiceChip>>>();
    for (const char* f : kTaskListFrequencies) {
        const QString value = QString::fromLatin1(f);
        // Only the label is capitalised, "daily" becoming "Daily"; the value stored stays as it
        // is.
        auto* chip = new platform::ui::ChoiceChip(value.left(1).toUpper() + value.mid(1), content);
        chip->setObjectName(QStringLiteral("freq_") + value);
        chip->setCheckable(true);
        chip->setChecked(draft->frequency == value);
        chipList->append(chip);
        // A second click on a checked chip would uncheck it. Setting every chip from `value`
        // checks it again, so exactly one stays chosen. `setChecked` does not emit `clicked`, so
        // the loop does not call itself.
        connect(chip, &QAbstractButton::clicked, content, [draft, chipList, value] {
            draft->frequency = value;
            for (const auto& c : *chipList)
                if (c)
                    c->setChecked(c->objectName() == QStringLiteral("freq_") + value);
        });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    col->addLayout(chips);

    auto* active = new platform::ui::SwitchTile(app::tr(QStringLiteral("Active")), {}, content);
    active->setObjectName(QStringLiteral("activeSwitch"));
    active->setCheckable(true);
    active->setChecked(draft->active);
    connect(active, &QAbstractButton::toggled, content, [draft](bool on) { draft->active = on; });
    col->addWidget(active);

    QPushButton* save = nullptr;
    QPushButton* remove = nullptr;
    taskSheetButtons(col, editing, &save, &remove);
    QPointer<TaskListsAdminScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(save, &QPushButton::clicked, content, [self, guard, row, draft] {
        // Fixes the values at the moment of the click; later changes in the sheet do not reach a
        // write already under way.
        const TaskListDraft typed = *draft;
        taskFinishSheet(
            self.data(), guard, [self, row, typed] { return self->_saveList(row, typed); },
            QStringLiteral("saved"));
    });
    if (remove) {
        connect(remove, &QPushButton::clicked, content, [self, guard, row] {
            // Both pointers are tested before the question is asked. A refusal ends here, with
            // nothing written and the sheet still open.
            if (self && guard
                && taskConfirmDelete()(guard, app::tr(QStringLiteral("Delete this checklist?"))))
                taskFinishSheet(
                    self.data(), guard, [self, row] { return self->_deleteList(*row); },
                    QStringLiteral("deleted"));
        });
    }
    sheet->open();
    name->setFocus();
    return sheet;
}

QCoro::Task<bool> TaskListsAdminScreen::_saveList(std::optional<Json> row, TaskListDraft draft)
{
    QPointer<TaskListsAdminScreen> self(this);
    const std::optional<Json> values = taskListValues(draft);
    // A refused draft ends before the guarded write begins, and the false tells the caller that
    // nothing was stored.
    if (!values) {
        taskListsFail(this, QStringLiteral("Enter a name"));
        co_return false;
    }
    // Started in a statement of its own, so no temporary of the call lives across the
    // suspension (g++ 12 destroys such temporaries twice).
    auto write = taskGuardedWrite(
        this, _writing,
        [row, values]() -> QCoro::Task<> {
            auto& db = platform::backend::BackendClient::instance();
            if (row) {
                // The tenant is not among the values sent, so an edit cannot move a checklist to
                // another one.
                co_await db.from(QStringLiteral("task_lists"))
                    .update(*values)
                    .eq(QStringLiteral("id"), rowText(*row, "id"))
                    .execute();
            } else {
                // A new row needs the tenant besides the draft's values, since `_load` finds
                // checklists by it.
                Json insert { { "tenant_id", AppState::tenantId().toStdString() } };
                insert.update(*values);
                co_await db.from(QStringLiteral("task_lists")).insert(insert).execute();
            }
        },
        [self] { self->_load(); }, QStringLiteral("Could not save: "));
    co_return co_await std::move(write);
}

// Addresses the checklist by its id alone. The row is a copy, so it stays valid across the wait,
// and the shared `_writing` flag puts deleting under the same guard as saving.
QCoro::Task<bool> TaskListsAdminScreen::_deleteList(Json row)
{
    QPointer<TaskListsAdminScreen> self(this);
    // Started in a statement of its own, so no temporary of the call lives across the
    // suspension (g++ 12 destroys such temporaries twice).
    auto write = taskGuardedWrite(
        this, _writing,
        [row]() -> QCoro::Task<> {
            co_await platform::backend::BackendClient::instance()
                .from(QStringLiteral("task_lists"))
                .remove()
                .eq(QStringLiteral("id"), rowText(row, "id"))
                .execute();
        },
        [self] { self->_load(); }, QStringLiteral("Could not delete: "));
    co_return co_await std::move(write);
}

} // namespace app
