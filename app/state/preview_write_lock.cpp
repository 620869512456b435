#include "app/state/preview_write_lock.h"

#include "app/utils/json.h"
#include "platform/http/http_transport.h"

#include <QUrlQuery>

namespace app {

namespace {
bool& previewFlag()
{
    static bool active = false;
    return active;
}

constexpr QLatin1StringView kAuthRoot("/auth/v1/");
constexpr QLatin1StringView kRpcRoot("/rest/v1/rpc/");
constexpr QLatin1StringView kRestRoot("/rest/v1/");
constexpr QLatin1StringView kStorageRoot("/storage/v1/");
constexpr QLatin1StringView kFunctionsRoot("/functions/v1/");
constexpr QLatin1StringView kServiceRoots[] = { kAuthRoot, kRestRoot, kStorageRoot, kFunctionsRoot };
} // namespace

bool previewActive()
{
    return previewFlag();
}

void setPreviewActive(bool active)
{
    previewFlag() = active;
}

const QStringList& PreviewWriteLock::readOnlyRpcs()
{
    static const QStringList names = {
        QStringLiteral("access_approver_level"),
        QStringLiteral("bootstrap_session"),
        QStringLiteral("branch_dashboard"),
        QStringLiteral("branch_team"),
        QStringLiteral("current_user_role"),
        QStringLiteral("dashboard_roles"),
        QStringLiteral("dashboard_users"),
        QStringLiteral("delivery_summary"),
        QStringLiteral("delivery_summary_by_store"),
        QStringLiteral("employee_private"),
        QStringLiteral("get_pnl_summary"),
        QStringLiteral("home_dashboard"),
        QStringLiteral("home_dashboard_extras"),
        QStringLiteral("hr_attendance_gaps"),
        QStringLiteral("hr_on_shift_now"),
        QStringLiteral("menu_categorization_items"),
        QStringLiteral("payroll_branch_summary"),
        QStringLiteral("payroll_monthly_summary"),
        QStringLiteral("preview_role_permissions"),
        QStringLiteral("product_search"),
        QStringLiteral("quillora_hires_by_year"),
        QStringLiteral("quillora_item_branch_breakdown"),
        QStringLiteral("quillora_item_popularity"),
        QStringLiteral("quillora_labor_optimizer"),
        QStringLiteral("quillora_menu_engineering_quadrant"),
        QStringLiteral("quillora_overtime_from_punches"),
        QStringLiteral("quillora_top_food_sellers_by_brand"),
        QStringLiteral("recipe_costing_detail"),
        QStringLiteral("recipe_costing_list"),
        QStringLiteral("rpt_discounts"),
        QStringLiteral("rpt_hourly"),
        QStringLiteral("rpt_item_days"),
        QStringLiteral("rpt_item_groups"),
        QStringLiteral("rpt_items_no_sales"),
        QStringLiteral("rpt_live"),
        QStringLiteral("rpt_payments"),
        QStringLiteral("rpt_sales_daily"),
        QStringLiteral("rpt_sales_items"),
        QStringLiteral("rpt_sales_monthly"),
        QStringLiteral("rpt_talabat"),
        QStringLiteral("rpt_waiter_items"),
        QStringLiteral("rpt_waiter_sales"),
        QStringLiteral("sms_wallet"),
        QStringLiteral("top_items"),
    };
    return names;
}

const QStringList& PreviewWriteLock::writeRpcs()
{
    static const QStringList names = {
        QStringLiteral("approve_cycle_count"),
        QStringLiteral("commit_assembly_order_v2"),
        QStringLiteral("commit_production_order_v2"),
        QStringLiteral("commit_purchase_invoice"),
        QStringLiteral("confirm_requisition_receipt"),
        QStringLiteral("dispatch_transfer"),
        QStringLiteral("fulfill_requisition"),
        QStringLiteral("generate_purchase_orders"),
        QStringLiteral("merge_products"),
        QStringLiteral("mt_claim_request"),
        QStringLiteral("open_cycle_count"),
        QStringLiteral("post_purchase_invoice"),
        QStringLiteral("quillora_post_gl"),
        QStringLiteral("receive_po"),
        QStringLiteral("receive_transfer"),
        QStringLiteral("save_recipe_costing"),
    };
    return names;
}

const QStringList& PreviewWriteLock::readOnlyFunctions()
{
    static const QStringList names = { QStringLiteral("apex-proxy"), QStringLiteral("talabat-list"),
        QStringLiteral("talabat-customer"), QStringLiteral("talabat-summary") };
    return names;
}

bool PreviewWriteLock::blocks(QByteArrayView method, const QUrl& url)
{
    const QByteArray verb = method.toByteArray().toUpper();
    if (verb == "GET" || verb == "HEAD" || verb == "OPTIONS")
        return false;
    if (platform::http::hasDotSegments(url))
        return true;
    // The path as the server reads it: decoded once. A backslash has no place in any
    // path of the backend.
    const QString path
        = QString::fromUtf8(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8()));
    if (path.contains(u'\\'))
        return true;
    // The service is named by the first service root in the path (what comes before
    // it is the project's own address); everything after is judged exactly.
    qsizetype at = -1;
    for (QLatin1StringView root : kServiceRoots) {
        const qsizetype found = path.indexOf(root, 0, Qt::CaseInsensitive);
        if (found >= 0 && (at < 0 || found < at))
            at = found;
    }
    if (at < 0)
        return false; // not a backend request
    const QStringView rel = QStringView(path).sliced(at);
    const bool post = verb == "POST";

    if (rel.startsWith(kAuthRoot)) {
        // Sign-out and token refresh keep the session's own bookkeeping going; every
        // other auth write (sign-up, recovery, a new password, a sign-in) is refused.
        if (post && rel == QLatin1StringView("/auth/v1/logout"))
            return false;
        const QUrlQuery query(url);
        return !(post && rel == QLatin1StringView("/auth/v1/token")
            && query.allQueryItemValues(QStringLiteral("grant_type"))
                == QStringList { QStringLiteral("refresh_token") });
    }
    if (rel.startsWith(kRpcRoot)) {
        const QStringView name = rel.sliced(kRpcRoot.size());
        if (name.contains(u'/'))
            return true;
        return !readOnlyRpcs().contains(name.toString());
    }
    if (rel.startsWith(kRestRoot))
        return !(post && rel == QLatin1StringView("/rest/v1/screen_visits"));
    if (rel.startsWith(kStorageRoot))
        return !(post
            && (rel.startsWith(QLatin1StringView("/storage/v1/object/sign/"))
                || rel.startsWith(QLatin1StringView("/storage/v1/object/list/"))));
    if (rel.startsWith(kFunctionsRoot)) {
        QStringView name = rel.sliced(kFunctionsRoot.size());
        if (const qsizetype slash = name.indexOf(u'/'); slash >= 0)
            name = name.left(slash);
        return !readOnlyFunctions().contains(name.toString());
    }
    return true; // a service root in other letters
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
