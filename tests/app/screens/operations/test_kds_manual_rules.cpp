/*
 * Checks the rules behind the live order board and the manual day entry by calling plain
 * functions, without building a screen or asking a server. Orders and sales rows are small Json
 * objects, and the current time is handed in as an argument, so ages come out the same on any day.
 * The checks go from reading typed numbers and clock times, through ages, card texts and feed
 * answers, to the row saved for a day and the printed document. Store labels, the language source
 * and one environment variable are process-wide, so the tests that change them put them back for
 * the tests that follow.
 */
#include "app/screens/operations/daily_sales_pdf.h"
#include "app/screens/operations/kds_screen.h"
#include "app/screens/operations/manual_sales_screen.h"
#include "app/services/pos_order_feed.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/media_type.h"
#include "app/utils/values.h"

#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using app::Rows;

namespace {

// The trailing Z in the text makes the result a UTC time. Without it Qt::ISODate reads the
// machine's local time, and the expected ages would depend on where the test runs.
QDateTime kdsAt(const char* isoUtc)
{
    return QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODate);
}

// Both keys are present in each order made here; an empty time_out stands for an order that is
// still open, whose age runs up to the given "now".
Json kdsOrder(const char* in, const char* out = "")
{
    return Json { { "time_in", in }, { "time_out", out } };
}

} // namespace

// addColumn and QFETCH carry values through Qt's metatype system, which has to know the two
// optional types used as table columns.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<int>)

class TestKdsManualRules : public QObject {
    Q_OBJECT
private slots:
    // --- the strict typed-number reader

