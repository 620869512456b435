/*
 * Builds the lower panels of the home screen and the bottom sheets they open. A panel function
 * asks the panel rules for its texts and colours, lays them out in a body and wraps that in a
 * tappable surface; a tap opens a screen or a sheet. A sheet is put together from sheetBody and
 * newSheet, then shown by presentSheet. The home screen may rebuild its panels while a sheet is
 * open, so the sheets' buttons navigate from the navigator's page, not from the tapped row. Tap
 * handlers keep their own copies of the data they show, because the view passed in need not live
 * until the tap.
 */
#include "app/screens/home/home_panels.h"
#include "app/widgets/flat_looks.h"

#include "app/core/theme/ql_tokens.h"
#include "app/core/widgets/ql_components.h"
#include "app/core/widgets/tappable.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/home/home_panel_rules.h"
#include "app/screens/home/low_review_board.h"
#include "app/screens/modules/modules_screen.h"
#include "app/screens/modules/workspace_screen.h"
#include "app/screens/modules/workspaces.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/values.h"
#include "app/widgets/nav/activity_event_sheet.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/stat_tile.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/mirror.h"
#include "platform/ui/navigator.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {
namespace home_panels_local {

using core::QlText;

constexpr int kPanelPad = 14;
constexpr int kSheetPad = 20;

// The page of the navigator that holds `from` (it outlives the panels, which the home
// screen rebuilds), else `from` itself.
QWidget* originOf(QWidget* from)
{
    platform::ui::Navigator* nav = platform::ui::Navigator::of(from);
    if (!nav)
        return from;
    QWidget* w = from;
    // Climbs until the widget is a direct child of the navigator. If the chain ends without
    // meeting such a child, as when starting from the navigator itself, w is null and the starting
    // widget is returned.
    while (w && w->parentWidget() != nav)
        w = w->parentWidget();
    return w ? w : from;
}

// Finds the page when the tap happens, so the panel need not be inside a navigator while it is
// being built.
void go(QWidget* from, const QString& className)
{
    openScreenNamed(originOf(from), className);
}

QLabel* lineIcon(const QString& name, const QColor& color, int size, QWidget* parent)
{
    auto* l = new QLabel(parent);
    // The colour is fixed in the pixmap, so a change of palette shows once the icon is built
    // again.
    l->setPixmap(shellIconPixmap(name, color, size));
    l->setFixedSize(size, size);
    return l;
}

// The default colour is evaluated at each call, so it follows the scheme in use at that moment.
platform::ui::GlyphWidget* chevron(QWidget* parent, const QColor& color = colmera::scheme().mutedText)
{
    return new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, color, 16, parent);
}

platform::ui::TextBlock* oneLine(const QString& s, const TextStyle& style, QWidget* parent)
{
    auto* t = styledText(s, style, parent);
    t->setMaxLines(1);
    // A line cut short on a narrow window shows its whole text on hover.
    t->setToolTip(s);
    return t;
}

// The small capitals of panel titles; Arabic letters join, so they get no spacing.
TextStyle titleStyle()
{
    TextStyle st = QlText::label();
    if (app::isArabic())
        st.letterSpacing = 0;
    return st;
}

// The small title line of a panel ("BRANCH HEALTH"), with a chevron when it opens
// something.
QHBoxLayout* panelTitle(const QString& title, bool withChevron, QWidget* parent)
{
    // The row has no parent yet: the caller must add it to a layout, while the widgets in it
    // already belong to the given parent. The title's stretch pushes the chevron to the far end.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(oneLine(title, titleStyle(), parent), 1);
    if (withChevron)
        row->addWidget(chevron(parent));
    return row;
}

