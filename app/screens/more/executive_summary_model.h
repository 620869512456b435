#pragma once

// The executive summary's figures and judgements, computed from the rows it reads:
// revenue against the same weekday last week, month and last-month measures, branch
// rankings and health scores, stock risk, alert classes, guest ratings, priorities,
// recommendations, health tiles, trend cards, opportunities and the briefing sent to
// the AI. Everything here is arithmetic on plain values, so tests reach it directly.

#include "app/utils/json.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

struct ExecBranch {
    QString id;
    QString name;
    double thisWeek = 0;
    double prevWeek = 0;
    double growth = 0;
};

struct ExecBranchRating {
    QString branchId;
    double rating = 0;
};

struct ExecBranchHealth {
    QString branchId;
    QString name;
    double revenue7d = 0;
    double growth = 0;
    double rating = 0;
    int score = 0;
};

struct ExecTrend {
    double pct = 0;
    QColor color;
    QString arrow;
};

// What the summary reads, as rows; the branch list in the cache's order.
struct ExecInputs {
    Rows recentSales;
    Rows monthSales;
    Rows branches; // id, name
    Rows inventory;
    Rows waste;
    Rows alerts;
    qint64 pendingLeave = 0;
    qint64 draftPo = 0;
    qint64 pendingClaims = 0;
    Rows foodCost;
    Rows payroll;
    Rows invoices;
    Rows ratings;
};

struct ExecFigures {
    double yRev = 0, yCov = 0, wRev = 0, wCov = 0;
    double monthRev = 0, monthCash = 0, monthCard = 0;
    double foodPct = 0, labourPct = 0, primePct = 0, grossProfit = 0;
    QString lastMonth; // "yyyy-MM"
    double supplierSpend = 0;
    QList<ExecBranch> branches; // by this-week revenue, highest first
    QList<double> series; // 14 days, oldest first, today last
    Rows alerts;
    int outOfStock = 0, lowStock = 0, toReorder = 0;
    double wasteToday = 0;
    qint64 pendingLeave = 0, draftPo = 0, pendingClaims = 0;
    double ratingNow = 0, ratingWeekAgo = 0;
    qint64 totalReviews = 0;
    QList<ExecBranchRating> branchRatings;
};

// The summary's rule for numeric columns other than amounts: absent is 0, a number as
// is, anything else throws (the load fails).
double execN(const Json& row, std::string_view column);

// The first day of the month before the one `monthStart` opens, and its last day.
QDate execPrevMonthStart(const QDate& monthStart);

// Every figure from the rows of one load; `today` is the business date.
ExecFigures execCompute(const ExecInputs& in, const QDate& today);

ExecTrend execTrend(double current, double previous, bool upGood = true);
int execSeverity(const QString& type);
QString execAlertCategory(const QString& type);
int execCriticalAlertCount(const Rows& alerts);
std::optional<ExecBranch> execTopBranch(const QList<ExecBranch>& branches);
std::optional<ExecBranch> execWorstBranch(const QList<ExecBranch>& branches);
QList<ExecBranchHealth> execBranchHealth(
    const QList<ExecBranch>& branches, const QList<ExecBranchRating>& ratings);
QColor execLevelColor(int level);
QColor execScoreColor(int score);

// The briefing request body: "date" and "metrics" (keys in the fixed order).
Json execBriefingBody(const ExecFigures& f, bool salesOk, const QString& yesterday);
// The briefing composed on the device.
QString execBriefingText(const ExecFigures& f);
// "Good morning." / "Good afternoon." / "Good evening." by local hour (withDot) or
// without the full stop for the top bar.
QString execGreeting(int hour, bool withDot);

struct ExecPriority {
    QString level; // HIGH, MEDIUM, LOW
    QString title;
    QString subtitle;
    QString actionLabel;
    QString screen; // the class opened, empty for none
    Json args = Json::object();
};
QList<ExecPriority> execPriorities(const ExecFigures& f);
QColor execPriorityColor(const QString& level);
QStringList execRecList(const ExecFigures& f);

// The alert groups in their shown order, each with its alerts and its worst level.
struct ExecAlertGroup {
    QString category;
    Rows alerts;
    int level = 2;
};
QList<ExecAlertGroup> execAlertGroups(const Rows& alerts);

struct ExecHealthMetric {
    QString label, value, status, caption;
    QColor color;
};
QList<ExecHealthMetric> execHealthTiles(const ExecFigures& f, bool salesOk);
QString execGuestObsShort(double now, double weekAgo);

struct ExecTrendCard {
    QString label, value;
    ExecTrend trend;
    QString reading;
};
QList<ExecTrendCard> execTrendCards(const ExecFigures& f);
// The 14-day strip: one height per value, 2..38 points.
QList<double> execLightBarHeights(const QList<double>& series);

struct ExecOpp {
    QString title, value, detail, icon;
    QColor color;
};
QList<ExecOpp> execOpportunities(const ExecFigures& f);

} // namespace app
