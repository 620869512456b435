/*
 * Supplies the date helpers, shift colours and small widgets that scheduling screens are built
 * from. The functions keep no state: they turn dates and shift rows into text, counts, colours or
 * ready-styled widgets. Assigning by drag takes two classes, a chip that sends an employee id and
 * a day cell that receives it, joined only by a shared data format. The swipe row slides its
 * content over a red ground and reports a long enough swipe. Cells and swipe rows act through
 * callbacks set by their owner and change no data themselves.
 */
#include "app/screens/hr/schedule_kit.h"
#include "app/screens/hr/hr_kit.h"

#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

namespace app {

void scheduleClear(QLayout* layout)
{
    // Nested layouts are emptied before they are deleted, since deleting a layout leaves its
    // widgets standing in their parent. Widgets go through deleteLater, so a handler of one of
    // them may trigger the clearing. Spacers match neither branch and are simply deleted.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        else if (QLayout* l = item->layout())
            scheduleClear(l);
        delete item;
    }
}

QDateTime scheduleWeekStart(const QDateTime& moment)
{
    // Weeks start on Monday, which Qt numbers 1: a Wednesday (3) goes back 2 days, a Sunday (7)
    // goes back 6 and a Monday stays. The time of day is kept.
    return moment.addDays(-(moment.date().dayOfWeek() - 1));
}

QString scheduleDateText(const QDateTime& moment)
{
    return moment.date().toString(Qt::ISODate).left(10);
}

QString scheduleWeekdayName(const QDateTime& moment)
{
    return moment.date().isValid() ? fmtDate(moment, QStringLiteral("EEE")) : QString();
}

QString scheduleDayLabel(const QDateTime& moment)
{
    return scheduleWeekdayName(moment) + QLatin1Char(' ') + QString::number(moment.date().day());
}

Rows scheduleShiftsForDay(const Rows& shifts, const QDateTime& day)
{
    // The day is compared as text with the stored date, so the time within the moment passed in
    // plays no part.
    const QString d = scheduleDateText(day);
    Rows out;
    for (const Json& s : shifts)
        if (rowText(s, "date") == d)
            out.push_back(s);
    return out;
}

int scheduleCountForDay(const Rows& shifts, const QDateTime& day)
{
    const QString d = scheduleDateText(day);
    int n = 0;
    // A prefix is enough here, so a stored date followed by a time is counted too, while
    // scheduleShiftsForDay wants the bare date.
    for (const Json& s : shifts)
        if (rowText(s, "date").startsWith(d))
            ++n;
    return n;
}

QString scheduleShiftType(const Json& shift)
{
    const QString t = rowText(shift, "shift_type");
    // A shift without a type counts as a morning shift, so it also gets the morning colour.
    return t.isEmpty() ? QStringLiteral("Morning") : t;
}

namespace {

QColor shiftBoardTone(const QString& type)
{
    if (type == QLatin1String("Morning"))
        return colmera::warning;
    if (type == QLatin1String("Afternoon"))
        return colmera::info;
    if (type == QLatin1String("Evening"))
        return colmera::accentInk();
    if (type == QLatin1String("Night"))
        return colmera::scheme().ink;
    return colmera::mutedText;
}

// This differs from the board's tones: Split has its own colour, and Afternoon shares the fallback
// with unknown types.
QColor scheduleShiftTone(const QString& type)
{
    if (type == QLatin1String("Morning"))
        return colmera::warning;
    if (type == QLatin1String("Evening"))
        return colmera::accentInk();
    if (type == QLatin1String("Night"))
        return colmera::scheme().ink;
    if (type == QLatin1String("Split"))
        return colmera::success;
    return colmera::info;
}

} // namespace

QColor shiftBoardColor(const QString& type)
{
    return scheduleInk(shiftBoardTone(type));
}

QColor scheduleShiftColor(const QString& type)
{
    return scheduleInk(scheduleShiftTone(type));
}

QColor scheduleInk(const QColor& c)
{
    // Only dark ink on the dark theme is changed. Below 40 it is replaced, because lighter()
    // multiplies the brightness and would leave black black. From 40 to 119 it is brightened 2.3
    // times, and from 120 up it is kept.
    if (colmera::scheme().dark && c.lightness() < 120)
        return c.lightness() < 40 ? colmera::darkText : c.lighter(230);
    return c;
}

QString scheduleLtr(const QString& text)
{
    // The pair of invisible marks isolates the text as left to right, so a range such as "08:00 -
    // 16:00" keeps its order inside an Arabic line.
    return QChar(0x2066) + text + QChar(0x2069);
}

