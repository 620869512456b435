/*
 * Reads the newest 100 audit rows into _rows and shows those that match the chosen category. Only
 * a load goes to the backend; a chip just changes _category and draws again from the rows in
 * memory. Each redraw replaces the top bar, the chip row and the body in the column, and the body
 * is a spinner, an empty text or the list of entries. The free functions turn stored words and
 * times into icons, colours and readable text.
 */
#include "app/screens/more/audit_log_screen.h"
#include "app/theme/area_colors.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/status_chip.h"
#include "app/widgets/app_card.h"
#include "app/widgets/command_center_parts.h"
#include "app/widgets/nav/shell_icon_tile.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

// The category colours this screen names beyond the palette words.

QString auditCategoryIcon(const QString& category)
{
    // The match is exact, and a word outside these five, such as the "General" given to rows
    // without a category, gets the history icon.
    if (category == QLatin1String("Sales"))
        return QStringLiteral("sales");
    if (category == QLatin1String("HR"))
        return QStringLiteral("people");
    if (category == QLatin1String("Inventory"))
        return QStringLiteral("box");
    if (category == QLatin1String("Finance"))
        return QStringLiteral("bank");
    if (category == QLatin1String("Auth"))
        return QStringLiteral("lock");
    return QStringLiteral("history");
}

} // namespace

const QStringList& auditCategories()
{
    // Each word serves as chip label, chip object name and filter value, so it must equal the
    // stored category letter for letter; translation happens only on display. "All" is the
    // exception, a marker that auditFiltered() checks first.
    static const QStringList list { QStringLiteral("All"), QStringLiteral("Sales"), QStringLiteral("HR"),
        QStringLiteral("Inventory"), QStringLiteral("Finance"), QStringLiteral("Auth") };
    return list;
}

// A row whose category has no chip of its own is visible only under "All".
Rows auditFiltered(const Rows& rows, const QString& category)
{
    if (category == QLatin1String("All"))
        return rows;
    Rows out;
    for (const Json& r : rows)
        if (rowText(r, "category") == category)
            out.push_back(r);
    return out;
}

// The words here repeat those in auditCategories() and auditCategoryIcon(); a new category needs
// an entry in all three, or it falls back to grey and the history icon.
QColor auditCategoryColor(const QString& category)
{
    if (category == QLatin1String("Sales"))
        return colmera::success;
    if (category == QLatin1String("HR"))
        return colmera::markIndigo.current();
    if (category == QLatin1String("Inventory"))
        return colmera::markBrightGreen.current();
    if (category == QLatin1String("Finance"))
        return colmera::info;
    if (category == QLatin1String("Auth"))
        return colmera::accent;
    return colmera::mutedText;
}

QString auditActionText(const QString& action)
{
    // At least one underscore is required and only lower-case letters may stand around it.
    // "stock_adjusted" matches; "login" and "Stock adjusted" do not and go to the translation as
    // they are.
    static const QRegularExpression words(QStringLiteral("^[a-z]+(?:_[a-z]+)+$"));
    return words.match(action).hasMatch() ? statusText(action) : app::tr(action);
}

QString auditAge(const QString& createdAt, const QDateTime& nowUtc)
{
    const QDateTime at = parseIsoDateTime(createdAt);
    // A time ahead of the clock is held at 0, so clock skew between server and device reads as "0m
    // ago" and never as a negative age.
    const qint64 secs = at.isValid() ? std::max<qint64>(0, at.secsTo(nowUtc)) : 0;
    // Divisions drop the remainder: 119 seconds is 1 minute, 90 minutes is "1h ago", 1,439 minutes
    // is "23h ago" and 1,440 is "1d ago".
    const qint64 minutes = secs / 60;
    // In Arabic the word for "ago" stands before the number, so the text is built in a different
    // order. Hours and days go through the counting helpers, since Arabic nouns change form with
    // the number.
    if (appIsArabic()) {
        const QString ago = app::tr(QStringLiteral("ago")) + QLatin1Char(' ');
        if (minutes < 60)
            return ago + QString::number(minutes) + QLatin1Char(' ') + app::tr(QStringLiteral("min"));
        if (minutes < 24 * 60)
            return ago + fmtCount(minutes / 60, QStringLiteral("hours"));
        return ago + fmtDayCount(minutes / (24 * 60));
    }
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("m ago");
    if (minutes < 24 * 60)
        return QString::number(minutes / 60) + QStringLiteral("h ago");
    return QString::number(minutes / (24 * 60)) + QStringLiteral("d ago");
}

