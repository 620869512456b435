/*
 * Keeps the language code in one function-local static shared by the readers and the setter,
 * without checking it.
 */
#include "app/l10n/language.h"

namespace app {

namespace {
QString& language()
{
    static QString code = QStringLiteral("en");
    return code;
}
} // namespace

const QString& currentLanguage()
{
    return language();
}

bool isArabic()
{
    return language() == QLatin1String("ar");
}

void setCurrentLanguage(const QString& code)
{
    language() = code;
}

} // namespace app
