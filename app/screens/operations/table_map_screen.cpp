/*
 * Shows a branch's restaurant floor as a canvas that can be panned and zoomed, and lets the user
 * rearrange it. One load reads tables, rooms, turns and feeds into a MapRead, and its success
 * callback moves the result into the screen's fields. rebuild() then makes the whole widget tree
 * anew from those fields, and the canvas reads them directly each time it paints. Drags on the
 * canvas change positions in the screen's memory and are written once, on release; taps open
 * sheets that write one row and reload. A branch must be chosen before a load or an add does
 * anything, and the poll timer repeats the load silently except while the user arranges.
 */
#include "app/screens/operations/table_map_screen.h"

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/operations/kds_screen.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/data/finance_reads.h"
#include "app/services/pos_order_feed.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/media_type.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/status_chip.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/remote_photo_view.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/storage_bucket.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "platform/ui/mirror.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace app {

namespace table_map {

namespace {

const QColor& kRed = colmera::danger;
const QColor& kStrip = colmera::ink;

const QStringList& statuses()
{
    // The order is part of the contract: _editTable builds its status chips from this list and
    // turns a clicked chip's index back into a status with the same list.
    static const QStringList s { QStringLiteral("available"), QStringLiteral("occupied"),
        QStringLiteral("reserved"), QStringLiteral("cleaning") };
    return s;
}

// Sheets keep their light look in both themes.
platform::ui::TextBlock* textBlock(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}


// The floor photos fetched in this session, by address.
QHash<QString, QImage>& photoCache()
{
    // Static, so the photos outlive the canvases, which rebuild() replaces each time it runs. The
    // key is the full address, so an upload under a new address gets an entry of its own.
    static QHash<QString, QImage> cache;
    return cache;
}

// The floor drawn when no photo is at hand. It works in canvas units, under the pan and zoom that
// paintEvent has already set on the painter.
void paintWoodFloor(QPainter& p, qreal w, qreal h)
{
    QLinearGradient g(QPointF(0, 0), QPointF(w, h));
    g.setColorAt(0, colmera::tableWoodLight.current());
    g.setColorAt(1, colmera::tableWoodDeep.current());
    p.fillRect(QRectF(0, 0, w, h), g);
    p.setPen(QPen(colmera::tableWoodEdge.current(), 2));
    // Dark seams stand at 118, 236, 354 and so on. The count starts at 118 rather than 0, so no
    // seam lies on the left edge.
    for (qreal x = 118; x < w; x += 118)
        p.drawLine(QPointF(x, 0), QPointF(x, h));
    p.setPen(QPen(colmera::withOpacity(colmera::white, 0.03), 1));
    // Faint light lines at 59, 177, 295: each falls midway between two seams, as 59 is half of
    // 118.
    for (qreal x = 59; x < w; x += 118)
        p.drawLine(QPointF(x, 0), QPointF(x, h));
}

// Draws one table with its own geometry, so the caller must first move the painter's origin to the
// top left corner of the table's box. Only the seats, the shadow and the table top turn with
// `rotation`; the painter is restored before the two texts and the badge, which therefore stay
// level on a table turned by 45 degrees. `caption` is the smaller second line, and `turns` of zero
// draws no badge.
void paintTable(QPainter& p, const TableGeom& g, const QColor& color, const QString& label,
    const QString& caption, bool arranging, double rotation, int turns)
{
    // Half the width as corner radius turns a square rectangle into a circle; the other shapes get
    // corners of 12.
    const qreal r = g.isRound ? g.tableRect.width() / 2 : 12;
    p.save();
    if (rotation != 0) {
        // QPainter rotates about its origin, so the origin goes to the table's centre for the turn
        // and back again. Without the two moves the table would swing around the corner of its
        // box.
        const QPointF c = g.tableRect.center();
        p.translate(c);
        p.rotate(rotation);
        p.translate(-c);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colmera::tableFixture.current());
    for (const QRectF& s : g.seatRects)
        p.drawRoundedRect(s, 6, 6);
    // A soft shadow: a few widening layers stand in for the blur.
    for (int i = 3; i >= 1; --i) {
        // The layers stick out by 3, 2 and 1 units, each at about 0.073 opacity. The inner area is
        // covered by all three and the outer rim by one, so the shadow thins out towards its edge.
        // It is shifted 3 units down.
        p.setBrush(colmera::withOpacity(colmera::black, 0.22 / 3));
        const QRectF sh = g.tableRect.translated(0, 3).adjusted(-i, -i, i, i);
        p.drawRoundedRect(sh, r + i, r + i);
    }
    p.setBrush(color);
    p.drawRoundedRect(g.tableRect, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(arranging ? QPen(colmera::white, 3) : QPen(colmera::withOpacity(colmera::white, 0.85), 2));
    p.drawRoundedRect(g.tableRect, r, r);
    p.restore();

    // Texts stay upright.
    const qreal maxW = std::max<qreal>(10, g.tableRect.width() - 6);
    QFont f1 = p.font();
    // A label of up to four characters, such as "T12", is drawn at 16 pixels, and a longer one
    // such as "Booth 1" at 13. What is still wider than the table less 6 units is cut with an
    // ellipsis.
    f1.setPixelSize(label.size() < 5 ? 16 : 13);
    f1.setWeight(QFont::ExtraBold);
    QFont f2 = p.font();
    f2.setPixelSize(10);
    f2.setWeight(QFont::DemiBold);
    const QFontMetricsF m1(f1), m2(f2);
    const QString l1 = m1.elidedText(label, Qt::ElideRight, maxW);
    const QString l2 = m2.elidedText(caption, Qt::ElideRight, maxW);
    const qreal h1 = m1.height() * 1.05, h2 = m2.height();
    const QPointF c = g.tableRect.center();
    // The two lines are centred as one block. With heights of 20 and 12 the block begins 16 above
    // the centre, and the second line starts 4 below it.
    const qreal top = c.y() - (h1 + h2) / 2;
    p.setFont(f1);
    p.setPen(colmera::white);
    p.drawText(QRectF(c.x() - maxW / 2, top, maxW, h1), Qt::AlignHCenter | Qt::AlignVCenter, l1);
    p.setFont(f2);
    p.setPen(colmera::white);
    p.drawText(QRectF(c.x() - maxW / 2, top + h1, maxW, h2), Qt::AlignHCenter | Qt::AlignVCenter, l2);

    if (turns > 0) {
        // The badge is centred one unit inside the top right corner, so most of the circle hangs
        // over the table's edge. It is drawn last to lie on top. The number's rectangle is 18 wide
        // around the same point, matching the circle's radius of 9.
        const QPointF b(g.tableRect.right() - 1, g.tableRect.top() + 1);
        p.setPen(QPen(colmera::white, 1.5));
        p.setBrush(colmera::ink);
        p.drawEllipse(b, 9, 9);
        QFont f3 = p.font();
        f3.setPixelSize(10);
        f3.setWeight(QFont::ExtraBold);
        p.setFont(f3);
        p.setPen(colmera::white);
        p.drawText(QRectF(b.x() - 9, b.y() - 9, 18, 18), Qt::AlignCenter, QString::number(turns));
    }
}

// The name plate of a room, in canvas units.
QRectF plateRect(const QRectF& room, const QString& name, bool arranging, const QFont& base)
{
    // Size and weight must equal the font paintEvent draws the room name with, or the plate would
    // not fit its text. mousePressEvent measures with this same function, so the area that can be
    // grabbed is the plate that is seen.
    QFont f = base;
    f.setPixelSize(13);
    f.setWeight(QFont::Bold);
    // The first 20 units are the padding of 10 at each end, and the second 20 make place for the
    // grip mark shown while arranging. A name 60 wide gives a plate of 80, or 100 while arranging.
    // A very short name still gets 40.
    const qreal w = QFontMetricsF(f).horizontalAdvance(name.toUpper()) + 20 + (arranging ? 20 : 0);
    return QRectF(room.left() + 10, room.top() + 10, std::max<qreal>(w, 40), 26);
}

// The resize corner is a square of 36 units inside the room's bottom right corner. Painting and
// hit testing both take it from here, so a change of size applies to both.
QRectF handleRect(const QRectF& room)
{
    return QRectF(room.right() - 36, room.bottom() - 36, 36, 36);
}

// Rooms are kept as fractions of the canvas, in the database and in _roomRects. This turns them
// into canvas units for drawing and hit testing: a left edge of 0.35 becomes 0.35 times the canvas
// width.
QRectF roomUnits(const QRectF& f)
{
    return QRectF(
        f.left() * kCanvasW, f.top() * kCanvasH, f.width() * kCanvasW, f.height() * kCanvasH);
}

// A sheet of the map: light panel, rounded top, a handle line, content in a column.
struct Sheet {
    // The callers fill `col`, wrap `content` in a SheetScrollBody, hand that to `sheet` and only
    // then open it. `content` is made without a parent, so it belongs to nobody until it is
    // wrapped.
    platform::ui::BottomSheet* sheet;
    QWidget* content;
    QVBoxLayout* col;
};

// Prepares a sheet but does not open it, so the caller can fill it first. `maxFraction` goes
// straight to the sheet, and `name` becomes its object name.
Sheet openSheet(QWidget* anchor, const QString& name, qreal maxFraction)
{
    auto* sheet = new platform::ui::BottomSheet(anchor, maxFraction);
    sheet->setObjectName(name);
    // The sheet deletes itself when it closes. Any callback that may run later, such as the end of
    // a write, must therefore hold it through a QPointer and test it first.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setTopRadius(20);
    sheet->setPanelColor(colmera::scheme().surface);
    auto* content = new QWidget;
    platform::ui::useSurfacePalette(content);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 10, 20, 24);
    col->setSpacing(10);
    auto* handle = new QFrame(content);
    handle->setFixedSize(40, 4);
    paintRoundedFill(handle, cssColor(colmera::scheme().line), 2);
    col->addWidget(handle, 0, Qt::AlignHCenter);
    return { sheet, content, col };
}

QFrame* divider(QWidget* parent)
{
    auto* d = new QFrame(parent);
    d->setFixedHeight(1);
    paintRoundedFill(d, cssColor(colmera::scheme().line), 0);
    return d;
}

QWidget* iconLine(platform::ui::Glyph g, const QColor& c, const QString& s, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(new platform::ui::GlyphWidget(g, c, 18, w));
    auto* t = textBlock(s, 13, QFont::DemiBold, c, w);
    t->setWrap(true);
    h->addWidget(t, 1);
    return w;
}

QWidget* card(QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("tmCard"));
    paintBox(card, colmera::scheme().raised, colmera::scheme().line, 14);
    return card;
}

QLineEdit* inputField(const QString& value, const QString& hint, QWidget* parent)
{
    auto* e = new QLineEdit(value, parent);
    e->setPlaceholderText(hint);
    e->setMinimumHeight(42);
    paintField(e,
        { .kinds = QStringLiteral("QLineEdit"), .ground = colmera::scheme().field, .ink = colmera::scheme().ink, .border = colmera::scheme().line,
            .radius = 10, .padding = QStringLiteral("0 12px"), .extra = QStringLiteral("font-size:14px;") });
    return e;
}

// The small bold link of the map's header row, in `ink`.
void paintSmallLink(QWidget* button, const QColor& ink)
{
    paintLink(button, ink,
        QStringLiteral("font-weight:700;font-size:12px;padding:0 4px;min-height:20px;max-height:20px;"));
}

// The two looks of a sheet's action: a red outline for a destructive one, a filled green button
// for the others. Both are given a muted colour as well, the last argument of either call.
QPushButton* button(const QString& label, bool destructive, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setMinimumHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    if (destructive)
        paintOutline(b, kRed, 12, QStringLiteral("font-weight:700;"), 1, colmera::mutedText);
    else
        paintSolidButton(
            b, colmera::deepGreen.name(), 12, QStringLiteral("font-weight:700;"), colmera::mutedText.name());
    return b;
}

// A choice chip of the sheets: selected, it takes a tint of its colour with the label
// in the colour itself, so the tint stays readable.
class Chip : public QAbstractButton {
public:
    // `tint` is the opacity of the colour behind a selected chip. The chip is checkable, so a
    // click flips its state by itself; keeping exactly one chip on is the work of chipRow().
    Chip(const QString& label, QColor color, qreal tint, QWidget* parent)
        : QAbstractButton(parent)
        , _color(std::move(color))
        , _tint(tint)
    {
        setText(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(QFont::DemiBold);
        setFont(f);
    }
    // The text's width plus 15 pixels at each end. The size policy is fixed, so the row's flow
    // layout gives the chip this size and breaks the line when it no longer fits.
    QSize sizeHint() const override { return { QFontMetrics(font()).horizontalAdvance(text()) + 30, 34 }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Pulled in by half a pixel on each side, so that a one pixel outline falls on whole
        // pixels and is not cut off at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool on = isChecked();
        p.setPen(QPen(on ? _color : colmera::scheme().line, on ? 1.5 : 1));
        p.setBrush(on ? colmera::withOpacity(_color, _tint) : colmera::scheme().surface);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(on ? _color.darker(115) : colmera::scheme().ink);
        // The labels are the system's own English words ("45° diamond"): kept in their
        // own reading order in both languages.
        p.setLayoutDirection(Qt::LeftToRight);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor _color;
    qreal _tint;
};

// A row of choice chips of which one is selected.
struct Chips {
    QWidget* row;
    QList<Chip*> chips;
};

// Makes one chip for each label and calls `onPick` with the index of the clicked one. The caller's
// labels, colours and values must therefore stand in the same order. `selected` may be -1, as
// indexOf() returns for an unknown value, and then no chip starts out on. The chips' object names
// are `name` plus the index, such as "shapeChip0".
Chips chipRow(const QStringList& labels, const QList<QColor>& colors, qreal tint, int selected,
    const QString& name, QWidget* parent, std::function<void(int)> onPick)
{
    auto* row = new QWidget(parent);
    auto* flow = new platform::ui::FlowLayout(row, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    Chips out { row, {} };
    for (int i = 0; i < labels.size(); ++i) {
        // A list of colours shorter than the labels is allowed: the chips beyond its end take the
        // accent colour.
        auto* c = new Chip(labels.at(i), colors.value(i, colmera::accent), tint, row);
        c->setObjectName(name + QString::number(i));
        c->setChecked(i == selected);
        flow->addWidget(c);
        out.chips << c;
    }
    // Connected in a second pass, because each handler takes a copy of the finished list. Made in
    // the first loop, the handler of chip 0 would know only chip 0 and could not switch the others
    // off.
    for (int i = 0; i < out.chips.size(); ++i)
        QObject::connect(out.chips.at(i), &QAbstractButton::clicked, row, [chips = out.chips, i, onPick] {
            // Sets each chip instead of only clearing the old one. A click on the selected chip
            // has just switched it off, and this puts it on again, so the row is not left without
            // a choice.
            for (int j = 0; j < chips.size(); ++j)
                chips.at(j)->setChecked(j == i);
            onPick(i);
        });
    return out;
}

// A sheet's write: the sheet closes with `code` when it went through; after a failure
// it stays open and its buttons work again.
QCoro::Task<> settleSheet(QCoro::Task<bool> write, QPointer<platform::ui::BottomSheet> guard, int code,
    std::function<void(bool)> setWorking)
{
    // The user may close the sheet while the write runs. `guard` is then null and nothing more
    // happens, which matters because `setWorking` holds plain pointers to buttons that went away
    // with the sheet. The write itself goes on to its end either way.
    const bool ok = co_await std::move(write);
    if (guard && ok)
        guard->finishWith(code);
    else if (guard)
        setWorking(false);
}

// Must be called inside a catch block, since std::current_exception() is null anywhere else.
QString failureText()
{
    return friendlyError(std::current_exception());
}

} // namespace

QString duration(int minutes)
{
    return kdsFmtDur(minutes);
}

// Words for the age of a heartbeat. Under a minute it counts seconds, so 45 gives "45s ago"; from
// 60 on it passes whole minutes to duration(), so 150 seconds become 2 minutes and the remaining
// 30 are dropped. The Arabic form puts its word for "ago" in front instead of behind.
QString agoText(const QDateTime& beatUtc, const QDateTime& nowUtc)
{
    // A clock a little ahead on the branch PC reads as "0s ago", never as a negative age.
    const qint64 s = std::max<qint64>(0, beatUtc.secsTo(nowUtc));
    if (appIsArabic())
        return QStringLiteral("منذ ") + (s >= 60 ? duration(int(s / 60)) : QString::number(s) + QStringLiteral(" ث"));
    if (s >= 60)
        return duration(int(s / 60)) + QStringLiteral(" ago");
    return QString::number(s) + QStringLiteral("s ago");
}

// Files the day's POS orders by table into `state`, which may already hold what the branch PC
// sent. An order with a closing time adds to the table's count of the day and may become its
// latest closed order; one without is kept as an open check. Rows that are not objects, that
// belong to another branch or that name no table are skipped. Without a branch name no order is
// dropped for its branch.
void filePosOrders(
    FeedState& state, const Rows& orders, const std::optional<QString>& branchName, const QDateTime& nowUtc)
{
    // The wall clock here is UTC plus three hours, as minutes since midnight. At 21:30 UTC it
    // reads 00:30, so `now` is 30, and the differences below must allow for a day that has just
    // changed.
    const QTime cairo = nowUtc.toUTC().addSecs(3 * 3600).time();
    const int now = cairo.hour() * 60 + cairo.minute();
    for (const Json& o : orders) {
        if (!o.is_object())
            continue;
        if (branchName && !branchName->isEmpty() && rowText(o, "branch_name") != *branchName)
            continue;
        const QString table = rowText(o, "table_no").trimmed();
        if (table.isEmpty())
            continue;
        // Two kinds of key are in use. closedToday goes by the table number as written, trimmed,
        // and is looked up with tableNo() by the badge and the busiest list; the minutes, the last
        // closed order and the open checks go by tkey(). Mixing them up would make lookups miss.
        const QString key = tkey(table);
        const QString out = rowText(o, "time_out");
        // A closing time that is empty or begins with "00:00" counts as not closed yet, so the
        // order goes on to the open checks below.
        if (!out.isEmpty() && !out.startsWith(QLatin1String("00:00"))) {
            state.closedToday[table] += 1;
            // A full timestamp is read on the Cairo clock; a clock time as written.
            std::optional<int> m = minOfDay(out);
            if (out.contains(QLatin1Char('T')) || out.contains(QLatin1Char('-')))
                m = posMinuteOfDay(out);
            // The order has been counted in closedToday by now. With a closing time that cannot be
            // read it still counts as a seating, but says nothing about how recent it was.
            if (!m)
                continue;
            // A negative difference means that midnight lies in between, so a day of 1440 minutes
            // is added. Closed at 23:50, minute 1430, and seen at 00:10, minute 10: 10 - 1430 =
            // -1420, which becomes 20 minutes ago.
            int ago = now - *m;
            if (ago < 0)
                ago += 1440;
            // Keeps the most recent closing. The first order beats the default of the largest int,
            // and of two orders with the same age the first one read stays. closeMinsByKey and
            // lastClosed change together, so the age belongs to the order shown with it.
            if (ago < state.closeMinsByKey.value(key, std::numeric_limits<int>::max())) {
                state.closeMinsByKey[key] = ago;
                state.lastClosed[key] = o;
            }
            continue;
        }
        const std::optional<int> m = minOfDay(rowText(o, "time_in"));
        // An opening time that cannot be read leaves 0 minutes, so the check is still filed as
        // open.
        int open = 0;
        if (m) {
            open = now - *m;
            if (open < 0)
                open += 1440;
        }
        // A table with several open checks takes the age of the oldest: checks opened 15 and 40
        // minutes ago give 40. All of them are kept in openChecks, whose totals _showTableDetail
        // adds up.
        state.openMinsByKey[key] = std::max(state.openMinsByKey.value(key, 0), open);
        state.openChecks[key].push_back(o);
    }
    // Set even when no order passed the filters. An answer with nothing in it still means the feed
    // works, and the detail sheet then calls a table free instead of calling the feed offline.
    state.posFeedLive = true;
}

// The second line on a table, by the first rule that fits: a bill above zero shows the amount, a
// table without an open time shows its seats, and the others show how long they have been open. So
// a table with a bill of 250 and 40 open minutes shows the 250, and a free one with no stored seat
// count shows "4p".
QString caption(const Json& table, const std::optional<int>& openMins)
{
    const double bill = rowNumber(table, "bill");
    if (bill > 0)
        return fmtNum(bill);
    if (!openMins) {
        const Json& c = rowField(table, "covers");
        return (c.is_null() ? QStringLiteral("4") : wholeText(rowNumber(table, "covers")))
            + QLatin1Char('p');
    }
    return duration(*openMins);
}

namespace {

// What one load of the map reads: the branch's tables, rooms and turns of the day, and
// what the feeds say about them. A load builds its own maps and the screen takes them
// whole, so overlapping loads never interleave.
struct MapRead {
    Rows tables;
    Rows rooms;
    // Turns of the day by the table row's id. The canvas shows them as badges only while the POS
    // feed is not live; otherwise it counts closed orders.
    QMap<QString, int> turns;
    FeedState feed;
    std::optional<QMap<QString, QDateTime>> feedBeats; // none when they could not be read
    QMap<qint64, QString> waiterNames; // the waiters' names not in `knownWaiters`
};

// The active branches of the tenant, by name.
QCoro::Task<Rows> readBranches(QString tenant)
{
    // The order by name decides more than the picker: _loadBranches() takes the first row as the
    // branch to open. `floorplan_url` comes along because the map's own load takes the photo's
    // address from these rows.
    const Json answer = co_await platform::backend::BackendClient::instance()
                            .from(QStringLiteral("branches"))
                            .select(QStringLiteral("id, name, floorplan_url"))
                            .eq(QStringLiteral("tenant_id"), tenant)
                            .eq(QStringLiteral("is_active"), true)
                            .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                            .limit(50)
                            .execute();
    co_return rowsOf(answer);
}

// The branch PC's live tables, while its heartbeat is fresh. A failure leaves the map
// to the next source.
QCoro::Task<FeedState> readLiveTables(QString branch)
{
    FeedState into;
    auto& db = platform::backend::BackendClient::instance();
    try {
        const Json beat = co_await db.from(QStringLiteral("live_table_feed"))
                              .select(QStringLiteral("updated_at"))
                              .eq(QStringLiteral("branch_id"), branch)
                              .maybeSingle()
                              .execute();
        // No heartbeat row means the branch has not reported at all. The state goes back with
        // liveFresh still unset, and readMap() goes on to the POS orders.
        if (!beat.is_object())
            co_return into;
        const QDateTime at = isoTime(rowText(beat, "updated_at"));
        const QDateTime now = platform::clock().nowUtc();
        // An old heartbeat is treated like none, so the tables of a PC that has stopped sending
        // are not even asked for.
        if (!at.isValid() || !beatFresh(at, now))
            co_return into;
        into.liveFresh = true;
        const Json rows
            = co_await db.from(QStringLiteral("live_tables"))
                  .select(QStringLiteral("table_no, opened_at, covers, waiter, items, total, updated_at"))
                  .eq(QStringLiteral("branch_id"), branch)
                  .execute();
        // The clock is read again because a query lies between, so the ages of the rows are
        // measured at the moment they are filed.
        fileLiveRows(into, rowsOf(rows), platform::clock().nowUtc());
    } catch (...) {
    }
    co_return into;
}

// Every branch's last heartbeat; none when they could not be read (the ones shown stay).
QCoro::Task<std::optional<QMap<QString, QDateTime>>> readFeedBeats()
{
    try {
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("live_table_feed"))
                              .select(QStringLiteral("branch_id, updated_at"))
                              .execute();
        QMap<QString, QDateTime> beats;
        for (const Json& r : rowsOf(rows)) {
            const QDateTime at = isoTime(rowText(r, "updated_at"));
            // A time that cannot be read leaves the branch out, and _showFeedStatus() then lists
            // it among those not set up yet.
            if (at.isValid())
                beats.insert(rowText(r, "branch_id"), at);
        }
        co_return beats;
    } catch (...) {
        co_return std::nullopt;
    }
}

// One load of the map. The tables, rooms and turns fail the load; each feed that fails
// leaves the map to the next source.
QCoro::Task<MapRead> readMap(QString tenant, QString branch, std::optional<QString> branchName,
    QMap<qint64, QString> knownWaiters, int feedTimeoutMs)
{
    auto& db = platform::backend::BackendClient::instance();
    MapRead r;
    // The sort order has an effect beyond this list. _startLoad() gives a table without stored
    // coordinates a default place by its index here, and the canvas paints in this order, so later
    // rows lie on top where tables overlap.
    const Json t = co_await db.from(QStringLiteral("table_maps"))
                       .select(QStringLiteral(
                           "id, table_no, label, status, bill, covers, pos_x, pos_y, shape, zone, rotation"))
                       .eq(QStringLiteral("tenant_id"), tenant)
                       .eq(QStringLiteral("branch_id"), branch)
                       .order(QStringLiteral("table_no"), platform::backend::SortOrder::Descending,
                           platform::backend::Nulls::Last)
                       .limit(300)
                       .execute();
    r.tables = rowsOf(t);
    const Json rooms = co_await db.from(QStringLiteral("floor_rooms"))
                           .select(QStringLiteral("id, name, x, y, w, h"))
                           .eq(QStringLiteral("tenant_id"), tenant)
                           .eq(QStringLiteral("branch_id"), branch)
                           .limit(50)
                           .execute();
    r.rooms = rowsOf(rooms);
    // A table_turns row stands for one seating. The branch's rows for the local date are fetched
    // and counted by table below; this read is outside the try block, so its failure fails the
    // whole load.
    const Rows turns = co_await readAllPages(db.from(QStringLiteral("table_turns"))
                                                 .select(QStringLiteral("table_map_id"))
                                                 .eq(QStringLiteral("tenant_id"), tenant)
                                                 .eq(QStringLiteral("branch_id"), branch)
                                                 .eq(QStringLiteral("date"), localDate()),
        {}, true, 5000);
    // A turn that names no table is left out. Three rows with the same table_map_id make a badge
    // of 3.
    for (const Json& row : turns)
        if (!rowField(row, "table_map_id").is_null())
            r.turns[rowText(row, "table_map_id")] += 1;

    // The branch PC's tables are read first, and the POS orders are then filed on top of the same
    // state. A map can therefore have both feeds at once; where both are live, the strip's badge
    // and hint speak for the branch PC.
    r.feed = co_await readLiveTables(branch);
    r.feedBeats = co_await readFeedBeats();
    try {
        const Rows orders = co_await fetchPosOrdersToday(feedTimeoutMs);
        // The orders are filed into a copy. Should filing throw halfway, r.feed still holds
        // exactly what readLiveTables() returned, not half of the orders.
        FeedState pos = r.feed;
        filePosOrders(pos, orders, branchName, platform::clock().nowUtc());
        r.feed = pos;
        // Joins the open checks of all tables in one list, so the missing waiter names are asked
        // for in one call. Names from earlier loads are passed along as already known.
        Rows open;
        for (const Rows& checks : r.feed.openChecks)
            open.insert(open.end(), checks.begin(), checks.end());
        r.waiterNames = co_await opsNewWaiterNames(open, knownWaiters);
    } catch (...) {
        r.feed.posFeedLive = false;
    }
    co_return r;
}

} // namespace

} // namespace table_map

// --- the screen

TableMapScreen::Timings& TableMapScreen::timings()
{
    // One set of timings shared by all screens, returned by reference so it can be changed. pollMs
    // is read once, when a screen is built, while feedTimeoutMs is read anew by each load; a
    // change of the first thus reaches only screens made afterwards.
    static Timings t;
    return t;
}

std::function<bool(QWidget*, const QString&)>& TableMapScreen::confirmDelete()
{
    // The question asked before a table or room is deleted, held in a variable so that another
    // function can take its place. It answers at once with true or false; on false the delete
    // functions send nothing.
    static std::function<bool(QWidget*, const QString&)> ask = [](QWidget* parent, const QString& what) {
        return platform::ui::confirm(parent,
            app::tr(QStringLiteral("Delete")) + QLatin1Char(' ') + what + QLatin1Char('?'),
            app::tr(QStringLiteral("This cannot be undone.")), app::tr(QStringLiteral("Delete")),
            app::tr(QStringLiteral("Cancel")), platform::ui::ConfirmTone::Destructive);
    };
    return ask;
}

// The order counts: rebuild() puts its content into _col, so that layout is made first.
// _loadBranches() then starts the chain of branch list, first branch and map load. The poll timer
// may tick before a branch is chosen, as _load() returns at once without one.
TableMapScreen::TableMapScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TableMapScreen"));
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    rebuild();
    _loadBranches();
    _pollTimer = opsPollTimer(this, QStringLiteral("tablePoll"), timings().pollMs, [this] { _pollTick(); });
}

