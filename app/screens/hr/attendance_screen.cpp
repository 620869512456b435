/*
 * Shows who is at work today and the attendance of the past weeks, and lets a manager clock staff
 * in and out. One read fetches punches, employees and branches together; its rows go into fields
 * and two lookup maps, and the whole page is then drawn again from those fields. Choosing a
 * branch, an employee or a tab only changes a field and redraws. Clocking in or out writes one
 * attendance row and then reads everything again, so the cards show what the backend holds. The
 * asynchronous methods check after a wait that the screen still exists before touching it.
 */
#include "app/screens/hr/attendance_screen.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/screen_scaffold.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/exports/pdf_exports_screen.h"
#include "app/screens/hr/hr_kit.h"
#include "app/screens/hr/people_ui.h"
#include "app/services/attendance_report_pdf.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

// Gives local wall time with milliseconds and no zone offset, such as 2024-03-05T09:07:02.040.
// Clock-in and clock-out both use it, so the two times of a row stay comparable.
QString attendanceLocalIso(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Today's clock-ins, the active staff, the sixty days before today and the branches.
struct AttendanceRead {
    // The four members share one type and are filled by position at the end of readAttendance, so
    // a changed order here would still compile while putting rows in the wrong list.
    Rows today, employees, history, branches;
};

// Runs the four reads one after another and returns only when all have succeeded. An exception in
// any of them drops the rest, so the screen never receives a half-filled set.
QCoro::Task<AttendanceRead> readAttendance()
{
    using platform::backend::SortOrder;
    auto& db = platform::backend::BackendClient::instance();
    // Both date limits come from this single reading of the clock, so a midnight passing between
    // the queries cannot leave a gap or an overlap between today and the history.
    const QDateTime now = platform::clock().nowLocal();
    const QString today = now.date().toString(Qt::ISODate);
    // The LL suffix makes the product 64-bit: 60 days are 5,184,000 seconds. From 31 March 2024
    // this reaches back to 31 January.
    const QString sixty = now.addSecs(-60LL * 24 * 3600).date().toString(Qt::ISODate);
    const QString columns = QStringLiteral("id,employee_id,branch_id,date,clock_in,clock_out,status");
    // Matches the stored date text exactly, with the latest clock-in first. The counters on the
    // page count these rows, so they cannot go past the limit of 500.
    const Json day = co_await db.from(QStringLiteral("attendance"))
                         .select(columns)
                         .eq(QStringLiteral("date"), today)
                         .order(QStringLiteral("clock_in"), SortOrder::Descending)
                         .limit(500)
                         .execute();
    Rows employees = co_await RefData::activeEmployees();
    // The range includes the sixtieth day back and excludes today, so a punch is never in both
    // lists. With the newest dates first, the limit of 150 cuts off the oldest rows, and a busy
    // company may see fewer than sixty days.
    const Json history = co_await db.from(QStringLiteral("attendance"))
                             .select(columns)
                             .gte(QStringLiteral("date"), sixty)
                             .lt(QStringLiteral("date"), today)
                             .order(QStringLiteral("date"), SortOrder::Descending)
                             .limit(150)
                             .execute();
    Rows branches = co_await RefData::branches(false);
    co_return AttendanceRead { rowsOf(day), std::move(employees), rowsOf(history), std::move(branches) };
}

} // namespace

// The column has to exist before rebuild(), which empties and refills it. The first rebuild draws
// the page with empty lists, before any row has been read.
AttendanceScreen::AttendanceScreen(QWidget* parent)
    : QWidget(parent)
{
    _col = hrScreenColumn(this, QStringLiteral("AttendanceScreen"), [this] { _load(); });
    rebuild();
    _load();
}

// The redraw is what enables the clock-in button and shows the choice again, because the picker is
// made anew each time and takes its current item from this field.
void AttendanceScreen::selectEmployee(const QString& id)
{
    _selected = id;
    rebuild();
}

