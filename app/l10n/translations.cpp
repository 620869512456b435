#include "app/l10n/translations.h"

#include "app/app_state.h"
#include "app/l10n/lookup_table.h"

namespace app {

namespace {
const l10n::TextTable& firstTable()
{
    static const l10n::TextTable t(l10n::firstRows());
    return t;
}
const l10n::TextTable& secondTable()
{
    static const l10n::TextTable t(l10n::secondRows());
    return t;
}
const l10n::TextTable& thirdTable()
{
    static const l10n::TextTable t(l10n::thirdRows());
    return t;
}
} // namespace

QString trL(const QString& text, bool arabic)
{
    if (!arabic)
        return text;
    for (const l10n::TextTable* table : {&firstTable(), &secondTable(), &thirdTable()})
        if (const QStringView* ar = table->find(text))
            return ar->toString();
    return text;
}

QString tr(const QString& text)
{
    return trL(text, AppState::instance().isArabic());
}

} // namespace app
