/*
 * Checks the business date helpers, whose day turns at 03:00 UTC, and the parsing of ISO date
 * texts. Each date test first pins the test clock to a UTC instant and then asks the helpers for
 * today, the month or a day some way back. The clock is shared by the tests, so it goes back to
 * its default after each one; the parsing rows without a zone count on that default being Cairo
 * time.
 */
#include "app/utils/date_helpers.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

class TestBusinessDay : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and every data row, so a pinned instant or zone
    // doesn't leak into the next.
    void cleanup() { testsupport::pinDefaultClock(); }

    void businessDate_data()
    {
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("monthStart");
        // Three hours back from 02:59:59 is 23:59:59 on 28 February, so the month and its start
        // move back with the day. One second later, in the next row, all three change.
        QTest::newRow("02:59:59 on 1 March") << "2026-03-01T02:59:59Z"
                                             << "2026-02-28"
                                             << "2026-02"
                                             << "2026-02-01";
        QTest::newRow("03:00:00 on 1 March") << "2026-03-01T03:00:00Z"
                                             << "2026-03-01"
                                             << "2026-03"
                                             << "2026-03-01";
        QTest::newRow("leap year 02:59:59") << "2028-03-01T02:59:59Z"
                                            << "2028-02-29"
                                            << "2028-02"
                                            << "2028-02-01";
        // 02:00 less three hours is 23:00 on 31 December, so the year goes back as well.
        QTest::newRow("02:00 on 1 January") << "2026-01-01T02:00:00Z"
                                            << "2025-12-31"
                                            << "2025-12"
                                            << "2025-12-01";
        // At UTC+2 it is already 01:30 on 11 March, yet the business day is still the 10th.
        QTest::newRow("late evening UTC") << "2026-03-10T23:30:00Z"
                                          << "2026-03-10"
                                          << "2026-03"
                                          << "2026-03-01";
        // The fraction must not round up to 03:00:00, which would give the 15th.
        QTest::newRow("milliseconds before the turn") << "2026-06-15T02:59:59.999Z"
                                                      << "2026-06-14"
                                                      << "2026-06"
                                                      << "2026-06-01";
    }
    void businessDate()
    {
        QFETCH(QString, utc);
        QFETCH(QString, today);
        QFETCH(QString, month);
        QFETCH(QString, monthStart);
        testsupport::pinClock(utc);
        QCOMPARE(app::cairoBusinessToday(), today);
        QCOMPARE(app::cairoBusinessDaysAgo(0), today);
        QCOMPARE(app::cairoBusinessMonth(), month);
        QCOMPARE(app::cairoBusinessMonthStart(), monthStart);
    }

    void businessNowIsThreeHoursBack()
    {
        testsupport::pinClock("2026-03-01T03:00:00Z");
        const QDateTime now = app::cairoBusinessNow();
        QCOMPARE(now.timeSpec(), Qt::UTC);
        // QDateTime equality compares instants, whatever their time spec, hence the separate check
        // for UTC above.
        QCOMPARE(now, QDateTime(QDate(2026, 3, 1), QTime(0, 0), QTimeZone::utc()));
    }

    void daysAgo_data()
    {
        QTest::addColumn<QString>("utc");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1 on 1 January") << "2026-01-01T03:00:00Z" << 1 << "2025-12-31";
        // Before the turn the business day is still 31 December, so one day back is the 30th, not
        // the 31st as in the row above.
        QTest::newRow("1 on 1 January before the turn") << "2026-01-01T02:59:59Z" << 1 << "2025-12-30";
        // 69 days back from 10 March is 31 December; the other 16 lead to 15 December.
        QTest::newRow("85 back") << "2026-03-10T09:00:00Z" << 85 << "2025-12-15";
        QTest::newRow("negative gives later") << "2026-02-28T12:00:00Z" << -1 << "2026-03-01";
    }
    void daysAgo()
    {
        QFETCH(QString, utc);
        QFETCH(int, n);
        QFETCH(QString, expected);
        testsupport::pinClock(utc);
        QCOMPARE(app::cairoBusinessDaysAgo(n), expected);
    }

    // The business day depends on UTC only, not on the local zone or TZ.
    void independentOfLocalZone()
    {
        // Kiritimati is at UTC+14, so the local clock reads 16:59:59 on 1 March while the business
        // day is 28 February.
        testsupport::pinClock("2026-03-01T02:59:59Z", "Pacific/Kiritimati");
        QCOMPARE(app::cairoBusinessToday(), QStringLiteral("2026-02-28"));
    }

    void isoParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc"); // empty: invalid
        QTest::newRow("Z") << "2025-01-05T14:30:00Z"
                           << "2025-01-05T14:30:00.000Z";
        QTest::newRow("offset") << "2025-01-05T14:30:00+02:00"
                                << "2025-01-05T12:30:00.000Z";
        // Covers a blank in place of the T, an offset of hours alone, and six fraction digits,
        // which are cut to milliseconds.
        QTest::newRow("short offset, space, micros") << "2025-01-05 14:30:00.123456+00"
                                                     << "2025-01-05T14:30:00.123Z";
        QTest::newRow("no zone is local (Cairo, UTC+2)") << "2025-01-05T14:30:00"
                                                         << "2025-01-05T12:30:00.000Z";
        // Midnight at UTC+2 is 22:00 UTC on the day before.
        QTest::newRow("bare date is local midnight") << "2025-01-05"
                                                     << "2025-01-04T22:00:00.000Z";
        QTest::newRow("not a date") << "abc"
                                    << "";
        // 30 February is refused rather than rolled over into March.
        QTest::newRow("impossible day") << "2025-02-30T10:00:00Z"
                                        << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void isoParsing()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const QDateTime t = app::parseIsoDateTime(text);
        // An empty expectation stands for text that must not parse; the early return keeps such
        // rows away from the checks for valid times.
        if (utc.isEmpty()) {
            QVERIFY(!t.isValid());
            return;
        }
        QVERIFY(t.isValid());
        // Converting to UTC puts results read with an offset, with Z or as local time into one
        // comparable form.
        QCOMPARE(t.toUTC().toString(Qt::ISODateWithMs), utc);
    }
};

QUILLORA_TEST(TestBusinessDay)
#include "test_business_day.moc"
