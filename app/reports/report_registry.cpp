/*
 * Gathers the report specs of four families into one table and answers lookups by category and by
 * id. The tables are function-local statics, built on the first call and unchanged afterwards, so
 * references and pointers into them stay valid while the program runs. reportsIn and reportById
 * both scan kReports, so a report added to a family's list reaches them with no change here.
 */
#include "app/reports/report_registry.h"

#include "app/reports/specs/specs_control.h"
#include "app/reports/specs/specs_products.h"
#include "app/reports/specs/specs_sales.h"
#include "app/reports/specs/specs_time_people.h"

#include <algorithm>

namespace app {

const std::vector<ReportSpec>& kReports()
{
    static const std::vector<ReportSpec> all = [] {
        std::vector<ReportSpec> out;
        for (const auto* family : { &kSalesSpecs(), &kTimePeopleSpecs(), &kProductSpecs(), &kControlSpecs() })
            out.insert(out.end(), family->begin(), family->end());
        return out;
    }();
    return all;
}

const std::vector<ReportCategory>& kReportCategories()
{
    using platform::ui::Glyph;
    static const std::vector<ReportCategory> categories = {
        { "performance", "Sales Performance", "Daily, period, branch, trend and target reports",
            Glyph::ArrowUp },
        { "pos", "POS & Shift", "Hourly pattern and the running day", Glyph::Clock },
        { "products", "Product & Menu", "Best sellers, item and group sales", Glyph::Shop },
        { "discounts", "Discounts, Refunds & Voids", "Discounts, voids and signed receipts", Glyph::Warning },
        { "payments", "Payments & Reconciliation", "Card settlements, cash audits", Glyph::CheckCircle },
        { "staff", "Staff & Hospitality", "Sales per waiter", Glyph::Megaphone },
        { "delivery", "Delivery & Online", "Talabat orders", Glyph::Pin },
        { "customer", "Customer & Loyalty", "Delivery guests and reviews", Glyph::City },
    };
    return categories;
}

std::vector<ReportSpec> reportsIn(const QString& group)
{
    // Holds copies, so the caller may change the result without touching the registry; an unknown
    // group gives an empty list.
    std::vector<ReportSpec> out;
    for (const auto& s : kReports())
        if (s.group == group)
            out.push_back(s);
    std::stable_sort(
        out.begin(), out.end(), [](const ReportSpec& a, const ReportSpec& b) { return a.order < b.order; });
    return out;
}

const ReportSpec* reportById(const QString& id)
{
    // The first match wins if two specs share an id.
    for (const auto& s : kReports())
        if (s.id == id)
            return &s;
    return nullptr;
}

} // namespace app
