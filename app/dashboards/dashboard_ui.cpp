/*
 * Building blocks for dashboard pages: ready-styled text, discs and buttons, a tile grid, the
 * scrolling page and the run of a load. A page calls dashScrollArea once on its host, then for a
 * build makes a content widget, fills the column from dashColumn, closes it with dashEndPage and
 * hands the widget to the scroll area. Buttons are a painted Surface inside a Tappable that
 * carries the tap and the object name. The header buttons hold the page weakly, so their taps do
 * nothing once it is gone.
 */
#include "app/dashboards/dashboard_ui.h"
#include "app/core/widgets/top_bar_frame.h"

#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/dashboards/view_as_sheet.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/state/view_context.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/widgets/branch_switcher.h"
#include "app/widgets/root_wrappers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace app {

// The preview is asked first; one that names no branch falls through to the selected branch.
BranchScope dashBranchInView()
{
    const ViewContext& v = ViewContext::instance();
    if (v.branchId())
        return v.branchId();
    return AppState::instance().selectedBranchId();
}

QString dashOwnerName()
{
    const QString name = AppState::instance().ownerName();
    return name.isEmpty() ? QStringLiteral("Owner") : name;
}

void dashGo(QWidget* from, QWidget* screen)
{
    openScreen(from, screen);
}

void dashGoTo(QWidget* from, const QString& className)
{
    openScreenNamed(from, className);
}

platform::ui::TextBlock* dashText(
    const QString& text, qreal size, int weight, const QColor& color, QWidget* parent, bool display)
{
    TextStyle style;
    if (display)
        style.family = QStringLiteral("Plus Jakarta Sans");
    style.size = size;
    style.weight = weight;
    style.color = color;
    return styledText(text, style, parent);
}

// Translation comes before upper-casing, because the lookup needs the English text as it was
// passed in.
platform::ui::TextBlock* dashCaption(const QString& english, const QColor& color, QWidget* parent)
{
    TextStyle style;
    style.size = 12;
    style.weight = QFont::ExtraBold;
    style.color = color;
    style.letterSpacing = 0.8;
    auto* t = styledText(app::tr(english).toUpper(), style, parent);
    t->setMaxLines(1);
    return t;
}

QWidget* dashDisc(platform::ui::Glyph icon, const QColor& fill, int size, QWidget* parent)
{
    auto* disc = new platform::ui::Surface(parent);
    disc->setCircle(true);
    disc->setFill(fill);
    disc->setFixedSize(size, size);
    auto* row = new QHBoxLayout(disc);
    row->setContentsMargins(0, 0, 0, 0);
    // The glyph takes half the disc by integer division: 44 gives 22, and 45 gives 22 as well.
    row->addWidget(new platform::ui::GlyphWidget(icon, colmera::white, size / 2), 0, Qt::AlignCenter);
    return disc;
}

ViewAsIcon::ViewAsIcon(const QColor& color, int size, QWidget* parent)
    : QWidget(parent)
    , _color(color)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

// Drawn in fractions of the widget, so it scales with the size. The two curves share their end
// points and bend to 0.29 and 0.71 of the height, halfway to their control points. The pen is a
// twelfth of the width but at least 1.5 px: 1.5 at 18 px, about 1.8 at 22 px.
void ViewAsIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width(), h = height();
    QPen pen(_color, std::max<qreal>(1.5, w / 12));
    p.setPen(pen);
    QPainterPath eye;
    eye.moveTo(w * 0.06, h * 0.5);
    eye.quadTo(w * 0.5, h * 0.08, w * 0.94, h * 0.5);
    eye.quadTo(w * 0.5, h * 0.92, w * 0.06, h * 0.5);
    p.drawPath(eye);
    // The brush is set after the outline is drawn, so the lids stay hollow and the pupil is
    // filled.
    p.setBrush(_color);
    p.drawEllipse(QPointF(w * 0.5, h * 0.5), w * 0.14, w * 0.14);
}

