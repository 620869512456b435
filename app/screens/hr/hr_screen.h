#pragma once

// The people command centre: live staffing, the workforce figures, what needs HR's
// attention, who stopped showing up, headcount by branch and the people modules; it
// also prints one employee's profile sheet. It only reads.

#include "app/domain/hr/employee_model.h"
#include "app/widgets/screen_load.h"

#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

class HrScreen : public QWidget {
    Q_OBJECT
public:
    explicit HrScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const HrFigures& figures() const { return _f; }

    QCoro::Task<LoadOutcome> _load();
    QCoro::Task<> _exportEmployeePdf();
    void _showGaps();

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _gapRow(const Json& gap, QWidget* parent);
    void _go(const QString& screen);

    bool _loading = true;
    HrFigures _f;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
