#include "app/utils/file_download_io.h"

#include "app/l10n/translations.h"
#include "app/utils/format.h"

#include "platform/documents/export_files.h"

namespace app {

QCoro::Task<QString> saveFile(QString name, QByteArray bytes)
{
    co_return platform::documents::saveExportFile(name, bytes);
}

platform::documents::ShareTexts exportShareTexts()
{
    // The file or folder name stands in a run of its own, so a Latin name keeps its order
    // inside an Arabic line.
    const QString name = ltrIsolated(QStringLiteral("%1"));
    platform::documents::ShareTexts texts;
    texts.saved = app::tr(QStringLiteral("Saved to the export folder:")) + QLatin1Char(' ') + name;
    texts.open = app::tr(QStringLiteral("Open"));
    texts.showInFolder = app::tr(QStringLiteral("Show in folder"));
    texts.noViewer = app::tr(QStringLiteral("No program opened %1")).replace(QStringLiteral("%1"), name);
    texts.noFolder = app::tr(QStringLiteral("The folder could not be shown: %1")).replace(QStringLiteral("%1"), name);
    return texts;
}

} // namespace app