TableMapScreen::~TableMapScreen()
{
    if (_pollTimer)
        _pollTimer->stop();
}

void TableMapScreen::_pollTick()
{
    // Never over an edit in progress, never over a load still running.
    if (_arranging || _loading || _loads.running())
        return;
    // A silent load leaves _loading and _fitted as they are. No loading sign replaces the floor,
    // and rebuild() carries the user's pan and zoom over to the new canvas.
    _load(true);
}

// Gives a copy of the chosen branch's row, or nothing when no branch is chosen or the list no
// longer has its id. Callers must handle the empty case.
std::optional<Json> TableMapScreen::_branch() const
{
    if (!_branchId)
        return std::nullopt;
    for (const Json& b : _branches)
        if (rowText(b, "id") == *_branchId)
            return b;
    return std::nullopt;
}

// Changing the branch ends arranging and starts a full load, so the new floor is fitted to the
// width. _branchId is set first, because _startLoad() reads it for its queries.
void TableMapScreen::setBranch(const QString& id)
{
    _branchId = id;
    _arranging = false;
    _load();
}

// Only a rebuild, no load: arranging changes what is drawn and what can be grabbed, not the data.
// While it is on, _pollTick() stays quiet, so a load does not put dragged tables back.
void TableMapScreen::setArranging(bool on)
{
    _arranging = on;
    rebuild();
}

