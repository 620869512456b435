/*
 * Checks the texts the app makes from numbers, money, counts, times, dates and names, in English
 * and in Arabic. Most tests are data driven: a row gives the language, the input and the exact
 * text, and the test sets the language in the shared application state before it calls the
 * formatter. Arabic expectations spell out the invisible direction marks, so a missing or
 * misplaced mark fails like a wrong letter. The language returns to English after every test,
 * which the tests that begin without choosing one depend on.
 */
#include "app/app_state.h"
#include "app/l10n/translations.h"
#include "app/utils/file_download_io.h"
#include "app/utils/format.h"
#include "app/utils/i18n_name.h"
#include "app/utils/text_helpers.h"
#include "platform/prefs/preference_store.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;

namespace {

// Changes the language of the one AppState instance, so it holds for all formatters called
// afterwards, until the next call or cleanup.
void useLanguage(const QString& lang)
{
    app::AppState::instance().setLanguage(lang);
}

// The no-break space keeps a currency word or unit on the same line as its number.
const QString kNbsp(QChar(0x00A0));
// A left-to-right mark, expected before the minus of a negative Arabic number so that the sign
// stays at the left of its digits.
const QString kLrm(QChar(0x200E));
// The isolates open a left-to-right (kLri) or right-to-left (kRli) stretch that doesn't disturb
// the order of the text around it. Each one opened needs its own kPdi to close it.
const QString kLri(QChar(0x2066));
const QString kRli(QChar(0x2067));
const QString kPdi(QChar(0x2069));

// An Arabic money text: the currency word and the amount, the whole right to left and
// the amount left to right, each isolated from the line around it.
QString arMoney(const QString& amount, const QString& gap = kNbsp)
{
    // The two closing marks end the inner isolate and then the outer one. For "750" the order is
    // RLI, currency word, gap, LRI, 750, PDI, PDI.
    return kRli + "ج.م" + gap + kLri + amount + kPdi + kPdi;
}

} // namespace

