#pragma once

// Treasury: the net position of approved petty cash, open cheques and unpaid invoices,
// five mini figures, the cheques due within 30 days and the overdue invoices. Read only.

#include "app/utils/json.h"
#include "app/utils/money.h"
#include "app/widgets/screen_load.h"

#include <QDate>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

struct TreasuryFigures {
    double cash = 0, chequesIn = 0, chequesOut = 0, receivables = 0;
    Rows due; // cheques due from today to today + 30 days, both included
    Rows overdue; // invoices due before today
    double position() const
    {
        return MoneySum().add(cash).add(chequesIn).add(receivables).subtract(chequesOut).value();
    }
};
// The figures of the three reads for a local calendar date. The window is counted in
// calendar days, so a change of summer time does not move it.
TreasuryFigures treasuryFiguresOf(
    const Rows& petty, const Rows& cheques, const Rows& invoices, const QDate& today);

class TreasuryScreen : public QWidget {
    Q_OBJECT
public:
    explicit TreasuryScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const TreasuryFigures& figures() const { return _figures; }

    QCoro::Task<LoadOutcome> _load();

signals:
    void loaded();

private:
    void _rebuild();

    bool _loading = true;
    TreasuryFigures _figures;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
