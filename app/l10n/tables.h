#pragma once

// The built-in translation tables, generated at build time from the *.tsv data files
// of app/l10n/ and app/core/l10n/ (see generate_tables.cmake for the format).

#include <span>
#include <string_view>

namespace app::l10n {

// English text -> Arabic text.
struct TextRow {
    std::u16string_view en;
    std::u16string_view ar;
};

// A screen's own wording of an English text, where it needs another than the shared
// tables give (`screen` is the screen's class name).
struct ScreenRow {
    std::u16string_view screen;
    std::u16string_view en;
    std::u16string_view ar;
};

// Screen title -> help text in English and Arabic (the Arabic may be empty).
struct HelpRow {
    std::u16string_view title;
    std::u16string_view en;
    std::u16string_view ar;
};

// The application's tables, in lookup order, and its page help.
std::span<const TextRow> firstRows();
std::span<const TextRow> secondRows();
std::span<const TextRow> thirdRows();
std::span<const ScreenRow> screenRows();
std::span<const HelpRow> pageInfoRows();

} // namespace app::l10n

namespace core::l10n {

// The core package's table and page help.
std::span<const app::l10n::TextRow> coreRows();
std::span<const app::l10n::HelpRow> pageInfoRows();

} // namespace core::l10n
