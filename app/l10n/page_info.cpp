/*
 * Answers page help from a table built on first use, choosing the language per call.
 */
#include "app/l10n/page_info.h"

#include "app/l10n/lookup_table.h"

namespace app {

namespace {
const l10n::HelpTable& helpTable()
{
    static const l10n::HelpTable t(l10n::pageInfoRows());
    return t;
}
} // namespace

namespace l10n {
std::optional<QString> helpText(const HelpTable& table, const QString& title, bool arabic)
{
    // An exact title match is needed; an entry with empty Arabic falls back to English, and only
    // an unknown title gives nothing.
    const HelpRow* row = table.find(title);
    if (!row)
        return std::nullopt;
    if (arabic && !row->ar.empty())
        return QString::fromUtf16(row->ar.data(), static_cast<qsizetype>(row->ar.size()));
    return QString::fromUtf16(row->en.data(), static_cast<qsizetype>(row->en.size()));
}
} // namespace l10n

std::optional<QString> pageInfo(const QString& title, bool arabic)
{
    return l10n::helpText(helpTable(), title, arabic);
}

} // namespace app
