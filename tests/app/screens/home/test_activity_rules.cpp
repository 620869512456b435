/*
 * Pins down the rules behind the activity feed as plain functions, with no screen, store or
 * network. They fold neighbouring events into groups and sum them up, word times and metadata,
 * filter rows, sort them into days and find the cursor for the next older page. Each test builds
 * JSON rows with small helpers and passes the current moment in where a rule needs it, so nothing
 * waits on a real clock. Days and clock times follow a fixed UTC+3 clock, while the rows carry
 * UTC, so many cases sit on the 21:00 UTC day change.
 */
#include "app/domain/home/activity_rules.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using app::Rows;

namespace {

// A null title or actor leaves the key out, while "" stores an empty one; the grouping rules tell
// these apart for titles. The id comes from the time, so two events at the same moment share an id
// unless the test changes it.
Json ev(const char* at, const char* title = "Petty cash submitted", const char* actor = "Mona")
{
    Json e = { { "id", std::string("e-") + at }, { "happened_at", at }, { "module", "finance" },
        { "severity", "info" } };
    if (title)
        e["title"] = title;
    if (actor)
        e["actor_name"] = actor;
    return e;
}

// Reduces the groups to their sizes in feed order, which is enough to show where a run was cut.
QList<int> groupSizes(const Rows& rows)
{
    QList<int> out;
    for (const auto& g : app::groupActivityRuns(rows))
        out << int(g.events.size());
    return out;
}

using testsupport::utc;

} // namespace