AuditLogScreen::AuditLogScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AuditLogScreen"));
    _col = app::screenColumn(this);
    QPointer<AuditLogScreen> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    // Needs _col from above. _loading starts out true, so this first drawing already shows the
    // spinner.
    rebuild();
    _load();
}

// The limit of 100 applies before the filter, so a category shows only those of its entries that
// are among the newest 100. A choice made during a load keeps the spinner and takes effect when
// the rows arrive.
void AuditLogScreen::choose(const QString& category)
{
    _category = category;
    rebuild();
}

// The pointer tells whether the screen outlived the wait, the number whether a later load has
// begun; both are checked after the wait and before any member is touched. With two refreshes in
// quick succession, only the second one's answer is used.
QCoro::Task<> AuditLogScreen::_load()
{
    QPointer<AuditLogScreen> self(this);
    const quint64 generation = ++_generation;
    _loading = true;
    // Rows of the previous read stay in _rows here, so the top bar keeps the old count beside the
    // spinner.
    rebuild();
    try {
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("audit_log"))
                              .select(QStringLiteral("id, category, created_at, action, user_name"))
                              .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                              .limit(100)
                              .execute();
        if (!self || generation != self->_generation)
            co_return;
        // Also stores how many items could not be read as rows, which rebuild() passes to the note
        // above the list.
        self->_rows = rowsOf(rows, &self->_unreadRows);
        app::settleLoad(self.data(), self->_loading, &AuditLogScreen::rebuild);
    } catch (...) {
        // The exception is available only inside this handler. Turning it into text needs nothing
        // from the screen, so it can come before the check.
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // _rows is left alone on failure, so entries from an earlier read are kept.
        app::settleLoad(self.data(), self->_loading, &AuditLogScreen::rebuild,
            failureLine(QStringLiteral("Could not load audit log: "), why));
    }
}

