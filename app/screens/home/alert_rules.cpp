/*
 * Turns raw alert rows into display and routing decisions for the alerts inbox. The functions are
 * stateless: each works only from its arguments, so the list, its counters and the detail sheet
 * can call them in any order and agree. Two separate keys decide where an alert leads: its type
 * gives the style and an optional destination screen, while its reference table decides what a tap
 * opens.
 */
#include "app/screens/home/alert_rules.h"
#include "app/theme/area_colors.h"

#include "app/l10n/translations.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/values.h"

namespace app {

namespace {

bool isReceiptTable(const QString& table)
{
    return table == QLatin1String("void_authorizations") || table == QLatin1String("signed_receipts");
}

} // namespace

AlertStyle alertStyleOf(const QString& type)
{
    // The labels stay untranslated here; the detail sheet passes them through tr when it builds
    // its button.
    const AlertDestination finance { QStringLiteral("Finance"), QStringLiteral("FinanceScreen") };
    if (type == QLatin1String("stock"))
        return { "box", colmera::markRed.current(), AlertDestination { "Stock Alerts", "StockAlertsScreen" } };
    if (type == QLatin1String("hr"))
        return { "people", colmera::markRust.current(), std::nullopt };
    if (type == QLatin1String("finance"))
        return { "bank", colmera::markAmber.current(), finance };
    if (type == QLatin1String("pm_overdue"))
        return { "wrench", colmera::markAmber.current(),
            AlertDestination { "Maintenance", "MaintenanceHubScreen" } };
    if (type == QLatin1String("void_unsigned"))
        return { "receipt", colmera::markOrange.current(), std::nullopt };
    if (type == QLatin1String("signature_fraud"))
        return { "signature", colmera::markPurple.current(), std::nullopt };
    // These settlement and sales types look like an unknown type but still lead to finance, so
    // they need their own test before the fallback.
    const QColor bell = colmera::markIndigo.current();
    if (type == QLatin1String("settlement_variance") || type == QLatin1String("card_settlement_variance")
        || type == QLatin1String("pos_sales_missing"))
        return { "bell", bell, finance };
    return { "bell", bell, std::nullopt };
}

bool alertIsUnread(const Json& alert)
{
    return !rowFlag(alert, "is_read");
}

QStringList alertUnreadIds(const Rows& alerts)
{
    QStringList out;
    for (const Json& a : alerts)
        if (alertIsUnread(a))
            out << rowText(a, "id");
    return out;
}

Rows alertVisible(const Rows& alerts, bool history)
{
    if (history)
        return alerts;
    Rows out;
    for (const Json& a : alerts)
        if (alertIsUnread(a))
            out.push_back(a);
    return out;
}

AlertOpen alertOpenTarget(const Json& alert)
{
    // A reference needs both table and id; with either one null there is nothing to look up, so
    // the plain detail sheet is used.
    if (rowField(alert, "ref_table").is_null() || rowField(alert, "ref_id").is_null())
        return AlertOpen::Detail;
    const QString table = rowText(alert, "ref_table");
    if (isReceiptTable(table))
        return AlertOpen::ReceiptReview;
    if (table == QLatin1String("card_settlements"))
        return AlertOpen::SettlementPreview;
    return AlertOpen::Detail;
}

bool alertHasPhoto(const Json& alert)
{
    // Derived from the tap target, so the photo hint on a card cannot disagree with what the tap
    // opens.
    return alertOpenTarget(alert) != AlertOpen::Detail;
}

QString alertTimeAgo(const Json& createdAt, const QDateTime& now)
{
    if (!createdAt.is_string())
        return {};
    const QDateTime at = parseIsoDateTime(toText(createdAt));
    if (!at.isValid())
        return {};
    // secsTo counts forward to now, so a past alert gives a positive age: created 12:00:00, now
    // 12:05:00, gives 300 seconds.
    return fmtTimeAgo(at.secsTo(now));
}

QString alertTypeLabel(const QString& type)
{
    if (type.isEmpty())
        return tr(QStringLiteral("Notification"));
    QStringList parts = type.split(QLatin1Char('_'));
    // A doubled or trailing underscore yields an empty part, which has no first character to
    // raise, hence the check. Example: pm_overdue becomes "Pm Overdue".
    for (QString& p : parts)
        if (!p.isEmpty())
            p[0] = p[0].toUpper();
    // A known type has its row; an unknown one shows its words as they are.
    return tr(parts.join(QLatin1Char(' ')));
}

} // namespace app
