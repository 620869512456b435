/*
 * Shows the tenant's job openings as cards, newest first, and lets the user post an opening or
 * mark one filled. _load() fetches the rows into _rows, and rebuild() draws the whole column again
 * from _rows and _loading, so a card is not changed in place. _fill() and _post() are the two
 * writes; they share the _writing flag and lead back to _load(), which is how a change reaches the
 * cards. The coroutines hold the screen in a QPointer, because it can be closed while a request is
 * running.
 */
#include "app/screens/openings/openings_screen.h"
#include "app/core/screens/screen_parts.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/more/exec_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace app {

QUILLORA_REGISTER_SCREEN(OpeningsScreen)

namespace {

// The text takes the full colour and the pill behind it the same colour at 12% opacity. The fill
// is named in HexArgb form because the default QColor name leaves the alpha out, which would turn
// the tint into a solid block.
QLabel* openingsChip(const QString& label, const QColor& colour, const QString& name, QWidget* parent)
{
    auto* chip = new QLabel(label, parent);
    chip->setObjectName(name);
    paintPill(chip, colour.name(), colmera::withOpacity(colour, 0.12).name(QColor::HexArgb), 9,
        QStringLiteral("2px 8px"), QStringLiteral("font-size:11px;font-weight:700;"));
    return chip;
}

} // namespace

int openingsActiveCount(const Rows& rows)
{
    int n = 0;
    for (const Json& r : rows)
        n += rowText(r, "status") == QStringLiteral("active") ? 1 : 0;
    return n;
}

QString openingsLine(const Json& row)
{
    // The name from the joined branches row wins. Without a joined object, or with a null name in
    // it, the line falls back to branch_name, the text typed in the dialog, which is the branch
    // value _post() sends.
    const Json& embedded = rowField(row, "branches");
    QString branch = embedded.is_object() && !rowField(embedded, "name").is_null() ? rowText(embedded, "name")
                                                                                : rowText(row, "branch_name");
    // A null type reads as Full-time. _post() sends no type, so this default matters for openings
    // made here.
    const QString type = rowField(row, "type").is_null() ? QStringLiteral("Full-time") : rowText(row, "type");
    return peopleLine(branch + QStringLiteral(" · ") + app::tr(type));
}

OpeningsScreen::OpeningsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OpeningsScreen"));
    _col = execScreenColumn(this, [this] { _load(); });
    _fab = taskFab(this, app::tr(QStringLiteral("Post Opening")));
    QPointer<OpeningsScreen> self(this);
    connect(_fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_add();
    });
    // rebuild() uses both _col and _fab, so it can only run once the two exist. _loading starts as
    // true, so this first drawing shows the loading state and not the empty-list text.
    rebuild();
    _load();
}

void OpeningsScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    taskPlaceFab(this, _fab);
}

// Replaces _rows only when the request succeeds. A failed reload leaves the earlier rows in place
// and adds a message.
QCoro::Task<> OpeningsScreen::_load()
{
    QPointer<OpeningsScreen> self(this);
    const quint64 generation = cashLoadBegins(this, _generation, _loading, &OpeningsScreen::rebuild);
    try {
        // The limit also bounds the count in the top bar, which is taken from _rows: with 230
        // openings stored, the 30 oldest are neither listed nor counted.
        const Json rows
            = co_await platform::backend::BackendClient::instance()
                  .from(QStringLiteral("job_openings"))
                  .select(QStringLiteral(
                      "id, title, status, urgent, type, branch_name, applicants, posted_at, branches(name)"))
                  .eq(QStringLiteral("tenant_id"), AppState::tenantId())
                  .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                  .limit(200)
                  .execute();
        // The pointer is tested before the number, since reading _generation needs a living
        // screen. If load 4 is still waiting when load 5 starts, the answer to load 4 no longer
        // matches and is dropped, whichever arrives first.
        if (!self || generation != self->_generation)
            co_return;
        self->_rows = rowsOf(rows);
        settleLoad(self.data(), self->_loading, &OpeningsScreen::rebuild);
    } catch (...) {
        // The exception's text has to be taken inside the handler, where current_exception() still
        // refers to it. The same test as above follows, so an outdated load does not report its
        // failure either.
        const QString why = failureOwnText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &OpeningsScreen::rebuild,
            failureLine(QStringLiteral("Could not load openings: "), why));
    }
}

