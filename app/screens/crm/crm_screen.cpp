/*
 * Lists the guests with their totals and, for a tapped guest, the log of interactions with a sheet
 * that adds one. The free functions turn a row into text and figures. Both screens load alike:
 * _load raises _generation, shows the loading state through rebuild, awaits the backend, and
 * writes _rows only if the screen still exists and no newer load has begun; the page is then laid
 * from _rows. The search filters by _submitted, the text last confirmed, and not by what the field
 * holds at the moment. Closing the sheet makes the detail screen load again.
 */
#include "app/screens/crm/crm_screen.h"

#include "app/core/widgets/submit_guard.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/crm/guest_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

// The add sheet of the guest detail: Kind (required) and Note, saved as one row.
class CrmInteractionSheet : public GuestFormSheet {
public:
    CrmInteractionSheet(QWidget* anchor, QString guestId)
        : GuestFormSheet(anchor, 0.9, QStringLiteral("addInteractionSheet"), app::tr(QStringLiteral("Add Interaction")))
        , _guestId(std::move(guestId))
    {
        QWidget* content = formPage();
        QVBoxLayout* col = form();
        col->addWidget(guestLabelledField(app::tr(QStringLiteral("Kind")), _kind, content));
        _kind->setObjectName(QStringLiteral("kindField"));
        // Prefilled with the stored word, not a translation, so a user who only writes a note
        // saves a valid kind without touching this field.
        _kind->setText(QStringLiteral("note"));
        _kind->setPlaceholderText(app::tr(QStringLiteral("e.g. call, visit, complaint")));
        _required
            = guestText(app::tr(QStringLiteral("Required")), 11, QFont::Normal, colmera::danger, content);
        _required->setObjectName(QStringLiteral("kindRequired"));
        _required->hide();
        col->addWidget(_required);
        col->addWidget(guestFieldLabel(app::tr(QStringLiteral("Note")), content));
        _note = new QPlainTextEdit(content);
        _note->setObjectName(QStringLiteral("noteField"));
        _note->setFixedHeight(90);
        col->addWidget(_note);
        _save = finishForm(app::tr(QStringLiteral("Save")), [this] { save(); });
    }

    // Inserts one row and closes the sheet on success. The sheet can be dismissed while the insert
    // runs, so self is checked after the await before any member is used.
    QCoro::Task<> save()
    {
        QPointer<CrmInteractionSheet> self(this);
        // A tap while an earlier save is still running ends here, so one filled sheet does not
        // become two rows.
        if (SubmitGuard::busy(_save))
            co_return;
        const QString kind = _kind->text().trimmed();
        // Set on each attempt, in both directions: a blank kind shows the line, and a later
        // attempt with a kind hides it again. A kind of spaces alone counts as blank because it is
        // trimmed first.
        _required->setVisible(kind.isEmpty());
        if (kind.isEmpty())
            co_return;
        // Lives in the coroutine's frame and therefore stays in force across the await. It is made
        // after the check of the kind, so a refused attempt never marks the button busy.
        const SubmitGuard busy(_save);
        Json row = Json::object();
        row["guest_id"] = platform::toUtf8(_guestId);
        row["kind"] = platform::toUtf8(kind);
        row["note"] = platform::toUtf8(_note->toPlainText().trimmed());
        try {
            co_await platform::backend::BackendClient::instance()
                .from(QStringLiteral("crm_interactions"))
                .insert(row)
                .execute();
        } catch (...) {
            if (!self)
                co_return;
            // The sheet stays open with its text, so the user can try again after a failed insert.
            platform::ui::showSnackBar(self, app::tr(QStringLiteral("Failed to save")),
                platform::ui::snackColor(platform::ui::SnackTone::Neutral));
            co_return;
        }
        if (!self)
            co_return;
        // Called before closing so that the button does not become usable again when the guard
        // goes out of scope on a sheet that has already saved.
        busy.keepDisabled();
        // Closing the dialog emits finished, which the detail screen answers by loading the log;
        // the new row appears that way and is not added by hand.
        self->close();
    }

private:
    QString _guestId;
    QLineEdit* _kind = nullptr;
    QPlainTextEdit* _note = nullptr;
    platform::ui::TextBlock* _required = nullptr;
    QPushButton* _save = nullptr;
};

