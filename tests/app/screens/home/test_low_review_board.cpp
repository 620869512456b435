/*
 * Drives LowReviewBoard and the free functions that word a review, partly with real timers and
 * partly by calling the board's steps directly. The timings are static and shared by every board,
 * so a test sets them before it builds one and cleanup puts the defaults back. Rows come from a
 * small builder, and a rendered card is read back as the texts of its child blocks. With
 * animations off a turn is finished when the call returns; the test that needs to look inside a
 * turn switches them on first.
 */
#include "app/core/widgets/tappable.h"
#include "app/screens/home/home_panel_rules.h"
#include "app/screens/home/low_review_board.h"
#include "platform/ui/text_block.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using app::LowReviewBoard;

namespace {

// Builds n rows that differ only in their text, numbered from 1: reviews(2) gives "review 1" and
// "review 2", and 0 gives an empty list.
app::Rows reviews(int n)
{
    app::Rows out;
    for (int i = 0; i < n; ++i)
        out.push_back({ { "rating", 2 }, { "text", "review " + std::to_string(i + 1) },
            { "review_time", "2025-03-14T13:05:00Z" } });
    return out;
}

// Reads the blocks in widget-tree order, not by position on screen, so the expected lists depend
// on the order in which a card creates its blocks. Hidden and blank blocks count too.
QStringList shownTexts(const QWidget* w)
{
    QStringList out;
    for (auto* t : w->findChildren<platform::ui::TextBlock*>())
        out << t->text();
    return out;
}

// Animations on for one test: the test main turns them off.
struct MotionOn {
    MotionOn() { qputenv("QUILLORA_REDUCED_MOTION", "0"); }
    // Sets the off value rather than the value found before, which matches the default of the test
    // main.
    ~MotionOn() { qputenv("QUILLORA_REDUCED_MOTION", "1"); }
};

} // namespace

class TestLowReviewBoard : public QObject {
    Q_OBJECT
private slots:
    // Runs after a failed test as well, so a 20 ms period cannot reach the next one.
    void cleanup() { LowReviewBoard::timings() = {}; }

    void turnsOnItsOwnAndWraps()
    {
        LowReviewBoard::timings().autoFlipMs = 20;
        LowReviewBoard board(reviews(5), app::homeReviewTime);
        QCOMPARE(board.currentIndex(), 0);
        QCOMPARE(board.captionText(), QStringLiteral("1 / 5 · tap to flip"));
        QStringList captions;
        // The caption is read inside the signal, so the board must have updated it before it emits
        // turned.
        connect(&board, &LowReviewBoard::turned, this, [&] { captions << board.captionText(); });
        // The timer keeps running while this waits, so more than five turns may be recorded; only
        // the first five are compared.
        QTRY_VERIFY(captions.size() >= 5);
        QCOMPARE(captions.mid(0, 5),
            QStringList({ "2 / 5 · tap to flip", "3 / 5 · tap to flip", "4 / 5 · tap to flip",
                "5 / 5 · tap to flip", "1 / 5 · tap to flip" }));
    }

    void tapTurnsAtOnceAndRestartsTheTimer()
    {
        LowReviewBoard::timings().autoFlipMs = 1000;
        LowReviewBoard board(reviews(5), app::homeReviewTime);
        QTest::qWait(600);
        QTest::keyClick(board.tapTarget(), Qt::Key_Space);
        QCOMPARE(board.currentIndex(), 1);
        QVERIFY(board.autoFlipRemainingMs() > 900); // a full period from the tap
        // About 1200 ms after construction and 600 ms after the tap: the first period would have
        // ended at 1000, the new one ends at about 1600.
        QTest::qWait(600); // past the old timer's moment: no turn
        QCOMPARE(board.currentIndex(), 1);
    }

    void aTapDuringATurnQueuesNothing()
    {
        // Declared before the board, so animations stay on until the board is gone.
        MotionOn motion;
        LowReviewBoard::timings().flipMs = 1000;
        LowReviewBoard board(reviews(3), app::homeReviewTime);
        board.resize(360, 200);
        board.show();
        QVERIFY(board.findChild<QWidget*>(QStringLiteral("boardDots"))->isVisible());
        board._flip();
        QVERIFY(board.flipping());
        QCOMPARE(board.nextIndex(), 1);
        QTest::qWait(50);
        QVERIFY(board.flipping());
        // A queued tap would show as nextIndex 2 here, or as currentIndex 2 once the turn ends.
        board._tapFlip();
        QCOMPARE(board.nextIndex(), 1);
        QTRY_VERIFY(!board.flipping());
        QCOMPARE(board.currentIndex(), 1);
        QCOMPARE(board.flipValue(), 0.0);
    }

