#pragma once

// What revenue, net sale and charged amount mean for a row of the `sales` table, and
// how the revenue of a date range is read. Every screen that shows sales figures goes
// through here, so one day shows the same figure everywhere.

#include "app/utils/json.h"

#include <QString>
#include <optional>
#include <qcorotask.h>

namespace app {

class SalesRepo {
public:
    SalesRepo() = delete;

    // Gross revenue: `amount` + `discount_amount`.
    static double revenue(const Json& row);
    // The four category revenues when their sum is above 0, else
    // `amount` − `service` − `tax_amount` + `discount_amount`.
    static double netSale(const Json& row);
    // What was charged: `amount`.
    static double charged(const Json& row);
    static double sumRevenue(const Rows& rows);
    static double sumNetSale(const Rows& rows);

    // The business date from which on range revenue comes from the daily view; ranges
    // starting earlier are summed from the raw `sales` rows.
    static QString dailyViewFirstDate();
    // True when a range starting on `first` is read from the raw `sales` rows.
    static bool readsRawSales(const QString& first);

    // Rows of `v_sales_daily` from `first` to `last` (both included, "yyyy-MM-dd"), of
    // one branch when given, newest date first, read in pages of 1,000.
    static QCoro::Task<Rows> daily(std::optional<QString> branchId, QString first, QString last);
    // The rows of one day of a sales table: `columns` where `dateColumn` is `day` and,
    // with a scope value, `scopeColumn` is that value; in pages by id, up to `atMost` rows.
    static QCoro::Task<Rows> dayRows(QString table, QString columns, QString dateColumn, QString day,
        QString scopeColumn, std::optional<QString> scopeValue, int atMost);
    // Gross revenue of the days from `first` to `last`, of one branch or of every row
    // that carries a branch.
    static QCoro::Task<double> revenueBetween(
        QString first, QString last, std::optional<QString> branchId = std::nullopt);
};

} // namespace app
