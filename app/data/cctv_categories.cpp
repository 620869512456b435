/*
 * Finds incident categories by their English key in a fixed table, scanning it from the start.
 * Text that matches no key is handed back as it stands.
 */
#include "app/data/cctv_categories.h"

namespace app {

const QList<CctvCategory>& cctvCategories()
{
    // The entries are plain UTF-8 bytes, so readers have to convert them with QString::fromUtf8,
    // as the lookups below do.
    static const QList<CctvCategory> list {
        { "Uniform Violation", "مخالفة الزي الموحد" },
        { "Food Safety Violation", "مخالفة اشتراطات سلامة الغذاء" },
        { "Health & Safety Violation", "انتهاك قواعد الصحة و سلامة الغذاء" },
        { "Not Following Work Procedures", "عدم اتباع اجراءات العمل" },
        { "Poor Customer Service", "سوء التعامل مع العملاء" },
        { "Late Arrival", "التأخر في الحضور" },
        { "Absence Without Permission", "الغياب بدون اذن" },
        { "Phone Use During Work", "استخدام الهاتف اثناء العمل" },
        { "Dress Code Violation", "مخالفة سياسة اللباس" },
        { "Other", "اخرى" },
    };
    return list;
}

// The match is exact, including case: "Late Arrival" is found, "late arrival" is not.
bool cctvIsCategory(const QString& key)
{
    for (const CctvCategory& c : cctvCategories())
        if (key == QString::fromUtf8(c.key))
            return true;
    return false;
}

QString cctvCategoryArabic(const QString& key)
{
    for (const CctvCategory& c : cctvCategories())
        if (key == QString::fromUtf8(c.key))
            return QString::fromUtf8(c.arabic);
    return key;
}

// The result is for display; translating it again would find no key and return it unchanged.
QString cctvCategoryName(const QString& stored, bool arabic)
{
    return arabic && cctvIsCategory(stored) ? cctvCategoryArabic(stored) : stored;
}

} // namespace app