    void oneReviewStaysStill()
    {
        LowReviewBoard::timings().autoFlipMs = 20;
        LowReviewBoard board(reviews(1), app::homeReviewTime);
        board.show();
        QVERIFY(!board.autoFlipActive());
        QVERIFY(!board.tapTarget()->hasTap());
        // Called directly because the tap target has no handler: the method itself must cope with
        // a single review. The wait covers three 20 ms periods.
        board._tapFlip();
        QTest::qWait(60);
        QCOMPARE(board.currentIndex(), 0);
        QCOMPARE(board.captionText(), QString());
        QVERIFY(!board.findChild<QWidget*>(QStringLiteral("boardDots"))->isVisible());
        QVERIFY(!board.findChild<QWidget*>(QStringLiteral("boardCaption"))->isVisible());

        // A shorter list keeps the shown card inside it.
        LowReviewBoard five(reviews(5), app::homeReviewTime);
        five._flip();
        five._flip();
        five._flip();
        QCOMPARE(five.currentIndex(), 3);
        // Index 3 does not exist among two rows, so the last one, 1, is expected. No event loop
        // runs between these calls, so the timer cannot add a turn.
        five.setReviews(reviews(2));
        QCOMPARE(five.currentIndex(), 1);
        QVERIFY(five.autoFlipActive());
    }

    // The star count is held within 0 to 5: 7 gives 5 and -2 gives 0. A number written as text is
    // read as that number.
    void stars_data()
    {
        QTest::addColumn<QByteArray>("review");
        QTest::addColumn<int>("filled");
        QTest::newRow("three") << QByteArray(R"({"rating":3})") << 3;
        QTest::newRow("missing") << QByteArray(R"({})") << 0;
        QTest::newRow("above five") << QByteArray(R"({"rating":7})") << 5;
        QTest::newRow("text") << QByteArray(R"({"rating":"4"})") << 4;
        QTest::newRow("negative") << QByteArray(R"({"rating":-2})") << 0;
    }
    void stars()
    {
        QFETCH(QByteArray, review);
        QFETCH(int, filled);
        QCOMPARE(app::reviewFilledStars(Json::parse(review.toStdString())), filled);
    }

    // The source key is matched in lower case: "TripAdvisor" still gets the Google chip. The
    // branch name follows the author after a dot, and a nameless branch adds nothing.
    void sourceAndAuthor_data()
    {
        QTest::addColumn<QByteArray>("review");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("author");
        QTest::newRow("google") << QByteArray(R"({"source":"google","author":"Mona"})") << "Google"
                                << "Mona";
        QTest::newRow("empty source, nobody") << QByteArray(R"({"source":"","author":null})") << "Google"
                                              << "Anonymous";
        QTest::newRow("tripadvisor with branch")
            << QByteArray(R"({"source":"tripadvisor","author":"Sam","branches":{"name":"Zamalek"}})")
            << "TripAdvisor"
            << "Sam · Zamalek";
        QTest::newRow("branch without author") << QByteArray(R"({"branches":{"name":"Maadi"}})") << "Google"
                                               << "Anonymous · Maadi";
        QTest::newRow("branch without name")
            << QByteArray(R"({"source":"TripAdvisor","branches":{"name":""}})") << "Google"
            << "Anonymous";
        QTest::newRow("numeric author") << QByteArray(R"({"author":42})") << "Google"
                                        << "42";
    }
    void sourceAndAuthor()
    {
        QFETCH(QByteArray, review);
        QFETCH(QString, chip);
        QFETCH(QString, author);
        const Json r = Json::parse(review.toStdString());
        QCOMPARE(app::reviewSourceChip(r).text, chip);
        QCOMPARE(app::reviewAuthorLine(r), author);
    }

    void cardLines()
    {
        LowReviewBoard board({}, app::homeReviewTime);
        // The test owns the card that _card returns, hence the unique_ptr.
        std::unique_ptr<QWidget> card(board._card({ { "rating", 3 }, { "source", "tripadvisor" },
            { "review_time", "2025-01-05T21:30:00Z" }, { "text", "Cold soup" } }));
        // 21:30 UTC on 5 January shows as 12:30 AM on the 6th, so times are shown three hours
        // ahead of UTC.
        QCOMPARE(shownTexts(card.get()),
            QStringList({ "TripAdvisor", "6 Jan, 12:30 AM", "Anonymous", "Cold soup" }));
        // The time block is created even without a review_time, while this review's text gets no
        // block: three entries instead of four.
        std::unique_ptr<QWidget> bare(board._card({ { "text", "" } }));
        QCOMPARE(shownTexts(bare.get()), QStringList({ "Google", "", "Anonymous" }));
    }
};

QUILLORA_TEST(TestLowReviewBoard)
#include "test_low_review_board.moc"
