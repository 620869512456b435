#pragma once

#include <QString>

namespace app {

// The version label shown on the sign-in and settings screens: "v", the version and,
// when there is a build number, the number in parentheses ("v2.1.0 (7)").
struct AppVersion {
    // "v1.0.0" until init() has read the build's version, and after a failed read.
    static inline QString label = QStringLiteral("v1.0.0");

    // Reads the version and build number this program was built with. Never fails.
    static void init();

    // The label for a version and build number.
    static QString labelFor(const QString& version, const QString& buildNumber);
};

} // namespace app