QWidget* dashRoundButton(QWidget* icon, const QColor& fill, const QColor& border, std::function<void()> onTap,
    const QString& name, QWidget* parent)
{
    auto* box = new platform::ui::Surface;
    box->setCircle(true);
    box->setFill(fill);
    // An invalid colour means no border; the View-As button passes QColor() for that.
    if (border.isValid())
        box->setBorder(border);
    box->setFixedSize(36, 36);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(icon, 0, Qt::AlignCenter);
    // 18 is half of the 36 px side, so the tap shape follows the round box.
    auto* tap = new core::Tappable(box, std::move(onTap), 18, true, parent);
    tap->setObjectName(name);
    tap->setFixedSize(36, 36);
    tap->setCursor(Qt::PointingHandCursor);
    return tap;
}

QWidget* dashActivityButton(QWidget* page)
{
    // The page can be destroyed before a tap arrives; the pointer is then null and the tap is
    // ignored.
    QPointer<QWidget> self(page);
    return dashRoundButton(
        new platform::ui::GlyphWidget(platform::ui::Glyph::Megaphone, colmera::scheme().ink, 18),
        colmera::scheme().surface, colmera::scheme().line,
        [self] {
            if (self)
                dashGoTo(self, QStringLiteral("ActivityCenterScreen"));
        },
        QStringLiteral("activityButton"));
}

void dashHeaderActions(QHBoxLayout* row, QWidget* page)
{
    row->addWidget(new BranchSwitcher(row->parentWidget()));
    row->addWidget(dashActivityButton(page));
    // The master check is made while the row is built, so a change of user shows after the header
    // is built again.
    if (AppState::instance().isMaster())
        row->addWidget(dashViewAsButton(page));
    row->addSpacing(demoCornerClearance());
}

QWidget* dashViewAsButton(QWidget* page)
{
    QPointer<QWidget> self(page);
    return dashRoundButton(
        new ViewAsIcon(colmera::white, 18), colmera::deepGreen, QColor(),
        [self] {
            if (self)
                startViewAsSheet(self);
        },
        QStringLiteral("viewAsButton"));
}

QWidget* dashBarButton(const QString& text, const QColor& fill, std::function<void()> onTap,
    const QString& name, QWidget* parent)
{
    auto* box = new platform::ui::Surface;
    box->setFill(fill);
    box->setRadius(14);
    box->setFixedHeight(50);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    // The label and its chevron, centred together; the chevron is painted, so it turns
    // with the layout direction.
    auto* label = dashText(text, 15, QFont::Bold, colmera::white, box);
    label->setMaxLines(1);
    row->addStretch(1);
    row->addWidget(label, 0, Qt::AlignVCenter);
    auto* chevron = new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, colmera::white, 16, box);
    chevron->setObjectName(QStringLiteral("barChevron"));
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The 14 repeats the radius of the box above; change both together.
    auto* tap = new core::Tappable(box, std::move(onTap), 14, false, parent);
    tap->setObjectName(name);
    tap->setCursor(Qt::PointingHandCursor);
    return tap;
}

