#pragma once

// Leave requests of the tenant under a status filter, with decisions that keep the
// yearly entitlement in step, a sheet to file a request for an employee and the
// entitlements editor.

#include "app/screens/hr/leave_data.h"
#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

class LeaveScreen : public QWidget {
    Q_OBJECT
public:
    explicit LeaveScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const QString& filter() const { return _filter; }
    void setFilter(const QString& f);
    const Rows& employees() const { return _employees; }
    const Rows& requests() const { return _requests; }
    const Rows& entitlements() const { return _entitlements; }
    Rows _filtered() const { return leaveFiltered(_requests, _filter); }

    QCoro::Task<LoadOutcome> _load();
    // Records a decision; true when it was written. A second tap on a request whose
    // decision is in flight does nothing.
    QCoro::Task<bool> _decide(Json request, QString status);
    platform::ui::BottomSheet* _newRequest();
    platform::ui::BottomSheet* _editBalances();
    // The new-request sheet's submit; true when the row was written.
    QCoro::Task<bool> _submit(LeaveDraft draft, QPointer<platform::ui::BottomSheet> sheet);
    // The editor's save; true when every type was written.
    QCoro::Task<bool> _saveEntitlements(
        QString employeeId, int year, QStringList texts, QPointer<platform::ui::BottomSheet> sheet);

signals:
    void loaded();

private:
    void rebuild();

    bool _loading = true;
    bool _submitting = false;
    QString _filter = QStringLiteral("pending");
    Rows _employees, _requests, _entitlements;
    QSet<QString> _deciding;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
