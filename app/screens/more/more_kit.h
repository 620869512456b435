#pragma once

// Small parts the account, settings and moderation screens share.

#include "app/theme/text_style.h"
#include "platform/ui/text_block.h"

#include <QColor>
#include <QMetaObject>
#include <QPointer>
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

} // namespace app
