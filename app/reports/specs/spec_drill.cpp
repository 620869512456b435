/*
 * Small helpers for report definitions: they build columns, texts and cells, and pass a prepared
 * drill target on to the report screen.
 */
#include "app/reports/specs/spec_drill.h"

#include "app/reports/report_screen.h"
#include "app/utils/format.h"

namespace app {

QString drillSubtitle(const QString& what, const QString& range)
{
    if (!appIsArabic())
        return what + QStringLiteral(" \u00B7 ") + range;
    // U+2068 opens an isolate whose direction follows its first strong letter, and U+2069 closes
    // it.
    const auto isolated = [](const QString& t) { return QChar(0x2068) + t + QChar(0x2069); };
    return isolated(what) + QStringLiteral(" \u00B7 ") + isolated(range);
}

void openDrillSheet(QWidget* context, const DrillSheetParts& parts)
{
    showDrillSheet(context, parts.columns, parts.loader, parts.subtitle, parts.title);
}

void openReportWith(QWidget* context, const ReportSpec& spec, const ReportFilters& filters)
{
    openReport(context, spec, filters);
}

ReportColumn specColumn(const char* key, const char* label, ColType type, TotalMode total,
    bool accountantOnly, double width, bool sortable)
{
    ReportColumn c;
    c.key = QString::fromUtf8(key);
    c.label = QString::fromUtf8(label);
    c.type = type;
    c.total = total;
    c.accountantOnly = accountantOnly;
    c.width = width;
    c.sortable = sortable;
    return c;
}

QString specMoney(double v)
{
    return fmtEgp(v);
}
QString specCount(double v)
{
    return fmtNum(v);
}
QString specPct(double v)
{
    return fmtNum(v, 1) + QLatin1Char('%');
}

std::optional<double> specRatio(double a, double b)
{
    if (b == 0)
        return std::nullopt;
    return a / b;
}

Json specCell(const std::optional<double>& v)
{
    // Together with specRatio a division by zero ends as a null cell: specRatio(5, 0) is none and
    // shows no figure, while specRatio(5, 2) becomes 2.5.
    return v ? Json(*v) : Json(nullptr);
}

} // namespace app
