/*
 * Feeds hand-made rows to dayBreakdownOf and posCompsOf and compares the totals they return, with
 * no server, clock or shared state involved. The first function combines the sales, signed
 * receipts, delivery orders and point-of-sale comps of a day; the second reads those comps out of
 * a JSON answer. Data-driven cases come in pairs: a slot ending in _data fills the table, and the
 * slot of the same name runs once per row of it.
 */
#include "app/data/day_breakdown.h"

#include "tests/support/test_registry.h"

#include <QTest>

using app::DayBreakdown;
using app::Json;
using app::PosComps;
using app::Rows;

// QTest keeps column values in a QVariant, so a type used in addColumn and QFETCH has to be
// declared as a metatype first, outside a namespace.
Q_DECLARE_METATYPE(app::Json)
Q_DECLARE_METATYPE(app::PosComps)

class TestDayBreakdown : public QObject {
    Q_OBJECT
private slots:
    void paymentsAndCategories()
    {
        // Amounts may be numbers or text; null and absent fields count 0.
        const Rows sales { Json { { "amount", 1000 }, { "cash", 300 }, { "card", 500 },
                               { "food_revenue", 400 }, { "beverage_revenue", "150" },
                               { "dessert_revenue", nullptr } },
            Json { { "amount", 500 }, { "cash", 100 }, { "shisha_revenue", 50.5 } } };
        const DayBreakdown b = app::dayBreakdownOf(sales, {}, {}, {});
        QCOMPARE(b.totCash, 400.0);
        QCOMPARE(b.totCard, 500.0);
        QCOMPARE(b.cl, 600.0); // 1500 - 400 - 500
        QCOMPARE(b.totFood, 400.0);
        QCOMPARE(b.totBev, 150.0);
        QCOMPARE(b.totShisha, 50.5);
        QCOMPARE(b.totDessert, 0.0);
        // 400 + 150 + 50.5 + 0. The categories are summed on their own and need not reach the 1500
        // of the amounts.
        QCOMPARE(b.catTotal, 600.5);
    }

    void clNeverNegativeAfterSumming()
    {
        // One row alone would give a positive rest; the day's sums decide: 900 - 600 - 400 < 0.
        const Rows sales { Json { { "amount", 700 }, { "cash", 100 }, { "card", 100 } },
            Json { { "amount", 200 }, { "cash", 500 }, { "card", 300 } } };
        // The sum is -100, raised to 0. Clamping row by row would give 500 from the first row
        // instead.
        QCOMPARE(app::dayBreakdownOf(sales, {}, {}, {}).cl, 0.0);
    }

    // Each kind is decided separately: a point-of-sale total above 0 replaces the signed receipts
    // of that kind, while 0 or less leaves the receipts' sum in place.
    void compsPerKind_data()
    {
        QTest::addColumn<PosComps>("pos");
        QTest::addColumn<double>("officer");
        QTest::addColumn<double>("hospitality");
        QTest::addColumn<double>("discount");
        // Signed receipts below: officer 100 + 40, hospitality 70, discount 30.
        QTest::newRow("no point-of-sale comps") << PosComps {} << 140.0 << 70.0 << 30.0;
        QTest::newRow("officer 0, hospitality 250") << PosComps { 0, 250, 0 } << 140.0 << 250.0 << 30.0;
        QTest::newRow("all from the point of sale") << PosComps { 5, 6, 7 } << 5.0 << 6.0 << 7.0;
        QTest::newRow("a negative total is not used") << PosComps { -10, 0, 0 } << 140.0 << 70.0 << 30.0;
    }
    void compsPerKind()
    {
        QFETCH(PosComps, pos);
        // The void receipt and the one without a type belong to no kind, so their 999 and 5 must
        // not show up in a total.
        const Rows receipts { Json { { "receipt_type", "officer" }, { "check_amount", 100 } },
            Json { { "receipt_type", "officer" }, { "check_amount", "40" } },
            Json { { "receipt_type", "hospitality" }, { "check_amount", 70 } },
            Json { { "receipt_type", "discount" }, { "check_amount", 30 } },
            Json { { "receipt_type", "void" }, { "check_amount", 999 } }, Json { { "check_amount", 5 } } };
        const DayBreakdown b = app::dayBreakdownOf({}, receipts, {}, pos);
        QTEST(b.officer, "officer");
        QTEST(b.hospitality, "hospitality");
        QTEST(b.discSigned, "discount");
    }

    // An answer of the wrong shape yields zeros rather than an exception, and a bad element is
    // skipped without ending the loop.
    void posCompsAnswerShapes_data()
    {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<double>("officer");
        QTest::addColumn<double>("hospitality");
        QTest::addColumn<double>("discount");
        QTest::newRow("buckets summed") << Json::parse(R"({"comps":[{"bucket":"officer","amount":10},
            {"bucket":"officer","amount":"5"},{"bucket":"hospitality","amount":250},{"bucket":"discount","amount":1}]})")
                                        << 15.0 << 250.0 << 1.0;
        QTest::newRow("comps not a list")
            << Json::parse(R"({"comps":{"bucket":"officer","amount":10}})") << 0.0 << 0.0 << 0.0;
        // The hospitality entry stands last on purpose: its 4 is reached only if the number, the
        // text, the nested list and the unknown bucket before it are passed over.
        QTest::newRow("elements not maps, other buckets") << Json::parse(
            R"({"comps":[1,"officer",[{"bucket":"officer","amount":3}],{"bucket":"void","amount":9},
                {"bucket":"hospitality","amount":4}]})") << 0.0
                                                          << 4.0 << 0.0;
        QTest::newRow("not a map") << Json::parse(R"([{"bucket":"officer","amount":10}])") << 0.0 << 0.0
                                   << 0.0;
        QTest::newRow("error answer") << Json::parse(R"({"error":"down"})") << 0.0 << 0.0 << 0.0;
    }
    void posCompsAnswerShapes()
    {
        QFETCH(Json, answer);
        const PosComps c = app::posCompsOf(answer);
        QTEST(c.officer, "officer");
        QTEST(c.hospitality, "hospitality");
        QTEST(c.discount, "discount");
    }

    void deliverySplitByCashInCapitals()
    {
        // The word cash is found in either letter case and inside a longer text: 100 + 40. The
        // rest is card, including a missing or null method: 70 + 30 + 5.
        const Rows orders { Json { { "total", 100 }, { "payment_method", "Pay on delivery (cash)" } },
            Json { { "total", 40 }, { "payment_method", "CASH" } },
            Json { { "total", 70 }, { "payment_method", "Credit card" } }, Json { { "total", 30 } },
            Json { { "total", 5 }, { "payment_method", nullptr } } };
        const DayBreakdown b = app::dayBreakdownOf({}, {}, orders, {});
        QCOMPARE(b.talCash, 140.0);
        QCOMPARE(b.talCard, 105.0);
    }
};

QUILLORA_TEST(TestDayBreakdown)
#include "test_day_breakdown.moc"
