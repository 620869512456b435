#pragma once

// Texts as they go into a cell of an exported file (CSV or workbook). The screens wrap
// money, clock times and mixed lines in invisible direction controls so they read
// right inside Arabic text; a file holds the plain text, so a spreadsheet can read,
// sort and search it.

#include <QString>

namespace platform::documents {

// U+200E, U+200F, U+061C and the embeddings, overrides and isolates U+202A-U+202E,
// U+2066-U+2069.
constexpr bool isDirectionControl(char16_t u)
{
    return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2066 && u <= 0x2069);
}

// The text without direction controls (the text itself, shared, when it has none).
QString plainCellText(const QString& text);

// A CSV text cell: plainCellText, then a leading "'" when it starts with "=", "+", "-",
// "@", a tab or a carriage return, so that a spreadsheet shows it as text instead of
// running it as a formula. A plain number ("-12", "+3.5", "-1e3") stays as it is.
QString csvCellText(const QString& text);

// Whether csvCellText of a text that starts with `first` is only the text without its
// direction controls (true for every first letter but a formula starter or a direction
// control), so a writer can copy the text and skip the controls as it goes.
constexpr bool csvCellKeepsText(char16_t first)
{
    const bool formula = first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t'
        || first == u'\r';
    return !formula && !isDirectionControl(first);
}

} // namespace platform::documents
