/*
 * Shows one week of shifts and writes new ones. An anchor moment picks the week; _load reads its
 * shifts and the active staff into _shifts and _employees, and rebuild draws the column afresh
 * from those members, so a change has to reach the members before it can show. The day strip, the
 * employee chips and the add button lead to _addShift, which opens a sheet; its submit button
 * calls _schedule, which looks for a shift on the same date, asks if there is one, inserts and
 * loads again. Coroutines and stored callbacks hold the screen through a QPointer, because it can
 * be destroyed while a request or dialog is open.
 */
#include "app/screens/hr/schedule_screen.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/screen_scaffold.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/hr_kit.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace app {

namespace {

// The default for askDuplicate. It blocks in exec() until the dialog is answered, and events keep
// running meanwhile, so the caller has to check its own pointers afterwards. Escape counts as the
// Cancel button, since that is the one button with the reject role, and so gives false.
bool schedAskDuplicate(QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, app::tr(QStringLiteral("Already scheduled")),
        app::tr(QStringLiteral("This employee already has a shift on this date.")), QMessageBox::NoButton,
        parent);
    box.addButton(app::tr(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    QPushButton* yes = box.addButton(app::tr(QStringLiteral("Schedule Anyway")), QMessageBox::AcceptRole);
    box.exec();
    return box.clickedButton() == yes;
}

// The week's shifts, newest day first, and the active staff to schedule.
struct ScheduleWeek {
    Rows shifts, employees;
};

// The dates are taken by value because a coroutine's reference parameters could dangle once it
// suspends. Both reads must succeed before a ScheduleWeek is returned; if one throws, neither list
// reaches the screen.
QCoro::Task<ScheduleWeek> readScheduleWeek(QString from, QString to)
{
    // Both ends of the range are included. The employee's name and role arrive as an object nested
    // under "employees" in each shift, which is where rebuild looks for them. With newest first,
    // the limit of 500 keeps the latest dates.
    const Json shifts = co_await platform::backend::BackendClient::instance()
                            .from(QStringLiteral("shifts"))
                            .select(QStringLiteral("date,shift_type,employees(name,role)"))
                            .gte(QStringLiteral("date"), from)
                            .lte(QStringLiteral("date"), to)
                            .order(QStringLiteral("date"), platform::backend::SortOrder::Descending)
                            .limit(500)
                            .execute();
    Rows employees = co_await RefData::activeEmployees();
    co_return ScheduleWeek { rowsOf(shifts), std::move(employees) };
}

} // namespace

// The anchor has to be set before rebuild and _load, since both derive the week from it. _loading
// starts out true, so the first rebuild shows the loading widget and not the empty state.
ScheduleScreen::ScheduleScreen(QWidget* parent)
    : QWidget(parent)
    , askDuplicate(schedAskDuplicate)
    , _anchor(platform::clock().nowLocal())
{
    _col = hrScreenColumn(this, QStringLiteral("ScheduleScreen"), [this] { _load(); });
    rebuild();
    _load();
}

QDateTime ScheduleScreen::_weekStart() const
{
    return scheduleWeekStart(_anchor);
}

// Moves the anchor by whole weeks and keeps its weekday: from Wednesday 2024-05-15, -1 gives
// Wednesday 2024-05-08, whose week starts on Monday 2024-05-06. The rebuild comes first so the new
// dates show at once, before the read has finished.
void ScheduleScreen::moveWeek(int weeks)
{
    _anchor = _anchor.addDays(7 * weeks);
    rebuild();
    _load();
}

QCoro::Task<LoadOutcome> ScheduleScreen::_load()
{
    // The bounds are fixed as text here and captured by value, so moving the week later does not
    // alter a read already under way. An anchor on Wednesday 2024-05-15 gives 2024-05-13 to
    // 2024-05-19: Monday plus six days.
    const QString from = scheduleDateText(_weekStart());
    const QString to = scheduleDateText(_weekStart().addDays(6));
    return _loads.runSettled(
        this, &ScheduleScreen::_loading, &ScheduleScreen::rebuild,
        QStringLiteral("Could not load schedule: "), [from, to] { return readScheduleWeek(from, to); },
        [](ScheduleScreen& s, ScheduleWeek week) {
            s._shifts = std::move(week.shifts);
            s._employees = std::move(week.employees);
        });
}

// Empties the column and builds it again from the members, so widget pointers from an earlier
// build must not be kept. Only the part below the chips depends on _loading; the bar, strip, chips
// and add button are drawn in every state.
void ScheduleScreen::rebuild()
{
    scheduleClear(_col);
    QPointer<ScheduleScreen> self(this);
    const colmera::Scheme& s = colmera::scheme();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    auto* arrows = new QWidget(this);
    auto* ar = new QHBoxLayout(arrows);
    ar->setContentsMargins(0, 0, 0, 0);
    auto* prev = new QToolButton(arrows);
    prev->setObjectName(QStringLiteral("prevWeek"));
    prev->setAutoRaise(true);
    // The rtl flag lets the arrow glyphs follow the reading direction, while the actions stay the
    // same: this button goes to the earlier week in either direction.
    prev->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Back, s.ink, 20, rtl));
    connect(prev, &QToolButton::clicked, this, [self] {
        if (self)
            self->moveWeek(-1);
    });
    auto* next = new QToolButton(arrows);
    next->setObjectName(QStringLiteral("nextWeek"));
    next->setAutoRaise(true);
    next->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Forward, s.ink, 20, rtl));
    connect(next, &QToolButton::clicked, this, [self] {
        if (self)
            self->moveWeek(1);
    });
    ar->addWidget(prev);
    ar->addWidget(next);
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Schedule")),
        app::tr(QStringLiteral("Week of ")) + scheduleLtr(scheduleDateText(_weekStart())), arrows, this));

    // The day strip: counts, today underlined; a day takes a dropped employee or a tap.
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("dayStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    hrBandLook(strip, s.surface);
    auto* sr = new QHBoxLayout(strip);
    sr->setContentsMargins(12, 6, 12, 6);
    sr->setSpacing(6);
    // Today is compared as date text, so the time of day plays no part. In another week no cell
    // matches and none is marked.
    const QString today = scheduleDateText(platform::clock().nowLocal());
    for (int i = 0; i < 7; ++i) {
        const QDateTime day = _weekStart().addDays(i);
        const bool isToday = scheduleDateText(day) == today;
        auto* cell = new ScheduleDayCell(day.date(), strip);
        cell->setObjectName(QStringLiteral("dayCell"));
        cell->setCursor(Qt::PointingHandCursor);
        cell->setMinimumWidth(64);
        // Every cell has a bottom border of 3 px, transparent except for today's, so the marked
        // day is no taller than the others.
        paintHotBox(cell, QColor(), QColor(), 0,
            QStringLiteral("border:none;border-bottom:3px solid %1;")
                .arg(isToday ? cssColor(colmera::accent) : QStringLiteral("transparent")),
            QStringLiteral("background:%1;").arg(cssColor(colmera::withOpacity(colmera::accent, 0.15))));
        auto* cc = new QVBoxLayout(cell);
        cc->setContentsMargins(4, 4, 4, 6);
        cc->setSpacing(2);
        auto* wd = peopleText(
            scheduleWeekdayName(day), 11, QFont::DemiBold, isToday ? colmera::accentInk() : s.mutedText, cell);
        wd->setHAlign(Qt::AlignHCenter);
        cc->addWidget(wd);
        auto* dn = peopleText(
            QString::number(day.date().day()), 17, QFont::Bold, isToday ? colmera::accentInk() : s.ink, cell);
        dn->setHAlign(Qt::AlignHCenter);
        cc->addWidget(dn);
        // Counted from the loaded shifts by date text, so rows left over from another week count
        // as 0 under the new dates until the read replaces them.
        const int count = scheduleCountForDay(_shifts, day);
        // A day without shifts still gets a 20 by 20 badge, empty and transparent, so the weekday
        // names and numbers line up across the strip.
        auto* badge = new QLabel(count > 0 ? QString::number(count) : QString(), cell);
        badge->setObjectName(QStringLiteral("dayCount"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(20, 20);
        if (count > 0)
            hrInitialLook(badge, colmera::accent, colmera::white, 10, 11);
        else
            hrFillLook(badge, QColor(Qt::transparent));
        cc->addWidget(badge, 0, Qt::AlignHCenter);
        const QDate date = day.date();
        // onTap and onDrop are plain std::function members and not Qt connections, so nothing
        // disconnects them when the screen goes; the QPointer check does that job. The date is
        // copied because the loop's day is gone by the time they run.
        cell->onTap = [self, date] {
            if (self)
                self->_addShift(date);
        };
        cell->onDrop = [self, date](const QString& employeeId) {
            if (self)
                self->_addShift(date, employeeId);
        };
        sr->addWidget(cell, 1);
    }
    _col->addWidget(strip);

    // The employees, to drag onto a day.
    auto* chips = new QWidget;
    auto* cr = new QHBoxLayout(chips);
    cr->setContentsMargins(12, 6, 12, 6);
    cr->setSpacing(6);
    cr->addWidget(
        peopleText(app::tr(QStringLiteral("Drag onto a day:")), 12, QFont::DemiBold, s.mutedText, chips));
    // The chip carries the employee's id. A drop hands that id to the cell's onDrop, and _addShift
    // uses it to preselect the employee in the sheet.
    for (const Json& e : _employees)
        cr->addWidget(new ScheduleEmployeeChip(rowText(e, "id"), rowText(e, "name"), chips));
    cr->addStretch();
    auto* chipScroll = new QScrollArea(this);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFixedHeight(48);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidget(chips);
    _col->addWidget(chipScroll);

    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
    } else if (_shifts.empty()) {
        auto* empty = new QWidget(this);
        auto* ec = new QVBoxLayout(empty);
        ec->addStretch();
        ec->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Calendar, s.mutedText, 48, empty), 0,
            Qt::AlignHCenter);
        auto* t1 = peopleText(app::tr(QStringLiteral("No shifts scheduled")), 15, QFont::Bold, s.ink, empty);
        t1->setObjectName(QStringLiteral("emptyText"));
        t1->setHAlign(Qt::AlignHCenter);
        ec->addWidget(t1);
        auto* t2 = peopleText(app::tr(QStringLiteral("Use the form above to schedule a shift")), 12,
            QFont::Normal, s.mutedText, empty);
        t2->setHAlign(Qt::AlignHCenter);
        ec->addWidget(t2);
        ec->addStretch();
        _col->addWidget(empty, 1);
    } else {
        auto* host = new QWidget;
        auto* list = new QVBoxLayout(host);
        list->setContentsMargins(16, 8, 16, 16);
        list->setSpacing(8);
        for (const Json& sh : _shifts) {
            const QString type = scheduleShiftType(sh);
            // One colour per shift type, shared by the clock tile (at 10 % opacity), the type text
            // and the card, so a new type needs its colour in scheduleShiftColor alone.
            const QColor c = scheduleShiftColor(type);
            auto* w = new QWidget;
            auto* row = new QHBoxLayout(w);
            row->setContentsMargins(4, 4, 4, 4);
            row->setSpacing(10);
            auto* tile = new QWidget(w);
            tile->setFixedSize(38, 38);
            tile->setAttribute(Qt::WA_StyledBackground);
            hrRoundedFill(tile, colmera::withOpacity(c, 0.10));
            auto* tl = new QHBoxLayout(tile);
            tl->setContentsMargins(0, 0, 0, 0);
            tl->addWidget(
                new platform::ui::GlyphWidget(platform::ui::Glyph::Clock, c, 18, tile), 0, Qt::AlignCenter);
            row->addWidget(tile);
            auto* mid = new QVBoxLayout;
            mid->addWidget(peopleText(rowText(rowField(sh, "employees"), "name"), 14, QFont::DemiBold, s.ink, w));
            mid->addWidget(
                peopleText(app::tr(rowText(rowField(sh, "employees"), "role")), 12, QFont::Normal, s.mutedText, w));
            row->addLayout(mid, 1);
            auto* end = new QVBoxLayout;
            auto* tt = peopleText(app::tr(type), 13, QFont::Bold, c, w);
            tt->setObjectName(QStringLiteral("shiftType"));
            end->addWidget(tt, 0, Qt::AlignRight);
            // Cut to ten characters, so a date that comes with a time, such as
            // "2024-05-15T00:00:00", shows as "2024-05-15".
            end->addWidget(
                peopleText(scheduleLtr(rowText(sh, "date").left(10)), 11, QFont::Normal, s.mutedText, w), 0,
                Qt::AlignRight);
            row->addLayout(end);
            QWidget* card = peopleCard(w, host, {}, c);
            card->setObjectName(QStringLiteral("shiftCard"));
            list->addWidget(card);
        }
        list->addStretch();
        _col->addWidget(peopleScroll(host, this), 1);
    }
    _col->addWidget(
        scheduleFab(app::tr(QStringLiteral("Add Shift")), QStringLiteral("addShift"), this, [self] {
            if (self)
                self->_addShift();
        }));
}

