#pragma once

// A hash map over a built-in table, made once on first use. Keys and values point
// into the constant table data.

#include "app/l10n/tables.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <optional>

namespace app::l10n {

class TextTable {
public:
    explicit TextTable(std::span<const TextRow> rows);
    // The Arabic of an English key, or nothing.
    const QStringView* find(QStringView key) const;

private:
    QHash<QStringView, QStringView> _map;
};

class HelpTable {
public:
    explicit HelpTable(std::span<const HelpRow> rows);
    const HelpRow* find(QStringView title) const;

private:
    QHash<QStringView, const HelpRow*> _map;
};

// The help of a title: nothing when absent; the Arabic when asked for and not empty,
// else the English.
std::optional<QString> helpText(const HelpTable& table, const QString& title, bool arabic);

} // namespace app::l10n
