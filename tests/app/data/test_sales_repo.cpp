/*
 * Checks the money formulas of SalesRepo on single rows and on lists, and the date rule that
 * decides whether a range is read from raw sales or from the daily view. The formulas depend on
 * the row alone, while the date rule depends on the current time, so rangeSource pins the clock
 * before asking.
 */
#include "app/data/sales_repo.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using app::SalesRepo;

namespace {

Json row(const char* json)
{
    return Json::parse(json);
}

} // namespace

class TestSalesRepo : public QObject {
    Q_OBJECT
private slots:
    // Revenue is amount plus discount, and charged is the amount alone. Net sale is the sum of the
    // four categories when that is above 0, otherwise amount plus discount less service and tax.
    void measures_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("revenue");
        QTest::addColumn<double>("netSale");
        QTest::addColumn<double>("charged");
        QTest::newRow("amount as text, no discount")
            << QByteArray(R"({"amount":"1500.50"})") << 1500.5 << 1500.5 << 1500.5;
        // 1000 + 50 - 120 - 140 = 790.
        QTest::newRow("no categories: second formula")
            << QByteArray(R"({"amount":1000,"discount_amount":50,"service":120,"tax_amount":140})") << 1050.0
            << 790.0 << 1000.0;
        // 4 + 3 + 2 + 1 = 10 is used although the other formula would give 880.
        QTest::newRow("categories sum to 10 win")
            << QByteArray(R"({"amount":1000,"service":120,"food_revenue":4,"beverage_revenue":"3",)"
                          R"("shisha_revenue":2,"dessert_revenue":1})")
            << 1000.0 << 10.0 << 1000.0;
        // The categories sum to -15, so net sale is 500 - 70.
        QTest::newRow("negative categories fall back")
            << QByteArray(R"({"amount":500,"tax_amount":70,"food_revenue":-20,"beverage_revenue":5})")
            << 500.0 << 430.0 << 500.0;
        QTest::newRow("zero categories fall back")
            << QByteArray(R"({"amount":200,"food_revenue":0,"discount_amount":"25"})") << 225.0 << 225.0
            << 200.0;
        // A boolean is not read as 1, nor a list by its element; each unusable value counts 0 and
        // nothing throws.
        QTest::newRow("malformed values count 0")
            << QByteArray(R"({"amount":"n/a","discount_amount":true,"service":null,"food_revenue":[1]})")
            << 0.0 << 0.0 << 0.0;
        QTest::newRow("not a record") << QByteArray("null") << 0.0 << 0.0 << 0.0;
    }
    void measures()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, revenue);
        QFETCH(double, netSale);
        QFETCH(double, charged);
        const Json r = Json::parse(json.toStdString());
        QCOMPARE(SalesRepo::revenue(r), revenue);
        QCOMPARE(SalesRepo::netSale(r), netSale);
        QCOMPARE(SalesRepo::charged(r), charged);
    }

    void sums()
    {
        QCOMPARE(SalesRepo::sumRevenue({}), 0.0);
        QCOMPARE(SalesRepo::sumNetSale({}), 0.0);
        const app::Rows rows { row(R"({"amount":100,"discount_amount":10})"),
            row(R"({"amount":"50","food_revenue":30})") };
        QCOMPARE(SalesRepo::sumRevenue(rows), 160.0);
        // The formula is chosen per row: 110 from the first, which has no categories, plus 30 from
        // the second. Choosing once for the whole list would give a different total.
        QCOMPARE(SalesRepo::sumNetSale(rows), 140.0);
    }

    void rangeSource()
    {
        // 10 March 2026 09:00 UTC: 85 business days back is 15 December 2025.
        testsupport::pinClock("2026-03-10T09:00:00Z");
        // The first date itself still belongs to the view; only a start before it switches to raw
        // sales.
        QCOMPARE(SalesRepo::dailyViewFirstDate(), QStringLiteral("2025-12-15"));
        QVERIFY(!SalesRepo::readsRawSales("2025-12-15"));
        QVERIFY(SalesRepo::readsRawSales("2025-12-14"));
        QVERIFY(!SalesRepo::readsRawSales("2026-03-01"));
        // Before 03:00 UTC the business day is still the previous one.
        testsupport::pinClock("2026-03-10T02:59:59Z");
        // One second before the day changes, the business day is 9 March, so the whole boundary
        // moves back by one day.
        QCOMPARE(SalesRepo::dailyViewFirstDate(), QStringLiteral("2025-12-14"));
        QVERIFY(!SalesRepo::readsRawSales("2025-12-14"));
        QVERIFY(SalesRepo::readsRawSales("2025-12-13"));
    }
};

QUILLORA_TEST(TestSalesRepo)
#include "test_sales_repo.moc"