void TableMapScreen::_failed(const QString& prefix, const QString& why)
{
    platform::ui::showSnackBar(this, failureLine(prefix, why), table_map::kRed);
}

QCoro::Task<LoadOutcome> TableMapScreen::_loadBranches()
{
    return _branchLoad.run(
        this, [tenant = AppState::tenantId()] { return table_map::readBranches(tenant); },
        [](TableMapScreen& s, Rows branches) {
            s._branches = std::move(branches);
            // The list is sorted by name, so the first branch in the alphabet opens. The id must
            // be set before _load(), which does nothing without one. The rebuild in between brings
            // up the branch picker while the map is still being read.
            if (!s._branches.empty())
                s._branchId = rowText(s._branches.front(), "id");
            s.rebuild();
            s._load();
        },
        [](TableMapScreen& s, const QString& why) {
            // With no branches the map's own load does not start, so the loading sign is cleared
            // here. loaded() is sent on this path too, so whoever waits for it learns that loading
            // has ended.
            s._loading = false;
            s.rebuild();
            s._failed(QStringLiteral("Could not load branches: "), why);
            emit s.loaded();
        });
}

QCoro::Task<> TableMapScreen::_load(bool silent)
{
    if (!_branchId)
        co_return;
    co_await _startLoad(silent);
}

// Not a coroutine: the callbacks are made and handed over here, outside any coroutine
// frame (g++ 12 mishandles the destruction of such temporaries inside one).
QCoro::Task<LoadOutcome> TableMapScreen::_startLoad(bool silent)
{
    // A load the user asked for shows the loading sign and fits the floor again. _fitted must be
    // cleared before rebuild(), which would otherwise save the old view and put it back.
    if (!silent) {
        _loading = true;
        _fitted = false;
        rebuild();
    }
    // Stays empty when the branch or its name is not known; filePosOrders() then drops no order
    // for its branch.
    std::optional<QString> branchName;
    if (const std::optional<Json> b = _branch(); b && !rowText(*b, "name").isEmpty())
        branchName = rowText(*b, "name");
    // The read works on copies of the tenant, the branch, its name and the known waiters, so it
    // does not touch the screen while it waits. The screen is handed only to the two callbacks
    // that take the result or the failure.
    return _loads.run(
        this,
        [tenant = AppState::tenantId(), branch = *_branchId, branchName, known = _waiterNames] {
            return table_map::readMap(tenant, branch, branchName, known, timings().feedTimeoutMs);
        },
        [](TableMapScreen& s, table_map::MapRead r) {
            if (r.feedBeats)
                s._feedBeats = *r.feedBeats;
            // New names are merged into those kept, and the next load passes them all as known. So
            // the map of names grows, and only unknown waiters need another query.
            s._waiterNames.insert(r.waiterNames);
            QMap<QString, QRectF> rects;
            for (const Json& room : r.rooms)
                rects.insert(rowText(room, "id"), table_map::roomRect(room));
            QMap<QString, QPointF> positions;
            for (std::size_t i = 0; i < r.tables.size(); ++i) {
                const Json& t = r.tables[i];
                // Both coordinates are needed; a table that lacks one gets the default place for
                // its index. That place lives in memory only, and reaches the database once the
                // user drags the table and lets go.
                const bool placed = !rowField(t, "pos_x").is_null() && !rowField(t, "pos_y").is_null();
                positions.insert(rowText(t, "id"),
                    placed ? QPointF(rowNumber(t, "pos_x"), rowNumber(t, "pos_y")) : table_map::defaultPos(int(i)));
            }
            // `rects` and `positions` were worked out above while `r` still had its rows, which
            // move away here. The fields change together, with no wait in between, so the canvas
            // cannot paint new tables at old places.
            s._tables = std::move(r.tables);
            s._rooms = std::move(r.rooms);
            s._turnsToday = std::move(r.turns);
            s._feed = std::move(r.feed);
            s._roomRects = rects;
            s._positions = positions;
            const std::optional<Json> b = s._branch();
            const QString url = b ? rowText(*b, "floorplan_url") : QString();
            // An empty address becomes no address, which is what fetchPhoto() tests for. It must
            // be set before the rebuild that follows, because the new canvas looks up the photo in
            // its constructor.
            s._floorplanUrl = url.isEmpty() ? std::nullopt : std::optional<QString>(url);
            settleLoad(&s, s._loading, &TableMapScreen::rebuild);
        },
        [](TableMapScreen& s, const QString& why) {
            // The tables, rooms and feed of the last good load are left as they were. The user
            // keeps the old floor and gets a snack bar with the reason.
            s._loading = false;
            s.rebuild();
            s._failed(QStringLiteral("Could not load table map: "), why);
            emit s.loaded();
        });
}

// Makes the whole content anew from the screen's fields, so a change to a field becomes visible by
// changing it and calling this. All widgets below _content are replaced, the canvas among them,
// and pointers to them must not be kept across a call. Nothing is read from the backend here.
void TableMapScreen::rebuild()
{
    // The canvas keeps the user's pan and zoom across silent loads.
    qreal keepScale = 0;
    // A scale of 0 stands for "nothing to keep". The view is worth keeping only when the old
    // canvas had been fitted; a fresh load clears _fitted, and the new canvas then fits itself.
    QPointF keepOffset;
    if (_canvas && _fitted) {
        keepScale = _canvas->scale();
        keepOffset = _canvas->offset();
    }
    replaceBody(_col, _content, bodyLeavesAtOnce);
    // The old canvas belonged to the content just replaced. The pointer stays null unless _body()
    // makes a new canvas, which it does not while loading or without tables; moveTable() and
    // moveRoom() test it for that reason.
    _canvas = nullptr;
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("tableMapContent"));
    auto* col = new QVBoxLayout(_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    int available = 0, occupied = 0, reserved = 0;
    for (const Json& t : _tables) {
        const QString s = table_map::effStatus(_feed, t);
        // Each comparison adds 0 or 1. The counts use the effective status, which takes the feeds
        // into account, not the stored one. Tables in cleaning are not counted here, so the three
        // figures can add up to less than the number of tables.
        available += s == QLatin1String("available");
        occupied += s == QLatin1String("occupied");
        reserved += s == QLatin1String("reserved");
    }

    QPointer<TableMapScreen> self(this);
    auto* actions = new QWidget;
    auto* ah = new QHBoxLayout(actions);
    ah->setContentsMargins(0, 0, 0, 0);
    ah->setSpacing(6);
    auto* arrange = new QToolButton(actions);
    arrange->setObjectName(QStringLiteral("arrangeButton"));
    arrange->setToolTip(app::tr(_arranging ? QStringLiteral("Done") : QStringLiteral("Arrange")));
    arrange->setIcon(platform::ui::glyphIcon(
        _arranging ? platform::ui::Glyph::Check : platform::ui::Glyph::Pin, colmera::scheme().ink, 18));
    arrange->setFixedSize(36, 36);
    arrange->setAutoRaise(true);
    // setArranging() rebuilds and so removes this very button. The zero timer puts that off until
    // the click has been handled, and `self` is tested again because the screen may be gone by
    // then.
    connect(arrange, &QToolButton::clicked, this, [self] {
        if (self)
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->setArranging(!self->_arranging);
            });
    });
    ah->addWidget(arrange);
    auto* refresh = opsRefreshButton(actions, [self] {
        if (self)
            self->_load();
    });
    ah->addWidget(refresh);
    const QString subtitle = QString::number(_tables.size()) + app::tr(QStringLiteral(" tables · "))
        + QString::number(available) + app::tr(QStringLiteral(" free"));
    auto* top = new AppTopBar(QStringLiteral("Table Map"), subtitle, actions, _content);
    top->setObjectName(QStringLiteral("tableMapTopBar"));
    col->addWidget(top);

    if (!_branches.empty()) {
        auto* row = new QWidget(_content);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(16, 6, 16, 6);
        h->setSpacing(10);
        h->addWidget(
            table_map::textBlock(app::tr(QStringLiteral("Branch")), 13, QFont::DemiBold, colmera::scheme().mutedText, row));
        auto* picker = new QComboBox(row);
        picker->setObjectName(QStringLiteral("branchPicker"));
        for (const Json& b : _branches)
            picker->addItem(rowText(b, "name"), rowText(b, "id"));
        if (_branchId)
            picker->setCurrentIndex(picker->findData(*_branchId));
        // activated() comes only from the user's own choice, so the setCurrentIndex() above does
        // not start a load. Picking the branch already shown does send it, and loads that branch
        // again.
        connect(picker, &QComboBox::activated, this, [self, picker](int i) {
            if (!self)
                return;
            const QString id = picker->itemData(i).toString();
            // The id is taken before the delay and the switch happens after it, since setBranch()
            // rebuilds and replaces the picker whose signal is still being handled.
            QTimer::singleShot(0, self, [self, id] {
                if (self)
                    self->setBranch(id);
            });
        });
        picker->setMinimumWidth(260);
        picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        h->addWidget(picker);
        h->addStretch(1);
        col->addWidget(row);
    }
    col->addWidget(_overview(available, occupied, reserved));
    if (_arranging)
        col->addWidget(_arrangeBar());
    col->addWidget(_body(), 1);
    _col->addWidget(_content, 1);
    // _fitted is still true whenever a scale was kept, so the new canvas does not fit itself to
    // the width when it gets its size, and the view set here remains.
    if (_canvas && keepScale > 0)
        _canvas->setView(keepScale, keepOffset);
}

