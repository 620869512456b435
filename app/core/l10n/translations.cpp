/*
 * Looks English wording up in the package's own tables, which are built from their rows on first
 * use and kept for later calls; tr asks the application for the language and hands over to trL.
 */
#include "app/core/l10n/translations.h"

#include "app/l10n/language.h"
#include "app/l10n/lookup_table.h"

namespace core {

namespace {
const app::l10n::TextTable& coreTable()
{
    static const app::l10n::TextTable t(l10n::coreRows());
    return t;
}
const app::l10n::HelpTable& coreHelpTable()
{
    static const app::l10n::HelpTable t(l10n::pageInfoRows());
    return t;
}
} // namespace

QString trL(const QString& text, bool arabic)
{
    if (!arabic)
        return text;
    if (const QStringView* ar = coreTable().find(text))
        return ar->toString();
    // Wording without an entry is shown in English.
    return text;
}

QString tr(const QString& text)
{
    return trL(text, app::isArabic());
}

std::optional<QString> pageInfo(const QString& title, bool arabic)
{
    return app::l10n::helpText(coreHelpTable(), title, arabic);
}

} // namespace core
