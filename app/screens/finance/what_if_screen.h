#pragma once

// Tries changes of sales volume, menu prices, food cost and labour cost against this
// business month's baseline and shows the projected month and its gross-profit change.
// Nothing is written; the sliders live only in the screen.

#include "app/widgets/data_status.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

inline constexpr double kWhatIfFoodAssumed = 32;
inline constexpr double kWhatIfLabourAssumed = 25;

struct WhatIfAdjustments {
    int volume = 0; // V, percent
    int price = 0; // P, percent
    int food = 0; // dF, percentage points
    int labour = 0; // dL, percentage points
};

struct WhatIfFigures {
    double projRevenue = 0;
    double projFoodCost = 0;
    double projLabourCost = 0;
    double projGrossProfit = 0;
    double baseGrossProfit = 0;
    double profitImpact = 0;
};
// R, F and L as stored (food and labour already filled with their assumptions).
WhatIfFigures whatIfFigures(double revenue, double foodPct, double labourPct, const WhatIfAdjustments& a);
// A slider's badge: "+5 %", "-10 %", "+0 %".
QString whatIfBadge(int value);

class WhatIfScreen : public QWidget {
    Q_OBJECT
public:
    explicit WhatIfScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    double revenue() const { return _revenue.value_or(0); }
    double foodPct() const { return _food.value_or(kWhatIfFoodAssumed); }
    double labourPct() const { return _labour.value_or(kWhatIfLabourAssumed); }
    const DataStatus& status() const { return _status; }
    WhatIfAdjustments adjustments() const { return _adjust; }
    // What moving a slider does (tests and the sliders themselves).
    void setAdjustments(const WhatIfAdjustments& a);
    WhatIfFigures figures() const { return whatIfFigures(revenue(), foodPct(), labourPct(), _adjust); }

    QCoro::Task<> _load();

signals:
    void loaded();

private:
    void rebuild();
    void refreshFigures();
    QWidget* _slider(int index, QWidget* parent);

    std::optional<double> _revenue;
    std::optional<double> _food;
    std::optional<double> _labour;
    DataStatus _status;
    WhatIfAdjustments _adjust;
    bool _loading = true;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QWidget* _figuresHost = nullptr;
};

} // namespace app
