#include "app/utils/file_download_io.h"

#include "platform/documents/export_files.h"

namespace app {

QCoro::Task<QString> saveFile(QString name, QByteArray bytes)
{
    co_return platform::documents::saveExportFile(name, bytes);
}

} // namespace app