QWidget* TableMapScreen::_overview(int available, int occupied, int reserved)
{
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("overviewStrip"));
    strip->setAutoFillBackground(true);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, colmera::scheme().surface);
    strip->setPalette(pal);
    auto* col = new QVBoxLayout(strip);
    col->setContentsMargins(14, 8, 14, 8);
    col->setSpacing(4);
    auto* items = new QWidget(strip);
    auto* flow = new platform::ui::FlowLayout(items, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    // The badge appears when either feed is live, and names the branch PC's tables first when both
    // are. The hint at the end of the strip follows the same order, so the two agree.
    if (_feed.liveFresh || _feed.posFeedLive) {
        // In demo mode the feed is the demo's own: the badge says so instead of "LIVE".
        const bool demo = AppConfig::isDemo();
        auto* badge = new QLabel(QStringLiteral("● ")
            + app::tr(_feed.liveFresh
                    ? (demo ? QStringLiteral("DEMO tables") : QStringLiteral("LIVE tables"))
                    : (demo ? QStringLiteral("DEMO from POS") : QStringLiteral("LIVE from POS"))));
        badge->setObjectName(QStringLiteral("liveBadge"));
        badge->setTextFormat(Qt::PlainText);
        paintTintedPill(badge, colmera::scheme().dark ? colmera::greenOnDark : table_map::kAvailable, table_map::kAvailable,
            0.12, 10, QStringLiteral("3px 10px"), QStringLiteral("font-weight:700;font-size:11px;"));
        flow->addWidget(badge);
    }
    auto stat = [&](const QColor& c, const QString& label, int count, const QString& name) {
        auto* w = new QWidget(items);
        w->setObjectName(name);
        w->setProperty("count", count);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto* dot = new QFrame(w);
        dot->setFixedSize(12, 12);
        paintRoundedFill(dot, c.name(), 3);
        h->addWidget(dot);
        h->addWidget(table_map::textBlock(app::tr(label) + QLatin1Char(' '), 12, QFont::Normal, colmera::scheme().ink, w));
        h->addWidget(table_map::textBlock(QString::number(count), 12, QFont::Bold, colmera::scheme().ink, w));
        flow->addWidget(w);
    };
    stat(table_map::kAvailable, QStringLiteral("Available"), available, QStringLiteral("availableChip"));
    stat(table_map::occupied(), QStringLiteral("Occupied"), occupied, QStringLiteral("occupiedChip"));
    stat(table_map::kReserved, QStringLiteral("Reserved"), reserved, QStringLiteral("reservedChip"));
    // The link to the busiest tables needs a live POS feed and at least one closed order in the
    // day. Without the second its sheet would have nothing to list.
    bool anyClosed = false;
    for (const int n : _feed.closedToday)
        anyClosed = anyClosed || n > 0;
    QPointer<TableMapScreen> self(this);
    if (_feed.posFeedLive && anyClosed) {
        auto* b = new QPushButton(platform::ui::Mirror::ofApplication().withForward(app::tr(QStringLiteral("Busiest today"))), items);
        b->setObjectName(QStringLiteral("busiestLink"));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        table_map::paintSmallLink(b, colmera::accent);
        connect(b, &QPushButton::clicked, this, [self] {
            if (self)
                self->_showBusiest();
        });
        flow->addWidget(b);
    }
    if (_branches.size() > 1)
        flow->addWidget(_feedsChip());
    col->addWidget(items);
    QString hint;
    // The hint tells how far the colours can be trusted: the branch PC reports tables as they are
    // now, the POS only through its orders. With neither feed there is no hint, and `hint` stays
    // empty.
    if (_feed.liveFresh)
        hint = QStringLiteral(
            "Real-time busy tables straight from the POS — tap a red table for its open items & running total.");
    else if (_feed.posFeedLive)
        hint = QStringLiteral(
            "Occupied = a table with an order in the last few minutes (POS reports at payment, so freshly-seated tables show once they order).");
    if (!hint.isEmpty()) {
        auto* t = table_map::textBlock(app::tr(hint), 11, QFont::Normal, colmera::scheme().mutedText, strip);
        t->setObjectName(QStringLiteral("overviewHint"));
        t->setWrap(true);
        col->addWidget(t);
    }
    return strip;
}

QWidget* TableMapScreen::_feedsChip()
{
    const QDateTime now = platform::clock().nowUtc();
    // Counts the branches in the list that have a fresh heartbeat, all measured against the same
    // moment. Branches without a heartbeat count as not live.
    int live = 0;
    for (const Json& b : _branches) {
        const QString id = rowText(b, "id");
        if (_feedBeats.contains(id) && table_map::beatFresh(_feedBeats.value(id), now))
            ++live;
    }
    const int all = int(_branches.size());
    // Three of three live takes the colour of available tables, one of three that of reserved ones
    // and none that of cleaning. The strip asks for this chip only when there is more than one
    // branch, so "none" cannot be mistaken for "all" as it would be with an empty list.
    const QColor c = live == all ? table_map::kAvailable : live > 0 ? table_map::kReserved : table_map::kCleaning;
    auto* b = new QPushButton(QString::number(live) + QLatin1Char('/')
        + platform::ui::Mirror::ofApplication().withForward(fmtCount(all, QStringLiteral("branches live"))));
    b->setObjectName(QStringLiteral("feedsChip"));
    b->setProperty("color", c.name());
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    table_map::paintSmallLink(b, c);
    QPointer<TableMapScreen> self(this);
    connect(b, &QPushButton::clicked, this, [self] {
        if (self)
            self->_showFeedStatus();
    });
    return b;
}

QWidget* TableMapScreen::_arrangeBar()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("arrangeBar"));
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, table_map::kStrip);
    bar->setPalette(pal);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(14, 6, 8, 6);
    h->setSpacing(6);
    auto* hint
        = table_map::textBlock(app::tr(QStringLiteral("Drag tables & rooms · corner handle resizes a room · tap to edit")),
            11, QFont::Normal, colmera::darkText, bar);
    hint->setWrap(true);
    h->addWidget(hint, 1);
    QPointer<TableMapScreen> self(this);
    // Makes one action of the bar. Its enabled state is fixed from _busy when it is made, so code
    // that changes _busy must call rebuild() for the bar to follow.
    auto button = [&](const QString& label, const char* name, std::function<void()> run) {
        auto* b = new QPushButton(label, bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setEnabled(!_busy);
        b->setCursor(Qt::PointingHandCursor);
        paintLink(b, colmera::accentOnDark,
            QStringLiteral("font-weight:700;padding:4px 10px;min-height:28px;max-height:28px;"),
            colmera::darkMutedText);
        connect(b, &QPushButton::clicked, this, std::move(run));
        h->addWidget(b);
    };
    button(QStringLiteral("+ ") + app::tr(QStringLiteral("Table")), "addTableButton", [self] {
        if (self)
            self->_addTable();
    });
    button(QStringLiteral("▢ ") + app::tr(QStringLiteral("Room")), "addRoomButton", [self] {
        if (self)
            self->_addRoom();
    });
    auto* photo = new QToolButton(bar);
    photo->setObjectName(QStringLiteral("floorPhotoButton"));
    photo->setToolTip(app::tr(QStringLiteral("Floor photo")));
    photo->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Gallery, colmera::accentOnDark, 18));
    photo->setAutoRaise(true);
    photo->setEnabled(!_busy);
    connect(photo, &QToolButton::clicked, this, [self] {
        if (self)
            self->_uploadFloorplan();
    });
    h->addWidget(photo);
    return bar;
}

QWidget* TableMapScreen::_body()
{
    // Tested before the empty list, so a branch still being read shows the loading sign and not
    // "No tables". The canvas needs at least one table: rooms alone do not bring it up.
    if (_loading) {
        auto* l = new LoadingWidget;
        l->setObjectName(QStringLiteral("tableMapLoading"));
        return l;
    }
    if (_tables.empty()) {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("noTables"));
        auto* col = new QVBoxLayout(w);
        col->addStretch();
        col->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::City, colmera::scheme().mutedText, 56, w), 0,
            Qt::AlignHCenter);
        auto* t = table_map::textBlock(app::tr(QStringLiteral("No tables for this branch yet")), 15, QFont::DemiBold,
            colmera::scheme().mutedText, w);
        t->setHAlign(Qt::AlignHCenter);
        col->addWidget(t);
        auto* add = table_map::button(app::tr(QStringLiteral("Add a table")), false, w);
        add->setObjectName(QStringLiteral("addFirstTable"));
        add->setEnabled(!_busy);
        QPointer<TableMapScreen> self(this);
        connect(add, &QPushButton::clicked, this, [self] {
            if (!self)
                return;
            // Arranging is switched on before the add. When the load after it brings the new
            // table, the canvas opens ready to drag it into place. The rebuild in _addRow() makes
            // the change visible.
            self->_arranging = true;
            self->_addTable();
        });
        col->addWidget(add, 0, Qt::AlignHCenter);
        col->addStretch();
        return w;
    }
    _canvas = new TableMapCanvas(this);
    return _canvas;
}

// Moves a table in memory during a drag, without a write; the canvas calls _savePos() when the
// mouse is released. The deltas are canvas units, already free of the zoom. Only a repaint is
// asked for, because a rebuild would replace the canvas in the middle of the drag.
void TableMapScreen::moveTable(const QString& id, double dx, double dy)
{
    _positions[id] = table_map::moveTable(_positions.value(id, QPointF(0.5, 0.5)), dx, dy);
    if (_canvas)
        _canvas->update();
}

// Moves or resizes a room in memory, the same way as moveTable(); _saveRoom() writes it at the end
// of the drag. An id that the last load did not bring is ignored, so no room is made up.
void TableMapScreen::moveRoom(const QString& id, double dx, double dy, bool resize)
{
    if (!_roomRects.contains(id))
        return;
    const QRectF r = _roomRects.value(id);
    _roomRects[id] = resize ? table_map::resizeRoom(r, dx, dy) : table_map::moveRoom(r, dx, dy);
    if (_canvas)
        _canvas->update();
}

// --- floor editor: tables

// The map's writes: one shape for each kind, so every write settles the same way.

QCoro::Task<bool> TableMapScreen::_writeAndReload(platform::backend::QueryBuilder write, QString failure)
{
    // The screen may be closed while the write runs, so after each wait it is reached through
    // `self`. A write that went through returns true even then, and only the reload is left out.
    // The result tells settleSheet() whether to close the sheet.
    QPointer<TableMapScreen> self(this);
    try {
        co_await write.execute();
        if (!self)
            co_return true;
        co_await self->_load();
        co_return true;
    } catch (...) {
        // The text is taken while the exception is still being handled, and the snack bar is shown
        // only if the screen is there to carry it.
        const QString why = table_map::failureText();
        if (self)
            self->_failed(failure, why);
    }
    co_return false;
}

QCoro::Task<> TableMapScreen::_addRow(platform::backend::QueryBuilder insert, QString failure)
{
    QPointer<TableMapScreen> self(this);
    // _busy keeps a second add or upload from starting, and the rebuild greys out the buttons. The
    // reload inside _writeAndReload() rebuilds while _busy is still set, so a last rebuild after
    // clearing it is needed to make the buttons work again.
    _busy = true;
    rebuild();
    co_await _writeAndReload(std::move(insert), std::move(failure));
    if (!self)
        co_return;
    self->_busy = false;
    self->rebuild();
    emit self->writeFinished(true);
}

QCoro::Task<> TableMapScreen::_saveLayout(platform::backend::QueryBuilder update, QString failure)
{
    // For the end of a drag. Unlike _writeAndReload() it does not load again: the floor already
    // shows the new place, and a full load would reset the pan and zoom after each drop.
    QPointer<TableMapScreen> self(this);
    try {
        co_await update.execute();
        if (self)
            emit self->writeFinished(true);
    } catch (...) {
        const QString why = table_map::failureText();
        if (!self)
            co_return;
        self->_failed(failure, why);
        emit self->writeFinished(false);
    }
}

QCoro::Task<> TableMapScreen::_addTable()
{
    if (!_branchId || _busy)
        co_return;
    // The number is worked out from the tables of the last load, not by the database.
    const qint64 no = table_map::nextTableNo(_tables);
    Json rows = Json::array();
    // The new table starts at 0.5 by 0.5, the middle of the canvas. As it has both coordinates,
    // the load that follows puts it there and not at a default place by index.
    rows.push_back(Json { { "tenant_id", platform::toUtf8(AppState::tenantId()) },
        { "branch_id", platform::toUtf8(*_branchId) }, { "table_no", no }, { "covers", 4 },
        { "status", "available" }, { "bill", 0 }, { "shape", "rect" },
        { "zone", platform::toUtf8(table_map::newTableZone(_tables)) }, { "pos_x", 0.5 }, { "pos_y", 0.5 } });
    co_await _addRow(platform::backend::BackendClient::instance()
                         .from(QStringLiteral("table_maps"))
                         .insert(std::move(rows)),
        QStringLiteral("Could not add table: "));
}

QCoro::Task<> TableMapScreen::_savePos(QString id)
{
    // Writes the place that moveTable() last left in _positions, as fractions of the canvas. An id
    // without a position writes nothing.
    if (!_positions.contains(id))
        co_return;
    const QPointF p = _positions.value(id);
    Json values { { "pos_x", p.x() }, { "pos_y", p.y() },
        { "updated_at", platform::toUtf8(table_map::localStamp()) } };
    co_await _saveLayout(platform::backend::BackendClient::instance()
                             .from(QStringLiteral("table_maps"))
                             .update(std::move(values))
                             .eq(QStringLiteral("id"), id),
        QStringLiteral("Table position not saved: "));
}

QCoro::Task<bool> TableMapScreen::_saveTable(Json row, Json values)
{
    // The row and the values are taken by copy, as a coroutine outlives the call that starts it;
    // references to a sheet's data could be gone when it goes on.
    co_return co_await _writeAndReload(platform::backend::BackendClient::instance()
                                           .from(QStringLiteral("table_maps"))
                                           .update(std::move(values))
                                           .eq(QStringLiteral("id"), rowText(row, "id")),
        QStringLiteral("Could not save table: "));
}

QCoro::Task<bool> TableMapScreen::_deleteTable(Json row)
{
    // Refusing gives false, just like a failed write. settleSheet() then leaves the editor open
    // and makes its buttons work again, which is what a user who cancels needs.
    if (!confirmDelete()(this, table_map::tableLabel(row)))
        co_return false;
    co_return co_await _writeAndReload(platform::backend::BackendClient::instance()
                                           .from(QStringLiteral("table_maps"))
                                           .remove()
                                           .eq(QStringLiteral("id"), rowText(row, "id")),
        QStringLiteral("Could not delete table: "));
}

