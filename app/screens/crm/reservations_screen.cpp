/*
 * Shows the selected branch's bookings for the current day and its waitlist, and lets staff add to
 * either. The screen loads both lists page by page, keeps them in members and redraws the whole
 * body from those members. A change of selected branch starts a new load, and a generation number
 * lets only the newest load publish its rows. The add sheet checks the typed fields, looks for a
 * nearby booking of the same table, inserts one row, then calls back so that the screen closes it
 * and reloads. Booking times are handled as wall-clock text without an offset, so the writer, the
 * day window and the clash window must share one format.
 */
#include "app/screens/crm/reservations_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/crm/guest_kit.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/branch_switcher.h"
#include "app/core/widgets/number_field.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace app {

namespace {

// Writes no zone or offset. Both the stored booking times and the bounds they are compared with
// use this format, so change it for all of them or for none.
const QString kReservationsWallFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// Puts the question together from separately translated pieces joined by spaces, such as "Table 5
// has another booking for Ana around this time. Book anyway?". The table and guest name are
// inserted as they were stored or typed. The result is true only when the user confirms.
bool reservationsDefaultPrompt(QWidget* parent, const QString& table, const QString& otherGuest)
{
    const QString body = QStringList { app::tr(QStringLiteral("Table")), table,
        app::tr(QStringLiteral("has another booking for")), otherGuest,
        app::tr(QStringLiteral("around this time. Book anyway?")) }
                             .join(QLatin1Char(' '));
    return platform::ui::confirm(parent, app::tr(QStringLiteral("Table already booked nearby")), body,
        app::tr(QStringLiteral("Book Anyway")), app::tr(QStringLiteral("Cancel")));
}

// "4 guests": the party size of a booking or a waiting party (0 when not given).
QString reservationsPartyText(const Json& row)
{
    const QString party = rowField(row, "party_size").is_null() ? QStringLiteral("0") : rowText(row, "party_size");
    return party + QLatin1Char(' ') + app::tr(QStringLiteral("guests"));
}

// The text column of a booking or a waiting party, starting with the guest's name.
QVBoxLayout* reservationsNameColumn(const Json& row, QWidget* inner)
{
    auto* col = new QVBoxLayout;
    col->setSpacing(3);
    const QString name = rowText(row, "guest_name");
    // A row without a guest name gets a dash, so the tile keeps its first text line.
    col->addWidget(guestText(
        name.isEmpty() ? QStringLiteral("—") : name, 14, QFont::DemiBold, colmera::scheme().ink, inner));
    return col;
}

} // namespace

// --- rules

QString reservationsWallText(const QDate& day, const QTime& time)
{
    // UTC serves only as a zone without clock changes: a time that daylight saving skips locally,
    // such as 02:30 on the changeover night, is still written as 02:30. Nothing is converted, as
    // day and time are already local readings.
    return QDateTime(day, time, QTimeZone::utc()).toString(kReservationsWallFormat);
}

// Returns midnight today and midnight tomorrow as wall-clock text. The end is meant to be
// exclusive: _load asks for times at or after the first and before the second, so a booking at
// 00:00 tomorrow belongs to tomorrow only.
std::pair<QString, QString> reservationsDayWindow(const QDateTime& nowLocal)
{
    const QDate today = nowLocal.date();
    return { reservationsWallText(today, QTime(0, 0)), reservationsWallText(today.addDays(1), QTime(0, 0)) };
}

// Gives the times 90 minutes before and after a booking, or nothing when the text can't be read.
// For 19:00 the bounds are 17:30 and 20:30. Near midnight they cross into the next or previous
// day, so 23:30 gives 22:00 and 01:00 on the following date. Only the first 19 characters are
// parsed, which drops milliseconds and any offset.
std::optional<std::pair<QString, QString>> reservationsClashBounds(const QString& reservedFor)
{
    // Wall-clock arithmetic: the column holds wall-clock times, so the window is too.
    QDateTime at = QDateTime::fromString(reservedFor.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!at.isValid())
        return std::nullopt;
    // Relabels the parsed value as UTC while keeping its clock reading, so adding seconds moves
    // the clock by exactly that much even on a night when the local clocks change.
    at.setTimeZone(QTimeZone::utc());
    return std::make_pair(at.addSecs(-90 * 60).toString(kReservationsWallFormat),
        at.addSecs(90 * 60).toString(kReservationsWallFormat));
}

