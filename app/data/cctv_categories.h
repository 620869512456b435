#pragma once

// The categories of a CCTV incident report and their Arabic names: the register, its
// new-report sheet and the demo store all write and read `report_type` through these.

#include <QList>
#include <QString>

namespace app {

struct CctvCategory {
    const char* key;
    const char* arabic;
};
// The ten categories in order; the first is a new report's default.
const QList<CctvCategory>& cctvCategories();
// The Arabic name in Arabic for a known key, else the stored text.
QString cctvCategoryName(const QString& stored, bool arabic);
QString cctvCategoryArabic(const QString& key);
bool cctvIsCategory(const QString& key);

} // namespace app