platform::ui::BottomSheet* ScheduleScreen::_addShift(const QDate& date, const QString& employeeId)
{
    QVBoxLayout* col = nullptr;
    QWidget* body = nullptr;
    auto* sheet = scheduleSheet(
        this, QStringLiteral("scheduleSheet"), app::tr(QStringLiteral("Schedule Shift")), &col, &body);
    auto* pick = new QComboBox(body);
    pick->setObjectName(QStringLiteral("employee"));
    pick->setPlaceholderText(app::tr(QStringLiteral("Select employee")));
    for (const Json& e : _employees)
        pick->addItem(rowText(e, "name"), rowText(e, "id"));
    // Index -1 selects nothing and leaves the placeholder showing. findData also gives -1 for an
    // id that is not in the list, so an unknown employee looks the same as none, and submit then
    // does nothing.
    pick->setCurrentIndex(employeeId.isEmpty() ? -1 : pick->findData(employeeId));
    col->addWidget(pick);
    auto* type = new QComboBox(body);
    type->setObjectName(QStringLiteral("shiftType"));
    // The translated text is what the user sees; the English word is kept as item data and is what
    // gets stored, so rows do not depend on the language of whoever wrote them.
    for (const QString& t : { QStringLiteral("Morning"), QStringLiteral("Afternoon"), QStringLiteral("Evening"),
             QStringLiteral("Night"), QStringLiteral("Split") })
        type->addItem(app::tr(t), t);
    col->addWidget(type);
    const QDate today = platform::clock().nowLocal().date();
    // Shared between the date button, which changes it, and the submit button, which reads it.
    // Both handlers run after this method has returned, so a local variable would not do.
    auto chosen = std::make_shared<QDate>(date.isValid() ? date : today);
    auto* dateBox = new QPushButton(chosen->toString(Qt::ISODate), body);
    dateBox->setObjectName(QStringLiteral("date"));
    dateBox->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Calendar, colmera::lightScheme().ink, 16));
    dateBox->setMinimumHeight(36);
    col->addWidget(dateBox);
    connect(dateBox, &QPushButton::clicked, sheet, [sheet, chosen, dateBox] {
        // Today is read again each time the picker opens. On 2024-05-15 the choice runs from
        // 2024-04-15 to 2024-07-14. A cancelled picker leaves the earlier date in place.
        const QDate now = platform::clock().nowLocal().date();
        const std::optional<QDate> d = platform::ui::pickDate(sheet, *chosen, now.addDays(-30),
            now.addDays(60), app::tr(QStringLiteral("Schedule Shift")), app::tr(QStringLiteral("OK")),
            app::tr(QStringLiteral("Cancel")));
        if (!d)
            return;
        *chosen = *d;
        dateBox->setText(d->toString(Qt::ISODate));
    });
    auto* go = scheduleAccentButton(app::tr(QStringLiteral("Schedule")), body);
    go->setObjectName(QStringLiteral("submit"));
    col->addWidget(go);
    col->addStretch();
    QPointer<ScheduleScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // The fields are read at the click, not when the sheet opens. The sheet goes along as a
    // QPointer because it may be closed while _schedule is waiting for the backend.
    connect(go, &QPushButton::clicked, sheet, [self, guard, pick, type, chosen] {
        if (!self || !guard || pick->currentIndex() < 0)
            return;
        const QString t = type->currentIndex() < 0 ? QStringLiteral("Morning") : type->currentData().toString();
        self->_schedule(pick->currentData().toString(), *chosen, t, guard);
    });
    sheet->open();
    return sheet;
}

