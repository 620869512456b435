/*
 * Tests how the guest command center counts rows and shows the results. The helper tests parse
 * JSON rows into a GuestCcFigures, then hand the same struct to the text, colour and attention
 * card helpers, so counting and display are checked together. The date helpers read a pinned
 * clock. The demo test depends on order: backend first, then demo mode, then the screen, whose
 * figures are read once loading ends.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/crm/guest_command_center_screen.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::Json;

class TestGuestCommandCenter : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so the Berlin time pinned in momentsAcrossSummerTime does
    // not reach the demo test that follows it.
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // Demo mode is left before the demo backend is taken away; tests that never entered it
        // skip the wait.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void reviewFigures_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<double>("avg");
        QTest::addColumn<qint64>("low");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        // A rating of 0 counts as no rating: (5 + 4) / 2 gives 4.5, where including the 0 would
        // give 3, and it is not a low review either.
        QTest::newRow("5, 4, 0") << R"([{"rating":5},{"rating":4},{"rating":0}])" << 4.5 << qint64(0)
                                 << "4.50★" << app::colmera::success;
        QTest::newRow("3, 4.5") << R"([{"rating":3},{"rating":4.5}])" << 3.75 << qint64(1) << "3.75★"
                                << app::colmera::danger;
        QTest::newRow("none") << "[]" << 0.0 << qint64(0) << "—" << app::colmera::danger;
        // 4.2 itself still falls in the warning band, so success has to start above it.
        QTest::newRow("exactly 4.2") << R"([{"rating":4.2}])" << 4.2 << qint64(0) << "4.20★"
                                     << app::colmera::warning;
    }
    void reviewFigures()
    {
        QFETCH(QString, rows);
        QFETCH(double, avg);
        QFETCH(qint64, low);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        app::GuestCcFigures f;
        app::guestCcReviewFigures(app::rowsOf(Json::parse(rows.toStdString())), f);
        QVERIFY(qAbs(f.avgRating - avg) < 1e-9);
        QCOMPARE(f.lowReviews, low);
        QCOMPARE(app::guestCcAvgText(f.avgRating), text);
        QCOMPARE(app::guestCcAvgColor(f.avgRating), colour);
        const QList<app::GuestCcAttention> cards = app::guestCcAttentionCards(f);
        // A HIGH card leads the list exactly when there is a low review; isEmpty keeps cards[0]
        // from being read on an empty list.
        QCOMPARE(!cards.isEmpty() && cards[0].severity == QLatin1String("HIGH"), low > 0);
    }

    void aRatingThatIsNotANumberFails()
    {
        app::GuestCcFigures f;
        QVERIFY_THROWS_EXCEPTION(
            std::exception, app::guestCcReviewFigures(app::rowsOf(Json::parse(R"([{"rating":"5"}])")), f));
        // Halves go up: 2.5 becomes 3, where rounding to the even number would give 2.
        QCOMPARE(app::guestCcPillValue(2.5), 3);
        QCOMPARE(app::guestCcPillColor(3), app::colmera::warning);
        QCOMPARE(app::guestCcPillValue(3.5), 4);
        QCOMPARE(app::guestCcPillColor(0), app::colmera::danger);
    }

    void bookingFigures()
    {
        const app::Rows rows = app::rowsOf(Json::parse(R"([
            {"reserved_for":"2026-03-10T20:00:00","status":"Cancelled"},
            {"reserved_for":"2026-03-10T20:00:00","status":"NO_SHOW"},
            {"reserved_for":"2026-03-10T21:00:00"},
            {"reserved_for":"2026-03-11T09:00:00","status":"booked"}])"));
        app::GuestCcFigures f;
        // The date passed is tomorrow's and ends today: 21:00 on the 10th counts as today, 09:00
        // on the 11th only as upcoming. Cancelled and no-show rows drop out in either letter case,
        // while a row without a status counts.
        app::guestCcBookingFigures(rows, QStringLiteral("2026-03-11"), f);
        QCOMPARE(f.upcoming, qint64(2));
        QCOMPARE(f.today, qint64(1));
        // The struct is filled a second time, with one row. Today must go from 1 to 0, so counts
        // are replaced, not added up.
        app::guestCcBookingFigures({ rows[3] }, QStringLiteral("2026-03-11"), f);
        const QList<app::GuestCcAttention> cards = app::guestCcAttentionCards(f);
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards[0].detail, QStringLiteral("0 today"));
    }

    // Tomorrow is the next calendar date even on the night the clocks go back, when
    // now + 24 hours would still fall on today; the review bound is an instant.
    void momentsAcrossSummerTime()
    {
        testsupport::pinClock(QStringLiteral("2026-10-24T22:30:00Z"), "Europe/Berlin"); // 00:30 CEST, 25 Oct
        QCOMPARE(app::guestCcTomorrow(platform::clock().nowLocal()), QStringLiteral("2026-10-26"));
        QCOMPARE(
            app::guestCcTodayStart(platform::clock().nowLocal()), QStringLiteral("2026-10-25T00:00:00.000"));
        // Thirty days back from the pinned instant, in UTC with a Z, while today's start above is
        // local midnight without an offset.
        QCOMPARE(
            app::guestCcReviewStart(platform::clock().nowUtc()), QStringLiteral("2026-09-24T22:30:00.000Z"));
    }

    void loadsTheDemoFigures()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::GuestCommandCenterScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        const app::GuestCcFigures& f = s.figures();
        QCOMPARE(f.guests, qint64(64));
        QVERIFY(f.repeatGuests > 0 && f.repeatGuests < 64);
        QCOMPARE(f.reviews30d, qint64(10));
        QCOMPARE(f.loyaltyMembers, qint64(22));
        QCOMPARE(f.campaigns, qint64(2));
        QCOMPARE(f.upcoming, qint64(4)); // the no-show is left out
        QCOMPARE(f.today, qint64(3)); // tomorrow's booking is upcoming only
        QCOMPARE(f.lowReviews, qint64(2));
        QCOMPARE(int(s.recentReviews().size()), 6);
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("attention_HIGH")));
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("module_CrmScreen")));
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("module_CustomerBroadcastScreen")));
    }
};

QUILLORA_TEST(TestGuestCommandCenter)
#include "test_guest_command_center.moc"