// Translates the four known statuses. Another value is returned untranslated, so a status added in
// the database still appears as its raw text.
QString reservationsStatusLabel(const QString& status)
{
    if (status == QLatin1String("booked"))
        return app::tr(QStringLiteral("Booked"));
    if (status == QLatin1String("seated"))
        return app::tr(QStringLiteral("Seated"));
    if (status == QLatin1String("no_show"))
        return app::tr(QStringLiteral("No show"));
    if (status == QLatin1String("cancelled"))
        return app::tr(QStringLiteral("Cancelled"));
    return status;
}

// A status without a case of its own, including "booked", gets the accent colour.
QColor reservationsStatusColor(const QString& status)
{
    if (status == QLatin1String("seated"))
        return colmera::success;
    if (status == QLatin1String("no_show"))
        return colmera::danger;
    if (status == QLatin1String("cancelled"))
        return colmera::mutedText;
    return colmera::accent;
}

// Compares the stored text exactly, including letter case. Rows with another status are skipped.
int reservationsCountBy(const Rows& rows, const QString& status)
{
    int n = 0;
    for (const Json& r : rows)
        if (rowText(r, "status") == status)
            ++n;
    return n;
}

// Turns a stored moment into a clock time for the tile, with "--:--" for a missing or unreadable
// value.
QString reservationsFmtTime(const Json& value)
{
    if (value.is_null())
        return QStringLiteral("--:--");
    const QDateTime at = parseIsoDateTime(toText(value));
    // A bare date such as "2030-01-05" has 10 characters and parses to a valid moment, but it
    // holds no time. The length test keeps it from being shown as midnight.
    if (!at.isValid() || toText(value).size() < 11)
        return QStringLiteral("--:--");
    return fmtClockTime(at.toTimeZone(platform::clock().localZone()));
}

// Reads typed text as a whole number, or gives nothing. "4" gives 4, while "2.5" is refused. "3.0"
// is refused too: its value is whole, but the point in the text is enough to reject it.
std::optional<qint64> reservationsWholeNumber(const QString& typed)
{
    const std::optional<double> v = parseTypedNumber(typed);
    const std::optional<qint64> whole = v ? wholeNumber(*v) : std::nullopt;
    // The order of the tests matters: a missing whole number ends the condition first, so neither
    // optional is read while empty.
    if (!whole || double(*whole) != *v || typed.contains(QLatin1Char('.')))
        return std::nullopt;
    return whole;
}

// --- the sheet

ReservationSheet::ClashPrompt& ReservationSheet::clashPrompt()
{
    // One prompt shared by all sheets and handed out by reference, so assigning to it replaces the
    // question for each later save. It starts as the modal dialog above.
    static ClashPrompt prompt = reservationsDefaultPrompt;
    return prompt;
}

