#include "app/theme/fonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

namespace app {

QStringList loadBundledFonts()
{
    static const QStringList loaded = [] {
        QStringList families;
        const QDir dir(QStringLiteral(":/assets/fonts"));
        for (const QString& file : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
            if (id < 0)
                continue;
            for (const QString& fam : QFontDatabase::applicationFontFamilies(id))
                if (!families.contains(fam))
                    families << fam;
        }
        // Latin-only families fall back to a shaped Arabic face for Arabic text.
        const QStringList arabic = {QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Naskh Arabic"),
                                    QStringLiteral("Amiri")};
        for (const QString& fam : {QStringLiteral("DM Sans"), QStringLiteral("Plus Jakarta Sans")})
            QFont::insertSubstitutions(fam, arabic);
        return families;
    }();
    return loaded;
}

} // namespace app
