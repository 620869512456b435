#pragma once

// The executive home screen's rules, callable without the screen: reading the three
// dashboard answers into the figures, the figure groups that failed, the comparisons
// with yesterday, the exceptions panel's texts, branch health bands, the staff and
// freshness lines and the review and age texts. Words come back in English unless a
// function says it translates.

#include "app/utils/json.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>
#include <array>
#include <optional>

namespace app {

// The start of the business day that `nowUtc` falls in: 03:00 UTC of the date of
// now minus 3 hours.
QDateTime businessDayStartUtc(const QDateTime& nowUtc);
// That moment as ISO-8601 UTC text with milliseconds and "Z".
QString isoUtcMillis(const QDateTime& moment);

// One figure group that failed to load: its key, the label the status banner lists
// and the error for the debug line.
struct HomeFailure {
    QString key;
    QString label;
    QString error;
};

// What the three calls of one load came back with.
struct HomeLoadOutcome {
    // The dashboard answer after its tries; none when both tries failed.
    std::optional<Json> dashboard;
    QString dashboardError;
    // The extras answer; none when the call failed or timed out.
    std::optional<Json> extras;
    QString extrasError;
    // Whether the staff call was made (no branch selected), and its answer.
    bool staffCalled = false;
    std::optional<Json> staff;
    QString staffError;
};

struct HomeFigures {
    double gross = 0;
    double net = 0;
    int coversToday = 0;
    int branchCount = 0;
    int clockedIn = 0;
    int pendingLeave = 0;
    int approvalTotal = 0;
    int pendingPo = 0;
    int pendingMaint = 0;
    int lowReviews48h = 0;
    int fiveStarCount = 0;
    Rows lowReviewRows;
    int unreadAlerts = 0;
    std::optional<int> sevCritical;
    int sevAttention = 0;
    int sevInfo = 0;
    Rows alertRows;
    std::optional<Rows> healthRows;
    std::optional<double> ydayNet;
    std::optional<double> ydaySameTimeNet;
    std::optional<Rows> perfRows;
    QList<QPointF> todayCurve;
    QList<QPointF> ydayCurve;
    std::optional<QDateTime> syncedAt;
    std::optional<int> onShiftNowCount;
    std::optional<int> worked24hCount;
};

// The figures of one load and the groups it failed. A dashboard answer that failed on
// both tries, or that is not a map, fails the six dashboard groups ("sales",
// "reviews", "approvals", "branches", "alerts", "attendance"), whose figures then show
// "—"; extras that failed or are not a map fail "perf"; a failed staff call "shift".
HomeFigures homeFiguresFrom(
    const HomeLoadOutcome& outcome, bool branchSelected, QList<HomeFailure>& failures);

// A percentage-change chip: the percentage and whether it is neutral (no arrow, grey).
struct DeltaChip {
    double percent = 0;
    bool neutral = false;
    bool operator==(const DeltaChip&) const = default;
};
// The hero's comparison with yesterday and its English caption.
struct VsYesterday {
    DeltaChip chip;
    QString caption;
};
std::optional<VsYesterday> homeVsYesterday(
    double net, std::optional<double> ydaySameTime, std::optional<double> ydayNet);
// A branch row's change against yesterday (same time, else the whole day).
std::optional<DeltaChip> homeBranchDelta(const Json& perfRow);
// "vs this time yesterday" when any row has a same-time figure, else
// "vs yesterday's total".
QString homeBranchCompareCaption(const Rows& perfRows);
// The health score of a branch id in the health rows, truncated; none when absent.
std::optional<int> homeHealthOf(const std::optional<Rows>& healthRows, const Json& id);

// "Good morning," before 12, "Good evening," from 17, else "Good afternoon,".
QString homeGreeting(int localHour);

// The freshness line: text (translated words) and dot colour.
struct SyncStatus {
    QString text;
    QColor dot;
};
SyncStatus homeSyncStatus(bool loading, const std::optional<QDateTime>& syncedAt, const QDateTime& now);

// "just now", "N min ago", "N h ago" or "N d ago" (words translated); empty for text
// that is not a moment.
QString homeRelTime(const QString& isoMoment, const QDateTime& now);

// The exceptions panel.
QString homeAlertTitle(const QString& type); // translated where the table holds it
std::optional<double> homeAlertAmount(const QString& type, const QString& message);
QString homeAlertDetail(const QString& message);
QString homeExceptionsSummary(std::optional<int> critical, int attention, int older);

// Branch health: band 0 (85 or more), 1 (70-84), 2 (50-69), 3 (below 50).
int healthBand(int score);
QString healthBandName(int band); // "Healthy", "Good", "Attention", "Critical"
// The band's colour in the health bar: "Good" is the success word at 55 %, a paler
// green beside "Healthy".
QColor healthBandColor(int band);
// The band's colour as text: its word at full strength (a faded word does not read).
QColor healthBandInk(int band);
// A row's score truncated, missing = 0.
int healthScoreOf(const Json& row);
struct HealthSummary {
    std::array<int, 4> counts { 0, 0, 0, 0 };
    std::optional<int> average; // only when live
    std::optional<int> headline; // band of the average, raised to 2 beside a critical branch
};
HealthSummary summarizeHealth(const Rows& rows, bool live);
// "Needs attention" for band 2, else the band's name; "—" without a band.
QString healthHeadlineText(std::optional<int> band);

// A review moment on the fixed UTC+3 clock: "14 Mar, 4:05 PM"; empty when it does not
// parse.
QString homeReviewTime(const QString& isoMoment);

} // namespace app
