#pragma once

// Demand forecasts and reorder suggestions of the branch selected in the application:
// forecasts added by hand or both lists generated from the branch's item sales of the
// last 30 days. With "All Branches" selected it reads nothing and asks for a branch.

#include "app/utils/json.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcorotask.h>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

// One ranked sales row with a name.
struct ForecastSale {
    QString name;
    double qty = 0;
};
// The named rows of a `top_items` answer, in its order. An answer that is not a list, or
// a `total_qty` that is neither a number nor missing, fails (CostReadError).
QList<ForecastSale> forecastNamedSales(const Json& answer);
// The `demand_forecasts` rows of a generation: every named row, the quantity rounded.
Json forecastGeneratedRows(const QList<ForecastSale>& sales, const QString& branch, const QString& period);
// The `reorder_suggestions` rows of a generation: the first fifteen named rows, a week of
// the daily average rounded up.
Json forecastSuggestionRows(const QList<ForecastSale>& sales, const QString& branch);
// 7 × (qty ÷ 30) rounded up.
double forecastSuggestedQty(double qty);
// "1.6 units/day avg (last 30 days)".
QString forecastReason(double qty);
// "#,##0" with Latin digits.
QString forecastQty(double v);
struct ForecastVariance {
    QString text;
    QColor color;
};
// Actual minus forecast: "+n" in green above 0, else red (a negative with its minus).
ForecastVariance forecastVariance(double actual, double forecast);
// The manual row, or nullopt with the typed quantity refused (grouping, decimal comma, empty).
std::optional<Json> forecastManualRow(const QString& reference, const QString& quantity,
    const QString& period, const QString& method, const std::optional<QString>& branch);

class ForecastingScreen : public QWidget {
    Q_OBJECT
public:
    explicit ForecastingScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    bool generating() const { return _generating; }
    const Rows& forecasts() const { return _forecasts; }
    const Rows& suggestions() const { return _suggestions; }
    const QString& loadError() const { return _loadError; }

    QCoro::Task<> _load();
    QCoro::Task<> _autoGenerate();
    platform::ui::BottomSheet* _openCreateForm();
    // The sheet's save; true when written (the sheet then closes).
    QCoro::Task<bool> _saveManual(QString reference, QString quantity, QString period, QString method,
        platform::ui::BottomSheet* sheet);

signals:
    void loaded();
    void generated();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void rebuild();
    QWidget* _buildBody();
    QWidget* _summaryCard();
    QWidget* _summaryMetric(const QString& value, const QString& label);
    QWidget* _sectionTitle(const QString& title, int count);
    QWidget* _emptyState(const QString& title, const QString& line);
    QWidget* _forecastTile(const Json& row);
    QWidget* _suggestionTile(const Json& row);
    QLineEdit* _field(QVBoxLayout* col, const QString& label, const QString& name, bool numeric);
    std::optional<QString> _branch() const;

    bool _loading = true;
    bool _generating = false;
    bool _saving = false;
    QString _loadError;
    Rows _forecasts;
    Rows _suggestions;
    quint64 _generation = 0;
    // The branch the rows shown were read for.
    std::optional<QString> _loadedBranch;
    QVBoxLayout* _col = nullptr;
    QPushButton* _fab = nullptr;
};

} // namespace app
