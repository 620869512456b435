#pragma once

// The administrator's hub: whether point-of-sale data is arriving, how long the admin
// queues are, how many devices, staff and branches the tenant has, the last week's
// audit activity and its newest entries, and a tile for every admin screen. It only
// reads.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

// Calendar days from the newest sales date to the local date of `nowLocal`; 999
// without a date, 0 for today or a later date.
int adminPosStaleDays(const std::optional<QDate>& newest, const QDateTime& nowLocal);
// "—" without a date, "Today", "1d ago", "<n>d ago".
QString adminPosLabel(const std::optional<QDate>& newest, int staleDays);
// Green up to one day, amber at two, red from three.
QColor adminPosColor(int staleDays);
// An audit action for a row: "_" as spaces, first character upper-cased; "—" when empty.
QString adminAuditAction(const QString& action);
// The dot of an audit category: security red, settings blue, anything else green.
QColor adminAuditDot(const QString& category);
// The lower bound of the seven-day audit count: `nowUtc` minus 604,800 s, as ISO-8601
// text in UTC with its zone ("…Z"), so the backend reads the same instant whatever the
// device's zone.
QString adminSevenDaysAgo(const QDateTime& nowUtc);
// The colour of a severity word: HIGH red, MEDIUM amber, anything else blue.
QColor adminSeverityColor(const QString& severity);

struct AdminCounts {
    qint64 pendingEdits = 0;
    qint64 migrationLeads = 0;
    qint64 pendingProducts = 0;
    qint64 activeDevices = 0;
    qint64 auditWeek = 0;
    qint64 activeStaff = 0;
    qint64 branches = 0;
};

struct AdminAttention {
    QString severity;
    QString title;
    QString detail;
    QString action;
    QString screen; // registered class name it opens
};
// The needs-attention cards in their order; empty means all clear.
QList<AdminAttention> adminAttentionCards(
    const AdminCounts& c, int staleDays, const QString& posLabel, bool apexPos);

// The POS label and an attention title as shown in the display language.
QString adminPosLabelShown(const QString& label);
QString adminAttentionShown(const AdminAttention& a);

// --- the screen

class AdminCommandCenterScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdminCommandCenterScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const AdminCounts& counts() const { return _counts; }
    const std::optional<QDate>& newestSales() const { return _newestSales; }
    const Rows& recentAudit() const { return _recentAudit; }
    int _posStaleDays() const;
    QString _posLabel() const;

    QCoro::Task<> _load();
    QCoro::Task<LoadOutcome> _startLoad();
    void _go(const QString& className);

signals:
    void loaded();

private:
    void rebuildBody();
    QWidget* _systemHealth();
    QWidget* _needsAttention();
    QWidget* _recentActivitySection();
    QWidget* _modulesByPriority();
    QWidget* _attentionCard(const AdminAttention& a);
    QWidget* _auditRow(const Json& row);

    bool _loading = true;
    AdminCounts _counts;
    std::optional<QDate> _newestSales;
    Rows _recentAudit;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