class TestFormat : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test and puts an in-memory preference store in place for the
    // whole class; cleanupTestCase takes it out again.
    void initTestCase() { platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>()); }
    // ltrIsolation and clockTimeOfMoment, among others, check English output before they choose a
    // language, so an Arabic test must not leave its setting behind.
    void cleanup() { useLanguage("en"); }
    void cleanupTestCase() { platform::setPrefs(nullptr); }

    void locale()
    {
        QCOMPARE(app::appLocale(), QStringLiteral("en"));
        useLanguage("ar");
        QCOMPARE(app::appLocale(), QStringLiteral("ar"));
        QCOMPARE(app::egp(), QStringLiteral("ج.م"));
        // A language other than Arabic or English falls back to English, for the locale and for
        // the currency word alike.
        useLanguage("fr");
        QCOMPARE(app::appLocale(), QStringLiteral("en"));
        QCOMPARE(app::egp(), QStringLiteral("EGP"));
        // An installed source wins over the application state until it is removed.
        useLanguage("en");
        // The state says English while the source says Arabic, so the result shows which of the
        // two is asked first.
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        QCOMPARE(app::appLocale(), QStringLiteral("ar"));
        // Removing the source matters beyond this test: cleanup resets the application state but
        // not an installed source, which would keep later tests in Arabic.
        app::setAppLanguageSource({});
        QCOMPARE(app::appLocale(), QStringLiteral("en"));
    }

    // Each row is used twice, for the plain number and for the same number as money, so both must
    // round and group alike.
    void numbers_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("num");
        QTest::addColumn<QString>("money");
        QTest::newRow("en 1234.4") << "en" << 1234.4 << 0 << "1,234"
                                   << "EGP" + kNbsp + "1,234";
        QTest::newRow("en 1234.567 d2") << "en" << 1234.567 << 2 << "1,234.57"
                                        << "EGP" + kNbsp + "1,234.57";
        QTest::newRow("en 0") << "en" << 0.0 << 0 << "0"
                              << "EGP" + kNbsp + "0";
        QTest::newRow("en 5 d1") << "en" << 5.0 << 1 << "5.0"
                                 << "EGP" + kNbsp + "5.0";
        // Halves round away from zero; rounding to even would give 2 here.
        QTest::newRow("en half away") << "en" << 2.5 << 0 << "3"
                                      << "EGP" + kNbsp + "3";
        // The double nearest to 1.005 lies slightly below it, and 1.005 * 100 comes out just under
        // 100.5. Plain scaling and rounding would therefore give 1.00; the text must follow the
        // decimal value as written.
        QTest::newRow("en 1.005 d2") << "en" << 1.005 << 2 << "1.01"
                                     << "EGP" + kNbsp + "1.01";
        QTest::newRow("en negative half") << "en" << -1234.5 << 0 << "-1,235"
                                          << "EGP" + kNbsp + "-1,235";
        // -0.4 rounds to zero, and the minus has to go with it: "-0" would be wrong.
        QTest::newRow("en tiny negative is 0") << "en" << -0.4 << 0 << "0"
                                               << "EGP" + kNbsp + "0";
        QTest::newRow("en millions") << "en" << 12345678.0 << 0 << "12,345,678"
                                     << "EGP" + kNbsp + "12,345,678";
        QTest::newRow("en 999") << "en" << 999.0 << 0 << "999"
                                << "EGP" + kNbsp + "999";
        QTest::newRow("en 100000") << "en" << 100000.0 << 0 << "100,000"
                                   << "EGP" + kNbsp + "100,000";
        // A negative count of decimals works as zero decimals; it doesn't round to tens or
        // thousands.
        QTest::newRow("en negative decimals") << "en" << -1.0 << -3 << "-1"
                                              << "EGP" + kNbsp + "-1";
        QTest::newRow("ar 12500") << "ar" << 12500.0 << 0 << "12,500" << arMoney("12,500");
        QTest::newRow("ar decimals") << "ar" << 1234.567 << 2 << "1,234.57" << arMoney("1,234.57");
        // The mark belongs to the number itself, so it shows up in the plain text and again inside
        // the isolate of the money text.
        QTest::newRow("ar negative") << "ar" << -1500.0 << 0 << kLrm + "-1,500" << arMoney(kLrm + "-1,500");
        QTest::newRow("ar zero") << "ar" << 0.0 << 0 << "0" << arMoney("0");
    }
    void numbers()
    {
        QFETCH(QString, lang);
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, num);
        QFETCH(QString, money);
        useLanguage(lang);
        QCOMPARE(app::fmtNum(value, decimals), num);
        QCOMPARE(app::fmtEgp(value, decimals), money);
    }

    // The size of the amount without its sign picks the form: whole pounds below 1,000, whole
    // thousands below a million, and millions with one decimal from there on.
    void compactMoney_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << "en" << 0.0 << "EGP 0";
        QTest::newRow("below 1000") << "en" << 999.4 << "EGP 999";
        QTest::newRow("1000") << "en" << 1000.0 << "EGP 1k";
        // 12.5 thousand is a half and rounds away from zero to 13.
        QTest::newRow("12,500") << "en" << 12500.0 << "EGP 13k";
        // The unit is chosen before rounding: 999,999 is still below a million, so it counts as
        // 999.999 thousand and rounds to 1000k, not to 1.0M.
        QTest::newRow("just below a million") << "en" << 999999.0 << "EGP 1000k";
        QTest::newRow("a million") << "en" << 1000000.0 << "EGP 1.0M";
        QTest::newRow("1.25 million") << "en" << 1250000.0 << "EGP 1.3M";
        // -1.5 thousand rounds away from zero to -2, the mirror image of a positive amount.
        QTest::newRow("negative thousands") << "en" << -1500.0 << "EGP -2k";
        QTest::newRow("negative millions") << "en" << -2340000.0 << "EGP -2.3M";
        // Arabic sentences read the number, its unit word, then the currency word.
        QTest::newRow("arabic") << "ar" << 4500000.0 << kRli + kLri + "4.5" + kPdi + kNbsp + "مليون" + kNbsp + "ج.م" + kPdi;
        // 99.5 thousand rounds to 100. The unit word and the currency word stand outside the inner
        // isolate, which holds the figure alone.
        QTest::newRow("arabic thousands") << "ar" << 99500.0 << kRli + kLri + "100" + kPdi + kNbsp + "ألف" + kNbsp + "ج.م" + kPdi;
        QTest::newRow("arabic small") << "ar" << 750.0 << arMoney("750", " ");
        // Unlike fmtNum, the compact form has no left-to-right mark before the minus; the sign
        // sits inside the isolate with its digits.
        QTest::newRow("arabic negative") << "ar" << -2340000.0 << kRli + kLri + "-2.3" + kPdi + kNbsp + "مليون" + kNbsp + "ج.م" + kPdi;
    }
    void compactMoney()
    {
        QFETCH(QString, lang);
        QFETCH(double, value);
        QFETCH(QString, expected);
        useLanguage(lang);
        QCOMPARE(app::fmtEgpCompact(value), expected);
    }

    // A short amount text with its unit letter takes the currency the same way: the
    // Arabic words the unit; a text without a unit is plain money.
    void compactText_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("compact");
        QTest::addColumn<QString>("expected");
        QTest::newRow("thousands") << "en" << "99k" << "EGP 99k";
        QTest::newRow("millions") << "en" << "1.2M" << "EGP 1.2M";
        QTest::newRow("plain") << "en" << "950" << "EGP 950";
        QTest::newRow("arabic thousands") << "ar" << "99k" << kRli + kLri + "99" + kPdi + " ألف ج.م" + kPdi;
        // A capital K is read as thousands just like the small one.
        QTest::newRow("arabic capital K") << "ar" << "12.3K" << kRli + kLri + "12.3" + kPdi + " ألف ج.م" + kPdi;
        QTest::newRow("arabic millions") << "ar" << "1.2M" << kRli + kLri + "1.2" + kPdi + " مليون ج.م" + kPdi;
        QTest::newRow("arabic plain") << "ar" << "950" << arMoney("950", " ");
    }
    void compactText()
    {
        QFETCH(QString, lang);
        QFETCH(QString, compact);
        QFETCH(QString, expected);
        useLanguage(lang);
        // No-break spaces are turned into plain ones before comparing, so these rows pin the words
        // and direction marks but not the kind of space.
        QCOMPARE(app::withCurrencyCompact(compact).replace(kNbsp, QStringLiteral(" ")), expected);
    }

    // Counted nouns: the plural form of the count in each language, and the Arabic row of
    // that form ("%1" the number); English keeps the noun as the text writes it.
    void countedNouns_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("noun");
        QTest::addColumn<QString>("expected");
        // The counts reach every Arabic plural form: 0, 1 and 2 have their own, 3 and 10 are the
        // ends of "few", 11 is "many", 100 and 101 are "other".
        const qint64 counts[] = { 0, 1, 2, 3, 10, 11, 100, 101 };
        struct Noun {
            const char* en;
            // Entry i is the whole expected text for counts[i], so the two arrays must keep the
            // same length and order.
            const char* ar[8];
        };
        const Noun nouns[] = {
            { "employees", { "0 موظف", "موظف واحد", "موظفان", "3 موظفين", "10 موظفين", "11 موظفًا", "100 موظف", "101 موظف" } },
            { "open alert(s)", { "0 تنبيه مفتوح", "تنبيه مفتوح واحد", "تنبيهان مفتوحان", "3 تنبيهات مفتوحة",
                "10 تنبيهات مفتوحة", "11 تنبيهًا مفتوحًا", "100 تنبيه مفتوح", "101 تنبيه مفتوح" } },
            { "leave request(s) to approve", { "0 طلب إجازة بانتظار الموافقة", "طلب إجازة واحد بانتظار الموافقة",
                "طلبا إجازة بانتظار الموافقة", "3 طلبات إجازة بانتظار الموافقة", "10 طلبات إجازة بانتظار الموافقة",
                "11 طلب إجازة بانتظار الموافقة", "100 طلب إجازة بانتظار الموافقة", "101 طلب إجازة بانتظار الموافقة" } },
            { "item(s) out of stock", { "0 صنف نفد من المخزون", "صنف واحد نفد من المخزون", "صنفان نفدا من المخزون",
                "3 أصناف نفدت من المخزون", "10 أصناف نفدت من المخزون", "11 صنفًا نفد من المخزون",
                "100 صنف نفد من المخزون", "101 صنف نفد من المخزون" } },
        };
        for (const Noun& noun : nouns) {
            // The bound is the length of both arrays; a new count needs a new entry in ar for
            // every noun and a larger bound here.
            for (int i = 0; i < 8; ++i) {
                // English doesn't inflect the noun, so a count of 1 is expected as "1 employees".
                const QString en = QString::number(counts[i]) + QLatin1Char(' ') + QLatin1String(noun.en);
                // The count and the noun go into the row's name, so that a failure among these
                // generated rows can be told from the others.
                QTest::addRow("en %lld %s", counts[i], noun.en) << "en" << counts[i] << noun.en << en;
                QTest::addRow("ar %lld %s", counts[i], noun.en)
                    << "ar" << counts[i] << noun.en << QString::fromUtf8(noun.ar[i]);
            }
        }
        // A noun without rows: the number and the noun's own row, as before.
        QTest::newRow("ar without rows") << "ar" << qint64(3) << "Branch" << "3 الفرع";
    }
    void countedNouns()
    {
        QFETCH(QString, lang);
        QFETCH(qint64, n);
        QFETCH(QString, noun);
        QFETCH(QString, expected);
        useLanguage(lang);
        QCOMPARE(app::fmtCount(n, noun), expected);
    }

    void arabicPluralForms()
    {
        using F = app::PluralForm;
        // Zero, one and two are matched on the whole number, the rest on its last two digits: 103
        // ends in 03 and is few, 111 ends in 11 and is many, while 102 and 1000 are other. A
        // negative count takes the form of its size, so -3 is few.
        const std::pair<qint64, F> table[] = { { 0, F::zero }, { 1, F::one }, { 2, F::two }, { 3, F::few },
            { 10, F::few }, { 11, F::many }, { 99, F::many }, { 100, F::other }, { 101, F::other },
            { 102, F::other }, { 103, F::few }, { 111, F::many }, { 1000, F::other }, { -3, F::few } };
        // The number goes into the failure message, since the bare condition wouldn't tell which
        // entry failed.
        for (const auto& [n, form] : table)
            QVERIFY2(app::pluralFormIn(true, n) == form, qPrintable(QString::number(n)));
        // English has two forms: one for 1, and other for the rest, zero included.
        QVERIFY(app::pluralFormIn(false, 1) == F::one);
        QVERIFY(app::pluralFormIn(false, 0) == F::other);
        // Given a singular as well, fmtCountIn uses it for 1, where fmtCount would leave the
        // plural in place.
        QCOMPARE(app::fmtCountIn(false, 1, QStringLiteral("employees"), QStringLiteral("employee")),
            QStringLiteral("1 employee"));
    }

    // Every noun with plural rows has all five forms the counts reach, each naming its
    // number where the form shows one.
    void pluralRowsAreWhole()
    {
        for (const char* noun : { "items", "employees", "branches", "days", "open alert(s)", "salary advance(s) pending",
                 "recipe(s) over target food cost", "pending approval(s)", "item(s) low on stock" }) {
            for (const char* form : { "one", "two", "few", "many", "other" }) {
                // Plural rows are looked up by the noun followed by the form in braces, as in
                // "items {few}".
                const QString key = QLatin1String(noun) + QStringLiteral(" {") + QLatin1String(form) + QLatin1Char('}');
                const QString row = app::trL(key, true);
                // A lookup without a row gives the key back, so a result equal to the key means
                // that the translation is absent.
                QVERIFY2(row != key, qPrintable(key));
                // The forms for one and two say the number through the word itself and must not
                // hold "%1"; few, many and other must hold it, or the count would vanish from the
                // text.
                const bool named = QLatin1String(form) != "one" && QLatin1String(form) != "two";
                QCOMPARE(row.contains(QStringLiteral("%1")), named);
            }
        }
    }

    // Text that reads left to right is isolated in Arabic lines only.
    void ltrIsolation()
    {
        // No language is chosen first: cleanup has left English, where the text passes through
        // without marks.
        QCOMPARE(app::ltrIsolated(QStringLiteral("+20 2 2555 0100")), QStringLiteral("+20 2 2555 0100"));
        useLanguage("ar");
        QCOMPARE(app::ltrIsolated(QStringLiteral("+20 2 2555 0100")), kLri + "+20 2 2555 0100" + kPdi);
        // Empty text stays empty even in Arabic; a pair of marks around nothing would make it look
        // filled to an isEmpty check.
        QCOMPARE(app::ltrIsolated(QString()), QString());
    }

    // The export snack's file name keeps its order in an Arabic line: it stands isolated.
    void exportSnackIsolatesTheFileName()
    {
        const QString file = QStringLiteral("employee_profile_Youssef_Fathy.pdf");
        // The template carries "%1" for the file name; filling it in here gives the line as a
        // person would read it.
        QCOMPARE(QString(app::exportShareTexts().saved).replace(QStringLiteral("%1"), file),
            QStringLiteral("Saved to the export folder: ") + file);
        useLanguage("ar");
        const platform::documents::ShareTexts ar = app::exportShareTexts();
        // The replacement swaps nothing but "%1", so the marks around the name must already be
        // part of the template.
        QCOMPARE(QString(ar.saved).replace(QStringLiteral("%1"), file),
            app::tr(QStringLiteral("Saved to the export folder:")) + QLatin1Char(' ') + kLri + file + kPdi);
        // The text for a missing viewer is checked before it is filled in: its placeholder has to
        // stand between the marks.
        QVERIFY(ar.noViewer.contains(kLri + QStringLiteral("%1") + kPdi));
    }

    // The word after a count of days takes the Arabic plural its number asks for.
    void dayCounts_data()
    {
        // In contrast to fmtCount, the figure stays for 1 and 2 as well ("2 يوم", not a dual), and
        // just the word after it changes: 3 to 10 take one plural, 11 and 30 another form, 100 the
        // singular. 103 goes with 3 because its last two digits decide.
        QTest::addColumn<QString>("lang");
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << "en" << qint64(7) << "7 days";
        QTest::newRow("ar 1") << "ar" << qint64(1) << "1 يوم";
        QTest::newRow("ar 2") << "ar" << qint64(2) << "2 يوم";
        QTest::newRow("ar 7") << "ar" << qint64(7) << "7 أيام";
        QTest::newRow("ar 10") << "ar" << qint64(10) << "10 أيام";
        QTest::newRow("ar 11") << "ar" << qint64(11) << "11 يوماً";
        QTest::newRow("ar 30") << "ar" << qint64(30) << "30 يوماً";
        QTest::newRow("ar 100") << "ar" << qint64(100) << "100 يوم";
        QTest::newRow("ar 103") << "ar" << qint64(103) << "103 أيام";
        // The count is grouped by thousands like other numbers.
        QTest::newRow("grouped") << "en" << qint64(1200) << "1,200 days";
    }
    void dayCounts()
    {
        QFETCH(QString, lang);
        QFETCH(qint64, days);
        QFETCH(QString, expected);
        useLanguage(lang);
        QCOMPARE(app::fmtDayCount(days), expected);
    }

    // Units are cut down, not rounded: 3,599 s is 59 full minutes and 86,399 s is 23 full hours.
    // The rows sit on both sides of the first limits, 60 s and 3,600 s.
    void timesAgo_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        // A moment in the future, such as one from a clock running ahead, reads as now and not as
        // a negative age.
        QTest::newRow("future") << "en" << qint64(-30) << "just now";
        QTest::newRow("59 s") << "en" << qint64(59) << "just now";
        QTest::newRow("1 min") << "en" << qint64(60) << "1m ago";
        QTest::newRow("59 min") << "en" << qint64(3599) << "59m ago";
        QTest::newRow("1 h") << "en" << qint64(3600) << "1h ago";
        QTest::newRow("23 h") << "en" << qint64(86399) << "23h ago";
        // Three days and five seconds; the remainder is dropped.
        QTest::newRow("3 d") << "en" << qint64(3 * 86400 + 5) << "3d ago";
        QTest::newRow("ar now") << "ar" << qint64(10) << "الآن";
        QTest::newRow("ar min") << "ar" << qint64(300) << "منذ 5 د";
        QTest::newRow("ar h") << "ar" << qint64(7200) << "منذ 2 س";
        // Minutes and hours are shortened to a letter in Arabic, while days are written out in the
        // plural that the number takes.
        QTest::newRow("ar days") << "ar" << qint64(5 * 86400) << "منذ 5 أيام";
    }
    void timesAgo()
    {
        QFETCH(QString, lang);
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        useLanguage(lang);
        QCOMPARE(app::fmtTimeAgo(seconds), expected);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // An empty pattern stands for a call without one, which tests the default form of day,
        // short month and year.
        QTest::newRow("en default") << "en"
                                    << ""
                                    << "5 Jan 2025";
        QTest::newRow("en d MMM") << "en"
                                  << "d MMM"
                                  << "5 Jan";
        QTest::newRow("en MMM yyyy") << "en"
                                     << "MMM yyyy"
                                     << "Jan 2025";
        QTest::newRow("en with time") << "en"
                                      << "d MMM, h:mm a"
                                      << "5 Jan, 4:30 PM";
        QTest::newRow("ar default") << "ar"
                                    << ""
                                    << "5 يناير 2025";
        QTest::newRow("ar MMM yyyy") << "ar"
                                     << "MMM yyyy"
                                     << "يناير 2025";
        // The month name and the half of the day are translated; the digits and the order of the
        // pattern stay as in English.
        QTest::newRow("ar with time") << "ar"
                                      << "d MMM, h:mm a"
                                      << "5 يناير, 4:30 م";
    }
    void dates()
    {
        QFETCH(QString, lang);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        useLanguage(lang);
        // The moment is in UTC and 16:30 is expected as 4:30, so fmtDate prints the time the value
        // carries and doesn't convert it to local time.
        const QDateTime t(QDate(2025, 1, 5), QTime(16, 30), QTimeZone::utc());
        QCOMPARE(pattern.isEmpty() ? app::fmtDate(t) : app::fmtDate(t, pattern), expected);
    }

    void clockTime_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<QString>("expected");
        for (const char* lang : { "en", "ar" }) {
            // Arabic clock times read the figures then "ص" (before noon) or "م".
            const auto clock = [lang](const QString& t) {
                // Turns the English clock text into what the current language expects, so each
                // case is written once and used for both.
                if (QLatin1String(lang) != "ar")
                    return t;
                // For "4:30 PM" the part before the blank is 4:30; AM or PM then picks the Arabic
                // letter, which stands outside the inner isolate.
                const QString figures = t.section(QLatin1Char(' '), 0, 0);
                const QString half = t.endsWith(QLatin1String("AM")) ? QStringLiteral("ص") : QStringLiteral("م");
                return kRli + kLri + figures + kPdi + kNbsp + half + kPdi;
            };
            // No value and an empty text both give the same dashes, in either language.
            QTest::addRow("%s nothing", lang) << lang << std::optional<QString>() << "--";
            QTest::addRow("%s empty", lang) << lang << std::optional<QString>(QString()) << "--";
            // Text that can't be read as a date-time is shown as it came, not hidden behind the
            // dashes.
            QTest::addRow("%s not a date-time", lang) << lang << std::optional<QString>("abc") << "abc";
            // 14:30 UTC is 16:30 at UTC+2, hence 4:30 PM. The next row has no zone, so its 09:05
            // is taken as local and isn't shifted.
            QTest::addRow("%s instant at UTC+2", lang)
                << lang << std::optional<QString>("2025-01-05T14:30:00Z") << clock("4:30 PM");
            QTest::addRow("%s local text", lang)
                << lang << std::optional<QString>("2025-01-05T09:05:00") << clock("9:05 AM");
            // 22:00 UTC is midnight at UTC+2, and the twelve-hour clock writes that as 12, not 0.
            QTest::addRow("%s midnight", lang)
                << lang << std::optional<QString>("2025-01-05T22:00:00+00:00") << clock("12:00 AM");
        }
    }
    void clockTime()
    {
        QFETCH(QString, lang);
        QFETCH(std::optional<QString>, text);
        QFETCH(QString, expected);
        useLanguage(lang);
        QCOMPARE(app::fmtClockTimeIso(text), expected);
    }

    void clockTimeOfMoment()
    {
        // A QDateTime is shown by its own clock: 15:05 UTC gives 3:05, without the shift to local
        // time that fmtClockTimeIso makes.
        const QDateTime moment(QDate(2025, 1, 5), QTime(15, 5), QTimeZone::utc());
        QCOMPARE(app::fmtClockTime(moment), QStringLiteral("3:05 PM"));
        // The hour after midnight reads 12, also for a bare QTime.
        QCOMPARE(app::fmtClockTime(QTime(0, 7)), QStringLiteral("12:07 AM"));
        useLanguage("ar");
        QCOMPARE(app::fmtClockTime(moment), kRli + kLri + "3:05" + kPdi + kNbsp + "م" + kPdi);
        QCOMPARE(app::fmtClockTime(QTime(8, 4)), kRli + kLri + "8:04" + kPdi + kNbsp + "ص" + kPdi);
    }

    void titleCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Blanks at the ends are dropped and inner runs become one space; the first letter of each
        // word is raised and the rest lowered, so "nEW" turns into "New".
        QTest::newRow("runs of blanks") << "  nEW   cAIRO "
                                        << "New Cairo";
        QTest::newRow("all blank") << " \t "
                                   << "";
        QTest::newRow("one word") << "gRILL"
                                  << "Grill";
        // Tabs and line breaks separate words just as spaces do, and come out as single spaces.
        QTest::newRow("tab and newline") << "ahmed\tSAYED\nali"
                                         << "Ahmed Sayed Ali";
        // Arabic letters have no case and stay as they are, but the double space still shrinks to
        // one.
        QTest::newRow("arabic unchanged") << "محمد  علي"
                                          << "محمد علي";
    }
    void titleCase()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(app::toTitleCase(text), expected);
    }

    void localizedName_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en prefers name_en")
            << QByteArray(R"({"name":"فرع","name_en":"Zamalek"})") << false << "Zamalek";
        // A name of blanks counts as missing, so the other language's name is used instead.
        QTest::newRow("en blank name_en gives name")
            << QByteArray(R"({"name":"فرع","name_en":"  "})") << false << "فرع";
        // With both names blank the preferred field is given back untouched: two spaces from
        // name_en, not the single one from name.
        QTest::newRow("en both blank gives name_en as stored")
            << QByteArray(R"({"name":" ","name_en":"  "})") << false << "  ";
        QTest::newRow("ar prefers name")
            << QByteArray(R"({"name":"فرع","name_en":"Zamalek"})") << true << "فرع";
        QTest::newRow("ar blank name gives name_en")
            << QByteArray(R"({"name":"","name_en":"Zamalek"})") << true << "Zamalek";
        QTest::newRow("ar neither") << QByteArray(R"({"id":1})") << true << "";
        // Trimming serves to decide whether a name is blank; the name itself keeps its outer
        // spaces.
        QTest::newRow("untrimmed") << QByteArray(R"({"name_en":" Maadi "})") << false << " Maadi ";
        QTest::newRow("number turned to text") << QByteArray(R"({"name":12})") << true << "12";
        // JSON that isn't an object gives an empty name instead of an error.
        QTest::newRow("not a record") << QByteArray("[1,2]") << false << "";
    }
    void localizedName()
    {
        QFETCH(QByteArray, row);
        QFETCH(bool, arabic);
        QFETCH(QString, expected);
        QCOMPARE(app::localizedName(Json::parse(row.toStdString()), arabic), expected);
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the moc output has to be included after
// it for its meta-object code to be built.
QUILLORA_TEST(TestFormat)
#include "test_format.moc"