// The grey line at the top of a sheet; dragging it down closes the sheet.
class SheetGrip : public QWidget {
public:
    explicit SheetGrip(platform::ui::BottomSheet* sheet)
        : _sheet(sheet)
    {
        setFixedHeight(20);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colmera::scheme().line);
        p.drawRoundedRect(QRectF(width() / 2.0 - 18, 8, 36, 4), 2, 2);
    }
    // The press stays accepted, so Qt also sends the release here when the pointer has left this
    // 20-pixel strip. Global positions make the two points comparable.
    void mousePressEvent(QMouseEvent* e) override { _pressY = e->globalPosition().y(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Closes after a downward drag of more than 48 pixels: a press at 300 released at 349
        // closes the sheet, at 348 it does not. Nothing is followed during the drag; just the two
        // end points count.
        if (_pressY >= 0 && e->globalPosition().y() - _pressY > 48 && _sheet)
            _sheet->reject();
        _pressY = -1;
    }

private:
    // Sheets delete themselves on closing, and this pointer then reads as null.
    QPointer<platform::ui::BottomSheet> _sheet;
    qreal _pressY = -1;
};

// A white sheet over the window of `from`, not yet shown.
platform::ui::BottomSheet* newSheet(QWidget* from, const QString& name, qreal maxFraction)
{
    // The parent is the window and not the tapped widget, so a rebuild of the panels does not take
    // an open sheet with it.
    auto* sheet = new platform::ui::BottomSheet(from->window(), maxFraction);
    sheet->setObjectName(name);
    // Closing frees the sheet, which is why callbacks that use it later hold it in a QPointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setPanelColor(colmera::scheme().surface);
    return sheet;
}

// Shows the sheet with its grip above `body`, which scrolls when the sheet is full.
platform::ui::BottomSheet* presentSheet(platform::ui::BottomSheet* sheet, QWidget* body)
{
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new SheetGrip(sheet));
    // The grip sits outside the scrolling part, so it stays in reach at the top however far the
    // body is scrolled.
    col->addWidget(new platform::ui::SheetScrollBody(body), 1);
    sheet->setContent(content);
    sheet->open();
    return sheet;
}

// Hands back two things: the body as the result and its layout through the reference. The body has
// no parent until presentSheet takes it in, so a caller must go on to present it or delete it.
QWidget* sheetBody(QVBoxLayout*& col)
{
    auto* body = new QWidget;
    col = new QVBoxLayout(body);
    col->setContentsMargins(kSheetPad, 4, kSheetPad, kSheetPad);
    col->setSpacing(0);
    return body;
}

// Bands 0 and 1 share the good colour, 2 asks for attention, and anything above is critical.
core::QlSeverity severityOfBand(int band)
{
    if (band <= 1)
        return core::QlSeverity::good;
    return band == 2 ? core::QlSeverity::attention : core::QlSeverity::critical;
}

// Paints the band counts as one thin bar. Just the counts are stored; the segments are worked out
// again from the current width at each paint, so resizing needs no extra code.
class BandBar : public QWidget {
public:
    BandBar(const std::array<int, 4>& counts, QWidget* parent)
        : QWidget(parent)
        , _counts(counts)
    {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QList<BandSegment> segments = healthBarSegments(_counts, width());
        // With nothing to count, a full-width neutral track is drawn so that the panel does not
        // show a hole.
        if (segments.isEmpty()) {
            p.setBrush(colmera::scheme().line);
            p.drawRoundedRect(QRectF(rect()), 2, 2);
            return;
        }
        // Segments are measured from the start edge; this maps them to the widget's layout
        // direction, so that in a right-to-left layout the first band begins on the right.
        const platform::ui::Mirror m = platform::ui::Mirror::of(this);
        for (const BandSegment& s : segments) {
            p.setBrush(healthBandColor(s.band));
            p.drawRoundedRect(m.rect(QRectF(s.start, 0, s.length, height())), 2, 2);
        }
    }

private:
    std::array<int, 4> _counts;
};

