#pragma once

// Disciplinary cases: reported with an employee, a type and a description (the CCTV
// review files cases here too), filtered by status, and resolved or escalated once.

#include "app/utils/json.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

const QStringList& kMisconductTypes();
const QStringList& kMisconductFilters();
// The cases under a filter: all for "All", else those whose stored status equals the
// filter in lower case.
Rows misconductFiltered(const Rows& rows, const QString& filter);
// Cases whose stored status is exactly "pending".
int misconductPendingCount(const Rows& rows);
QColor misconductStatusColor(const QString& status);

class MisconductScreen : public QWidget {
    Q_OBJECT
public:
    explicit MisconductScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    const Rows& employees() const { return _employees; }
    const QString& filter() const { return _filter; }
    void setFilter(const QString& f);
    QCoro::Task<> _load();
    // Moves a case still in the status the user saw; false when it was not written.
    QCoro::Task<bool> _updateStatus(Json row, QString status);
    platform::ui::BottomSheet* _addMisconduct();
    QCoro::Task<bool> _submit(
        QString employeeId, QString type, QString description, QPointer<platform::ui::BottomSheet> sheet);

signals:
    void loaded();

private:
    void rebuild();

    bool _loading = true;
    bool _busy = false;
    QString _filter = QStringLiteral("All");
    Rows _rows;
    Rows _employees;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
