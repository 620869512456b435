/*
 * Free functions that build the pieces of a dashboard screen, from its scrolling page and titled
 * sections down to tiles, cards, links and dividers. The builders return new widgets for the
 * caller to place, and the containers hand back their column through `col` so that the caller can
 * fill it. Colours come from the caller or are read from the palette while a piece is built. Taps
 * leave through callbacks, and a tile look is a pair of optional hooks that the grid applies to
 * each tile it makes.
 */
#include "app/widgets/command_center_parts.h"

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/widgets/app_card.h"
#include "app/widgets/section_title.h"
#include "app/widgets/stat_tile.h"
#include "app/widgets/status_chip.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

// A filled mark in one colour: the narrow rounded bar at the leading edge of an attention
// card, or the round dot before a row.
class CcMark : public QWidget {
public:
    CcMark(const QColor& c, bool dot, QWidget* parent)
        : QWidget(parent)
        , _c(c)
        , _dot(dot)
    {
        // A dot has a fixed size, while a bar fixes only its width and takes its height from the
        // layout, so it runs as tall as the texts beside it.
        if (dot)
            setFixedSize(10, 10);
        else
            setFixedWidth(4);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_c);
        // One pixel off each side leaves an 8-pixel dot in the 10-pixel widget, with room for its
        // smoothed edge. The bar's radius of 2 is half its width of 4, which makes its ends round.
        if (_dot)
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        else
            p.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    QColor _c;
    bool _dot;
};

platform::ui::TextBlock* ccText(const QString& s, qreal size, int weight, const QColor& c, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, c), parent);
}

} // namespace

QToolButton* ccRefreshButton(QWidget* screen, std::function<void()> onRefresh)
{
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(app::tr(QStringLiteral("Refresh")));
    refresh->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Refresh, colmera::scheme().ink, 18));
    refresh->setFixedSize(36, 36);
    refresh->setAutoRaise(true);
    QPointer<QWidget> guard(screen);
    // The screen is also the connection's context, so the connection ends with it; the guard is
    // tested as well because onRefresh may use what belongs to the screen.
    QObject::connect(refresh, &QToolButton::clicked, screen, [guard, onRefresh] {
        if (guard)
            onRefresh();
    });
    return refresh;
}

QScrollArea* ccClearScrollPage(QWidget* parent, const QMargins& margins, int spacing, QVBoxLayout** col)
{
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    platform::ui::makeClearScrollArea(area);
    auto* page = new QWidget;
    auto* c = new QVBoxLayout(page);
    c->setContentsMargins(margins);
    c->setSpacing(spacing);
    // The page gets its layout before it goes into the area, as QScrollArea requires; rows added
    // to the column later still make the page grow. The area owns the page from here on.
    area->setWidget(page);
    *col = c;
    return area;
}

QWidget* ccDot(const QColor& color, QWidget* parent)
{
    return new CcMark(color, true, parent);
}

QPushButton* ccLinkButton(const QString& label, const QString& name)
{
    auto* link = new QPushButton(label);
    link->setObjectName(name);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(
        QStringLiteral("QPushButton{color:%1;border:none;font-weight:700;background:transparent;}")
            .arg(colmera::scheme().accent.name()));
    return link;
}

QToolButton* ccToolLink(const QString& label, const QString& name, const QColor& color)
{
    auto* link = new QToolButton;
    link->setObjectName(name);
    link->setText(label);
    link->setAutoRaise(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(
        QStringLiteral("QToolButton{color:%1;font-weight:700;border:none;}").arg(color.name()));
    return link;
}

// The title row is already in the column when `col` is handed back, so whatever the caller adds
// lands beneath it, 8 apart. `col` is written without a test and must not be null.
QWidget* ccSection(const QString& name, const QString& title, QWidget* link, QVBoxLayout** col)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* c = new QVBoxLayout(box);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(8);
    c->addWidget(new SectionTitle(title, link, box));
    *col = c;
    return box;
}

StatGrid* ccTileGrid(const QList<CcTile>& tiles, const std::function<void(const QString&)>& go,
    QWidget* parent, const CcTileLook& look)
{
    QList<QWidget*> widgets;
    for (const CcTile& t : tiles) {
        StatTile::Options o;
        // Copied out of the list entry, because the tap comes long after `tiles` may be gone; `go`
        // is captured by value for the same reason.
        const QString screen = t.screen;
        o.onTap = [go, screen] { go(screen); };
        auto* tile = new StatTile(t.value, t.label, t.icon, look.shade ? look.shade(t.color) : t.color, o);
        // A finish hook replaces the default naming, so it has to name the tile itself. Without
        // one, a tile labelled "Open" is called "tile_Open", and tiles with equal labels share a
        // name.
        if (look.finish)
            look.finish(tile, t);
        else
            tile->setObjectName(QStringLiteral("tile_") + t.label);
        widgets << tile;
    }
    return new StatGrid(widgets, 4, 108, 10, parent);
}