// A pill with a count: neutral grey below 1, else tinted with the row colour.
QWidget* countPill(const HomeApprovalRow& row, QWidget* parent)
{
    auto* pill = new platform::ui::Surface(parent);
    pill->setRadius(10);
    pill->setFill(row.neutral ? colmera::scheme().raised : colmera::withOpacity(row.color, 0.12));
    auto* l = new QHBoxLayout(pill);
    l->setContentsMargins(10, 3, 10, 3);
    auto* t = styledText(row.count,
        QlText::small(row.neutral ? colmera::scheme().mutedText : row.color, QFont::Bold, true), pill);
    t->setWrap(false);
    l->addWidget(t);
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return pill;
}

QWidget* iconTile(const QString& icon, const QColor& color, QWidget* parent)
{
    auto* tile = new platform::ui::Surface(parent);
    tile->setFill(colmera::withOpacity(color, 0.12));
    tile->setRadius(10);
    // The sizes depend on each other: 38 less a margin of 9 on both sides leaves exactly the
    // icon's 20.
    tile->setFixedSize(38, 38);
    auto* l = new QHBoxLayout(tile);
    l->setContentsMargins(9, 9, 9, 9);
    l->addWidget(lineIcon(icon, color, 20, tile));
    return tile;
}

// Both the box and the returned Tappable start without a parent; homeTileGrid hands the result to
// the grid. The label is shown as given, so callers translate it first.
QWidget* homeTile(const HomeTile& tile)
{
    auto* box = new platform::ui::Surface;
    box->setFill(colmera::scheme().surface);
    box->setBorder(colmera::scheme().line, 1);
    box->setRadius(12);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(4, 12, 4, 10);
    col->setSpacing(6);
    col->addWidget(lineIcon(tile.icon, tile.color, 20, box), 0, Qt::AlignHCenter);
    auto* label = styledText(tile.label, QlText::caption(colmera::scheme().ink, QFont::DemiBold), box);
    label->setMaxLines(2);
    label->setHAlign(Qt::AlignHCenter);
    col->addWidget(label);
    // Takes up spare height, so icons and labels stay aligned at the top when one label needs two
    // lines and its neighbour one.
    col->addStretch(1);
    auto* tap = new core::Tappable(box, tile.onTap, 12);
    tap->setObjectName(QStringLiteral("homeTile"));
    return tap;
}

} // namespace home_panels_local
using namespace home_panels_local;
} // namespace

// The way for other files to get the bar, since BandBar itself is local to this one.
QWidget* homeBandBar(const std::array<int, 4>& counts, QWidget* parent)
{
    return new BandBar(counts, parent);
}

QWidget* homeHealthPanel(const HomeView& view, QWidget* parent)
{
    const bool live = homeHealthLive(view);
    // A copy, not a reference, because the tap handler below shows these rows after the view may
    // be gone. Missing rows become an empty list.
    const Rows rows = view.figures.healthRows.value_or(Rows {});
    const HealthSummary summary = summarizeHealth(rows, live);

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addLayout(panelTitle(tr(QStringLiteral("BRANCH HEALTH")), live, body));

    auto* figureRow = new QHBoxLayout;
    figureRow->setSpacing(4);
    // A missing average shows a dash, so it cannot be mistaken for a score of 0.
    auto* figure = styledText(summary.average ? QString::number(*summary.average) : QStringLiteral("—"),
        QlText::figure(colmera::scheme().ink, 28), body);
    figure->setObjectName(QStringLiteral("healthFigure"));
    figure->setWrap(false);
    figureRow->addWidget(figure, 0, Qt::AlignBottom);
    auto* outOf = styledText(QStringLiteral("/ 100"), QlText::small(colmera::scheme().mutedText), body);
    outOf->setWrap(false);
    figureRow->addWidget(outOf, 0, Qt::AlignBottom);
    figureRow->addStretch(1);
    col->addLayout(figureRow);

    auto* headline = oneLine(tr(healthHeadlineText(summary.headline)),
        QlText::small(
            summary.headline ? healthBandInk(*summary.headline) : colmera::scheme().mutedText, QFont::Bold),
        body);
    headline->setObjectName(QStringLiteral("healthHeadline"));
    col->addWidget(headline);
    col->addSpacing(2);
    col->addWidget(homeBandBar(summary.counts, body));
    auto* line = styledText(homeHealthSummaryText(summary, live), QlText::caption(), body);
    line->setMaxLines(2);
    line->setObjectName(QStringLiteral("healthSummary"));
    col->addWidget(line);
    col->addStretch(1);

    // Left empty unless the panel is live, in step with the chevron in the title: no chevron,
    // nothing to open.
    std::function<void()> onTap;
    if (live)
        onTap = [body, rows] { showBranchHealth(body, rows); };
    // The handler holds the body as a plain pointer, which works because the body is part of the
    // panel whose tap runs it.
    auto* panel
        = new core::QlPanel(body, QMargins(kPanelPad, kPanelPad, kPanelPad, kPanelPad), onTap, parent);
    panel->setObjectName(QStringLiteral("homeHealthPanel"));
    return panel;
}

