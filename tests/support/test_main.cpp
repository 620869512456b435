// The shared main of every test executable: offscreen platform, test-mode standard
// paths (no real preferences touched), a home folder of its own (exports go to the
// documents folder under it, never the user's), a pinned clock, no animations; then every
// registered test class in name order. "-class Name" runs one class only; other
// arguments go to QtTest.

#include "tests/support/test_registry.h"
#include "tests/support/test_clock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>
#include <string>

namespace testsupport {

static std::map<std::string, TestFactory>& registry()
{
    static std::map<std::string, TestFactory> r;
    return r;
}

bool registerTest(const char* name, TestFactory factory)
{
    registry().emplace(name, std::move(factory));
    return true;
}

} // namespace testsupport

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Africa/Cairo");
    qputenv("QUILLORA_REDUCED_MOTION", "1");
    QStandardPaths::setTestModeEnabled(true);
    // A home of the run's own; the font cache stays where it was, so fonts load fast.
    QTemporaryDir home;
    if (home.isValid()) {
        if (qEnvironmentVariableIsEmpty("XDG_CACHE_HOME"))
            qputenv("XDG_CACHE_HOME", QFile::encodeName(QDir::homePath() + QStringLiteral("/.cache")));
        qputenv("HOME", QFile::encodeName(home.path()));
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillora-tests"));
    QApplication::setOrganizationName(QStringLiteral("Quillora"));

    QStringList args;
    QString only;
    for (int i = 0; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("-class") && i + 1 < argc) {
            only = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        args << a;
    }

    int failures = 0;
    for (const auto& [name, make] : testsupport::registry()) {
        if (!only.isEmpty() && only != QString::fromStdString(name))
            continue;
        testsupport::pinDefaultClock();
        std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), args);
    }
    return failures == 0 ? 0 : 1;
}
