#pragma once

// The finance hub: this business month's revenue and service charge, the control flags
// raised by revenue control, cheques falling due, approvals waiting, the revenue of the
// last seven business days and every finance module the user may open. Read only.

#include "app/utils/json.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- the hub's rules, callable without a widget

// The compact money text of the hub (fmtEgpCompact).
QString financeFmt(double value);

// The dates of one load, taken from the business clock.
struct FinanceDates {
    QDate businessDay; // cairoBusinessToday
    QString today; // "yyyy-MM-dd"
    QString monthStart; // "yyyy-MM-01"
    QString windowStart; // the earlier of the month start and thirteen days back
    QString chequeHorizon; // thirty days on
};
FinanceDates financeDatesFor(const QDate& businessDay);

// Fourteen daily revenue buckets, index 0 thirteen business days back and index 13 the
// business day itself, counted in calendar dates (a row dated the business day always
// falls in the last bucket). Rows without a readable date, or outside the window, go
// nowhere.
std::array<double, 14> financeDayBuckets(const Rows& sales, const QDate& businessDay);

struct FinanceFigures {
    double revenueMtd = 0;
    double serviceMtd = 0;
    double monthTarget = 0;
    QList<double> week { 0, 0, 0, 0, 0, 0, 0 };
    QStringList weekLabels { QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
        QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun") };
    double thisWeek = 0;
    double lastWeek = 0;
    int settlementVariances = 0;
    int unsignedComps = 0;
    int unsignedVoids = 0;
    int fraudFlags = 0;
    int chequesDue = 0;
    int pendingPetty = 0;
    int pendingClaims = 0;
    double chequesDueAmount = 0;
    double pendingApprovalsAmount = 0;

    int controlFlags() const { return settlementVariances + unsignedComps + unsignedVoids + fraudFlags; }
    int approvals() const { return pendingPetty + pendingClaims; }
};

FinanceFigures financeFiguresOf(const Rows& sales, const Rows& targets, const Rows& cheques,
    const Rows& pettyCash, const Rows& claims, const Rows& alerts, const FinanceDates& dates);

// One card of Needs Attention.
struct FinanceAttention {
    QString severity; // "HIGH", "MEDIUM", "LOW"
    QString title;
    QString subtitle;
    QString action;
    QString screen; // registered class name it opens
};
QList<FinanceAttention> financeAttentionOf(const FinanceFigures& f);

// --- the screen

class FinanceScreen : public QWidget {
    Q_OBJECT
public:
    explicit FinanceScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const FinanceFigures& figures() const { return _figures; }
    QCoro::Task<> _load();

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _financeHealth(QWidget* parent);
    QWidget* _needsAttention(QWidget* parent);
    QWidget* _revenueSection(QWidget* parent);
    QWidget* _modulesByPriority(QWidget* parent);
    void _go(const QString& screen);

    bool _loading = true;
    // The failure of the last load; the figures are not shown then (zeros would pass
    // for the group's).
    QString _failure;
    FinanceFigures _figures;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