// Shows the rows in the order given and does no sorting. The caption promises the lowest score
// first, so the caller must pass them that way.
platform::ui::BottomSheet* showBranchHealth(QWidget* from, const Rows& rows)
{
    QVBoxLayout* col = nullptr;
    QWidget* body = sheetBody(col);
    col->addWidget(oneLine(tr(QStringLiteral("BRANCH HEALTH")), titleStyle(), body));
    col->addSpacing(4);
    auto* caption = styledText(
        tr(QStringLiteral("Lowest score first · alerts from the last 7 days, reviews from the last 48 h")),
        QlText::caption(), body);
    col->addWidget(caption);
    col->addSpacing(8);
    bool first = true;
    for (const Json& r : rows) {
        // Dividers go between rows, not above the first. The inset of 17 is the dot's 7 plus the
        // spacing of 10, which lines the divider up with the branch name.
        if (!first)
            col->addWidget(new core::QlDivider(17, body));
        first = false;
        const int score = healthScoreOf(r);
        const int band = healthBand(score);
        auto* line = new QWidget(body);
        line->setObjectName(QStringLiteral("branchHealthRow"));
        auto* l = new QHBoxLayout(line);
        l->setContentsMargins(0, 11, 0, 11);
        l->setSpacing(10);
        l->addWidget(new core::QlSeverityDot(severityOfBand(band), 7, line), 0, Qt::AlignVCenter);
        const QString name = rowText(r, "name");
        l->addWidget(oneLine(name.isEmpty() ? QStringLiteral("—") : name, QlText::body(), line), 1);
        auto* bandName = styledText(tr(healthBandName(band)), QlText::caption(), line);
        bandName->setWrap(false);
        l->addWidget(bandName);
        // Scores in the two good bands use the normal ink, so that coloured numbers stand out as
        // the ones needing care.
        auto* figure = styledText(QString::number(score),
            QlText::body(band <= 1 ? colmera::scheme().ink : healthBandInk(band), QFont::Bold, true), line);
        figure->setWrap(false);
        // A minimum width with trailing alignment keeps one-digit and two-digit scores in one
        // column and the band names beside them level.
        figure->setMinimumWidth(28);
        figure->setHAlign(Qt::AlignTrailing);
        l->addWidget(figure);
        col->addWidget(line);
    }
    return presentSheet(newSheet(from, QStringLiteral("branchHealthSheet"), 0.75), body);
}

