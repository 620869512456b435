/*
 * Turns a `product_master` row into typed values, and the edit sheet's inputs back into columns of
 * the same row. Reading goes through fromRow, which keeps a null column apart from an empty text
 * where the field is optional. Writing goes through catalogueEditColumns, whose result
 * catalogueApplyColumns can merge into a row already listed. One static department table supplies
 * both the labels and the badge colours.
 */
#include "app/screens/purchasing/catalogue_product.h"

#include "app/utils/values.h"

namespace app {

namespace {

std::optional<QString> catalogueOptText(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    if (v.is_null())
        return std::nullopt;
    return toText(v);
}

// "  Tea " gives "Tea"; "   " gives null, so a blank name is stored as no name.
Json catalogueTrimmedOrNull(const QString& s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
}

// Only a missing choice becomes null; an empty text that was set stays an empty text.
Json catalogueOptJson(const std::optional<QString>& s)
{
    return s ? Json(s->toStdString()) : Json(nullptr);
}

} // namespace

CatalogueProduct CatalogueProduct::fromRow(const Json& row)
{
    CatalogueProduct p;
    p.id = rowText(row, "id");
    p.tenantId = rowText(row, "tenant_id");
    p.code = rowText(row, "code");
    p.nameEn = catalogueOptText(row, "name_en");
    p.nameAr = catalogueOptText(row, "name_ar");
    p.unit = catalogueOptText(row, "unit");
    p.department = catalogueOptText(row, "department");
    p.brandId = catalogueOptText(row, "brand_id");
    p.supplierId = catalogueOptText(row, "supplier_id");
    p.imageUrl = rowText(row, "image_url");
    // Anything but true or false leaves the flag unset, which active() reads as active.
    const Json& active = rowField(row, "is_active");
    if (active.is_boolean())
        p.isActive = active.get<bool>();
    p.createdAt = rowText(row, "created_at");
    p.barcode = catalogueOptText(row, "barcode");
    p.parLevel = rowNumber(row, "par_level");
    return p;
}

QString CatalogueProduct::displayName(bool arabic) const
{
    const QString en = nameEn.value_or(QString());
    const QString ar = nameAr.value_or(QString());
    const QString first = arabic ? ar : en;
    const QString second = arabic ? en : ar;
    if (!first.isEmpty())
        return first;
    if (!second.isEmpty())
        return second;
    return QStringLiteral("—");
}

const QList<CatalogueDepartment>& catalogueDepartments()
{
    // Each entry points to its themed colour instead of holding a QColor: the table is built once,
    // and a stored colour would not follow a later theme change.
    static const QList<CatalogueDepartment> table {
        { QStringLiteral("bar"), QStringLiteral("Bar"), &colmera::departmentBar },
        { QStringLiteral("general"), QStringLiteral("General"), &colmera::departmentGeneral },
        { QStringLiteral("kitchen"), QStringLiteral("Kitchen"), &colmera::departmentKitchen },
        { QStringLiteral("shisha"), QStringLiteral("Shisha"), &colmera::departmentShisha },
    };
    return table;
}

QString catalogueDepartmentLabel(const QString& key)
{
    for (const CatalogueDepartment& d : catalogueDepartments())
        if (d.key == key)
            return d.label;
    return key;
}

QColor catalogueDepartmentColour(const QString& key)
{
    for (const CatalogueDepartment& d : catalogueDepartments())
        if (d.key == key)
            return d.colour->current();
    return colmera::departmentGeneral.current();
}

Json catalogueEditColumns(const QString& nameEn, const QString& nameAr, const QString& unit,
    const std::optional<QString>& supplierId, const std::optional<QString>& brandId,
    const std::optional<QString>& department, bool active)
{
    Json m = Json::object();
    m["name_en"] = catalogueTrimmedOrNull(nameEn);
    m["name_ar"] = catalogueTrimmedOrNull(nameAr);
    m["unit"] = catalogueTrimmedOrNull(unit);
    m["supplier_id"] = catalogueOptJson(supplierId);
    m["brand_id"] = catalogueOptJson(brandId);
    m["department"] = catalogueOptJson(department);
    m["is_active"] = active;
    return m;
}

// Null values are copied too, so a field cleared in the sheet is cleared in the row; columns not
// named, such as id and code, keep their values.
void catalogueApplyColumns(Json& row, const Json& columns)
{
    if (!row.is_object() || !columns.is_object())
        return;
    for (auto it = columns.begin(); it != columns.end(); ++it)
        row[it.key()] = it.value();
}

} // namespace app