QCoro::Task<> TableMapScreen::_setManualStatus(Json row, QString status)
{
    if (!_branchId)
        co_return;
    QPointer<TableMapScreen> self(this);
    const QString branch = *_branchId;
    const bool occupied = status == QLatin1String("occupied");
    try {
        // Only an occupied table gets an opening time; any other status clears it. The bill goes
        // to 0 for an available table and is otherwise kept from the row.
        Json values { { "status", platform::toUtf8(status) },
            { "opened_at", occupied ? Json(platform::toUtf8(table_map::localStamp())) : Json(nullptr) },
            { "bill", status == QLatin1String("available") ? Json(0) : rowField(row, "bill") },
            { "updated_at", platform::toUtf8(table_map::localStamp()) } };
        // Everything is taken before the first await, and written when the screen is
        // gone. A seated table's turn goes in first, then its status: a refused status
        // takes the turn out again, and a retry after a lost answer counts the turn once.
        const QString tableId = rowText(row, "id");
        Json standing = Json::object();
        // The check for whether the change has arrived gets the status only. The time stamps and
        // the bill in `values` are not part of it.
        standing["status"] = values["status"];
        RecordThenChange job;
        job.what = QStringLiteral("table turn");
        job.recordTable = QStringLiteral("table_turns");
        // Only seating guests makes a turn. For the other statuses the record is left unset and
        // the job has just the status to change.
        if (occupied)
            job.record = Json { { "tenant_id", platform::toUtf8(AppState::tenantId()) },
                { "branch_id", platform::toUtf8(branch) }, { "table_map_id", rowField(row, "id") },
                { "table_no", rowField(row, "table_no") }, { "date", platform::toUtf8(table_map::localDate()) } };
        job.change = rowUpdate(QStringLiteral("table_maps"), tableId, values);
        job.changed = rowHolds(QStringLiteral("table_maps"), tableId, standing);
        job.changeNotKnown = app::tr(QStringLiteral("Not known: whether the table's status was saved. Reload and check."));
        job.recordWritten = app::tr(QStringLiteral("The table's turn was saved."));
        job.recordNotKnown = app::tr(QStringLiteral("Not known: whether the table's turn was taken out again."));
        job.recordLeft = QStringLiteral(" — the table's turn was saved");
        co_await recordThenChange(std::move(job));
        if (!self)
            co_return;
    } catch (...) {
        const QString why = table_map::failureText();
        if (!self)
            co_return;
        self->_failed(QStringLiteral("Could not update table: "), why);
        emit self->writeFinished(false);
        co_return;
    }
    // Outside the try block, so that "Could not update table" is said only about the write. The
    // reload reports its own failure.
    co_await self->_load();
    if (self)
        emit self->writeFinished(true);
}

// --- floor editor: rooms and the floor photo

QCoro::Task<> TableMapScreen::_addRoom()
{
    if (!_branchId || _busy)
        co_return;
    Json rows = Json::array();
    // The room reaches from 0.35 to 0.60 of the canvas both across and down, as 0.35 + 0.25 =
    // 0.60. That puts it near the middle, ready to be dragged and resized.
    rows.push_back(Json { { "tenant_id", platform::toUtf8(AppState::tenantId()) },
        { "branch_id", platform::toUtf8(*_branchId) }, { "name", "New Room" }, { "x", 0.35 }, { "y", 0.35 },
        { "w", 0.25 }, { "h", 0.25 } });
    co_await _addRow(platform::backend::BackendClient::instance()
                         .from(QStringLiteral("floor_rooms"))
                         .insert(std::move(rows)),
        QStringLiteral("Could not add room: "));
}

QCoro::Task<> TableMapScreen::_saveRoom(QString id)
{
    if (!_roomRects.contains(id))
        co_return;
    const QRectF r = _roomRects.value(id);
    // Moving and resizing end in the same write: all four fractions are stored, whichever of them
    // changed.
    Json values { { "x", r.left() }, { "y", r.top() }, { "w", r.width() }, { "h", r.height() } };
    co_await _saveLayout(platform::backend::BackendClient::instance()
                             .from(QStringLiteral("floor_rooms"))
                             .update(std::move(values))
                             .eq(QStringLiteral("id"), id),
        QStringLiteral("Room layout not saved: "));
}

QCoro::Task<bool> TableMapScreen::_renameRoom(Json row, QString name)
{
    const QString trimmed = name.trimmed();
    // A name of blanks only becomes "Room", so the plate on the floor, which is also the handle
    // for moving and editing, has a text.
    Json values { { "name", platform::toUtf8(trimmed.isEmpty() ? QStringLiteral("Room") : trimmed) } };
    co_return co_await _writeAndReload(platform::backend::BackendClient::instance()
                                           .from(QStringLiteral("floor_rooms"))
                                           .update(std::move(values))
                                           .eq(QStringLiteral("id"), rowText(row, "id")),
        QStringLiteral("Could not save room: "));
}

QCoro::Task<bool> TableMapScreen::_deleteRoom(Json row)
{
    // A refusal returns false, and the room's editor stays open with its buttons enabled again, as
    // with a table.
    if (!confirmDelete()(this, rowText(row, "name")))
        co_return false;
    co_return co_await _writeAndReload(platform::backend::BackendClient::instance()
                                           .from(QStringLiteral("floor_rooms"))
                                           .remove()
                                           .eq(QStringLiteral("id"), rowText(row, "id")),
        QStringLiteral("Could not delete room: "));
}

QCoro::Task<> TableMapScreen::_uploadFloorplan()
{
    if (!_branchId || _busy)
        co_return;
    const std::optional<platform::pickers::PickedFile> picked
        = platform::pickers::pickers().pickImage(this, platform::pickers::ImageSource::Gallery, 2000, 80);
    if (!picked)
        co_return;
    co_await _uploadFloorplanBytes(picked->bytes);
}

QCoro::Task<> TableMapScreen::_uploadFloorplanBytes(QByteArray bytes)
{
    // Asked again here, because the picking of a photo lies between the first check and this one.
    if (!_branchId || _busy)
        co_return;
    QPointer<TableMapScreen> self(this);
    const QString branch = *_branchId;
    // The kind comes from the bytes, never from the picked file's name.
    const std::optional<SniffedType> type = sniffImageType(bytes);
    if (!type) {
        _failed(QStringLiteral("Could not upload floor plan: "),
            app::tr(QStringLiteral("The picked file is not a photo. Pick a JPEG or PNG image.")));
        emit writeFinished(false);
        co_return;
    }
    // Set only after the type check, so a file that is not a photo leaves the buttons as they
    // were. From here on each way out with the screen still open must pass the reset at the end.
    _busy = true;
    rebuild();
    auto& db = platform::backend::BackendClient::instance();
    bool ok = false;
    try {
        // A generated name: the branch id (a database key) and the time, never user text.
        const QString path = branch + QStringLiteral("/floor_")
            + QString::number(platform::clock().nowUtc().toMSecsSinceEpoch()) + QLatin1Char('.')
            + type->extension;
        platform::backend::UploadOptions up;
        up.contentType = type->contentType;
        co_await db.storage(QStringLiteral("floorplans")).upload(path, bytes, up);
        if (!self)
            co_return;
        // The branch is pointed at the photo only after the upload has succeeded, so a failed
        // upload leaves the old floor photo in use. The time in the path makes a new address for
        // each upload, and the photo cache, which goes by address, cannot answer with the former
        // picture.
        const QString url = db.storage(QStringLiteral("floorplans")).getPublicUrl(path);
        Json values { { "floorplan_url", platform::toUtf8(url) } };
        co_await db.from(QStringLiteral("branches"))
            .update(std::move(values))
            .eq(QStringLiteral("id"), branch)
            .execute();
        if (!self)
            co_return;
        RefData::invalidate();
        // _load() does not read the branches again; it takes the photo's address from this list.
        // Without the change here the map would keep showing the old floor until the branches are
        // read anew.
        for (Json& b : self->_branches)
            if (rowText(b, "id") == branch)
                b["floorplan_url"] = platform::toUtf8(url);
        co_await self->_load();
        ok = true;
    } catch (...) {
        const QString why = table_map::failureText();
        if (self)
            self->_failed(QStringLiteral("Could not upload floor plan: "), why);
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, and `ok` tells which. The rebuild enables the bar's
    // buttons again.
    self->_busy = false;
    self->rebuild();
    emit self->writeFinished(ok);
}

// --- sheets

void TableMapScreen::_showTableDetail(const Json& row)
{
    // Opens the sheet for a tapped table with one of four bodies, tested in this order: the branch
    // PC's live row, a recently closed order, a free table with the status chips, and the list of
    // open checks. So a live row wins over POS checks, and the status can be set by hand only in
    // the third case. The body's name is kept in the content's "body" property.
    const QDateTime now = platform::clock().nowUtc();
    const bool arabic = appIsArabic();
    const QString title = table_map::tableLabel(row);
    const Rows checks = table_map::openChecksOf(_feed, row);
    const QString status = table_map::effStatus(_feed, row);
    const std::optional<Json> live = table_map::liveOf(_feed, row);
    // The header's time comes from the same source as the body: from the live row when there is
    // one, else from the POS orders. It may be absent, and the clock is then left out.
    const std::optional<int> mins = live ? table_map::liveOpenMins(*live, now) : table_map::openMins(_feed, row);
    // A seat count that is missing or not a whole number becomes 0, and the total line then leaves
    // the seats out.
    const qint64 seats = wholeNumber(rowNumber(row, "covers")).value_or(0);
    double total = 0;
    for (const Json& c : checks)
        total += rowNumber(c, "total");

    table_map::Sheet s = table_map::openSheet(this, QStringLiteral("tableDetail"), 0.78);
    // The sheet's scrolling body holds the content from the start: a long list of checks
    // is made as it is seen.
    auto* body = new platform::ui::SheetScrollBody(s.content);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* t = table_map::textBlock(title, 22, QFont::Black, colmera::scheme().ink, s.content);
    t->setObjectName(QStringLiteral("detailTitle"));
    header->addWidget(t);
    const QColor sc = table_map::statusColor(status);
    auto* chip = new QLabel(statusText(status), s.content);
    chip->setObjectName(QStringLiteral("detailStatus"));
    chip->setTextFormat(Qt::PlainText);
    paintTintedPill(chip, sc, sc, 0.15, 10, QStringLiteral("3px 10px"), QStringLiteral("font-weight:700;"));
    header->addWidget(chip);
    header->addStretch();
    if (mins) {
        header->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::Clock, colmera::mutedText, 16, s.content));
        header->addWidget(table_map::textBlock(table_map::duration(*mins), 13, QFont::Bold, colmera::mutedText, s.content));
    }
    s.col->addLayout(header);
    s.col->addWidget(table_map::divider(s.content));

    auto lineWithEnd = [&](QWidget* start, const QString& end, QWidget* parent) {
        auto* h = new QHBoxLayout;
        h->addWidget(start, 1);
        auto* e = table_map::textBlock(end, 14, QFont::Bold, colmera::scheme().ink, parent);
        h->addWidget(e);
        return h;
    };
    QPointer<TableMapScreen> self(this);
    if (live) {
        s.content->setProperty("body", QStringLiteral("live"));
        auto* h = new QHBoxLayout;
        h->addWidget(table_map::iconLine(platform::ui::Glyph::Megaphone, table_map::kAvailable,
                         app::tr(QStringLiteral("Live from the POS")), s.content),
            1);
        if (mins)
            h->addWidget(table_map::textBlock(app::tr(QStringLiteral("open")) + QLatin1Char(' ') + table_map::duration(*mins), 12,
                QFont::DemiBold, colmera::mutedText, s.content));
        s.col->addLayout(h);
        auto* card = table_map::card(s.content);
        auto* cc = new QVBoxLayout(card);
        // waiterOf() expects a row shaped like a check, so the live row's waiter is put under the
        // field name it looks for. When no name is found the line starts empty and may still show
        // the guests.
        Json asCheck { { "waiter_name", rowField(*live, "waiter") } };
        QString who = table_map::waiterOf(asCheck, _waiterNames).value_or(QString());
        if (rowNumber(*live, "covers") > 0)
            who += QStringLiteral("   👥 ") + wholeText(rowNumber(*live, "covers"));
        cc->addWidget(table_map::textBlock(who, 13, QFont::DemiBold, colmera::scheme().ink, card));
        const QString items = rowText(*live, "items").trimmed();
        auto* it = table_map::textBlock(items.isEmpty() ? app::tr(QStringLiteral("No items yet")) : items, 13,
            QFont::Normal, colmera::secondaryText, card);
        it->setWrap(true);
        cc->addWidget(it);
        s.col->addWidget(card);
        s.col->addLayout(lineWithEnd(
            table_map::textBlock(app::tr(QStringLiteral("Running total")), 14, QFont::DemiBold, colmera::scheme().ink, s.content),
            table_map::money(rowNumber(*live, "total"), arabic), s.content));
    } else if (checks.empty() && table_map::recentCloseMins(_feed, row)) {
        // There is no open check, but an order was closed a short while ago, so guests may still
        // be seated. recentCloseMins() was tested in the condition, so the fallback of 0 only
        // satisfies the type.
        s.content->setProperty("body", QStringLiteral("recent"));
        const int ago = table_map::recentCloseMins(_feed, row).value_or(0);
        s.col->addWidget(table_map::iconLine(platform::ui::Glyph::Clock, table_map::occupied(),
            app::tr(QStringLiteral("Last order closed")) + QLatin1Char(' ') + table_map::duration(ago)
                + QLatin1Char(' ') + app::tr(QStringLiteral("ago — likely still seated or just turned")),
            s.content));
        if (const std::optional<Json> last = table_map::lastClosedOf(_feed, row)) {
            auto* card = table_map::card(s.content);
            auto* cc = new QVBoxLayout(card);
            if (const std::optional<QString> w = table_map::waiterOf(*last, _waiterNames))
                cc->addWidget(table_map::textBlock(QStringLiteral("👤 ") + *w, 13, QFont::DemiBold, colmera::scheme().ink, card));
            const QString items = rowText(*last, "items").trimmed();
            auto* it = table_map::textBlock(items.isEmpty() ? app::tr(QStringLiteral("No items listed")) : items, 13,
                QFont::Normal, colmera::secondaryText, card);
            it->setWrap(true);
            cc->addWidget(it);
            auto* tot = table_map::textBlock(table_map::money(rowNumber(*last, "total"), arabic), 14, QFont::Bold, colmera::scheme().ink, card);
            tot->setHAlign(Qt::AlignTrailing);
            cc->addWidget(tot);
            s.col->addWidget(card);
        }
        auto* note = table_map::textBlock(app::tr(QStringLiteral(
                                "The POS reports an order only when it is paid, so this is the most recent activity — not a live open check. It clears automatically a few minutes after the last order.")),
            12, QFont::Normal, colmera::mutedText, s.content);
        note->setWrap(true);
        s.col->addWidget(note);
    } else if (checks.empty()) {
        s.content->setProperty("body", QStringLiteral("free"));
        // The same empty list means two things. With the feed live it says the table is free;
        // without it nothing is known, and the user is asked to set the status.
        s.col->addWidget(_feed.posFeedLive
                ? table_map::iconLine(platform::ui::Glyph::CheckCircle, table_map::kAvailable,
                    app::tr(QStringLiteral("No open check — this table is free")), s.content)
                : table_map::iconLine(platform::ui::Glyph::Info, table_map::kCleaning,
                    app::tr(QStringLiteral("POS feed offline — set the status manually")), s.content));
        s.col->addWidget(
            table_map::textBlock(app::tr(QStringLiteral("Set status")), 13, QFont::Bold, colmera::scheme().ink, s.content));
        // This order is the sheet's own and differs from statuses(). The handler turns the clicked
        // index back into a status with `order`, so labels, colours and handler must all go by
        // this list. A status not in it gives index -1 and no selected chip.
        const QStringList order { QStringLiteral("available"), QStringLiteral("reserved"),
            QStringLiteral("cleaning"), QStringLiteral("occupied") };
        QStringList labels;
        QList<QColor> tints;
        for (const QString& v : order) {
            labels << statusText(v);
            tints << table_map::statusColor(v);
        }
        QPointer<platform::ui::BottomSheet> guard(s.sheet);
        const table_map::Chips chips = table_map::chipRow(labels, tints, 0.18, int(order.indexOf(status)),
            QStringLiteral("statusChip"), s.content, [self, guard, row, order](int i) {
                // The sheet closes first and the write runs on behind it. A failure is therefore
                // told by a snack bar on the screen, not inside the sheet.
                if (guard)
                    guard->finishWith(i);
                if (self)
                    self->_setManualStatus(row, order.at(i));
            });
        s.col->addWidget(chips.row);
        if (_feed.posFeedLive) {
            auto* note = table_map::textBlock(
                app::tr(QStringLiteral("While the POS feed is live it sets occupied/free automatically; reserved & cleaning are manual holds.")),
                12, QFont::Normal, colmera::mutedText, s.content);
            note->setWrap(true);
            s.col->addWidget(note);
        }
    } else {
        s.content->setProperty("body", QStringLiteral("checks"));
        // The cards are made as the list is scrolled, after this function has returned. The rows
        // are shared with the card maker, and the waiters' names copied, so that a silent load
        // replacing the screen's fields cannot change the list under an open sheet.
        auto kept = std::make_shared<const Rows>(checks);
        const QMap<qint64, QString> waiters = _waiterNames;
        pageListAsSeen(body, s.col, int(kept->size()), [kept, waiters, arabic](int at, QWidget* list) -> QWidget* {
            const Json& c = (*kept)[std::size_t(at)];
            auto* card = table_map::card(list);
            card->setObjectName(QStringLiteral("tmCard"));
            auto* cc = new QVBoxLayout(card);
            QString first;
            QString no = rowText(c, "order_no").trimmed();
            // The order number is preferred, and the order's id stands in when it is blank. With
            // neither, the line begins with the waiter.
            if (no.isEmpty())
                no = rowText(c, "order_id").trimmed();
            if (!no.isEmpty())
                first = QStringLiteral("#") + no + QStringLiteral("   ");
            if (const std::optional<QString> w = table_map::waiterOf(c, waiters))
                first += QStringLiteral("👤 ") + *w;
            if (qint64 g = wholeNumber(rowNumber(c, "covers")).value_or(0); g > 0)
                first += QStringLiteral("   👥 ") + QString::number(g);
            auto* l1 = table_map::textBlock(first, 13, QFont::DemiBold, colmera::scheme().ink, card);
            l1->setMaxLines(1);
            cc->addWidget(l1);
            const QString items = rowText(c, "items").trimmed();
            auto* it = table_map::textBlock(items.isEmpty() ? app::tr(QStringLiteral("No items listed")) : items, 13,
                QFont::Normal, colmera::secondaryText, card);
            it->setWrap(true);
            cc->addWidget(it);
            auto* tot = table_map::textBlock(table_map::money(rowNumber(c, "total"), arabic), 14, QFont::Bold, colmera::scheme().ink, card);
            tot->setHAlign(Qt::AlignTrailing);
            cc->addWidget(tot);
            return card;
        });
        QString label = app::tr(QStringLiteral("Total"));
        if (seats > 0)
            label += QStringLiteral("   👥 ") + QString::number(seats);
        // Below the cards stands the sum of all open checks of the table, worked out before the
        // sheet was built, so it is complete even while cards further down have not been made.
        auto* totalLine = lineWithEnd(
            table_map::textBlock(label, 14, QFont::Bold, colmera::scheme().ink, s.content), table_map::money(total, arabic), s.content);
        s.col->addLayout(totalLine);
    }
    s.sheet->setContent(body);
    s.sheet->open();
}

