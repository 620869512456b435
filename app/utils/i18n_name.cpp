/*
 * Picks between a row's two name columns, testing for blanks on a trimmed copy so the stored text
 * is returned unchanged.
 */
#include "app/utils/i18n_name.h"

#include "app/utils/values.h"

namespace app {

QString localizedName(const Json& row, bool isArabic)
{
    const QString name = rowText(row, "name");
    const QString nameEn = rowText(row, "name_en");
    if (!isArabic && !nameEn.trimmed().isEmpty())
        return nameEn;
    if (!name.trimmed().isEmpty())
        return name;
    return nameEn;
}

} // namespace app
