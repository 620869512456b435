/*
 * Turns rows of cycle counts and their lines into plain values and works out the texts, colours,
 * figures and next step shown for them. A row enters through one of the two fromMap functions,
 * which check it and throw on a bad one, so the later functions work on typed values.
 * CycLine::varStatus gives the verdict on a line, and its colour, the sheet's figures and the
 * variance filter build on it. The figures in turn decide whether a count can be submitted.
 * Nothing here keeps state between calls.
 */
#include "app/screens/inventory/cyclecount_rules.h"

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/status_chip.h"

#include <QLocale>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {

// Tries the ISO format with milliseconds first, then the plain one. A value that is not text, or
// text that neither format reads, gives an invalid QDateTime, which cycOpenedText shows as an
// empty string.
QDateTime cycParseMoment(const Json& v)
{
    if (!v.is_string())
        return {};
    const QString s = QString::fromStdString(v.get<std::string>());
    QDateTime d = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(s, Qt::ISODate);
    return d;
}

const Json& cycRequireText(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    if (!v.is_string())
        throw std::invalid_argument("cycle count line: " + std::string(column) + " is not text");
    return v;
}

std::optional<double> cycOptionalNumber(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_number())
        throw std::invalid_argument("cycle count line: " + std::string(column) + " is not a number");
    return v.get<double>();
}

} // namespace

CycSession CycSession::fromMap(const Json& row)
{
    CycSession s;
    if (rowField(row, "id").is_null() || rowField(row, "branch_id").is_null())
        throw std::invalid_argument("cycle count without id or branch");
    s.id = rowText(row, "id");
    s.branchId = rowText(row, "branch_id");
    const Json& b = rowField(row, "branches");
    if (b.is_object() && !rowField(b, "name").is_null())
        s.branchName = rowText(b, "name");
    if (!rowField(row, "count_type").is_null())
        s.countType = rowText(row, "count_type");
    if (!rowField(row, "status").is_null())
        s.status = rowText(row, "status");
    if (!rowField(row, "category_filter").is_null())
        s.categoryFilter = rowText(row, "category_filter");
    s.opened = cycParseMoment(rowField(row, "opened_at"));
    // created_at stands in only when opened_at is null. An opened_at that is present but
    // unreadable leaves the moment invalid.
    if (rowField(row, "opened_at").is_null())
        s.opened = cycParseMoment(rowField(row, "created_at"));
    const Json& lines = rowField(row, "cycle_count_lines");
    if (lines.is_array()) {
        s.lineCount = int(lines.size());
        // A counted zero is a count, only null is still open: quantities 4, null and 0 give 3
        // lines with 2 counted.
        for (const Json& l : lines)
            if (!rowField(l, "counted_qty").is_null())
                ++s.countedCount;
    }
    return s;
}

CycLine CycLine::fromMap(const Json& row)
{
    CycLine l;
    l.id = QString::fromStdString(cycRequireText(row, "id").get<std::string>());
    // Both calls are made for their throw alone; the values are not kept.
    cycRequireText(row, "session_id");
    cycRequireText(row, "product_id");
    if (!rowField(row, "product_name").is_null())
        l.productName = rowText(row, "product_name");
    if (!rowField(row, "unit").is_null())
        l.unit = rowText(row, "unit");
    l.systemQty = cycOptionalNumber(row, "system_qty").value_or(0);
    l.unitCost = cycOptionalNumber(row, "unit_cost").value_or(0);
    // No fallback to 0 here, unlike the two above: an empty optional means pending, while 0 is a
    // real count.
    l.countedQty = cycOptionalNumber(row, "counted_qty");
    return l;
}

QString CycLine::varStatus() const
{
    if (!countedQty)
        return QStringLiteral("pending");
    // The limit below is strict: a difference of 0.0004 is a match, exactly 0.001 is a surplus,
    // and 9.5 counted against 10 gives -0.5, a shortage.
    const double d = roundHalfAway(*countedQty - systemQty, 9);
    if (std::abs(d) < 0.001)
        return QStringLiteral("match");
    return d > 0 ? QStringLiteral("surplus") : QStringLiteral("shortage");
}

QColor CycLine::varColor() const
{
    const QString s = varStatus();
    if (s == QLatin1String("match"))
        return colmera::success;
    if (s == QLatin1String("surplus"))
        return colmera::info;
    if (s == QLatin1String("shortage"))
        return colmera::danger;
    return colmera::mutedText;
}

QStringList cycActiveStatuses()
{
    return { QStringLiteral("open"), QStringLiteral("counting"), QStringLiteral("review") };
}

QColor cycStatusColor(const QString& status)
{
    if (status == QLatin1String("open"))
        return colmera::info;
    if (status == QLatin1String("counting"))
        return colmera::warning;
    if (status == QLatin1String("review"))
        return colmera::review;
    if (status == QLatin1String("approved"))
        return colmera::success;
    return colmera::mutedText;
}

