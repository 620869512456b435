#pragma once

// The wording of a write refused while a View-As preview runs: the preview write lock
// answers a refused request with it, and the error wording shows it as it is.

#include <QString>

namespace app {

inline const QString kPreviewReadOnlyMessage
    = QStringLiteral("Preview mode is read-only. Exit View-As to make changes.");

} // namespace app