QWidget* crmAvatarWidget(const QString& letter, QWidget* parent)
{
    return guestBadge(letter, 40, 20, 0, true, parent, 0.14);
}

} // namespace

// --- rules

QString crmCleanSearch(const QString& submitted)
{
    // Removes commas, parentheses, double quotes and backslashes instead of escaping them, so
    // "Cafe, (North)" is searched as "Cafe North". The second trim is needed because a removal can
    // bare spaces: "( Ann )" becomes " Ann " and then "Ann". Text made up only of such characters
    // ends up empty, which _load treats as no search.
    QString s = submitted.trimmed();
    static const QRegularExpression reserved(QStringLiteral("[,()\"\\\\]"));
    s.remove(reserved);
    return s.trimmed();
}

// Builds a "contains" match, regardless of case, on name and on phone; _load joins the two with
// orWhere, so one hit is enough. Call it with non-empty text only: an empty one would give "%%",
// which still leaves out guests whose name and phone are both null.
QList<platform::backend::Condition> crmSearchConditions(const QString& cleaned)
{
    using platform::backend::Condition;
    // The text passes through likeLiteral before the wildcards are put around it; the other way
    // round, these two percent signs would be treated as typed text.
    const QString pattern
        = QStringLiteral("%") + platform::backend::likeLiteral(cleaned) + QStringLiteral("%");
    return { Condition::ilike(QStringLiteral("name"), pattern),
        Condition::ilike(QStringLiteral("phone"), pattern) };
}

double crmNum(const Json& row, const char* column)
{
    return rowNumber(row, column);
}

QString crmMoney(double v)
{
    return fmtEgp(v);
}

QString crmGuestName(const Json& row)
{
    const QString n = rowText(row, "name").trimmed();
    return n.isEmpty() ? QStringLiteral("—") : n;
}

// Uses the same trimming and the same dash as crmGuestName, so a guest without a name gets
// matching badge and title.
QString crmAvatar(const Json& row)
{
    const QString n = rowText(row, "name").trimmed();
    return n.isEmpty() ? QStringLiteral("—") : n.left(1).toUpper();
}

// Gives zero to three lines, leaving out whatever is blank so that the tile has no gaps. Area
// "North" and brand "Grill" give "North · Grill"; with one of them missing the other stands alone,
// without the separator.
QStringList crmTileLines(const Json& row)
{
    QStringList lines;
    const QString phone = rowText(row, "phone").trimmed();
    if (!phone.isEmpty())
        lines << phone;
    QStringList mid;
    for (const char* c : { "area", "last_brand" }) {
        const QString v = rowText(row, c).trimmed();
        if (!v.isEmpty())
            mid << v;
    }
    if (!mid.isEmpty())
        lines << mid.join(QStringLiteral(" · "));
    const QString items = rowText(row, "last_items").trimmed();
    if (!items.isEmpty())
        lines << items;
    return lines;
}

// Null gives an empty text, and a value that does not parse is shown as received, so odd data
// stays visible. A valid time is moved to the local zone before formatting, which can change the
// day: 22:30 UTC reads as 12:30 AM of the next day in a zone two hours ahead.
QString crmFmtDate(const Json& value)
{
    if (value.is_null())
        return {};
    const QString raw = toText(value);
    const QDateTime at = parseIsoDateTime(raw);
    if (!at.isValid())
        return raw;
    return fmtDate(at.toTimeZone(platform::clock().localZone()), QStringLiteral("d MMM yyyy, h:mm a"));
}

// Only the fallback is translated; a stored kind is free text from the sheet and is shown as it
// was typed.
QString crmKindLabel(const Json& row)
{
    const QString k = rowText(row, "kind").trimmed();
    return k.isEmpty() ? app::tr(QStringLiteral("note")) : k;
}

// The guest count is the number of rows, while visits and spend are sums over them. With a search
// active the figures therefore describe the matches, not all guests.
CrmTotals crmTotals(const Rows& rows)
{
    CrmTotals t;
    t.guests = qint64(rows.size());
    for (const Json& r : rows) {
        t.visits += crmNum(r, "visits");
        t.spend += crmNum(r, "total_spend");
    }
    return t;
}

