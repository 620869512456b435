#include "host/qt/qt_process_system.h"

#include <QApplication>

namespace host {

std::optional<std::vector<std::u16string>> QtProcessSystem::SplitCommandLine()
{
    std::vector<std::u16string> split;
    split.reserve(static_cast<std::size_t>(_arguments.size()));
    for (const QString& a : _arguments)
        split.push_back(a.toStdU16String());
    return split;
}

void QtProcessSystem::RunMessageLoop()
{
    // Only the host window's quit ends the loop, never the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::exec();
}

QStringList ArgumentsFromArgv(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace host