// Builds the fields of both modes once. Switching mode only shows or hides them, so text typed in
// one mode is still there after going to the other and back. The branch is fixed here and doesn't
// follow a later change of selection.
ReservationSheet::ReservationSheet(
    std::optional<QString> branchId, std::function<void()> onSaved, QWidget* parent)
    : QWidget(parent)
    , _branchId(std::move(branchId))
    , _onSaved(std::move(onSaved))
{
    setObjectName(QStringLiteral("reservationSheet"));
    const QTime now = platform::clock().nowLocal().time();
    // Drops the seconds, so the suggested time is a full minute: at 18:42:37 the sheet offers
    // 18:42.
    _time = QTime(now.hour(), now.minute());
    QVBoxLayout* col = guestFormColumn(this);
    _title = guestText({}, 17, QFont::Bold, colmera::scheme().ink, this);
    col->addWidget(_title);
    auto* modes = new QHBoxLayout;
    modes->setSpacing(8);
    _modeBooking = new QPushButton(app::tr(QStringLiteral("Reservation")), this);
    _modeBooking->setObjectName(QStringLiteral("modeReservation"));
    _modeWaitlist = new QPushButton(app::tr(QStringLiteral("Waitlist")), this);
    _modeWaitlist->setObjectName(QStringLiteral("modeWaitlist"));
    QPointer<ReservationSheet> self(this);
    for (QPushButton* b : { _modeBooking, _modeWaitlist }) {
        b->setMinimumHeight(40);
        modes->addWidget(b, 1);
        // Captured by value for each button, so that a click knows its own mode after the loop has
        // ended.
        const bool wl = b == _modeWaitlist;
        connect(b, &QPushButton::clicked, this, [self, wl] {
            if (self)
                self->setWaitlistMode(wl);
        });
    }
    col->addLayout(modes);
    col->addWidget(guestLabelledField(app::tr(QStringLiteral("Guest name")), _name, this));
    _name->setObjectName(QStringLiteral("guestNameField"));
    col->addWidget(guestLabelledField(app::tr(QStringLiteral("Phone")), _phone, this));
    _phone->setObjectName(QStringLiteral("phoneField"));
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Party size and the quoted wait are whole numbers typed into number fields.
    QWidget* partyBox = guestLabelledField(app::tr(QStringLiteral("Party size")), _party, this);
    // Swaps the plain line edit for a number field in the same layout and starts it at 2. The
    // object name is set further down, after the swap, so that it lands on the field that stays.
    NumberField::replaceIn(static_cast<QBoxLayout*>(partyBox->layout()), _party, NumberRules::whole())
        ->setText(QStringLiteral("2"));
    col->addWidget(partyBox);
    _party->setObjectName(QStringLiteral("partyField"));
    // The box is kept as a member because refresh hides it together with its label in booking
    // mode. Unlike the party size, this number may be left empty.
    _waitBox = guestLabelledField(app::tr(QStringLiteral("Quoted wait (min)")), _wait, this);
    NumberField::replaceIn(
        static_cast<QBoxLayout*>(_waitBox->layout()), _wait, NumberRules::whole().optional())
        ->setText(QStringLiteral("15"));
    _wait->setObjectName(QStringLiteral("waitField"));
    col->addWidget(_waitBox);
    // Groups time, table and notes, the fields that only a booking has, so that one visibility
    // switch covers them all.
    _bookingBox = new QWidget(this);
    auto* bc = new QVBoxLayout(_bookingBox);
    bc->setContentsMargins(0, 0, 0, 0);
    bc->setSpacing(10);
    bc->addWidget(guestFieldLabel(app::tr(QStringLiteral("Time")), _bookingBox));
    _timeButton = guestPickButton(platform::ui::Glyph::Clock, QStringLiteral("timeField"), _bookingBox);
    connect(_timeButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_pickTime();
    });
    bc->addWidget(_timeButton);
    bc->addWidget(guestLabelledField(app::tr(QStringLiteral("Table")), _table, _bookingBox));
    _table->setObjectName(QStringLiteral("tableField"));
    bc->addWidget(guestFieldLabel(app::tr(QStringLiteral("Notes")), _bookingBox));
    _notes = new QPlainTextEdit(_bookingBox);
    _notes->setObjectName(QStringLiteral("notesField"));
    _notes->setFixedHeight(64);
    bc->addWidget(_notes);
    col->addWidget(_bookingBox);
    _error = guestText({}, 12, QFont::DemiBold, colmera::danger, this);
    _error->setObjectName(QStringLiteral("sheetError"));
    _error->setWrap(true);
    _error->hide();
    col->addWidget(_error);
    _saveButton = guestPrimaryButton(app::tr(QStringLiteral("Save")), this);
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(_saveButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_save();
    });
    col->addWidget(_saveButton);
    // The title, the pressed mode button, the visible fields and the time text are all still unset
    // here. This call fills them in from _waitlist and _time.
    refresh();
}

