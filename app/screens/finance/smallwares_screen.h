#pragma once

// The smallwares register (small kitchen equipment and utensils) of one branch label at a
// time, from the latest snapshot, narrowed to one category on demand. Read only.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// "#,##0.##" of a quantity read by the shared number rule; "—" when missing.
QString smallwaresQty(const Json& qty);
// "5 Mar 2025" of a date or date-time text; empty for empty; other text unchanged.
QString smallwaresDate(const QString& date);
// The distinct non-empty texts of a column, ascending.
QStringList smallwaresDistinct(const Rows& rows, std::string_view column);
// The greatest non-empty snapshot_date text, or empty.
QString smallwaresLatestSnapshot(const Rows& rows);
// The rows of one category (all rows for an empty category), in order.
Rows smallwaresFiltered(const Rows& rows, const QString& category);

class SmallwaresScreen : public QWidget {
    Q_OBJECT
public:
    explicit SmallwaresScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const QStringList& branches() const { return _branches; }
    const QString& branch() const { return _branch; }
    const QStringList& categories() const { return _categories; }
    const Rows& filtered() const { return _filtered; }
    int total() const { return _total; }
    QString subtitle() const;

    void setBranch(const QString& branch);
    void setCategory(const QString& category);

    QCoro::Task<> _bootstrap();
    QCoro::Task<LoadOutcome> _load();

signals:
    void loaded();

private:
    void _applyFilter();
    void _rebuildTop();
    void _rebuild();

    bool _loading = true;
    QStringList _branches;
    QString _branch; // empty: none
    QStringList _categories;
    QString _category; // empty: all
    Rows _rows, _filtered;
    QString _snapshotDate;
    int _total = 0;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _top = nullptr;
    QWidget* _tabs = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
