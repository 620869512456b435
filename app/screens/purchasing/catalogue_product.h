#pragma once

// The product of the ordering catalogue: one `product_master` row, as the purchasing hub's
// product list, its edit sheet and the supplier products sheet read it, with the
// department table its chips, pickers and badges follow.

#include "app/theme/area_colors.h"
#include "app/utils/json.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

namespace app {

struct CatalogueProduct {
    QString id;
    QString tenantId;
    QString code;
    std::optional<QString> nameEn; // none when the column is null or missing
    std::optional<QString> nameAr;
    std::optional<QString> unit;
    std::optional<QString> department;
    std::optional<QString> brandId;
    std::optional<QString> supplierId;
    QString imageUrl; // empty when null or empty
    std::optional<bool> isActive; // none when null or missing
    QString createdAt;
    std::optional<QString> barcode;
    double parLevel = 0;

    static CatalogueProduct fromRow(const Json& row);

    // false hides the product from ordering; a missing flag counts as active.
    bool active() const { return isActive.value_or(true); }
    bool hasPhoto() const { return !imageUrl.isEmpty(); }
    // The card's name: in Arabic `name_ar`, else `name_en`; in English `name_en`, else
    // `name_ar`; "—" when neither holds text.
    QString displayName(bool arabic) const;
};

// One department of the catalogue: key, English label, badge colour.
struct CatalogueDepartment {
    QString key;
    QString label;
    const colmera::ThemedColor* colour;
};
// "bar", "general", "kitchen", "shisha", in this order.
const QList<CatalogueDepartment>& catalogueDepartments();
// The department's label, or the key itself when it is not in the table (English; the
// caller translates).
QString catalogueDepartmentLabel(const QString& key);
// The department's badge colour in the installed theme; grey for a key outside the table.
QColor catalogueDepartmentColour(const QString& key);

// The columns the product edit sheet writes, in order: names and unit trimmed (null when
// blank), the chosen supplier, brand and department (null when none) and the active flag.
Json catalogueEditColumns(const QString& nameEn, const QString& nameAr, const QString& unit,
    const std::optional<QString>& supplierId, const std::optional<QString>& brandId,
    const std::optional<QString>& department, bool active);

// Copies written columns into a listed row (the card shows them without a reload).
void catalogueApplyColumns(Json& row, const Json& columns);

} // namespace app
