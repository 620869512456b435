#pragma once

// The home of the Operations workspace: today's business health across every branch,
// what needs attention, a status card per branch, the live activity feed and the
// workspace's modules, on one scrolling page. It covers the whole company; the branch
// selected in the application plays no part.

#include "app/domain/home/activity_rules.h"
#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

struct ModuleAccess;
struct WorkspaceSection;
struct ModuleEntry;

// --- the command centre's rules, callable without a widget

// What the nine reads of one load give.
struct CcSources {
    Rows branches, sales, attendance, employees, events24, feed, waste, maintenance, foodCost;
};

// The figures of one load.
struct CcFigures {
    double revenueToday = 0;
    int branchesOpen = 0;
    int branchesTotal = 0;
    int activeStaff = 0;
    double labourPct = 0;
    double foodCostPct = 0;
    double wasteToday = 0;
    int openMaint = 0;
    QMap<QString, int> sevCounts { { QStringLiteral("critical"), 0 }, { QStringLiteral("warning"), 0 },
        { QStringLiteral("info"), 0 } };
    Rows attention;
    Rows feed;
    Rows branches;
    QHash<QString, double> revByBranch;
    QHash<QString, int> presentByBranch;
    QHash<QString, int> headcountByBranch;
    QHash<QString, int> alertsByBranch;
};

// Works the figures out of the reads. Throws std::invalid_argument when a `cost`,
// `cogs`, `costed_revenue` or `salary` holds text (the load fails as for a failed read).
// `previous` gives the severity words already counted (each set back to 0).
CcFigures ccCompute(const CcSources& s, const QMap<QString, int>& previous = {});
// The event's severity, "info" when missing.
QString ccSeverity(const Json& event);
// "critical" 0, "warning" 1, anything else 2.
int ccSevRank(const QString& severity);
// Most severe first, then newest first by happened_at text (a missing time last).
Rows ccSortAttention(Rows events);
// The attention list narrowed to a severity; all of it without a filter.
Rows ccFilterAttention(const Rows& attention, const std::optional<QString>& severity);
// The short money text: "EGP 1.2M", "EGP 12k", "EGP 950" (the currency word of the
// interface language).
QString ccEgpShort(double value);
// A percentage with no decimals and "%" when above 0, else "—".
QString ccPct(double value);
// The screen an attention card's "Open" leads to, by exact module.
QString ccRouteForModule(const QString& module);
// The event's time "HH:mm" in the device's zone; empty when it does not parse.
QString ccEventTime(const Json& event);
// Severity colour: critical red, warning amber, anything else blue.
QColor ccSevColor(const QString& severity);
// The Operations workspace's sections holding only the entries the user may open.
QList<WorkspaceSection> ccModulesByPriority(const ModuleAccess& access);
// The attention card's title: the title, else the description, else "Alert" (translated).
QString ccAttentionTitle(const Json& event);
// The attention card's meta line: branch and time, joined by "  ·  ".
QString ccAttentionMeta(const Json& event);

class OperationsCommandCenterScreen : public QWidget {
    Q_OBJECT
public:
    explicit OperationsCommandCenterScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const CcFigures& figures() const { return _f; }
    const std::optional<QString>& sevFilter() const { return _sevFilter; }
    void setSevFilter(const std::optional<QString>& severity);
    // Selects the severity, or clears it when it already is selected.
    void toggleSevFilter(const QString& severity);

    QCoro::Task<> _load();
    QCoro::Task<LoadOutcome> _startLoad();
    // Pushes the screen on the navigator; a null screen shows "Not available yet".
    void _go(QWidget* screen);

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _sectionHeader(
        const QString& title, QWidget* trailing = nullptr, std::function<void()> onTapAll = {});
    QWidget* _businessHealth();
    QWidget* _health(const QString& label, const QString& value, const QString& icon, const QColor& accent,
        std::function<void()> onTap, const QString& name);
    QWidget* _branchStatus();
    QWidget* _branchCard(const Json& branch);
    QWidget* _needsAttention(const Rows& list);
    QWidget* _severityChips();
    QWidget* _attentionCard(const Json& event);
    QWidget* _liveFeed();
    QWidget* _feedRow(const Json& event, bool first);
    QWidget* _groupRow(const ActivityGroup& group, bool first);
    QWidget* _modulesList();
    QWidget* _moduleTile(const ModuleEntry& entry);

    bool _loading = true;
    ScreenLoad _loads;
    CcFigures _f;
    std::optional<QString> _sevFilter;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
