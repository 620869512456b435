#pragma once

// The parts the command centres (administration, guests) build their pages from: the
// top bar's refresh button, a section with its title and link, the figure tiles, the
// attention cards with their "all clear" card, and a card of rows parted by thin lines.

#include "platform/ui/glyphs.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>

class QMargins;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace app {

class AppCard;
class StatGrid;
class StatTile;

// The round-arrow button of a top bar ("refreshButton"); a click runs `onRefresh` while
// `screen` lives.
QToolButton* ccRefreshButton(QWidget* screen, std::function<void()> onRefresh);

// A clear, resizable scroll area owned by `parent` holding one page column (`margins`,
// `spacing` between rows) that `col` receives.
QScrollArea* ccClearScrollPage(QWidget* parent, const QMargins& margins, int spacing, QVBoxLayout** col);

// The round 10-pixel dot in `color` before a row.
QWidget* ccDot(const QColor& color, QWidget* parent);

// A one-pixel rule in the theme's line colour, across (or, vertical, down) its row.
QWidget* ccDivider(QWidget* parent = nullptr, bool vertical = false);

// A flat accent link for a section title ("View all", "View log"), named `name`.
QPushButton* ccLinkButton(const QString& label, const QString& name);

// A raised-on-hover text link in `color` ("Menu engineering", "View all"), named `name`.
QToolButton* ccToolLink(const QString& label, const QString& name, const QColor& color);

// A section of a centre's page named `name`: its title (with `link` at the end where
// given) over a column that `col` receives, 8 apart.
QWidget* ccSection(const QString& name, const QString& title, QWidget* link, QVBoxLayout** col);

// One figure tile: the value, its label (untranslated), icon, colour and the screen a tap opens.
struct CcTile {
    QString value, label;
    platform::ui::Glyph icon;
    QColor color;
    QString screen;
};

// How a grid shows its tiles: `shade` gives the colour shown (the tile's own where
// unset), `finish` names the tile and marks it (else it is named "tile_<label>").
struct CcTileLook {
    std::function<QColor(const QColor&)> shade;
    std::function<void(StatTile*, const CcTile&)> finish;
};

// Tiles named "healthTile" that carry their "figure", "value" and "tone" (and, with
// `markScreen`, their "screen"), shown in the colour `shade` gives.
CcTileLook ccHealthTileLook(std::function<QColor(const QColor&)> shade, bool markScreen);

// The tiles in a grid of four, 108 high and 10 apart; a tap hands the tile's screen to `go`.
StatGrid* ccTileGrid(const QList<CcTile>& tiles, const std::function<void(const QString&)>& go,
    QWidget* parent, const CcTileLook& look = {});

// An attention card: a bar in `tone` at the leading edge, the severity chip, the title
// (two lines at most), the detail where there is one, and the action with a chevron.
struct CcAttention {
    QString severity;
    QColor tone;
    QString title;
    QString detail;
    int detailLines = 2;
    QString detailName;
    QString action;
    std::function<void()> onTap;
};
AppCard* ccAttentionCard(const CcAttention& a);

// The green card shown where no attention card is ("allClear"): a tick and `message`,
// both in `tone`.
AppCard* ccAllClearCard(const QString& message, const QColor& tone, QWidget* parent);

// One card holding `rows` one under the other, a thin line between two rows.
AppCard* ccRowsCard(const QList<QWidget*>& rows, QWidget* parent);

} // namespace app