QStringList cycCountTypes()
{
    return { QStringLiteral("full"), QStringLiteral("category"), QStringLiteral("spot") };
}

QString cycCountTypeLabel(const QString& type)
{
    if (type == QLatin1String("category"))
        return QStringLiteral("Category — one product category");
    if (type == QLatin1String("spot"))
        return QStringLiteral("Spot Check — current stock items only");
    return QStringLiteral("Full Count — all items");
}

QStringList cycCategories()
{
    // The new-count form stores these English names in category_filter as they stand, and
    // cycTypeLine translates them when shown, so renaming one here does not rename it in counts
    // already stored.
    return { QStringLiteral("Dairy"), QStringLiteral("Meat"), QStringLiteral("Poultry"),
        QStringLiteral("Seafood"), QStringLiteral("Vegetables"), QStringLiteral("Fruits"),
        QStringLiteral("Dry Goods"), QStringLiteral("Beverages"), QStringLiteral("Tobacco"),
        QStringLiteral("Cleaning"), QStringLiteral("Disposables"), QStringLiteral("Coal"),
        QStringLiteral("Other") };
}

QString cycTypeLine(const CycSession& s)
{
    QString out = statusText(s.countType + QStringLiteral("_count")).toUpper();
    if (s.categoryFilter)
        out += QStringLiteral(" · ") + app::tr(*s.categoryFilter);
    return out;
}

QString cycQtyText(double q)
{
    if (q == std::trunc(q))
        return QString::number(q, 'f', 0);
    return QString::number(q, 'f', 3);
}

QString cycDiffText(double d)
{
    // The minus sign comes from the number itself, so only a plus has to be added: 0.25 gives
    // "+0.250", -3 gives "-3" and 0 stays "0".
    const double a = std::abs(d);
    const QString digits = a == std::trunc(a) ? QString::number(d, 'f', 0) : QString::number(d, 'f', 3);
    return d > 0 ? QStringLiteral("+") + digits : digits;
}

QString cycOpenedText(const QDateTime& moment)
{
    if (!moment.isValid())
        return {};
    return fmtDate(moment, QStringLiteral("d MMM yyyy")) + QStringLiteral(" · ") + fmtDate(moment, QStringLiteral("h:mm a"));
}

QString cycEmptyText(const QString& filterKey)
{
    // The list screen passes the whole sentence to app::tr, so a change of wording here also
    // changes what is looked up.
    return QStringLiteral("No ") + filterKey + QStringLiteral(" counts");
}

CycFigures cycFigures(const QList<CycLine>& lines)
{
    CycFigures f;
    f.lines = int(lines.size());
    MoneySum money;
    for (const CycLine& l : lines) {
        // Without this skip an uncounted line would enter the sum as a full loss, because
        // difference() reads a missing count as 0: 10 in stock at cost 2 would add -20.
        if (!l.countedQty)
            continue;
        ++f.counted;
        const QString s = l.varStatus();
        if (s == QLatin1String("surplus") || s == QLatin1String("shortage"))
            ++f.variances;
        // The values keep their sign, so gains offset losses: +30 and -10 give 20.
        money += l.varianceValue();
    }
    f.moneySum = money.value();
    return f;
}

QString cycMoneyText(double sum, bool arabic)
{
    const double whole = roundHalfAway(std::abs(sum));
    return (arabic ? QStringLiteral("ج.م") : QStringLiteral("EGP")) + QLatin1Char(' ')
        + QString::number(whole, 'f', 0);
}

CycAction cycHeaderAction(const QString& status, const CycFigures& f, bool busy)
{
    // Busy comes before the status tests, so no step is offered while one is running. An open
    // count that already has lines, or a counting one with lines still pending, falls through to
    // None.
    if (busy)
        return CycAction::Busy;
    if (status == QLatin1String("open") && f.lines == 0)
        return CycAction::LoadItems;
    if (status == QLatin1String("counting") && f.allCounted())
        return CycAction::Submit;
    if (status == QLatin1String("review"))
        return CycAction::Approve;
    return CycAction::None;
}

QList<CycLine> cycFiltered(const QList<CycLine>& lines, const QString& filterKey, const QString& search)
{
    QList<CycLine> out;
    const QString needle = search.toLower();
    for (const CycLine& l : lines) {
        if (filterKey == QLatin1String("pending") && l.countedQty)
            continue;
        // An uncounted line has the status "pending", not "match", so it needs its own test to be
        // left out.
        if (filterKey == QLatin1String("variance")
            && (!l.countedQty || l.varStatus() == QLatin1String("match")))
            continue;
        if (!needle.isEmpty() && !l.productName.toLower().contains(needle))
            continue;
        out.push_back(l);
    }
    return out;
}

bool cycLocked(const QString& status)
{
    return status == QLatin1String("approved") || status == QLatin1String("cancelled");
}

} // namespace app
