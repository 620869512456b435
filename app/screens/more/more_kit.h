#pragma once

// Small parts and looks the screens of this folder share (account, settings, moderation,
// setup and the executive pages).

#include "app/theme/palette.h"
#include "app/widgets/flat_looks.h"
#include "app/theme/text_style.h"
#include "platform/ui/text_block.h"

#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace app {

// A wrapping plain-text block in the given size, weight and colour.
inline platform::ui::TextBlock* moreWrappedText(
    const QString& text, qreal size, int weight, const QColor& color, QWidget* parent)
{
    auto* t = styledText(text, TextStyle::of(size, weight, color), parent);
    t->setWrap(true);
    return t;
}

// Takes the screen's body out of `col` at once: hidden and unparented now (so no lookup
// finds it again), deleted later; `body` is null after.
inline void moreDetachBody(QVBoxLayout* col, QWidget*& body)
{
    if (!body)
        return;
    col->removeWidget(body);
    body->hide();
    body->setParent(nullptr);
    body->deleteLater();
    body = nullptr;
}

// Runs the screen's `rebuild` once the signal being handled is done, unless the screen
// is gone by then.
template <class Screen> void moreRebuildSoon(Screen* screen, void (Screen::*rebuild)())
{
    QPointer<Screen> self(screen);
    QMetaObject::invokeMethod(
        screen,
        [self, rebuild] {
            if (self)
                (self.data()->*rebuild)();
        },
        Qt::QueuedConnection);
}

// A thin progress track: the bar's ground in `track` and its filled part in `fill`, both
// rounded by `radius` pixels, no frame.
inline void moreTrackLook(QProgressBar* bar, const QColor& track, const QColor& fill, int radius)
{
    paintProgressBar(bar, track, fill, radius);
}

// A card drawn on the surface with the theme's outline, its corners rounded by `radius`;
// the look is tied to the widget's object name, so it does not reach the card's children.
inline void moreOutlinedCard(QWidget* card, int radius)
{
    card->setAttribute(Qt::WA_StyledBackground);
    paintBox(card, colmera::scheme().surface, colmera::scheme().line, radius);
}

// The band of filters under a page's top bar, on the surface colour.
inline QWidget* moreControlBand(QWidget* parent)
{
    auto* band = new QWidget(parent);
    band->setObjectName(QStringLiteral("controlBand"));
    band->setAttribute(Qt::WA_StyledBackground);
    paintBox(band, colmera::scheme().surface, {}, 0);
    return band;
}

} // namespace app
