/*
 * Loads up to 100 alerts into one list and shows either the unread ones or, in history mode, all
 * of them. State changes redraw through rebuild(), which throws away the top bar and the body and
 * creates them again from the members. Marking alerts read never edits the local list: the write
 * goes to the backend and a fresh _load brings the result back. Because the screen can be
 * destroyed during a network wait, coroutines hold it through a QPointer and check it before use.
 * A tap is routed by the alert's reference to the receipt screen, the settlement sheet or the
 * detail sheet.
 */
#include "app/screens/home/alerts_screen.h"
#include "app/widgets/flat_looks.h"
#include "app/core/screens/screen_parts.h"


#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/home/alert_rules.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/theme/text_style.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/nav/shell_icon_tile.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/remote_photo_view.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/navigator.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

// One value shared by every AlertsScreen, created on first use with the real dialog as its
// default. It is returned by reference so that setConfirm can overwrite it in place.
AlertsScreen::Confirm& confirmHook()
{
    static AlertsScreen::Confirm confirm = &AlertsScreen::askClearAll;
    return confirm;
}

QPushButton* sheetButton(const QString& text, bool primary, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setMinimumHeight(48);
    b->setCursor(Qt::PointingHandCursor);
    if (primary)
        paintSolidButton(b, colmera::accent.name(), 12, QStringLiteral("font-weight:700;"));
    else
        paintChip(b, colmera::scheme().surface, colmera::scheme().ink, colmera::scheme().line, 12,
            QStringLiteral("font-weight:700;"));
    return b;
}

// The one write of this screen. Built outside the coroutines, whose frames cannot hold
// initializer lists with g++ 12.
Json readPatch()
{
    return Json { { "is_read", true } };
}

} // namespace

bool AlertsScreen::askClearAll(QWidget* parent, int count)
{
    // The sentence is assembled from separately translated pieces around the number, so the spaces
    // are added by hand. A count of 3 reads "Mark all 3 alerts as read? ...".
    return platform::ui::confirm(parent, app::tr(QStringLiteral("Clear all alerts?")),
        app::tr(QStringLiteral("Mark all")) + QLatin1Char(' ') + QString::number(count) + QLatin1Char(' ')
            + app::tr(QStringLiteral(
                "alerts as read? Flagged receipts stay reviewable in the Void / Signed screens.")),
        app::tr(QStringLiteral("Clear all")), app::tr(QStringLiteral("Cancel")),
        platform::ui::ConfirmTone::Destructive);
}

// The replacement applies to screens already open as well as later ones, and stays until the next
// call.
void AlertsScreen::setConfirm(Confirm confirm)
{
    confirmHook() = std::move(confirm);
}

AlertsScreen::AlertsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AlertsScreen"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // Needs _col, so it comes after the layout is made. The two loads that follow are not awaited:
    // each runs up to its first wait and continues from the event loop. They may finish in either
    // order, since each ends in its own rebuild, and cards drawn before the branch names arrive
    // gain them then.
    rebuild();
    _loadBranchNames();
    _load();
}

void AlertsScreen::setHistory(bool on)
{
    // No new request is needed, because _load fetches read and unread alerts together and the mode
    // only changes which of them are drawn.
    _history = on;
    rebuild();
}

QString AlertsScreen::subtitleText() const
{
    // Both counts come from the loaded rows, so neither exceeds the 100 that _load asks for. With
    // 12 rows of which 3 are unread, history shows "12 total" and the normal view "3 unread".
    if (_history)
        return QString::number(_alerts.size()) + QLatin1Char(' ') + app::tr(QStringLiteral("total"));
    return QString::number(alertUnreadIds(_alerts).size()) + QLatin1Char(' ')
        + app::tr(QStringLiteral("unread"));
}

QStringList AlertsScreen::shownMessages() const
{
    QStringList out;
    // Rows from the previous load are still in _alerts during a reload, but the screen draws only
    // the loading widget then, so nothing counts as shown.
    if (!_loading)
        for (const Json& a : alertVisible(_alerts, _history))
            out << rowText(a, "message");
    return out;
}

