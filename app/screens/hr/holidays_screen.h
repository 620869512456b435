#pragma once

// The tenant's holidays: public holidays, company days off and optional days, added
// through a small dialog and removed by swiping a row away.

#include "app/screens/hr/hr_kit.h"
#include "app/utils/json.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;
class QDialog;

namespace app {

// The number of holidays dated after `now` (a holiday dated today does not count).
int holidaysUpcoming(const Rows& rows, const QDateTime& now);
// Whether the holiday's date text sorts before today's "yyyy-MM-dd".
bool holidayIsPast(const Json& row, const QString& today);
// The type word shown, "public" for a row without one.
QString holidayType(const Json& row);
QColor holidayTypeColor(const QString& type);

class HolidaysScreen : public HrRegisterScreen {
    Q_OBJECT
public:
    explicit HolidaysScreen(QWidget* parent = nullptr);

    QCoro::Task<LoadOutcome> _load() override;
    QDialog* _add();
    // The dialog's save; true when written. A blank name writes nothing and says nothing.
    QCoro::Task<bool> _save(QString name, QDate date, QString type, QPointer<QDialog> dialog);
    QCoro::Task<bool> _delete(QString id);

private:
    void rebuild() override;

    bool _saving = false;
};

} // namespace app
