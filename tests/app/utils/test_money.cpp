// The one money rule: amounts decided on in whole piastres, and money texts that never
// show a minus sign before a zero.

#include "app/utils/format.h"
#include "app/utils/format_accounting.h"
#include "app/utils/format_finance.h"
#include "app/utils/money.h"
#include "tests/support/test_registry.h"

#include <QTest>

#include <cmath>
#include <limits>

using app::Json;

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { app::setAppLanguageSource({}); }

    void piastres_data()
    {
        QTest::addColumn<double>("egp");
        QTest::addColumn<qint64>("piastres");
        // Doubles cannot hold 250.45 or 750.45 exactly, so their difference can miss -500 by a
        // tiny amount; rounding to piastres must still give -50000.
        QTest::newRow("a difference with binary noise") << (250.45 - 750.45) << qint64(-50000);
        QTest::newRow("offsetting lines") << (1250.35 - 600.10 - 650.25) << qint64(0);
        QTest::newRow("three equal entries") << (333.40 + 333.40 + 333.40) << qint64(100020);
        // The double nearest 1.005 lies just below it, so multiplying by 100 gives
        // 100.49999999999999 and a plain round would yield 100, not 101.
        QTest::newRow("half a piastre up, as written") << 1.005 << qint64(101);
        QTest::newRow("half a piastre down, away from zero") << -1.005 << qint64(-101);
        QTest::newRow("under half a piastre") << 0.004 << qint64(0);
        QTest::newRow("negative zero") << -0.0 << qint64(0);
        // Neither NaN nor infinity has an integer value, and casting one to an integer is
        // undefined in C++, so both must come out as 0.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << qint64(0);
        QTest::newRow("a large figure") << 12345678.91 << qint64(1234567891);
    }
    void piastres()
    {
        QFETCH(double, egp);
        QFETCH(qint64, piastres);
        QCOMPARE(app::toPiastres(egp), piastres);
        // Stored rounded, and never as -0.
        const double stored = app::moneyRound(egp);
        QCOMPARE(stored, app::fromPiastres(piastres));
        // -0.0 compares equal to 0.0, so the comparison above cannot tell them apart; the sign bit
        // can. It may be set only when the piastres are below zero.
        QVERIFY(!std::signbit(stored) || piastres < 0);
    }

    void compareSignZero_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("exactly -500 is not below -500") << (250.45 - 750.45) << -500.0 << 0;
        QTest::newRow("-500.01 is below") << (250.44 - 750.45) << -500.0 << -1;
        QTest::newRow("1500.15 - 1000.15 is 500") << (1500.15 - 1000.15) << 500.0 << 0;
        QTest::newRow("600.20 - 100.20 is 500") << (600.20 - 100.20) << 500.0 << 0;
        QTest::newRow("a piastre above") << 0.01 << 0.0 << 1;
        QTest::newRow("noise is zero") << 1.1e-13 << 0.0 << 0;
        // 100.004 is 10000.4 piastres and rounds to 10000, equal to 100; the 100.01 of the next
        // row is 10001, one piastre above.
        QTest::newRow("debits 100.004 against 100") << 100.004 << 100.0 << 0;
        QTest::newRow("debits 100.01 against 100") << 100.01 << 100.0 << 1;
    }
    void compareSignZero()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(int, order);
        QCOMPARE(app::moneyCompare(a, b), order);
        QCOMPARE(app::moneyCompare(b, a), -order);
        // The sign of the difference must agree with the direct comparison, so callers may use
        // either form and reach the same decision.
        QCOMPARE(app::moneySign(app::moneyMinus(a, b)), order);
        QCOMPARE(app::moneyIsZero(app::moneyMinus(a, b)), order == 0);
    }

    void sumsInPiastres()
    {
        app::MoneySum sum;
        // In piastres this is 125035 - 60010 - 65025, exactly 0.
        sum.add(1250.35).add(-600.10).add(-650.25);
        QCOMPARE(sum.piastres(), qint64(0));
        QVERIFY(app::moneyIsZero(sum.value()));
        // Amounts may be numbers or numeric text, and a row without the field adds nothing: 3 x
        // 33340 = 100020.
        const app::Rows rows { Json { { "amount", 333.4 } }, Json { { "amount", "333.40" } },
            Json { { "amount", 333.4 } }, Json {} };
        QCOMPARE(app::toPiastres(app::moneySum(rows, "amount")), qint64(100020));
        // Qt compares doubles with a relative tolerance, which shrinks to nothing against 0.0, so
        // even a leftover of 1e-13 would fail here.
        QCOMPARE(app::moneyMinus(1000.20, app::moneySum(rows, "amount")), 0.0);
    }

    // A sign written before an amount that shows as 0 would read "-EGP 0".
    void noMinusZero_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bank line of -0.3") << app::fmtBankLineAmount(-0.3) << QStringLiteral("EGP 0");
        // Halves round away from zero, so -0.5 shows as 1 and keeps its minus, while -0.3 above
        // shows as 0 and loses it.
        QTest::newRow("bank line of -0.5") << app::fmtBankLineAmount(-0.5) << QStringLiteral("-EGP 1");
        QTest::newRow("bank line of -1,250") << app::fmtBankLineAmount(-1250) << QStringLiteral("-EGP 1,250");
        QTest::newRow("what-if impact of -0.4") << app::fmtWhatIfImpact(-0.4) << QStringLiteral("+ EGP 0");
        // The impact text uses the Unicode minus sign U+2212, not the ASCII hyphen of the bank
        // lines, so it is built from its code point.
        QTest::newRow("what-if impact of -2,000")
            << app::fmtWhatIfImpact(-2000) << QString(QChar(0x2212)) + QStringLiteral(" EGP 2k");
        QTest::newRow("cost line of 0")
            << app::fmtLeadSign(QStringLiteral("-"), 0) + app::fmtFinanceWhole(0) << QStringLiteral("EGP 0");
        // The lead sign is chosen apart from the number, so it must apply the same rounding: -0.2
        // shows as 0 and gets no sign, while the positive 40,000 below does get the minus it was
        // passed.
        QTest::newRow("cost line of -0.2")
            << app::fmtLeadSign(QStringLiteral("-"), -0.2) + app::fmtFinanceWhole(-0.2) << QStringLiteral("EGP 0");
        QTest::newRow("cost line of 40,000") << app::fmtLeadSign(QStringLiteral("-"), 40000) + app::fmtFinanceWhole(40000)
                                             << QStringLiteral("-EGP 40,000");
        QTest::newRow("fmtNum of -0.004 at two places") << app::fmtNum(-0.004, 2) << QStringLiteral("0.00");
    }
    void noMinusZero()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }
};

QUILLORA_TEST(TestMoney)
#include "test_money.moc"
