#include "app/utils/file_download_io.h"

#include "app/l10n/translations.h"

#include "platform/documents/export_files.h"

namespace app {

QCoro::Task<QString> saveFile(QString name, QByteArray bytes)
{
    co_return platform::documents::saveExportFile(name, bytes);
}

platform::documents::ShareTexts exportShareTexts()
{
    platform::documents::ShareTexts texts;
    texts.saved = app::tr(QStringLiteral("Saved to the export folder:")) + QStringLiteral(" %1");
    texts.open = app::tr(QStringLiteral("Open"));
    texts.showInFolder = app::tr(QStringLiteral("Show in folder"));
    texts.noViewer = app::tr(QStringLiteral("No program opened %1"));
    texts.noFolder = app::tr(QStringLiteral("The folder could not be shown: %1"));
    return texts;
}

} // namespace app
