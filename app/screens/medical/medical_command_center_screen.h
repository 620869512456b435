#pragma once

// The one-page summary of staff medical cover: how many active staff the newest month
// of the insurance deductions covers, what that month cost and on which policies, what
// needs HR's attention, and tiles to the benefits screens.

#include "app/screens/medical/medical_rules.h"
#include "app/widgets/screen_load.h"

#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

class MedicalCommandCenterScreen : public QWidget {
    Q_OBJECT
public:
    explicit MedicalCommandCenterScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const MedicalCentreFigures& figures() const { return _figures; }

    QCoro::Task<> _load();
    QCoro::Task<LoadOutcome> _startLoad();
    void _go(const QString& screen);

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _coverageHealth(QWidget* page);
    QWidget* _needsAttention(QWidget* page);
    QWidget* _byPolicySection(QWidget* page);
    void _modulesByPriority(QWidget* page, QVBoxLayout* col);

    bool _loading = true;
    MedicalCentreFigures _figures;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