// At least one column is kept because the row and cell sums divide by it. The aspect is a divisor
// too and must be above zero. The tiles become children of the grid, which positions them itself
// without a layout.
DashTileGrid::DashTileGrid(const QList<QWidget*>& tiles, int columns, double aspect, QWidget* parent)
    : QWidget(parent)
    , _tiles(tiles)
    , _columns(std::max(1, columns))
    , _aspect(aspect)
{
    for (QWidget* t : _tiles)
        t->setParent(this);
    // Height-for-width makes the parent layout ask heightForWidth() for the height that belongs to
    // the width it gives.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Rounds up, so a part-filled last row counts: 5 tiles in 2 columns give (5 + 1) / 2 = 3, and no
// tiles give 0.
int DashTileGrid::rows() const
{
    return (int(_tiles.size()) + _columns - 1) / _columns;
}

namespace {
// The tile shapes are phone shapes; on a wide desktop window the cells grow wide but
// their height stops at what a 260 px wide cell would have.
constexpr double kTallestCellWidth = 260.0;

// With an aspect of 1.6, a 175 px cell is 109 px high, while a 400 px cell is held at 260 / 1.6,
// that is 162 px.
int dashCellHeight(double cellW, double aspect)
{
    return int(std::min(cellW, kTallestCellWidth) / aspect);
}
} // namespace

// At 360 px wide with 2 columns and an aspect of 1.6, cells are 175 by 109, so tile 3 sits at x
// 185, y 119. In a right-to-left layout visualRect mirrors it to x 0.
QRect DashTileGrid::cellRect(int i) const
{
    const int gap = 10;
    const double cellW = (width() - gap * (_columns - 1)) / double(_columns);
    const int cellH = dashCellHeight(cellW, _aspect);
    const int r = i / _columns, c = i % _columns;
    // Truncated after the multiplication, so rounding losses do not add up from column to column.
    const int x = int(c * (cellW + gap));
    QRect cell(x, r * (cellH + gap), int(cellW), cellH);
    return QStyle::visualRect(layoutDirection(), rect(), cell);
}

// Must use the same gap and cell height as cellRect(), or the last row is cut off or leaves a
// space. Four tiles in 2 columns at 360 px and 1.6 need 2 × 109 + 10 = 228 px. No rows returns 0,
// as the gap term would otherwise be negative.
int DashTileGrid::heightForWidth(int w) const
{
    const int gap = 10;
    const double cellW = (w - gap * (_columns - 1)) / double(_columns);
    const int n = rows();
    return n == 0 ? 0 : n * dashCellHeight(cellW, _aspect) + (n - 1) * gap;
}

QSize DashTileGrid::sizeHint() const
{
    return QSize(360, heightForWidth(360));
}

void DashTileGrid::resizeEvent(QResizeEvent*)
{
    // The cells follow the width; the height follows the cells.
    const int h = heightForWidth(width());
    // Setting the height can bring another resize; at the same width the height then matches, so
    // this does not loop.
    if (height() != h)
        setFixedHeight(h);
    place();
}

void DashTileGrid::place()
{
    for (int i = 0; i < _tiles.size(); ++i)
        _tiles[i]->setGeometry(cellRect(i));
}

// The host must not have a layout yet, since this installs one.
QScrollArea* dashScrollArea(QWidget* host)
{
    auto* outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(host);
    // The content widget follows the viewport's width, which lets tile grids work out their
    // height.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page ground follows the theme when it changes.
    const auto ground = [area] {
        // The second selector reaches the content widget through the viewport, and both %1 places
        // take the same colour.
        area->setStyleSheet(
            QStringLiteral("QScrollArea{background:%1;} QScrollArea > QWidget > QWidget{background:%1;}")
                .arg(colmera::scheme().page.name()));
    };
    // Called once by hand, as the signal reports later changes only. With the area as context, the
    // connection ends when the area is destroyed.
    ground();
    QObject::connect(&AppState::instance(), &AppState::changed, area, ground);
    outer->addWidget(area);
    return area;
}

// The bottom margin is 0 because dashEndPage() adds the space there.
QVBoxLayout* dashColumn(QWidget* content)
{
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 0);
    col->setSpacing(12);
    return col;
}

// Call it after the last piece is added: the stretch keeps a short page at the top.
void dashEndPage(QVBoxLayout* column)
{
    column->addStretch(1);
    column->addSpacing(120);
}

void dashRunLoad(platform::ui::RefreshAction* refresh, std::function<QCoro::Task<void>()> load)
{
    refresh->setBusy(true);
    // The refresh action and the load are parameters, not captures, because parameters live in the
    // coroutine's frame while the lambda itself is gone after this statement. The dropped task
    // does not stop the coroutine.
    [](QPointer<platform::ui::RefreshAction> r, std::function<QCoro::Task<void>()> run) -> QCoro::Task<> {
        try {
            co_await run();
        } catch (...) {
        }
        // Reached after a failure too, so the busy state ends either way; the refresh action may
        // have been destroyed during the wait.
        if (r)
            r->setBusy(false);
    }(refresh, std::move(load));
}

} // namespace app
