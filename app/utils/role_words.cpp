/*
 * Maps a role key to its English word through a fixed table, and builds a word from the key itself
 * when the table has none. roleText passes that English word to tr, so changing a word in the
 * table also changes the text tr is given.
 */
#include "app/utils/role_words.h"

#include "app/l10n/translations.h"

#include <QHash>
#include <QStringList>

namespace app {

QString roleWord(const QString& roleKey)
{
    static const QHash<QString, QString> words {
        { QStringLiteral("owner"), QStringLiteral("Owner") },
        { QStringLiteral("gm"), QStringLiteral("General Manager") },
        { QStringLiteral("om"), QStringLiteral("Operations Manager") },
        { QStringLiteral("branch_manager"), QStringLiteral("Branch Manager") },
        { QStringLiteral("branch_supervisor"), QStringLiteral("Branch Supervisor") },
        { QStringLiteral("head_kitchen"), QStringLiteral("Head Kitchen") },
        { QStringLiteral("head_bar"), QStringLiteral("Head Bar") },
        { QStringLiteral("head_shisha"), QStringLiteral("Head Shisha") },
        { QStringLiteral("hr"), QStringLiteral("HR") },
        { QStringLiteral("finance"), QStringLiteral("Finance") },
        { QStringLiteral("master_kitchen"), QStringLiteral("Master Kitchen") },
        { QStringLiteral("maintenance_supervisor"), QStringLiteral("Maintenance Supervisor") },
        { QStringLiteral("it"), QStringLiteral("IT") },
        { QStringLiteral("staff"), QStringLiteral("Staff") },
    };
    const QString key = roleKey.trimmed();
    // The lookup ignores case and outer blanks, so " GM " finds "General Manager".
    if (const auto it = words.constFind(key.toLower()); it != words.constEnd())
        return *it;
    QStringList parts;
    // The replace works on a copy because key is const. Skipping empty parts keeps doubled
    // separators from adding blanks: "night-_PORTER" splits into "night" and "PORTER" and gives
    // "Night Porter".
    for (const QString& part : QString(key).replace(QLatin1Char('-'), QLatin1Char('_')).split(QLatin1Char('_'), Qt::SkipEmptyParts))
        parts << part.left(1).toUpper() + part.mid(1).toLower();
    return parts.join(QLatin1Char(' '));
}

QString roleText(const QString& roleKey)
{
    return tr(roleWord(roleKey));
}

} // namespace app
