#include "app/l10n/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace app {

namespace {

std::unique_ptr<QTranslator>& installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QString qtTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool useQtTranslations(bool arabic)
{
    std::unique_ptr<QTranslator>& current = installed();
    if (!arabic) {
        if (current) {
            QCoreApplication::removeTranslator(current.get());
            current.reset();
        }
        return false;
    }
    if (current)
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::Arabic, QLocale::Egypt), QStringLiteral("qtbase"), QStringLiteral("_"),
            qtTranslationsFolder()))
        return false;
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    current = std::move(translator);
    return true;
}

} // namespace app
