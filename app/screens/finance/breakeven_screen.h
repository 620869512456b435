#pragma once

// The revenue this business month needs to cover its fixed costs at the tenant's
// variable-cost percentage, and how far this month's revenue stands from it. Reads only.

#include "app/widgets/screen_load.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

inline constexpr double kBreakevenDefaultVariablePct = 35;

struct BreakevenFigures {
    double contributionRatio = 0; // (100 - variable %) / 100
    double point = 0; // fixed costs / contribution ratio, 0 when the ratio is 0 or less
    double difference = 0; // revenue - point
    double progress = 0; // revenue / point in 0..1, 0 when there is no point
};
BreakevenFigures breakevenFigures(double revenue, double fixedCosts, double variablePct);
// "EGP 50,000 below breakeven" or "EGP 0 above breakeven ✓".
QString breakevenStatusLine(double difference);
// The month's first and last day, "yyyy-MM-dd", of a business month "yyyy-MM".
std::pair<QString, QString> breakevenMonthRange(const QString& month);

class BreakevenScreen : public QWidget {
    Q_OBJECT
public:
    explicit BreakevenScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    double revenue() const { return _revenue; }
    double fixedCosts() const { return _fixedCosts; }
    double variablePct() const { return _variablePct; }

    QCoro::Task<LoadOutcome> _load();

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _row(const QString& label, const QString& value, const QColor& color, QWidget* parent);

    double _revenue = 0;
    double _fixedCosts = 0;
    double _variablePct = kBreakevenDefaultVariablePct;
    bool _loading = true;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
