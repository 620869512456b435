#pragma once

// The rules of the home screen's lower panels, callable without widgets: the staff
// panel's lines, the health panel's state, the "Today" rows, the approvals sheet's
// rows and the low-review cards' star count, source chip and author line. Texts are
// translated where a function says so; otherwise they come back in English.

#include "app/screens/home/home_panels.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

namespace app {

// The health panel is live when nothing is loading, the "alerts" and "reviews" groups
// loaded and the health rows hold at least one branch.
bool homeHealthLive(const HomeView& view);
// The summary under the bar (translated band words): "2 healthy · 1 critical", or "—"
// when the panel is not live.
QString homeHealthSummaryText(const HealthSummary& summary, bool live);

// One segment of the band bar: its band and where it lies along a bar of a given
// width (from the start edge). Bands with no branch get no segment; segments share the
// width by their counts, 2 px apart.
struct BandSegment {
    int band = 0;
    qreal start = 0;
    qreal length = 0;
};
QList<BandSegment> healthBarSegments(const std::array<int, 4>& counts, qreal width);

// The staff panel's figure and its two lines (translated).
struct StaffLines {
    bool onShiftMode = false;
    QString figure;
    QString label;
    QString caption;
};
StaffLines homeStaffLines(const HomeView& view);

// What a row of the "Today" panel opens.
enum class HomeTodayAction { leave, alerts, approvals, lowReviews, activity };

// One row of the "Today" panel; the label is in English (the event title as given).
struct HomeTodayRow {
    QString icon;
    QString label;
    QString value;
    QColor valueColor;
    HomeTodayAction action;
};
// "People today" for the HR role, else "Today" (English).
QString homeTodayHeader(const QString& roleKey);
// The three rows for the role, their values at `now`.
QList<HomeTodayRow> homeTodayRows(const HomeView& view, const QDateTime& now);

// One row of the approvals sheet: icon, colour, English label, the count text
// ("—" when approvals failed), whether the pill is neutral (count below 1) and the
// class name of the screen it opens.
struct HomeApprovalRow {
    QString icon;
    QColor color;
    QString label;
    QString count;
    bool neutral = false;
    QString screen;
};
QList<HomeApprovalRow> homeApprovalRows(const HomeView& view);
// "Pending approvals · 3", or "· —" when approvals failed; shown in English.
QString homeApprovalsTitle(const HomeView& view);

// A low review's filled stars: its rating truncated and held to 0..5.
int reviewFilledStars(const Json& review);
// The source chip: "TripAdvisor" in its green for source "tripadvisor", else "Google"
// in muted grey.
struct ReviewSourceChip {
    QString text;
    QColor color;
};
ReviewSourceChip reviewSourceChip(const Json& review);
// The author (or "Anonymous"), then " · " and the branch name when the embedded branch
// has a non-empty name.
QString reviewAuthorLine(const Json& review);

} // namespace app
