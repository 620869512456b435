/*
 * Shows one checklist's steps as numbered cards and runs their adding, editing and deleting. The
 * constructor builds the frame and starts `_load`, which fills `_rows` and redraws through
 * `rebuildBody`; the cards and the floating button both lead to `_editItem`. The sheet's buttons
 * pass their input to `_saveItem` or `_deleteItem`, which write to the backend and hand over a
 * fresh `_load` as the follow-up, so `_rows` is filled from reads and not patched locally.
 * `_generation` keeps overlapping loads apart, and `_writing` is shared by both kinds of write.
 */
#include "app/screens/tasks/task_list_items_screen.h"
#include "app/widgets/flat_looks.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/tasks/task_kit.h"
#include "app/screens/tasks/task_lists_admin_screen.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace app {

namespace {

void taskItemsFail(QWidget* w, const QString& text)
{
    platform::ui::showSnackBar(w, text, colmera::danger);
}

// Both texts exactly as typed. Trimming and the blank check wait until `_saveItem`, so the fields
// are not altered while the user types.
struct TaskItemDraft {
    QString title;
    QString titleAr;
};

// The position circle of a step card.
QLabel* taskItemsBadge(int position, QWidget* parent)
{
    auto* badge = new QLabel(QString::number(position), parent);
    badge->setObjectName(QStringLiteral("position"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(26, 26);
    // The 13 is half of the fixed side of 26, which makes the pill a circle; change the two
    // together.
    paintPill(badge, colmera::scheme().accent.name(), cssColor(colmera::scheme().accentTint), 13, QStringLiteral("0"),
        QStringLiteral("font-weight:700;"));
    return badge;
}

} // namespace

TaskListItemsScreen::TaskListItemsScreen(QString listId, QString listName, QWidget* parent)
    : QWidget(parent)
    , _listId(std::move(listId))
    , _listName(std::move(listName))
{
    // Has to run first: it provides the column that `rebuildBody` clears and fills, and the button
    // that is passed on to the list body.
    _col = taskScreenFrame(
        this, QStringLiteral("TaskListItemsScreen"), [this] { _load(); }, app::tr(QStringLiteral("Add item")),
        [this] { _editItem(std::nullopt); }, &_fab);
    rebuildBody();
    _load();
}

void TaskListItemsScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The floating button is positioned by hand, so it has to be placed again whenever the screen
    // changes size.
    taskPlaceFab(this, _fab);
}

// Reads the steps and, in Arabic, the list's name, then stores both and redraws. Each run takes a
// number from `_generation` and goes on after a wait only while that number is current. If runs 4
// and 5 overlap, run 4 finds 5 in the field and stops, whichever answer arrives first.
QCoro::Task<> TaskListItemsScreen::_load()
{
    // The screen can be destroyed while a request is pending. The pointer then turns null, so it
    // is tested after each wait before a member is touched.
    QPointer<TaskListItemsScreen> self(this);
    const quint64 generation = ++_generation;
    // The loading state is drawn before the first request. `_rows` keeps the earlier steps
    // meanwhile, so the top bar still counts those.
    _loading = true;
    rebuildBody();
    try {
        const Json steps = co_await platform::backend::BackendClient::instance()
                               .from(QStringLiteral("task_list_items"))
                               .select(QStringLiteral("id, title, title_ar, sort"))
                               .eq(QStringLiteral("list_id"), _listId)
                               .order(QStringLiteral("sort"), platform::backend::SortOrder::Ascending)
                               .limit(200)
                               .execute();
        if (!self || generation != self->_generation)
            co_return;
        // The title in Arabic: the list's own Arabic name where it has one.
        if (appIsArabic()) {
            const Json list = co_await platform::backend::BackendClient::instance()
                                  .from(QStringLiteral("task_lists"))
                                  .select(QStringLiteral("name, name_ar"))
                                  .eq(QStringLiteral("id"), self->_listId)
                                  .limit(1)
                                  .execute();
            if (!self || generation != self->_generation)
                co_return;
            // When no row is found, the name given to the constructor stays.
            if (const Rows found = rowsOf(list); !found.empty())
                self->_listName = taskShownText(found.front(), "name");
        }
        // Stored only after both reads have succeeded, so a failed name read leaves the previous
        // steps in place.
        self->_rows = rowsOf(steps);
        settleLoad(self.data(), self->_loading, &TaskListItemsScreen::rebuildBody);
    } catch (...) {
        const QString why = taskErrorText(std::current_exception());
        // A load that was overtaken drops its error too; otherwise it could cover the result of
        // the newer run.
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &TaskListItemsScreen::rebuildBody, failureLine(QStringLiteral("Could not load: "), why));
    }
}