QCoro::Task<bool> ScheduleScreen::_schedule(
    QString employeeId, QDate date, QString type, QPointer<platform::ui::BottomSheet> sheet)
{
    // _scheduling is set before the first co_await, so a second click during a write returns here
    // and adds no second row. Each later way out must clear it again while the screen exists, or
    // scheduling stays blocked.
    if (employeeId.isEmpty() || !date.isValid() || _scheduling)
        co_return false;
    QPointer<ScheduleScreen> self(this);
    _scheduling = true;
    const QString d = date.toString(Qt::ISODate);
    try {
        auto& db = platform::backend::BackendClient::instance();
        const Json existing = co_await db.from(QStringLiteral("shifts"))
                                  .select(QStringLiteral("id, shift_type"))
                                  .eq(QStringLiteral("employee_id"), employeeId)
                                  .eq(QStringLiteral("date"), d)
                                  .limit(1)
                                  .execute();
        if (!self)
            co_return false;
        // The query asks for one row at most, since it only matters whether a shift exists. The
        // question is shown over the sheet, or over the screen once the sheet is gone. An empty
        // askDuplicate counts as "no".
        if (!rowsOf(existing).empty()) {
            QWidget* anchor = sheet ? static_cast<QWidget*>(sheet) : static_cast<QWidget*>(self);
            const bool yes = self->askDuplicate && self->askDuplicate(anchor);
            // Checked again because the question runs an event loop, during which the screen can
            // be destroyed.
            if (!self)
                co_return false;
            if (!yes) {
                self->_scheduling = false;
                co_return false;
            }
        }
        Json row;
        row["employee_id"] = platform::toUtf8(employeeId);
        row["date"] = platform::toUtf8(d);
        row["shift_type"] = platform::toUtf8(type);
        row["status"] = "scheduled";
        co_await db.from(QStringLiteral("shifts")).insert(std::move(row)).execute();
        // The row is written by now, so the answer is true even if the screen has gone; only the
        // closing of the sheet and the reload are skipped.
        if (!self)
            co_return true;
        self->_scheduling = false;
        if (sheet)
            sheet->close();
        co_await self->_load();
        co_return true;
    } catch (...) {
        // The exception becomes text first, as std::current_exception() is only meaningful inside
        // the handler. The sheet stays open after a failure, so the entries can be tried again.
        const QString why = friendlyError(std::current_exception());
        if (self) {
            self->_scheduling = false;
            platform::ui::showSnackBar(sheet ? static_cast<QWidget*>(sheet) : static_cast<QWidget*>(self),
                failureLine(QStringLiteral("Could not schedule: "), why), colmera::danger);
        }
        co_return false;
    }
}

QUILLORA_REGISTER_SCREEN(ScheduleScreen)

} // namespace app
