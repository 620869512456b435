#pragma once

// The purchasing hub's spend dashboard: what the group spent with its suppliers in a
// chosen period and scope, from the spend rows the hub loaded. It reads and writes
// nothing itself.

#include "app/screens/purchasing/purchasing_screen.h"

class QVBoxLayout;

namespace app {

class PurchasingDashboardTab : public QWidget {
    Q_OBJECT
public:
    PurchasingDashboardTab(
        Rows spendRows, SupplierLookup lookup, QString yearFilter, QWidget* parent = nullptr);

    const QString& period() const { return _period; }
    const QString& scope() const { return _scope; }
    int window() const { return _window; }
    const std::optional<QString>& selectedMonth() const { return _selectedMonth; }
    SpendFigures figures() const;

    void setPeriod(const QString& key);
    void setScope(const QString& key);
    void setWindow(int months);
    void tapMonth(const QString& key);
    // A new hub year: a period the new options lack becomes "year"; the month clears.
    void setYearFilter(const QString& year);

private:
    void rebuild();

    Rows _rows;
    SupplierLookup _lookup;
    QString _year;
    QString _period = QStringLiteral("year");
    QString _scope = QStringLiteral("supplies");
    int _window = 12;
    std::optional<QString> _selectedMonth;
    QVBoxLayout* _outer = nullptr;
    QWidget* _page = nullptr;
};

} // namespace app
