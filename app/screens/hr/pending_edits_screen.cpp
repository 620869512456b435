/*
 * Reads the filed edits in one query, splits them into a pending and a history page and draws a
 * card for each. The state is in `_rows`, `_loading`, `_deciding` and `_tab`, and rebuild() draws
 * the pages anew from it, so change the state first and rebuild after. A tap on a card's button
 * goes through decide(), which calls the approval service and, on success, starts _load() again.
 * The screen can be closed while a call is waiting, so code that resumes later reaches it through
 * a QPointer or an argument.
 */
#include "app/screens/hr/pending_edits_screen.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/screen_scaffold.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/hr_kit.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/tasks/task_kit.h"
#include "app/services/edit_approval.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/core/utf8.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace app {

QUILLORA_REGISTER_SCREEN(PendingEditsScreen)

namespace {

QPushButton* pendingEditsButton(const QString& label, bool filled, const QColor& colour, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(38);
    if (filled) {
        hrFilledButtonLook(b, colmera::fillUnderWhite(colour), 10, QStringLiteral("font-weight:700;"),
            colmera::withOpacity(colmera::fillUnderWhite(colour), 0.4));
        return b;
    }
    paintOutline(b, colour, 10, QStringLiteral("font-weight:700;"), 1.5, colmera::withOpacity(colour, 0.4));
    return b;
}

// The edits waiting for a decision and those decided, oldest first.
QCoro::Task<Rows> readPendingEdits()
{
    // These columns are what a row carries from here on: the cards read them and decide() hands
    // the same row to EditApproval, so a column dropped here is missing in both places.
    const Json rows
        = co_await platform::backend::BackendClient::instance()
              .from(QStringLiteral("pending_edits"))
              .select(QStringLiteral("id, target_table, target_id, target_label, changes, status, "
                                     "requested_by_name, reviewed_by_name, reviewed_at, created_at"))
              .order(QStringLiteral("created_at"))
              .limit(200)
              .execute();
    co_return rowsOf(rows);
}

} // namespace

QString pendingEditsShow(const Json& value)
{
    const QString t = toText(value);
    return t.isEmpty() ? QStringLiteral("—") : t;
}

QString pendingEditsChangeLine(const std::string& fieldName, const Json& change, const QString& table)
{
    // The English list names the field by its column as stored, unless the column is a
    // code of several words ("manager_phone"), which reads as the field's word; the
    // Arabic one always by the field's word. A value that is a word of the tables (a job
    // title) reads in the interface language.
    const QString column = platform::fromUtf8(fieldName);
    const QString english = column.contains(QLatin1Char('_')) ? EditApproval::fieldWord(table, column) : column;
    // In the English interface a change of "phone" from "0100" to "0111" reads "phone  0100  →
    // 0111"; without an old value it reads "phone  —  →  0111". The two values are translated
    // separately from the field's name.
    return (appIsArabic() ? trFor(u"PendingEditsScreen", EditApproval::fieldWord(table, column)) : english)
        + QStringLiteral("  ") + app::tr(pendingEditsShow(rowField(change, "old")))
        + QStringLiteral("  →  ") + app::tr(pendingEditsShow(rowField(change, "new")));
}

QString pendingEditsStatus(const Json& row)
{
    const QString s = rowText(row, "status");
    return s.isEmpty() ? QStringLiteral("pending") : s;
}

// Warning is the fallback, so it covers "pending" and also any status this function doesn't know.
QColor pendingEditsStatusColor(const QString& status)
{
    if (status == QLatin1String("approved"))
        return colmera::success;
    if (status == QLatin1String("rejected"))
        return colmera::danger;
    return colmera::warning;
}

QString pendingEditsSubtitle(const Json& row)
{
    // Any table other than "branches", a missing one included, counts as an employee edit. The
    // kind is translated, while the requester's name is shown as stored, for example "Branch ·
    // Mona".
    const QString kind = rowText(row, "target_table") == QLatin1String("branches") ? QStringLiteral("Branch")
                                                                                : QStringLiteral("Employee");
    return app::tr(kind) + QStringLiteral(" · ") + rowText(row, "requested_by_name");
}

// This filter and pendingEditsHistory() test the same raw text in opposite ways, so each row lands
// in exactly one list. They don't go through pendingEditsStatus(): a row with an empty status
// belongs to the history.
Rows pendingEditsPending(const Rows& rows)
{
    Rows out;
    for (const Json& r : rows)
        if (rowText(r, "status") == QLatin1String("pending"))
            out.push_back(r);
    return out;
}

