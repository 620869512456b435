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

// The folder Qt's translations are read from.
QString qtTranslationsFolder();

} // namespace app
