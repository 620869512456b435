/*
 * Builds hash maps over constant rows without copying text, so the row data must outlive the
 * tables.
 */
#include "app/l10n/lookup_table.h"

namespace app::l10n {

namespace {
QStringView view(std::u16string_view s)
{
    return QStringView(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

TextTable::TextTable(std::span<const TextRow> rows)
{
    _map.reserve(static_cast<qsizetype>(rows.size()));
    // Inserting an existing key replaces its value, so the last of duplicate rows wins.
    for (const TextRow& r : rows)
        _map.insert(view(r.en), view(r.ar));
}

const QStringView* TextTable::find(QStringView key) const
{
    // The returned pointer refers into the map itself; null means no such key.
    const auto it = _map.constFind(key);
    return it == _map.cend() ? nullptr : &it.value();
}

HelpTable::HelpTable(std::span<const HelpRow> rows)
{
    _map.reserve(static_cast<qsizetype>(rows.size()));
    for (const HelpRow& r : rows)
        _map.insert(view(r.title), &r);
}

const HelpRow* HelpTable::find(QStringView title) const
{
    const auto it = _map.constFind(title);
    return it == _map.cend() ? nullptr : it.value();
}

} // namespace app::l10n
