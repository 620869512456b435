#pragma once

// Prepares and records the closing of one calendar month for the whole company: the
// month's figures, open claims and orders, and the eight-step close checklist. The
// checklist lives only while the screen is open; closing writes one period_closings row.

#include "app/utils/json.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

// The checklist items in order; the first three are ticked by a successful load.
const QStringList& monthCloseItems();
// first day, last day ("yyyy-MM-dd") and the next month's first moment in local time
// without a zone ("2025-04-01T00:00:00.000").
struct MonthCloseRange {
    QString first, last, next;
};
MonthCloseRange monthCloseRange(int year, int month);
// "3 open expense claims · 1 open purchase orders", only the parts above 0.
QString monthCloseWarning(int pendingClaims, int openOrders);
// The month after / before, across year ends.
std::pair<int, int> monthCloseStep(int year, int month, int delta);

class MonthCloseScreen : public QWidget {
    Q_OBJECT
public:
    explicit MonthCloseScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    int year() const { return _year; }
    int month() const { return _month; }
    double revenue() const { return _revenue; }
    double approvedExpenses() const { return _approvedExpenses; }
    double purchases() const { return _purchases; }
    double pettyCash() const { return _pettyCash; }
    int pendingClaims() const { return _pendingClaims; }
    int openOrders() const { return _openOrders; }
    // True once the newest load of the month shown has succeeded in full.
    bool figuresCurrent() const { return _loadedFor == std::make_pair(_year, _month); }
    bool checked(const QString& item) const;
    void setChecked(const QString& item, bool on);
    bool _allChecked() const;
    // Every item ticked and the month shown loaded: the period may be closed.
    bool canClose() const { return _allChecked() && figuresCurrent() && !_closing; }
    QString _periodLabel() const;

    void previousMonth();
    void nextMonth();
    QCoro::Task<> _load();
    // The close write itself (after the confirmation).
    QCoro::Task<> _close();

signals:
    void loaded();
    void closeFinished(bool ok);

private:
    void rebuild();
    void _confirmClose();
    void _untickAutomatic();

    int _year = 0;
    int _month = 0;
    bool _loading = true;
    // The failure of the last load, shown above the summary with a retry (a snack bar
    // would lie over the close button and its reason).
    QString _failure;
    double _revenue = 0;
    double _approvedExpenses = 0;
    double _purchases = 0;
    double _pettyCash = 0;
    int _pendingClaims = 0;
    int _openOrders = 0;
    std::vector<std::pair<QString, bool>> _checks;
    std::optional<std::pair<int, int>> _loadedFor;
    bool _closing = false;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