// No value means all branches. This narrows what is shown from the rows already held and reads
// nothing; the branch written at clock-in comes from AppState instead.
void AttendanceScreen::setBranchFilter(const std::optional<QString>& branch)
{
    _branchFilter = branch;
    rebuild();
}

QCoro::Task<LoadOutcome> AttendanceScreen::_load()
{
    // The last lambda receives the screen as a parameter and captures nothing, so it holds no
    // pointer that could outlive the screen.
    return _loads.runSettled(this, &AttendanceScreen::_loading, &AttendanceScreen::rebuild,
        QStringLiteral("Could not load attendance: "), readAttendance,
        [](AttendanceScreen& s, AttendanceRead read) {
            s._today = std::move(read.today);
            s._employees = std::move(read.employees);
            s._history = std::move(read.history);
            s._branches = std::move(read.branches);
            // Both maps are emptied before refilling, otherwise employees or branches that are
            // gone from the new lists would still be found by id.
            s._employeeById.clear();
            for (const Json& e : s._employees)
                s._employeeById.insert(rowText(e, "id"), e);
            s._branchName.clear();
            for (const Json& b : s._branches)
                s._branchName.insert(rowText(b, "id"), rowText(b, "name"));
        });
}

QCoro::Task<> AttendanceScreen::_clockIn()
{
    // Nothing happens without a chosen employee or while an earlier clock-in is running, so a
    // quick second click adds no second row.
    if (!_selected || _busy)
        co_return;
    QPointer<AttendanceScreen> self(this);
    // Set and drawn before the first wait, so the button is already disabled and reads "Clocking
    // in..." while the insert is under way.
    _busy = true;
    rebuild();
    try {
        // The manager's clock: recorded for the selected branch, with no check of where
        // the device stands.
        const std::optional<QString> branch = AppState::instance().selectedBranchId();
        // Date and clock-in time are taken from the same moment, so a punch made at midnight
        // cannot carry the date of one day and the time of another.
        const QDateTime now = platform::clock().nowLocal();
        Json row = Json::object();
        row["employee_id"] = _selected->toStdString();
        // Without a selected branch the column is sent as an explicit null, not as an empty
        // string.
        row["branch_id"] = branch ? Json(branch->toStdString()) : Json(nullptr);
        row["date"] = now.date().toString(Qt::ISODate).toStdString();
        row["clock_in"] = attendanceLocalIso(now).toStdString();
        row["status"] = "present";
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("attendance"))
            .insert(std::move(row))
            .execute();
        if (!self)
            co_return;
        // The reload is awaited before the message, so the refreshed list comes first and the
        // confirmation after it.
        co_await self->_load();
        if (!self)
            co_return;
        platform::ui::showSnackBar(self, app::tr(QStringLiteral("Clocked in ✓")), colmera::success);
        emit self->clockedIn();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(self, failureLine(QStringLiteral("Error: "), why), colmera::danger);
    }
    // Reached after success and after failure alike; the early returns above happen only when the
    // screen is gone. Without this reset the button would stay disabled for good.
    if (self) {
        self->_busy = false;
        self->rebuild();
    }
}

// The id is taken by value so that the coroutine keeps its own copy across the waits, whatever
// happens to the card that was clicked.
QCoro::Task<> AttendanceScreen::_clockOut(QString rowId)
{
    QPointer<AttendanceScreen> self(this);
    try {
        Json values = Json::object();
        // Only clock_out is sent, so date, branch, status and clock-in time of the row stay as
        // they were.
        values["clock_out"] = attendanceLocalIso(platform::clock().nowLocal()).toStdString();
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("attendance"))
            .update(std::move(values))
            .eq(QStringLiteral("id"), rowId)
            .execute();
        if (!self)
            co_return;
        co_await self->_load();
        if (self)
            platform::ui::showSnackBar(self, app::tr(QStringLiteral("Clocked out ✓")), colmera::info);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not clock out: "), why), colmera::danger);
    }
}