void ReservationSheet::setWaitlistMode(bool on)
{
    _waitlist = on;
    refresh();
}

// Keeps only hour and minute, as the constructor does, so a booking is stored on a full minute
// whichever way the time was set.
void ReservationSheet::setTime(const QTime& t)
{
    _time = QTime(t.hour(), t.minute());
    refresh();
}

// Qt reports a widget as visible only when its parents are shown as well, so this is also empty
// while the sheet itself isn't on screen.
QString ReservationSheet::errorText() const
{
    return _error->isVisible() ? _error->text() : QString();
}

// Brings the widgets in line with _waitlist and _time. Whatever changes either of them has to call
// this afterwards. An error message already on show is left alone.
void ReservationSheet::refresh()
{
    _title->setText(
        app::tr(_waitlist ? QStringLiteral("Add to waitlist") : QStringLiteral("New reservation")));
    guestSetToggle(_modeBooking, !_waitlist);
    guestSetToggle(_modeWaitlist, _waitlist);
    _waitBox->setVisible(_waitlist);
    _bookingBox->setVisible(!_waitlist);
    _timeButton->setText(fmtClockTime(_time));
}

// The picker accepts any minute of the day, from 00:00 to 23:59. Cancelling leaves the time as it
// was.
void ReservationSheet::_pickTime()
{
    platform::ui::TimePickerDialog picker(this, _time, QTime(0, 0), QTime(23, 59),
        app::tr(QStringLiteral("Time")), app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
    if (picker.exec() == QDialog::Accepted)
        setTime(picker.time());
}

// Checks the input, then inserts one row into the waitlist or the reservations table. Refused
// input returns before anything is sent and without saveFinished. Once a request has started,
// saveFinished follows success, failure or a declined clash question, as long as the sheet still
// exists.
QCoro::Task<> ReservationSheet::_save()
{
    QPointer<ReservationSheet> self(this);
    // A second press while a request is pending does nothing, so one booking isn't inserted twice.
    if (_saving)
        co_return;
    // Uses the sheet directly without a guard, which holds because it is called only before the
    // first co_await, while the sheet surely exists.
    auto fail = [this](const QString& message) {
        _error->setText(app::tr(message));
        _error->show();
    };
    const QString name = _name->text().trimmed();
    if (name.isEmpty()) {
        fail(QStringLiteral("Guest name is required."));
        co_return;
    }
    if (!_branchId || _branchId->isEmpty()) {
        fail(QStringLiteral("Select a branch first."));
        co_return;
    }
    // Typed counts are read in full: "abc" or "2.5" is refused, never written as 1 or 0.
    const std::optional<qint64> party = reservationsWholeNumber(_party->text());
    if (!party) {
        fail(QStringLiteral("Party size must be a whole number."));
        co_return;
    }
    // Starts at 0 so that booking mode passes the test below without reading the hidden field. On
    // the waitlist an empty field is stored as 0, while text that isn't a whole number leaves this
    // empty and is refused.
    std::optional<qint64> wait = qint64(0);
    if (_waitlist && !_wait->text().trimmed().isEmpty())
        wait = reservationsWholeNumber(_wait->text());
    if (!wait) {
        fail(QStringLiteral("Quoted wait must be a whole number of minutes."));
        co_return;
    }
    // Set only after all checks have passed, so a refused input leaves the button ready for
    // another try.
    _saving = true;
    _error->hide();
    guestSetBusy(_saveButton, true, app::tr(QStringLiteral("Save")));
    auto& db = platform::backend::BackendClient::instance();
    const QString branch = *_branchId;
    const QString phone = _phone->text().trimmed();
    Json row = Json::object();
    row["branch_id"] = platform::toUtf8(branch);
    row["guest_name"] = platform::toUtf8(name);
    // Optional texts are left out of the row when blank after trimming, rather than written as
    // empty strings. Table and notes below follow the same rule.
    if (!phone.isEmpty())
        row["phone"] = platform::toUtf8(phone);
    row["party_size"] = *party;
    try {
        if (_waitlist) {
            row["quoted_wait_min"] = *wait;
            row["status"] = "waiting";
            co_await db.from(QStringLiteral("waitlist")).insert(row).execute();
        } else {
            // The day is taken when saving, not when the sheet was opened, and is the current
            // local day. With 20:15 picked, the row holds today's date at 20:15, even if that time
            // has already passed.
            const QString reservedFor = reservationsWallText(platform::clock().nowLocal().date(), _time);
            const QString table = _table->text().trimmed();
            const QString notes = _notes->toPlainText().trimmed();
            row["reserved_for"] = platform::toUtf8(reservedFor);
            if (!table.isEmpty())
                row["table_ref"] = platform::toUtf8(table);
            row["status"] = "booked";
            if (!notes.isEmpty())
                row["notes"] = platform::toUtf8(notes);
            // Without a table there is nothing to clash with, so the query is skipped and the row
            // is inserted at once.
            if (!table.isEmpty()) {
                const auto bounds = reservationsClashBounds(reservedFor);
                // Looks for one booking of the same branch and table inside the window. Both ends
                // count: for 19:00, bookings at exactly 17:30 and 20:30 are found. Only rows still
                // marked "booked" matter, so seated, cancelled and missed ones don't raise the
                // question. One hit is enough, as the prompt names a single guest.
                const Json near = co_await db.from(QStringLiteral("reservations"))
                                      .select(QStringLiteral("id, guest_name, reserved_for"))
                                      .eq(QStringLiteral("branch_id"), branch)
                                      .eq(QStringLiteral("table_ref"), table)
                                      .eq(QStringLiteral("status"), QStringLiteral("booked"))
                                      .gte(QStringLiteral("reserved_for"), bounds->first)
                                      .lte(QStringLiteral("reserved_for"), bounds->second)
                                      .limit(1)
                                      .execute();
                const Rows found = rowsOf(near);
                if (!found.empty() && self) {
                    const bool anyway = clashPrompt()(self, table, rowText(found.front(), "guest_name"));
                    // The prompt may run its own event loop, during which the sheet can be
                    // destroyed, so the pointer is tested again before use.
                    if (!self)
                        co_return;
                    // Declining keeps the sheet open with its input, and the button works again so
                    // that another table or time can be tried.
                    if (!anyway) {
                        self->_saving = false;
                        guestSetBusy(self->_saveButton, false, app::tr(QStringLiteral("Save")));
                        emit self->saveFinished();
                        co_return;
                    }
                }
            }
            co_await db.from(QStringLiteral("reservations")).insert(row).execute();
        }
    } catch (...) {
        if (!self)
            co_return;
        self->_saving = false;
        guestSetBusy(self->_saveButton, false, app::tr(QStringLiteral("Save")));
        self->_error->setText(app::tr(QStringLiteral("Could not save. Please try again.")));
        self->_error->show();
        emit self->saveFinished();
        co_return;
    }
    if (!self)
        co_return;
    // After success _saving and the busy button stay as they are, since the callback is expected
    // to close the sheet and another press must not insert the row again.
    emit self->saveFinished();
    if (self->_onSaved)
        self->_onSaved();
}

// --- the screen

ReservationsScreen::ReservationsScreen(QWidget* parent)
    : QWidget(parent)
{
    _col = guestScreenFrame(this, QStringLiteral("ReservationsScreen"), app::tr(QStringLiteral("Reservations")),
        app::tr(QStringLiteral("Today's bookings & waitlist")), [this] { _load(); });
    QPointer<ReservationsScreen> self(this);
    // The signal covers more than the branch, so a load starts only when the selected branch
    // differs from the last one requested. Other changes just redraw the rows already held.
    connect(&AppState::instance(), &AppState::changed, this, [self] {
        if (!self)
            return;
        // A branch picked on the screen (or anywhere) loads that branch's book.
        if (AppState::instance().selectedBranchId() != self->_loadedBranch)
            self->_load();
        else
            self->rebuild();
    });
    rebuild();
    _load();
}

// Fetches the bookings and waitlist of the selected branch and publishes both together, so the
// page never pairs the bookings of one branch with the waitlist of another. With no branch
// selected it sends no request and ends with two empty lists.
QCoro::Task<> ReservationsScreen::_load()
{
    QPointer<ReservationsScreen> self(this);
    // Marks this load as the newest. If branch B is picked while A is loading, A holds 1 and the
    // member becomes 2, so A's late rows or error are dropped.
    const quint64 generation = ++_generation;
    _loading = true;
    _error.reset();
    // Recorded before the first wait, so further change signals for the same branch don't start
    // the load again.
    _loadedBranch = AppState::instance().selectedBranchId();
    rebuild();
    // A copy in the coroutine's own frame, since the member can change during a wait when another
    // load begins.
    const std::optional<QString> branch = _loadedBranch;
    Rows bookings;
    Rows waiting;
    if (branch && !branch->isEmpty()) {
        const auto [start, end] = reservationsDayWindow(platform::clock().nowLocal());
        const QString id = *branch;
        // Each routine holds the branch id and bounds by value and is called for one range of rows
        // at a time, so it needs nothing from the screen. Bookings come latest first.
        try {
            // Named routines: g++ 12 destroys a capturing temporary of a co_await twice.
            const PageRoutine today = [id, start, end](int first, int last) {
                return platform::backend::BackendClient::instance()
                    .from(QStringLiteral("reservations"))
                    .select(QStringLiteral(
                        "id, branch_id, guest_name, phone, party_size, reserved_for, table_ref, "
                        "status, notes, created_at"))
                    .eq(QStringLiteral("branch_id"), id)
                    .gte(QStringLiteral("reserved_for"), start)
                    .lt(QStringLiteral("reserved_for"), end)
                    .order(QStringLiteral("reserved_for"), platform::backend::SortOrder::Descending)
                    .range(first, last)
                    .execute();
            };
            bookings = co_await fetchAllRows(today);
            if (!self)
                co_return;
            const PageRoutine queue = [id](int first, int last) {
                return platform::backend::BackendClient::instance()
                    .from(QStringLiteral("waitlist"))
                    .select(QStringLiteral(
                        "id, branch_id, guest_name, phone, party_size, quoted_wait_min, status, "
                        "created_at"))
                    .eq(QStringLiteral("branch_id"), id)
                    .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                    .range(first, last)
                    .execute();
            };
            // The waitlist has no day window: it takes the branch's rows whatever their date,
            // newest first.
            waiting = co_await fetchAllRows(queue);
        } catch (...) {
            // Read inside the handler, where the current exception is still available, and before
            // the test that may leave early.
            const QString why = friendlyError(std::current_exception());
            if (!self || generation != self->_generation)
                co_return;
            self->_error = why;
            settleLoad(self.data(), self->_loading, &ReservationsScreen::rebuild);
            co_return;
        }
    }
    if (!self || generation != self->_generation)
        co_return;
    // Rows go into the members before settleLoad, which is given rebuild as the method to redraw
    // with, so the page is drawn from the new lists.
    self->_bookings = std::move(bookings);
    self->_waitlist = std::move(waiting);
    settleLoad(self.data(), self->_loading, &ReservationsScreen::rebuild);
}

// Opens the sheet for the branch selected now and returns its form, or null when none is selected.
// A later branch change doesn't alter where that form saves.
ReservationSheet* ReservationsScreen::_openAddSheet()
{
    const std::optional<QString> branch = AppState::instance().selectedBranchId();
    if (!branch)
        return nullptr;
    auto* sheet = new platform::ui::BottomSheet(window(), 0.95);
    guestDressSheet(sheet, QStringLiteral("reservationBottomSheet"));
    QPointer<ReservationsScreen> self(this);
    QPointer<platform::ui::BottomSheet> host(sheet);
    // Both pointers are guarded because a save finishes later, when the sheet or the screen may be
    // gone. If only the screen is left, it still reloads and shows the new row.
    auto* form = new ReservationSheet(branch, [self, host] {
        if (host)
            host->close();
        if (self)
            self->_load();
    });
    sheet->setContent(new platform::ui::SheetScrollBody(form));
    sheet->open();
    return form;
}

// Draws the page anew from the members instead of updating widgets in place. The branch row comes
// first in the content, above the empty and error pages too, so a branch can be picked from there.
// A missing branch takes precedence over a load error.
void ReservationsScreen::rebuild()
{
    replaceBody(_col, _fab);
    const bool hasBranch = AppState::instance().selectedBranchId().has_value();
    const bool shown = guestListBody(this, _col, _body, _loading, QStringLiteral("reservationsList"),
        [this, hasBranch](QVBoxLayout* col, QWidget* page) {
            col->addWidget(screenBranchRow(page));
            if (!hasBranch) {
                // An error replaces both lists, even when rows from an earlier load are still
                // held. The page shows fixed text here, not the message stored in _error.
                col->addWidget(guestEmpty(QStringLiteral("🏬"), app::tr(QStringLiteral("No branch selected")),
                    app::tr(QStringLiteral("Select a branch to view its reservations.")), page));
            } else if (_error) {
                col->addWidget(guestEmpty(QStringLiteral("⚠"),
                    app::tr(QStringLiteral("Could not load reservations")),
                    app::tr(QStringLiteral("Pull down to retry.")), page));
            } else {
                col->addWidget(_summaryCard());
                col->addWidget(_sectionHeader(QStringLiteral("Today's reservations"), int(_bookings.size())));
                if (_bookings.empty())
                    col->addWidget(guestEmpty(QStringLiteral("📅"),
                        app::tr(QStringLiteral("No reservations today")),
                        app::tr(QStringLiteral("Tap New to add a booking.")), page));
                guestFeedRows(col, page, _bookings, [this](const Json& r) { return _reservationTile(r); });
                col->addWidget(_sectionHeader(QStringLiteral("Waitlist"), int(_waitlist.size())));
                if (_waitlist.empty())
                    col->addWidget(guestEmpty(QStringLiteral("⏳"), app::tr(QStringLiteral("Waitlist is empty")),
                        app::tr(QStringLiteral("Walk-in parties waiting for a table appear here.")), page));
                guestFeedRows(col, page, _waitlist, [this](const Json& r) { return _waitlistTile(r); });
            }
        });
    // The New button needs a branch, as _openAddSheet would do nothing without one. It is offered
    // on the error page as well.
    if (shown && hasBranch) {
        QPointer<ReservationsScreen> self(this);
        guestFooterFab(
            _col, _fab, app::tr(QStringLiteral("New")), QStringLiteral("newBooking"),
            [self] {
                if (self)
                    self->_openAddSheet();
            },
            this);
    }
}

// Counts the loaded bookings for each of four statuses. Waitlist parties aren't included, and no
// further request is made.
QWidget* ReservationsScreen::_summaryCard()
{
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(guestText(
        app::tr(QStringLiteral("Today at a glance")), 13, QFont::Bold, colmera::scheme().ink, inner));
    auto* h = new QHBoxLayout;
    // These are the raw stored values, used for counting, colour, label and object name alike, so
    // they must match the text in the status column.
    for (const char* s : { "booked", "seated", "no_show", "cancelled" }) {
        const QString key = QString::fromLatin1(s);
        auto* cell = new QWidget(inner);
        auto* c = new QVBoxLayout(cell);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(2);
        auto* v = guestText(QString::number(reservationsCountBy(_bookings, key)), 20, QFont::Bold,
            guestOnPage(reservationsStatusColor(key)), cell);
        v->setObjectName(QStringLiteral("count_") + key);
        v->setHAlign(Qt::AlignHCenter);
        c->addWidget(v);
        auto* l
            = guestText(reservationsStatusLabel(key), 11, QFont::Normal, colmera::scheme().mutedText, cell);
        l->setHAlign(Qt::AlignHCenter);
        c->addWidget(l);
        h->addWidget(cell, 1);
    }
    col->addLayout(h);
    return new AppCard(inner);
}

// Takes the untranslated title and translates it here, so callers pass the English key.
QWidget* ReservationsScreen::_sectionHeader(const QString& title, int count)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 8, 0, 0);
    h->setSpacing(8);
    h->addWidget(guestText(app::tr(title), 14, QFont::Bold, colmera::scheme().ink, row));
    h->addWidget(guestPill(QString::number(count), colmera::accent, row));
    h->addStretch();
    return row;
}