std::optional<QString> AlertsScreen::_branchOf(const Json& alert) const
{
    if (rowField(alert, "branch_id").is_null())
        return std::nullopt;
    // The id is looked up as text, the same form _loadBranchNames uses for its keys. An unknown
    // id, or names not loaded yet, gives an empty string, which is turned into nullopt so that
    // callers need only one test.
    const QString name = _branchNames.value(rowText(alert, "branch_id"));
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

QCoro::Task<> AlertsScreen::_loadBranchNames()
{
    // Every branch, inactive and back-office ones included. A failure leaves the map as
    // it was: cards then show no branch.
    QPointer<AlertsScreen> self(this);
    try {
        const Rows rows = co_await RefData::branches(false, true);
        // The screen may have been deleted while the request was pending, so members are touched
        // only after this check and through self.
        if (!self)
            co_return;
        for (const Json& r : rows)
            self->_branchNames.insert(rowText(r, "id"), rowText(r, "name"));
        self->rebuild();
    } catch (...) {
    }
}

QCoro::Task<> AlertsScreen::_load()
{
    QPointer<AlertsScreen> self(this);
    // Numbers this load so that only the newest one may change the screen. If load 1 is still
    // waiting when load 2 starts, the reply to load 1 finds 1 against 2 and returns without
    // touching the rows or the loading flag, and load 2 finishes the job.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        // The query does not filter on is_read, because the history view, the unread view and both
        // counters share this one result.
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("alerts"))
                              .select(QStringLiteral(
                                  "id, type, message, is_read, created_at, ref_table, ref_id, branch_id"))
                              .order(QStringLiteral("created_at"))
                              .limit(100)
                              .execute();
        if (!self || generation != self->_generation)
            co_return;
        self->_alerts = rowsOf(rows);
        self->_loading = false;
        self->rebuild();
        emit self->loaded();
    } catch (...) {
        // The failure path leaves _alerts alone, so the rows of the last successful load are drawn
        // again once loading ends.
        endFailedLoad(
            self, app::tr(QStringLiteral("Could not load alerts: ")), std::current_exception(), &friendlyError,
            [self] {
                self->_loading = false;
                self->rebuild();
            },
            [self] { emit self->loaded(); });
    }
}

namespace {
// Marks the alerts `which` selects read, then reloads the screen if it is still there; a
// failure shows `failure` and why.
QCoro::Task<> markAlertsRead(QPointer<AlertsScreen> self, platform::backend::Condition which, QString failure)
{
    // The parameters are taken by value: the coroutine frame keeps its own copies across the
    // waits, while references could outlive the caller's variables.
    try {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("alerts"))
            .update(readPatch())
            .where(which)
            .execute();
        if (self)
            co_await self->_load();
    } catch (...) {
        // The text is taken before the screen check and inside the handler, since
        // std::current_exception returns the error only while it is being handled. If the screen
        // is gone, the failure is dropped silently.
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(self, failureLine(failure, why), colmera::danger);
    }
}
} // namespace

QCoro::Task<> AlertsScreen::_markRead(const QString& id)
{
    // The go-to buttons call this for alerts that are already read too; the update then writes the
    // same value again and the list reloads.
    co_await markAlertsRead(this, platform::backend::Condition::eq(QStringLiteral("id"), id),
        app::tr(QStringLiteral("Could not mark read: ")));
}

QCoro::Task<> AlertsScreen::_markAllRead()
{
    QPointer<AlertsScreen> self(this);
    // The ids are fixed before the question is asked, so the number in the dialog matches the rows
    // that get written. Only loaded alerts are covered: any that arrived since the last load, or
    // fell outside its limit, stay unread. An empty list stops here, before a question about zero
    // alerts or an update with no ids.
    const QStringList ids = alertUnreadIds(_alerts);
    if (ids.isEmpty()) {
        platform::ui::showSnack(
            this, platform::ui::SnackTone::Neutral, app::tr(QStringLiteral("Nothing to clear")));
        co_return;
    }
    if (!confirmHook()(this, int(ids.size())))
        co_return;
    QList<platform::backend::FilterValue> idValues;
    for (const QString& id : ids)
        idValues.append(platform::backend::FilterValue(id));
    // One update covers the whole list, so there is a single reload and a single failure message
    // however many alerts are cleared.
    co_await markAlertsRead(self, platform::backend::Condition::in(QStringLiteral("id"), idValues),
        app::tr(QStringLiteral("Could not clear alerts: ")));
}

