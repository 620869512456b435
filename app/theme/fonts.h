#pragma once

#include <QStringList>

namespace app {

// Registers the bundled families ("DM Sans", "Cairo", "Plus Jakarta Sans") once per
// process and gives each an Arabic-capable fallback from the system fonts. Returns
// the families that were loaded.
QStringList loadBundledFonts();

// At start, before the first frame: only the families the splash draws ("DM Sans";
// "Cairo" too in Arabic). The rest waits for loadBundledFonts(), which the root calls
// once its first frame is out (or when the first screen after the splash comes).
void loadSplashFonts(bool arabic);

// True from loadSplashFonts() until loadBundledFonts() has run.
bool bundledFontsDeferred();

} // namespace app
