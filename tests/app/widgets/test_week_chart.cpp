/*
 * Covers the week chart from its figures to its taps: short number text in English and Arabic, the
 * change against last week, and which bar a tap selects. The free functions are tested by value
 * first, then the chart built on them. The language is shared by the whole process, so it returns
 * to English after every test and data row.
 */
#include "app/app_state.h"
#include "app/widgets/week_bar_chart.h"
#include "platform/prefs/preference_store.h"
#include "tests/support/test_registry.h"

#include <QTest>

class TestWeekChart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>()); }
    void cleanup() { app::AppState::instance().setLanguage(QStringLiteral("en")); }

    void compact_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("millions") << "en" << 1234567.0 << "1.2M";
        QTest::newRow("thousands") << "en" << 15400.0 << "15k";
        QTest::newRow("plain") << "en" << 950.0 << "950";
        // The unit is chosen before rounding: 999.6 is below a thousand and stays plain as 1000,
        // and 999999 stays in thousands as 1000k.
        QTest::newRow("rounds up to 1000") << "en" << 999.6 << "1000";
        QTest::newRow("just under a million") << "en" << 999999.0 << "1000k";
        // 2.5 rounds away from zero to 3, where rounding to even would give 2.
        QTest::newRow("half away") << "en" << 2500.0 << "3k";
        QTest::newRow("zero") << "en" << 0.0 << "0";
        // Arabic writes the unit's word after the number, kept whole in a right-to-left line.
        const QString lri(QChar(0x2066)), rli(QChar(0x2067)), pdi(QChar(0x2069)), nbsp(QChar(0x00A0));
        // The inner isolate keeps the digits left to right, the outer one holds number and word
        // together, and the no-break space stops a line break between them.
        QTest::newRow("arabic thousands") << "ar" << 15400.0 << rli + lri + "15" + pdi + nbsp + "ألف" + pdi;
        QTest::newRow("arabic millions") << "ar" << 1234567.0 << rli + lri + "1.2" + pdi + nbsp + "مليون" + pdi;
        QTest::newRow("arabic plain") << "ar" << 950.0 << "950";
    }
    void compact()
    {
        QFETCH(QString, lang);
        QFETCH(double, value);
        QFETCH(QString, text);
        app::AppState::instance().setLanguage(lang);
        QCOMPARE(app::weekCompact(value), text);
    }

    void changeChip()
    {
        // With nothing last week there is no base for a percentage, so no chip is shown.
        QVERIFY(!app::weekChange(5000, 0).shown);
        // (0 - 50000) / 50000 is -100%; the figure drops the sign, and the direction is carried by
        // rising.
        const auto fall = app::weekChange(0, 50000);
        QVERIFY(fall.shown);
        QVERIFY(!fall.rising);
        QCOMPARE(fall.figure, QStringLiteral("100% "));
        // No change counts as rising.
        const auto flat = app::weekChange(200, 200);
        QVERIFY(flat.rising);
        QCOMPARE(flat.figure, QStringLiteral("0% "));
        QCOMPARE(app::weekChange(112.5, 100).figure, QStringLiteral("13% "));

        app::WeekBarChart chart({1, 2}, {"a", "b"}, 0, 50000, [](double v) { return QString::number(v); });
        QVERIFY(chart.changeChip());
        QCOMPARE(chart.changeText(), QStringLiteral("100% vs last week"));
        QCOMPARE(chart.changeChip()->property("rising").toBool(), false);
        app::WeekBarChart noChip({1, 2}, {"a", "b"}, 10, 0, {});
        QVERIFY(!noChip.changeChip());
    }

    void tapsSelectAndClear()
    {
        // Seven bars over 700 give 100 each: 150 falls in bar 1, while -20 and 750 lie outside and
        // are held to the first and last bar.
        QCOMPARE(app::weekBarAt(-20, 700, 7), 0);
        QCOMPARE(app::weekBarAt(750, 700, 7), 6);
        QCOMPARE(app::weekBarAt(150, 700, 7), 1);
        app::WeekBarChart chart({10, 20, 30}, {"a", "b", "c"}, 60, 50, {});
        chart.resize(300, 200);
        chart.show();
        QCoreApplication::processEvents();
        const int w = chart.plot()->width();
        // The middle of three bars is index 1; a second tap on the selected bar clears it.
        chart.tapAt(w * 0.5);
        QCOMPARE(chart.selected(), std::optional<int>(1));
        chart.tapAt(w * 0.5);
        QVERIFY(!chart.selected());
        chart.tapAt(w + 40);
        QCOMPARE(chart.selected(), std::optional<int>(2));
        // New figures grow the bars again but keep the selection.
        chart.setData({5, 5, 5}, {"a", "b", "c"}, 15, 15);
        QCOMPARE(chart.selected(), std::optional<int>(2));
        QCOMPARE(chart.progress(), 1.0); // motion reduced in tests
    }

    void allZeroShowsNoPlot()
    {
        // With no value above zero there is nothing to scale bars against, so the plot is left out
        // and a tap selects nothing.
        app::WeekBarChart chart({0, 0, 0}, {"a", "b", "c"}, 0, 0, {});
        QVERIFY(!chart.hasPlot());
        chart.tapAt(10);
        QVERIFY(!chart.selected());
        app::WeekBarChart empty({}, {}, 0, 0, {});
        QVERIFY(!empty.hasPlot());
    }
};

QUILLORA_TEST(TestWeekChart)
#include "test_week_chart.moc"
