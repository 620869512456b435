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

const QStringList& PreviewWriteLock::readOnlyRpcPrefixes()
{
    static const QStringList prefixes = {
        QStringLiteral("bootstrap_session"),
        QStringLiteral("home_dashboard"),
        QStringLiteral("branch_dashboard"),
        QStringLiteral("dashboard_"),
        QStringLiteral("rpt_"),
        QStringLiteral("pos_read"),
        QStringLiteral("preview_role_permissions"),
        QStringLiteral("hr_"),
        QStringLiteral("top_items"),
        QStringLiteral("revenue_by_category"),
        QStringLiteral("employee_private"),
        QStringLiteral("employee_pay_visible"),
        QStringLiteral("has_module"),
        QStringLiteral("can_view_module"),
        QStringLiteral("current_"),
        QStringLiteral("my_"),
        QStringLiteral("get_pnl_summary"),
        QStringLiteral("payroll_branch_summary"),
        QStringLiteral("payroll_history_summary"),
        QStringLiteral("payroll_monthly_summary"),
        QStringLiteral("compute_payroll_preview"),
        QStringLiteral("production_"),
        QStringLiteral("recipe_costing_"),
        QStringLiteral("quillora_hires_by_year"),
        QStringLiteral("quillora_item_"),
        QStringLiteral("quillora_labor_optimizer"),
        QStringLiteral("quillora_menu_engineering"),
        QStringLiteral("quillora_overtime_from_punches"),
        QStringLiteral("quillora_pnl_categories"),
        QStringLiteral("quillora_top_"),
        QStringLiteral("product_search"),
        QStringLiteral("match_"),
        QStringLiteral("normalize_product_name"),
        QStringLiteral("delivery_summary"),
        QStringLiteral("sms_balance"),
        QStringLiteral("sms_wallet"),
        QStringLiteral("branch_team"),
        QStringLiteral("tenant_access_status"),
        QStringLiteral("tenant_member_count"),
        QStringLiteral("uncategorised_menu_names"),
        QStringLiteral("menu_categorization_items"),
        QStringLiteral("egypt_income_tax"),
        QStringLiteral("income_tax_progressive"),
        QStringLiteral("legacy_role_key"),
        QStringLiteral("effective_role_id"),
        QStringLiteral("access_approver_level"),
    };
    return prefixes;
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
        for (const QString& prefix : readOnlyRpcPrefixes())
            if (name.startsWith(prefix, Qt::CaseSensitive))
                return false;
        return true;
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
