// The sales views of the demo backend, computed from the `sales` rows whenever they are
// read: one row per branch and business day, and one per branch and month.

#include "app/demo/demo_store.h"
#include "app/demo/demo_extensions.h"
#include "app/utils/values.h"

namespace app {

namespace {

// Every business day a date can name.
Json demoSalesAllDays()
{
    return Json { { "p_from", "0000-01-01" }, { "p_to", "9999-12-31" } };
}

// The tenant brand whose name starts the branch name, or null.
Json demoSalesBrandOf(const QString& branchName)
{
    for (const Json& tenant : DemoStore::tables().rows("tenants")) {
        const Json& brands = rowField(tenant, "brands");
        if (!brands.is_array())
            continue;
        for (const Json& brand : brands)
            if (brand.is_string() && !branchName.isEmpty() && branchName.startsWith(toText(brand)))
                return brand;
    }
    return nullptr;
}

Json demoSalesTenant()
{
    const Rows& tenants = DemoStore::tables().rows("tenants");
    return tenants.empty() ? Json(nullptr) : rowField(tenants.front(), "id");
}

} // namespace

std::optional<Rows> DemoStore::view(std::string_view name)
{
    if (name == "v_sales_daily") {
        Rows out;
        const Json tenant = demoSalesTenant();
        for (const Json& d : _rptSalesDaily(demoSalesAllDays())) {
            if (rowField(d, "branch_id").is_null())
                continue;
            out.push_back(Json { { "tenant_id", tenant }, { "branch_id", d["branch_id"] },
                { "branch_name", d["branch_name"] },
                { "brand_name", demoSalesBrandOf(rowText(d, "branch_name")) }, { "date", d["date"] },
                { "revenue", d["gross"] }, { "net_sale", d["net"] }, { "covers", d["covers"] } });
        }
        return out;
    }
    if (name == "v_sales_monthly") {
        Rows out;
        const Json tenant = demoSalesTenant();
        for (const Json& m : _rptSalesMonthly(demoSalesAllDays())) {
            if (rowField(m, "branch_id").is_null())
                continue;
            out.push_back(Json { { "tenant_id", tenant }, { "month_key", m["month_key"] },
                { "branch_id", m["branch_id"] }, { "branch_name", m["branch_name"] },
                { "brand_name", demoSalesBrandOf(rowText(m, "branch_name")) }, { "revenue", m["gross"] },
                { "net_sale", m["net"] }, { "covers", m["covers"] }, { "trading_days", m["trading_days"] } });
        }
        return out;
    }
    return DemoExtensions::view(name);
}

} // namespace app