void TableMapScreen::_editTable(const Json& row)
{
    table_map::Sheet s = table_map::openSheet(this, QStringLiteral("tableEditor"), 0.9);
    // What the chips and seat buttons have chosen so far, shared by all handlers of the sheet. The
    // two text fields are read only on saving. The row is not changed, so closing the sheet drops
    // the edits.
    struct Working {
        int seats;
        QString shape;
        QString status;
        double rotation;
        bool saving = false;
    };
    auto work = std::make_shared<Working>();
    // A table without a stored seat count starts at 4, the same number the map draws it with; a
    // stored value that is not a whole number starts at 0. A blank shape starts as "rect" and a
    // blank status as "available".
    work->seats = rowField(row, "covers").is_null() ? 4 : wholeInt(rowNumber(row, "covers")).value_or(0);
    work->shape = rowText(row, "shape").isEmpty() ? QStringLiteral("rect") : rowText(row, "shape");
    work->status = rowText(row, "status").isEmpty() ? QStringLiteral("available") : rowText(row, "status");
    work->rotation = rowNumber(row, "rotation");

    s.col->addWidget(
        table_map::textBlock(QStringLiteral("Table ") + table_map::tableNo(row), 20, QFont::Black, colmera::scheme().ink, s.content));
    s.col->addWidget(table_map::textBlock(
        app::tr(QStringLiteral("Name (optional)")), 12, QFont::DemiBold, colmera::secondaryText, s.content));
    QLineEdit* name = table_map::inputField(
        rowText(row, "label"), app::tr(QStringLiteral("e.g. VIP, Booth 1 — blank shows the number")), s.content);
    name->setObjectName(QStringLiteral("tableName"));
    s.col->addWidget(name);
    s.col->addWidget(
        table_map::textBlock(app::tr(QStringLiteral("Zone")), 12, QFont::DemiBold, colmera::secondaryText, s.content));
    QLineEdit* zone
        = table_map::inputField(rowText(row, "zone"), app::tr(QStringLiteral("e.g. Main Hall, Terrace")), s.content);
    zone->setObjectName(QStringLiteral("tableZone"));
    s.col->addWidget(zone);

    const QColor shapeTint = colmera::accent;
    // These are the stored values, in the order of the chip labels below. The handler goes by
    // index, so a shape added to one list must be added to the other at the same place.
    const QStringList shapes { QStringLiteral("rect"), QStringLiteral("square"), QStringLiteral("round"),
        QStringLiteral("bar") };
    s.col->addWidget(
        table_map::textBlock(app::tr(QStringLiteral("Shape")), 12, QFont::DemiBold, colmera::secondaryText, s.content));
    s.col->addWidget(table_map::chipRow({ QStringLiteral("Rectangle"), QStringLiteral("Square"),
                                   QStringLiteral("Round"), QStringLiteral("Bar / communal") },
        { shapeTint, shapeTint, shapeTint, shapeTint }, 0.15, int(shapes.indexOf(work->shape)),
        QStringLiteral("shapeChip"), s.content, [work, shapes](int i) {
            work->shape = shapes.at(i);
        }).row);
    s.col->addWidget(table_map::textBlock(
        app::tr(QStringLiteral("Orientation")), 12, QFont::DemiBold, colmera::secondaryText, s.content));
    // Any rotation other than 0 selects the diamond chip, but the stored number changes only on a
    // click. A table at 30 degrees shows as diamond and is saved with 30 unless a chip is picked,
    // which makes it 0 or 45.
    s.col->addWidget(table_map::chipRow({ QStringLiteral("Straight"), QStringLiteral("45° diamond") },
        { shapeTint, shapeTint }, 0.15, work->rotation == 0 ? 0 : 1, QStringLiteral("orientationChip"),
        s.content, [work](int i) {
            work->rotation = i == 0 ? 0 : 45;
        }).row);
    s.col->addWidget(
        table_map::textBlock(app::tr(QStringLiteral("Status")), 12, QFont::DemiBold, colmera::secondaryText, s.content));
    QStringList statusLabels;
    QList<QColor> statusTints;
    for (const QString& v : table_map::statuses()) {
        statusLabels << statusText(v);
        statusTints << table_map::statusColor(v);
    }
    // The chips' index goes back through statuses(), the list the labels were made from.
    s.col->addWidget(table_map::chipRow(statusLabels, statusTints, 0.18, int(table_map::statuses().indexOf(work->status)),
        QStringLiteral("editStatusChip"), s.content, [work](int i) {
            work->status = table_map::statuses().at(i);
        }).row);

    auto* seatsRow = new QHBoxLayout;
    seatsRow->addWidget(
        table_map::textBlock(app::tr(QStringLiteral("Seats")), 14, QFont::Bold, colmera::scheme().ink, s.content), 1);
    auto* minus = new QToolButton(s.content);
    minus->setObjectName(QStringLiteral("seatsMinus"));
    minus->setText(QStringLiteral("−"));
    minus->setFixedSize(36, 36);
    auto* count = table_map::textBlock(QString::number(work->seats), 16, QFont::Bold, colmera::scheme().ink, s.content);
    count->setObjectName(QStringLiteral("seatsCount"));
    auto* plus = new QToolButton(s.content);
    plus->setObjectName(QStringLiteral("seatsPlus"));
    plus->setText(QStringLiteral("+"));
    plus->setFixedSize(36, 36);
    // Keeps the buttons within 1 to 12 seats: at 1 the minus goes off, and a click on plus at 11
    // gives 12 and switches the plus off. A stored 20 is left alone and can only be lowered. It
    // must run after each change, as it also writes the number shown.
    auto refreshSeats = [work, minus, plus, count] {
        minus->setEnabled(work->seats >= 2);
        plus->setEnabled(work->seats <= 11);
        count->setText(QString::number(work->seats));
    };
    refreshSeats();
    connect(minus, &QToolButton::clicked, s.content, [work, refreshSeats] {
        if (work->seats >= 2)
            --work->seats;
        refreshSeats();
    });
    connect(plus, &QToolButton::clicked, s.content, [work, refreshSeats] {
        if (work->seats <= 11)
            ++work->seats;
        refreshSeats();
    });
    seatsRow->addWidget(minus);
    seatsRow->addWidget(count);
    seatsRow->addWidget(plus);
    s.col->addLayout(seatsRow);

    auto* save = table_map::button(app::tr(QStringLiteral("Save")), false, s.content);
    save->setObjectName(QStringLiteral("saveTable"));
    auto* del = table_map::button(app::tr(QStringLiteral("Delete")), true, s.content);
    del->setObjectName(QStringLiteral("deleteTable"));
    s.col->addWidget(save);
    s.col->addWidget(del);
    QPointer<TableMapScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(s.sheet);
    // Marks a write as running and greys out both buttons. settleSheet() calls it with false after
    // a failure or a refused delete; after success the sheet closes instead.
    auto setWorking = [work, save, del](bool on) {
        work->saving = on;
        save->setEnabled(!on);
        del->setEnabled(!on);
    };
    connect(save, &QPushButton::clicked, s.content, [self, guard, row, work, name, zone, setWorking] {
        if (!self || work->saving)
            return; // one write at a time
        setWorking(true);
        const QString n = name->text().trimmed();
        const QString z = zone->text().trimmed();
        // A blank name or zone is stored as null, not as an empty text. The bill is cleared for an
        // available table and otherwise kept from the row. The table number is not among the
        // values, so it stays as it is.
        Json values { { "covers", work->seats }, { "shape", platform::toUtf8(work->shape) },
            { "status", platform::toUtf8(work->status) }, { "rotation", work->rotation },
            { "label", n.isEmpty() ? Json(nullptr) : Json(platform::toUtf8(n)) },
            { "zone", z.isEmpty() ? Json(nullptr) : Json(platform::toUtf8(z)) },
            { "bill", work->status == QLatin1String("available") ? Json(0) : rowField(row, "bill") } };
        // The write starts right away and runs on without being awaited here. The sheet closes
        // with code 1 for saved; the delete button below uses 2.
        table_map::settleSheet(self->_saveTable(row, std::move(values)), guard, 1, setWorking);
    });
    connect(del, &QPushButton::clicked, s.content, [self, guard, row, work, setWorking] {
        if (!self || work->saving)
            return;
        setWorking(true);
        // The question of whether to delete is asked inside _deleteTable(). If the user declines,
        // the task gives false and the buttons come back.
        table_map::settleSheet(self->_deleteTable(row), guard, 2, setWorking);
    });
    s.sheet->setContent(new platform::ui::SheetScrollBody(s.content));
    s.sheet->open();
}