Rows pendingEditsHistory(const Rows& rows)
{
    Rows out;
    for (const Json& r : rows)
        if (rowText(r, "status") != QLatin1String("pending"))
            out.push_back(r);
    return out;
}

PendingEditsScreen::PendingEditsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PendingEditsScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppTopBar(
        QStringLiteral("Change Approvals"), QStringLiteral("Employee & branch edits"), nullptr, this));
    // The order of the labels must match the order in which rebuild() adds its pages, because the
    // tab index is used directly as the page index.
    _tabs = peopleTabs({ QStringLiteral("Pending"), QStringLiteral("History") }, this);
    _tabs->setObjectName(QStringLiteral("pendingEditsTabs"));
    outer->addWidget(_tabs);
    auto* body = new QWidget(this);
    _col = new QVBoxLayout(body);
    _col->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body, 1);
    QPointer<PendingEditsScreen> self(this);
    // Connected after the tabs are added, so the change from no tab to the first one, which
    // QTabBar signals while it is being filled, doesn't reach showTab().
    connect(_tabs, &QTabBar::currentChanged, this, [self](int i) {
        if (self)
            self->showTab(i);
    });
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    rebuild();
    // The task isn't awaited: it starts with the call, and the outcome reaches the screen through
    // the handlers given in _load().
    _load();
}

bool PendingEditsScreen::mayDecide() const
{
    // Used twice: rebuild() leaves out the buttons when this is false, and decide() checks it
    // again before calling the service.
    return AppState::instance().canAccessSettings();
}

void PendingEditsScreen::showTab(int index)
{
    // Stored even while loading, when there is no stack to switch; rebuild() then opens the new
    // stack on this page.
    _tab = index;
    // Setting the tab emits currentChanged, which calls this method again. The inner call finds
    // the index already equal, so the recursion ends after one step.
    if (_tabs->currentIndex() != index)
        _tabs->setCurrentIndex(index);
    if (_stack)
        _stack->setCurrentIndex(index);
}

QCoro::Task<LoadOutcome> PendingEditsScreen::_load()
{
    // Raised before the rebuild so that the loading placeholder replaces the old cards, and their
    // buttons, while the read runs.
    _loading = true;
    rebuild();
    return _loads.run(
        this, readPendingEdits,
        [](PendingEditsScreen& s, Rows rows) {
            // The rows are stored before settleLoad() is called, because it is handed rebuild(),
            // which draws from `_rows`. The failure handler leaves `_rows` alone, so the rows of
            // the last good load stay.
            s._rows = std::move(rows);
            settleLoad(&s, s._loading, &PendingEditsScreen::rebuild);
        },
        [](PendingEditsScreen& s, const std::exception_ptr& e) {
            settleLoad(&s, s._loading, &PendingEditsScreen::rebuild,
                failureLine(QStringLiteral("Could not load: "), taskErrorText(e)));
        });
}

QCoro::Task<bool> PendingEditsScreen::_approve(Json row)
{
    const bool ok = co_await decide(std::move(row), true);
    co_return ok;
}

QCoro::Task<bool> PendingEditsScreen::_reject(Json row)
{
    const bool ok = co_await decide(std::move(row), false);
    co_return ok;
}

// The row is taken by value because the coroutine needs it after it suspends, while the rebuild
// below clears the card whose button supplied it. When a guard refuses the call, the result is
// false and `decided` isn't emitted.
QCoro::Task<bool> PendingEditsScreen::decide(Json row, bool approve)
{
    // One decision at a time: a second tap while one is in flight does nothing.
    if (!_deciding.isEmpty() || !mayDecide() || pendingEditsStatus(row) != QLatin1String("pending"))
        co_return false;
    QPointer<PendingEditsScreen> self(this);
    // Set before the rebuild, since the cards read it to draw their buttons disabled. It also
    // makes the guard above turn away further calls until it is cleared.
    _deciding = rowText(row, "id");
    rebuild();
    QString why;
    bool ok = false;
    // Both kinds of failure end as text in `why` and don't leave the coroutine: a refusal by the
    // service brings its own message, which is translated, and anything else is worded by
    // taskErrorText().
    try {
        if (approve)
            co_await EditApproval::approve(row);
        else
            co_await EditApproval::reject(row);
        // Reached only when the awaited call didn't throw.
        ok = true;
    } catch (const EditApprovalRefused& refused) {
        why = app::tr(refused.text());
    } catch (...) {
        why = taskErrorText(std::current_exception());
    }
    // The screen was destroyed during the wait: the caller still gets the outcome, but no member
    // may be touched and no signal sent.
    if (!self)
        co_return ok;
    // Must come before the reload or rebuild below, otherwise the new cards would be drawn with
    // their buttons still disabled.
    self->_deciding.clear();
    if (ok) {
        // The whole list is read again instead of moving the row by hand, so the history shows
        // what the backend stored.
        self->_load();
    } else {
        const QString lead
            = approve ? QStringLiteral("Could not approve: ") : QStringLiteral("Could not reject: ");
        platform::ui::showSnackBar(self, failureLine(lead, why), colmera::danger);
        self->rebuild();
    }
    // The reload above isn't awaited, so a listener may still find loading() true and the old rows
    // in place.
    emit self->decided(ok);
    co_return ok;
}

