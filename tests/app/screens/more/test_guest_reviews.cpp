/*
 * Checks how guest reviews are turned into text, figures, stars and links, and then loads the
 * whole screen once from the demo data. Nearly all tests call free functions with literal rows and
 * need only the pinned clock. The last one installs the demo backend itself, enters demo mode and
 * then builds the screen, in that order. `cleanup` therefore leaves demo mode only if it is on.
 * Language and clock are shared by the whole process, so a test that changes them affects what the
 * helpers return afterwards.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/more/guest_reviews_screen.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "platform/launcher/launcher.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::Json;

class TestGuestReviews : public QObject {
    Q_OBJECT
private slots:
    // Pinned again before each test, which also undoes the New York clock that `reviewTimes` sets.
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // Exiting comes before the backend is removed, and is skipped for the tests that never
        // entered demo mode.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // Review moments at the fixed Cairo offset, whatever the device's zone.
    void reviewTimes_data()
    {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("shown");
        // 11:07 UTC plus three hours is 14:07, shown as 2:07 PM.
        QTest::newRow("afternoon") << "2026-03-05T11:07:00Z"
                                   << "5 Mar, 2:07 PM";
        QTest::newRow("noon") << "2026-03-05T09:00:00Z"
                              << "5 Mar, 12:00 PM";
        // 21:30 plus three hours is 00:30 on the next day, so the date must move along with the
        // hour, and hour 0 is written as 12 AM.
        QTest::newRow("past midnight") << "2026-03-05T21:30:00Z"
                                       << "6 Mar, 12:30 AM";
        // The written offset is honoured first: 11:07 at +02:00 is 09:07 UTC, which becomes 12:07
        // PM at +3.
        QTest::newRow("with an offset") << "2026-03-05T11:07:00+02:00"
                                        << "5 Mar, 12:07 PM";
        QTest::newRow("summer in Cairo, still +3") << "2026-07-01T20:05:00Z"
                                                   << "1 Jul, 11:05 PM";
        // Empty or unreadable input gives an empty text, not an error or a made-up date.
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("not a moment") << "last week"
                                      << "";
    }
    void reviewTimes()
    {
        QFETCH(QString, iso);
        QFETCH(QString, shown);
        // The device is placed in New York on purpose. A helper that used the device's zone would
        // show the first row as 6:07 AM instead of 2:07 PM.
        testsupport::pinClock(QStringLiteral("2026-03-10T09:00:00Z"), "America/New_York");
        QCOMPARE(app::reviewsFmtTime(iso), shown);
    }

    void timeTextFallsBackToRelative()
    {
        QCOMPARE(app::reviewsTimeText(Json::parse(R"({"relative_time":"2 weeks ago"})")),
            QStringLiteral("2 weeks ago"));
        // With neither a moment nor a relative text, the result is empty.
        QCOMPARE(app::reviewsTimeText(Json::parse(R"({})")), QString());
    }

    // A review's age reads in the display language from its moment; the source's own
    // wording stands only for a review without one.
    void ageInTheDisplayLanguage()
    {
        // Three days back from the pinned clock, which both the Arabic and the English wording
        // must work out from `review_time`.
        const Json row = Json::parse(R"({"review_time":"2026-03-07T09:00:00Z","relative_time":"3 days ago"})");
        auto& state = app::AppState::instance();
        state.setLanguage(QStringLiteral("ar"));
        const QString arabic = app::reviewsAgeText(row);
        // Has no moment to compute from, so the English wording comes back unchanged even while
        // Arabic is on.
        const QString untimed = app::reviewsAgeText(Json::parse(R"({"relative_time":"3 days ago"})"));
        // English is restored before the first comparison. A failing QCOMPARE leaves the test at
        // once, and Arabic would otherwise stay on for the tests that follow.
        state.setLanguage(QStringLiteral("en"));
        QCOMPARE(arabic, QStringLiteral("منذ 3 أيام"));
        QCOMPARE(untimed, QStringLiteral("3 days ago"));
        QCOMPARE(app::reviewsAgeText(row), QStringLiteral("3d ago"));
    }

    void branchFigures()
    {
        // Branch "a" appears twice with the newer snapshot first; the first row for each branch
        // wins, so 3.1 and 900 are dropped. The rating of "b" is a string and must still count as
        // a number.
        const app::Rows snaps = app::rowsOf(Json::parse(R"([
            {"branch_id":"a","rating":4.6,"review_count":1000,"branches":{"name":"Azure Downtown"}},
            {"branch_id":"b","rating":"4.0","review_count":234,"branches":{"name":"Coast"}},
            {"branch_id":"a","rating":3.1,"review_count":900}])"));
        const app::Rows kept = app::reviewsLatestPerBranch(snaps);
        QCOMPARE(int(kept.size()), 2);
        QCOMPARE(app::rowText(kept[0], "branch_id"), QStringLiteral("a"));
        // The average is a plain mean of the branches, (4.6 + 4.0) / 2 = 4.3; weighted by review
        // count it would be 4.5. The total is 1000 + 234.
        QCOMPARE(app::reviewsSubtitle(kept), QStringLiteral("4.3 avg · 1,234 total"));
        QCOMPARE(app::reviewsSubtitle({}), QStringLiteral("Google ratings"));
        // A chip names the branch by what tells it from the others of its brand, and never
        // by a stray word of its name.
        const QStringList names { QStringLiteral("Azure Bistro Downtown"), QStringLiteral("Azure Bistro Marina"),
            QStringLiteral("Azure Grill"), QStringLiteral("Coast Café City Walk") };
        // Another name also begins with "Azure Bistro", so those two words are dropped and
        // "Downtown" is left.
        QCOMPARE(app::reviewsChipLabel(names[0], names), QStringLiteral("Downtown"));
        // Only "Azure" is shared here, so "Grill" stays.
        QCOMPARE(app::reviewsChipLabel(names[2], names), QStringLiteral("Grill"));
        // No other name begins with "Coast", so nothing is cut and the full name stands.
        QCOMPARE(app::reviewsChipLabel(names[3], names), QStringLiteral("Coast Café City Walk"));
        // The whole name is the shared part; cutting it would leave an empty chip, so it is kept.
        QCOMPARE(app::reviewsChipLabel(QStringLiteral("Azure"), { QStringLiteral("Azure"), QStringLiteral("Azure Marina") }),
            QStringLiteral("Azure"));
    }

    void lowReviewsAndStars()
    {
        const app::Rows reviews = app::rowsOf(Json::parse(
            R"([{"rating":5},{"rating":4,"author":"a"},{"rating":5},{},{"rating":2,"author":"b"},{"rating":3,"author":"c"},{"rating":1}])"));
        // Three rows are taken in list order, not by how low they are: the 3 from "c" gets in, and
        // the later 1 does not.
        const app::Rows low = app::reviewsLatestLow(reviews);
        QCOMPARE(int(low.size()), 3);
        QCOMPARE(app::rowText(low[2], "author"), QStringLiteral("c")); // the 1 is left out
        // Each of the five entries is a star: 2 is full, 1 is half, 0 is empty. The next line
        // shows that a remainder of only 0.05 already gives a half star.
        QCOMPARE(app::reviewsStars(4.0), (QList<int> { 2, 2, 2, 2, 0 }));
        QCOMPARE(app::reviewsStars(4.05), (QList<int> { 2, 2, 2, 2, 1 }));
        QCOMPARE(app::reviewsStars(0), (QList<int> { 0, 0, 0, 0, 0 }));
        // Outer blanks are ignored and the first two words give the capitals, so "sami" adds
        // nothing. A blank name still gets a mark, "?".
        QCOMPARE(app::reviewsInitials(QStringLiteral(" mona adel sami ")), QStringLiteral("MA"));
        QCOMPARE(app::reviewsInitials(QStringLiteral("Omar")), QStringLiteral("O"));
        QCOMPARE(app::reviewsInitials(QStringLiteral("  ")), QStringLiteral("?"));
        // The three colour bands are sampled at 0, 3 and 4; a rating of 0 falls in the lowest.
        QCOMPARE(app::reviewsAvatarColor(0), app::colmera::danger);
        QCOMPARE(app::reviewsAvatarColor(3), app::colmera::warning);
        QCOMPARE(app::reviewsAvatarColor(4), app::colmera::success);
    }

    // Only https pages are opened; an http page or another scheme is not.
    void linksOpenedOnlyWhenHttps_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://www.tripadvisor.com/x" << true;
        QTest::newRow("http") << "http://www.tripadvisor.com/x" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("garbage") << "not a url" << false;
    }
    void linksOpenedOnlyWhenHttps()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        // A refused address comes back as an empty result, so emptiness is the whole answer to
        // whether it may be opened.
        QCOMPARE(!app::reviewsOpenableUrl(address).isEmpty(), opens);
    }

    void loadsTheDemoBoard()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::GuestReviewsScreen s;
        // Polls while the event loop runs, which the load needs in order to progress, and fails
        // after eight seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QCOMPARE(int(s.branchRatings().size()), 3); // the older snapshots are dropped
        QCOMPARE(int(s.reviews().size()), 10);
        QCOMPARE(s.tripAdvisor().size(), 2);
        const QString name = app::reviewsBranchName(s.branchRatings().front());
        QVERIFY(!name.isEmpty());
        // Choosing the same branch twice sets the filter and then clears it, so no separate reset
        // is needed to see all reviews again.
        s.toggleBranch(name);
        QCOMPARE(s.branchFilter(), std::optional<QString>(name));
        s.toggleBranch(name);
        QVERIFY(!s.branchFilter());
    }
};

// Registers the class; the moc include has to follow the class definition.
QUILLORA_TEST(TestGuestReviews)
#include "test_guest_reviews.moc"
