// The desktop program: opens the main window, starts the application library from
// the data folder beside this program inside it, and runs until the window closes.

#include "host/core/engine_library.h"
#include "host/core/host_entry.h"
#include "host/qt/first_paint_report.h"
#include "host/qt/qt_library_loader.h"
#include "host/qt/qt_process_system.h"
#include "host/qt/qt_window_system.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // Every argument goes to the application, also those Qt reads for itself.
    const QStringList arguments = host::ArgumentsFromArgv(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillora"));
    QApplication::setOrganizationName(QStringLiteral("Quillora"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLORA_HOST_VERSION));
    if (host::FirstPaintReportWanted())
        host::ReportFirstPaint(application);

    host::QtProcessSystem process(arguments);
    host::QtWindowSystem windows(QStringLiteral(":/host/quillora.png"));
    host::QtLibraryLoader loader;
    host::EngineLibrary engines(loader);
    const int code = host::RunHost(process, windows, engines);
    if (code != host::kExitNormal && !loader.lastError().isEmpty())
        std::fprintf(stderr, "Quillora: %s\n", qPrintable(loader.lastError()));
    return code;
}
