#pragma once

// How the tour opens a screen in demo mode: the arguments of the screens that are opened
// with some, taken from the seeded sample group. The tour and the idle benchmark open
// screens this way.

#include "app/app_state.h"
#include "app/demo/demo_store.h"
#include "app/utils/json.h"
#include "app/utils/values.h"

#include <QString>

namespace tour {

// The demo arguments of `screen` (an empty object for most screens).
inline app::Json argumentsFor(const QString& screen)
{
    using app::Json;
    using app::rowText;
    const auto& t = app::DemoStore::tables();
    auto first = [&](const char* table) -> Json {
        const auto& rows = t.rows(table);
        return rows.empty() ? Json::object() : rows.front();
    };
    const auto& branches = app::AppState::instance().branches();
    const QString branchId = branches.isEmpty() ? QString() : branches.front().id;
    const QString branchName = branches.isEmpty() ? QString() : branches.front().name;
    if (screen == QLatin1String("BranchDetailScreen"))
        return Json { { "branch_id", branchId.toStdString() }, { "branch_name", branchName.toStdString() } };
    if (screen == QLatin1String("BranchDetailAdminScreen"))
        return Json { { "branchId", branchId.toStdString() } };
    if (screen == QLatin1String("EmployeeFullProfileScreen")) {
        const Json e = first("employees");
        return Json { { "employeeId", rowText(e, "id").toStdString() }, { "name", rowText(e, "name").toStdString() } };
    }
    if (screen == QLatin1String("InvoiceGeneratorScreen"))
        return Json { { "invoiceId", rowText(first("invoices"), "id").toStdString() } };
    if (screen == QLatin1String("RecipeEditorScreen")) {
        Json r = first("recipes");
        if (r.empty())
            r = first("v_recipe_costs");
        return Json { { "recipeId", rowText(r, "id").toStdString() } };
    }
    if (screen == QLatin1String("ProjectDetailScreen"))
        return Json { { "project", first("projects") } };
    if (screen == QLatin1String("TaskListItemsScreen")) {
        const Json l = first("task_lists");
        return Json { { "listId", rowText(l, "id").toStdString() }, { "listName", rowText(l, "name").toStdString() } };
    }
    if (screen == QLatin1String("ReceiptReviewScreen")) {
        for (const Json& a : t.rows("alerts"))
            if (!rowText(a, "ref_table").isEmpty() && rowText(a, "ref_table") != QLatin1String("card_settlements"))
                return Json { { "table", rowText(a, "ref_table").toStdString() },
                    { "id", rowText(a, "ref_id").toStdString() } };
    }
    return Json::object();
}

} // namespace tour