// --- the list

CrmScreen::CrmScreen(QWidget* parent)
    : QWidget(parent)
{
    QPointer<CrmScreen> self(this);
    auto* sms = new QToolButton;
    sms->setObjectName(QStringLiteral("smsBroadcast"));
    sms->setToolTip(app::tr(QStringLiteral("SMS Broadcast")));
    sms->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Megaphone, colmera::scheme().ink, 18));
    sms->setFixedSize(36, 36);
    sms->setAutoRaise(true);
    connect(sms, &QToolButton::clicked, this, [self] {
        if (self)
            openScreenNamed(self, QStringLiteral("CustomerBroadcastScreen"));
    });
    _col = guestScreenFrame(this, QStringLiteral("CrmScreen"), app::tr(QStringLiteral("Guest CRM")),
        app::tr(QStringLiteral("Guests, visits and interactions")), [this] { _load(); }, sms);

    auto* searchRow = new QWidget(this);
    auto* sh = new QHBoxLayout(searchRow);
    sh->setContentsMargins(16, 10, 16, 2);
    sh->setSpacing(6);
    _search = new QLineEdit(searchRow);
    _search->setObjectName(QStringLiteral("searchField"));
    _search->setPlaceholderText(app::tr(QStringLiteral("Search name or phone")));
    _search->setMinimumHeight(40);
    sh->addWidget(_search, 1);
    _clear = new QToolButton(searchRow);
    _clear->setObjectName(QStringLiteral("clearSearch"));
    _clear->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::scheme().mutedText, 16));
    _clear->setAutoRaise(true);
    _clear->hide();
    sh->addWidget(_clear);
    _col->addWidget(searchRow);
    connect(_search, &QLineEdit::returnPressed, this, [self] {
        if (self)
            self->submitSearch();
    });
    connect(_clear, &QToolButton::clicked, this, [self] {
        if (self)
            self->clearSearch();
    });
    // Has to follow the creation of _search and _clear, because rebuild reads the one and shows or
    // hides the other. _load calls rebuild too, so it has the same need.
    rebuild();
    _load();
}

// Typing alone sends no query. The text is copied here, and a refresh repeats the search last
// submitted even if the field has been edited since.
void CrmScreen::submitSearch()
{
    _submitted = _search->text();
    _load();
}

void CrmScreen::clearSearch()
{
    // The field is emptied before _load, whose rebuild then finds it blank and hides the clear
    // button.
    _search->clear();
    _submitted.clear();
    _load();
}

QCoro::Task<> CrmScreen::_load()
{
    QPointer<CrmScreen> self(this);
    // Each load takes a new number. If the user submits a second search before the first has
    // answered, the first one finds a different _generation afterwards and leaves _rows alone.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    const QString cleaned = crmCleanSearch(_submitted);
    try {
        // A named routine: g++ 12 destroys a capturing temporary of a co_await twice.
        const PageRoutine page = [cleaned](int first, int last) {
            auto q
                = platform::backend::BackendClient::instance()
                      .from(QStringLiteral("crm_guests"))
                      .select(QStringLiteral(
                          "id, name, phone, visits, total_spend, area, last_brand, last_items, last_seen"));
            // Without search text no condition is added at all, so guests lacking both name and
            // phone are listed as well.
            if (!cleaned.isEmpty())
                q.orWhere(crmSearchConditions(cleaned));
            // Guests seen most recently come first; those with no last_seen go to the end instead
            // of heading the list.
            q.order(QStringLiteral("last_seen"), platform::backend::SortOrder::Descending,
                 platform::backend::Nulls::Last)
                .range(first, last);
            return q.execute();
        };
        Rows rows = co_await fetchAllRows(page);
        if (!self || generation != self->_generation)
            co_return;
        self->_rows = std::move(rows);
        settleLoad(self.data(), self->_loading, &CrmScreen::rebuild);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // The old rows are dropped on failure. They may belong to another search, and keeping them
        // would show guests and totals that do not fit the text in the field.
        self->_rows.clear();
        settleLoad(
            self.data(), self->_loading, &CrmScreen::rebuild, failureLine(QStringLiteral("Could not load CRM data: "), why));
    }
}

