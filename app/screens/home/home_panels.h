#pragma once

// The panels of the executive home screen below its hero: branch health, staff, the
// "Today" actions with the approvals and low-review sheets, the revenue-control tiles
// and the workspace tiles. Each is drawn afresh from what the home screen holds; none
// of them reads the backend.

#include "app/screens/home/home_rules.h"
#include "app/widgets/data_status.h"

#include <QString>
#include <optional>

class QWidget;

namespace app {

// What the home screen holds when it draws its panels.
struct HomeView {
    HomeFigures figures;
    bool loading = true;
    DataStatus status;
    // The newest activity event (a whole activity_events row), when one is known.
    std::optional<Json> latestEvent;
    bool branchSelected = false;
    QString roleKey;
    bool hideRevenue = false;
};

// "BRANCH HEALTH": average score, headline band, band bar; tapping opens the sheet.
QWidget* homeHealthPanel(const HomeView& view, QWidget* parent = nullptr);
// "STAFF": on shift now / clocked in today; opens the attendance screen.
QWidget* homeStaffPanel(const HomeView& view, QWidget* parent = nullptr);
// "Today" (or "People today" for the HR role) with its three rows.
QWidget* homeActionsPanel(const HomeView& view, QWidget* parent = nullptr);
// "Revenue Control": four tiles opening the revenue-control entry screens.
QWidget* homeRevenueControl(QWidget* parent = nullptr);
// "Workspaces": four workspace tiles and the link to all modules.
QWidget* homeQuickAccess(QWidget* parent = nullptr);

} // namespace app