void TableMapScreen::_editRoom(const Json& row)
{
    table_map::Sheet s = table_map::openSheet(this, QStringLiteral("roomEditor"), 0.9);
    s.col->addWidget(table_map::textBlock(app::tr(QStringLiteral("Room")), 20, QFont::Black, colmera::scheme().ink, s.content));
    s.col->addWidget(
        table_map::textBlock(app::tr(QStringLiteral("Room name")), 12, QFont::DemiBold, colmera::secondaryText, s.content));
    QLineEdit* name
        = table_map::inputField(rowText(row, "name"), app::tr(QStringLiteral("e.g. Main Hall, Terrace, VIP")), s.content);
    name->setObjectName(QStringLiteral("roomName"));
    s.col->addWidget(name);
    auto* save = table_map::button(app::tr(QStringLiteral("Save")), false, s.content);
    save->setObjectName(QStringLiteral("saveRoom"));
    auto* del = table_map::button(app::tr(QStringLiteral("Delete")), true, s.content);
    del->setObjectName(QStringLiteral("deleteRoom"));
    s.col->addWidget(save);
    s.col->addWidget(del);
    QPointer<TableMapScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(s.sheet);
    // There is no separate flag as in the table editor: the enabled state of the buttons is itself
    // the sign that a write is running, and both handlers test it before they start.
    auto setWorking = [save, del](bool on) {
        save->setEnabled(!on);
        del->setEnabled(!on);
    };
    connect(save, &QPushButton::clicked, s.content, [self, guard, row, name, save, setWorking] {
        if (!self || !save->isEnabled())
            return;
        setWorking(true);
        // The name is read at the click. Trimming it and replacing a blank one is left to
        // _renameRoom().
        table_map::settleSheet(self->_renameRoom(row, name->text()), guard, 1, setWorking);
    });
    connect(del, &QPushButton::clicked, s.content, [self, guard, row, del, setWorking] {
        if (!self || !del->isEnabled())
            return;
        setWorking(true);
        table_map::settleSheet(self->_deleteRoom(row), guard, 2, setWorking);
    });
    s.sheet->setContent(new platform::ui::SheetScrollBody(s.content));
    s.sheet->open();
}

void TableMapScreen::_showBusiest()
{
    // Table names by number, because closedToday goes by the number the POS wrote, not by the id
    // of the table's row.
    QMap<QString, QString> labels;
    for (const Json& t : _tables)
        labels.insert(table_map::tableNo(t), table_map::tableLabel(t));
    QList<QPair<QString, int>> entries;
    int total = 0;
    for (auto it = _feed.closedToday.cbegin(); it != _feed.closedToday.cend(); ++it)
        if (it.value() > 0) {
            entries << qMakePair(it.key(), it.value());
            total += it.value();
        }
    // Most seatings first. The sort is stable, so tables with equal counts keep the order they had
    // in the map.
    std::stable_sort(
        entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // The busiest table's count is the full length of the bars below. front() needs an element, so
    // an empty list gets 1.
    const int top = entries.isEmpty() ? 1 : entries.front().second;
    table_map::Sheet s = table_map::openSheet(this, QStringLiteral("busiestSheet"), 0.8);
    s.col->addWidget(
        table_map::textBlock(app::tr(QStringLiteral("Busiest tables today")), 18, QFont::Black, colmera::scheme().ink, s.content));
    const std::optional<Json> b = _branch();
    auto* line = table_map::textBlock((b ? rowText(*b, "name") : QString()) + QStringLiteral(" · ") + QString::number(total)
            + QLatin1Char(' ') + app::tr(QStringLiteral("seatings on")) + QLatin1Char(' ')
            + fmtCount(entries.size(), QStringLiteral("tables")),
        13, QFont::Normal, colmera::secondaryText, s.content);
    line->setObjectName(QStringLiteral("busiestLine"));
    s.col->addWidget(line);
    // At most ten rows are shown, while the line above counts all tables and all seatings.
    for (int i = 0; i < std::min<int>(10, int(entries.size())); ++i) {
        const auto& e = entries.at(i);
        auto* h = new QHBoxLayout;
        h->addWidget(table_map::textBlock(QString::number(i + 1), 13, QFont::Bold, colmera::mutedText, s.content));
        // A number the POS knows but the map does not has no label, so it is shown as "T" and the
        // number, such as "T7".
        auto* name = table_map::textBlock(
            labels.value(e.first, QStringLiteral("T") + e.first), 14, QFont::Bold, colmera::scheme().ink, s.content);
        name->setObjectName(QStringLiteral("busiestName"));
        name->setFixedWidth(90);
        h->addWidget(name);
        auto* bar = new QFrame(s.content);
        bar->setFixedHeight(10);
        // The share of the busiest table in whole percent. With 8 at the top, a table with 6 gets
        // 75: the gradient then runs in the table colour up to 0.75 and in the line colour from
        // 0.751. The min() keeps the second stop within 1 for the busiest table.
        const int pct = int(std::lround(100.0 * e.second / top));
        // The occupied share in the table colour, the rest in the line colour, a hard edge between.
        paintRoundedFill(bar,
            QStringLiteral("qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 %1,stop:%2 %1,stop:%3 %4,stop:1 %4)")
                .arg(table_map::occupied().name())
                .arg(pct / 100.0)
                .arg(std::min(1.0, pct / 100.0 + 0.001))
                .arg(colmera::scheme().line.name(QColor::HexArgb)),
            5);
        h->addWidget(bar, 1);
        h->addWidget(table_map::textBlock(
            QString::number(e.second) + QStringLiteral("×"), 13, QFont::Bold, colmera::scheme().ink, s.content));
        s.col->addLayout(h);
    }
    s.sheet->setContent(new platform::ui::SheetScrollBody(s.content));
    s.sheet->open();
}

void TableMapScreen::_showFeedStatus()
{
    const QDateTime now = platform::clock().nowUtc();
    table_map::Sheet s = table_map::openSheet(this, QStringLiteral("feedStatusSheet"), 0.8);
    s.col->addWidget(
        table_map::textBlock(app::tr(QStringLiteral("Live table feeds")), 18, QFont::Black, colmera::scheme().ink, s.content));
    auto* sub = table_map::textBlock(app::tr(QStringLiteral("Which branch PCs are sending their busy tables right now.")),
        13, QFont::Normal, colmera::secondaryText, s.content);
    sub->setWrap(true);
    s.col->addWidget(sub);
    s.col->addWidget(table_map::divider(s.content));
    // A copy, because the sort must not disturb _branches, whose order the branch picker shows.
    Rows sorted = _branches;
    // 0 is a fresh heartbeat, 1 an old one and 2 none at all; the numbers are also the order in
    // the list. Every call measures against the same `now`. With a moving clock a beat could grow
    // old during the sort, and std::stable_sort needs a comparison that does not change its mind.
    auto group = [this, &now](const Json& b) {
        const QString id = rowText(b, "id");
        if (!_feedBeats.contains(id))
            return 2;
        return table_map::beatFresh(_feedBeats.value(id), now) ? 0 : 1;
    };
    // Live branches come first, then those that have gone quiet, then those never heard from, and
    // by name within each group.
    std::stable_sort(sorted.begin(), sorted.end(), [&group](const Json& a, const Json& b) {
        const int ga = group(a), gb = group(b);
        return ga != gb ? ga < gb : rowText(a, "name") < rowText(b, "name");
    });
    bool first = true;
    for (const Json& b : sorted) {
        if (!first) {
            // Between branches the line stands 20 in from both ends.
            auto* inset = new QWidget(s.content);
            auto* il = new QHBoxLayout(inset);
            il->setContentsMargins(20, 0, 20, 0);
            il->addWidget(table_map::divider(inset));
            s.col->addWidget(inset);
        }
        first = false;
        // The same grouping that sorted the list now picks the colour, the words and the icon, so
        // a row cannot stand in one group and look like another. Only groups 0 and 1 have a
        // heartbeat to tell the age of.
        const int g = group(b);
        const QColor c = g == 0 ? table_map::kAvailable : g == 1 ? table_map::kReserved : table_map::kCleaning;
        const QString id = rowText(b, "id");
        QString second;
        if (g == 0)
            second = app::tr(QStringLiteral("Live")) + QStringLiteral(" · ")
                + table_map::agoText(_feedBeats.value(id), now);
        else if (g == 1)
            second = app::tr(QStringLiteral("Offline")) + QStringLiteral(" · ")
                + app::tr(QStringLiteral("last seen")) + QLatin1Char(' ')
                + table_map::agoText(_feedBeats.value(id), now);
        else
            second = app::tr(QStringLiteral("Not set up yet"));
        auto* row = new QWidget(s.content);
        row->setObjectName(QStringLiteral("feedRow"));
        row->setProperty("state", g);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(20, 4, 20, 4);
        h->addWidget(new platform::ui::GlyphWidget(g == 2 ? platform::ui::Glyph::Close
                : g == 0                                  ? platform::ui::Glyph::Megaphone
                                                          : platform::ui::Glyph::NoWifi,
            c, 18, row));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(table_map::textBlock(rowText(b, "name"), 14, QFont::Bold, colmera::scheme().ink, row));
        auto* st = table_map::textBlock(second, 12, QFont::Normal, c, row);
        st->setObjectName(QStringLiteral("feedState"));
        texts->addWidget(st);
        h->addLayout(texts, 1);
        auto* dot = new QFrame(row);
        dot->setFixedSize(9, 9);
        paintRoundedFill(dot, c.name(), 4);
        h->addWidget(dot);
        s.col->addWidget(row);
    }
    s.sheet->setContent(new platform::ui::SheetScrollBody(s.content));
    s.sheet->open();
}

// --- the canvas

TableMapCanvas::TableMapCanvas(TableMapScreen* screen, QWidget* parent)
    : QWidget(parent)
    , _screen(screen)
{
    setObjectName(QStringLiteral("floorCanvas"));
    // Move events come only while a button is held, so mouseMoveEvent() is about drags and not
    // about hovering.
    setMouseTracking(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Tells Qt not to clear the widget before painting. paintEvent() must therefore cover the
    // whole rectangle itself, and does so before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    fetchPhoto();
}

void TableMapCanvas::setView(qreal scale, QPointF offset)
{
    // The same limits as for the wheel, so a view carried over by rebuild() keeps its scale. The
    // offset is bounded afterwards, since its bounds depend on the scale.
    _scale = std::clamp<qreal>(scale, 0.08, 3.0);
    _offset = offset;
    clampView();
    update();
}

void TableMapCanvas::fitWidth()
{
    // Shows the floor's full width from its top left corner. The scale stops at 1, so a wide
    // window does not enlarge the floor. A widget without a width yet is left alone.
    if (width() <= 0)
        return;
    _scale = std::clamp<qreal>(width() / table_map::kCanvasW, 0.05, 1.0);
    _offset = QPointF(0, 0);
    update();
}

void TableMapCanvas::clampView()
{
    // std::clamp needs its lower bound first, and the two bounds change places when the floor is
    // smaller than the widget. Say the floor were 2000 units wide and the widget 800 pixels: at
    // scale 0.5 the bounds are -400 and 200, but at 0.1 they are 560 and 40.
    auto bound = [](qreal v, qreal a, qreal b) { return std::clamp(v, std::min(a, b), std::max(a, b)); };
    // The view may go up to 400 canvas units past the floor's edge. The margin grows with the
    // zoom, so it covers the same piece of the floor plane at any scale.
    const qreal m = 400 * _scale;
    _offset.setX(bound(_offset.x(), width() - (table_map::kCanvasW * _scale + m), m));
    _offset.setY(bound(_offset.y(), height() - (table_map::kCanvasH * _scale + m), m));
}

void TableMapCanvas::resizeEvent(QResizeEvent*)
{
    // Fits once, when the canvas first has a width after a full load. The flag sits on the screen
    // and not here because a canvas lasts only until the next rebuild(); later changes of the
    // window size leave the user's view alone.
    if (_screen && !_screen->_fitted && width() > 0) {
        fitWidth();
        _screen->_fitted = true;
    }
}

void TableMapCanvas::fetchPhoto()
{
    if (!_screen || !_screen->_floorplanUrl)
        return;
    const QString url = *_screen->_floorplanUrl;
    _photoUrl = url;
    // Each rebuild() makes a new canvas that comes through here, silent loads included. The cache
    // gives it the photo at once, without another fetch and without the wooden floor showing in
    // between.
    if (table_map::photoCache().contains(url)) {
        _photo = table_map::photoCache().value(url);
        return;
    }
    // Only web addresses are fetched. For anything else _photo stays null and the wooden floor is
    // painted.
    const QUrl link(url);
    if (!link.isValid()
        || (link.scheme() != QLatin1String("https") && link.scheme() != QLatin1String("http")))
        return;
    QPointer<TableMapCanvas> self(this);
    // The lambda is a coroutine and captures nothing on purpose. Its parameters are copied into
    // the coroutine's frame, while captures would live in the lambda object, which is gone after
    // this statement although the fetch is still running.
    [](QPointer<TableMapCanvas> self, QUrl link, QString key) -> QCoro::Task<> {
        // A photo that cannot be fetched leaves the wooden floor.
        const QImage image = co_await fetchRemoteImage(link);
        // Stored before the test for the canvas. If a rebuild has replaced this canvas during the
        // fetch, the photo is still kept for the next one.
        table_map::photoCache().insert(key, image);
        if (!self)
            co_return;
        self->_photo = image;
        self->update();
    }(self, link, url);
}

QRectF TableMapCanvas::tableBox(const Json& row) const
{
    // Positions are the table's centre as fractions of the canvas, so the box is the table's size
    // laid around that point. A size of 120 by 90 starts 60 left of the centre and 45 above it.
    // Both painting and clicking use this box. A table without a position counts as standing in
    // the middle.
    const QPointF c
        = _screen ? _screen->_positions.value(rowText(row, "id"), QPointF(0.5, 0.5)) : QPointF(0.5, 0.5);
    const table_map::TableGeom g = table_map::geom(rowText(row, "shape").isEmpty() ? QStringLiteral("rect") : rowText(row, "shape"),
        rowField(row, "covers").is_null() ? 4 : wholeInt(rowNumber(row, "covers")).value_or(0));
    return QRectF(c.x() * table_map::kCanvasW - g.size.width() / 2, c.y() * table_map::kCanvasH - g.size.height() / 2,
        g.size.width(), g.size.height());
}

void TableMapCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Comes before the test for the screen, because the widget is marked opaque and this fill must
    // happen in any case.
    p.fillRect(rect(), colmera::tableFloor.current());
    if (!_screen)
        return;
    const TableMapScreen& s = *_screen;
    // Offset first, then scale: a canvas point c lands on the widget at c * _scale + _offset.
    // wheelEvent() relies on this same formula, so the order cannot be swapped here alone.
    p.translate(_offset);
    p.scale(_scale, _scale);
    const QRectF floor(0, 0, table_map::kCanvasW, table_map::kCanvasH);
    if (!_photo.isNull()) {
        // Scaled to cover the whole canvas.
        const QSizeF src = _photo.size();
        // The larger of the two ratios makes the photo cover the floor, and what sticks out is cut
        // evenly from both sides. Were the floor 2000 by 1000 and the photo 1000 by 1000, k would
        // be 2, the part shown 1000 by 500, and it would start 250 from the photo's top.
        const qreal k = std::max(table_map::kCanvasW / src.width(), table_map::kCanvasH / src.height());
        const QSizeF shown(table_map::kCanvasW / k, table_map::kCanvasH / k);
        const QRectF from((src.width() - shown.width()) / 2, (src.height() - shown.height()) / 2,
            shown.width(), shown.height());
        p.drawImage(floor, _photo, from);
    } else {
        table_map::paintWoodFloor(p, table_map::kCanvasW, table_map::kCanvasH);
    }

    // Rooms are painted before the tables, so a table stays visible on top of the room it stands
    // in.
    for (const Json& room : s._rooms) {
        const QString id = rowText(room, "id");
        // _roomRects holds the rectangle as dragged, which may not be saved yet; the row's own
        // values serve only when the id is missing there.
        const QRectF r = table_map::roomUnits(s._roomRects.value(id, table_map::roomRect(room)));
        p.setPen(Qt::NoPen);
        p.setBrush(colmera::withOpacity(colmera::black, 0.10));
        p.drawRoundedRect(r.translated(0, 4), 6, 6);
        p.setBrush(colmera::withOpacity(colmera::black, 0.12));
        p.setPen(QPen(s._arranging ? colmera::accent : colmera::tableFloor.current(), 7));
        p.drawRoundedRect(r, 6, 6);
        // The plate's width follows from this exact text. mousePressEvent() must translate and
        // uppercase the name in the same way, or the area to grab would differ from the plate
        // drawn.
        const QString name = app::tr(rowText(room, "name")).toUpper();
        const QRectF plate = table_map::plateRect(r, name, s._arranging, font());
        p.setPen(Qt::NoPen);
        p.setBrush(colmera::withOpacity(colmera::ink, 0.85));
        p.drawRoundedRect(plate, 8, 8);
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.setPen(colmera::white);
        QRectF textRect = plate.adjusted(10, 0, -10, 0);
        if (s._arranging) {
            p.drawText(QRectF(plate.left() + 6, plate.top(), 16, plate.height()), Qt::AlignCenter,
                QStringLiteral("⠿"));
            // Leaves room for the grip mark, which takes 16 units from 6 units inside the plate's
            // left edge.
            textRect.setLeft(textRect.left() + 18);
        }
        // AlignAbsolute keeps the name at the left in a right-to-left language too, where
        // AlignLeft alone would be mirrored and move it away from the grip mark.
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute, name);
        if (s._arranging) {
            const QRectF hr = table_map::handleRect(r);
            p.setBrush(colmera::accent);
            p.setPen(QPen(colmera::white, 2));
            p.drawRoundedRect(hr, 4, 4);
            p.setPen(QPen(colmera::white, 3));
            // A diagonal and two short strokes form an arrow towards the corner. In the handle's
            // 36 units it runs from (10, 10) to (26, 26), and the strokes go from there to (18,
            // 26) and (26, 18).
            p.drawLine(hr.topLeft() + QPointF(10, 10), hr.bottomRight() - QPointF(10, 10));
            p.drawLine(hr.bottomRight() - QPointF(10, 10), hr.bottomRight() - QPointF(18, 10));
            p.drawLine(hr.bottomRight() - QPointF(10, 10), hr.bottomRight() - QPointF(10, 18));
        }
    }

    for (const Json& t : s._tables) {
        const QRectF box = tableBox(t);
        const table_map::TableGeom g = table_map::geom(rowText(t, "shape").isEmpty() ? QStringLiteral("rect") : rowText(t, "shape"),
            rowField(t, "covers").is_null() ? 4 : wholeInt(rowNumber(t, "covers")).value_or(0));
        // With the POS feed live the badge is the number of orders closed in the day, looked up by
        // table number; without it, the turns recorded in the database, looked up by row id. The
        // two are not added together.
        const int badge = s._feed.posFeedLive ? s._feed.closedToday.value(table_map::tableNo(t), 0)
                                              : s._turnsToday.value(rowText(t, "id"), 0);
        p.save();
        // paintTable() works from the table's own top left corner, so the origin moves there. The
        // save and restore around it keep the move from piling up from one table to the next.
        p.translate(box.topLeft());
        table_map::paintTable(p, g, colmera::fillUnderWhite(table_map::statusColor(table_map::effStatus(s._feed, t))), table_map::tableLabel(t),
            table_map::caption(t, table_map::openMins(s._feed, t)), s._arranging, rowNumber(t, "rotation"), badge);
        p.restore();
    }
}