QCoro::Task<> AttendanceScreen::_exportPdf()
{
    QPointer<AttendanceScreen> self(this);
    const QDate today = platform::clock().nowLocal().date();
    const auto& pick = PdfExportsScreen::pickers().range;
    // With no picker installed, or when it yields no range, the export ends here without a
    // message.
    const auto range = pick ? pick(this, today.addDays(-30), today, QDate(2020, 1, 1), today) : std::nullopt;
    if (!range)
        co_return;
    try {
        co_await AttendanceReportPdf::generateAndPrint(this, range->first, range->second);
    } catch (...) {
        // A failed document is said, never passed over in silence.
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Could not make the document: "), why), colmera::danger);
    }
}

// Throws the whole page away and builds it again from the fields. Anything that must survive a
// redraw, such as the tab, the chosen employee or the branch, therefore has to live in a field and
// not in a widget.
void AttendanceScreen::rebuild()
{
    while (QLayoutItem* item = _col->takeAt(0)) {
        // The layout item belongs to the caller once taken, but its widget does not go with it.
        // The widget is deleted later because a rebuild can start inside a signal of one of its
        // own children: a click on the clock-in button leads straight here, and deleting that
        // button at once would destroy it while it is still emitting.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    QPointer<AttendanceScreen> self(this);
    auto* actions = new QWidget;
    auto* ah = new QHBoxLayout(actions);
    ah->setContentsMargins(0, 0, 0, 0);
    ah->setSpacing(4);
    auto* pdf = peopleToolButton(
        platform::ui::Glyph::Calendar, app::tr(QStringLiteral("Export PDF")), actions, [self] {
            if (self)
                self->_exportPdf();
        });
    pdf->setObjectName(QStringLiteral("exportPdf"));
    ah->addWidget(pdf);
    auto* refresh
        = peopleToolButton(platform::ui::Glyph::Refresh, app::tr(QStringLiteral("Refresh")), actions, [self] {
              if (self)
                  self->_load();
          });
    ah->addWidget(refresh);
    const QString todayText = fmtDate(platform::clock().nowLocal(), QStringLiteral("d MMM yyyy"));
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Attendance")),
        app::tr(QStringLiteral("Today")) + QStringLiteral(" — ") + todayText, actions, this));

    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(10);
    const Rows filtered = _filtered();
    // Counts punches, not people: 12 rows with 5 still in give 5 on shift, 7 done and 12 in total,
    // and someone who clocked in twice counts twice.
    int on = 0;
    for (const Json& r : filtered)
        on += attendanceStillIn(r) ? 1 : 0;
    auto* counters = new QHBoxLayout;
    counters->setSpacing(8);
    counters->addWidget(peopleStat(QString::number(on), app::tr(QStringLiteral("On Shift")), colmera::success, page));
    counters->addWidget(
        peopleStat(QString::number(int(filtered.size()) - on), app::tr(QStringLiteral("Done")), colmera::info, page));
    counters->addWidget(peopleStat(QString::number(filtered.size()), app::tr(QStringLiteral("Total")),
        colmera::scheme().dark ? colmera::greenOnDark : colmera::deepGreen, page));
    col->addLayout(counters);

    auto* branchPicker = new QComboBox(page);
    branchPicker->setObjectName(QStringLiteral("branchPicker"));
    branchPicker->setIconSize(QSize(16, 16));
    // This entry must stay at index 0, since the handler below reads that index as no filter; the
    // branches follow from index 1.
    branchPicker->addItem(platform::ui::glyphIcon(platform::ui::Glyph::Shop, colmera::scheme().ink, 16),
        app::tr(QStringLiteral("All branches")), QString());
    for (const Json& b : _branches)
        branchPicker->addItem(rowText(b, "name"), rowText(b, "id"));
    // findData gives -1 for an id that is not in the list; raising it to 0 shows the first entry
    // instead of an empty box.
    if (_branchFilter)
        branchPicker->setCurrentIndex(std::max(0, branchPicker->findData(*_branchFilter)));
    // activated fires only when the user picks an item, not when the index is set in code, so
    // restoring the choice above does not start another rebuild.
    connect(branchPicker, &QComboBox::activated, this, [self, branchPicker](int i) {
        if (!self)
            return;
        const QString id = branchPicker->itemData(i).toString();
        self->setBranchFilter(i == 0 ? std::nullopt : std::optional<QString>(id));
    });
    col->addWidget(branchPicker);

    auto* employeePicker = new QComboBox(page);
    employeePicker->setObjectName(QStringLiteral("employeePicker"));
    employeePicker->setPlaceholderText(app::tr(QStringLiteral("Select employee to clock in")));
    for (const Json& e : _employees)
        employeePicker->addItem(rowText(e, "name") + QStringLiteral(" · ") + app::tr(rowText(e, "role")), rowText(e, "id"));
    // An index of -1, from no choice or from an id not in the list, leaves the box without an item
    // so that the placeholder text shows.
    employeePicker->setCurrentIndex(_selected ? employeePicker->findData(*_selected) : -1);
    connect(employeePicker, &QComboBox::activated, this, [self, employeePicker](int i) {
        if (self)
            self->selectEmployee(employeePicker->itemData(i).toString());
    });
    col->addWidget(employeePicker);

    auto* clockIn
        = new QPushButton(app::tr(_busy ? QStringLiteral("Clocking in...") : QStringLiteral("Clock In")), page);
    clockIn->setObjectName(QStringLiteral("clockIn"));
    clockIn->setMinimumHeight(42);
    clockIn->setEnabled(_selected.has_value() && !_busy);
    hrFilledButtonLook(clockIn, colmera::fillUnderWhite(colmera::success), 10,
        QStringLiteral("font-weight:700;"), colmera::fillUnderWhite(colmera::mutedText));
    connect(clockIn, &QPushButton::clicked, this, [self] {
        if (self)
            self->_clockIn();
    });
    col->addWidget(clockIn);

    auto* tabs = peopleTabs({ QStringLiteral("Today"), QStringLiteral("History") }, page);
    tabs->setObjectName(QStringLiteral("attendanceTabs"));
    // Set before the signal is connected. Afterwards, restoring the History tab on each new tab
    // bar would count as a change and queue a further rebuild, without end.
    tabs->setCurrentIndex(_tab);
    connect(tabs, &QTabBar::currentChanged, this, [self](int i) {
        if (!self)
            return;
        self->_tab = i;
        // The rebuild discards this tab bar, so it is queued until the bar has finished its own
        // event. The screen may be gone by then, hence the second check.
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self)
                    self->rebuild();
            },
            Qt::QueuedConnection);
    });
    col->addWidget(tabs);
    if (_loading)
        col->addWidget(new LoadingWidget({}, page), 1);
    else
        col->addWidget(_tab == 0 ? _todayTab() : _historyTab(), 1);
    _col->addWidget(page, 1);
}

