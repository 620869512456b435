#pragma once

// One read-only page over the whole network for an executive: the AI briefing, today's
// priorities, business health, branch health scores, alerts grouped by category,
// opportunities, trends and recommended decisions.

#include "app/data/finance_reads.h"
#include "app/screens/more/executive_summary_model.h"
#include "app/widgets/data_status.h"

#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QWidget>

#include <optional>
#include <qcorotask.h>

class QVBoxLayout;

namespace platform::backend {
class QueryBuilder;
}

namespace app {

class ExecutiveSummaryScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExecutiveSummaryScreen(QWidget* parent = nullptr);

    QCoro::Task<> _load();
    QCoro::Task<> _loadAiBriefing();

    bool loading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }
    const ExecFigures& figures() const { return _f; }
    const DataStatus& status() const { return _status; }
    const std::optional<QString>& aiNarrative() const { return _aiNarrative; }
    const std::optional<QStringList>& aiRecommendations() const { return _aiRecs; }
    bool briefingInFlight() const { return _briefingInFlight; }
    // The body last sent to the briefing function (for checks).
    const Json& lastBriefingBody() const { return _lastBody; }
    // Applies a briefing answer as an accepted one would be (the function's data).
    bool applyBriefingAnswer(const Json& data);
    void toggleCategory(const QString& category);
    const QSet<QString>& expanded() const { return _expanded; }

signals:
    void loaded();
    void briefingDone();

private:
    // The rows of a read, or none with the failure noted under `label`; `paged` reads a
    // table that may pass the backend's 1,000-row cap page by page, up to `atMost` rows:
    // by id, or in `pageOrder` when one is given (it must be total).
    QCoro::Task<Rows> _safe(QString label, platform::backend::QueryBuilder query, quint64 generation,
        bool paged = false, QList<FinanceOrderTerm> pageOrder = {}, int atMost = kAllRows);
    void rebuild();
    QWidget* _ceoBriefing();
    QWidget* _todaysPriorities();
    QWidget* _businessHealth();
    QWidget* _networkPerformance();
    QWidget* _criticalAlertsGrouped();
    QWidget* _opportunities();
    QWidget* _businessTrends();
    QWidget* _recommendations();

    bool _loading = true;
    std::optional<QString> _error;
    DataStatus _status;
    ExecFigures _f;
    QSet<QString> _expanded;
    std::optional<QString> _aiNarrative;
    std::optional<QStringList> _aiRecs;
    bool _briefingInFlight = false;
    Json _lastBody = Json::object();
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QPointer<QScrollArea> _scroll;
};

} // namespace app
