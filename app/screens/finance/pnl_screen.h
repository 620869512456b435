#pragma once

// The profit and loss of one calendar month, for one branch or all branches: the four
// base figures of the backend's summary and what follows from them. Reads only.

#include "app/utils/json.h"
#include "app/utils/money.h"
#include "app/widgets/screen_load.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <qcorotask.h>

class QDate;
class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

struct PnlFigures {
    double revenue = 0;
    double payroll = 0;
    double cogs = 0;
    double opex = 0;
    // Results are exact to the piastre; a margin needs revenue above 0 to the piastre.
    double grossProfit() const { return moneyMinus(revenue, cogs); }
    double netProfit() const { return MoneySum().add(revenue).subtract(cogs).subtract(payroll).subtract(opex).value(); }
    double grossMargin() const { return moneySign(revenue) > 0 ? grossProfit() / revenue : 0; }
    double payrollShare() const { return moneySign(revenue) > 0 ? payroll / revenue : 0; }
    // A loss shows a net margin of 0.
    double netMargin() const
    {
        return moneySign(revenue) > 0 && moneySign(netProfit()) > 0 ? netProfit() / revenue : 0;
    }
};
// The summary's answer: one object whose four fields are numbers, missing or null (0).
// Anything else throws.
PnlFigures pnlFiguresOf(const Json& result);
// Twelve "yyyy-MM" months, newest first, ending at the month of `today`.
QStringList pnlMonths(const QDate& today);
// A margin bar's text: the fraction times 100 with one decimal and "%".
QString pnlMarginText(double fraction);

class PnlScreen : public QWidget {
    Q_OBJECT
public:
    explicit PnlScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const PnlFigures& figures() const { return _figures; }
    const QString& month() const { return _month; }
    const Rows& branches() const { return _branches; }
    QString subtitle() const;
    QString _branchName(const QString& id) const;

    void setMonth(const QString& month);
    void setBranch(const std::optional<QString>& branchId);
    QCoro::Task<LoadOutcome> _load();

signals:
    void loaded();

private:
    QCoro::Task<> _loadBranches();
    void rebuild();

    QString _month;
    std::optional<QString> _branchId;
    PnlFigures _figures;
    bool _loading = true;
    Rows _branches;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _bar = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
