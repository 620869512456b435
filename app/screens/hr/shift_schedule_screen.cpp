/*
 * Shows one week of shifts as seven day columns and lets a manager add a shift by button or by
 * dropping an employee chip on a day. The screen keeps the week start, the loaded shifts, the
 * active staff and a loading flag, and every redraw is made from these. Moving the week changes
 * the start first, then redraws and reloads. Adding goes from the day column to a sheet, from the
 * sheet to an insert, and after a successful insert back to a full reload, so the grid shows what
 * the backend returns and not a local guess.
 */
#include "app/screens/hr/shift_schedule_screen.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/screen_scaffold.h"

#include "app/core/widgets/top_bar_frame.h"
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
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace app {

namespace {

// The colour and the reading direction are taken when the button is made, so a change of either
// shows only after the week bar is built again.
QToolButton* shiftsArrow(platform::ui::Glyph g, const QString& name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFixedSize(36, 36);
    b->setIcon(
        platform::ui::glyphIcon(g, colmera::scheme().ink, 20, parent->layoutDirection() == Qt::RightToLeft));
    return b;
}

// The week's shifts and the active staff.
struct ShiftsWeek {
    Rows shifts, employees;
};

// Takes the bounds by value because the coroutine suspends at each read and references to the
// caller's strings could be gone by then. The staff read starts only after the shifts have
// arrived, and an exception from either leaves no partial result. Both date bounds are inclusive,
// and each read returns at most 500 rows.
QCoro::Task<ShiftsWeek> readShiftsWeek(QString from, QString to)
{
    auto& db = platform::backend::BackendClient::instance();
    const Json shifts = co_await db.from(QStringLiteral("shifts"))
                            .select(QStringLiteral("id, date, shift_type, status, employees(name, role)"))
                            .gte(QStringLiteral("date"), from)
                            .lte(QStringLiteral("date"), to)
                            .limit(500)
                            .execute();
    const Json employees = co_await db.from(QStringLiteral("employees"))
                               .select(QStringLiteral("id, name, role"))
                               .eq(QStringLiteral("is_active"), true)
                               .limit(500)
                               .execute();
    co_return ShiftsWeek { rowsOf(shifts), rowsOf(employees) };
}

} // namespace

// The loading flag starts true, so the first redraw shows the placeholder under the top bar. The
// column must exist before that redraw, as everything is added to it.
ShiftsScreen::ShiftsScreen(QWidget* parent)
    : QWidget(parent)
    , _weekStart(scheduleWeekStart(platform::clock().nowLocal()))
{
    _col = hrScreenColumn(this, QStringLiteral("ShiftsScreen"), [this] { _load(); });
    rebuild();
    _load();
}

// Counts forward from the week start: with a start on Monday the 3rd, i runs from 0 to 6 and gives
// the 3rd to the 9th.
QList<QDateTime> ShiftsScreen::_weekDays() const
{
    QList<QDateTime> days;
    for (int i = 0; i < 7; ++i)
        days.push_back(_weekStart.addDays(i));
    return days;
}

Rows ShiftsScreen::_shiftsForDay(const QDateTime& day) const
{
    return scheduleShiftsForDay(_shifts, day);
}

// The start moves before anything else because both the redraw and the load read it. With weeks =
// -1 the shift is 7 * -1 = -7 days, so the weekday of the start stays the same.
void ShiftsScreen::moveWeek(int weeks)
{
    _weekStart = _weekStart.addDays(7 * weeks);
    rebuild();
    _load();
}

// Turns the week into text bounds at the moment of the call, so a later move of the week does not
// alter a read already under way. The end is six days after the start, not seven, because the read
// includes its last day. The result replaces both lists together.
QCoro::Task<LoadOutcome> ShiftsScreen::_load()
{
    const QString from = scheduleDateText(_weekStart);
    const QString to = scheduleDateText(_weekStart.addDays(6));
    return _loads.runSettled(
        this, &ShiftsScreen::_loading, &ShiftsScreen::rebuild, QStringLiteral("Could not load shifts: "),
        [from, to] { return readShiftsWeek(from, to); },
        [](ShiftsScreen& s, ShiftsWeek week) {
            s._shifts = std::move(week.shifts);
            s._employees = std::move(week.employees);
        });
}

// Throws away the whole column and draws it again from the fields. Nothing held only in the old
// widgets survives, so state that must last belongs in a member.
void ShiftsScreen::rebuild()
{
    scheduleClear(_col);
    // The callbacks below hold this guarded pointer, which turns null once the screen is
    // destroyed, and check it before calling back.
    QPointer<ShiftsScreen> self(this);
    const colmera::Scheme& s = colmera::scheme();
    auto* refresh
        = peopleToolButton(platform::ui::Glyph::Refresh, app::tr(QStringLiteral("Refresh")), this, [self] {
              if (self)
                  self->_load();
          });
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Shift Schedule")),
        fmtCount(_shifts.size(), QStringLiteral("shifts this week")), refresh, this));
    // The top bar is already in place here, so Refresh stays within reach while the rest of the
    // screen is replaced by the placeholder.
    if (_loading) {
        _col->addWidget(new LoadingWidget(QStringLiteral("Loading schedule..."), this), 1);
        return;
    }
    // The week bar.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("weekBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    hrBandLook(bar, s.surface);
    auto* br = new QHBoxLayout(bar);
    br->setContentsMargins(12, 4, 12, 4);
    auto* prev = shiftsArrow(platform::ui::Glyph::Back, QStringLiteral("prevWeek"), bar);
    connect(prev, &QToolButton::clicked, this, [self] {
        if (self)
            self->moveWeek(-1);
    });
    br->addWidget(prev);
    auto* range = peopleText(
        scheduleDayLabel(_weekStart) + QStringLiteral(" — ") + scheduleDayLabel(_weekStart.addDays(6)), 15,
        QFont::Bold, s.ink, bar);
    range->setObjectName(QStringLiteral("weekRange"));
    range->setHAlign(Qt::AlignHCenter);
    br->addWidget(range, 1);
    auto* next = shiftsArrow(platform::ui::Glyph::Forward, QStringLiteral("nextWeek"), bar);
    connect(next, &QToolButton::clicked, this, [self] {
        if (self)
            self->moveWeek(1);
    });
    br->addWidget(next);
    _col->addWidget(bar);

    // The employees, to drag onto a day.
    auto* strip = new QWidget;
    auto* sr = new QHBoxLayout(strip);
    sr->setContentsMargins(12, 6, 12, 6);
    sr->setSpacing(6);
    sr->addWidget(
        peopleText(app::tr(QStringLiteral("Drag onto a day:")), 12, QFont::DemiBold, s.mutedText, strip));
    // Each chip carries the employee's id, which is what a day column needs to preselect that
    // person when the chip is dropped.
    for (const Json& e : _employees)
        sr->addWidget(new ScheduleEmployeeChip(rowText(e, "id"), rowText(e, "name"), strip));
    sr->addStretch();
    auto* stripScroll = new QScrollArea(this);
    stripScroll->setFrameShape(QFrame::NoFrame);
    stripScroll->setWidgetResizable(true);
    // The height is fixed and the vertical bar is off, so a long staff list scrolls sideways and
    // does not push the grid down.
    stripScroll->setFixedHeight(48);
    stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripScroll->setWidget(strip);
    _col->addWidget(stripScroll);

    // The week grid.
    auto* grid = new QWidget;
    auto* gr = new QHBoxLayout(grid);
    gr->setContentsMargins(12, 6, 12, 12);
    gr->setSpacing(8);
    // Read once before the loop so that all seven columns are compared with the same day, even if
    // midnight passes meanwhile. The comparison uses date text, which leaves the time of day out
    // of it.
    const QString today = scheduleDateText(platform::clock().nowLocal());
    for (const QDateTime& day : _weekDays()) {
        const bool isToday = scheduleDateText(day) == today;
        auto* cell = new ScheduleDayCell(day.date(), grid);
        cell->setObjectName(QStringLiteral("dayCard"));
        // Seven columns of 150 with six gaps of 8 and side margins of 12 need 1050 + 48 + 24 =
        // 1122 pixels; in a narrower window the grid scrolls sideways.
        cell->setMinimumWidth(150);
        paintHotBox(cell, s.surface, QColor(), 12,
            QStringLiteral("border:%1px solid %2;")
                .arg(isToday ? 2 : 1)
                .arg(cssColor(isToday ? colmera::accent : s.line)),
            QStringLiteral("border:2px dashed %1;").arg(cssColor(colmera::accent)));
        auto* cc = new QVBoxLayout(cell);
        cc->setContentsMargins(8, 8, 8, 8);
        cc->setSpacing(6);
        auto* head = new QHBoxLayout;
        auto* pill = new QLabel(scheduleDayLabel(day), cell);
        pill->setObjectName(QStringLiteral("dayPill"));
        hrLabelPillLook(pill, isToday ? colmera::white : s.ink, isToday ? colmera::accent : s.raised, 8,
            QStringLiteral("2px 8px"), QStringLiteral("font-weight:700;"));
        head->addWidget(pill);
        const Rows dayShifts = _shiftsForDay(day);
        head->addWidget(peopleText(fmtCount(dayShifts.size(), QStringLiteral("shifts")), 11,
            QFont::Normal, s.mutedText, cell));
        head->addStretch();
        cc->addLayout(head);
        auto* add = new QPushButton(QStringLiteral("+ ") + app::tr(QStringLiteral("Add")), cell);
        add->setObjectName(QStringLiteral("addShift"));
        add->setCursor(Qt::PointingHandCursor);
        add->setFixedHeight(28);
        hrPillButtonLook(add, colmera::withOpacity(colmera::accent, 0.12), colmera::accentInk(), 10,
            QStringLiteral("padding:0 10px;min-height:26px;max-height:26px;font-weight:700;"));
        // The day is captured by copy, since the loop variable refers into a temporary list that
        // is gone when the button is pressed.
        connect(add, &QPushButton::clicked, this, [self, day] {
            if (self)
                self->_addShift(day);
        });
        cc->addWidget(add);
        if (dayShifts.empty()) {
            auto* none = peopleText(
                app::tr(QStringLiteral("No shifts scheduled")), 12, QFont::Normal, s.mutedText, cell);
            none->setWrap(true);
            cc->addWidget(none);
        }
        for (const Json& sh : dayShifts) {
            const QString type = scheduleShiftType(sh);
            const QColor c = shiftBoardColor(type);
            auto* row = new QWidget(cell);
            row->setObjectName(QStringLiteral("shiftRow"));
            row->setAttribute(Qt::WA_StyledBackground);
            hrFramedLook(row, colmera::withOpacity(c, 0.10), colmera::withOpacity(c, 0.30), 8);
            auto* rl = new QHBoxLayout(row);
            rl->setContentsMargins(6, 4, 6, 4);
            rl->setSpacing(6);
            auto* dot = new QWidget(row);
            dot->setFixedSize(8, 8);
            hrFillLook(dot, c, 4);
            rl->addWidget(dot);
            // The name comes from the employee record nested in the shift row, not from the staff
            // list, so a shift can show its name even when that person is not among the active
            // staff.
            const QString name = rowText(rowField(sh, "employees"), "name");
            auto* n = peopleText(
                name.isEmpty() ? app::tr(QStringLiteral("Unknown")) : name, 12, QFont::DemiBold, s.ink, row);
            n->setMaxLines(1);
            n->setToolTip(n->text()); // the whole name where a narrow day cuts it
            rl->addWidget(n, 1);
            rl->addWidget(peopleText(app::tr(type), 11, QFont::Bold, c, row));
            cc->addWidget(row);
        }
        cc->addStretch();
        // A drop only opens the same sheet as the Add button, with the employee chosen; nothing is
        // written until the sheet is submitted.
        cell->onDrop = [self, day](const QString& employeeId) {
            if (self)
                self->_addShift(day, employeeId);
        };
        gr->addWidget(cell, 1);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(grid);
    _col->addWidget(scroll, 1);
}