// Draws everything from the present state and keeps nothing from the last drawing. Pointers to
// cards or their buttons must therefore not be held across a call.
void OpeningsScreen::rebuild()
{
    taskClearColumn(_col);
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Job Openings")),
        fmtCount(openingsActiveCount(_rows), QStringLiteral("active positions")),
        nullptr, this));
    taskListBody(
        this, _col, _loading, _rows.empty(), app::tr(QStringLiteral("No openings posted")), 8,
        [this](QVBoxLayout* c) {
            for (const Json& r : _rows)
                c->addWidget(_card(r));
        },
        _fab);
}

// Builds one card from the row alone. The button to mark it filled is added just for an active
// opening, because _fill() changes a row only while its status is still active.
QWidget* OpeningsScreen::_card(const Json& row)
{
    const bool active = rowText(row, "status") == QStringLiteral("active");
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(
        styledText(app::tr(rowText(row, "title")), TextStyle::of(14, QFont::Bold, colmera::scheme().ink), inner));
    if (rowFlag(row, "urgent"))
        titleRow->addWidget(openingsChip(
            app::tr(QStringLiteral("Urgent")), colmera::danger, QStringLiteral("urgentChip"), inner));
    titleRow->addStretch(1);
    names->addLayout(titleRow);
    names->addWidget(
        styledText(openingsLine(row), TextStyle::of(12, QFont::Normal, colmera::scheme().mutedText), inner));
    top->addLayout(names, 1);
    // Two labels cover all statuses: whatever is not exactly "active" is shown as Filled.
    top->addWidget(openingsChip(app::tr(active ? QStringLiteral("Active") : QStringLiteral("Filled")),
                       active ? colmera::success : colmera::mutedText, QStringLiteral("statusPill"), inner),
        0, Qt::AlignTop);
    col->addLayout(top);
    auto* meta = new QHBoxLayout;
    meta->addWidget(styledText(
        wholeText(rowNumber(row, "applicants")) + QLatin1Char(' ') + app::tr(QStringLiteral("applicants")),
        TextStyle::of(12, QFont::Normal, colmera::scheme().secondaryText), inner));
    meta->addStretch(1);
    meta->addWidget(styledText(app::trFor(u"OpeningsScreen", QStringLiteral("Posted")) + QStringLiteral(": ")
            + (rowField(row, "posted_at").is_null() ? QStringLiteral("—") : rowText(row, "posted_at")),
        TextStyle::of(12, QFont::Normal, colmera::scheme().mutedText), inner));
    col->addLayout(meta);
    if (active) {
        auto* fill = new QPushButton(app::tr(QStringLiteral("Mark Filled")), inner);
        fill->setObjectName(QStringLiteral("markFilled"));
        fill->setMinimumHeight(38);
        paintChip(fill, colmera::withOpacity(colmera::accent, 0.12), colmera::accentInk(), {}, 10,
            QStringLiteral("font-weight:700;"));
        QPointer<OpeningsScreen> self(this);
        // The id is copied for the click handler, because row refers to an element of _rows and
        // the next load replaces that list.
        const QString id = rowText(row, "id");
        connect(fill, &QPushButton::clicked, this, [self, id] {
            if (self)
                self->_fill(id);
        });
        col->addWidget(fill);
    }
    AppCard::Options o;
    o.padding = QMargins(14, 12, 14, 12);
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("openingCard"));
    return card;
}

// The id is passed by value so that it lives in the coroutine's own frame; a reference could
// dangle once the first await suspends.
QCoro::Task<bool> OpeningsScreen::_fill(QString id)
{
    QPointer<OpeningsScreen> self(this);
    // One write runs at a time. A tap during another write returns false at once, with no message
    // and no request.
    if (_writing)
        co_return false;
    _writing = true;
    try {
        // Only an opening still open is marked, and a second tap finds it already filled.
        const Json values { { "status", "filled" } };
        const bool done = co_await updateWhileStatus(
            QStringLiteral("job_openings"), id, QStringLiteral("active"), values);
        if (!self)
            co_return false;
        // The flag is cleared before the reload, so the screen accepts a new write while the list
        // is still loading.
        self->_writing = false;
        if (!done)
            platform::ui::showSnackBar(
                self, app::tr(QStringLiteral("This opening was already filled")), colmera::danger);
        // The reload also runs when nothing was updated, because the card shown is then out of
        // date. It is not awaited, so the result returns before the list is fresh.
        self->_load();
        co_return done;
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (self) {
            self->_writing = false;
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Could not update opening: "), why), colmera::danger);
        }
        co_return false;
    }
}