// Builds the whole column anew from the fields, so it can be called in any state: before the first
// load, while loading, and after success or failure.
void TaskListItemsScreen::rebuildBody()
{
    taskClearColumn(_col);
    _body = nullptr;
    // Part of every rebuild because a load can change both the step count and, in Arabic, the
    // name.
    _col->addWidget(new AppTopBar(_listName,
        fmtCount(_rows.size(), QStringLiteral("items")), nullptr, this));
    QPointer<TaskListItemsScreen> self(this);
    _body = taskListBody(
        this, _col, _loading, _rows.empty(), app::tr(QStringLiteral("No items yet")), 6,
        [this, self](QVBoxLayout* c) {
            // Counts the cards shown and does not use the stored `sort`. Steps with `sort` 1, 2
            // and 5 get the badges 1, 2 and 3.
            int position = 0;
            for (const Json& r : _rows) {
                auto* w = new QWidget;
                auto* h = new QHBoxLayout(w);
                h->setContentsMargins(0, 0, 0, 0);
                h->setSpacing(10);
                h->addWidget(taskItemsBadge(++position, w), 0, Qt::AlignTop);
                auto* texts = new QVBoxLayout;
                texts->setSpacing(2);
                // Arabic shows the Arabic title alone; English shows both, the Arabic under it.
                texts->addWidget(styledText(
                    taskShownText(r, "title"), TextStyle::of(14, QFont::DemiBold, colmera::scheme().ink), w));
                if (!appIsArabic() && !rowText(r, "title_ar").isEmpty()) {
                    auto* ar = styledText(rowText(r, "title_ar"),
                        TextStyle::of(12, QFont::Normal, colmera::scheme().mutedText), w);
                    // Set on this text alone, since the rest of the card runs left to right in
                    // English. With the direction reversed, the leading edge is the right one.
                    ar->setLayoutDirection(Qt::RightToLeft);
                    ar->setHAlign(Qt::AlignLeading);
                    texts->addWidget(ar);
                }
                h->addLayout(texts, 1);
                auto* edit = taskEditButton(w, 32);
                edit->setToolTip(app::tr(QStringLiteral("Edit item")));
                edit->setAutoRaise(true);
                // The row is captured as a copy: `r` refers into `_rows`, which a reload replaces
                // while the handler may still exist.
                connect(edit, &QToolButton::clicked, this, [self, r] {
                    if (self)
                        self->_editItem(r);
                });
                h->addWidget(edit);
                AppCard::Options o;
                o.padding = QMargins(12, 8, 6, 8);
                auto* card = new AppCard(w, o);
                card->setObjectName(QStringLiteral("itemCard"));
                c->addWidget(card);
            }
        },
        _fab);
}

// Opens the sheet for a step, or for a new one when `row` is empty, and returns without waiting
// for input. The handlers outlive this call, so they share ownership of the draft; writing starts
// only with a click on a button.
platform::ui::BottomSheet* TaskListItemsScreen::_editItem(std::optional<Json> row)
{
    const bool editing = row.has_value();
    auto draft = std::make_shared<TaskItemDraft>();
    if (editing) {
        draft->title = rowText(*row, "title");
        draft->titleAr = rowText(*row, "title_ar");
    }
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(this, QStringLiteral("itemSheet"),
        app::tr(editing ? QStringLiteral("Edit item") : QStringLiteral("New item")), &col);
    // Used as the context of the connections below: when the sheet's content is destroyed, Qt
    // drops them and with them their hold on the draft.
    QWidget* content = col->parentWidget();
    auto* title
        = taskField(col, app::tr(QStringLiteral("Item")), QStringLiteral("titleField"), draft->title, false);
    connect(title, &QLineEdit::textChanged, content, [draft](const QString& t) { draft->title = t; });
    auto* titleAr = taskField(
        col, app::tr(QStringLiteral("Item (Arabic)")), QStringLiteral("titleArField"), draft->titleAr, true);
    connect(titleAr, &QLineEdit::textChanged, content, [draft](const QString& t) { draft->titleAr = t; });
    QPushButton* save = nullptr;
    QPushButton* remove = nullptr;
    taskSheetButtons(col, editing, &save, &remove);
    QPointer<TaskListItemsScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(save, &QPushButton::clicked, content, [self, guard, row, draft] {
        // A copy taken at the click, so typing that goes on during the write cannot change what is
        // stored.
        const TaskItemDraft typed = *draft;
        taskFinishSheet(
            self.data(), guard,
            [self, row, typed] { return self->_saveItem(row, typed.title, typed.titleAr); },
            QStringLiteral("saved"));
    });
    // Deleting needs a stored step: the handler reads `*row`, which has a value only when editing.
    if (remove) {
        connect(remove, &QPushButton::clicked, content, [self, guard, row] {
            if (self && guard && taskConfirmDelete()(guard, app::tr(QStringLiteral("Delete this item?"))))
                taskFinishSheet(
                    self.data(), guard, [self, row] { return self->_deleteItem(*row); },
                    QStringLiteral("deleted"));
        });
    }
    sheet->open();
    title->setFocus();
    return sheet;
}