void TableMapCanvas::wheelEvent(QWheelEvent* e)
{
    const QPointF at = e->position();
    // The canvas point under the pointer is taken before the scale changes, and the new offset
    // puts it back under the pointer. With the pointer at 300, scale 0.5 and offset 100 the point
    // is 400; at scale 0.6 the offset becomes 300 - 240 = 60.
    const QPointF c = toCanvas(at);
    // A usual wheel step of 120 gives about 1.2, and the same step back gives the inverse, so
    // zooming in and out returns to the old scale as long as no limit is met.
    const qreal factor = std::pow(1.0015, e->angleDelta().y());
    _scale = std::clamp<qreal>(_scale * factor, 0.08, 3.0);
    _offset = at - c * _scale;
    clampView();
    update();
    e->accept();
}

void TableMapCanvas::mousePressEvent(QMouseEvent* e)
{
    if (!_screen || e->button() != Qt::LeftButton)
        return;
    const TableMapScreen& s = *_screen;
    _pressAt = _lastAt = e->position();
    _moved = false;
    // Decides what the drag will hold. Panning is the default; a table under the pointer comes
    // before any room, and rooms count only while arranging. Inside a room only the corner handle
    // and the name plate can be grabbed, so a drag on its open floor pans.
    _grab = Grab::Pan;
    _grabId.clear();
    const QPointF c = toCanvas(e->position());
    // From the last row back to the first, the reverse of the painting order, so where tables
    // overlap the one on top is taken.
    for (auto it = s._tables.rbegin(); it != s._tables.rend(); ++it)
        if (tableBox(*it).contains(c)) {
            _grab = Grab::Table;
            _grabId = rowText(*it, "id");
            return;
        }
    if (!s._arranging)
        return;
    for (auto it = s._rooms.rbegin(); it != s._rooms.rend(); ++it) {
        const QString id = rowText(*it, "id");
        const QRectF r = table_map::roomUnits(s._roomRects.value(id, table_map::roomRect(*it)));
        // The corner handle is tried before the plate. In a small room the two can overlap, and
        // the press then resizes.
        if (table_map::handleRect(r).contains(c)) {
            _grab = Grab::RoomResize;
            _grabId = id;
            return;
        }
        // `true` for arranging, because only then is this point reached; the plate is wider in
        // that state and must be measured as it is drawn.
        if (table_map::plateRect(r, app::tr(rowText(*it, "name")).toUpper(), true, font()).contains(c)) {
            _grab = Grab::RoomMove;
            _grabId = id;
            return;
        }
    }
}

void TableMapCanvas::mouseMoveEvent(QMouseEvent* e)
{
    if (!_screen || _grab == Grab::None)
        return;
    // Up to 4 pixels, across and down added together, still count as a tap. Once the limit is
    // passed _moved stays true, so coming back to the starting point does not turn the drag into a
    // tap.
    if (!_moved && (e->position() - _pressAt).manhattanLength() < 5)
        return;
    _moved = true;
    const QPointF d = e->position() - _lastAt;
    // _lastAt is not moved during the first few pixels that are held back. The first real step
    // therefore includes them, and the table does not lag behind the pointer.
    _lastAt = e->position();
    const bool arranging = _screen->_arranging;
    switch (_grab) {
    case Grab::Table:
        // Tables can be moved only while arranging. Otherwise the case falls through to panning,
        // so the floor can be dragged from any point, tables included.
        if (arranging) {
            // Pixels are divided by the scale to get canvas units: 30 pixels at a scale of 0.5 are
            // 60 units. So the table follows the pointer at any zoom.
            _screen->moveTable(_grabId, d.x() / _scale, d.y() / _scale);
            return;
        }
        [[fallthrough]];
    case Grab::Pan:
        _offset += d;
        clampView();
        update();
        return;
    case Grab::RoomMove:
        _screen->moveRoom(_grabId, d.x() / _scale, d.y() / _scale, false);
        return;
    case Grab::RoomResize:
        _screen->moveRoom(_grabId, d.x() / _scale, d.y() / _scale, true);
        return;
    case Grab::None:
        return;
    }
}

void TableMapCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    if (!_screen || e->button() != Qt::LeftButton)
        return;
    // The grab is taken and cleared in one step, so a later move event finds nothing to drag. The
    // id, the screen and the arranging state are copied to locals as well, and the rest no longer
    // depends on this canvas, which a rebuild may replace.
    const Grab grab = std::exchange(_grab, Grab::None);
    const QString id = _grabId;
    QPointer<TableMapScreen> screen = _screen;
    const bool arranging = screen->_arranging;
    auto rowOf = [](const Rows& rows, const QString& id) -> std::optional<Json> {
        for (const Json& r : rows)
            if (rowText(r, "id") == id)
                return r;
        return std::nullopt;
    };
    if (_moved) {
        // One write when the drag ends, none while it runs.
        if (grab == Grab::Table && arranging)
            screen->_savePos(id);
        else if (grab == Grab::RoomMove || grab == Grab::RoomResize)
            screen->_saveRoom(id);
        return;
    }
    if (grab == Grab::Table) {
        // The row is looked up now and copied into the callback, so a load that replaces the list
        // before the sheet opens does no harm. An id that is no longer in the list opens nothing.
        if (const std::optional<Json> row = rowOf(screen->_tables, id)) {
            const Json r = *row;
            // The sheet opens after this mouse event has been finished. A tap edits the table
            // while arranging and shows its details otherwise, by the state at the moment of the
            // release.
            QTimer::singleShot(0, screen, [screen, r, arranging] {
                if (!screen)
                    return;
                if (arranging)
                    screen->_editTable(r);
                else
                    screen->_showTableDetail(r);
            });
        }
    } else if (grab == Grab::RoomMove && arranging) {
        // Tapping a room's plate opens its editor. A tap on the resize corner without a drag does
        // nothing, since only RoomMove leads here.
        if (const std::optional<Json> row = rowOf(screen->_rooms, id)) {
            const Json r = *row;
            QTimer::singleShot(0, screen, [screen, r] {
                if (screen)
                    screen->_editRoom(r);
            });
        }
    }
}

QUILLORA_REGISTER_SCREEN(TableMapScreen)

} // namespace app