// Builds and opens the sheet, then returns it at once; the write happens later, in the submit
// handler. The employees offered are those loaded at this moment.
platform::ui::BottomSheet* ShiftsScreen::_addShift(const QDateTime& day, const QString& employeeId)
{
    QVBoxLayout* col = nullptr;
    QWidget* body = nullptr;
    auto* sheet = scheduleSheet(this, QStringLiteral("addShiftSheet"),
        app::tr(QStringLiteral("Add Shift")) + QStringLiteral(" — ") + scheduleDayLabel(day), &col, &body);
    const colmera::Scheme& s = colmera::scheme();
    col->addWidget(peopleText(app::tr(QStringLiteral("Employee")), 12, QFont::DemiBold, s.mutedText, body));
    auto* pick = new QComboBox(body);
    pick->setObjectName(QStringLiteral("employee"));
    for (const Json& e : _employees)
        pick->addItem(rowText(e, "name") + QStringLiteral(" — ") + app::tr(rowText(e, "role")), rowText(e, "id"));
    // Adding the first item makes a combo box select it, so the index is set back to -1 when no
    // employee was given. An id that is not in the list also ends at -1, because that is what
    // findData returns for no match.
    pick->setCurrentIndex(employeeId.isEmpty() ? -1 : pick->findData(employeeId));
    col->addWidget(pick);
    // Shared between the chip handlers and the submit handler, which run after this function has
    // returned. Its starting value also decides which chip is checked first.
    auto type = std::make_shared<QString>(QStringLiteral("Morning"));
    auto* chips = new QHBoxLayout;
    // A button group is exclusive by default, so checking one chip unchecks the others and a shift
    // type is always chosen.
    auto* group = new QButtonGroup(body);
    for (const QString& t : { QStringLiteral("Morning"), QStringLiteral("Afternoon"),
             QStringLiteral("Evening"), QStringLiteral("Night") }) {
        auto* c = new QPushButton(app::tr(t), body);
        c->setObjectName(QStringLiteral("type:") + t);
        c->setCheckable(true);
        c->setFixedHeight(28);
        c->setChecked(t == *type);
        hrCheckChipLook(c, s.raised, s.mutedText, s.line, 12,
            QStringLiteral("padding:0 10px;min-height:26px;max-height:26px;"));
        group->addButton(c);
        connect(c, &QPushButton::clicked, sheet, [type, t] { *type = t; });
        chips->addWidget(c);
    }
    chips->addStretch();
    col->addLayout(chips);
    auto* add = scheduleAccentButton(app::tr(QStringLiteral("Add Shift")), body);
    add->setObjectName(QStringLiteral("submit"));
    // The index was set before the signal is connected, so the starting state has to be worked out
    // here; later changes arrive through the connection.
    add->setEnabled(pick->currentIndex() >= 0);
    connect(pick, &QComboBox::currentIndexChanged, add, [add](int i) { add->setEnabled(i >= 0); });
    col->addWidget(add);
    col->addStretch();
    QPointer<ShiftsScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    const QDate date = day.date();
    connect(add, &QPushButton::clicked, sheet, [self, guard, pick, type, date] {
        if (!self || !guard || pick->currentIndex() < 0)
            return;
        // The id and the type are copied out before the sheet closes, so the write does not depend
        // on widgets that closing may destroy.
        const QString id = pick->currentData().toString();
        const QString t = *type;
        guard->close();
        self->_insert(id, date, t);
    });
    sheet->open();
    return sheet;
}

// Works on its own copies of the arguments, as the sheet that supplied them is closed by the time
// the backend answers. The screen may also be gone by then, so it is checked before each use after
// the wait, while the result is still returned.
QCoro::Task<bool> ShiftsScreen::_insert(QString employeeId, QDate day, QString type)
{
    QPointer<ShiftsScreen> self(this);
    try {
        Json row;
        row["employee_id"] = platform::toUtf8(employeeId);
        row["date"] = platform::toUtf8(day.toString(Qt::ISODate));
        row["shift_type"] = platform::toUtf8(type);
        row["status"] = "scheduled";
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("shifts"))
            .insert(std::move(row))
            .execute();
        // Reloads instead of appending the new row, because the board needs the employee's name
        // and the row sent holds only the id.
        if (self)
            self->_load();
        co_return true;
    } catch (...) {
        // Failures end here as a message and a false result; the submit handler ignores the
        // returned task, so an exception passed on would go unnoticed.
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(self, failureLine(QStringLiteral("Error: "), why), colmera::danger);
        co_return false;
    }
}

QUILLORA_REGISTER_SCREEN(ShiftsScreen)

} // namespace app
