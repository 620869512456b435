#include "app/state/preview_write_lock.h"

#include "app/utils/json.h"

namespace app {

namespace {
bool& previewFlag()
{
    static bool active = false;
    return active;
}

// The text after the last occurrence of `marker`.
QStringView afterLast(QStringView path, QStringView marker)
{
    const qsizetype at = path.lastIndexOf(marker);
    return path.mid(at + marker.size());
}
} // namespace

bool previewActive()
{
    return previewFlag();
}

void setPreviewActive(bool active)
{
    previewFlag() = active;
}

const QStringList& PreviewWriteLock::readOnlyRpcPrefixes()
{
    static const QStringList prefixes = {
        QStringLiteral("bootstrap_session"),       QStringLiteral("home_dashboard"),
        QStringLiteral("branch_dashboard"),        QStringLiteral("dashboard_"),
        QStringLiteral("rpt_"),                    QStringLiteral("pos_read"),
        QStringLiteral("preview_role_permissions"), QStringLiteral("hr_"),
        QStringLiteral("top_items"),               QStringLiteral("revenue_by_category"),
        QStringLiteral("employee_private"),        QStringLiteral("employee_pay_visible"),
        QStringLiteral("has_module"),              QStringLiteral("can_view_module"),
        QStringLiteral("current_"),                QStringLiteral("my_"),
        QStringLiteral("get_pnl_summary"),         QStringLiteral("payroll_branch_summary"),
        QStringLiteral("payroll_history_summary"), QStringLiteral("payroll_monthly_summary"),
        QStringLiteral("compute_payroll_preview"), QStringLiteral("production_"),
        QStringLiteral("recipe_costing_"),         QStringLiteral("quillora_hires_by_year"),
        QStringLiteral("quillora_item_"),          QStringLiteral("quillora_labor_optimizer"),
        QStringLiteral("quillora_menu_engineering"), QStringLiteral("quillora_overtime_from_punches"),
        QStringLiteral("quillora_pnl_categories"), QStringLiteral("quillora_top_"),
        QStringLiteral("product_search"),          QStringLiteral("match_"),
        QStringLiteral("normalize_product_name"),  QStringLiteral("delivery_summary"),
        QStringLiteral("sms_balance"),             QStringLiteral("sms_wallet"),
        QStringLiteral("branch_team"),             QStringLiteral("tenant_access_status"),
        QStringLiteral("tenant_member_count"),     QStringLiteral("uncategorised_menu_names"),
        QStringLiteral("menu_categorization_items"), QStringLiteral("egypt_income_tax"),
        QStringLiteral("income_tax_progressive"),  QStringLiteral("legacy_role_key"),
        QStringLiteral("effective_role_id"),       QStringLiteral("access_approver_level"),
    };
    return prefixes;
}

const QStringList& PreviewWriteLock::readOnlyFunctions()
{
    static const QStringList names = {QStringLiteral("apex-proxy"), QStringLiteral("talabat-list"),
                                      QStringLiteral("talabat-customer"), QStringLiteral("talabat-summary")};
    return names;
}

bool PreviewWriteLock::blocks(QByteArrayView method, QStringView path)
{
    const QByteArray verb = method.toByteArray().toUpper();
    if (verb == "GET" || verb == "HEAD" || verb == "OPTIONS")
        return false;
    if (path.contains(u"/auth/v1/"))
        return false;
    if (path.contains(u"/rest/v1/rpc/")) {
        QStringView name = afterLast(path, u"/rest/v1/rpc/");
        if (const qsizetype q = name.indexOf(u'?'); q >= 0)
            name = name.left(q);
        for (const QString& prefix : readOnlyRpcPrefixes())
            if (name.startsWith(prefix, Qt::CaseSensitive))
                return false;
        return true;
    }
    if (path.contains(u"/rest/v1/"))
        return !path.endsWith(u"/rest/v1/screen_visits");
    if (path.contains(u"/storage/v1/"))
        return !(path.contains(u"/storage/v1/object/sign/") || path.contains(u"/storage/v1/object/list/"));
    if (path.contains(u"/functions/v1/")) {
        QStringView name = afterLast(path, u"/functions/v1/");
        if (const qsizetype slash = name.indexOf(u'/'); slash >= 0)
            name = name.left(slash);
        return !readOnlyFunctions().contains(name.toString());
    }
    return false;
}

QByteArray PreviewWriteLock::refusalBody()
{
    Json body = Json::object();
    body["code"] = kCode;
    body["message"] = kMessage.toStdString();
    body["error"] = kMessage.toStdString();
    body["statusCode"] = "403";
    body["details"] = nullptr;
    body["hint"] = nullptr;
    return QByteArray::fromStdString(body.dump());
}

} // namespace app
