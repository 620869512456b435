#pragma once

// The records and rules of the cycle counts: one count (`CycSession`) as the list reads
// it, one line of a count (`CycLine`) with its variance, the colours of both, and the
// count sheet's figures. Pure values, so tests reach them without a widget.
//
//   CycLine{system 10, counted 10.0004}.varStatus() == "match"
//   cycQtyText(12) == "12", cycQtyText(2.5) == "2.500"

#include "app/utils/json.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// One count as the list query gives it.
struct CycSession {
    QString id;
    QString branchId;
    QString branchName = QStringLiteral("Unknown");
    QString countType = QStringLiteral("full");
    QString status = QStringLiteral("open");
    std::optional<QString> categoryFilter;
    QDateTime opened;
    int lineCount = 0;
    int countedCount = 0;

    // Throws std::invalid_argument when `id` or `branch_id` is missing.
    static CycSession fromMap(const Json& row);
};

// One line of a count.
struct CycLine {
    QString id;
    QString productName = QStringLiteral("Unknown");
    std::optional<QString> unit;
    double systemQty = 0;
    double unitCost = 0;
    std::optional<double> countedQty;

    // Throws std::invalid_argument when `id`, `session_id` or `product_id` is not text or
    // a quantity or the cost is neither a number nor null: such a line fails the load.
    static CycLine fromMap(const Json& row);

    // "pending", "match", "surplus" or "shortage". The difference is taken to nine
    // decimals first, so 10.001 − 10 counts as the 0.001 it is and not as the binary
    // 0.000999… that would read as a match.
    QString varStatus() const;
    double difference() const { return countedQty.value_or(0) - systemQty; }
    double varianceValue() const { return difference() * unitCost; }
    QColor varColor() const;
};

// The count statuses the list filters on.
QStringList cycActiveStatuses();
// The badge colour of a count status; grey for any other value.
QColor cycStatusColor(const QString& status);
// The count types in the dialog's order, and the label of each.
QStringList cycCountTypes();
QString cycCountTypeLabel(const QString& type);
// The product categories of a "category" count, in order.
QStringList cycCategories();
// "FULL COUNT", "CATEGORY COUNT · Dairy".
QString cycTypeLine(const CycSession& s);
// Whole numbers without decimals, any other value with three (12, 2.500).
QString cycQtyText(double q);
// The difference as the line row shows it: "+2", "-0.250", "-3".
QString cycDiffText(double d);
// "d MMM yyyy · h:mm a" in English, as parsed from the row.
QString cycOpenedText(const QDateTime& moment);
// "No active counts".
QString cycEmptyText(const QString& filterKey);

// The count sheet's figures over its lines.
struct CycFigures {
    int lines = 0;
    int counted = 0;
    int variances = 0;
    double moneySum = 0; // over counted lines only
    bool allCounted() const { return lines > 0 && counted == lines; }
};
CycFigures cycFigures(const QList<CycLine>& lines);
// "EGP 120" / "ج.م 120": the absolute sum, whole, no grouping.
QString cycMoneyText(double sum, bool arabic);

// The one action of the count sheet's header.
enum class CycAction { None, Busy, LoadItems, Submit, Approve };
CycAction cycHeaderAction(const QString& status, const CycFigures& f, bool busy);
// The lines to show: filter key "all", "pending" or "variance", then the search text.
QList<CycLine> cycFiltered(const QList<CycLine>& lines, const QString& filterKey, const QString& search);
// A count is locked once approved or cancelled.
bool cycLocked(const QString& status);

} // namespace app