QLabel* schedulePill(const QString& text, const QColor& ink, QWidget* parent)
{
    // The adjusted ink colours both the text and the faint fill, so the two match in either theme.
    const QColor color = scheduleInk(ink);
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    // The Maximum policy stops a layout from stretching the pill beyond the width of its text.
    l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    hrLabelPillLook(l, color, colmera::withOpacity(color, 0.12), 8, QStringLiteral("2px 8px"),
        QStringLiteral("font-size:11px;font-weight:700;"));
    return l;
}

QPushButton* scheduleAccentButton(const QString& text, QWidget* parent, const QColor& color)
{
    auto* b = new QPushButton(text, parent);
    b->setFixedHeight(36);
    // An invalid colour stands for "use the accent". The chosen colour is then adapted as a ground
    // for the white label.
    const QColor c = colmera::fillUnderWhite(color.isValid() ? color : colmera::accent);
    hrFilledButtonLook(b, c, 10,
        QStringLiteral("padding:0 14px;min-height:34px;max-height:34px;font-weight:700;"),
        colmera::fillUnderWhite(colmera::mutedText)); // white stays readable on a disabled button
    return b;
}

QWidget* scheduleFab(
    const QString& label, const QString& objectName, QWidget* parent, std::function<void()> onTap)
{
    // The button sits in a band of its own that takes up room in the parent's layout. The stretch
    // before it pushes it to the end edge, which is the left one in a right-to-left layout.
    auto* band = new QWidget(parent);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(16, 8, 16, 12);
    row->addStretch();
    auto* b = new QPushButton(QStringLiteral("+  ") + label, band);
    b->setObjectName(objectName);
    b->setFixedHeight(44);
    hrFilledButtonLook(b, colmera::accent, 14,
        QStringLiteral("padding:0 20px;min-height:42px;max-height:42px;font-weight:700;font-size:14px;"));
    // The callback is called without a test, so callers must pass a real function.
    QObject::connect(b, &QPushButton::clicked, b, [onTap] { onTap(); });
    row->addWidget(b);
    return band;
}

// The caller gets the column for adding fields and the page to use as their parent. Both pointers
// are written without a test and must not be null. The sheet deletes itself when closed, so it
// should be held through a QPointer.
platform::ui::BottomSheet* scheduleSheet(
    QWidget* anchor, const QString& name, const QString& title, QVBoxLayout** column, QWidget** body)
{
    auto* sheet = new platform::ui::BottomSheet(anchor, 0.9);
    sheet->setObjectName(name);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(10);
    auto* t = new QLabel(title, page);
    t->setTextFormat(Qt::PlainText);
    paintInk(t, colmera::scheme().ink, 18, 700);
    col->addWidget(t);
    sheet->setContent(new platform::ui::SheetScrollBody(page));
    *column = col;
    *body = page;
    return sheet;
}

QString scheduleEmployeeMime()
{
    // Chip and cell must use this same name, or the cell ignores the drag.
    return QStringLiteral("application/x-quillora-employee");
}

