#pragma once

// More parts of the command centres: the attention card with a thin coloured edge that
// the kitchen and stock centres show, and the sections the administration and guest
// centres share (the figure tiles, what needs attention, rows in one card under a link).

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QObject;
class QWidget;

namespace app {

class AppCard;
struct CcTile;

// What a tap on a centre's card or tile does: opens `screenClass` through the centre's
// own `_go` while the centre lives.
template <class Centre>
std::function<void()> ccOpener(Centre* centre, const QString& screenClass)
{
    QPointer<Centre> self(centre);
    return [self, screenClass] {
        if (self)
            self->_go(screenClass);
    };
}
// The same for a grid of tiles, which hands over the screen of the tile tapped.
template <class Centre>
std::function<void(const QString&)> ccGoTo(Centre* centre)
{
    QPointer<Centre> self(centre);
    return [self](const QString& screenClass) {
        if (self)
            self->_go(screenClass);
    };
}

// An attention card: a 4-pixel edge in `tone` at the leading side, the severity chip, the
// title (two lines at most, named `titleName`), the detail where there is one (one line,
// cut, named `detailName`) and the action (already translated) with a chevron, all in the
// card's tone where they are not text. The card is named "attentionCard" and carries the
// "screen" it opens; a tap runs `onTap`.
struct EdgeAttention {
    QString severity;
    QColor tone;
    QString title;
    QString titleName;
    QString detail;
    QString detailName;
    QString action;
    QString screen;
    std::function<void()> onTap;
};
// The texts keep to the reading side of `page` and the chevron points along it.
AppCard* edgeAttentionCard(const EdgeAttention& a, const QWidget* page);

// A centre's section named `name` under `title` (untranslated) with a flat link
// `linkLabel` (untranslated, named `linkName`) at its end, and `rows` in one card parted by
// thin lines. A click on the link runs `onLink` while `context` lives.
QWidget* ccLinkedRowsSection(const QString& name, const QString& title, const QString& linkLabel,
    const QString& linkName, const QList<QWidget*>& rows, const QObject* context, std::function<void()> onLink);

// A centre's section named `name` under `title` (untranslated) holding `tiles` in a grid;
// a tap hands the tile's screen to `go`.
QWidget* ccTileSection(const QString& name, const QString& title, const QList<CcTile>& tiles,
    const std::function<void(const QString&)>& go);

// The section "needsAttention": `cards` one under the other, or where there is none the
// "all clear" card with `allClear` (already translated) in `tone`.
QWidget* ccAttentionSection(const QList<QWidget*>& cards, const QString& allClear, const QColor& tone);

} // namespace app
