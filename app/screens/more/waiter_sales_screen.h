#pragma once

// One business day of sales per waiter and branch: a column per branch, its waiters
// ranked by revenue, food only by default; a waiter opens the item lines behind the
// figure.

#include "app/utils/json.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

struct WaiterEntry {
    QString code; // "—" for lines without one
    double revenue = 0;
    double qty = 0;
    Rows lines;
};
struct WaiterBranch {
    QString name; // "—" for lines without one
    double total = 0;
    QList<WaiterEntry> waiters; // highest revenue first
};

// The item codes that count as food: every category row but the four drink groups.
QSet<QString> waiterFoodCodes(const Rows& categories);
// Waiter code → employee name; the employee read last wins a shared code.
QHash<QString, QString> waiterNames(const Rows& employees);
// The lines that count: positive revenue, and food only when asked and known.
Rows waiterFiltered(const Rows& lines, bool foodOnly, const QSet<QString>& foodCodes);
QList<WaiterBranch> waiterByBranch(const Rows& counted);
// 5/3/2025 for 5 March 2025.
QString waiterDateLabel(const QDate& d);

class WaiterSalesScreen : public QWidget {
    Q_OBJECT
public:
    explicit WaiterSalesScreen(QWidget* parent = nullptr);
    QCoro::Task<> _open();
    QCoro::Task<> _load();

    QDate date() const { return _date; }
    bool foodOnly() const { return _foodOnly; }
    bool loading() const { return _loading; }
    const Rows& lines() const { return _lines; }
    const QSet<QString>& foodCodes() const { return _foodCodes; }
    const QHash<QString, QString>& names() const { return _names; }
    void setFoodOnly(bool on);
    // A picked date: reloads only when it differs from the chosen one.
    bool setDate(const QDate& d);
    QString _display(const QString& code) const;
    void _openDetail(const WaiterEntry& waiter);

signals:
    void loaded();

private:
    void rebuild();

    QDate _date;
    bool _foodOnly = true;
    bool _loading = true;
    Rows _lines;
    QSet<QString> _foodCodes;
    QHash<QString, QString> _names;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
