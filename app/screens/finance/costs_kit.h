#pragma once

// Pieces shared by the sales mix and cost summary screens: the scope ("all",
// "brand:<brand>", "branch:<label>") and its label, the filter panel with the scope
// drop-down and the month chips, and the thin share bar.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include <qcorotask.h>

class QComboBox;
class QVBoxLayout;

namespace platform::backend {
class QueryBuilder;
}

namespace app {

// "All branches" (translated) for "all", else the brand or label after its prefix.
QString costsScopeLabel(const QString& scope);

// The months ("yyyy-MM", newest first), brands and branch labels (ascending) of rows.
// `monthOf` gives a row's month.
struct CostsChoices {
    QStringList months;
    QStringList brands;
    QStringList branches;
};
CostsChoices costsChoicesOf(const Rows& rows, const std::function<QString(const Json&)>& monthOf);

// The scope drop-down over "All branches", each brand and each branch label, and under it a
// scrolling row of month chips ("Mar 25"), the shown month filled with the accent colour.
// `picker` receives the drop-down.
QWidget* costsFilterPanel(const CostsChoices& choices, const QString& scope, const QString& month,
    const std::function<void(QString)>& onScope, const std::function<void(QString)>& onMonth,
    QComboBox** picker, QWidget* parent);

// Adds the scope's filter to a query: brand = <brand>, branch_label = <label>, nothing for "all".
void costsApplyScope(platform::backend::QueryBuilder& query, const QString& scope);

// Puts `next` where `slot` stands in the column (or adds it when the slot is empty); the old
// widget goes on the next turn.
void costsReplace(QVBoxLayout* col, QWidget*& slot, QWidget* next);
// The centred grey text of an empty selection (through tr), named "empty".
QWidget* costsEmptyText(const QString& english, QWidget* parent);
// Puts the loading state, or when `empty` the empty text `english`, in the body's place of
// the screen `owner`; true when one of them is shown and there is nothing more to draw.
bool costsShowPending(QVBoxLayout* col, QWidget*& body, bool loading, bool empty, const QString& english,
    QWidget* owner);
// The dark hero card: a caption (through tr), the value ("hero") and a small line ("heroLine").
QWidget* costsHero(
    const QString& caption, const QString& value, int px, const QString& line, QWidget* parent);

// A bar `height` high on a light track: one segment filled to a fraction held to 0..1, or
// several segments side by side in proportion to their weights (all 0: a blank bar).
// Mirrors for right-to-left.
// A month report over one table with the scope and month filters: what the sales mix and
// the cost summary share. The first reading finds the months, brands and branch labels;
// each screen reads its month and builds its body.
class CostsMonthScreen : public QWidget {
    Q_OBJECT
public:
    bool loading() const { return _loading; }
    const QStringList& months() const { return _months; }
    const QString& month() const { return _month; }
    const QString& scope() const { return _scope; }
    const Rows& rows() const { return _rows; }
    QComboBox* scopePicker() const { return _scopePicker; }

    void setMonth(const QString& month);
    void setScope(const QString& scope);

    // Reads the choices (the newest month shown), then the month.
    QCoro::Task<> _bootstrap();
    // Reads the shown month in the shown scope (nothing without a month); a reading that
    // a newer one overtook is dropped.
    QCoro::Task<LoadOutcome> _load();

signals:
    void loaded();

protected:
    // Where the choices come from: `select` of `table`, newest `orderColumn` first, each
    // row's month given by `monthOf`; `failureWords` lead the message of a failed reading
    // of the choices, `loadFailureWords` that of a month.
    struct MonthSource {
        QString table, select, orderColumn, failureWords;
        std::function<QString(const Json&)> monthOf;
        QString loadFailureWords;
    };
    CostsMonthScreen(MonthSource source, const QString& objectName, QWidget* parent);
    // The filters, the body and the first reading: called once the screen is made.
    void start();
    virtual void _rebuildFilters() = 0;
    virtual void _rebuild() = 0;
    // Whether the shown month can be read at all.
    virtual bool _monthReadable() const { return !_month.isEmpty(); }
    // The rows of `month` in `scope`; failures reach the caller. Touches nothing of the
    // screen after its first wait.
    virtual QCoro::Task<Rows> _readMonth(QString month, QString scope) = 0;

    bool _loading = true;
    QStringList _months, _brands, _branches;
    QString _month; // empty: none
    QString _scope = QStringLiteral("all");
    Rows _rows;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _top = nullptr;
    QWidget* _filters = nullptr;
    QWidget* _body = nullptr;
    QComboBox* _scopePicker = nullptr;

private:
    MonthSource _source;
};

class CostsBar : public QWidget {
public:
    CostsBar(double fraction, const QColor& color, int height, QWidget* parent);
    CostsBar(QList<int> weights, QList<QColor> colors, int height, QWidget* parent);
    const QList<int>& weights() const { return _weights; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double _fraction = 0;
    QList<int> _weights;
    QList<QColor> _colors;
};

} // namespace app
