#pragma once

// The short list of the group's warehouse purchase orders from which owners and
// managers approve a draft or mark it delivered, and from which a new order is started
// through the supplier picker.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QColor>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// Delivered green, approved blue, draft grey, any other status amber.
QColor polStatusColor(const QString& status);
// The status a row shows: its own, "draft" when missing.
QString polStatusOf(const Json& row);
// Whether the rows of a chip ("All", "Draft", "Approved", "Delivered") include the row.
bool polChipShows(const QString& chip, const Json& row);
// The sum of `amount` over the rows.
double polTotal(const Rows& rows);
// Owners and managers decide; a draft (or a row without status, or one waiting as
// "pending") is what they decide on.
bool polMayAct(const QString& role);
bool polDecidable(const Json& row);

class PoScreen : public QWidget {
    Q_OBJECT
public:
    explicit PoScreen(QWidget* parent = nullptr);
    ~PoScreen() override;

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    Rows filtered() const;
    QString filter() const { return _filter; }
    void setFilter(const QString& chip);
    QString subtitle() const;

    QCoro::Task<LoadOutcome> _load();
    // Writes the new status only while the order is still in the status it was seen in;
    // answers whether it changed.
    QCoro::Task<bool> _updateStatus(Json row, QString status);
    QCoro::Task<> _addPO();

signals:
    void loaded();
    void statusDone(const QString& message);

private:
    void rebuild();
    QWidget* _card(const Json& row, bool mayAct);

    Rows _rows;
    bool _loading = true;
    QString _filter = QStringLiteral("All");
    QSet<QString> _busy;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