class TestActivityRules : public QObject {
    Q_OBJECT
private slots:
    void grouping_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        // Picks the rows in the switch of grouping(), so a new case needs an entry in both places
        // with the same number.
        QTest::addColumn<int>("which");
        QTest::newRow("neighbours within 2 h, span 3 h 15") << QList<int> { 3 } << 0;
        QTest::newRow("middle by another actor") << QList<int> { 1, 1, 1 } << 1;
        QTest::newRow("exactly 2 h joins") << QList<int> { 2 } << 2;
        QTest::newRow("2 h 1 s splits") << QList<int> { 1, 1 } << 3;
        QTest::newRow("missing actor joins empty actor") << QList<int> { 2 } << 4;
        QTest::newRow("missing title differs from empty") << QList<int> { 1, 1 } << 5;
        QTest::newRow("only neighbours fold") << QList<int> { 1, 1, 1 } << 6;
        QTest::newRow("unparsable time stands alone") << QList<int> { 1, 1, 1 } << 7;
    }
    void grouping()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(int, which);
        Rows rows;
        switch (which) {
        case 0:
            // Gaps of 1 h 45 and 1 h 30. Each event is measured against its neighbour and not
            // against the first of the run, so a group may span more than two hours.
            rows = { ev("2026-03-10T13:15:00Z"), ev("2026-03-10T11:30:00Z"), ev("2026-03-10T10:00:00Z") };
            break;
        case 1:
            // The outer events match each other but stay apart, as a group can't reach over an
            // event that differs.
            rows = { ev("2026-03-10T13:15:00Z"), ev("2026-03-10T11:30:00Z", "Petty cash submitted", "Omar"),
                ev("2026-03-10T10:00:00Z") };
            break;
        case 2:
            rows = { ev("2026-03-10T12:00:00Z"), ev("2026-03-10T10:00:00Z") };
            break;
        case 3:
            rows = { ev("2026-03-10T12:00:01Z"), ev("2026-03-10T10:00:00Z") };
            break;
        case 4:
            rows = { ev("2026-03-10T12:00:00Z", "T", nullptr), ev("2026-03-10T11:00:00Z", "T", "") };
            break;
        case 5:
            rows = { ev("2026-03-10T12:00:00Z", nullptr), ev("2026-03-10T11:00:00Z", "") };
            break;
        case 6: {
            Json other = ev("2026-03-10T11:30:00Z");
            // Title and actor are the same here, so the module alone has to break the run.
            other["module"] = "hr";
            rows = { ev("2026-03-10T12:00:00Z"), other, ev("2026-03-10T11:00:00Z") };
            break;
        }
        case 7:
            // The outer events are one minute apart, yet the unreadable time between them joins
            // neither and keeps them from joining each other.
            rows = { ev("2026-03-10T12:00:00Z"), ev("yesterday"), ev("2026-03-10T11:59:00Z") };
            break;
        }
        QCOMPARE(groupSizes(rows), sizes);
    }

    void groupSummary()
    {
        // All these events share one time. That doesn't matter, as the summary takes a ready group
        // and does not fold it again.
        const auto withMeta = [](Json meta) {
            Json e = ev("2026-03-10T12:00:00Z");
            e["metadata"] = std::move(meta);
            return e;
        };
        app::ActivityGroup g { { withMeta({ { "total", "150" }, { "supplier", "Nile Foods" } }),
            withMeta({ { "total", "250" }, { "supplier", "Delta Dairy" } }),
            withMeta({ { "total", "n/a" }, { "supplier", "Nile Foods" } }) } };
        // 150 + 250 = 400, with "n/a" adding nothing. Nile Foods occurs twice but is named once,
        // and names keep the order in which they first appear.
        QCOMPARE(app::activityGroupSummary(g, false), QStringLiteral("EGP 400  ·  Nile Foods, Delta Dairy"));
        QCOMPARE(app::activityGroupSummary(g, true),
            QStringLiteral("\u2067ج.م \u2066400\u2069\u2069  ·  Nile Foods, Delta Dairy"));

        app::ActivityGroup four { { withMeta({ { "customer", "A" } }), withMeta({ { "employee", "B" } }),
            withMeta({ { "name", "C" } }), withMeta({ { "author", "D" } }) } };
        // Names come from different metadata keys. Two are written out and the other two counted
        // as "+2"; without totals there is no amount.
        QCOMPARE(app::activityGroupSummary(four, false), QStringLiteral("A, B +2"));

        Json branchOnly = ev("2026-03-10T12:00:00Z");
        branchOnly["branch_name"] = "  Zamalek ";
        // With no names or totals in the metadata, the trimmed branch name stands in, and without
        // a branch the summary is empty.
        QCOMPARE(app::activityGroupSummary({ { branchOnly } }, false), QStringLiteral("Zamalek"));
        QCOMPARE(app::activityGroupSummary({ { ev("2026-03-10T12:00:00Z") } }, false), QString());
        // 12.5 rounds up to a whole 13.
        QCOMPARE(app::activityGroupSummary({ { withMeta({ { "total", "12.5" } }) } }, false),
            QStringLiteral("EGP 13"));
    }

    void whoAndSubject()
    {
        // An actor of blanks counts as missing, so the name is taken from the metadata, where the
        // empty supplier is passed over as well.
        Json e = ev("2026-03-10T12:00:00Z", "T", "   ");
        e["metadata"] = { { "supplier", "" }, { "customer", "Karim" }, { "author", "Laila" } };
        QCOMPARE(app::activityWho(e), QStringLiteral("Laila")); // author before customer
        QCOMPARE(app::activitySubjectOf(e), QStringLiteral("Karim")); // customer before author
        // Metadata that is no object must be ignored, not throw, and as the actor is blank no name
        // is left.
        e["metadata"] = "not an object";
        QCOMPARE(app::activityWho(e), QString());
    }

    void relativeAge_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("age");
        // now = 2026-03-10 09:00 UTC = 12:00 on the fixed clock
        QTest::newRow("future") << "2026-03-10T09:00:30Z"
                                << "now";
        // Below an hour the age is in minutes. From there on the same day gives a clock time, and
        // an earlier day gives the date as well.
        QTest::newRow("59 min") << "2026-03-10T08:01:00Z"
                                << "59m";
        QTest::newRow("61 min same day") << "2026-03-10T07:59:00Z"
                                         << "10:59 AM";
        // 21:00 UTC is midnight on the UTC+3 clock, so it still belongs to today. One minute
        // earlier, in the next case, is 11:59 PM on the 9th and needs its date.
        QTest::newRow("fixed-clock midnight") << "2026-03-09T21:00:00Z"
                                              << "12:00 AM";
        QTest::newRow("earlier date") << "2026-03-09T20:59:00Z"
                                      << "9 Mar, 11:59 PM";
        QTest::newRow("afternoon") << "2026-03-05T11:07:00Z"
                                   << "5 Mar, 2:07 PM";
    }
    void relativeAge()
    {
        QFETCH(QString, moment);
        QFETCH(QString, age);
        const QDateTime now = utc("2026-03-10T09:00:00Z");
        QCOMPARE(app::activityRelTimeAt(QDateTime::fromString(moment, Qt::ISODate), now), age);
    }

    void timeRowAndIds()
    {
        QCOMPARE(app::activityTimeRow(utc("2026-03-05T11:07:00Z")), QStringLiteral("5 Mar 2026, 2:07 PM"));
        // Eight characters fit as they are; a longer id is cut to its first eight and an ellipsis.
        QCOMPARE(app::activityShortId(Json("12345678")), QStringLiteral("12345678"));
        QCOMPARE(
            app::activityShortId(Json("c1a0e0b2-1111-2222-3333-444455556666")), QStringLiteral("c1a0e0b2…"));
    }

    void metadataValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("shown");
        QTest::newRow("money") << "amount" << QByteArray("12500") << false << "EGP 12,500";
        QTest::newRow("money arabic") << "amount" << QByteArray("12500") << true
                                      << QStringLiteral("\u2067ج.م \u206612,500\u2069\u2069");
        // The kind of the JSON value decides as well as the key: a number under a money key is
        // formatted, while text is shown unchanged. The ratings below follow the same rule.
        QTest::newRow("money as text") << "total" << QByteArray(R"("150")") << false << "150";
        QTest::newRow("rating") << "rating" << QByteArray("3") << false << "★★★ (3)";
        QTest::newRow("rating as text") << "rating" << QByteArray(R"("3")") << false << "3";
        QTest::newRow("plain") << "status" << QByteArray(R"("approved")") << false << "approved";
        // A whole number stored as a real loses its ".0".
        QTest::newRow("real shortest") << "days" << QByteArray("2.0") << false << "2";
    }
    void metadataValues()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, json);
        QFETCH(bool, arabic);
        QFETCH(QString, shown);
        // Parsed from JSON text so that 3, 2.0 and "3" arrive as the integer, real and string they
        // would be in a real row.
        QCOMPARE(app::activityMetaValue(key, Json::parse(json.toStdString()), arabic), shown);
    }

    void stylesAndDestinations()
    {
        QCOMPARE(app::activityStyleOf("crm").label, QStringLiteral("CRM"));
        // An empty module has a label of its own, and a module not in the list falls back to the
        // muted colour.
        QCOMPARE(app::activityStyleOf("").label, QStringLiteral("System"));
        QCOMPARE(app::activityStyleOf("unknown").color, app::colmera::mutedText);
        // The module colours are the installed theme's words, also after a switch.
        app::colmera::useScheme(true);
        QCOMPARE(app::activityStyleOf("maintenance").color, app::colmera::darkColors.danger);
        // The scheme holds for the whole process, so switching back also leaves the light one in
        // place for later tests.
        app::colmera::useScheme(false);
        QCOMPARE(app::activityStyleOf("maintenance").color, app::colmera::lightColors.danger);
        QCOMPARE(app::activityDestinationFor("petty_cash")->screen, QStringLiteral("PettyCashScreen"));
        QCOMPARE(app::activityDestinationFor("alerts")->label, QStringLiteral("Alerts"));
        // Keys are matched with case, and one without a match gives an empty result to test before
        // use.
        QVERIFY(!app::activityDestinationFor("Petty_cash"));
        QCOMPARE(app::activityMetaLabel("cheque_no"), QStringLiteral("Cheque #"));
        // An unlisted metadata key is its own label, so new keys still show.
        QCOMPARE(app::activityMetaLabel("custom_key"), QStringLiteral("custom_key"));
    }

    void centreFilters()
    {
        const QDateTime now = utc("2026-03-10T09:00:00Z");
        app::ActivityFilters f; // 48 h by default
        // 48 hours before 09:00 on the 10th is 09:00 on the 8th. The bound itself passes and one
        // second earlier does not.
        QVERIFY(app::activityRowPasses(ev("2026-03-08T09:00:00Z"), f, now)); // exactly at the bound
        QVERIFY(!app::activityRowPasses(ev("2026-03-08T08:59:59Z"), f, now));
        QVERIFY(!app::activityRowPasses(ev("garbage"), f, now));
        f.window = app::ActivityWindow::Today; // from 21:00 UTC the day before
        QVERIFY(app::activityRowPasses(ev("2026-03-09T21:00:00Z"), f, now));
        QVERIFY(!app::activityRowPasses(ev("2026-03-09T20:59:00Z"), f, now));
        // "All" applies no time test, so even an event with an unreadable time passes. The checks
        // below keep this window and vary one other filter at a time.
        f.window = app::ActivityWindow::All;
        QVERIFY(app::activityRowPasses(ev("garbage"), f, now));

        Json e = ev("2026-03-10T08:00:00Z");
        e["branch_name"] = " Zamalek  ";
        e["metadata"] = { { "cheque_no", "A-77" } };
        f.search = "  CHEQUE_NO ";
        QVERIFY(app::activityRowPasses(e, f, now));
        // Cleared so that the next checks don't depend on the search.
        f.search.clear();
        f.branch = "Zamalek";
        QVERIFY(app::activityRowPasses(e, f, now));
        // The event is "info", so one failing filter is enough to hide it although the branch
        // matches. "all" lifts the severity filter again before the module is tried.
        f.severity = "critical";
        QVERIFY(!app::activityRowPasses(e, f, now));
        f.severity = "all";
        f.module = "hr";
        QVERIFY(!app::activityRowPasses(e, f, now));
        // The same branch on two rows gives one option, and a row without a branch gives none.
        QCOMPARE(app::activityBranchOptions({ e, ev("x"), e }), QStringList({ "Zamalek" }));
    }

    void sectionsMergeAndCursor()
    {
        const QDateTime now = utc("2026-03-10T09:00:00Z");
        // Today begins at 21:00 UTC on the 9th and yesterday at 21:00 UTC on the 8th. An
        // unreadable time counts as older, so the event still gets a section.
        QCOMPARE(app::activityDayOf(ev("2026-03-09T21:00:00Z"), now), app::ActivityDay::Today);
        QCOMPARE(app::activityDayOf(ev("2026-03-09T20:59:00Z"), now), app::ActivityDay::Yesterday);
        QCOMPARE(app::activityDayOf(ev("2026-03-08T20:59:00Z"), now), app::ActivityDay::Older);
        QCOMPARE(app::activityDayOf(ev("nope"), now), app::ActivityDay::Older);

        Json a = ev("2026-03-10T08:00:00Z");
        // A copy keeps the id, and ids decide what is a duplicate. The first list wins, so a live
        // row isn't replaced by an older page's copy.
        Json dupOlder = a;
        dupOlder["title"] = "older copy";
        const Rows merged = app::activityMerge({ a }, { dupOlder, ev("2026-03-01T08:00:00Z") });
        QCOMPARE(int(merged.size()), 2);
        QCOMPARE(app::rowText(merged[0], "title"), QStringLiteral("Petty cash submitted"));

        Json t1 = ev("2026-03-01T08:00:00Z");
        // Both events have the same time and so the same generated id; they need different ones to
        // show up as two ties.
        t1["id"] = "b";
        Json t2 = ev("2026-03-01T08:00:00Z");
        t2["id"] = "a";
        // The cursor is the oldest readable moment with the ids of all rows at it, in row order.
        // Unreadable times are skipped, wherever they stand. The next page uses the ids to leave
        // out rows already shown.
        const auto c = app::activityCursor({ ev("2026-03-05T08:00:00Z"), t1, ev("garbage"), t2 });
        QVERIFY(c);
        QCOMPARE(c->at, utc("2026-03-01T08:00:00Z"));
        QCOMPARE(c->idsAt, QStringList({ "b", "a" }));
        // With no readable time there is no cursor, so callers must check for one.
        QVERIFY(!app::activityCursor({ ev("garbage") }));

        // Equal to the millisecond, apart in microseconds: the earlier text is the cursor.
        Json m1 = ev("2026-03-01T08:00:00.123789+00:00");
        Json m2 = ev("2026-03-01T08:00:00.123456+00:00");
        const auto micro = app::activityCursor({ m1, m2 });
        QCOMPARE(micro->atText, QStringLiteral("2026-03-01T08:00:00.123456+00:00"));
        // Both rows fall on .123 once cut to milliseconds, so both ids are kept although their
        // texts differ.
        QCOMPARE(micro->idsAt.size(), 2);
    }

    void backendMomentForms()
    {
        // Accepts a space in place of the "T" and an offset of hours alone. Microseconds are cut
        // to milliseconds, the finest step a QDateTime holds.
        QCOMPARE(app::activityMoment(Json { { "happened_at", "2026-03-10 08:00:00.123456+00" } }),
            utc("2026-03-10T08:00:00.123Z"));
        // The offset is applied: 10:00 at +02:00 is 08:00 UTC.
        QCOMPARE(app::activityMoment(Json { { "happened_at", "2026-03-10T10:00:00+02:00" } }),
            utc("2026-03-10T08:00:00Z"));
        // A value that is not text gives an invalid moment instead of an exception.
        QVERIFY(!app::activityMoment(Json { { "happened_at", 5 } }).isValid());
    }
};

QUILLORA_TEST(TestActivityRules)
#include "test_activity_rules.moc"
