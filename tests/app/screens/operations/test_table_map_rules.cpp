/*
 * Pins the rules of the table map with fixed inputs and no screen, backend or running clock. Table
 * numbers are first reduced to keys, under which live rows and point-of-sale checks are filed in a
 * FeedState; the status rules then read that state to decide what a table shows. Every
 * time-dependent rule is handed its "now", so ages and limits can be checked to the minute or
 * second. The remaining tests cover seat geometry, captions, waiter names and the limits the floor
 * editor puts on moves and sizes.
 */
#include "app/screens/operations/table_map_screen.h"
#include "app/utils/format.h"
#include "app/utils/values.h"

#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using app::Rows;

namespace {

// The trailing Z in the text makes the result a UTC time, whatever the zone of the machine running
// the test.
QDateTime tmAt(const char* isoUtc)
{
    return QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODate);
}

std::string tmIso(const QDateTime& at)
{
    return at.toUTC().toString(Qt::ISODate).toStdString();
}

// 12:00 UTC is 15:00 on the Cairo clock.
const char* const kTmNoon = "2026-03-10T12:00:00Z";

// Builds one check. The times are Cairo wall-clock times without a date, and the empty time_out
// given by default means the check is still open.
Json tmCheck(
    const char* table, const char* in, const char* out = "", const char* branch = "Azure Bistro Downtown")
{
    return Json { { "branch_name", branch }, { "table_no", table }, { "time_in", in }, { "time_out", out },
        { "waiter_name", "103" }, { "total", 100 } };
}

// The number must be made of digits, as std::stoi throws on anything else. A label or status left
// out is written as an explicit null, not as a missing field.
Json tmTable(const char* no, const char* label = nullptr, const char* status = nullptr)
{
    Json t { { "id", std::string("t") + no }, { "table_no", std::stoi(no) } };
    t["label"] = label ? Json(label) : Json(nullptr);
    t["status"] = status ? Json(status) : Json(nullptr);
    return t;
}

} // namespace

