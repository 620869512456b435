/*
 * Registers the font files in the resources with Qt, either in two stages (the splash's few first,
 * the rest later) or all at once. Both loading calls go through loadFiles and share one
 * process-wide record, which keeps a file from being registered twice and tells the theme code
 * whether the rest is still to come.
 */
#include "app/theme/fonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QSet>

namespace app {

namespace {

struct BundledFonts {
    QSet<QString> loadedFiles;
    QStringList families;
    bool substituted = false;
    bool all = false;
    bool deferred = false;
};

BundledFonts& bundled()
{
    static BundledFonts fonts;
    return fonts;
}

// Loads the bundled files whose names start with one of `prefixes` (all when empty),
// each once.
void loadFiles(const QStringList& prefixes)
{
    BundledFonts& fonts = bundled();
    const QDir dir(QStringLiteral(":/assets/fonts"));
    for (const QString& file : dir.entryList({ QStringLiteral("*.ttf") }, QDir::Files, QDir::Name)) {
        if (fonts.loadedFiles.contains(file))
            continue;
        if (!prefixes.isEmpty()
            && std::none_of(prefixes.begin(), prefixes.end(), [&](const QString& p) { return file.startsWith(p); }))
            continue;
        // Marked before the attempt, so a file that Qt refuses (id below 0) is not tried again by
        // a later call.
        fonts.loadedFiles.insert(file);
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        if (id < 0)
            continue;
        for (const QString& fam : QFontDatabase::applicationFontFamilies(id))
            if (!fonts.families.contains(fam))
                fonts.families << fam;
    }
    if (!fonts.substituted) {
        fonts.substituted = true;
        // Latin-only families fall back to a shaped Arabic face for Arabic text.
        const QStringList arabic = { QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Naskh Arabic"),
            QStringLiteral("Amiri") };
        for (const QString& fam : { QStringLiteral("DM Sans"), QStringLiteral("Plus Jakarta Sans") })
            QFont::insertSubstitutions(fam, arabic);
    }
}

} // namespace

QStringList loadBundledFonts()
{
    BundledFonts& fonts = bundled();
    if (!fonts.all) {
        fonts.all = true;
        fonts.deferred = false;
        // An empty prefix list lets every file through, apart from those the splash stage already
        // took.
        loadFiles({});
    }
    return fonts.families;
}

void loadSplashFonts(bool arabic)
{
    BundledFonts& fonts = bundled();
    // Once everything is loaded nothing is left to defer. Going on would raise `deferred` again,
    // and loadBundledFonts, finding `all` set, would never lower it.
    if (fonts.all)
        return;
    QStringList prefixes { QStringLiteral("DMSans_") };
    if (arabic)
        prefixes << QStringLiteral("Cairo_");
    loadFiles(prefixes);
    fonts.deferred = true;
}

bool bundledFontsDeferred()
{
    return bundled().deferred;
}

} // namespace app
