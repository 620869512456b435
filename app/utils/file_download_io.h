#pragma once

#include "platform/documents/document_output.h"

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

namespace app {

// Saves exported bytes (bank files, report exports) and gives the full path. The file
// lands in the user's export folder under a safe base name of `name`, replacing a file
// of that name. Fails (platform::documents::SaveError) when it cannot be written.
QCoro::Task<QString> saveFile(QString name, QByteArray bytes);

// The snack bar's texts for a file shared into the export folder, translated: what was
// saved, "Open" and "Show in folder".
platform::documents::ShareTexts exportShareTexts();

} // namespace app
