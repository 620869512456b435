#include "app/main.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillora"));
    QApplication::setOrganizationName(QStringLiteral("Quillora"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLORA_VERSION));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quillora"));
    window.resize(1366, 820);
    window.setCentralWidget(app::createRoot(&window));
    window.show();
    return QApplication::exec();
}
