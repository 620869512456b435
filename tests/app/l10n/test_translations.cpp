/*
 * Checks how an English text becomes the wording shown to the user, and how the help of a page is
 * found. app::tr and core::tr read the session's language and search separate tables, while
 * app::trL and app::pageInfo are told by a flag whether to answer in Arabic. A text without a row
 * comes back as it is; a page without help gives no value at all. The language sits in a singleton
 * shared by the tests, so cleanup() returns it to English after each one. The last test leaves the
 * built-in tables aside and gives helpText() a small table of its own.
 */
#include "app/app_state.h"
#include "app/core/app_state.h"
#include "app/core/l10n/translations.h"
#include "app/l10n/lookup_table.h"
#include "app/l10n/page_info.h"
#include "app/l10n/translations.h"
#include "platform/prefs/preference_store.h"
#include "tests/support/test_registry.h"

#include <QTest>

class TestTranslations : public QObject {
    Q_OBJECT
    void setLanguage(const QString& code)
    {
        app::AppState::instance().setLanguage(code);
    }

private slots:
    // Runs before each data row as well, so preferences start empty every time and the tests do
    // not touch the user's stored ones.
    void init() { platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>()); }
    void cleanup()
    {
        // The language outlives the test object's functions, so it is reset here, while the memory
        // store is still in place.
        setLanguage(QStringLiteral("en"));
        platform::setPrefs(nullptr);
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("english keeps a known text") << "en" << "Welcome Back" << "Welcome Back";
        // Only "ar" switches to Arabic; any other code tried here gives the English text.
        QTest::newRow("another language is not arabic") << "fr" << "Welcome Back" << "Welcome Back";
        QTest::newRow("first table") << "ar" << "Welcome Back" << QStringLiteral("مرحباً بعودتك");
        QTest::newRow("second table") << "ar" << "Latest orders · pick a day" << QStringLiteral("أحدث الطلبات · اختر يوماً");
        QTest::newRow("third table") << "ar" << "Sales Reports" << QStringLiteral("تقارير المبيعات");
        QTest::newRow("first wins over third") << "ar" << "days" << QStringLiteral("يوم");
        QTest::newRow("first wins over second")
            << "ar" << "We'll email you a link to reset your password."
            << QStringLiteral("سنرسل إليك رابطاً عبر البريد لإعادة تعيين كلمة المرور.");
        QTest::newRow("unknown stays english") << "ar" << "No such text anywhere" << "No such text anywhere";
        // Keys are compared exactly. The row is "Welcome Back", so the lower-case text counts as
        // unknown and comes back unchanged.
        QTest::newRow("case counts") << "ar" << "welcome back" << "welcome back";
        // The Arabic ends in a space too, since callers append the reason directly after it.
        QTest::newRow("trailing space is part of the key") << "ar" << "Could not save: " << QStringLiteral("تعذر الحفظ: ");
        // The result looks the same as for an unknown text.
        QTest::newRow("self mapping") << "ar" << "CSV" << "CSV";
    }
    void lookup()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        setLanguage(language);
        QCOMPARE(app::tr(text), expected);
        // The same expectation through the flag: "fr" gives false here, just as it gives English
        // above.
        QCOMPARE(app::trL(text, language == QLatin1String("ar")), expected);
    }

    void trLFollowsItsFlagNotTheState()
    {
        // State and flag are set against each other in both halves, so a function that read the
        // state would fail each of them.
        setLanguage(QStringLiteral("ar"));
        QCOMPARE(app::trL(QStringLiteral("Welcome Back"), false), QStringLiteral("Welcome Back"));
        setLanguage(QStringLiteral("en"));
        QCOMPARE(app::trL(QStringLiteral("Welcome Back"), true), QStringLiteral("مرحباً بعودتك"));
    }

    void coreTableIsItsOwn()
    {
        // Both packages speak the session's one language, each with its own wording.
        setLanguage(QStringLiteral("ar"));
        // The same key has a different wording in each package: the short form here, the longer
        // one from app::tr below.
        QCOMPARE(core::tr(QStringLiteral("Sign out")), QStringLiteral("خروج"));
        QCOMPARE(core::tr(QStringLiteral("Wrong PIN.")), QStringLiteral("الرقم غلط."));
        QCOMPARE(core::tr(QStringLiteral("العربية")), QStringLiteral("العربية"));
        // The app's third table has this text, yet it stays English here: the core lookup does not
        // fall back on the app's tables. "Wrong PIN." below shows the same the other way round.
        QCOMPARE(core::tr(QStringLiteral("Sales Reports")), QStringLiteral("Sales Reports"));
        QCOMPARE(app::tr(QStringLiteral("Sign out")), QStringLiteral("تسجيل الخروج"));
        QCOMPARE(app::tr(QStringLiteral("Wrong PIN.")), QStringLiteral("Wrong PIN."));
        setLanguage(QStringLiteral("en"));
        QCOMPARE(core::tr(QStringLiteral("Sign out")), QStringLiteral("Sign out"));
        QCOMPARE(app::tr(QStringLiteral("Sign out")), QStringLiteral("Sign out"));
        // The core package's state is a view: its language is the session's.
        core::AppState::instance().setLanguage(QStringLiteral("ar"));
        QCOMPARE(app::tr(QStringLiteral("Sign out")), QStringLiteral("تسجيل الخروج"));
    }

    void pageHelpOfTheBuiltInTable()
    {
        // An unknown page gives no value rather than an empty text, so a caller can tell that
        // there is no help to show.
        QCOMPARE(app::pageInfo(QStringLiteral("No Such Screen"), false), std::nullopt);
        const auto en = app::pageInfo(QStringLiteral("Operations"), false);
        QVERIFY(en);
        QVERIFY(en->startsWith(QStringLiteral("Your daily operations hub — ")));
        // A summary, an empty line and a paragraph.
        QCOMPARE(en->split(QLatin1Char('\n')).size(), 3);
        QCOMPARE(en->split(QLatin1Char('\n')).at(1), QString());
        const auto ar = app::pageInfo(QStringLiteral("Operations"), true);
        QVERIFY(ar && ar->startsWith(QStringLiteral("مركز العمليات اليومية")));
        QVERIFY(ar->endsWith(QStringLiteral("الشاشة دي.")));
    }

    void pageHelpRules()
    {
        // The table only holds a span over these rows, so they must live at least as long as it
        // does.
        static constexpr app::l10n::HelpRow rows[] = {
            {u"Labour Optimizer", u"Plan staff.\n\nMore.", u"خطط.\n\nالمزيد."},
            {u"Labor Optimizer", u"Plan staff.\n\nMore.", u"خطط.\n\nالمزيد."},
            {u"No Arabic", u"Only English.", u""},
        };
        const app::l10n::HelpTable table{std::span<const app::l10n::HelpRow>(rows)};
        // Each spelling has a row of its own, and the two must give the same help.
        QCOMPARE(app::l10n::helpText(table, QStringLiteral("Labor Optimizer"), true),
                 app::l10n::helpText(table, QStringLiteral("Labour Optimizer"), true));
        // An empty Arabic field falls back to the English help instead of showing an empty one.
        QCOMPARE(app::l10n::helpText(table, QStringLiteral("No Arabic"), true), std::optional<QString>(QStringLiteral("Only English.")));
        // Page names are matched with their case, as text keys are.
        QCOMPARE(app::l10n::helpText(table, QStringLiteral("labor optimizer"), false), std::nullopt);
    }
};

QUILLORA_TEST(TestTranslations)
#include "test_translations.moc"
