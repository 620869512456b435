/*
 * Finds Arabic wordings by their English text, in tables built on first use. trFor tries the
 * screen's own wording first and then goes through tr to trL, which searches the shared tables; a
 * miss at the end returns the English text.
 */
#include "app/l10n/translations.h"

#include "app/l10n/language.h"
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
// (screen, English) -> Arabic of the screens' own wordings.
const QHash<std::pair<QStringView, QStringView>, QStringView>& screenTable()
{
    // The lambda runs once to fill the map; for a repeated pair of screen and text the last row
    // wins.
    static const auto t = [] {
        QHash<std::pair<QStringView, QStringView>, QStringView> out;
        for (const l10n::ScreenRow& r : l10n::screenRows())
            out.insert({ QStringView(r.screen), QStringView(r.en) }, QStringView(r.ar));
        return out;
    }();
    return t;
}
} // namespace

QString trFor(QStringView screen, const QString& text)
{
    if (!app::isArabic())
        return text;
    if (const auto it = screenTable().constFind({ screen, QStringView(text) }); it != screenTable().constEnd())
        return it->toString();
    return tr(text);
}

std::optional<QString> screenWording(QStringView screen, QStringView text)
{
    // The language is not checked here, unlike in trFor, so an Arabic wording is returned even
    // while English is shown.
    if (const auto it = screenTable().constFind({ screen, text }); it != screenTable().constEnd())
        return it->toString();
    return std::nullopt;
}

QString trL(const QString& text, bool arabic)
{
    if (!arabic)
        return text;
    // The first table with the key wins, so an entry in the first hides the same key in the third.
    // Listing the tables builds all three on the first Arabic lookup.
    for (const l10n::TextTable* table : {&firstTable(), &secondTable(), &thirdTable()})
        if (const QStringView* ar = table->find(text))
            return ar->toString();
    return text;
}

QString tr(const QString& text)
{
    return trL(text, app::isArabic());
}

} // namespace app