QPushButton* AlertsScreen::markReadButton(
    platform::ui::BottomSheet* sheet, const QString& id, QWidget* parent)
{
    // Closes the sheet, then marks the alert read.
    auto* read = sheetButton(app::tr(QStringLiteral("Mark as read")), false, parent);
    read->setObjectName(QStringLiteral("markRead"));
    QPointer<AlertsScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // The sheet is created with the window as its parent, not this screen, so either can disappear
    // without the other and each has its own check. The id is captured by copy because the alert
    // row it came from may be replaced by a reload.
    connect(read, &QPushButton::clicked, parent, [self, guard, id] {
        if (guard)
            guard->finishWith(QStringLiteral("read"));
        if (self)
            self->_markRead(id);
    });
    return read;
}

void AlertsScreen::openThenReload(QWidget* screen)
{
    auto* nav = platform::ui::Navigator::of(this);
    if (!screen || !nav) {
        // Nothing gets pushed on this path, so no watcher is set up and no reload follows.
        openScreen(this, screen); // the snack, or dropping the screen
        return;
    }
    // Reload once this screen is on top again.
    QPointer<AlertsScreen> self(this);
    QPointer<QWidget> opened(screen);
    auto* watch = new QObject(this);
    // The watcher is connected before the push, so it also hears the push itself and must ignore
    // it. While the opened screen is in the stack, or another screen is on top, it keeps waiting;
    // once the opened one is gone and this screen is on top, it reloads. The watch object is the
    // connection's context, so deleting it limits this to one reload per visit, and as a child of
    // this screen it also ends when the screen does.
    connect(nav, &platform::ui::Navigator::stackChanged, watch, [self, opened, nav, watch] {
        if (!self || (opened && nav->indexOf(opened) >= 0) || nav->top() != self.data())
            return;
        watch->deleteLater();
        self->_load();
    });
    nav->push(screen);
}

void AlertsScreen::_onTapAlert(const Json& alert)
{
    switch (alertOpenTarget(alert)) {
    case AlertOpen::ReceiptReview:
        // Both values are passed as text, whatever type the row holds. The alert is not marked
        // read here; the reload after the visit shows whatever state it has by then.
        openThenReload(ScreenRegistry::instance().create(QStringLiteral("ReceiptReviewScreen"),
            Json { { "table", rowText(alert, "ref_table").toStdString() },
                { "id", rowText(alert, "ref_id").toStdString() } }));
        return;
    case AlertOpen::SettlementPreview:
        _showSettlementPreview(alert);
        return;
    case AlertOpen::Detail:
        _showDetail(alert);
        return;
    }
}

platform::ui::BottomSheet* AlertsScreen::_showDetail(const Json& alert)
{
    const QString type = rowText(alert, "type");
    const AlertStyle style = alertStyleOf(type);
    auto* sheet = new platform::ui::BottomSheet(window());
    sheet->setObjectName(QStringLiteral("alertDetailSheet"));
    // The sheet deletes itself when closed, so a caller that keeps the returned pointer needs a
    // guarded one.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->addWidget(
        new ShellIconTile(style.icon, style.color, colmera::withOpacity(style.color, 0.12), 38, content));
    auto* names = new QVBoxLayout;
    names->addWidget(
        styledText(alertTypeLabel(type), TextStyle::of(16, QFont::Bold, colmera::scheme().ink), content));
    if (const auto branch = _branchOf(alert))
        names->addWidget(
            styledText(*branch, TextStyle::of(12, QFont::DemiBold, colmera::accentInk()), content));
    head->addLayout(names, 1);
    head->addWidget(styledText(alertTimeAgo(rowField(alert, "created_at"), platform::clock().nowUtc()),
        TextStyle::of(12, QFont::Medium, colmera::scheme().mutedText), content));
    col->addLayout(head);
    auto* message = styledText(
        rowText(alert, "message"), TextStyle::of(14, QFont::Normal, colmera::scheme().ink), content);
    message->setWrap(true);
    col->addWidget(message);
    auto* buttons = new QHBoxLayout;
    const QString id = rowText(alert, "id");
    QPointer<AlertsScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // Only some types have a destination. A stock alert gets "Go to Stock Alerts", an hr alert
    // gets no such button, and an hr alert that is already read ends up with no buttons at all.
    if (style.destination) {
        auto* go = sheetButton(
            app::tr(QStringLiteral("Go to")) + QLatin1Char(' ') + app::tr(style.destination->label), true,
            content);
        go->setObjectName(QStringLiteral("goTo"));
        const QString screen = style.destination->screen;
        // The sheet is closed first so that it does not lie over the new screen. The write is
        // started but not awaited, so navigation does not depend on the network or on the write
        // succeeding. The list can reload twice, once after the write and once on return, when the
        // visited screen may have changed more.
        connect(go, &QPushButton::clicked, content, [self, guard, id, screen] {
            if (guard)
                guard->finishWith(QStringLiteral("go"));
            if (!self)
                return;
            self->_markRead(id);
            self->openThenReload(ScreenRegistry::instance().create(screen));
        });
        buttons->addWidget(go);
    }
    if (alertIsUnread(alert)) {
        buttons->addWidget(markReadButton(sheet, id, content));
    }
    col->addLayout(buttons);
    sheet->setContent(content);
    sheet->open();
    return sheet;
}

