#pragma once

// The bottom bar's configurable slot and the "+" button's quick actions: the fixed
// option lists and the rules that choose the slot and rank the actions. Screens are
// named by their registered class names and built through the screen registry.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace app {

// One option of the configurable bar item.
struct NavSlot {
    QString id; // stored in the preference "nav_s3"
    QString label; // English; translated in the bar, shown as stored in the picker
    QString icon;
    QString screen; // registered class name

    QWidget* builder() const;
    bool available() const;
};

// The ten slot options, in the picker's order; the first ("ai") is the fallback.
const QList<NavSlot>& allNavOptions();
// The option with the id, else the first option.
const NavSlot& navSlotById(const QString& id);

// The id the slot shows: the stored pick once the user picked on this device;
// otherwise the dashboard profile id when it is "hr", "finance" or "operations" (each
// also an option id), else the stored id (which is "ai" until a pick).
QString effectiveSlotId(
    bool slotPicked, const QString& storedSlotId, const std::optional<QString>& profileId);

// Preference keys of the slot, kept on the device across sign-outs.
inline QString navSlotKey()
{
    return QStringLiteral("nav_s3");
}
inline QString navSlotSetKey()
{
    return QStringLiteral("nav_s3_set");
}

// One quick action of the "+" button.
struct QuickAction {
    QString id; // the screen-usage key its screen records when it opens
    QString label;
    QString icon;
    QString screen;

    QWidget* builder() const;
    bool available() const;
};

// The six actions in their fixed order (the ranking's fallback order).
const QList<QuickAction>& allQuickActions();

// The five actions to show: those named by the usage keys first (most used first, keys
// naming no action skipped), then the rest in the fixed order.
QList<QuickAction> rankActions(const QStringList& usageKeysMostUsedFirst);

// The bar's distance from the bottom edge for a bottom safe-area inset.
int barBottomOffset(int bottomInset);

} // namespace app
