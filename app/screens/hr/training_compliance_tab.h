#pragma once

// Mandatory-training compliance of one branch: its active employees against the active
// mandatory programmes, with the counts of compliant, partial and untrained staff.

#include "app/screens/hr/training_models.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <qcorotask.h>

class QVBoxLayout;

namespace app {

class TrainingComplianceTab : public QWidget {
    Q_OBJECT
public:
    explicit TrainingComplianceTab(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& branchChoices() const { return _branches; }
    const std::optional<QString>& branchId() const { return _branchId; }
    const QList<TrainingProg>& mandatory() const { return _programs; }
    const Rows& employees() const { return _employees; }
    const std::map<QString, QSet<QString>>& passes() const { return _passes; }
    TrainingComplianceCounts counts() const;
    QCoro::Task<> _loadBranches();
    // Chooses the branch and reads its compliance.
    QCoro::Task<> selectBranch(QString id);
    QCoro::Task<> _load();

signals:
    void loaded();

private:
    void rebuild();
    QStringList mandatoryIds() const;

    Rows _branches;
    std::optional<QString> _branchId;
    bool _loading = false;
    QList<TrainingProg> _programs;
    Rows _employees;
    std::map<QString, QSet<QString>> _passes;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
