// Where the program's configuration comes from: the settings file named by
// QUILLORA_CONFIG (else the one in the user's config folder), each key overridden by
// its QUILLORA_<KEY> environment variable.

#include "app/config/app_config.h"
#include "tests/support/test_registry.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The cases share one temporary folder and the process environment. Those that need a settings
// file write one under a name of its own and point QUILLORA_CONFIG at it before asking AppConfig
// anything, and cleanup() clears the variables again.
class TestAppConfig : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

    QString writeSettings(const QString& name, const QList<std::pair<QString, QString>>& values)
    {
        const QString path = _dir.filePath(name);
        QSettings file(path, QSettings::IniFormat);
        // A slash in a key makes an INI section, so "backend/url" is stored as url under
        // [backend].
        for (const auto& [key, value] : values)
            file.setValue(key, value);
        // QSettings writes at a time of its own choosing; sync() puts the values on disk before
        // the path is handed out.
        file.sync();
        return path;
    }

private slots:
    // Runs after each case, a failed one too. The environment belongs to the whole process, so a
    // variable left set would override the settings of the next case.
    void cleanup()
    {
        qunsetenv("QUILLORA_CONFIG");
        qunsetenv("QUILLORA_BACKEND_URL");
        qunsetenv("QUILLORA_SUPPORT_WHATSAPP");
    }

    void withoutTheVariableTheUsersConfigFolderHoldsTheFile()
    {
        qunsetenv("QUILLORA_CONFIG");
        // Only the path is compared, so the file need not exist in the user's folder.
        QCOMPARE(app::AppConfig::settingsFilePath(),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                + QStringLiteral("/Quillora/config.ini"));
    }

    void theVariableNamesAnotherFileAndItsKeysAreRead()
    {
        const QString path = writeSettings(QStringLiteral("other.ini"),
            { { QStringLiteral("backend/url"), QStringLiteral("https://api.example.test") },
                { QStringLiteral("backend/anon_key"), QStringLiteral("public-key") },
                { QStringLiteral("support/whatsapp"), QStringLiteral("+201000000000") } });
        qputenv("QUILLORA_CONFIG", path.toUtf8());
        QCOMPARE(app::AppConfig::settingsFilePath(), path);
        // backendUrl() answers from the key backend/url and backendKey() from backend/anon_key.
        QCOMPARE(app::AppConfig::backendUrl(), QStringLiteral("https://api.example.test"));
        QCOMPARE(app::AppConfig::backendKey(), QStringLiteral("public-key"));
        QCOMPARE(
            app::AppConfig::setting(QStringLiteral("support/whatsapp")), QStringLiteral("+201000000000"));
        // A key the file does not hold is empty.
        QCOMPARE(app::AppConfig::setting(QStringLiteral("push/project")), QString());
    }

    void anEnvironmentVariableWinsOverTheFile()
    {
        const QString path = writeSettings(QStringLiteral("env.ini"),
            { { QStringLiteral("backend/url"), QStringLiteral("https://file.example.test") },
                { QStringLiteral("support/whatsapp"), QStringLiteral("+201000000000") } });
        qputenv("QUILLORA_CONFIG", path.toUtf8());
        // The variable's name is the key in capitals with its slash as an underscore: backend/url
        // is overridden by QUILLORA_BACKEND_URL.
        qputenv("QUILLORA_BACKEND_URL", "https://env.example.test");
        // Set but empty still counts: the file's value is not used.
        qputenv("QUILLORA_SUPPORT_WHATSAPP", "");
        QCOMPARE(app::AppConfig::backendUrl(), QStringLiteral("https://env.example.test"));
        QCOMPARE(app::AppConfig::setting(QStringLiteral("support/whatsapp")), QString());
    }

    void aMissingFileGivesNothing()
    {
        // filePath() only builds a name and creates nothing, so the variable points at a file that
        // is not there. The answer is then an empty string.
        qputenv("QUILLORA_CONFIG", _dir.filePath(QStringLiteral("absent.ini")).toUtf8());
        QCOMPARE(app::AppConfig::backendUrl(), QString());
    }
};

QUILLORA_TEST(TestAppConfig)
#include "test_app_config.moc"
