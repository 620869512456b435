#pragma once

// The panels of the executive home screen below its hero: branch health, staff, the
// "Today" actions with the approvals and low-review sheets, the revenue-control tiles
// and the workspace tiles. Each is drawn afresh from what the home screen holds; none
// of them reads the backend.

#include "app/domain/home/home_rules.h"
#include "app/widgets/data_status.h"

#include <QColor>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>

class QWidget;

namespace platform::ui {
class BottomSheet;
}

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

// The sheets the panels open, over the window of `from`; each deletes itself on close.
// Screens they open are pushed onto the navigator page that holds `from`.
platform::ui::BottomSheet* showBranchHealth(QWidget* from, const Rows& rows);
platform::ui::BottomSheet* showApprovals(QWidget* from, const HomeView& view);
platform::ui::BottomSheet* showLowReviews(QWidget* from, const HomeView& view);
// The latest-event row's destination: the event's sheet, or the activity centre
// without an event.
void openLatestEvent(QWidget* from, const std::optional<Json>& event);

// The distribution bar of the four health bands, 4 px high.
QWidget* homeBandBar(const std::array<int, 4>& counts, QWidget* parent = nullptr);

// A tile of the home grids: icon (line-icon name), colour, translated label, action.
struct HomeTile {
    QString icon;
    QColor color;
    QString label;
    std::function<void()> onTap;
};
// The tiles in one line of four (the grids hold four tiles, which give four columns at
// any width), 8 px apart, each at least 76 px high.
QWidget* homeTileGrid(const QList<HomeTile>& tiles, QWidget* parent = nullptr);

} // namespace app
