/*
 * Checks the rules for ranking screens by use: how a tile title becomes a key, where the time
 * window starts, and how rows of screen keys become an ordered list. The title cases come from a
 * table, and Qt Test runs the matching slot once for each of its rows. The window and ranking
 * slots build their own input.
 */
#include "app/utils/screen_usage.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using app::ScreenUsage;

class TestScreenUsage : public QObject {
    Q_OBJECT
private slots:
    void tileKeys_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::newRow("two words") << "Petty Cash"
                                   << "ws:petty_cash";
        // A run of replaced characters gives one underscore, so the blank, ampersand and blank
        // between the words leave a single one.
        QTest::newRow("symbols between words") << "Loyalty & Gift Cards"
                                               << "ws:loyalty_gift_cards";
        QTest::newRow("digits kept") << "P&L 2024"
                                     << "ws:p_l_2024";
        QTest::newRow("slash and dash") << "Cheques / Post-dated"
                                        << "ws:cheques_post_dated";
        // Edge blanks are not trimmed; they turn into underscores like other replaced characters.
        QTest::newRow("edge blanks") << " KDS "
                                     << "ws:_kds_";
        QTest::newRow("non-latin is replaced") << "Café Menü"
                                               << "ws:caf_men_";
    }
    void tileKeys()
    {
        QFETCH(QString, title);
        QFETCH(QString, key);
        QCOMPARE(ScreenUsage::tileKey(title), key);
    }

    void windowIsThirtyDaysBack()
    {
        // With the clock pinned, the result is exact: ten days back is 28 February, twenty more is
        // 8 February.
        testsupport::pinClock("2026-03-10T09:00:00Z");
        QCOMPARE(ScreenUsage::windowStart(), QStringLiteral("2026-02-08T09:00:00.000Z"));
    }

    void ranking()
    {
        app::Rows rows;
        auto add = [&](const char* key, int n) {
            for (int i = 0; i < n; ++i)
                rows.push_back(Json { { "screen_key", key } });
        };
        add("petty_cash", 5);
        add("direct_order", 3);
        add("ws:sales", 9);
        // The first four petty_cash rows go to the end, so equal keys are no longer adjacent and
        // direct_order comes before ws:sales. The order 9, 5, 3 can then come only from counting.
        std::rotate(rows.begin(), rows.begin() + 4, rows.end()); // interleave a little
        QCOMPARE(ScreenUsage::rankKeys(rows), QStringList({ "ws:sales", "petty_cash", "direct_order" }));
        QVERIFY(ScreenUsage::rankKeys({}).isEmpty());
    }
};

QUILLORA_TEST(TestScreenUsage)
#include "test_screen_usage.moc"
