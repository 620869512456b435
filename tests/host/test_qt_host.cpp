// The host over Qt with the real application library, loaded from the program's
// data folder as the program does.

#include "app/engine_entry.h"
#include "host/core/engine_library.h"
#include "host/core/host_entry.h"
#include "host/core/host_window.h"
#include "host/qt/qt_library_loader.h"
#include "host/qt/qt_process_system.h"
#include "host/qt/qt_window_system.h"
#include "platform/registrar/plugin_registrar.h"
#include "tests/support/test_registry.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

// The folder of the built program: the tests sit beside it in the build tree.
QString programFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
}

QWidget* visibleHostWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QLatin1String("Quillora"))
            return w;
    return nullptr;
}

void dropDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class QtHostTest : public QObject {
    Q_OBJECT

private slots:
    void init() { platform::registrar::resetForTests(); }
    void cleanup()
    {
        dropDeferredDeletes();
        QVERIFY(!visibleHostWindow());
    }

    void showsTheApplicationFromTheDataFolder()
    {
        host::QtWindowSystem windows;
        host::QtLibraryLoader loader(programFolder());
        host::EngineLibrary engines(loader);
        host::EngineProject project = host::MakeEngineProject();
        project.entryArguments = { "--x", "\xC3\xBC" };

        auto window = std::make_unique<host::HostWindow>(windows, engines, project);
        QVERIFY2(window->Open(host::kWindowTitle, host::kWindowOrigin, host::kWindowSize),
            qPrintable(loader.lastError()));
        QCOMPARE(QString::fromStdU16String(engines.libraryPath()), programFolder() + "/data/app.so");

        auto* top = static_cast<QWidget*>(window->windowHandle());
        QCOMPARE(top->windowTitle(), QStringLiteral("Quillora"));
        QCOMPARE(top->pos(), QPoint(10, 10));
        QCOMPARE(top->size(), QSize(1366, 820));
        // Hidden until the application's first frame.
        QVERIFY(!top->isVisible());
        QTRY_VERIFY(top->isVisible());

        QPointer<QWidget> view = static_cast<QWidget*>(window->contentHandle());
        QVERIFY(view);
        QCOMPARE(view->parentWidget(), top);
        // Shown, the window is kept inside the screen's available area (frame included),
        // and the view fills it.
        QTRY_COMPARE(view->geometry(), QRect(QPoint(0, 0), top->size()));
        const QRect area = top->screen()->availableGeometry();
        QVERIFY(area.contains(top->frameGeometry().topLeft()));
        if (area.width() >= top->minimumWidth() && area.height() >= top->minimumHeight())
            QVERIFY(area.contains(top->frameGeometry()));
        top->resize(1100, 760);
        QTRY_COMPARE(view->geometry(), QRect(0, 0, 1100, 760));
        // The application sets the window's smallest size; the view follows it there too.
        top->resize(600, 400);
        QTRY_COMPARE(view->geometry(), QRect(QPoint(0, 0), top->minimumSize()));
        QVERIFY(top->minimumSize().width() >= 1024);

        QCOMPARE(app::entryArguments(), (std::vector<std::string> { "--x", "\xC3\xBC" }));
        QCOMPARE(platform::registrar::registeredPlugins(),
            (std::vector<std::string> { "app_links", "connectivity", "file_selection", "push_core",
                "geolocation", "local_auth", "printing", "url_launcher" }));
        QVERIFY(platform::registrar::isRegistered("printing"));
        QVERIFY(!platform::registrar::isRegistered("push_messaging"));

        // Closing: the view goes while the window is being destroyed.
        QPointer<QWidget> topAlive = top;
        top->close();
        QVERIFY(!view);
        QVERIFY(topAlive && !topAlive->isVisible());
        QVERIFY(!window->windowHandle());
        window.reset();
        dropDeferredDeletes();
        QVERIFY(!topAlive);
    }

    void runEndsWithZeroWhenTheWindowCloses()
    {
        // The command line as the program receives it, bytes in the locale's UTF-8.
        char name[] = "/opt/quillora/Quillora";
        char option[] = "--x";
        char umlaut[] = "\xC3\xBC";
        char* argv[] = { name, option, umlaut };
        host::QtProcessSystem process(host::ArgumentsFromArgv(3, argv));
        host::QtWindowSystem windows;
        host::QtLibraryLoader loader(programFolder());
        host::EngineLibrary engines(loader);
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, this, [] {
            if (QWidget* w = visibleHostWindow())
                w->close();
        });
        closer.start();
        QTimer guard; // never hang the run
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [] { QCoreApplication::exit(99); });
        guard.start(20000);
        QCOMPARE(host::RunHost(process, windows, engines), int(host::kExitNormal));
        // Exactly two UTF-8 texts, the program's own name not among them.
        QCOMPARE(app::entryArguments(), (std::vector<std::string> { "--x", "\xC3\xBC" }));
    }

    void neverLoadsFromTheWorkingDirectory()
    {
        // The working directory holds the real library; the program's folder does not.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(programFolder()));
        QTemporaryDir elsewhere;
        host::QtProcessSystem process({ QStringLiteral("Quillora") });
        host::QtWindowSystem windows;
        host::QtLibraryLoader loader(elsewhere.path());
        host::EngineLibrary engines(loader);
        const int code = host::RunHost(process, windows, engines);
        QDir::setCurrent(before);
        QCOMPARE(code, int(host::kExitFailed));
        QVERIFY(!engines.api());
        QVERIFY(loader.lastError().contains(elsewhere.path()));
    }
};

QUILLORA_TEST(QtHostTest)
#include "test_qt_host.moc"
