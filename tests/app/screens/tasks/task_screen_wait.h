#pragma once

// Waits for a task screen's first load (demo answers can land before a spy connects).

#include <QTest>

namespace testsupport {

template <typename S> void waitScreenLoaded(S& screen)
{
    QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
}

} // namespace testsupport
