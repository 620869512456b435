#pragma once

// The frame the cost-control screens share: a pull or a refresh key reloads the screen
// (only while the screen is still there), how a load starts, and the small looks the
// screens' rows repeat.

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/widgets/flat_looks.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <QtGlobal>

namespace app {

// Adds the refresh action that runs the screen's own `load` member again.
template <class Screen, class Result> void costRefreshAction(Screen* screen, Result (Screen::*load)())
{
    QPointer<Screen> self(screen);
    screen->addAction(new platform::ui::RefreshAction(screen, [self, load] {
        if (self)
            (self.data()->*load)();
    }));
}

// The top bar's refresh button, named "refreshButton", that runs the screen's own `load`
// member again. `parent` may be null: the top bar takes the button.
template <class Screen, class Result>
QToolButton* costRefreshButton(QWidget* parent, Screen* screen, Result (Screen::*load)())
{
    auto* refresh = new QToolButton(parent);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(app::tr(QStringLiteral("Refresh")));
    refresh->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Refresh, colmera::scheme().ink, 18));
    refresh->setFixedSize(36, 36);
    refresh->setAutoRaise(true);
    QPointer<Screen> self(screen);
    QObject::connect(refresh, &QToolButton::clicked, screen, [self, load] {
        if (self)
            (self.data()->*load)();
    });
    return refresh;
}

// The start of a load: a new generation (the answer of an older load is dropped), the
// loading flag on and the screen drawn with it. Returns the new generation.
template <class Screen>
quint64 costBeginLoad(Screen* screen, quint64& generation, bool& loading, void (Screen::*rebuild)())
{
    const quint64 started = ++generation;
    loading = true;
    (screen->*rebuild)();
    return started;
}

// The thin coloured edge at the start of a row, in `tone`.
inline void costEdgeLook(QWidget* edge, const QColor& tone)
{
    paintRoundedFill(edge, cssColor(tone), 2);
}

// A flat button that reads as a link: bold accent words, no frame.
inline void costLinkLook(QWidget* button)
{
    paintLink(button, colmera::accent, QStringLiteral("font-weight:600;"));
}

// A small note under a field or a row, in `tone`.
inline void costNoteLook(QWidget* note, const QColor& tone)
{
    paintInk(note, tone, 11);
}

} // namespace app