void CrmScreen::_openGuest(const Json& row)
{
    // The builder holds its own copy of the row, so it does not depend on _rows, which the next
    // load replaces.
    openScreenBuilt(this, [row] { return new GuestDetailScreen(row); });
}

void CrmScreen::rebuild()
{
    // The clear button follows the field as it stood at this rebuild.
    _clear->setVisible(!_search->text().isEmpty());
    // The callback fills the page: the totals first, then either the empty message or the guest
    // tiles. The totals card is shown for an empty result too, with zeros.
    guestListBody(this, _col, _body, _loading, QStringLiteral("crmList"), [this](QVBoxLayout* col, QWidget* page) {
        col->addWidget(_summaryCard());
        if (_rows.empty())
            col->addWidget(guestEmpty(QStringLiteral("👥"), app::tr(QStringLiteral("No guests found")), {}, page));
        // By position in _rows rather than a copy of thousands of rows; a reload rebuilds
        // the page before _rows changes again.
        pageListAsSeen(qobject_cast<QScrollArea*>(page), col, int(_rows.size()), [this](int at, QWidget*) {
            // Tiles are made on request, by position. A position outside the current _rows yields
            // no tile instead of reading past the end.
            return std::size_t(at) < _rows.size() ? _guestTile(_rows[std::size_t(at)]) : nullptr;
        });
    });
}

// Works the totals out from _rows at each rebuild, so there is no second copy of the figures to
// keep in step with the list.
QWidget* CrmScreen::_summaryCard()
{
    const CrmTotals t = crmTotals(_rows);
    QWidget* card = guestFigureCard(
        {
            { QStringLiteral("Guests"), fmtNum(double(t.guests)), QStringLiteral("sumGuests"), true,
                platform::ui::Glyph::City },
            { QStringLiteral("Visits"), fmtNum(t.visits), QStringLiteral("sumVisits"), true,
                platform::ui::Glyph::Shop },
            { QStringLiteral("Total Spend"), crmMoney(t.spend), QStringLiteral("sumSpend"), true,
                platform::ui::Glyph::CheckCircle },
        },
        8);
    card->setObjectName(QStringLiteral("summaryCard"));
    return card;
}

QWidget* CrmScreen::_guestTile(const Json& row)
{
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(crmAvatarWidget(crmAvatar(row), inner), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = guestText(crmGuestName(row), 14, QFont::DemiBold, colmera::scheme().ink, inner);
    title->setObjectName(QStringLiteral("guestName"));
    // Name and detail lines are held to one line each, so long stored text cannot stretch a tile
    // in the list.
    title->setMaxLines(1);
    texts->addWidget(title);
    for (const QString& line : crmTileLines(row)) {
        auto* l = guestText(line, 12, QFont::Normal, colmera::scheme().mutedText, inner);
        l->setMaxLines(1);
        texts->addWidget(l);
    }
    h->addLayout(texts, 1);
    QVBoxLayout* end = guestEndFigure(crmMoney(crmNum(row, "total_spend")), 13, colmera::scheme().ink,
        fmtNum(crmNum(row, "visits")) + QLatin1Char(' ') + app::tr(QStringLiteral("visits")), inner);
    end->setSpacing(2);
    end->addStretch();
    h->addLayout(end);
    AppCard::Options o;
    o.padding = QMargins(12, 10, 12, 10);
    QPointer<CrmScreen> self(this);
    // The tap can come long after the tile was made. The copy keeps the handler apart from the
    // storage of _rows, to which a reference would dangle once a reload has replaced it.
    const Json copy = row;
    o.onTap = [self, copy] {
        if (self)
            self->_openGuest(copy);
    };
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("guestTile"));
    return card;
}

// --- one guest's interactions

