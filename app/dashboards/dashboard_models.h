#pragma once

// The records a role dashboard is described by: its profile (title, accent, figures,
// attention counters, quick actions, open button) and the breakdown a figure tile opens.
// Plain values, built once and never changed.

#include "platform/ui/glyphs.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

class QWidget;

namespace app {

// The branch a figure is read for; none (or empty) for all branches.
using BranchScope = std::optional<QString>;

struct DashRow {
    QString label;
    QString value; // empty when the row has no figure
    std::optional<QString> sub;
};

struct DashGroup {
    QString title;
    std::optional<QString> count;
    QList<DashRow> rows;
};

struct DashBreakdown {
    std::optional<QString> total;
    QList<DashGroup> groups;
    std::optional<QString> note;

    // True when no group has a row.
    bool empty() const;
};

// What every breakdown loader gives when anything fails.
DashBreakdown failedBreakdown();
inline QString failedBreakdownNote()
{
    return QStringLiteral("Could not load the breakdown. Pull to refresh and try again.");
}

// A figure loader: the display text of the figure for a branch. It fails (throws) when
// the figure could not be read; the screen then shows "—" and names it in its status
// banner.
using DashValueLoader = std::function<QCoro::Task<QString>(BranchScope)>;
// A counter: the number of records for a branch; fails like a figure loader.
using DashCounter = std::function<QCoro::Task<qint64>(BranchScope)>;
// A breakdown loader: never fails (failedBreakdown() instead).
using DashBreakdownLoader = std::function<QCoro::Task<DashBreakdown>(BranchScope)>;
// Opens a screen: a new screen, or nullptr while it is not available.
using DashScreenBuilder = std::function<QWidget*()>;

struct DashKpi {
    QString label; // English; unique within a profile's figures
    platform::ui::Glyph icon;
    QString moduleKey;
    DashValueLoader loader;
    DashBreakdownLoader breakdown; // empty: the tile does not open
};

struct DashAlert {
    QString label; // English; unique within a profile's counters
    platform::ui::Glyph icon;
    QString moduleKey;
    DashCounter counter;
    QString screen; // class name of the screen a tap opens
    DashScreenBuilder builder;
};

struct DashAction {
    QString label;
    platform::ui::Glyph icon;
    QString moduleKey;
    QString screen;
    DashScreenBuilder builder;
};

struct DashboardProfile {
    QString id;
    QString title;
    platform::ui::Glyph icon;
    QColor accent;
    QList<DashKpi> kpis;
    QList<DashAlert> alerts;
    QList<DashAction> actions;
    std::optional<QString> ctaLabel;
    QString ctaScreen;
    DashScreenBuilder ctaBuilder; // empty: no open button
};

} // namespace app