// Returns the open dialog. It deletes itself on closing, so a caller that keeps the pointer needs
// a guarded one.
platform::ui::ModalDialog* OpeningsScreen::_add()
{
    auto* dialog = new platform::ui::ModalDialog(window(), app::tr(QStringLiteral("Post Opening")));
    dialog->setObjectName(QStringLiteral("postDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget;
    content->setMinimumWidth(320);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* title
        = taskHintField(app::tr(QStringLiteral("Job Title")), QStringLiteral("titleField"), 40, content);
    auto* branch
        = taskHintField(app::tr(QStringLiteral("Branch")), QStringLiteral("branchField"), 40, content);
    auto* urgent = new QCheckBox(app::tr(QStringLiteral("Urgent")), content);
    urgent->setObjectName(QStringLiteral("urgentBox"));
    col->addWidget(title);
    col->addWidget(branch);
    col->addWidget(urgent);
    dialog->setContent(content);
    auto* cancel = dialog->addAction(app::tr(QStringLiteral("Cancel")), platform::ui::DialogAction::Quiet);
    auto* post = dialog->addAction(app::tr(QStringLiteral("Post")), true);
    post->setObjectName(QStringLiteral("postButton"));
    QPointer<platform::ui::ModalDialog> guard(dialog);
    connect(cancel, &QPushButton::clicked, dialog, [guard] {
        if (guard)
            guard->reject();
    });
    QPointer<OpeningsScreen> self(this);
    // The inner lambda captures nothing and gets its values as parameters. Parameters are copied
    // into the coroutine frame, while captures would belong to the lambda object, which is gone at
    // the end of the statement, long before the request answers.
    connect(post, &QPushButton::clicked, dialog, [self, guard, title, branch, urgent] {
        if (!self || !guard)
            return;
        // The dialog closes once the opening is stored, so a failure keeps what was typed.
        [](QPointer<OpeningsScreen> screen, QPointer<platform::ui::ModalDialog> d, QString t, QString b,
            bool u) -> QCoro::Task<> {
            const bool stored = co_await screen->_post(t, b, u);
            // The user may have cancelled while the request ran, so the dialog is tested again
            // before it is accepted.
            if (stored && d)
                d->accept();
        }(self, guard, title->text(), branch->text(), urgent->isChecked());
    });
    dialog->open();
    title->setFocus();
    return dialog;
}

QCoro::Task<bool> OpeningsScreen::_post(QString title, QString branch, bool urgent)
{
    QPointer<OpeningsScreen> self(this);
    // The blank test comes before the write starts, so a refused title sends nothing and leaves
    // the dialog open with its text.
    if (title.trimmed().isEmpty()) {
        platform::ui::showSnackBar(this, app::tr(QStringLiteral("Enter the job title")), colmera::danger);
        co_return false;
    }
    // Status, type and posting date are not sent, so their first values are left to the database.
    const Json row { { "tenant_id", AppState::tenantId().toStdString() }, { "title", title.toStdString() },
        { "branch_name", branch.toStdString() }, { "urgent", urgent } };
    // Started in a statement of its own, so no temporary of the call lives across the
    // suspension (g++ 12 destroys such temporaries twice).
    auto write = taskGuardedWrite(
        this, _writing,
        [row]() -> QCoro::Task<> {
            co_await platform::backend::BackendClient::instance()
                .from(QStringLiteral("job_openings"))
                .insert(row)
                .execute();
        },
        [self] { self->_load(); }, app::tr(QStringLiteral("Could not post opening: ")));
    // The task is moved because a QCoro task cannot be copied. Its result tells the dialog whether
    // to close.
    co_return co_await std::move(write);
}

} // namespace app