// Takes the alert by value because the caller's row lives in the card's tap handler, and a rebuild
// during the wait would destroy it.
QCoro::Task<> AlertsScreen::_showSettlementPreview(Json alert)
{
    QPointer<AlertsScreen> self(this);
    QString link;
    try {
        const Json row = co_await platform::backend::BackendClient::instance()
                             .from(QStringLiteral("card_settlements"))
                             .select()
                             .eq(QStringLiteral("id"), rowText(alert, "ref_id"))
                             .maybeSingle()
                             .execute();
        // The row holds a storage path, not a usable address, so a second request exchanges it for
        // a signed link. An empty path skips that request and leaves link empty.
        const QString path = rowText(row, "receipt_url");
        if (!path.isEmpty())
            link = co_await platform::backend::BackendClient::instance()
                       .storage(QStringLiteral("settlement-receipts"))
                       .createSignedUrl(path, 3600);
    } catch (...) {
        // No row or no link: the sheet opens without a photo.
    }
    // Reached after success and failure alike, since the handler above swallows errors; the check
    // must come before the sheet asks for the screen's window.
    if (!self)
        co_return;
    // The branch name is looked up after the wait, so names that arrived meanwhile are used. The
    // unread state comes from the copied alert as it was when tapped, not from _alerts, which may
    // have been replaced.
    const std::optional<QString> branch = self->_branchOf(alert);
    const bool unread = alertIsUnread(alert);
    const QString id = rowText(alert, "id");

    auto* sheet = new platform::ui::BottomSheet(self->window());
    sheet->setObjectName(QStringLiteral("settlementPreview"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setTopRadius(20);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);
    auto* head = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->addWidget(styledText(app::tr(QStringLiteral("Card Settlement")),
        TextStyle::of(17, QFont::Bold, colmera::scheme().ink), content));
    if (branch)
        names->addWidget(
            styledText(*branch, TextStyle::of(12, QFont::DemiBold, colmera::accentInk()), content));
    head->addLayout(names, 1);
    auto* close = new QToolButton(content);
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    close->setStyleSheet(QStringLiteral("QToolButton{color:%1;background:transparent;border:none;font-size:16px;}")
                             .arg(colmera::scheme().ink.name()));
    head->addWidget(close);
    col->addLayout(head);
    // An empty link covers several cases at once: the lookup threw, the settlement has no path, or
    // signing threw. They look the same to the user.
    if (link.isEmpty()) {
        auto* slip = new QWidget(content);
        slip->setObjectName(QStringLiteral("noSlip"));
        auto* slipCol = new QVBoxLayout(slip);
        auto* mark = new QLabel(slip);
        mark->setPixmap(
            platform::ui::glyphPixmap(platform::ui::Glyph::BrokenImage, colmera::scheme().mutedText, 36));
        slipCol->addWidget(mark, 0, Qt::AlignHCenter);
        slipCol->addWidget(styledText(app::tr(QStringLiteral("No slip photo on this settlement")),
                               TextStyle::of(13, QFont::Medium, colmera::scheme().mutedText), slip),
            0, Qt::AlignHCenter);
        col->addWidget(slip);
    } else {
        auto* slip = new RemotePhotoView(QUrl(link), content);
        slip->setObjectName(QStringLiteral("slip"));
        col->addWidget(slip);
    }
    auto* message = styledText(
        rowText(alert, "message"), TextStyle::of(14, QFont::Normal, colmera::scheme().ink), content);
    message->setWrap(true);
    col->addWidget(message);
    auto* buttons = new QHBoxLayout;
    QPointer<platform::ui::BottomSheet> guard(sheet);
    auto* finance = sheetButton(app::tr(QStringLiteral("Go to Finance")), true, content);
    finance->setObjectName(QStringLiteral("goTo"));
    // The destination is fixed to finance, unlike in the detail sheet, because this sheet is
    // chosen by the reference table and the alert's type may name another screen or none.
    connect(finance, &QPushButton::clicked, content, [self, guard, id] {
        if (guard)
            guard->finishWith(QStringLiteral("go"));
        if (!self)
            return;
        self->_markRead(id);
        self->openThenReload(ScreenRegistry::instance().create(QStringLiteral("FinanceScreen")));
    });
    buttons->addWidget(finance);
    if (unread) {
        buttons->addWidget(markReadButton(sheet, id, content));
    }
    col->addLayout(buttons);
    connect(close, &QToolButton::clicked, sheet, &QDialog::reject);
    // QDialog emits finished on rejection too, so closing with the cross also refreshes the list.
    // When a button both closes the sheet and marks the alert read, two loads can overlap, and
    // _generation lets only the newer one land.
    connect(sheet, &QDialog::finished, self, [self] {
        if (self)
            self->_load();
    });
    sheet->setContent(content);
    sheet->open();
    // The sheet appears only after the network waits, so it cannot simply be returned as
    // _showDetail does; listeners get it through this signal.
    emit self->previewShown(sheet);
}

QWidget* AlertsScreen::card(const Json& alert)
{
    const AlertStyle style = alertStyleOf(rowText(alert, "type"));
    const bool unread = alertIsUnread(alert);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    // Read and unread differ in three ways that should change together: unread cards have this
    // coloured bar, a heavier message and full opacity, while read ones are dimmed at the end of
    // this method.
    if (unread) {
        auto* bar = new QWidget(row);
        bar->setFixedWidth(3);
        paintRoundedFill(bar, style.color.name(), 1);
        h->addWidget(bar);
    }
    h->addWidget(
        new ShellIconTile(style.icon, style.color, colmera::withOpacity(style.color, 0.12), 38, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* message = styledText(rowText(alert, "message"),
        TextStyle::of(14, unread ? QFont::DemiBold : QFont::Normal, colmera::scheme().ink), row);
    message->setWrap(true);
    texts->addWidget(message);
    QStringList facts;
    facts << alertTimeAgo(rowField(alert, "created_at"), platform::clock().nowUtc());
    if (const auto branch = _branchOf(alert))
        facts << *branch;
    texts->addWidget(styledText(facts.join(QStringLiteral("  ·  ")),
        TextStyle::of(12, QFont::Medium, colmera::scheme().mutedText), row));
    if (alertHasPhoto(alert))
        texts->addWidget(styledText(app::tr(QStringLiteral("Tap to review photo")),
            TextStyle::of(12, QFont::DemiBold, colmera::accentInk()), row));
    h->addLayout(texts, 1);
    h->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 16, row));
    AppCard::Options o;
    o.padding = QMargins(12, 12, 12, 12);
    QPointer<AlertsScreen> self(this);
    // The alert is captured by copy, since the card can outlive the row it was built from when
    // _load replaces _alerts.
    o.onTap = [self, alert] {
        if (self)
            self->_onTapAlert(alert);
    };
    auto* c = new AppCard(row, o);
    c->setObjectName(QStringLiteral("alert_") + rowText(alert, "id"));
    if (!unread) {
        // Each card needs its own effect object: Qt ties an effect to a single widget, and that
        // widget takes ownership of it.
        auto* dim = new QGraphicsOpacityEffect(c);
        dim->setOpacity(0.6);
        c->setGraphicsEffect(dim);
    }
    return c;
}

void AlertsScreen::rebuild()
{
    // Both pointers are null on the first call, from the constructor. Later calls often come from
    // a button inside these very widgets, such as the history switch, so deletion is deferred:
    // deleting at once would destroy the button while its click is still being handled. Removing
    // them from the layout straight away frees their place for the new ones.
    if (_top) {
        _col->removeWidget(_top);
        _top->deleteLater();
    }
    if (_body) {
        _col->removeWidget(_body);
        _body->deleteLater();
    }
    auto* actions = new QWidget;
    auto* ah = new QHBoxLayout(actions);
    ah->setContentsMargins(0, 0, 0, 0);
    auto* historyButton = new QToolButton(actions);
    historyButton->setObjectName(QStringLiteral("historyButton"));
    historyButton->setToolTip(app::tr(QStringLiteral("History")));
    historyButton->setIcon(QIcon(
        shellIconPixmap(QStringLiteral("history"), _history ? colmera::white : colmera::scheme().ink, 18)));
    historyButton->setCheckable(true);
    // The click also toggles the button itself, but setHistory replaces it with a new one set from
    // _history, so the member alone decides the state.
    historyButton->setChecked(_history);
    historyButton->setFixedSize(36, 36);
    paintKindFill(historyButton, QStringLiteral("QToolButton"), _history ? colmera::ink : colmera::scheme().surface, 10);
    QPointer<AlertsScreen> self(this);
    connect(historyButton, &QToolButton::clicked, this, [self] {
        if (self)
            self->setHistory(!self->_history);
    });
    ah->addWidget(historyButton);
    if (!_history) {
        auto* clear = new QToolButton(actions);
        clear->setObjectName(QStringLiteral("clearAllButton"));
        clear->setToolTip(app::tr(QStringLiteral("Clear all")));
        clear->setIcon(QIcon(shellIconPixmap(QStringLiteral("check"), colmera::scheme().ink, 18)));
        clear->setFixedSize(36, 36);
        paintKindFill(clear, QStringLiteral("QToolButton"), colmera::scheme().surface, 10);
        connect(clear, &QToolButton::clicked, this, [self] {
            if (self)
                self->_markAllRead();
        });
        ah->addWidget(clear);
    }
    // The bar is built before the loading check, so the history switch stays usable during a load.
    // Its subtitle then counts the previous rows, or zero on the first load.
    _top = new AppTopBar(QStringLiteral("Alerts"), subtitleText(), actions, this);
    _col->insertWidget(0, _top);

    if (_loading) {
        // The loading widget is stored in _body like the list is, so the next rebuild removes it
        // in the same way.
        _body = new LoadingWidget({}, this);
        _col->addWidget(_body, 1);
        return;
    }
    const Rows visible = alertVisible(_alerts, _history);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 8, 16, 24);
    col->setSpacing(8);
    if (visible.empty()) {
        col->addStretch();
        auto* empty = styledText(
            app::tr(_history ? QStringLiteral("No alerts yet") : QStringLiteral("You're all caught up")),
            TextStyle::of(15, QFont::DemiBold, colmera::scheme().mutedText), page);
        empty->setHAlign(Qt::AlignHCenter);
        empty->setObjectName(QStringLiteral("emptyText"));
        col->addWidget(empty);
        // Offered only when history has something to show. With 12 loaded alerts, all read, the
        // unread view says "You're all caught up" and adds "View history (12)"; with none loaded
        // there is no button.
        if (!_history && !_alerts.empty()) {
            auto* view = new QPushButton(app::tr(QStringLiteral("View history")) + QStringLiteral(" (")
                    + QString::number(_alerts.size()) + QLatin1Char(')'),
                page);
            view->setObjectName(QStringLiteral("viewHistory"));
            view->setFlat(true);
            connect(view, &QPushButton::clicked, this, [self] {
                if (self)
                    self->setHistory(true);
            });
            col->addWidget(view, 0, Qt::AlignHCenter);
        }
        col->addStretch();
    } else {
        for (const Json& a : visible)
            col->addWidget(card(a));
        // Takes up the spare height, so that a few cards stay together at the top instead of being
        // spread over the page.
        col->addStretch();
    }
    // Set after the page has its layout and contents, so the scroll area can size it properly; the
    // scroll area then owns the page and removes it together with _body.
    scroll->setWidget(page);
    _body = scroll;
    _col->addWidget(_body, 1);
}

QUILLORA_REGISTER_SCREEN(AlertsScreen)

} // namespace app
