/*
 * Builds the version label from macros given at compile time; unless both are defined, init() does
 * nothing and the label keeps its default.
 */
#include "app/config/app_version.h"

namespace app {

QString AppVersion::labelFor(const QString& version, const QString& buildNumber)
{
    QString out = QStringLiteral("v") + version;
    if (!buildNumber.isEmpty())
        out += QStringLiteral(" (") + buildNumber + QLatin1Char(')');
    return out;
}

void AppVersion::init()
{
#if defined(QUILLORA_VERSION) && defined(QUILLORA_BUILD_NUMBER)
    const QString version = QStringLiteral(QUILLORA_VERSION);
    if (!version.isEmpty())
        label = labelFor(version, QStringLiteral(QUILLORA_BUILD_NUMBER).trimmed());
#endif
}

} // namespace app
