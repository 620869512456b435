/*
 * Assembles attention cards and command-centre sections from shared parts. The card builder lays
 * out edge, texts and action in a plain widget, then wraps it in an AppCard that supplies the tap
 * handling. The section builders get a box and its column from ccSection(), then add their content
 * to that column. Cards are made without a parent, so whoever receives one has to put it into a
 * layout or own it.
 */
#include "app/widgets/attention_cards.h"

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/widgets/app_card.h"
#include "app/widgets/command_center_parts.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/stat_tile.h"
#include "app/widgets/status_chip.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {

// The direction comes from `page` because the label is built before it joins that page.
// AlignAbsolute stops Qt from mirroring the side a second time in a right-to-left label.
QLabel* edgeCardText(const QString& text, const QColor& color, int px, bool bold, const QWidget* page,
    QWidget* parent)
{
    QLabel* l = invLabel(text, color, px, bold, parent);
    l->setAlignment((page->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
        | Qt::AlignAbsolute | Qt::AlignVCenter);
    return l;
}

} // namespace

AppCard* edgeAttentionCard(const EdgeAttention& a, const QWidget* page)
{
    const colmera::Scheme& sc = colmera::scheme();
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* bar = new QFrame(w);
    bar->setFixedSize(4, 38);
    paintRoundedFill(bar, a.tone.name(), 2);
    h->addWidget(bar);
    auto* v = new QVBoxLayout;
    v->setSpacing(3);
    v->addWidget(new StatusChip(a.severity, a.tone, w), 0, Qt::AlignLeading);
    QLabel* title = edgeCardText(a.title, sc.ink, 14, true, page, w);
    title->setObjectName(a.titleName);
    title->setWordWrap(true);
    // Room for two lines of the title's font plus 2 pixels: a line spacing of 17 gives 36.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    v->addWidget(title);
    if (!a.detail.isEmpty()) {
        QLabel* detail = edgeCardText(a.detail, sc.mutedText, 12, false, page, w);
        detail->setObjectName(a.detailName);
        detail->setMinimumWidth(10);
        // Ignoring the width hint lets a long detail be cut at the space available instead of
        // widening the card.
        detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        v->addWidget(detail);
    }
    h->addLayout(v, 1);
    const bool rtl = page->layoutDirection() == Qt::RightToLeft;
    // The arrow is the last character of the text in both directions; just its shape is swapped,
    // pointing left on a right-to-left page.
    QLabel* action = invLabel(
        a.action + (rtl ? QStringLiteral("  \u2039") : QStringLiteral("  \u203A")), a.tone, 12, true, w);
    action->setObjectName(QStringLiteral("attentionAction"));
    h->addWidget(action);
    AppCard::Options o;
    o.margin = QMargins(0, 0, 0, 8);
    o.onTap = a.onTap;
    auto* card = new AppCard(w, o);
    card->setObjectName(QStringLiteral("attentionCard"));
    card->setProperty("screen", a.screen);
    return card;
}

QWidget* ccLinkedRowsSection(const QString& name, const QString& title, const QString& linkLabel,
    const QString& linkName, const QList<QWidget*>& rows, const QObject* context, std::function<void()> onLink)
{
    auto* link = ccLinkButton(app::tr(linkLabel), linkName);
    // `context` is the receiver, so Qt drops the connection when it is destroyed and `onLink` may
    // use it without a check of its own.
    QObject::connect(link, &QPushButton::clicked, context, std::move(onLink));
    QVBoxLayout* col = nullptr;
    QWidget* box = ccSection(name, title, link, &col);
    col->addWidget(ccRowsCard(rows, box));
    return box;
}

QWidget* ccTileSection(const QString& name, const QString& title, const QList<CcTile>& tiles,
    const std::function<void(const QString&)>& go)
{
    QVBoxLayout* col = nullptr;
    QWidget* box = ccSection(name, title, nullptr, &col);
    col->addWidget(ccTileGrid(tiles, go, box));
    return box;
}

QWidget* ccAttentionSection(const QList<QWidget*>& cards, const QString& allClear, const QColor& tone)
{
    QVBoxLayout* col = nullptr;
    QWidget* box
        = ccSection(QStringLiteral("needsAttention"), QStringLiteral("Needs Attention"), nullptr, &col);
    for (QWidget* card : cards)
        col->addWidget(card);
    // The section keeps its heading when there are no cards; the all-clear card fills the
    // otherwise empty column.
    if (cards.isEmpty())
        col->addWidget(ccAllClearCard(allClear, tone, box));
    return box;
}

} // namespace app