// Makes the card for both tabs. Today's card has an avatar, the IN and OUT lines and either a
// clock-out button or a check mark; the history card has the date and both times at its end. The
// caller puts it into a layout.
QWidget* AttendanceScreen::_punchCard(const Json& row, bool history)
{
    // Only active employees are in the map, so a punch by someone else falls back to an empty
    // object: name and role stay blank and the avatar shows "?".
    const Json employee = _employeeById.value(rowText(row, "employee_id"), Json::object());
    const QString name = rowText(employee, "name").trimmed();
    const bool in = attendanceStillIn(row);
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(8, 6, 8, 6);
    h->setSpacing(10);
    if (!history) {
        h->addWidget(peopleAvatar(
            name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), 34, 15, 17, colmera::deepGreen, w));
    }
    auto* mid = new QVBoxLayout;
    mid->setSpacing(2);
    mid->addWidget(peopleText(rowText(employee, "name"), 14, QFont::DemiBold, colmera::scheme().ink, w));
    mid->addWidget(peopleText(app::tr(rowText(employee, "role")), 12, QFont::Normal, colmera::scheme().mutedText, w));
    const QString branch = _branchName.value(rowText(row, "branch_id"));
    // A row without a branch, or with an id that is not among the loaded branches, simply has no
    // branch line.
    if (!branch.isEmpty())
        mid->addWidget(peopleText(branch, 12, QFont::Normal, colmera::scheme().mutedText, w));
    const QString inText = rowText(row, "clock_in"), outText = rowText(row, "clock_out");
    if (!history) {
        if (!inText.isEmpty())
            mid->addWidget(peopleText(app::tr(QStringLiteral("IN")) + QStringLiteral(": ") + fmtClockTimeIso(inText), 12, QFont::Normal,
                colmera::scheme().ink, w));
        if (!outText.isEmpty() && !in)
            mid->addWidget(peopleText(app::tr(QStringLiteral("OUT")) + QStringLiteral(": ") + fmtClockTimeIso(outText), 12, QFont::Normal,
                colmera::scheme().ink, w));
    }
    h->addLayout(mid, 1);
    if (history) {
        auto* end = new QVBoxLayout;
        end->addWidget(peopleText(rowText(row, "date"), 12, QFont::DemiBold, colmera::scheme().ink, w));
        // Keeps both sides of the arrow filled: a punch without a clock-out ends in "--".
        const auto time
            = [](const QString& s) { return s.isEmpty() ? QStringLiteral("--") : fmtClockTimeIso(s); };
        end->addWidget(peopleText(time(inText) + QStringLiteral(" → ") + time(outText), 12, QFont::Normal,
            colmera::scheme().mutedText, w));
        h->addLayout(end);
    } else if (in) {
        auto* out = new QPushButton(app::tr(QStringLiteral("Clock Out")), w);
        out->setObjectName(QStringLiteral("clockOut"));
        out->setFlat(true);
        hrLinkLook(out, colmera::danger, 700);
        QPointer<AttendanceScreen> self(this);
        // Copied out because the row is a reference into a list that the next load replaces, while
        // the button may be clicked much later.
        const QString id = rowText(row, "id");
        connect(out, &QPushButton::clicked, this, [self, id] {
            if (self)
                self->_clockOut(id);
        });
        h->addWidget(out);
    } else {
        auto* check = peopleText(QStringLiteral("✓"), 18, QFont::Bold, colmera::success, w);
        h->addWidget(check);
    }
    QWidget* card
        = peopleCard(w, nullptr, {}, history ? QColor() : (in ? colmera::success : colmera::mutedText));
    // Only today's cards of people still in get the first name, so a history row left without a
    // clock-out is not counted among them.
    card->setObjectName(in && !history ? QStringLiteral("onShiftCard") : QStringLiteral("punchCard"));
    return card;
}

QWidget* AttendanceScreen::_todayTab()
{
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 6, 0, 6);
    col->setSpacing(6);
    // Builds every card at once, and the stretch after them keeps a short list at the top.
    for (const Json& r : _filtered())
        col->addWidget(_punchCard(r, false));
    col->addStretch();
    return peopleScroll(page, nullptr);
}

QWidget* AttendanceScreen::_historyTab()
{
    const Rows rows = _historyFiltered();
    if (rows.empty())
        return peopleCentred(app::tr(QStringLiteral("No attendance history")), nullptr);
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 6, 0, 6);
    col->setSpacing(6);
    // The cast is unchecked and relies on peopleScroll really returning a QScrollArea; a change
    // there would not be caught by the compiler.
    auto* scroll = static_cast<QScrollArea*>(peopleScroll(page, nullptr));
    // Cards are made through a callback, so feedRowsAsSeen decides when each one is built. The
    // callback uses the screen directly, so the scroll area must not outlive it.
    feedRowsAsSeen(scroll, col, rows, [this](const Json& r) { return _punchCard(r, true); });
    col->addStretch();
    return scroll;
}

QUILLORA_REGISTER_SCREEN(AttendanceScreen)

} // namespace app