// Unlike the health panel, this one can be tapped in every state, also while loading or after a
// failed read, so its chevron is always shown.
QWidget* homeStaffPanel(const HomeView& view, QWidget* parent)
{
    const StaffLines s = homeStaffLines(view);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addLayout(panelTitle(tr(QStringLiteral("STAFF")), true, body));
    auto* figure = styledText(s.figure, QlText::figure(colmera::scheme().ink, 28), body);
    figure->setObjectName(QStringLiteral("staffFigure"));
    figure->setWrap(false);
    col->addWidget(figure);
    auto* label = oneLine(s.label, QlText::small(colmera::scheme().secondaryText, QFont::DemiBold), body);
    label->setObjectName(QStringLiteral("staffLabel"));
    col->addWidget(label);
    auto* caption = styledText(s.caption, QlText::caption(), body);
    caption->setObjectName(QStringLiteral("staffCaption"));
    caption->setMaxLines(2);
    col->addWidget(caption);
    col->addStretch(1);
    auto* panel = new core::QlPanel(
        body, QMargins(kPanelPad, kPanelPad, kPanelPad, kPanelPad),
        [body] { go(body, QStringLiteral("AttendanceScreen")); }, parent);
    panel->setObjectName(QStringLiteral("homeStaffPanel"));
    return panel;
}

// Lays out the "Today" rows. The rules decide which rows there are and what they say; this
// function adds the dividers and ties each row's action to a screen or a sheet.
QWidget* homeActionsPanel(const HomeView& view, QWidget* parent)
{
    auto* outer = new QWidget(parent);
    outer->setObjectName(QStringLiteral("homeActionsPanel"));
    auto* oc = new QVBoxLayout(outer);
    oc->setContentsMargins(0, 0, 0, 0);
    oc->setSpacing(0);
    oc->addWidget(new core::QlSectionHeader(tr(homeTodayHeader(view.roleKey)), {}, {}, nullptr, outer));

    auto* rowsBox = new QWidget;
    auto* col = new QVBoxLayout(rowsBox);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The time is read once for the panel. The event's age is fixed text and moves on when the
    // panel is built again.
    const QList<HomeTodayRow> rows = homeTodayRows(view, platform::clock().nowUtc());
    for (int i = 0; i < rows.size(); ++i) {
        const HomeTodayRow& r = rows[i];
        // The inset is padding, icon and gap, 14 + 18 + 12 = 44, so the divider starts under the
        // label. It must change along with the icon size or the row spacing.
        if (i > 0)
            col->addWidget(new core::QlDivider(kPanelPad + 18 + 12, rowsBox));
        auto* row = new QWidget;
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(kPanelPad, 13, kPanelPad, 13);
        l->setSpacing(12);
        l->addWidget(lineIcon(r.icon, colmera::scheme().secondaryText, 18, row));
        l->addWidget(oneLine(tr(r.label), QlText::body(), row), 1, Qt::AlignVCenter);
        // Figures line up in tabular digits; the age is words and keeps its shaping.
        const bool figures = r.action != HomeTodayAction::activity;
        auto* value = styledText(r.value, QlText::body(r.valueColor, QFont::Bold, figures), row);
        value->setObjectName(QStringLiteral("todayValue"));
        value->setWrap(false);
        l->addWidget(value);
        l->addWidget(chevron(row));
        std::function<void()> onTap;
        // There is no default case, so a compiler can warn when a new action is added without a
        // handler here.
        switch (r.action) {
        case HomeTodayAction::leave:
            onTap = [row] { go(row, QStringLiteral("LeaveScreen")); };
            break;
        case HomeTodayAction::alerts:
            onTap = [row] { go(row, QStringLiteral("AlertsScreen")); };
            break;
        case HomeTodayAction::approvals:
            // The view is copied into the handler, as the reference given to this function may be
            // gone by the time of the tap. The sheet therefore shows the figures the panel was
            // built with.
            onTap = [row, view] { showApprovals(row, view); };
            break;
        case HomeTodayAction::lowReviews:
            onTap = [row, view] { showLowReviews(row, view); };
            break;
        case HomeTodayAction::activity:
            // Copies just the event, the one part of the view this handler needs.
            onTap = [row, event = view.latestEvent] { openLatestEvent(row, event); };
            break;
        }
        auto* tap = new core::Tappable(row, onTap, 0, false, rowsBox);
        tap->setObjectName(QStringLiteral("todayRow"));
        col->addWidget(tap);
    }
    // The surrounding panel gets an empty handler, since the rows inside take the taps themselves.
    oc->addWidget(new core::QlPanel(rowsBox, QMargins(0, 2, 0, 2), {}, outer));
    return outer;
}

