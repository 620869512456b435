/*
 * Looks up each configuration value when it is asked for, first in the environment and then in an
 * INI file.
 */
#include "app/config/app_config.h"

#include <QSettings>
#include <QStandardPaths>

namespace app {

namespace {
QByteArray environmentName(const QString& key)
{
    QString name = key.toUpper();
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('.'), QLatin1Char('_'));
    return "QUILLORA_" + name.toLatin1();
}
} // namespace

QString AppConfig::settingsFilePath()
{
    const QString named = qEnvironmentVariable("QUILLORA_CONFIG");
    if (!named.isEmpty())
        return named;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Quillora/config.ini");
}

QString AppConfig::aiModel()
{
    const QString set = setting(QString::fromLatin1(kAiModel)).trimmed();
    // The value is trimmed first, so a setting of blanks also gives the default.
    return set.isEmpty() ? QStringLiteral("claude-haiku-4-5-20251001") : set;
}

QString AppConfig::setting(const QString& key)
{
    const QByteArray env = environmentName(key);
    // Being set is enough: an empty variable hides the file's value instead of falling through to
    // it.
    if (qEnvironmentVariableIsSet(env.constData()))
        return qEnvironmentVariable(env.constData());
    const QSettings file(settingsFilePath(), QSettings::IniFormat);
    return file.value(key).toString();
}

} // namespace app
