/*
 * Keeps the schedulable report types as one ordered list of key and label pairs, and finds a label
 * by walking that list. The list is built on the first call and handed out by reference, so its
 * order is what callers see.
 */
#include "app/domain/reports/schedule_report_types.h"

namespace app {

const QList<QPair<QString, QString>>& scheduleReportTypes()
{
    // A list rather than a map, because a map would sort by key and lose the display order.
    static const QList<QPair<QString, QString>> types {
        { QStringLiteral("sales_daily"), QStringLiteral("Daily Sales Summary") },
        { QStringLiteral("sales_monthly"), QStringLiteral("Monthly Revenue") },
        { QStringLiteral("labour_summary"), QStringLiteral("Labour & Attendance") },
        { QStringLiteral("expense_claims"), QStringLiteral("Expense Claims") },
        { QStringLiteral("petty_cash"), QStringLiteral("Petty Cash") },
        { QStringLiteral("purchase_orders"), QStringLiteral("Purchase Orders") },
        { QStringLiteral("inventory_moves"), QStringLiteral("Inventory Movements") },
        { QStringLiteral("maintenance_sum"), QStringLiteral("Maintenance Stats") },
        { QStringLiteral("training_compliance"), QStringLiteral("Training Compliance") },
        { QStringLiteral("headcount"), QStringLiteral("Employee Headcount") },
        { QStringLiteral("cycle_counts"), QStringLiteral("Cycle Count Summary") },
        { QStringLiteral("covers_avg"), QStringLiteral("Avg Check & Covers") },
        { QStringLiteral("sms_usage"), QStringLiteral("SMS Credit Usage") },
        { QStringLiteral("ai_custom"), QStringLiteral("AI Custom Report") },
    };
    return types;
}

QString scheduleReportLabel(const QString& key)
{
    // Keys match exactly, including case: "petty_cash" gives "Petty Cash", while "Petty_Cash"
    // comes back unchanged.
    for (const auto& [k, label] : scheduleReportTypes())
        if (k == key)
            return label;
    return key;
}

} // namespace app
