#pragma once

// The annual-leave tracker: every active employee's service allowance, the approved
// days of this year and what is left, with a count of those running low.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QColor>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// The colour of a balance: 8 or more green, 4 to 7 amber, 3 or fewer red.
QColor leaveBalanceColor(int balance);
// The number of rows whose balance is 5 or less.
int leaveLowBalanceCount(const Rows& rows);

class LeaveBalanceScreen : public QWidget {
    Q_OBJECT
public:
    explicit LeaveBalanceScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    Rows shownRows() const;
    void setSearch(const QString& s);
    QCoro::Task<LoadOutcome> _load();

signals:
    void loaded();

private:
    void rebuild();
    void rebuildList();

    bool _loading = true;
    QString _search;
    Rows _rows;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QVBoxLayout* _listCol = nullptr;
    QWidget* _listHost = nullptr;
};

} // namespace app
