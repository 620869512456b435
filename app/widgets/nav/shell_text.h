#pragma once

// ADAPTER until the translation lookup and the money formats are on this branch:
// the shell's rules call these, which then forward to the shared ones.

#include <QDateTime>
#include <QString>

namespace app {

// The translation of an English text in the interface language.
QString shellTr(const QString& english);
// Whether the interface language is Arabic.
bool shellArabic();
// "#,##0" grouping with halves away from zero.
QString shellFmtNum(double value);
// The currency word, a no-break space and shellFmtNum.
QString shellFmtEgp(double value);

// An ISO-8601 moment as the backend writes it, or an invalid QDateTime.
QDateTime shellParseMoment(const QString& text);

} // namespace app