// Without an event there is nothing to detail, so the tap leads to the activity screen instead.
void openLatestEvent(QWidget* from, const std::optional<Json>& event)
{
    if (event)
        showActivityEventSheet(originOf(from), *event);
    else
        go(from, QStringLiteral("ActivityCenterScreen"));
}

// Builds the sheet from the view it is given and loads nothing itself. A tapped row closes the
// sheet and then opens its screen.
platform::ui::BottomSheet* showApprovals(QWidget* from, const HomeView& view)
{
    QVBoxLayout* col = nullptr;
    QWidget* body = sheetBody(col);
    auto* title = oneLine(homeApprovalsTitle(view), QlText::heading(), body);
    title->setObjectName(QStringLiteral("approvalsTitle"));
    col->addWidget(title);
    col->addSpacing(12);
    // Made before the rows, unlike in showBranchHealth, because the row handlers need a pointer to
    // it.
    platform::ui::BottomSheet* sheet = newSheet(from, QStringLiteral("approvalsSheet"), 0.9);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // The page is looked up now, while the tapped widget surely exists; a rebuild could delete
    // that widget before a row of the sheet is tapped.
    QPointer<QWidget> origin(originOf(from));
    for (const HomeApprovalRow& r : homeApprovalRows(view)) {
        auto* row = new QWidget;
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(0, 8, 0, 8);
        l->setSpacing(12);
        l->addWidget(iconTile(r.icon, r.color, row));
        l->addWidget(
            oneLine(r.label, QlText::body(colmera::scheme().ink, QFont::DemiBold), row), 1, Qt::AlignVCenter);
        QWidget* pill = countPill(r, row);
        pill->setObjectName(QStringLiteral("approvalPill"));
        l->addWidget(pill);
        std::function<void()> onTap;
        // A row without a screen gets neither chevron nor handler, so it does not look as if it
        // leads anywhere.
        if (!r.screen.isEmpty()) {
            l->addWidget(chevron(row));
            // The screen name is copied because the list of rows ends with this loop.
            onTap = [guard, origin, screen = r.screen] {
                // The sheet is closed before the screen opens, so that it does not stay over the
                // new page. Both pointers are tested, as the sheet or the page may have gone in
                // the meantime.
                if (guard)
                    guard->accept();
                if (origin)
                    openScreenNamed(origin, screen);
            };
        }
        auto* tap = new core::Tappable(row, onTap, 10, false, body);
        tap->setObjectName(QStringLiteral("approvalRow"));
        col->addWidget(tap);
    }
    return presentSheet(sheet, body);
}

// Shows the low reviews already held in the view, or a friendly line when there are none. The
// button to the full review list is there in both cases.
platform::ui::BottomSheet* showLowReviews(QWidget* from, const HomeView& view)
{
    QVBoxLayout* col = nullptr;
    QWidget* body = sheetBody(col);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(lineIcon(QStringLiteral("warning"), colmera::danger, 20, body));
    head->addWidget(oneLine(tr(QStringLiteral("Latest under 5★")), QlText::heading(), body), 1);
    col->addLayout(head);
    col->addSpacing(14);
    const Rows& reviews = view.figures.lowReviewRows;
    if (!reviews.empty()) {
        // The board is given the function that words a review's time, so it need not know the home
        // screen's wording.
        col->addWidget(new LowReviewBoard(reviews, homeReviewTime, body));
    } else {
        auto* none = styledText(
            tr(QStringLiteral("No low reviews recently 🎉")), QlText::body(colmera::scheme().mutedText), body);
        none->setObjectName(QStringLiteral("noLowReviews"));
        col->addWidget(none);
    }
    col->addSpacing(12);
    auto* all = new QPushButton(tr(QStringLiteral("See all reviews →")), body);
    all->setObjectName(QStringLiteral("seeAllReviews"));
    all->setCursor(Qt::PointingHandCursor);
    all->setMinimumHeight(44);
    paintHoverLink(all, colmera::scheme().green, colmera::scheme().raised, 10, QStringLiteral("font-weight:700;"));
    col->addWidget(all);
    platform::ui::BottomSheet* sheet = newSheet(from, QStringLiteral("lowReviewsSheet"), 1.0);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    QPointer<QWidget> origin(originOf(from));
    // With the body as context, Qt drops the connection when the body is destroyed. The handler
    // closes the sheet first and then navigates from the saved page, as in showApprovals.
    QObject::connect(all, &QPushButton::clicked, body, [guard, origin] {
        if (guard)
            guard->accept();
        if (origin)
            openScreenNamed(origin, QStringLiteral("GuestReviewsScreen"));
    });
    return presentSheet(sheet, body);
}