class TestTableMapRules : public QObject {
    Q_OBJECT
private slots:
    // Digits win: "T12" and " 12b " both give "12", so differently typed names meet under one key.
    // Without digits the trimmed, upper-cased text is used, and "Bar #" loses its sign. A lone "#"
    // stays, so it does not turn into the empty key.
    void tableKeys_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("key");
        QTest::newRow("T12") << "T12"
                             << "12";
        QTest::newRow("12b blanks") << " 12b "
                                    << "12";
        QTest::newRow("vip") << "vip"
                             << "VIP";
        QTest::newRow("A-1") << "A-1"
                             << "1";
        QTest::newRow("Bar #") << "Bar #"
                               << "BAR";
        QTest::newRow("#") << "#"
                           << "#";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("T1 and 1 share") << "1"
                                        << "1";
        QTest::newRow("Arabic letters stay") << "  طاولة "
                                             << "طاولة";
    }
    void tableKeys()
    {
        QFETCH(QString, raw);
        QFETCH(QString, key);
        QCOMPARE(app::table_map::tkey(raw), key);
    }

    // The result is hours times 60 plus minutes, so 13:05 gives 785 and seconds are left out.
    // Neither part is held to a range: "25:70" gives 25 * 60 + 70 = 1570. Fewer than two parts, or
    // letters, give no value.
    void minutesOfTheDay_data()
    {
        QTest::addColumn<QString>("t");
        QTest::addColumn<int>("minutes"); // -1: none
        QTest::newRow("13:05:00") << "13:05:00" << 785;
        QTest::newRow("7:5") << "7:5" << 425;
        QTest::newRow("25:70 unchecked") << "25:70" << 1570;
        QTest::newRow("one part") << "13" << -1;
        QTest::newRow("letters") << "ab:cd" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void minutesOfTheDay()
    {
        QFETCH(QString, t);
        QFETCH(int, minutes);
        const std::optional<int> got = app::table_map::minOfDay(t);
        // Zero is a real result, midnight, so a missing value is mapped to -1, which none of the
        // valid rows produce.
        QCOMPARE(got.value_or(-1), minutes);
    }

    // The point-of-sale checks of a branch, filed under table keys.
    void posChecksAreFiledByKey()
    {
        app::table_map::FeedState s;
        // At 15:00 the checks on table 12 are 30 and 50 minutes old, and the one on table 4 is 10.
        // Table 7 has two closed checks, one with a time that does not parse. The last two entries
        // have a blank table number and no object at all, and filing must get past both.
        const Rows orders { tmCheck("12", "14:30"), tmCheck("T12", "14:10"),
            tmCheck(" 4 ", "14:50", "00:00:00"), tmCheck("7", "13:00", "14:40"), tmCheck("7", "12:00", "bad"),
            tmCheck("9", "14:00", "", "Azure Bistro Marina"), tmCheck("", "14:00"), Json("--") };
        app::table_map::filePosOrders(s, orders, QStringLiteral("Azure Bistro Downtown"), tmAt(kTmNoon));
        QVERIFY(s.posFeedLive);
        // Two open checks on table 12: the longer time and both checks.
        QCOMPARE(s.openMinsByKey.value("12"), 50);
        QCOMPARE(s.openChecks.value("12").size(), std::size_t(2));
        // "00:00" is still open.
        QCOMPARE(s.openMinsByKey.value("4"), 10);
        // Closed checks count by the number as sent, also when the close does not read.
        QCOMPARE(s.closedToday.value("7"), 2);
        // Only the 14:40 close yields an age, 15:00 less 14:40. The unreadable one adds to the
        // count but leaves no minutes.
        QCOMPARE(s.closeMinsByKey.value("7"), 20);
        QVERIFY(!s.openMinsByKey.contains("9")); // another branch
        // Without a branch name every branch counts.
        app::table_map::FeedState all;
        app::table_map::filePosOrders(all, orders, std::nullopt, tmAt(kTmNoon));
        QVERIFY(all.openMinsByKey.contains("9"));
    }

    void closeAcrossMidnight()
    {
        // 21:10 UTC is 00:10 in Cairo: a check closed at 23:50 is 20 minutes old.
        app::table_map::FeedState s;
        // With no date to go by, the difference of the two clock times is 10 - 1430 = -1420
        // minutes. Adding the 1440 minutes of a day gives 20.
        app::table_map::filePosOrders(
            s, { tmCheck("3", "23:00", "23:50") }, std::nullopt, tmAt("2026-03-10T21:10:00Z"));
        QCOMPARE(s.closeMinsByKey.value("3"), 20);
    }

    // With the point-of-sale feed up, a table stays occupied up to and including 20 minutes after
    // its check closed, whatever is stored. After that reserved and cleaning hold, but a stored
    // "occupied" gives way to the feed and shows as available.
    void effectiveStatus_data()
    {
        QTest::addColumn<int>("closedAgo"); // -1: no closed check
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("closed 20m ago") << 20 << "available"
                                        << "occupied";
        QTest::newRow("closed 21m ago") << 21 << "available"
                                        << "available";
        QTest::newRow("21m ago, reserved hold") << 21 << "reserved"
                                                << "reserved";
        QTest::newRow("manual occupied with the feed up") << -1 << "occupied"
                                                          << "available";
        QTest::newRow("cleaning hold") << -1 << "cleaning"
                                       << "cleaning";
    }
    void effectiveStatus()
    {
        QFETCH(int, closedAgo);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        app::table_map::FeedState s;
        s.posFeedLive = true;
        // For -1 nothing is inserted. A missing key is how the state says there was no closed
        // check, so a negative age must not be filed.
        if (closedAgo >= 0)
            s.closeMinsByKey.insert("5", closedAgo);
        QCOMPARE(app::table_map::effStatus(s, tmTable("5", nullptr, stored.toUtf8().constData())), shown);
    }

    // Walks down the order of the sources: a fresh live feed decides first, then the point-of-sale
    // checks, and the stored status only when both are down.
    void statusSources()
    {
        app::table_map::FeedState s;
        // Both feeds down: the stored status as it stands, missing = available.
        QCOMPARE(app::table_map::effStatus(s, tmTable("1", nullptr, "occupied")), QStringLiteral("occupied"));
        QCOMPARE(app::table_map::effStatus(s, tmTable("1")), QStringLiteral("available"));
        // An unknown status is passed through unchanged, and only its colour falls back to the one
        // for available.
        QCOMPARE(app::table_map::effStatus(s, tmTable("1", nullptr, "broken")), QStringLiteral("broken"));
        QCOMPARE(app::table_map::statusColor("broken"), app::table_map::statusColor("available"));
        // The live feed fresh: the checks are not consulted.
        s.liveFresh = true;
        s.posFeedLive = true;
        // This open check would make table 2 occupied if the point-of-sale feed decided. With the
        // live feed fresh it is ignored, and only a live row does that.
        s.openMinsByKey.insert("2", 30);
        QCOMPARE(app::table_map::effStatus(s, tmTable("2")), QStringLiteral("available"));
        s.liveRows.insert("2", Json { { "table_no", "T2" } });
        QCOMPARE(app::table_map::effStatus(s, tmTable("2")), QStringLiteral("occupied"));
        // A label holding digits finds the point-of-sale table by them.
        app::table_map::FeedState pos;
        pos.posFeedLive = true;
        pos.openMinsByKey.insert("2", 12);
        // The label's digits give key "2", though the table number is 40. The open check filed
        // under "2" therefore belongs to this table.
        Json booth = tmTable("40", "Booth 2");
        QCOMPARE(app::table_map::openMins(pos, booth).value_or(-1), 12);
        QCOMPARE(app::table_map::effStatus(pos, booth), QStringLiteral("occupied"));
    }

    // A beat is fresh below 180 seconds, so 179 passes and 180 does not. The text rounds down, 179
    // seconds being "2m ago", and a beat from the future counts as 0 seconds old.
    void heartbeats_data()
    {
        QTest::addColumn<int>("ageSecs");
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<QString>("ago");
        QTest::newRow("2:59") << 179 << true << "2m ago";
        QTest::newRow("3:00") << 180 << false << "3m ago";
        QTest::newRow("45 s") << 45 << true << "45s ago";
        QTest::newRow("60 s") << 60 << true << "1m ago";
        QTest::newRow("125 min") << 125 * 60 << false << "2h 5m ago";
        QTest::newRow("future") << -30 << true << "0s ago";
    }
    void heartbeats()
    {
        QFETCH(int, ageSecs);
        QFETCH(bool, fresh);
        QFETCH(QString, ago);
        const QDateTime now = tmAt(kTmNoon);
        // A negative age puts the beat ahead of now, as for a sender whose clock runs fast.
        const QDateTime beat = now.addSecs(-ageSecs);
        QCOMPARE(app::table_map::beatFresh(beat, now), fresh);
        QCOMPARE(app::table_map::agoText(beat, now), ago);
        // A branch that has never sent a beat is not fresh, the same as one whose beat is too old.
        QVERIFY(!app::table_map::beatFresh(std::nullopt, now));
    }

    void liveRowsOlderThanThreeMinutesAreIgnored()
    {
        const QDateTime now = tmAt(kTmNoon);
        auto row = [&now](const char* no, int ageSecs) {
            return Json { { "table_no", no }, { "updated_at", tmIso(now.addSecs(-ageSecs)) } };
        };
        app::table_map::FeedState s;
        // Age exactly 180 is already too old, so table 4 drops out, and the blank number is
        // dropped although its row is recent. Both T3 rows are young enough and share key "3"; the
        // one 20 seconds old is kept.
        app::table_map::fileLiveRows(s, { row("T3", 170), row("4", 180), row("", 10), row("T3", 20) }, now);
        QVERIFY(s.liveRows.contains("3"));
        QVERIFY(!s.liveRows.contains("4"));
        QCOMPARE(s.liveRows.size(), 1);
        QCOMPARE(
            app::rowText(s.liveRows.value("3"), "updated_at"), QString::fromStdString(tmIso(now.addSecs(-20))));
    }

    // Seats are clamped to 1 to 12 for a rect, and an unknown shape is laid out as one. Its width
    // rises from 106 with four seats to 266 with twelve, which is 40 for each further pair. Two
    // seats less than four would give 66, but the single seat shows 90, the narrowest width here.
    void geometryByShapeAndSeats_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("seats");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("seatCount");
        QTest::newRow("rect 1 seat") << "rect" << 1 << QSizeF(90, 128) << 1;
        QTest::newRow("rect 0 seats is 1") << "rect" << 0 << QSizeF(90, 128) << 1;
        QTest::newRow("rect 20 seats is 12") << "rect" << 20 << QSizeF(266, 128) << 12;
        QTest::newRow("unknown shape is rect") << "oval" << 4 << QSizeF(106, 128) << 4;
        QTest::newRow("bar 12") << "bar" << 12 << QSizeF(176, 260) << 12;
        QTest::newRow("bar 3") << "bar" << 3 << QSizeF(176, 170) << 3;
        QTest::newRow("round 4") << "round" << 4 << QSizeF(150, 150) << 4;
        QTest::newRow("round 6") << "round" << 6 << QSizeF(164, 164) << 6;
        QTest::newRow("round 7") << "round" << 7 << QSizeF(180, 180) << 7;
        QTest::newRow("square 5") << "square" << 5 << QSizeF(148, 148) << 5;
    }
    void geometryByShapeAndSeats()
    {
        QFETCH(QString, shape);
        QFETCH(int, seats);
        QFETCH(QSizeF, size);
        QFETCH(int, seatCount);
        const app::table_map::TableGeom g = app::table_map::geom(shape, seats);
        QCOMPARE(g.size, size);
        // The number of rectangles follows the clamped seat count, not the one asked for: 20 seats
        // on a rect yield 12.
        QCOMPARE(int(g.seatRects.size()), seatCount);
        QCOMPARE(g.isRound, shape == QLatin1String("round"));
        // Seats keep one size for all shapes and counts. Only the table around them grows.
        for (const QRectF& r : g.seatRects)
            QCOMPARE(r.size(), QSizeF(26, 26));
    }

    void seatPlaces()
    {
        // A round table of four: top, right, bottom, left.
        const app::table_map::TableGeom round = app::table_map::geom("round", 4);
        const QPointF c(75, 75);
        // Half of the 82 wide top plus 16 puts seat centres 57 from the middle. The top one lies
        // at 75 - 57 = 18, so a seat of 26 still fits inside the 150 box.
        const qreal d = 82.0 / 2 + 16;
        const QList<QPointF> expected { c + QPointF(0, -d), c + QPointF(d, 0), c + QPointF(0, d),
            c + QPointF(-d, 0) };
        for (int i = 0; i < 4; ++i) {
            // The centres are compared with a tolerance, as positions around a circle carry
            // rounding errors.
            QVERIFY(qAbs(round.seatRects.at(i).center().x() - expected.at(i).x()) < 1e-6);
            QVERIFY(qAbs(round.seatRects.at(i).center().y() - expected.at(i).y()) < 1e-6);
        }
        // A square of five: two on top, one on each other side.
        const app::table_map::TableGeom sq = app::table_map::geom("square", 5);
        int top = 0, right = 0, bottom = 0, left = 0;
        for (const QRectF& r : sq.seatRects) {
            // Each comparison adds 0 or 1. For a box of 148 the seat rows lie 17 in from the
            // edges, at 17 and 148 - 17 = 131. A seat anywhere else along a side would not be
            // counted there.
            top += r.center().y() == 17;
            bottom += r.center().y() == 131;
            right += r.center().x() == 131;
            left += r.center().x() == 17;
        }
        QCOMPARE(top, 2);
        QCOMPARE(right, 1);
        QCOMPARE(bottom, 1);
        QCOMPARE(left, 1);
        // A rect of one has no bottom row.
        const app::table_map::TableGeom one = app::table_map::geom("rect", 1);
        // The single seat sits in the top row at half the width of 90.
        QCOMPARE(one.seatRects.front().center(), QPointF(45, 17));
    }

    void captionsAndDurations()
    {
        // The caption takes a bill above zero first, then the time open, then the covers. The bill
        // of 0 here lets the other two through, and covers of 0 are shown as they are.
        Json t { { "bill", 0 }, { "covers", 0 } };
        QCOMPARE(app::table_map::caption(t, std::nullopt), QStringLiteral("0p"));
        QCOMPARE(app::table_map::caption(t, 75), QStringLiteral("1h 15m"));
        t["bill"] = 1250;
        QCOMPARE(app::table_map::caption(t, 75), QStringLiteral("1,250"));
        // Missing covers count as 4, unlike the stored 0 above.
        QCOMPARE(app::table_map::caption(Json::object(), std::nullopt), QStringLiteral("4p"));
        QCOMPARE(app::table_map::duration(135), QStringLiteral("2h 15m"));
        QCOMPARE(app::table_map::duration(59), QStringLiteral("59m"));
        // A label of blanks counts as none, so the number with a T in front is used.
        QCOMPARE(app::table_map::tableLabel(Json { { "table_no", 7 }, { "label", "  " } }), QStringLiteral("T7"));
        // Amounts are rounded to whole pounds, 745.5 up and 1234.4 down, before the thousands are
        // grouped.
        QCOMPARE(app::table_map::money(745.5, false), QStringLiteral("EGP 746"));
        QCOMPARE(app::table_map::money(1234.4, false), QStringLiteral("EGP 1,234"));
        QCOMPARE(app::table_map::money(1234.4, true), app::withCurrencyIn(true, QStringLiteral("1,234"), QLatin1Char(' ')));
    }

    // A waiter name made of digits is trimmed and looked up as a number. An unknown number still
    // shows as "Waiter 999", plain text passes as it is, and an empty one gives no waiter.
    void waiters()
    {
        const QMap<qint64, QString> names { { 103, QStringLiteral("Karim Adel") } };
        QCOMPARE(app::table_map::waiterOf(Json { { "waiter_name", " 103 " } }, names).value_or("-"),
            QStringLiteral("Karim Adel"));
        QCOMPARE(app::table_map::waiterOf(Json { { "waiter_name", "999" } }, names).value_or("-"),
            QStringLiteral("Waiter 999"));
        QCOMPARE(
            app::table_map::waiterOf(Json { { "waiter_name", "Mona" } }, names).value_or("-"), QStringLiteral("Mona"));
        QVERIFY(!app::table_map::waiterOf(Json { { "waiter_name", "" } }, names));
    }

    void liveOpenMinutes()
    {
        // 12:00 UTC is 15:00 Cairo; the agent writes 14:20 Cairo with a UTC marker.
        const QDateTime now = tmAt(kTmNoon);
        // The marker is disregarded and 14:20 is read as Cairo time, 40 minutes before 15:00.
        // Taken as real UTC it would lie after now and give 0.
        QCOMPARE(app::table_map::liveOpenMins(Json { { "opened_at", "2026-03-10T14:20:00Z" } }, now).value_or(-1), 40);
        // An opening time ahead of the clock is held at 0, so no negative duration reaches the
        // caption.
        QCOMPARE(app::table_map::liveOpenMins(Json { { "opened_at", "2026-03-10T16:00:00Z" } }, now).value_or(-1), 0);
        QVERIFY(!app::table_map::liveOpenMins(Json { { "opened_at", "soon" } }, now));
    }

    void editorGeometry()
    {
        // Rooms: moves stop at 0 and 1, sizes at 0.06 and 1.
        const QRectF r(0.35, 0.35, 0.25, 0.25);
        // Moves and sizes are given in floor units on a floor of 2250 by 1000, while the
        // rectangles hold fractions of it. Only the top left corner is clamped, so a room pushed
        // to 1 keeps its size and lies past the edge.
        QCOMPARE(app::table_map::moveRoom(r, -5000, -5000).topLeft(), QPointF(0, 0));
        QCOMPARE(app::table_map::moveRoom(r, 5000, 5000).topLeft(), QPointF(1, 1));
        QCOMPARE(app::table_map::moveRoom(r, 5000, 5000).size(), r.size());
        QCOMPARE(app::table_map::resizeRoom(r, -5000, -5000).size(), QSizeF(0.06, 0.06));
        QCOMPARE(app::table_map::resizeRoom(r, 5000, 5000).size(), QSizeF(1, 1));
        // 225 of 2250 and 100 of 1000 are both 0.1, which added to 0.25 gives 0.35.
        QCOMPARE(app::table_map::resizeRoom(r, 225, 100).size(), QSizeF(0.35, 0.35));
        // A room stored without any geometry gets a default place and size, so it can still be
        // seen.
        QCOMPARE(app::table_map::roomRect(Json::object()), QRectF(0.1, 0.1, 0.2, 0.2));
        // Tables stop with their centre on the edge.
        QCOMPARE(app::table_map::moveTable(QPointF(0.9, 0.1), 900, -300), QPointF(1, 0));
        QCOMPARE(app::table_map::defaultPos(0), QPointF(0.12, 0.15));
        // Index 7 lies one step from index 0 in both directions, 0.13 across and 0.16 down.
        QCOMPARE(app::table_map::defaultPos(7), QPointF(0.13 + 0.12, 0.16 + 0.15));
        // New tables: number after the highest, the zone of the last row.
        QCOMPARE(app::table_map::nextTableNo({}), 1);
        QCOMPARE(app::table_map::newTableZone({}), QStringLiteral("Main Hall"));
        // The highest number comes first and a null number sits in between, so 6 shows that the
        // maximum is used and not the last row. The zone does come from the last row.
        const Rows five { Json { { "table_no", 5 }, { "zone", "Terrace" } }, Json { { "table_no", nullptr } },
            Json { { "table_no", 1 }, { "zone", "Garden" } } };
        QCOMPARE(app::table_map::nextTableNo(five), 6);
        QCOMPARE(app::table_map::newTableZone(five), QStringLiteral("Garden"));
    }
};

QUILLORA_TEST(TestTableMapRules)
#include "test_table_map_rules.moc"
