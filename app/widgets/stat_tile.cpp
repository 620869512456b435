/*
 * Builds key-figure tiles and arranges them in a grid of fixed height. A tile stacks its texts in
 * a column inside a card and translates its label again when the session words change. The grid
 * works out its height from the tile count once, in the constructor, while cell positions follow
 * its width and direction and are set by place.
 */
#include "app/widgets/stat_tile.h"

#include "app/core/widgets/session_view.h"
#include "app/theme/text_style.h"
#include "app/widgets/app_card.h"
#include "platform/ui/mirror.h"
#include "platform/ui/text_block.h"

#include <QEvent>
#include <QVBoxLayout>

namespace app {

StatTile::StatTile(const QString& value, const QString& label, platform::ui::Glyph icon, const QColor& color,
    QWidget* parent)
    : StatTile(value, label, icon, color, Options {}, parent)
{
}

StatTile::StatTile(const QString& value, const QString& label, platform::ui::Glyph icon, const QColor& color,
    Options o, QWidget* parent)
    : QWidget(parent)
    , _englishLabel(label)
{
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new platform::ui::GlyphWidget(icon, color, 17, content), 0, Qt::AlignLeading);
    col->addSpacing(9);
    TextStyle vs;
    vs.size = 19;
    vs.weight = QFont::ExtraBold;
    vs.color = color;
    vs.letterSpacing = -0.3;
    vs.lineHeight = 1.05;
    vs.tabular = true;
    _value = styledText(value, vs, content);
    _value->setFitWidth(true);
    col->addWidget(_value);
    col->addSpacing(3);
    TextStyle ls;
    ls.size = 10;
    ls.weight = QFont::Medium;
    ls.color = colmera::scheme().mutedText;
    ls.lineHeight = 1.2;
    _label = styledText(QString(), ls, content);
    _label->setMaxLines(2);
    col->addWidget(_label);
    if (!o.sub.isEmpty()) {
        col->addSpacing(3);
        TextStyle ss;
        ss.size = 9.5;
        ss.weight = QFont::Bold;
        ss.color = o.subColor;
        _sub = styledText(o.sub, ss, content);
        _sub->setWrap(false);
        col->addWidget(_sub);
    }
    // Takes up spare height, so the contents stay at the top of a taller tile.
    col->addStretch(1);
    AppCard::Options co;
    co.padding = QMargins(13, 13, 13, 12);
    co.onTap = o.onTap;
    _card = new AppCard(content, co, this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(_card);
    connect(&SessionView::appWords(), &SessionView::changed, this, &StatTile::refresh);
    refresh();
}

void StatTile::refresh()
{
    _label->setText(SessionView::appWords().tr(_englishLabel));
}

StatGrid::StatGrid(
    const QList<QWidget*>& tiles, int columns, qreal tileHeight, qreal spacing, QWidget* parent)
    : QWidget(parent)
    , _tiles(tiles)
    , _columns(std::max(1, columns))
    , _tileHeight(tileHeight)
    , _spacing(spacing)
{
    // The grid becomes the parent and so deletes the tiles with itself.
    for (QWidget* t : _tiles)
        t->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(gridHeight());
}

int StatGrid::rows() const
{
    // Rounds up: 5 tiles in 4 columns give (5 + 3) / 4 = 2 rows, and no tiles give 0. The
    // constructor holds _columns to at least 1, so this never divides by zero.
    return (int(_tiles.size()) + _columns - 1) / _columns;
}

int StatGrid::gridHeight() const
{
    const int r = rows();
    // Two rows of 108 with a gap of 10 make 226; without the zero case an empty grid would come
    // out at -10.
    return r == 0 ? 0 : qRound(r * _tileHeight + (r - 1) * _spacing);
}

QRect StatGrid::cellRect(int i) const
{
    // At width 400 with 4 columns and spacing 10 a cell is 92.5 wide, so index 5 (row 1, column 1)
    // starts at 102.5, 118 before mirroring.
    const qreal cellW = (width() - (_columns - 1) * _spacing) / _columns;
    const int row = i / _columns;
    const int col = i % _columns;
    const QRectF logical(col * (cellW + _spacing), row * (_tileHeight + _spacing), cellW, _tileHeight);
    return platform::ui::Mirror::of(this).rect(logical).toRect();
}

QSize StatGrid::sizeHint() const
{
    return QSize(400, gridHeight());
}
QSize StatGrid::minimumSizeHint() const
{
    return QSize(0, gridHeight());
}

void StatGrid::place()
{
    for (int i = 0; i < _tiles.size(); ++i)
        _tiles[i]->setGeometry(cellRect(i));
}

void StatGrid::resizeEvent(QResizeEvent*)
{
    place();
}

void StatGrid::changeEvent(QEvent* e)
{
    // A change of direction moves the cells without resizing the grid, so no resize event would
    // place them.
    if (e->type() == QEvent::LayoutDirectionChange)
        place();
    QWidget::changeEvent(e);
}

} // namespace app