void PendingEditsScreen::rebuild()
{
    taskClearColumn(_col);
    // Clearing the column takes the old stack away, and this plain pointer wouldn't notice. While
    // it is null, showTab() knows there is no page to switch.
    _stack = nullptr;
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    _stack = new QStackedWidget(this);
    _stack->addWidget(_page(pendingEditsPending(_rows), mayDecide()));
    // History never gets buttons, whatever the user's rights.
    _stack->addWidget(_page(pendingEditsHistory(_rows), false));
    // A new stack starts on its first page, so the chosen tab is restored here. This has to follow
    // the two addWidget() calls, as an index without a page has no effect.
    _stack->setCurrentIndex(_tab);
    _col->addWidget(_stack, 1);
}

QWidget* PendingEditsScreen::_page(const Rows& rows, bool actions)
{
    if (rows.empty())
        return taskCentredText(app::tr(QStringLiteral("Nothing here")), this);
    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 24, 10, &c);
    for (const Json& r : rows)
        c->addWidget(_card(r, actions));
    // Takes up the spare height, so that a few cards stay at the top instead of spreading over the
    // page.
    c->addStretch(1);
    return scroll;
}

QWidget* PendingEditsScreen::_card(const Json& row, bool actions)
{
    const QString status = pendingEditsStatus(row);
    const QColor colour = pendingEditsStatusColor(status);
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* head = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    const QString label = rowText(row, "target_label");
    auto* title = styledText(label.isEmpty() ? QStringLiteral("-") : label,
        TextStyle::of(14, QFont::Bold, colmera::scheme().ink), inner);
    title->setObjectName(QStringLiteral("editTitle"));
    names->addWidget(title);
    auto* sub = styledText(
        pendingEditsSubtitle(row), TextStyle::of(12, QFont::Normal, colmera::scheme().mutedText), inner);
    sub->setObjectName(QStringLiteral("editSubtitle"));
    names->addWidget(sub);
    head->addLayout(names, 1);
    auto* chip = new StatusChip(status, colour, inner);
    chip->setObjectName(QStringLiteral("editStatus"));
    head->addWidget(chip, 0, Qt::AlignTop);
    col->addLayout(head);
    const Json& changes = rowField(row, "changes");
    // Only an object has keys to name the fields by. With anything else, a missing value included,
    // the card shows just its head.
    if (changes.is_object()) {
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            auto* line = styledText(pendingEditsChangeLine(it.key(), it.value(), rowText(row, "target_table")),
                TextStyle::of(13, QFont::Normal, colmera::scheme().secondaryText), inner);
            line->setObjectName(QStringLiteral("changeLine"));
            line->setWrap(true);
            col->addWidget(line);
        }
    }
    if (actions && status == QLatin1String("pending")) {
        // Read once while the card is built, so each change of `_deciding` needs a rebuild to
        // show. One decision in flight disables the buttons of all cards, not just its own.
        const bool idle = _deciding.isEmpty();
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        auto* reject = pendingEditsButton(app::tr(QStringLiteral("Reject")), false, colmera::danger, inner);
        reject->setObjectName(QStringLiteral("rejectButton"));
        auto* approve = pendingEditsButton(app::tr(QStringLiteral("Approve")), true, colmera::success, inner);
        approve->setObjectName(QStringLiteral("approveButton"));
        reject->setEnabled(idle);
        approve->setEnabled(idle);
        QPointer<PendingEditsScreen> self(this);
        // Captures a copy of the row, because `_rows` may be replaced by a reload while the
        // handler still exists.
        connect(reject, &QPushButton::clicked, this, [self, row] {
            if (self)
                self->_reject(row);
        });
        connect(approve, &QPushButton::clicked, this, [self, row] {
            if (self)
                self->_approve(row);
        });
        buttons->addWidget(reject, 1);
        buttons->addWidget(approve, 1);
        col->addLayout(buttons);
    }
    AppCard::Options o;
    o.padding = QMargins(14, 12, 14, 12);
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("editCard"));
    return card;
}

} // namespace app
