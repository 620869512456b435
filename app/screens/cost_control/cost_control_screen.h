#pragma once

// The kitchen's command centre: recipe costing, food cost against target, the week's
// waste and the open production orders on one scrolling page, what needs attention with
// a link to the screen that fixes it, the recipes with the highest food cost and the
// kitchen workspace's modules. It only reads.

#include "app/utils/json.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- the command centre's rules, callable without a widget

struct CostCcOffender {
    QString name;
    double pct = 0;
    Json category;
};

struct CostCcFigures {
    int recipes = 0;
    int costed = 0;
    int priced = 0;
    int overTarget = 0;
    double avgPct = 0;
    double grossProfit = 0;
    double waste = 0;
    qint64 openProduction = 0;
    QList<CostCcOffender> offenders; // at most six, highest food cost first

    // Recipes without a cost / without a price, clamped to 0..recipes.
    int _uncosted() const;
    int _unpriced() const;
};

// The figures of one load. Numeric columns are read strictly: text fails the load
// (CostReadError). A recipe without a target (missing or 0) is judged against 30 %.
CostCcFigures costCcCompute(const Rows& recipes, const Rows& waste, qint64 openProduction);
// "Food Cost %" tile: the average with one decimal and "%", "—" for 0.
QString costCcAvgText(double avg);
// Red above 30 %, else green.
QColor costCcAvgColor(double avg);
// The short money text ("EGP 1.2M", "EGP 15k", "EGP 950").
QString costCcEgp(double amount);

struct CostCcAttention {
    QString severity; // "HIGH", "MEDIUM", "LOW"
    QString headline;
    QString detail;
    QString action;
    QString screen; // registered class name
};
// The attention cards, in order, each only when its condition holds.
QList<CostCcAttention> costCcAttention(const CostCcFigures& f);
// HIGH red, MEDIUM amber, any other word blue.
QColor costCcSeverityColor(const QString& severity);

class CostControlScreen : public QWidget {
    Q_OBJECT
public:
    explicit CostControlScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const CostCcFigures& figures() const { return _f; }

    QCoro::Task<> _load();
    // Opens a registered screen on a plain page route; the figures are not reloaded on return.
    void _go(const QString& screenClass);

signals:
    // After every load, good or failed.
    void loaded();

private:
    void rebuild();
    void _kitchenHealth(QVBoxLayout* c);
    void _needsAttention(QVBoxLayout* c);
    QWidget* _attentionCard(const CostCcAttention& a);
    void _offendersSection(QVBoxLayout* c);
    void _modulesByPriority(QVBoxLayout* c);

    bool _loading = true;
    // The last load failed: the figures shown are an older load's, or none.
    bool _failed = false;
    CostCcFigures _f;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