// Tiles are created without a parent, in list order, and passed on to the grid.
QWidget* homeTileGrid(const QList<HomeTile>& tiles, QWidget* parent)
{
    QList<QWidget*> cells;
    for (const HomeTile& t : tiles)
        cells << homeTile(t);
    auto* grid = new StatGrid(cells, 4, 80, 8, parent);
    grid->setObjectName(QStringLiteral("homeTileGrid"));
    return grid;
}

QWidget* homeRevenueControl(QWidget* parent)
{
    auto* outer = new QWidget(parent);
    outer->setObjectName(QStringLiteral("homeRevenueControl"));
    auto* col = new QVBoxLayout(outer);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new core::QlSectionHeader(tr(QStringLiteral("Revenue Control")), {}, {}, nullptr, outer));
    // Turns three plain literals into a tile. The label is translated here, since homeTile shows
    // it unchanged, and the class name is copied into the handler. The handler may keep a plain
    // pointer to the outer widget because the tiles live inside it.
    const auto tile = [outer](const char* icon, const char* label, const char* screen) {
        const QString cls = QString::fromLatin1(screen);
        return HomeTile { QString::fromLatin1(icon), colmera::scheme().green, tr(QString::fromLatin1(label)),
            [outer, cls] { go(outer, cls); } };
    };
    col->addWidget(homeTileGrid({ tile("receipt", "Log Void", "VoidReceiptScreen"),
                                    tile("check", "Signed Receipt", "SignedReceiptScreen"),
                                    tile("camera", "Settlement Slip", "ReceiptScannerScreen"),
                                    tile("wallet", "Card Settlements", "CardSettlementsScreen") },
        outer));
    return outer;
}

QWidget* homeQuickAccess(QWidget* parent)
{
    auto* outer = new QWidget(parent);
    outer->setObjectName(QStringLiteral("homeQuickAccess"));
    auto* col = new QVBoxLayout(outer);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The header's own link leads to the full list of modules, as the grid below holds just four
    // workspaces.
    col->addWidget(new core::QlSectionHeader(
        tr(QStringLiteral("Workspaces")), tr(QStringLiteral("All modules")),
        [outer] { openScreenNamed(originOf(outer), QStringLiteral("ModulesScreen")); }, nullptr, outer));
    QList<HomeTile> tiles;
    const std::pair<const char*, const char*> spaces[] = { { "operations", "Operations" },
        { "sales", "Sales & Guests" }, { "people", "People" }, { "stock", "Stock & Buying" } };
    // The id looks up the workspace, which supplies icon and accent; the tile's label comes from
    // this table and not from the workspace.
    for (const auto& [id, label] : spaces) {
        const Workspace ws = workspaceById(QString::fromLatin1(id));
        tiles << HomeTile { ws.icon, ws.accent, tr(QString::fromLatin1(label)),
            [outer, ws] { openScreenBuilt(originOf(outer), [ws] { return new WorkspaceScreen(ws); }); } };
    }
    col->addWidget(homeTileGrid(tiles, outer));
    return outer;
}

} // namespace app
