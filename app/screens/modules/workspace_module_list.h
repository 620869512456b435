#pragma once

// The "modules by priority" list of the hub screens: a heading per workspace section and,
// under it, one card per module (icon tile, translated title and subtitle, a chevron that
// points to the reading end). Each card is named "module_" + the screen's class and carries
// the class in its "screen" property; a tap hands the entry to `open`.

#include "app/screens/modules/workspaces.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

namespace app {

struct WorkspaceModulesLook {
    QColor tone; // icon colour; the accent when invalid
    int iconSize = 38;
    int sectionGap = 10; // space after each section
};

using OpenModule = std::function<void(const ModuleEntry&)>;

// One module card.
QWidget* workspaceModuleCard(const ModuleEntry& entry, const OpenModule& open,
    const WorkspaceModulesLook& look = {}, QWidget* parent = nullptr);

// The sections with their cards, in the order given (the caller filters what the user may see).
QWidget* workspaceModulesList(const QList<WorkspaceSection>& sections, const OpenModule& open,
    const WorkspaceModulesLook& look = {}, QWidget* parent = nullptr);

} // namespace app
