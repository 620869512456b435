/*
 * Checks the what-if projection, its money texts and the screen that holds the sliders. The
 * projection is driven by a table in which each row gives slider values with the expected profit,
 * both as a number and as text. The last test runs the screen on demo data and reloads it, to show
 * that loading replaces the baseline but not the user's adjustments.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_extensions.h"
#include "app/screens/finance/what_if_screen.h"
#include "app/utils/format_finance.h"
#include "app/utils/values.h"

#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;

class TestWhatIf : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    // Does its demo part only after the screen test; the others work without demo mode.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void projection_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("price");
        QTest::addColumn<int>("food");
        QTest::addColumn<double>("projGp");
        QTest::addColumn<double>("impact");
        QTest::addColumn<QString>("gpText");
        QTest::addColumn<QString>("impactText");
        // The baseline is 400000 less 30% and 24%, which leaves 46% or 184000.
        QTest::newRow("sliders at 0") << 0 << 0 << 0 << 184000.0 << 0.0 << "EGP 184k"
                                      << "+ EGP 0";
        // Volume and price are added, not multiplied: 400000 * 1.15 * 0.46 = 211600. Compounding
        // 1.10 * 1.05 would give 212520.
        QTest::newRow("volume +10, price +5") << 10 << 5 << 0 << 211600.0 << 27600.0 << "EGP 212k"
                                              << "+ EGP 28k";
        // The food slider moves the percentage by points, so 30 becomes 36 and 40% of 400000
        // remains.
        QTest::newRow("food +6") << 0 << 0 << 6 << 160000.0 << -24000.0 << "EGP 160k"
                                 << QString(QChar(0x2212)) + " EGP 24k";
    }
    void projection()
    {
        QFETCH(int, volume);
        QFETCH(int, price);
        QFETCH(int, food);
        QFETCH(double, projGp);
        QFETCH(double, impact);
        QFETCH(QString, gpText);
        QFETCH(QString, impactText);
        app::WhatIfAdjustments a;
        a.volume = volume;
        a.price = price;
        a.food = food;
        const app::WhatIfFigures f = app::whatIfFigures(400000, 30, 24, a);
        // Rounded to two places, since the percentages leave small binary remainders.
        QCOMPARE(app::roundHalfAway(f.projGrossProfit, 2), projGp);
        QCOMPARE(app::roundHalfAway(f.profitImpact, 2), impact);
        QCOMPARE(app::fmtWhatIfAbs(f.projGrossProfit), gpText);
        QCOMPARE(app::fmtWhatIfImpact(f.profitImpact), impactText);
    }

    void amountTexts()
    {
        QCOMPARE(app::fmtWhatIfAbs(1234567), QStringLiteral("EGP 1.2M"));
        QCOMPARE(app::fmtWhatIfAbs(45600), QStringLiteral("EGP 46k"));
        // The unit is chosen before rounding: 999.6 is below a thousand and stays without k,
        // though it then shows as 1000. The next line is the same case at a million.
        QCOMPARE(app::fmtWhatIfAbs(999.6), QStringLiteral("EGP 1000"));
        QCOMPARE(app::fmtWhatIfAbs(999800), QStringLiteral("EGP 1000k"));
        // This form drops the sign; fmtWhatIfImpact puts its own sign in front.
        QCOMPARE(app::fmtWhatIfAbs(-5000), QStringLiteral("EGP 5k"));
        QCOMPARE(app::fmtWhatIfImpact(-1500000), QString(QChar(0x2212)) + QStringLiteral(" EGP 1.5M"));
        QCOMPARE(app::fmtWhatIfImpact(12345), QStringLiteral("+ EGP 12k"));
        QCOMPARE(app::whatIfBadge(5), QStringLiteral("+5 %"));
        // The badge uses a plain hyphen, unlike the U+2212 minus of the impact text, and zero gets
        // a plus.
        QCOMPARE(app::whatIfBadge(-10), QStringLiteral("-10 %"));
        QCOMPARE(app::whatIfBadge(0), QStringLiteral("+0 %"));
    }

    // The seeded month has costed sales and a labour figure; a reload keeps the sliders.
    void demoBaselineAndReloadKeepsSliders()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::WhatIfScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QVERIFY(s.revenue() > 0);
        QVERIFY(s.status().ok(QStringLiteral("food")));
        QCOMPARE(s.labourPct(), 23.4);
        QVERIFY(!s.status().hasFailures());
        app::WhatIfAdjustments a;
        a.volume = 10;
        // Set before the explicit reload, so a load that reset the sliders would bring volume back
        // to 0.
        s.setAdjustments(a);
        testsupport::waitTask(s._load());
        QCOMPARE(s.adjustments().volume, 10);
    }
};

QUILLORA_TEST(TestWhatIf)
#include "test_what_if.moc"
