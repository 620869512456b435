#pragma once

// The medical insurance amounts deducted from staff pay, as imported from the older HR
// system: a month's total, insured employees and average, the month split by policy,
// and the newest twelve months as bars through which a month is picked.

#include "app/utils/json.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

class QComboBox;
class QVBoxLayout;

namespace app {

class MedInsuranceScreen : public QWidget {
    Q_OBJECT
public:
    explicit MedInsuranceScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    const QStringList& months() const { return _months; }
    const QString& selectedMonth() const { return _selected; }
    void selectMonth(const QString& key);
    // The subtitle: "1240 deductions · 14 months".
    QString subtitle() const;

    QCoro::Task<> _load();
    Rows _forMonth() const;
    QString _fmt(double egp) const;

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _kpiCard(const QString& value, const QString& label, const QColor& colour);
    QWidget* _policyCard(const struct MedicalPolicyShare& p, qint64 total);
    QWidget* _trendChart();

    bool _loading = true;
    Rows _rows;
    QStringList _months;
    QString _selected;
    quint64 _generation = 0;
    QVBoxLayout* _barHolder = nullptr;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
