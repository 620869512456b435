#pragma once

// TEMPORARY ADAPTER, removed once the application state lands on main: the run mode
// and the View-As write lock as the switching client reads them. Until then the
// values live here and tests set them directly.

#include <QByteArrayView>
#include <QStringView>

namespace app {

struct DemoPendingState {
    static inline bool demoMode = false;
    static inline bool previewActive = false;
    // Reads, auth traffic and screen-visit logging pass; every other request is a write.
    static bool blocks(QByteArrayView method, QStringView path);
};

} // namespace app
