#pragma once

// Cash flow: the group's sales revenue of the last eight business dates (today's and
// the seven before it), one total for the window and one collapsible card per date
// with each branch's revenue and covers.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// The first and last business dates of the window for a business date: seven calendar
// days before it, and the date itself.
QPair<QString, QString> cashFlowWindow(const QDate& businessDay);
// Gross revenue of a sales row: `amount` + `discount_amount`.
double cashFlowRevenue(const Json& row);
// The rows grouped by `date`, latest first; each day's rows by revenue, largest first.
QList<QPair<QString, Rows>> cashFlowDays(const Rows& rows);
double cashFlowTotal(const Rows& rows);
qint64 cashFlowCovers(const Rows& rows);
// "#,##0" in English whatever the language.
QString cashFlowMoney(double value);

class CashFlowScreen : public QWidget {
    Q_OBJECT
public:
    explicit CashFlowScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }

    QCoro::Task<LoadOutcome> _load();

signals:
    void loaded();

private:
    void _rebuild();
    QWidget* _dayCard(const QString& day, const Rows& rows, QWidget* parent);

    bool _loading = true;
    Rows _rows;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
