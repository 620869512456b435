#pragma once

#include <QStringList>

namespace app {

// Registers the bundled families ("DM Sans", "Cairo", "Plus Jakarta Sans") once per
// process and gives each an Arabic-capable fallback from the system fonts. Returns
// the families that were loaded.
QStringList loadBundledFonts();

} // namespace app
