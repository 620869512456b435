/*
 * Switches Qt's own texts between Arabic and English by installing or removing a single translator
 * held in a function-local static. Whether that pointer is set records the current state, and each
 * text the translator returns passes through isolateQtValues.
 */
#include "app/l10n/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include <memory>

namespace app {

namespace {

// Qt's Arabic texts with each filled-in value isolated (isolateQtValues).
class IsolatingTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        // A text Qt has no translation for comes back null and stays null, which lets Qt fall back
        // to the source text.
        return isolateQtValues(QTranslator::translate(context, source, disambiguation, n));
    }
};

std::unique_ptr<QTranslator>& installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QString isolateQtValues(const QString& text)
{
    // Matches "%1" to "%99", with or without "L"; the whole placeholder is captured and put back
    // between U+2068 and U+2069, before Qt fills it in.
    static const QRegularExpression value(QStringLiteral("(%L?\\d{1,2})"));
    QString out = text;
    out.replace(value, QStringLiteral("\u2068\\1\u2069"));
    return out;
}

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
    auto translator = std::make_unique<IsolatingTranslator>();
    if (!translator->load(QLocale(QLocale::Arabic, QLocale::Egypt), QStringLiteral("qtbase"), QStringLiteral("_"),
            qtTranslationsFolder()))
        return false;
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    // Stored only after loading and installing both succeed, so a failed call leaves nothing
    // behind and the next one tries again.
    current = std::move(translator);
    return true;
}

} // namespace app