// Refuses a blank title before any request: three spaces give a message and false. Otherwise the
// result is that of the guarded write.
QCoro::Task<bool> TaskListItemsScreen::_saveItem(std::optional<Json> row, QString title, QString titleAr)
{
    QPointer<TaskListItemsScreen> self(this);
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty()) {
        taskItemsFail(this, app::tr(QStringLiteral("Enter the item")));
        co_return false;
    }
    // A blank Arabic title becomes null, so emptying the field in an edit clears the stored text.
    const Json values { { "title", trimmed.toStdString() }, { "title_ar", taskOptionalText(titleAr) } };
    // Used for a new step only. With loaded `sort` values 1, 2 and 5 it gets 6.
    const Json insert { { "tenant_id", AppState::tenantId().toStdString() },
        { "list_id", _listId.toStdString() }, { "sort", taskNextSort(_rows) } };
    // Started in a statement of its own, so no temporary of the call lives across the
    // suspension (g++ 12 destroys such temporaries twice).
    auto write = taskGuardedWrite(
        this, _writing,
        [row, values, insert]() -> QCoro::Task<> {
            auto& db = platform::backend::BackendClient::instance();
            if (row) {
                // Sends the two texts and nothing else, so an edited step keeps its list and its
                // place.
                co_await db.from(QStringLiteral("task_list_items"))
                    .update(values)
                    .eq(QStringLiteral("id"), rowText(*row, "id"))
                    .execute();
            } else {
                // The captured object is constant, so the two parts are merged in a copy: tenant,
                // list and `sort` first, then the texts.
                Json added = insert;
                added.update(values);
                co_await db.from(QStringLiteral("task_list_items")).insert(added).execute();
            }
        },
        [self] { self->_load(); }, QStringLiteral("Could not save: "));
    co_return co_await std::move(write);
}

// Deletes by id and leaves the other steps as they are. Removing the second of 1, 2, 3 leaves
// `sort` 1 and 3, shown as 1 and 2, and the next new step gets 4. The row is taken by value so
// that it lasts across the wait.
QCoro::Task<bool> TaskListItemsScreen::_deleteItem(Json row)
{
    QPointer<TaskListItemsScreen> self(this);
    // Started in a statement of its own, so no temporary of the call lives across the
    // suspension (g++ 12 destroys such temporaries twice).
    auto write = taskGuardedWrite(
        this, _writing,
        [row]() -> QCoro::Task<> {
            co_await platform::backend::BackendClient::instance()
                .from(QStringLiteral("task_list_items"))
                .remove()
                .eq(QStringLiteral("id"), rowText(row, "id"))
                .execute();
        },
        [self] { self->_load(); }, QStringLiteral("Could not delete: "));
    co_return co_await std::move(write);
}

// Opened from the checklist administration with the list's "listId" and "listName".
QUILLORA_REGISTER_SCREEN_WITH_ARGS(TaskListItemsScreen, [](const Json& args) -> QWidget* {
    // Created without a parent, so the caller has to take ownership.
    return new TaskListItemsScreen(rowText(args, "listId"), rowText(args, "listName"));
})

} // namespace app