GuestDetailScreen::GuestDetailScreen(const Json& guest, QWidget* parent)
    : QWidget(parent)
    , _guest(guest)
    , _guestId(rowText(guest, "id"))
{
    // The guest's name is the title, kept as it stands.
    _col = guestScreenFrame(this, QStringLiteral("GuestDetailScreen"), crmGuestName(guest),
        app::tr(QStringLiteral("Interactions")), [this] { _load(); });
    // _guest and _guestId are set in the initialiser list, before anything here runs; _load
    // filters by the id, so it has to be known by the time the constructor calls it.
    QPointer<GuestDetailScreen> self(this);
    rebuild();
    _col->addWidget(guestFab(
        app::tr(QStringLiteral("Add")), QStringLiteral("addInteraction"),
        [self] {
            if (self)
                self->_addInteraction();
        },
        this));
    _load();
}

// Reads the guest's 100 newest interactions, latest first; older ones do not appear on this
// screen. Overlapping loads, such as a refresh just before the sheet closes, are settled by
// _generation as in the guest list.
QCoro::Task<> GuestDetailScreen::_load()
{
    QPointer<GuestDetailScreen> self(this);
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("crm_interactions"))
                              .select(QStringLiteral("id, kind, note, created_at"))
                              .eq(QStringLiteral("guest_id"), _guestId)
                              .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                              .limit(100)
                              .execute();
        if (!self || generation != self->_generation)
            co_return;
        self->_rows = rowsOf(rows);
        settleLoad(self.data(), self->_loading, &GuestDetailScreen::rebuild);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // After a failure the log is emptied, so the page does not pass off earlier interactions
        // as the current state next to the error message.
        self->_rows.clear();
        settleLoad(self.data(), self->_loading, &GuestDetailScreen::rebuild,
            failureLine(QStringLiteral("Could not load interactions: "), why));
    }
}

// Opens the sheet over the whole window, not just this widget, and returns at once; QDialog::open
// does not wait for the user. The result arrives through finished, which is connected before the
// sheet opens.
QWidget* GuestDetailScreen::_addInteraction()
{
    auto* sheet = new CrmInteractionSheet(window(), _guestId);
    QPointer<GuestDetailScreen> self(this);
    // After a save or a dismissal alike, the log is read again.
    connect(sheet, &QDialog::finished, this, [self] {
        // The sheet may finish when this screen is already gone, so the pointer is tested first.
        if (self)
            self->_load();
    });
    sheet->open();
    return sheet;
}

void GuestDetailScreen::rebuild()
{
    // Like the guest list, the page is laid from _rows in a callback, but here the feed gets all
    // rows directly: the query's limit keeps them to 100, so there is no paging by position.
    guestListBody(
        this, _col, _body, _loading, QStringLiteral("interactionList"),
        [this](QVBoxLayout* col, QWidget* page) {
            if (_rows.empty())
                col->addWidget(
                    guestEmpty(QStringLiteral("💬"), app::tr(QStringLiteral("No interactions yet")), {}, page));
            guestFeedRows(col, page, _rows, [this](const Json& r) { return _interactionTile(r); });
        },
        1);
}

QWidget* GuestDetailScreen::_interactionTile(const Json& row)
{
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* chip = guestPill(crmKindLabel(row), colmera::accentInk(), inner);
    chip->setObjectName(QStringLiteral("kindChip"));
    top->addWidget(chip);
    top->addStretch();
    // The raw field is passed on, not its text, because crmFmtDate tells a null apart and then
    // leaves the time blank.
    auto* when = guestText(
        crmFmtDate(rowField(row, "created_at")), 11, QFont::Normal, colmera::scheme().mutedText, inner);
    when->setObjectName(QStringLiteral("interactionTime"));
    top->addWidget(when);
    col->addLayout(top);
    const QString note = rowText(row, "note").trimmed();
    // A note is optional in the sheet and is stored as empty text when left out; the tile then
    // shows just the kind and the time. A note that exists is wrapped and shown in full, since no
    // other view here opens it.
    if (!note.isEmpty()) {
        auto* n = guestText(note, 13, QFont::Normal, colmera::scheme().ink, inner);
        n->setWrap(true);
        col->addWidget(n);
    }
    auto* card = new AppCard(inner);
    card->setObjectName(QStringLiteral("interactionTile"));
    return card;
}

// Only the list is registered. GuestDetailScreen needs a guest row to start from, so _openGuest
// builds it directly.
QUILLORA_REGISTER_SCREEN(CrmScreen)

} // namespace app