    void typedNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        // An empty optional means the text is refused. Zero would not do as the mark, since it is
        // a number someone may really type.
        QTest::addColumn<std::optional<double>>("expected");
        using N = std::optional<double>;
        QTest::newRow("whole") << "1250" << N(1250);
        QTest::newRow("decimals") << "1250.50" << N(1250.5);
        QTest::newRow("blanks around") << "  42 " << N(42);
        QTest::newRow("leading point") << ".5" << N(0.5);
        QTest::newRow("negative") << "-3" << N(-3);
        // Arabic-Indic digits with the Arabic decimal sign read like 1250.5, so an Arabic keyboard
        // works in the form.
        QTest::newRow("arabic digits") << QString::fromUtf8("١٢٥٠٫٥") << N(1250.5);
        // A comma is refused in either role. Reading "1,250" as 1.25 or "12,5" as 125 would store
        // a wrong amount without a word.
        QTest::newRow("grouping comma") << "1,250" << N();
        QTest::newRow("decimal comma") << "12,5" << N();
        QTest::newRow("arabic grouping") << QString::fromUtf8("١٬٢٥٠") << N();
        QTest::newRow("inner blank") << "12 5" << N();
        // Common number parsers take 1e3 and inf, so the reader has to rule these forms out
        // itself.
        QTest::newRow("exponent") << "1e3" << N();
        QTest::newRow("letters") << "abc" << N();
        QTest::newRow("trailing letters") << "12abc" << N();
        QTest::newRow("two points") << "1.2.3" << N();
        QTest::newRow("bare point") << "." << N();
        // The point needs a digit after it but none before it: ".5" is 0.5, while "12." is
        // refused.
        QTest::newRow("trailing point") << "12." << N();
        QTest::newRow("empty") << "" << N();
        QTest::newRow("infinity") << "inf" << N();
    }
    void typedNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<double>, expected);
        const std::optional<double> got = app::parseTypedNumber(typed);
        // Presence is compared first. A failing QCOMPARE leaves the function, so the value is not
        // read from an empty optional below.
        QCOMPARE(got.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(*got, *expected);
    }

    // --- reading the feed's clock times

    void minuteOfDay_data()
    {
        QTest::addColumn<QString>("text");
        // The minute counts from business-local midnight, and an empty optional means that the
        // text holds no readable time.
        QTest::addColumn<std::optional<int>>("minute");
        using M = std::optional<int>;
        // 14 * 60 + 5 = 845; the 33 seconds are dropped, not rounded up to the next minute.
        QTest::newRow("hh:mm:ss") << "14:05:33" << M(845);
        // Single digits are enough on both sides of the colon: 9 * 60 + 7 = 547.
        QTest::newRow("h:m") << "9:7" << M(547);
        QTest::newRow("no colon") << "1405" << M();
        QTest::newRow("empty") << "" << M();
        QTest::newRow("letters") << "ab:cd" << M();
        // A date and time without a zone is already business-local, so 14:00 stays 14 * 60 = 840.
        QTest::newRow("iso without zone") << "2025-03-01T14:00:00" << M(840);
        // With a zone the time is moved to business-local first: 11:00 UTC becomes 14:00, again
        // 840.
        QTest::newRow("iso utc") << "2025-03-01T11:00:00Z" << M(840);
        // A blank in place of the T and an offset of hours alone must be understood as well.
        QTest::newRow("iso with offset") << "2025-03-01 11:00:00+00" << M(840);
        // 21:20 UTC is 00:20 on the next local day. Only the minute of the day is kept, so the
        // result is 20 and not 1460.
        QTest::newRow("iso past midnight") << "2025-03-01T21:20:00Z" << M(20);
        QTest::newRow("iso garbage") << "2025-03-01Tnonsense" << M();
    }
    void minuteOfDay()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<int>, minute);
        QCOMPARE(app::posMinuteOfDay(text), minute);
    }

    // Ages against the target, both forms of the closing time and the span past midnight.
    void elapsedAndColour_data()
    {
        QTest::addColumn<Json>("order");
        QTest::addColumn<QString>("nowUtc");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<int>("age");
        // The ages travel as int, which Qt already knows as a column type, so the enum needs no
        // metatype declaration of its own.
        const int green = int(app::KdsAge::OnTime), amber = int(app::KdsAge::Nearing),
                  red = int(app::KdsAge::Over);
        // 12:00 UTC is 15:00 business-local.
        QTest::newRow("open 24 min") << kdsOrder("14:36") << "2026-03-10T12:00:00Z" << 30 << 24 << green;
        // 15:00 less 14:35 is 25 minutes, one past the last green minute of a 30 minute target.
        QTest::newRow("open 25 min") << kdsOrder("14:35") << "2026-03-10T12:00:00Z" << 30 << 25 << amber;
        QTest::newRow("open 30 min") << kdsOrder("14:30") << "2026-03-10T12:00:00Z" << 30 << 30 << amber;
        QTest::newRow("open 31 min") << kdsOrder("14:29") << "2026-03-10T12:00:00Z" << 30 << 31 << red;
        // A closing time of 00:00:00 means "not closed", so the age runs to now: 15:00 less 14:29
        // is 31. Taken as midnight it would give 571.
        QTest::newRow("open marked 00:00")
            << kdsOrder("14:29", "00:00:00") << "2026-03-10T12:00:00Z" << 30 << 31 << red;
        // The closing minute 20 lies before the opening minute 1430, so a day is added: 20 - 1430
        // + 1440 = 30.
        QTest::newRow("closed across midnight")
            << kdsOrder("23:50", "00:20") << "2026-03-10T12:00:00Z" << 30 << 30 << amber;
        // Now is 00:20 local and the opening counts as 23:50 once its seconds are dropped, which
        // gives 30 minutes over midnight.
        QTest::newRow("open across midnight")
            << kdsOrder("23:50:10") << "2026-03-10T21:20:00Z" << 30 << 30 << amber;
        // The order closed at 14:20 local, so its age stays at 20 however late it gets; counted to
        // now, 18:00 local, it would be 240.
        QTest::newRow("closed, iso utc")
            << kdsOrder("14:00", "2026-03-10T11:20:00Z") << "2026-03-10T15:00:00Z" << 30 << 20 << green;
        // This closing time has no zone and is taken as local: 14:40 less 14:00 is 40.
        QTest::newRow("closed, iso local")
            << kdsOrder("14:00", "2026-03-10T14:40:00") << "2026-03-10T15:00:00Z" << 30 << 40 << red;
        QTest::newRow("closed 75 min")
            << kdsOrder("12:00", "13:15") << "2026-03-10T18:00:00Z" << 30 << 75 << red;
        // A closing text that can't be read gives age 0. The order is not treated as open, so it
        // does not turn red as the day goes on.
        QTest::newRow("closed, unreadable")
            << kdsOrder("14:00", "soon") << "2026-03-10T18:00:00Z" << 30 << 0 << green;
        // Without a readable opening time there is nothing to count from, and the age is 0 as
        // well.
        QTest::newRow("no opening minute") << kdsOrder("1405") << "2026-03-10T18:00:00Z" << 30 << 0 << green;
        // A target of 25 has its last green minute at 20, four fifths of the target, and its last
        // amber minute at 25 itself.
        QTest::newRow("stored 25: 20 green")
            << kdsOrder("14:40") << "2026-03-10T12:00:00Z" << 25 << 20 << green;
        QTest::newRow("stored 25: 21 amber")
            << kdsOrder("14:39") << "2026-03-10T12:00:00Z" << 25 << 21 << amber;
        QTest::newRow("stored 25: 26 red") << kdsOrder("14:34") << "2026-03-10T12:00:00Z" << 25 << 26 << red;
    }
    void elapsedAndColour()
    {
        QFETCH(Json, order);
        QFETCH(QString, nowUtc);
        QFETCH(int, target);
        QFETCH(int, elapsed);
        QFETCH(int, age);
        // The bytes of toLatin1() live until the end of this statement, long enough because kdsAt
        // copies them into a QString at once.
        const int got = app::kdsElapsedMin(order, kdsAt(nowUtc.toLatin1().constData()));
        QCOMPARE(got, elapsed);
        QCOMPARE(int(app::kdsAgeOf(got, target)), age);
    }

    // Green ends at four fifths of the target and amber ends on the target itself, so for 45 the
    // steps are 36 green, 37 amber, 45 amber and 46 red.
    void thresholdsOfEveryTarget()
    {
        // target: last green minute, last amber minute
        const std::map<int, std::pair<int, int>> table { { 15, { 12, 15 } }, { 20, { 16, 20 } },
            { 30, { 24, 30 } }, { 45, { 36, 45 } }, { 60, { 48, 60 } } };
        // Each limit is tested on both sides, which catches a comparison that is off by one
        // minute.
        for (const auto& [t, ends] : table) {
            QCOMPARE(app::kdsAgeOf(ends.first, t), app::KdsAge::OnTime);
            QCOMPARE(app::kdsAgeOf(ends.first + 1, t), app::KdsAge::Nearing);
            QCOMPARE(app::kdsAgeOf(ends.second, t), app::KdsAge::Nearing);
            QCOMPARE(app::kdsAgeOf(ends.second + 1, t), app::KdsAge::Over);
        }
        QCOMPARE(app::kdsAgeColor(app::KdsAge::Nearing), app::colmera::warning);
        QCOMPARE(app::kdsAgeColor(app::KdsAge::Over), app::colmera::danger);
    }

    void durationsAndClosedAgo()
    {
        QCOMPARE(app::kdsFmtDur(7), QStringLiteral("7m"));
        QCOMPARE(app::kdsFmtDur(65), QStringLiteral("1h 5m"));
        // Full hours keep their zero minutes, so the text has the same two parts from one hour on.
        QCOMPARE(app::kdsFmtDur(120), QStringLiteral("2h 0m"));
        // Arabic writes its own unit words, no Latin letter.
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        // Both texts are taken before anything is compared. A failing QCOMPARE returns at once and
        // would otherwise leave Arabic switched on for the later tests.
        const QStringList arabic { app::kdsFmtDur(18), app::kdsFmtDur(135) };
        app::setAppLanguageSource({});
        QCOMPARE(arabic, QStringList({ QString::fromUtf8("18 د"), QString::fromUtf8("2 س 15 د") }));
        // The closing time carries a date and a zone here, which the "ago" text needs.
        const Json closed = kdsOrder("13:00", "2025-03-01T14:00:00Z");
        auto ago = [&](const char* now) { return app::kdsClosedAgo(closed, kdsAt(now)); };
        QCOMPARE(ago("2025-03-01T14:00:30Z"), QStringLiteral("just now"));
        QCOMPARE(ago("2025-03-01T14:12:00Z"), QStringLiteral("12m ago"));
        // The board's exact forms: hours with their minutes; a closing ahead of the clock
        // by a whole minute or more is "now", by less "just now".
        QCOMPARE(ago("2025-03-01T15:05:00Z"), QStringLiteral("1h 5m ago"));
        QCOMPARE(ago("2025-03-01T16:00:00Z"), QStringLiteral("2h 0m ago"));
        // Started minutes don't count: 59 minutes and 59 seconds after closing is still "59m ago",
        // not an hour.
        QCOMPARE(ago("2025-03-01T14:59:59Z"), QStringLiteral("59m ago"));
        QCOMPARE(ago("2025-03-01T13:58:00Z"), QStringLiteral("now"));
        QCOMPARE(ago("2025-03-01T13:59:30Z"), QStringLiteral("just now"));
        // A bare clock time such as 14:00 gives an empty text instead of a guess about the day it
        // belongs to.
        QCOMPARE(app::kdsClosedAgo(kdsOrder("13:00", "14:00"), kdsAt("2025-03-01T15:05:00Z")), QString());
    }

    void cardTexts()
    {
        QMap<qint64, QString> names { { 17, QStringLiteral("Karim Samir Adel") },
            { 18, QStringLiteral("Nour") } };
        // The same field may hold a staff code, as text or as a number, or the name itself; each
        // check below feeds one of these forms.
        auto waiter = [&](const Json& w) { return app::kdsWaiterOf(Json { { "waiter_name", w } }, names); };
        // The blanks around the code are ignored, and the name found is cut to its first two
        // words.
        QCOMPARE(waiter(" 17 "), std::optional<QString>(QStringLiteral("Karim Samir")));
        QCOMPARE(waiter(18), std::optional<QString>(QStringLiteral("Nour")));
        // A code without a known name gives no waiter, so a bare number does not appear on the
        // card.
        QCOMPARE(waiter("99"), std::optional<QString>());
        // Text that is not a code is used as the name, without its outer blanks.
        QCOMPARE(waiter("  Mona Adel "), std::optional<QString>(QStringLiteral("Mona Adel")));
        QCOMPARE(waiter(""), std::optional<QString>());

        // Table "0" and a blank table both mean that there is no table, and they share one fixed
        // title.
        QCOMPARE(app::kdsTitleOf(Json { { "table_no", "0" } }), QStringLiteral("TALABAT"));
        QCOMPARE(app::kdsTitleOf(Json { { "table_no", "  " } }), QStringLiteral("TALABAT"));
        QCOMPARE(app::kdsTitleOf(Json { { "table_no", 12 } }), QStringLiteral("Table 12"));
        // Totals are shown in whole units, rounded to the nearest: 1234.6 becomes 1,235.
        QCOMPARE(app::kdsTotalText(Json { { "total", 1234.6 } }, false), QStringLiteral("EGP 1,235"));
        QCOMPARE(app::kdsTotalText(Json { { "total", 1234.6 } }, true),
            app::withCurrencyIn(true, QStringLiteral("1,235"), QLatin1Char(' ')));
        // An order without a total shows zero instead of failing on the absent key.
        QCOMPARE(app::kdsTotalText(Json::object(), false), QStringLiteral("EGP 0"));
    }

    void branchesAndFilter()
    {
        const Rows orders { Json { { "branch_name", "Marina" } }, Json { { "branch_name", "Downtown" } },
            Json { { "branch_name", "" } }, Json { { "branch_name", "Marina" } } };
        // Branches come out sorted and without repeats, and the blank name makes no entry: four
        // orders give two branches.
        QCOMPARE(app::kdsBranches(orders), (QStringList { "Downtown", "Marina" }));
        QCOMPARE(app::kdsFiltered(orders, QStringLiteral("Marina")).size(), std::size_t(2));
        // No filter lets all four orders through, also the one with a blank branch that no filter
        // entry could reach.
        QCOMPARE(app::kdsFiltered(orders, std::nullopt).size(), std::size_t(4));
        // A branch that has left the feed gives an empty board; the filter does not fall back to
        // showing everything.
        QVERIFY(app::kdsFiltered(orders, QStringLiteral("Gone")).empty());
        QVERIFY(app::kdsBranches(Rows { Json { { "table_no", 1 } } }).isEmpty());
    }

    // --- the shared feed reader

    void storeLabels()
    {
        // The labels are shared by the whole process, so the current set is kept here and put back
        // at the end. The next test relies on it to turn "azure dt" into a full name.
        const auto saved = app::posStoreLabels();
        app::setPosStoreLabels(
            { { QStringLiteral("Azure  Marina"), QStringLiteral("Azure Bistro Marina") } });
        // Case and runs of blanks don't matter on either side: the stored label has two blanks and
        // the text has a tab, yet they match.
        QCOMPARE(app::posCanonBranch("  AZURE \t marina "), QStringLiteral("Azure Bistro Marina"));
        // A name without a label is kept as written apart from its outer blanks, so a new store
        // still shows up.
        QCOMPARE(app::posCanonBranch("  Unknown Place "), QStringLiteral("Unknown Place"));
        // A missing name becomes "-", so the callers have a text to show in its place.
        QCOMPARE(app::posCanonBranch(nullptr), QStringLiteral("-"));
        QCOMPARE(app::posCanonBranch(Json()), QStringLiteral("-"));
        app::setPosStoreLabels(saved);
        QCOMPARE(app::posStoreLabels().size(), 11);
    }

    void feedAnswers()
    {
        // A null order list is a successful answer for a day without orders and must not be
        // reported as a failure.
        const Rows none = app::posOrdersOf(Json::parse(R"({"status":"success","data":{"orders":null}})"));
        QVERIFY(none.empty());
        // Entries that are not objects are dropped one by one: of the five here, the text, the
        // number and the null go and two orders remain.
        const Rows mixed = app::posOrdersOf(Json::parse(
            R"({"status":"success","data":{"orders":[{"branch_name":"azure dt","table_no":3,"extra":1},"--",7,null,{"table_no":4}]}})"));
        QCOMPARE(mixed.size(), std::size_t(2));
        QCOMPARE(mixed[0]["branch_name"].get<std::string>(), std::string("Azure Bistro Downtown"));
        // Fields the reader does not know stay on the order, while the branch name is replaced by
        // its full label.
        QCOMPARE(mixed[0]["extra"].get<int>(), 1);
        QCOMPARE(mixed[1]["branch_name"].get<std::string>(), std::string("-"));

        // When the answer carries both an error and a message, they are joined, so neither half of
        // the cause gets lost.
        QCOMPARE(app::posFeedFailureText(Json::parse(R"({"error":"Bad gateway","message":"APEX down"})")),
            QString::fromUtf8("Bad gateway · APEX down"));
        QCOMPARE(app::posFeedFailureText(Json::parse(R"({"ok":true})")),
            QStringLiteral("The live order feed is not available yet."));
        // Even an answer that is not an object must give the general sentence, without a throw
        // while the failure is being worded.
        QCOMPARE(app::posFeedFailureText(Json("text")),
            QStringLiteral("The live order feed is not available yet."));
        // Here data is a list instead of an object holding the orders. This shape throws, unlike
        // the null list above, so a broken answer isn't shown as an empty day.
        QVERIFY_THROWS_EXCEPTION(
            app::PosFeedError, app::posOrdersOf(Json::parse(R"({"status":"success","data":[]})")));

        // Known causes are recognised by a part of the text and get a sentence of their own; other
        // texts follow a fixed opening, as the last check shows.
        QVERIFY(app::kdsFriendlyError(QStringLiteral("Unknown action: orders_today"))
                    .startsWith(QStringLiteral("The live order feed isn't switched on yet.")));
        QCOMPARE(app::kdsFriendlyError(QStringLiteral("missing APEX_API_KEY")),
            QStringLiteral("The POS API key isn't set on the server yet (APEX_API_KEY edge secret)."));
        QCOMPARE(app::kdsFriendlyError(QStringLiteral("x")), QStringLiteral("Couldn't load live orders: x"));

        const QMap<qint64, QString> known { { 5, QStringLiteral("Nour") } };
        const Rows orders { Json { { "waiter_name", " 17 " } }, Json { { "waiter_name", 17 } },
            Json { { "waiter_name", "5" } }, Json { { "waiter_name", "Mona" } } };
        // 17 occurs once as padded text and once as a number but is listed once. 5 is known
        // already and "Mona" is no code, so neither needs a lookup.
        QCOMPARE(app::posUnknownWaiterCodes(orders, known), QList<qint64> { 17 });
    }

    void deliveryLinks()
    {
        // Blanks and dashes are dropped and the leading plus stays, as the tel link needs the bare
        // number.
        const QUrl tel = app::posPhoneLink(Json { { "phone", "+20 100 765-4321" } });
        QCOMPARE(tel.scheme(), QStringLiteral("tel"));
        QCOMPARE(tel.toString(), QStringLiteral("tel:+201007654321"));
        // Text that is no phone number gives an empty link, so the field's content can't choose
        // the scheme of what gets opened.
        QVERIFY(app::posPhoneLink(Json { { "phone", "javascript:alert(1)" } }).isEmpty());
        QVERIFY(app::posPhoneLink(Json::object()).isEmpty());
        // No map service configured: no link rather than a built-in address.
        qunsetenv("QUILLORA_LINKS_MAP_SEARCH");
        QVERIFY(app::posMapLink(Json { { "address", "12 Nile St" } }).isEmpty());
        qputenv("QUILLORA_LINKS_MAP_SEARCH", "https://maps.example.com");
        // The address holds characters with a meaning of their own in a URL. Left unencoded, the #
        // would start a fragment and cut the address short.
        const QUrl map = app::posMapLink(Json { { "address", "12 Nile St & <b>x</b>#frag" } });
        // Cleared before the comparisons, so that a failing one does not leave the variable set
        // for other tests.
        qunsetenv("QUILLORA_LINKS_MAP_SEARCH");
        QCOMPARE(map.scheme(), QStringLiteral("https"));
        QCOMPARE(map.host(), QStringLiteral("maps.example.com"));
        QVERIFY(map.fragment().isEmpty());
        QVERIFY(!map.toString(QUrl::FullyEncoded).contains(QLatin1Char(' ')));
        QVERIFY(app::posMapLink(Json { { "address", "  " } }).isEmpty());
    }

    // --- the manual entry

    void manualRefusals_data()
    {
        QTest::addColumn<bool>("branch");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("guests");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("message");
        // The field names the input at fault, and it stays empty when the branch is what is
        // missing.
        QTest::addColumn<QString>("field");
        const QString missing = QStringLiteral("Pick a branch and enter the day's total");
        const QString plain = QStringLiteral(": type a plain number without commas, e.g. 1250 or 1250.50");
        QTest::newRow("no branch") << false << "1250"
                                   << ""
                                   << "" << missing << "";
        QTest::newRow("no total") << true << ""
                                  << ""
                                  << "" << missing << "totalField";
        // A total of zero or less counts as not entered and gets the same words as an empty one.
        QTest::newRow("zero total") << true << "0"
                                    << ""
                                    << "" << missing << "totalField";
        QTest::newRow("negative total") << true << "-5"
                                        << ""
                                        << "" << missing << "totalField";
        // Text that is no plain number gets a different message, which opens with the label of its
        // input and shows how to type it.
        QTest::newRow("grouped total") << true << "1,250"
                                       << ""
                                       << "" << QString("Total sales" + plain) << "totalField";
        QTest::newRow("letters in guests") << true << "1250"
                                           << "ten"
                                           << "" << QString("Guests" + plain) << "guestsField";
        QTest::newRow("grouped cash") << true << "1250"
                                      << ""
                                      << "1,000" << QString("Cash" + plain) << "cashField";
        // Unlike the total, a negative guest count has its own wording, because "-2" reads as a
        // number but makes no sense here.
        QTest::newRow("negative guests") << true << "1250"
                                         << "-2"
                                         << "" << QString("Guests: can't be negative") << "guestsField";
        // Above 2^53 = 9007199254740992 a double no longer holds every whole number, so a count
        // this large is refused before it is turned into an integer.
        QTest::newRow("guests past 2^53") << true << "1250"
                                          << "4888888888888888888888888880"
                                          << "" << QString("Guests" + plain) << "guestsField";
    }
    void manualRefusals()
    {
        QFETCH(bool, branch);
        QFETCH(QString, total);
        QFETCH(QString, guests);
        QFETCH(QString, cash);
        QFETCH(QString, message);
        QFETCH(QString, field);
        app::ManualSalesForm form;
        if (branch)
            form.branchId = QStringLiteral("b1");
        form.day = QStringLiteral("2026-03-10");
        form.total = total;
        form.guests = guests;
        form.cash = cash;
        const auto got = app::manualSalesRowOf(form);
        // get_if gives null when the result holds a row instead, and the QVERIFY stops the test
        // before the pointer is used.
        const auto* refusal = std::get_if<app::ManualSalesRefusal>(&got);
        QVERIFY(refusal);
        QCOMPARE(refusal->message, message);
        QCOMPARE(refusal->field, field);
    }

    void manualRow()
    {
        // The values go in by position: branch, day, total, guests, cash, card and notes. All
        // seven are texts, so two swapped fields would still compile.
        app::ManualSalesForm form { QStringLiteral("b1"), QStringLiteral("2026-03-10"),
            QStringLiteral("1250.50"), QStringLiteral("12.5"), QString(), QStringLiteral(" 300 "),
            QStringLiteral("   ") };
        const auto got = app::manualSalesRowOf(form);
        const Json* row = std::get_if<Json>(&got);
        QVERIFY(row);
        // Comparing the dumped text also pins the key order and the kind of each number: 12.5
        // guests become the integer 13, the blank cash becomes 0.0 and the blank notes become
        // null.
        QCOMPARE(QString::fromStdString(row->dump()),
            QStringLiteral(R"({"branch_id":"b1","date":"2026-03-10","amount":1250.5,"covers":13,"cash":0.0,)"
                           R"("card":300.0,"notes":null})"));
        // The total is still valid, so the refusal comes from the guests alone; an optional field
        // must be empty or a proper number.
        form.guests = QStringLiteral("abc");
        QVERIFY(std::holds_alternative<app::ManualSalesRefusal>(app::manualSalesRowOf(form)));
        form.guests.clear();
        form.notes = QStringLiteral("  Z-report  ");
        const auto again = app::manualSalesRowOf(form);
        // Guests left empty are stored as 0, not as null, unlike empty notes.
        QCOMPARE(std::get<Json>(again)["covers"].get<int>(), 0);
        QCOMPARE(std::get<Json>(again)["notes"].get<std::string>(), std::string("Z-report"));
    }

    void syncedRowsAndObjectNames()
    {
        // One revenue or tax field is enough to mark a row as coming from the sync, also when its
        // value is a text. An amount and a service charge are not.
        QVERIFY(app::salesRowIsPosSynced(Json { { "food_revenue", 10 } }));
        QVERIFY(app::salesRowIsPosSynced(Json { { "tax_amount", "3.5" } }));
        QVERIFY(!app::salesRowIsPosSynced(Json { { "amount", 100 }, { "service", 12 } }));
        // The name is built from the ids and the day alone, so the same branch and day give the
        // same name again.
        QCOMPARE(app::manualReceiptObjectName(QStringLiteral("t-1"), QStringLiteral("b-2"),
                     QStringLiteral("2026-03-10"), QStringLiteral("png")),
            QStringLiteral("manual/t-1/b-2_2026-03-10.png"));
        // Ids that contain path parts must not reach another folder: the two slashes of the
        // pattern are the only ones left, and dots in pairs and blanks are gone.
        const QString hostile = app::manualReceiptObjectName(QStringLiteral("../t"),
            QStringLiteral("a/../../b c"), QStringLiteral("2026-03-10"), QStringLiteral("jpg"));
        QVERIFY(!hostile.contains(QStringLiteral("..")));
        QCOMPARE(hostile.count(QLatin1Char('/')), 2);
        QVERIFY(!hostile.contains(QLatin1Char(' ')));
    }

    void contentFromBytes()
    {
        // The type is read from the first bytes, not from a file name. The length is given because
        // image data may contain zero bytes.
        QCOMPARE(app::sniffImageType(QByteArray("\xFF\xD8\xFF\xE0rest", 8))->contentType,
            QByteArray("image/jpeg"));
        QCOMPARE(
            app::sniffImageType(QByteArray("\x89PNG\r\n\x1A\nxx", 10))->extension, QStringLiteral("png"));
        // Four zero bytes follow RIFF, so without the length of 16 the array would end after four
        // bytes and the WEBP mark would be lost.
        QCOMPARE(app::sniffImageType(QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16))->contentType,
            QByteArray("image/webp"));
        QVERIFY(!app::sniffImageType(QByteArray("%PDF-1.7")).has_value());
        // SVG is refused although it is an image format: it is text that can carry script.
        QVERIFY(!app::sniffImageType(QByteArray("<svg onload=x>")).has_value());
        QVERIFY(!app::sniffImageType(QByteArray()).has_value());
    }

    // --- the daily sales document

    void pdfDocument()
    {
        // The three rows cover a full day with a photo, a day without figures whose photo has no
        // bytes, and a day with a blank receipt path.
        const Rows rows { Json { { "date", "2026-03-11" }, { "amount", 1250.5 }, { "covers", 13 },
                              { "cash", 0 }, { "card", 300 }, { "notes", "Z" },
                              { "receipt_path", "manual/t/b_2026-03-11.png" } },
            Json { { "date", "2026-03-10" }, { "receipt_path", "gone.png" } },
            Json { { "date", "2026-03-09" }, { "amount", 42000 }, { "receipt_path", "" } } };
        const QMap<QString, QByteArray> photos { { QStringLiteral("manual/t/b_2026-03-11.png"),
                                                     QByteArray("img") },
            { QStringLiteral("gone.png"), QByteArray() } };
        const app::DailySalesPdfDoc doc
            = app::dailySalesPdfDoc(QStringLiteral("Azure Bistro Marina"), rows, photos);
        QCOMPARE(doc.title, QString::fromUtf8("Daily Sales — Azure Bistro Marina"));
        QCOMPARE(doc.jobName, QStringLiteral("daily_sales_Azure Bistro Marina"));
        QCOMPARE(doc.header, (QStringList { "Date", "Total", "Covers", "Cash", "Card", "Notes" }));
        QCOMPARE(doc.rows.size(), 3);
        QCOMPARE(doc.rows[0], (QStringList { "2026-03-11", "1250.5", "13", "0", "300", "Z" }));
        // A missing amount prints as "0" but the other missing figures stay blank, so an entered
        // zero, like the cash in the first row, can be told from none.
        QCOMPARE(doc.rows[1], (QStringList { "2026-03-10", "0", "", "", "", "" }));
        QCOMPARE(doc.rows[2][1], QStringLiteral("42000"));
        // Only the first row gives a photo. An empty byte array counts as no photo, and the blank
        // path of the third row finds none.
        QCOMPARE(doc.photos.size(), 1);
        QCOMPARE(doc.photos[0].caption, QString::fromUtf8("2026-03-11 — original receipt"));
        // Without a branch or rows the document is still built, with the fixed parts of its title
        // and job name.
        const app::DailySalesPdfDoc noBranch = app::dailySalesPdfDoc(QString(), {}, {});
        QCOMPARE(noBranch.title, QString::fromUtf8("Daily Sales — "));
        QCOMPARE(noBranch.jobName, QStringLiteral("daily_sales_"));
        QVERIFY(noBranch.rows.isEmpty());
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output has to be included below for its
// slots to be found.
QUILLORA_TEST(TestKdsManualRules)
#include "test_kds_manual_rules.moc"
