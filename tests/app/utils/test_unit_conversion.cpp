/*
 * Checks the conversion of a quantity from its own unit into a product's reference unit, and the
 * base factors behind it. The expected results follow quantity × factor of the unit ÷ factor of
 * the reference, with gram and millilitre as the bases. When either unit has no factor, the
 * quantity comes back unchanged instead of failing.
 */
#include "app/utils/unit_conversion.h"
#include "tests/support/test_registry.h"

#include <QTest>

class TestUnitConversion : public QObject {
    Q_OBJECT
private slots:
    void convert_data()
    {
        QTest::addColumn<double>("qty");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<double>("expected");
        // 500 × 1 ÷ 1000 = 0.5.
        QTest::newRow("grams of a product per kilo") << 500.0 << "g" << "kg" << 0.5;
        QTest::newRow("kilos of a product per gram") << 0.5 << "kg" << "g" << 500.0;
        QTest::newRow("litre of a product per millilitre") << 1.0 << "l" << "ml" << 1000.0;
        // Weight and volume share one scale, a millilitre counting as a gram, so 250 ÷ 1000 =
        // 0.25.
        QTest::newRow("millilitres against kilos as grams") << 250.0 << "ml" << "kg" << 0.25;
        // Case and surrounding blanks do not matter when a unit is looked up: 2 × 1000 ÷ 1 = 2000.
        QTest::newRow("spelled-out and padded units") << 2.0 << " Kilograms " << "grams" << 2000.0;
        QTest::newRow("litre spellings") << 3.0 << "litres" << "Milliliter" << 3000.0;
        QTest::newRow("same unit in other case") << 7.0 << "KG" << "kg" << 7.0;
        QTest::newRow("count unit is never converted") << 2.0 << "pcs" << "kg" << 2.0;
        QTest::newRow("piece against piece") << 4.0 << "piece" << "pcs" << 4.0;
        QTest::newRow("cleared unit") << 9.0 << "" << "kg" << 9.0;
        QTest::newRow("no reference unit") << 9.0 << "g" << "" << 9.0;
        QTest::newRow("unknown unit") << 3.0 << "cup" << "ml" << 3.0;
    }
    void convert()
    {
        QFETCH(double, qty);
        QFETCH(QString, unit);
        QFETCH(QString, reference);
        QFETCH(double, expected);
        // QCOMPARE compares doubles with a small relative tolerance, so the division need not be
        // exact to the last bit.
        QCOMPARE(app::convertToReferenceUnit(qty, unit, reference), expected);
    }

    void factors()
    {
        QCOMPARE(app::unitBaseFactor("g"), std::optional<double>(1.0));
        QCOMPARE(app::unitBaseFactor("KILO"), std::optional<double>(1000.0));
        QCOMPARE(app::unitBaseFactor("l"), std::optional<double>(1000.0));
        // No factor is an empty optional, not 0 or 1, so a caller can tell a count unit from a
        // base unit.
        QVERIFY(!app::unitBaseFactor("each").has_value());
        QVERIFY(!app::unitBaseFactor("  ").has_value());
    }
};

QUILLORA_TEST(TestUnitConversion)
#include "test_unit_conversion.moc"
