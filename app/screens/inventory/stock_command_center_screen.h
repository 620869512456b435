#pragma once

// The home of the stock workspace: the whole network's stock at a glance (health tiles,
// what needs attention, the stock status bar, the biggest holdings) and the stock
// modules, on one scrolling page. It covers every branch the backend lets the user
// read; the branch selected in the application plays no part.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- the command centre's rules, callable without a widget

struct StockCcFigures {
    int skuCount = 0;
    double stockValue = 0;
    QList<QPair<QString, double>> topHoldings; // at most 6, largest first
    int tracked = 0;
    int out = 0;
    int low = 0;
    int reorder = 0;
    QStringList outNames; // at most 8, in read order
    QStringList lowNames;
    qint64 pendingTransfers = 0;
    double wasteToday = 0;
    qint64 unreadAlerts = 0;
};

// The figures of one load from its five reads.
StockCcFigures stockCcCompute(const Rows& valuation, const Rows& inventory, qint64 pendingTransfers,
    const Rows& wasteToday, qint64 unreadAlerts);
// 100 without tracked rows, else the share of tracked rows neither out nor low, to the
// nearest whole number (halves away from zero).
int stockCcHealthyPct(const StockCcFigures& f);
// Green from 90, amber from 75, else red.
QColor stockCcHealthyColor(int pct);
// The short money text: "EGP 12.5M", "EGP 48k", "EGP 950" (the currency word of the
// interface language first).
QString stockCcEgp(double amount);

// One card of "Needs Attention".
struct StockCcAttention {
    QString level; // "HIGH", "MEDIUM", "LOW"
    QString title;
    QString subtitle;
    QString action;
    QString screen; // registered class name
};
// The cards, in order, each only when its figure is above 0.
QList<StockCcAttention> stockCcAttention(const StockCcFigures& f);
// HIGH red, MEDIUM amber, anything else blue.
QColor stockCcLevelColor(const QString& level);

class StockCommandCenterScreen : public QWidget {
    Q_OBJECT
public:
    explicit StockCommandCenterScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const StockCcFigures& figures() const { return _f; }
    int _healthyPct() const { return stockCcHealthyPct(_f); }

    QCoro::Task<> _load();
    QCoro::Task<LoadOutcome> _startLoad();
    // Opens a registered screen on top; the figures are not reloaded on return.
    void _go(const QString& screenClass);

signals:
    // After every load, good or failed.
    void loaded();

private:
    void rebuild();
    void _stockHealth(QVBoxLayout* c);
    void _needsAttention(QVBoxLayout* c);
    QWidget* _attentionCard(const StockCcAttention& a);
    void _stockStatus(QVBoxLayout* c);
    void _topHoldingsSection(QVBoxLayout* c);
    void _modulesByPriority(QVBoxLayout* c);

    bool _loading = true;
    StockCcFigures _f;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