// Builds the new top bar and chips first, then retires the old widgets and adds the new ones in
// order: top bar, chips, body. Nothing is updated in place, so every change of state can simply
// call this.
void AuditLogScreen::rebuild()
{
    QPointer<AuditLogScreen> self(this);
    auto* refresh = ccRefreshButton(this, [self] { self->_load(); });
    // Counts all rows read, not just those of the chosen category.
    auto* top = new AppTopBar(QStringLiteral("Audit Log"),
        fmtCount(_rows.size(), QStringLiteral("system actions")), refresh, this);
    // Six short chips fit the narrowest window in one row.
    auto* chips = new QWidget(this);
    chips->setObjectName(QStringLiteral("auditChips"));
    chips->setFixedHeight(46);
    QWidget* strip = chips;
    auto* sh = new QHBoxLayout(strip);
    sh->setContentsMargins(16, 6, 16, 6);
    sh->setSpacing(8);
    for (const QString& c : auditCategories()) {
        const bool on = c == _category;
        auto* chip = new platform::ui::ChoiceChip(app::tr(c), strip);
        chip->setObjectName(QStringLiteral("chip_") + c);
        chip->setSelectedColor(colmera::accent);
        chip->setChecked(on);
        // choose() redraws the page and retires this very chip, so the call is queued until the
        // click has been fully handled. The word is captured by value because the chip may be gone
        // by then.
        connect(chip, &QPushButton::clicked, this, [self, c] {
            if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self, c] {
                        if (self)
                            self->choose(c);
                    },
                    Qt::QueuedConnection);
        });
        sh->addWidget(chip);
    }
    sh->addStretch();
    // deleteLater() is used because a redraw can start from one of these widgets: the refresh
    // button calls _load(), which redraws before its first wait. Hiding and detaching them takes
    // them off the screen at once, and the null keeps _top, _chips and _body from pointing at
    // retired widgets.
    for (QWidget** old : { &_top, &_chips, &_body })
        if (*old) {
            _col->removeWidget(*old);
            (*old)->hide();
            (*old)->setParent(nullptr);
            (*old)->deleteLater();
            *old = nullptr;
        }
    _top = top;
    _chips = chips;
    _col->addWidget(_top);
    _col->addWidget(_chips);
    const Rows shown = _filtered();
    // Loading is tested first, so a reload shows the spinner even when older rows are at hand.
    if (_loading) {
        _body = new LoadingWidget(app::tr(QStringLiteral("Loading audit log...")), this);
    } else if (shown.empty()) {
        // Shown both when the log is empty and when the chosen category has no entry among the
        // rows read.
        auto* none = styledText(app::tr(QStringLiteral("No log entries yet")),
            TextStyle::of(14, QFont::Medium, colmera::scheme().mutedText), this);
        none->setObjectName(QStringLiteral("auditEmpty"));
        none->setHAlign(Qt::AlignHCenter);
        auto* w = new QWidget(this);
        auto* c = new QVBoxLayout(w);
        c->addStretch();
        c->addWidget(none);
        c->addStretch();
        _body = w;
    } else {
        QVBoxLayout* col = nullptr;
        auto* area = ccClearScrollPage(this, QMargins(16, 4, 16, 24), 8, &col);
        if (QWidget* unread = unreadRowsNote(_unreadRows, area))
            col->addWidget(unread);
        feedRowsAsSeen(area, col, shown, [this](const Json& r) { return _entry(r); });
        col->addStretch();
        _body = area;
    }
    _col->addWidget(_body, 1);
}

// Null fields get substitute words: "General" for the category, "Action" for the action and
// "System" for the user. Icon and colour are looked up with the stored category word, before
// translation.
QWidget* AuditLogScreen::_entry(const Json& row)
{
    const QString category
        = rowField(row, "category").is_null() ? QStringLiteral("General") : rowText(row, "category");
    const QColor c = auditCategoryColor(category);
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    // One colour serves twice, solid for the icon and at 12% opacity for the tile behind it.
    h->addWidget(new ShellIconTile(auditCategoryIcon(category), c, colmera::withOpacity(c, 0.12), 38, inner));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString action = rowField(row, "action").is_null() ? QStringLiteral("Action") : rowText(row, "action");
    auto* a = styledText(auditActionText(action), TextStyle::of(14, QFont::DemiBold, colmera::scheme().ink), inner);
    a->setObjectName(QStringLiteral("auditAction"));
    a->setMaxLines(2);
    texts->addWidget(a);
    // "System" is translated here, while a real user name is shown as stored. The substitute
    // "Action" needs no translation above because auditActionText() does it.
    const QString who
        = rowField(row, "user_name").is_null() ? app::tr(QStringLiteral("System")) : rowText(row, "user_name");
    // In Arabic the category leads (it reads first from the right).
    auto* line = styledText(appIsArabic() ? app::tr(category) + QStringLiteral(" · ") + who
                                          : who + QStringLiteral(" · ") + app::tr(category),
        TextStyle::of(12, QFont::Normal, colmera::scheme().mutedText), inner);
    line->setObjectName(QStringLiteral("auditWho"));
    texts->addWidget(line);
    h->addLayout(texts, 1);
    // The age is worked out once, when the card is built, so it stays as it is until the card is
    // built again.
    auto* age = styledText(auditAge(rowText(row, "created_at"), platform::clock().nowUtc()),
        TextStyle::of(11, QFont::Medium, colmera::scheme().mutedText), inner);
    age->setObjectName(QStringLiteral("auditAge"));
    h->addWidget(age);
    AppCard::Options o;
    o.padding = QMargins(12, 10, 12, 10);
    return new AppCard(inner, o);
}

QUILLORA_REGISTER_SCREEN(AuditLogScreen)

} // namespace app
