/*
 * Builds the small widgets and helpers that screens in this directory can share, and fetches
 * waiter names. The widget functions parent what they make to the caller's widget, so Qt's object
 * tree frees it. opsTag gets its label through opsText, and opsClearLayout calls itself for nested
 * layouts. opsNewWaiterNames is a coroutine that turns a failed fetch into an empty map, so its
 * caller needs no error path for that.
 */
#include "app/screens/operations/ops_widgets.h"

#include "app/l10n/translations.h"
#include "app/services/pos_order_feed.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {


QToolButton* opsRefreshButton(QWidget* parent, std::function<void()> onTap)
{
    auto* refresh = new QToolButton(parent);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(app::tr(QStringLiteral("Refresh")));
    refresh->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Refresh, colmera::scheme().ink, 18));
    refresh->setFixedSize(36, 36);
    refresh->setAutoRaise(true);
    QObject::connect(refresh, &QToolButton::clicked, refresh, [onTap = std::move(onTap)] {
        // Calling an empty std::function would throw, so a button made without a handler does
        // nothing.
        if (onTap)
            onTap();
    });
    return refresh;
}

platform::ui::TextBlock* opsText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

QWidget* opsTag(const QString& s, const QColor& color, qreal tint, QWidget* parent, qreal size)
{
    auto* box = new platform::ui::Surface(parent);
    box->setObjectName(QStringLiteral("tag"));
    box->setFill(colmera::withOpacity(color, tint));
    box->setRadius(8);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(8, 3, 8, 3);
    auto* t = opsText(s, size, QFont::Bold, color, box);
    t->setObjectName(QStringLiteral("tagText"));
    h->addWidget(t);
    // Maximum width stops a row from stretching the tag beyond its text and margins.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return box;
}

void opsClearLayout(QLayout* layout)
{
    if (!layout)
        return;
    // takeAt(0) hands over one item at a time until it returns null. Widgets go through
    // deleteLater because the caller may be running inside a click of one of them.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        else if (QLayout* inner = item->layout())
            opsClearLayout(inner);
        // Deleting a widget's item leaves the widget alone, while for a nested layout the item is
        // the layout itself, emptied just above.
        delete item;
    }
}

QScrollArea* opsCardList(QWidget* owner, const QList<QWidget*>& cards, const QMargins& margins, int spacing)
{
    auto* page = new QWidget;
    auto* list = new QVBoxLayout(page);
    list->setContentsMargins(margins);
    list->setSpacing(spacing);
    for (QWidget* card : cards)
        list->addWidget(card);
    list->addStretch();
    auto* scroll = new QScrollArea(owner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page is handed over once its layout is filled; the scroll area then owns it, and with it
    // the cards.
    scroll->setWidget(page);
    return scroll;
}

QTimer* opsPollTimer(QObject* owner, const QString& name, int msecs, std::function<void()> tick)
{
    auto* timer = new QTimer(owner);
    timer->setObjectName(name);
    timer->setInterval(msecs);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(tick));
    // The first tick comes after msecs, not at once, so callers do their own first load.
    timer->start();
    return timer;
}

QCoro::Task<QMap<qint64, QString>> opsNewWaiterNames(Rows orders, QMap<qint64, QString> known)
{
    const QList<qint64> codes = posUnknownWaiterCodes(orders, known);
    if (codes.isEmpty())
        co_return QMap<qint64, QString>();
    try {
        co_return co_await fetchPosWaiterNames(codes);
    } catch (...) {
        co_return QMap<qint64, QString>();
    }
}

} // namespace app
