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
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

// The program folder the host starts the application from: the tests' own folder, whose
// data/app.so is the library this test links (the build links it there), so what the
// started application holds is what the test reads.
QString programFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

// The lines a tool (binutils, ldd) prints about a library, empty when the tool is missing.
QStringList toolLines(const QString& tool, const QStringList& arguments)
{
    QProcess run;
    run.start(tool, arguments);
    if (!run.waitForFinished(30000) || run.exitCode() != 0)
        return {};
    return QString::fromUtf8(run.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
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
        host::QtWindowSystem windows(QStringLiteral(":/host/quillora.png"));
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
        // Hidden until the application's first frame, and its icon read only after it.
        QVERIFY(!top->isVisible());
        QVERIFY(top->windowIcon().isNull());
        QTRY_VERIFY(top->isVisible());
        QTRY_VERIFY(!top->windowIcon().isNull());
        QCOMPARE(QApplication::windowIcon().cacheKey(), top->windowIcon().cacheKey());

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

    void theShippedProgramStartsToItsFirstFrame()
    {
        // The program as built, with the library beside it that exports only the entry
        // table: it loads, finds the table, and draws the splash's first frame.
        const QString program = QStringLiteral(QUILLORA_HOST_PROGRAM);
        const QString library = QFileInfo(program).absolutePath() + QStringLiteral("/data/app.so");
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUILLORA_FIRST_PAINT_REPORT"), QStringLiteral("1"));
        // Its preferences and files go to a folder of the test's own.
        QTemporaryDir home;
        for (const char* place : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            env.insert(QLatin1String(place), home.path() + u'/' + QLatin1String(place));
        run.setProcessEnvironment(env);
        run.start(program, {});
        QVERIFY2(run.waitForFinished(60000), "the program did not end after its first frame");
        QCOMPARE(run.exitCode(), 0);
        QVERIFY2(run.readAllStandardOutput().contains("first paint\n"), run.readAllStandardError().constData());

        // It exports the entry table and none of the application's own names (which
        // the loader would otherwise look up across every loaded library).
        QStringList names;
        for (const QString& line : toolLines(QStringLiteral("nm"), { QStringLiteral("-D"), QStringLiteral("--defined-only"), library }))
            names << line.section(u' ', -1);
        if (names.isEmpty())
            QSKIP("nm is not available");
        QVERIFY(names.contains(QStringLiteral("quillora_engine_api")));
        QCOMPARE(names.filter(QRegularExpression(QStringLiteral("^_ZN?K?(3app|4core|4host|8platform)"))), QStringList());
        QVERIFY2(names.size() < 100, qPrintable(QString::number(names.size())));
        // The spreadsheet libraries are opened when a workbook is first made or read, the
        // QR code library when a code is first made, and the modules beside the library on
        // first use: the print dialog and the PDF renderer on the first print, the cameras
        // (Qt Multimedia, GStreamer, PulseAudio) when a scanner opens one, the code reader
        // (ZXing) on the first read of a picture, the position source (QtPositioning)
        // when a position is first asked for. Neither the program's library nor the one
        // the other programs link (the platform layer inside it) needs them, directly or
        // through another library.
        const QString linked = QFileInfo(program).absolutePath() + QStringLiteral("/../lib/libapp.so");
        for (const QString& file : { library, linked }) {
            const QStringList needed
                = toolLines(QStringLiteral("objdump"), { QStringLiteral("-p"), file }).filter(QStringLiteral("NEEDED"));
            QVERIFY2(!needed.isEmpty(), qPrintable(file));
            QCOMPARE(needed.filter(QRegularExpression(QStringLiteral("libxlsxwriter|libzip|libqrencode|libQt6Pdf|libQt6PrintSupport|libQt6Multimedia|libZXing|libQt6Positioning"))),
                QStringList());
            const QStringList loaded = toolLines(QStringLiteral("ldd"), { file });
            QVERIFY2(!loaded.isEmpty(), qPrintable(file));
            QCOMPARE(loaded.filter(QRegularExpression(QStringLiteral("libQt6PrintSupport|libqrencode|libQt6Multimedia|libpulse|libgst|libZXing|libQt6Positioning"))), QStringList());
        }
        for (const char* module : { "pdf_pages.so", "camera_capture.so", "code_reader.so", "positions.so" })
            QVERIFY2(QFileInfo::exists(QFileInfo(library).absolutePath() + u'/' + QLatin1String(module)), module);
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
