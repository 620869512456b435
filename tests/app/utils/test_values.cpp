/*
 * Checks how loosely typed JSON values are read as numbers, texts and flags, and how doubles are
 * rounded or cut to whole numbers. The number and text rules run each case twice, once on a parsed
 * Json value and once through a column of a compact table row, so the two ways of reading cannot
 * drift apart. Unusable input gives a plain default such as 0 or an empty text, except in the
 * whole-number functions, where an empty optional marks a value that does not fit.
 */
#include "app/utils/values.h"
#include "app/utils/row_table.h"
#include "tests/support/test_registry.h"

#include <QTest>

#include <limits>

using app::Json;

namespace {

// A one-row table whose column "v" holds `json`, as a large read keeps it.
app::RowTable oneRow(const QByteArray& json)
{
    // The argument is pasted in as raw JSON, so it must be one complete value, with its own quotes
    // if it is text: "12abc" in quotes gives [{"v":"12abc"}].
    const std::string text = "[{\"v\":" + json.toStdString() + "}]";
    return *platform::parseJsonTable(text);
}

} // namespace

class TestValues : public QObject {
    Q_OBJECT
private slots:
    void numberRule_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("expected");
        QTest::newRow("integer") << QByteArray("42") << 42.0;
        QTest::newRow("real") << QByteArray("-2.25") << -2.25;
        QTest::newRow("text real") << QByteArray(R"("1500.50")") << 1500.5;
        QTest::newRow("text with blanks") << QByteArray(R"("  12 ")") << 12.0;
        QTest::newRow("text exponent") << QByteArray(R"("1e3")") << 1000.0;
        // The whole text must be a number; the leading 12 is not picked out.
        QTest::newRow("text not a number") << QByteArray(R"("12abc")") << 0.0;
        QTest::newRow("empty text") << QByteArray(R"("")") << 0.0;
        // A boolean is not counted as 1 or 0: true gives 0 just as false does.
        QTest::newRow("true") << QByteArray("true") << 0.0;
        QTest::newRow("false") << QByteArray("false") << 0.0;
        QTest::newRow("null") << QByteArray("null") << 0.0;
        QTest::newRow("list") << QByteArray("[1]") << 0.0;
        QTest::newRow("map") << QByteArray(R"({"a":1})") << 0.0;
    }
    void numberRule()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, expected);
        QCOMPARE(app::toNum(Json::parse(json.toStdString())), expected);
        // The temporary table lives until the end of the full expression, so its row is read while
        // the table still exists.
        QCOMPARE(app::rowNumber(oneRow(json)[0], "v"), expected);
    }

    void numberRuleIgnoresProcessLocale()
    {
        const QLocale before;
        // German writes the decimal sign as a comma and groups digits with a point, so parsing by
        // the default locale would not give 1500.5.
        QLocale::setDefault(QLocale(QLocale::German));
        QCOMPARE(app::toNum(Json("1500.50")), 1500.5);
        QLocale::setDefault(before);
    }

    void textRule_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << QByteArray(R"("Zamalek")") << QStringLiteral("Zamalek");
        QTest::newRow("arabic") << QByteArray(R"("فرع")") << QStringLiteral("فرع");
        QTest::newRow("integer") << QByteArray("1500") << QStringLiteral("1500");
        // A real keeps its fraction mark even when whole, so 1500.0 and the integer 1500 give
        // different texts.
        QTest::newRow("whole real") << QByteArray("1500.0") << QStringLiteral("1500.0");
        QTest::newRow("real") << QByteArray("0.1") << QStringLiteral("0.1");
        QTest::newRow("true") << QByteArray("true") << QStringLiteral("true");
        // Null becomes an empty text, not the word "null". QCOMPARE takes a null and an empty
        // QString as equal, so this does not tell them apart.
        QTest::newRow("null") << QByteArray("null") << QString();
        QTest::newRow("map") << QByteArray(R"({"a":1})") << QStringLiteral(R"({"a":1})");
    }
    void textRule()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(app::toText(Json::parse(json.toStdString())), expected);
        QCOMPARE(app::rowText(oneRow(json)[0], "v"), expected);
    }

    void columnAccess()
    {
        const Json row = Json::parse(R"({"amount":"250","name":"A","active":true,"n":null})");
        QCOMPARE(app::rowNumber(row, "amount"), 250.0);
        QCOMPARE(app::rowNumber(row, "missing"), 0.0);
        QCOMPARE(app::rowText(row, "name"), QStringLiteral("A"));
        QCOMPARE(app::rowText(row, "n"), QString());
        QVERIFY(app::rowFlag(row, "active"));
        // A non-empty text does not count as a set flag.
        QVERIFY(!app::rowFlag(row, "name"));
        QCOMPARE(app::rowNumber(Json::array({1, 2}), "amount"), 0.0); // not a map

        // The same row kept compactly reads the same.
        const app::RowTable table = *platform::parseJsonTable(
            R"([{"amount":"250","name":"A","active":true,"n":null},[1,2]])");
        const app::RowRef compact = table[0];
        QCOMPARE(app::rowNumber(compact, "amount"), 250.0);
        QCOMPARE(app::rowNumber(compact, "missing"), 0.0);
        QCOMPARE(app::rowText(compact, "name"), QStringLiteral("A"));
        QCOMPARE(app::rowText(compact, "n"), QString());
        // The field itself is still a JSON null; only rowText turns it into an empty text.
        QCOMPARE(app::rowField(compact, "n"), Json(nullptr));
        QVERIFY(app::rowFlag(compact, "active"));
        QVERIFY(!app::rowFlag(compact, "name"));
        QCOMPARE(app::rowNumber(table[1], "amount"), 0.0); // not a map
        // A row that is no map is kept whole: column reads give the default, yet its JSON can be
        // had back.
        QCOMPARE(table[1].json(), Json::array({ 1, 2 }));
    }

    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("expected");
        // Ties go away from zero; rounding half to even would give 2 here and 1234 for 1234.5.
        QTest::newRow("2.5") << 2.5 << 0 << 3.0;
        QTest::newRow("-2.5") << -2.5 << 0 << -3.0;
        QTest::newRow("1234.5") << 1234.5 << 0 << 1235.0;
        QTest::newRow("0.49") << 0.49 << 0 << 0.0;
        QTest::newRow("-0.5") << -0.5 << 0 << -1.0;
        // The nearest double to 1.005 lies slightly below it, and 1.005 × 100 comes out under
        // 100.5. Scaling and rounding alone would therefore give 1.0, while the tie in the written
        // decimal must give 1.01.
        QTest::newRow("1.005 to 2") << 1.005 << 2 << 1.01;
        QTest::newRow("2.675 to 2") << 2.675 << 2 << 2.68;
        QTest::newRow("-1.25 to 1") << -1.25 << 1 << -1.3;
        // The carry runs through all the digits, from 9.995 to 10.
        QTest::newRow("9.995 to 2") << 9.995 << 2 << 10.0;
        QTest::newRow("short stays") << 1.2 << 2 << 1.2;
    }
    void rounding()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(double, expected);
        QCOMPARE(app::roundHalfAway(value, decimals), expected);
    }

    // A double past 2^53 (or not finite) is no whole number: a plain cast of 1e20 to a
    // 64-bit integer is undefined and showed "-9223372036854775808".
    void wholeNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("has");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<QString>("text");
        const double limit = 9007199254740992.0; // 2^53
        QTest::newRow("zero") << 0.0 << true << qint64(0) << "0";
        QTest::newRow("fraction cut") << 1201.75 << true << qint64(1201) << "1201";
        QTest::newRow("negative cut toward zero") << -1.9 << true << qint64(-1) << "-1";
        // Above 2147483647, so wholeNumber gives a value while wholeInt gives none.
        QTest::newRow("past the int range") << 3e9 << true << qint64(3000000000LL) << "3000000000";
        // Both ends of the range, 2^53 and -2^53, are still accepted.
        QTest::newRow("2^53") << limit << true << qint64(9007199254740992LL) << "9007199254740992";
        QTest::newRow("-2^53") << -limit << true << qint64(-9007199254740992LL) << "-9007199254740992";
        QTest::newRow("past 2^53") << limit * 2 << false << qint64(0) << "";
        // This literal is stored as 1e20, beyond the 64-bit range.
        QTest::newRow("twenty nines") << 99999999999999999999.0 << false << qint64(0) << "";
        QTest::newRow("past -2^63") << -1e19 << false << qint64(0) << "";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << qint64(0) << "";
        QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity() << false << qint64(0) << "";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false << qint64(0) << "";
    }
    void wholeNumbers()
    {
        QFETCH(double, value);
        QFETCH(bool, has);
        QFETCH(qint64, expected);
        QFETCH(QString, text);
        const std::optional<qint64> n = app::wholeNumber(value);
        QCOMPARE(n.has_value(), has);
        // Refused rows hold no value to dereference, and their expected 0 is not compared.
        if (has)
            QCOMPARE(*n, expected);
        QCOMPARE(app::wholeText(value), text);
        // The int result is derived from the expected columns, so the table needs no column for
        // it: 1201 fits, 3000000000 does not, and refused values stop at the first test.
        const bool fitsInt = has && expected >= std::numeric_limits<int>::min()
            && expected <= std::numeric_limits<int>::max();
        QCOMPARE(app::wholeInt(value), fitsInt ? std::optional<int>(int(expected)) : std::nullopt);
    }
};

QUILLORA_TEST(TestValues)
#include "test_values.moc"