// Lays out one booking as time, text column and status badge. The table and notes appear only when
// they are given.
QWidget* ReservationsScreen::_reservationTile(const Json& row)
{
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* time = guestText(
        reservationsFmtTime(rowField(row, "reserved_for")), 13, QFont::Bold, colmera::scheme().accent, inner);
    time->setObjectName(QStringLiteral("bookingTime"));
    // A fixed width makes the guest names start at the same place in each tile, whatever the
    // length of the time text.
    time->setFixedWidth(78);
    time->setHAlign(Qt::AlignHCenter);
    h->addWidget(time);
    QVBoxLayout* col = reservationsNameColumn(row, inner);
    QString line = reservationsPartyText(row);
    const QString table = rowText(row, "table_ref");
    if (!table.isEmpty())
        line += QStringLiteral("  ·  ") + app::tr(QStringLiteral("Table")) + QLatin1Char(' ') + table;
    col->addWidget(guestText(line, 12, QFont::Normal, colmera::scheme().mutedText, inner));
    const QString notes = rowText(row, "notes");
    if (!notes.isEmpty()) {
        auto* n = guestText(notes, 12, QFont::Normal, colmera::scheme().secondaryText, inner);
        QFont f = n->textFont();
        f.setItalic(true);
        n->setTextFont(f);
        n->setWrap(true);
        // Long notes wrap but stop after two lines, which limits the height of a tile.
        n->setMaxLines(2);
        col->addWidget(n);
    }
    h->addLayout(col, 1);
    // A booking without a status is shown as "booked", so the badge isn't blank.
    const QString status = rowField(row, "status").is_null() ? QStringLiteral("booked") : rowText(row, "status");
    auto* badge = guestPill(reservationsStatusLabel(status), reservationsStatusColor(status), inner);
    badge->setObjectName(QStringLiteral("statusBadge"));
    h->addWidget(badge, 0, Qt::AlignTop);
    auto* card = new AppCard(inner);
    card->setObjectName(QStringLiteral("bookingTile"));
    return card;
}

QWidget* ReservationsScreen::_waitlistTile(const Json& row)
{
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::Clock, guestOnPage(colmera::warning), 20, inner));
    QVBoxLayout* col = reservationsNameColumn(row, inner);
    col->addWidget(guestText(reservationsPartyText(row), 12, QFont::Normal, colmera::scheme().mutedText, inner));
    h->addLayout(col, 1);
    // The pill depends on the value being present, not on its size: a stored 0 still shows as "~0
    // min", while a missing value shows nothing.
    if (!rowField(row, "quoted_wait_min").is_null()) {
        auto* pill = guestPill(QStringLiteral("~") + rowText(row, "quoted_wait_min") + QLatin1Char(' ')
                + app::tr(QStringLiteral("min")),
            colmera::warning, inner);
        pill->setObjectName(QStringLiteral("waitPill"));
        h->addWidget(pill);
    }
    auto* card = new AppCard(inner);
    card->setObjectName(QStringLiteral("waitlistTile"));
    return card;
}

QUILLORA_REGISTER_SCREEN(ReservationsScreen)

} // namespace app
