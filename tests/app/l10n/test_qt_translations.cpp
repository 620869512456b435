/*
 * Checks that Qt's own dialog texts switch between English and Arabic, both by a direct call to
 * useQtTranslations and through the app root when the interface language changes. The tests look
 * up two known Qt texts and test for Arabic letters, not for exact wording. Installed
 * translations, language and preferences are global to the process, so cleanup puts them back
 * after each test.
 */
#include "app/app_state.h"
#include "app/l10n/qt_translations.h"
#include "app/quillora_app.h"
#include "platform/prefs/preference_store.h"
#include "tests/support/test_registry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

namespace {

// Texts of Qt's own dialogs: the print dialog's title and a standard button.
QString printTitle()
{
    // translate() returns the source text when no installed translator knows it, so "Print" means
    // that Arabic is not active.
    return QCoreApplication::translate("QPrintDialog", "Print");
}
QString cancelButton()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

// One Arabic letter is enough, so a sentence with a Latin file path in it still counts. Empty text
// does not.
bool isArabic(const QString& s)
{
    for (QChar c : s)
        if (c.script() == QChar::Script_Arabic)
            return true;
    return false;
}

} // namespace

// Qt's print, file and message dialogs speak the interface's language.
class TestQtTranslations : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // An in-memory store keeps the language changes made here out of the user's real
        // preferences.
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        if (!QFileInfo::exists(app::qtTranslationsFolder() + QStringLiteral("/qtbase_ar.qm")))
            QSKIP("Qt's Arabic translations are not installed (scripts/install-deps installs them)");
    }
    void cleanup()
    {
        // The language is reset while the in-memory store is still in place; the store is removed
        // last.
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        app::useQtTranslations(false);
        platform::setPrefs(nullptr);
    }

    void installedAndRemoved()
    {
        QCOMPARE(printTitle(), QStringLiteral("Print"));
        QVERIFY(app::useQtTranslations(true));
        QVERIFY2(isArabic(printTitle()), qPrintable(printTitle()));
        QVERIFY2(isArabic(cancelButton()), qPrintable(cancelButton()));
        // The result tells whether Arabic is now in use. A repeated call must not stack a second
        // translator, or the single removal below would leave the texts Arabic.
        QVERIFY(app::useQtTranslations(true)); // once only
        QVERIFY(!app::useQtTranslations(false));
        QCOMPARE(printTitle(), QStringLiteral("Print"));
        QCOMPARE(cancelButton(), QStringLiteral("Cancel"));
    }

    // A value Qt fills into its Arabic sentences is isolated: the overwrite question's
    // file path keeps its leading "/" in place.
    void valuesIsolated_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("isolated");
        // U+2068 opens a run whose direction is worked out on its own, and U+2069 closes it.
        const QString fsi = QString(QChar(0x2068));
        const QString pdi = QString(QChar(0x2069));
        QTest::newRow("path") << QStringLiteral("إنّ %1 موجود") << QStringLiteral("إنّ ") + fsi + QStringLiteral("%1") + pdi + QStringLiteral(" موجود");
        // The marks go around the whole placeholder, including the L of %L1, so arg() still
        // recognises it.
        QTest::newRow("two, localized") << QStringLiteral("%L1 من %2") << fsi + QStringLiteral("%L1") + pdi + QStringLiteral(" من ") + fsi + QStringLiteral("%2") + pdi;
        QTest::newRow("no value") << QStringLiteral("ألغِ") << QStringLiteral("ألغِ");
        QTest::newRow("not found") << QString() << QString();
    }
    void valuesIsolated()
    {
        QFETCH(QString, text);
        QFETCH(QString, isolated);
        QCOMPARE(app::isolateQtValues(text), isolated);
    }
    void overwriteQuestionIsolatesThePath()
    {
        QVERIFY(app::useQtTranslations(true));
        // arg() runs after the lookup, so the marks set around %1 end up around the path itself.
        const QString question = QCoreApplication::translate(
            "QPrintDialog", "%1 already exists.\nDo you want to overwrite it?").arg(QStringLiteral("/tmp/a.pdf"));
        QVERIFY2(isArabic(question), qPrintable(question));
        QVERIFY2(question.contains(QChar(0x2068) + QStringLiteral("/tmp/a.pdf") + QChar(0x2069)), qPrintable(question));
    }

    // The root follows the interface language: Qt's texts turn Arabic and back.
    void followTheInterfaceLanguage()
    {
        // The test never calls useQtTranslations here: the root alone has to react to the language
        // change.
        app::QuilloraApp root;
        QCOMPARE(cancelButton(), QStringLiteral("Cancel"));
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        QVERIFY2(isArabic(cancelButton()), qPrintable(cancelButton()));
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QCOMPARE(cancelButton(), QStringLiteral("Cancel"));
    }
};

QUILLORA_TEST(TestQtTranslations)
#include "test_qt_translations.moc"