// An empty `shade` is allowed: ccTileGrid then uses the tile's colour as it is.
CcTileLook ccHealthTileLook(std::function<QColor(const QColor&)> shade, bool markScreen)
{
    CcTileLook look;
    look.shade = std::move(shade);
    look.finish = [markScreen](StatTile* tile, const CcTile& t) {
        // Every tile of this look has the same object name; the "figure" property tells them
        // apart.
        tile->setObjectName(QStringLiteral("healthTile"));
        tile->setProperty("figure", t.label);
        tile->setProperty("value", t.value);
        // The colour as given in the tile, not the shaded one the tile was built with.
        tile->setProperty("tone", t.color);
        // Without markScreen the property stays unset and reads as an invalid QVariant.
        if (markScreen)
            tile->setProperty("screen", t.screen);
    };
    return look;
}

// One tone colours the bar, the chip, the action and the chevron, while title and detail keep the
// palette's text colours. The card is made without a parent, so the caller has to place it.
AppCard* ccAttentionCard(const CcAttention& a)
{
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(new CcMark(a.tone, false, inner));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* chipRow = new QHBoxLayout;
    chipRow->addWidget(new StatusChip(a.severity, a.tone, inner));
    chipRow->addStretch();
    texts->addLayout(chipRow);
    auto* title = ccText(a.title, 14, QFont::Bold, colmera::scheme().ink, inner);
    title->setObjectName(QStringLiteral("attentionTitle"));
    title->setMaxLines(2);
    texts->addWidget(title);
    // An empty detail adds no widget at all, so no blank line or extra spacing is left under the
    // title.
    if (!a.detail.isEmpty()) {
        auto* detail = ccText(a.detail, 12, QFont::Normal, colmera::scheme().mutedText, inner);
        if (!a.detailName.isEmpty())
            detail->setObjectName(a.detailName);
        detail->setMaxLines(a.detailLines);
        texts->addWidget(detail);
    }
    // The texts take all the spare width, which keeps the action and the chevron at the trailing
    // edge.
    h->addLayout(texts, 1);
    // Plain text rather than a button: the tap handler is set on the card as a whole.
    h->addWidget(ccText(a.action, 13, QFont::Bold, a.tone, inner));
    h->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, a.tone, 16, inner));
    AppCard::Options o;
    o.padding = QMargins(10, 12, 12, 12);
    o.onTap = a.onTap;
    return new AppCard(inner, o);
}

// `tone` colours only the check mark and the message; the fill and the border are tints of the
// success colour whatever tone is passed.
AppCard* ccAllClearCard(const QString& message, const QColor& tone, QWidget* parent)
{
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::CheckCircle, tone, 20, inner));
    auto* t = ccText(message, 13, QFont::DemiBold, tone, inner);
    t->setWrap(true);
    h->addWidget(t, 1);
    AppCard::Options o;
    o.color = colmera::withOpacity(colmera::success, 0.10);
    o.borderColor = colmera::withOpacity(colmera::success, 0.35);
    auto* card = new AppCard(inner, o, parent);
    card->setObjectName(QStringLiteral("allClear"));
    return card;
}

AppCard* ccRowsCard(const QList<QWidget*>& rows, QWidget* parent)
{
    auto* list = new QWidget;
    auto* lc = new QVBoxLayout(list);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->setSpacing(8);
    for (int i = 0; i < rows.size(); ++i) {
        // Dividers go between rows only: three rows get two, a single row gets none, and an empty
        // list gives an empty card.
        if (i > 0)
            lc->addWidget(ccDivider(list));
        lc->addWidget(rows[i]);
    }
    return new AppCard(list, parent);
}

// Only the thickness is fixed, at 1 pixel; the length is left to the layout the line stands in.
QWidget* ccDivider(QWidget* parent, bool vertical)
{
    auto* d = new QWidget(parent);
    if (vertical)
        d->setFixedWidth(1);
    else
        d->setFixedHeight(1);
    d->setAttribute(Qt::WA_StyledBackground);
    // HexArgb keeps the alpha of the line colour, which the default name format would drop.
    d->setStyleSheet(QStringLiteral("background:%1;").arg(colmera::scheme().line.name(QColor::HexArgb)));
    return d;
}

} // namespace app