ScheduleEmployeeChip::ScheduleEmployeeChip(const QString& employeeId, const QString& name, QWidget* parent)
    : QFrame(parent)
    , _id(employeeId)
{
    setObjectName(QStringLiteral("employeeChip"));
    setCursor(Qt::OpenHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    auto* l = new QLabel(name, this);
    l->setTextFormat(Qt::PlainText);
    row->addWidget(l);
    const colmera::Scheme& s = colmera::scheme();
    paintBox(this, s.raised, s.line, 12);
    paintInk(l, s.ink, 12, 600);
}

void ScheduleEmployeeChip::mousePressEvent(QMouseEvent* e)
{
    _pressAt = e->position().toPoint();
    QFrame::mousePressEvent(e);
}

void ScheduleEmployeeChip::mouseMoveEvent(QMouseEvent* e)
{
    // The pointer must travel the platform's drag distance with the left button held, so a
    // slightly shaky click starts no drag. With a distance of 10, a move of 6 across and 5 down
    // adds up to 11 and starts one.
    if (!(e->buttons() & Qt::LeftButton)
        || (e->position().toPoint() - _pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    // The id is written as UTF-8 because dropEvent decodes it as UTF-8.
    mime->setData(scheduleEmployeeMime(), _id.toUtf8());
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    // This call returns only when the drag is over, so a cell's drop handler runs while this
    // method is still active and must not delete the chip directly.
    drag->exec(Qt::CopyAction);
}

ScheduleDayCell::ScheduleDayCell(const QDate& day, QWidget* parent)
    : QFrame(parent)
    , _day(day)
{
    setAcceptDrops(true);
    setProperty("hot", false);
}

void ScheduleDayCell::setHot(bool on)
{
    setProperty("hot", on);
    // Qt does not apply style rules again when a property changes, so without these two calls the
    // highlight would not appear or go away.
    style()->unpolish(this);
    style()->polish(this);
}

void ScheduleDayCell::dragEnterEvent(QDragEnterEvent* e)
{
    // Drags without an employee are left unaccepted, so the cell neither lights up nor receives
    // their drop.
    if (e->mimeData()->hasFormat(scheduleEmployeeMime())) {
        e->acceptProposedAction();
        setHot(true);
    }
}

void ScheduleDayCell::dragLeaveEvent(QDragLeaveEvent* e)
{
    setHot(false);
    QFrame::dragLeaveEvent(e);
}

void ScheduleDayCell::dropEvent(QDropEvent* e)
{
    // A drop is not followed by a leave event, so the highlight has to be cleared here as well.
    setHot(false);
    const QString id = QString::fromUtf8(e->mimeData()->data(scheduleEmployeeMime()));
    // An empty id returns before the drop is accepted and never reaches the callback.
    if (id.isEmpty())
        return;
    e->acceptProposedAction();
    if (onDrop)
        onDrop(id);
}

void ScheduleDayCell::mouseReleaseEvent(QMouseEvent* e)
{
    // Releasing outside the cell cancels the tap. The base class is called after the callback, so
    // the callback must not delete the cell directly.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap)
        onTap();
    QFrame::mouseReleaseEvent(e);
}

ScheduleSwipeRow::ScheduleSwipeRow(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , _content(content)
{
    setObjectName(QStringLiteral("swipeRow"));
    _ground = new QWidget(this);
    _ground->setAttribute(Qt::WA_StyledBackground);
    hrFillLook(_ground, colmera::danger, 12);
    auto* row = new QHBoxLayout(_ground);
    row->setContentsMargins(16, 0, 16, 0);
    auto* mark = new platform::ui::GlyphWidget(platform::ui::Glyph::Close, colmera::white, 20, _ground);
    row->addStretch();
    row->addWidget(mark);
    // The row takes over the content as its child and lifts it above the red ground, which
    // therefore shows only where the content has slid away.
    _content->setParent(this);
    _content->raise();
}

QSize ScheduleSwipeRow::sizeHint() const
{
    // The content is placed by hand and not by a layout, so the row must pass on its size hints or
    // a surrounding layout would not know how much room it needs.
    return _content->sizeHint();
}

QSize ScheduleSwipeRow::minimumSizeHint() const
{
    return _content->minimumSizeHint();
}

void ScheduleSwipeRow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _ground->setGeometry(rect());
    // The current offset is applied again, so a resize during a swipe does not make the content
    // jump back.
    place(_travel);
}

void ScheduleSwipeRow::place(int travel)
{
    // Travel is a distance toward the end edge and never negative, so pulling the other way leaves
    // the content at rest. A travel of 50 moves it 50 left, or 50 right in a right-to-left layout.
    _travel = std::max(0, travel);
    const int dx = layoutDirection() == Qt::RightToLeft ? _travel : -_travel;
    _content->setGeometry(rect().translated(dx, 0));
}

void ScheduleSwipeRow::mousePressEvent(QMouseEvent* e)
{
    // The base class is not called, as it would ignore the press and pass it on to the parent.
    _pressed = e->button() == Qt::LeftButton;
    _pressX = static_cast<int>(e->position().x());
}

void ScheduleSwipeRow::mouseMoveEvent(QMouseEvent* e)
{
    if (!_pressed)
        return;
    const int dx = static_cast<int>(e->position().x()) - _pressX;
    // Moving from x 200 to 140 gives dx = -60 and so a travel of 60. In a right-to-left layout the
    // same move gives -60, which place turns into 0.
    place(layoutDirection() == Qt::RightToLeft ? dx : -dx);
}

void ScheduleSwipeRow::mouseReleaseEvent(QMouseEvent*)
{
    if (!_pressed)
        return;
    _pressed = false;
    // More than 35% of the width counts as a swipe: in a row 400 wide, 150 triggers it and 130
    // slides back.
    if (_travel > width() * 0.35)
        swipe();
    else
        place(0);
}

void ScheduleSwipeRow::swipe()
{
    // The row only hides itself. Removing it and the data behind it is left to the callback, which
    // runs last.
    hide();
    if (onSwiped)
        onSwiped();
}

} // namespace app
