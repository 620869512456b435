#pragma once

// Qt's own texts in the interface language: the print, file and message dialogs of the
// toolkit speak Arabic while the interface is Arabic (and, laid out right to left by the
// application, mirror), English otherwise.

#include <QString>

namespace app {

// Installs Qt's Arabic translations (qtbase_ar from the system's Qt translations folder)
// when `arabic`, removes them otherwise; a second call in the same language does nothing.
// Returns whether Qt's texts are now Arabic (false when the translations are not installed
// on this computer: the dialogs then stay in English).
bool useQtTranslations(bool arabic);

// An Arabic text of Qt's with each value it fills in ("%1", "%L2") as a first-strong
// isolate, so a path or a number reads as written inside the right-to-left sentence
// ("إنّ /tmp/a.pdf موجود", not with its leading "/" moved beside "إنّ"). Qt's translations
// are installed with it.
QString isolateQtValues(const QString& text);

// The folder Qt's translations are read from.
QString qtTranslationsFolder();

} // namespace app
