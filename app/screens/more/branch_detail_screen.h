#pragma once

// One branch's performance, read only: today and this week against the week before, a
// 14-day revenue chart, this month's food cost, the guest rating with the latest
// reviews, open alerts, low-stock items and the staff clocked in today.

#include "app/utils/json.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QPair>
#include <QWidget>

#include <optional>
#include <qcorotask.h>

class QVBoxLayout;

namespace app {

struct BranchDay {
    QString label; // "MM-dd"
    double revenue = 0;
};

struct BranchDetailFigures {
    QList<BranchDay> days; // 14, oldest first
    double today = 0, sameDayLastWeek = 0, thisWeek = 0, priorWeek = 0;
    Rows alerts;
    Rows lowStock;
    int clockedIn = 0;
    std::optional<double> rating;
    qint64 reviewCount = 0;
    Rows reviews;
    std::optional<double> foodCostPct;
};

// The change mark of a figure against its previous value, with its colour.
QPair<QString, QColor> branchDelta(double current, double previous);
// Every measure from the rows read; `today` is the business date.
BranchDetailFigures branchDetailCompute(const Rows& sales, const Rows& alerts, const Rows& inventory,
    const Rows& attendance, const Json& rating, const Rows& reviews, const Rows& foodCost,
    const QDate& today);
// A bar's height in the 14-day chart: revenue ÷ the largest × 78, kept in 2..78.
QList<double> branchBarHeights(const QList<BranchDay>& days);

class BranchDetailScreen : public QWidget {
    Q_OBJECT
public:
    BranchDetailScreen(QString branchId, QString branchName, QWidget* parent = nullptr);
    QCoro::Task<> _load();

    bool loading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }
    const BranchDetailFigures& figures() const { return _f; }
    QString branchId() const { return _branchId; }

signals:
    void loaded();

private:
    void rebuild();

    QString _branchId, _branchName;
    bool _loading = true;
    std::optional<QString> _error;
    BranchDetailFigures _f;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
