/*
 * Checks the date ranges, cell texts, remembered report ids and backend calls that the reports are
 * built on. The pure functions get fixed inputs, several of them through Qt Test data tables,
 * while the repository calls run against a loopback HTTP server that a test creates for itself.
 * For those calls an answer is queued first, then the task is awaited, then the recorded request
 * or the parsed result is examined. The clock, the preference store and the language source are
 * shared by the whole process, so init and cleanup set them afresh around a test.
 */
#include "app/reports/report_data.h"
#include "app/reports/report_models.h"
#include "app/reports/report_prefs.h"
#include "app/utils/format.h"
#include "platform/prefs/preference_store.h"
#include "tests/app/data/loopback_backend.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::ColType;
using app::DatePreset;
using app::Json;
using app::ReportFilters;
using testsupport::waitTask;

// Qt Test keeps column values in QVariant, so both enums need a meta type before addColumn and
// QFETCH can carry them.
Q_DECLARE_METATYPE(app::DatePreset)
Q_DECLARE_METATYPE(app::ColType)

class TestReportModels : public QObject {
    Q_OBJECT
    testsupport::LoopbackHttpServer* _server = nullptr;

    // The parameters of the one report call the operation made.
    template <typename T> Json paramsOf(QCoro::Task<T>&& task, const QByteArray& answer = "[]")
    {
        // One test calls this helper several times on the same server, so older requests are
        // dropped before the count below is taken.
        _server->clear();
        // A QCoro task starts when it is called, so the argument is already under way here. Its
        // answer has to be queued before waitTask waits for it to finish.
        _server->enqueue(testsupport::ScriptedResponse::json(200, answer));
        waitTask(std::move(task));
        // With no request, or with more than one, there is no single body to return, and the
        // caller gets JSON null in place of the parameters.
        if (_server->requests().size() != 1)
            return nullptr;
        return testsupport::bodyOf(_server->requests().front());
    }

private slots:
    // Qt Test runs init and cleanup around each data row too, not just once per test function.
    void init()
    {
        // The pinned business day is 2026-03-10; copyWithKeepsOrClears relies on it when it asks
        // for a preset without naming a day.
        testsupport::pinDefaultClock();
        // A fresh store keeps ids touched by one test out of the next: recentsAndFavourites starts
        // by expecting an empty list.
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
    }
    // A failed QCOMPARE returns from the test at once, so what must be undone stands here and not
    // at the end of the tests.
    void cleanup()
    {
        // Without this the Arabic source installed by a test would go on shaping the labels and
        // cells of later ones.
        app::setAppLanguageSource({});
        delete _server;
        // Most tests create no server. The null makes the next delete harmless instead of freeing
        // the same object twice.
        _server = nullptr;
    }

    // Ranges include both ends. The last 7 days seen from 10 March start 6 days back, on 4 March;
    // the last 30 start 29 days back, on 9 February.
    void presetRanges_data()
    {
        QTest::addColumn<QString>("today");
        QTest::addColumn<DatePreset>("preset");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("today") << "2026-03-10" << DatePreset::today << "2026-03-10"
                               << "2026-03-10";
        QTest::newRow("yesterday over a month") << "2026-03-01" << DatePreset::yesterday << "2026-02-28"
                                                << "2026-02-28";
        QTest::newRow("last 7 counts today") << "2026-03-10" << DatePreset::last7 << "2026-03-04"
                                             << "2026-03-10";
        QTest::newRow("last 30") << "2026-03-10" << DatePreset::last30 << "2026-02-09"
                                 << "2026-03-10";
        QTest::newRow("last 90") << "2026-03-10" << DatePreset::last90 << "2025-12-11"
                                 << "2026-03-10";
        // The custom preset has no dates of its own to offer, so it yields the same range as
        // last30.
        QTest::newRow("custom asks last 30") << "2026-03-10" << DatePreset::custom << "2026-02-09"
                                             << "2026-03-10";
        // In January the previous month lies in the previous year, so the year has to step back
        // along with the month.
        QTest::newRow("1 Jan last month") << "2027-01-01" << DatePreset::lastMonth << "2026-12-01"
                                          << "2026-12-31";
        QTest::newRow("1 Jan this month") << "2027-01-01" << DatePreset::thisMonth << "2027-01-01"
                                          << "2027-01-01";
        QTest::newRow("1 Jan this year") << "2027-01-01" << DatePreset::thisYear << "2027-01-01"
                                         << "2027-01-01";
        // The end of February must come from the calendar: the 29th in 2028, the 28th in 2027 in
        // the row below.
        QTest::newRow("leap March last month") << "2028-03-01" << DatePreset::lastMonth << "2028-02-01"
                                               << "2028-02-29";
        QTest::newRow("plain March last month") << "2027-03-15" << DatePreset::lastMonth << "2027-02-01"
                                                << "2027-02-28";
        // Last year means the whole calendar year, not the 365 days before today.
        QTest::newRow("last year") << "2026-07-04" << DatePreset::lastYear << "2025-01-01"
                                   << "2025-12-31";
        QTest::newRow("month end") << "2026-05-31" << DatePreset::thisMonth << "2026-05-01"
                                   << "2026-05-31";
    }
    void presetRanges()
    {
        QFETCH(QString, today);
        QFETCH(DatePreset, preset);
        QFETCH(QString, from);
        QFETCH(QString, to);
        // The day is passed in, so the rows don't depend on the pinned clock. The form without a
        // day, used in the next test, reads the clock.
        const auto range = app::presetRange(preset, app::_day(today));
        QCOMPARE(range.first, from);
        QCOMPARE(range.second, to);
    }

    // The business day turns at 03:00 UTC here, not at midnight: 02:30 on 1 April still belongs to
    // 31 March.
    void todayTurnsAtThreeUtc()
    {
        testsupport::pinClock(QStringLiteral("2026-04-01T02:30:00Z"));
        QCOMPARE(app::presetRange(DatePreset::today).first, QStringLiteral("2026-03-31"));
        // The month follows the business day as well. Taken from the UTC date, it would be April
        // and the range would be wrong at both ends.
        QCOMPARE(app::presetRange(DatePreset::thisMonth),
            std::make_pair(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31")));
        // The boundary itself already belongs to the new day.
        testsupport::pinClock(QStringLiteral("2026-04-01T03:00:00Z"));
        QCOMPARE(app::presetRange(DatePreset::today).first, QStringLiteral("2026-04-01"));
    }

    void derivedRanges()
    {
        ReportFilters leap;
        // 29 February has no counterpart in 2027. Both ends move on to 1 March instead of back to
        // 28 February.
        leap.from = leap.to = QStringLiteral("2028-02-29");
        const ReportFilters back = leap.lastYear();
        QCOMPARE(back.from, QStringLiteral("2027-03-01"));
        QCOMPARE(back.to, QStringLiteral("2027-03-01"));
        // The shifted dates no longer match a named preset, so the copy is marked custom.
        QCOMPARE(back.preset, DatePreset::custom);

        ReportFilters april;
        april.preset = DatePreset::thisMonth;
        april.from = QStringLiteral("2026-04-01");
        april.to = QStringLiteral("2026-04-10");
        april.branchIds = { QStringLiteral("b1") };
        // Both ends count: 1 to 10 April is 10 days, not 9.
        QCOMPARE(april.days(), 10);
        // The previous period has the same length and ends the day before this one starts. Ten
        // days ending on 31 March begin on 22 March, even though the preset is thisMonth; the
        // whole of March is not taken.
        const ReportFilters prev = april.previousPeriod();
        QCOMPARE(prev.from, QStringLiteral("2026-03-22"));
        QCOMPARE(prev.to, QStringLiteral("2026-03-31"));
        QCOMPARE(prev.branchIds, april.branchIds);

        ReportFilters march;
        march.from = QStringLiteral("2026-03-01");
        march.to = QStringLiteral("2026-03-07");
        QCOMPARE(march.previousPeriod().from, QStringLiteral("2026-02-22"));
        QCOMPARE(march.previousPeriod().to, QStringLiteral("2026-02-28"));
        ReportFilters one;
        // A period of one day steps back one day, here across the new year.
        one.from = one.to = QStringLiteral("2026-01-01");
        QCOMPARE(one.previousPeriod().from, QStringLiteral("2025-12-31"));

        ReportFilters bad;
        // The end date is valid in both checks, so the exception comes from the start date alone:
        // first wrong separators, then a letter in the month.
        bad.from = QStringLiteral("2026/01/01");
        bad.to = QStringLiteral("2026-01-01");
        QVERIFY_THROWS_EXCEPTION(app::ReportDateError, bad.days());
        bad.from = QStringLiteral("2026-1x-01");
        QVERIFY_THROWS_EXCEPTION(app::ReportDateError, bad.previousPeriod());
    }

    // Equal ends give a single date; different ends are joined by an en dash with spaces around
    // it.
    void rangeLabelInBothLanguages()
    {
        ReportFilters f;
        f.from = f.to = QStringLiteral("2026-05-03");
        QCOMPARE(f.rangeLabel(), QStringLiteral("3 May 2026"));
        f.to = QStringLiteral("2026-05-09");
        QCOMPARE(f.rangeLabel(), QStringLiteral("3 May 2026 \u2013 9 May 2026"));
        // The label is worked out at each call, so the same filters object changes its language as
        // soon as the source does.
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        // Month and year are looked for separately, which leaves their order open. The year keeps
        // its Western digits in Arabic.
        QVERIFY(f.rangeLabel().contains(QStringLiteral("مايو")));
        QVERIFY(f.rangeLabel().contains(QStringLiteral("2026")));
    }

    // A field left out of the patch keeps its value. Category needs one state more: naming it with
    // an empty optional clears it, which is different from not naming it.
    void copyWithKeepsOrClears()
    {
        ReportFilters f
            = ReportFilters::ofPreset(DatePreset::last7, { QStringLiteral("b1") }, QStringLiteral("qty"));
        QCOMPARE(f.from, QStringLiteral("2026-03-04"));
        QVERIFY(f.search.isEmpty());
        QVERIFY(!f.category);
        f = f.copyWith({ .category = std::optional<QString>(QStringLiteral("Drinks")) });
        const ReportFilters searched = f.copyWith({ .search = QStringLiteral("tea") });
        QCOMPARE(searched.category, std::optional<QString>(QStringLiteral("Drinks")));
        QCOMPARE(searched.search, QStringLiteral("tea"));
        QCOMPARE(searched.sort, QStringLiteral("qty"));
        const ReportFilters cleared = searched.copyWith({ .category = std::optional<QString>() });
        QVERIFY(!cleared.category);
        QCOMPARE(cleared.search, QStringLiteral("tea"));
        QVERIFY(f.branchParam().is_array());
        // An empty branch list is sent as JSON null, not as an empty array.
        QVERIFY(f.copyWith({ .branchIds = QStringList() }).branchParam().is_null());
    }

    // Values are written as JSON text so that a row can tell the number 2500 from the string
    // "2500" and can also hold null.
    void formatCellPerType_data()
    {
        QTest::addColumn<QString>("value"); // JSON text
        QTest::addColumn<ColType>("type");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text") << R"("Zamalek")" << ColType::text << "Zamalek";
        QTest::newRow("text number") << "12" << ColType::text << "12";
        // Whole-number cells round and do not cut: 1234.6 becomes 1,235.
        QTest::newRow("int") << "1234.6" << ColType::int_ << "1,235";
        QTest::newRow("int from text") << R"("2500")" << ColType::int_ << "2,500";
        QTest::newRow("num2") << "1234.5" << ColType::num2 << "1,234.50";
        // Money shows whole units and money2 keeps two decimals. The no-break space keeps the
        // currency and the amount on one line.
        QTest::newRow("money") << "1234.56" << ColType::money << QStringLiteral("EGP\u00A01,235");
        QTest::newRow("money2") << "1234.56" << ColType::money2 << QStringLiteral("EGP\u00A01,234.56");
        // The value is already a percentage. It is rounded to one decimal and not multiplied by
        // 100.
        QTest::newRow("pct") << "12.345" << ColType::pct << "12.3%";
        QTest::newRow("date instant") << R"("2026-05-03T21:00:00Z")" << ColType::date << "3 May 2026";
        // A month without a day is no full date, so its text passes through unchanged.
        QTest::newRow("date month") << R"("2026-05")" << ColType::date << "2026-05";
        // Hour 0 is 12 AM and hour 12 is 12 PM; a plain remainder by 12 would show 0 for both.
        QTest::newRow("hour 0") << "0" << ColType::hour << "12 AM";
        QTest::newRow("hour 12") << "12" << ColType::hour << "12 PM";
        QTest::newRow("hour 23") << "23" << ColType::hour << "11 PM";
        // A fractional hour is cut, not rounded, since 9.7 still lies in the hour that began at 9.
        QTest::newRow("hour 9.7") << "9.7" << ColType::hour << "9 AM";
        // Null shows a dash and must not be read as zero, which would turn a missing hour into "12
        // AM".
        QTest::newRow("null text") << "null" << ColType::text << QStringLiteral("\u2014");
        QTest::newRow("null money") << "null" << ColType::money << QStringLiteral("\u2014");
        QTest::newRow("null date") << "null" << ColType::date << QStringLiteral("\u2014");
        QTest::newRow("null hour") << "null" << ColType::hour << QStringLiteral("\u2014");
    }
    void formatCellPerType()
    {
        QFETCH(QString, value);
        QFETCH(ColType, type);
        QFETCH(QString, shown);
        QCOMPARE(app::formatCell(Json::parse(value.toStdString()), type), shown);
    }

    // In an Arabic cell the hour is a left-to-right isolate, so it reads "9 AM", not "AM 9".
    void hourCellInArabicKeepsItsOrder()
    {
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        // U+2066 opens the isolate and U+2069 closes it; both are part of the returned text, so
        // the comparison has to include them.
        QCOMPARE(app::formatCell(Json(9), ColType::hour), QStringLiteral("\u20669 AM\u2069"));
        QCOMPARE(app::formatCell(Json(21), ColType::hour), QStringLiteral("\u20669 PM\u2069"));
    }

    // The change is measured against the second argument: (112.5 - 100) / 100 gives +12.5%. A base
    // of zero has no percentage and shows a dash, and no change at all carries a plus sign.
    void pctDeltaAndLenientNumbers()
    {
        QCOMPARE(app::pctDelta(112.5, 100), QStringLiteral("+12.5%"));
        QCOMPARE(app::pctDelta(97, 100), QStringLiteral("-3.0%"));
        QCOMPARE(app::pctDelta(100, 100), QStringLiteral("+0.0%"));
        QCOMPARE(app::pctDelta(50, 0), QStringLiteral("\u2014"));
        QCOMPARE(app::rnOrNull(Json(3)), std::optional<double>(3));
        QCOMPARE(app::rnOrNull(Json("4.5")), std::optional<double>(4.5));
        QVERIFY(!app::rnOrNull(Json("n/a")));
        QVERIFY(!app::rnOrNull(Json(nullptr)));
        // A boolean is no number here, although it could be converted to 1.
        QVERIFY(!app::rnOrNull(Json(true)));
    }

    void recentsAndFavourites()
    {
        QVERIFY(waitTask(app::ReportPrefs::recents()).isEmpty());
        for (const char* id : { "a", "b", "c", "d" })
            waitTask(app::ReportPrefs::touch(QString::fromLatin1(id)));
        QCOMPARE(waitTask(app::ReportPrefs::recents()), QStringList({ "d", "c", "b", "a" }));
        waitTask(app::ReportPrefs::touch(QStringLiteral("b"))); // third moves to the front
        QCOMPARE(waitTask(app::ReportPrefs::recents()), QStringList({ "b", "d", "c", "a" }));
        // Three more ids make seven. The list holds six, so "a", the one touched longest ago,
        // drops off the end.
        for (const char* id : { "e", "f", "g" })
            waitTask(app::ReportPrefs::touch(QString::fromLatin1(id)));
        QCOMPARE(waitTask(app::ReportPrefs::recents()), QStringList({ "g", "f", "e", "b", "d", "c" }));

        // The returned flag is the new state, true once the id is a favourite. New favourites go
        // to the end of the list, unlike recents, which go to the front.
        QVERIFY(waitTask(app::ReportPrefs::toggleFavourite(QStringLiteral("voids"))));
        QVERIFY(waitTask(app::ReportPrefs::toggleFavourite(QStringLiteral("daily"))));
        QCOMPARE(waitTask(app::ReportPrefs::favourites()), QStringList({ "voids", "daily" }));
        QVERIFY(!waitTask(app::ReportPrefs::toggleFavourite(QStringLiteral("voids"))));
        QCOMPARE(waitTask(app::ReportPrefs::favourites()), QStringList({ "daily" }));
    }

    void reportFunctionParameters()
    {
        using app::ReportRepo;
        _server = new testsupport::LoopbackHttpServer(this);
        testsupport::useLoopbackBackend(*_server);
        ReportFilters f;
        f.from = QStringLiteral("2026-03-01");
        f.to = QStringLiteral("2026-03-07");

        Json p = paramsOf(ReportRepo::salesDaily(f));
        QCOMPARE(_server->requests().front().path, QStringLiteral("/rest/v1/rpc/rpt_sales_daily"));
        // The key has to be tested first: reading a missing key of a non-const JSON object inserts
        // a null, which would then pass the second half.
        QVERIFY(p.contains("p_branches") && p["p_branches"].is_null());
        QCOMPARE(p["p_from"], Json("2026-03-01"));

        p = paramsOf(ReportRepo::salesItems(f, 100, 200));
        // A search or category that isn't set goes out as null, not as an empty string.
        QVERIFY(p["p_search"].is_null());
        QVERIFY(p["p_category"].is_null());
        QCOMPARE(p["p_sort"], Json("revenue"));
        QCOMPARE(p["p_limit"], Json(100));
        QCOMPARE(p["p_offset"], Json(200));
        f = f.copyWith({ .branchIds = QStringList { "b1", "b2" },
            .category = std::optional<QString>(QStringLiteral("Hot drinks")),
            .search = QStringLiteral("tea"),
            .sort = QStringLiteral("qty") });
        p = paramsOf(ReportRepo::salesItems(f, 50, 0));
        QCOMPARE(p["p_category"], Json("Hot drinks"));
        QCOMPARE(p["p_search"], Json("tea"));
        QCOMPARE(p["p_sort"], Json("qty"));
        QCOMPARE(p["p_branches"], Json::parse(R"(["b1","b2"])"));

        p = paramsOf(ReportRepo::talabat(f));
        // The filters carry branches, category, search and sort by now. Comparing the whole object
        // shows that this call sends the two dates and nothing else.
        QCOMPARE(p, Json::parse(R"({"p_from":"2026-03-01","p_to":"2026-03-07"})"));

        p = paramsOf(ReportRepo::itemDays(QStringLiteral("I-9"), f));
        // The check looks at the first key of the body, so it depends on the order in which Json
        // walks its keys.
        QCOMPARE(QString::fromStdString(p.begin().key()), QStringLiteral("p_item_code"));
        p = paramsOf(ReportRepo::live(QStringLiteral("2026-03-10"), nullptr));
        QCOMPARE(p, Json::parse(R"({"p_day":"2026-03-10","p_branches":null})"));
    }

    void reportAnswers()
    {
        using app::ReportRepo;
        _server = new testsupport::LoopbackHttpServer(this);
        testsupport::useLoopbackBackend(*_server);
        ReportFilters f;
        f.from = f.to = QStringLiteral("2026-03-01");
        // A null body counts as no rows and is not an error.
        _server->enqueue(testsupport::ScriptedResponse::json(200, "null"));
        QVERIFY(waitTask(ReportRepo::payments(f)).empty());
        _server->enqueue(testsupport::ScriptedResponse::json(200, R"([{"a":1},{"a":2}])"));
        QCOMPARE(waitTask(ReportRepo::payments(f)).size(), std::size_t(2));
        // One entry that isn't an object fails the whole answer; it is not skipped.
        _server->enqueue(testsupport::ScriptedResponse::json(200, R"([{"a":1},3])"));
        QVERIFY_THROWS_EXCEPTION(std::exception, waitTask(ReportRepo::payments(f)));

        _server->enqueue(testsupport::ScriptedResponse::json(200,
            R"({"daily":[{"d":1}],"comps":[{"c":1}],"voids_by_branch":[],"voids_by_reason":[{"r":1}],"void_rows":[{"v":1},{"v":2}]})"));
        const app::ReportDiscounts d = waitTask(ReportRepo::discounts(f));
        QCOMPARE(d.daily.size(), std::size_t(1));
        // The answer has no list that fills compRows, "comps" being a different one. A list that
        // is absent reads as empty.
        QVERIFY(d.compRows.empty());
        QCOMPARE(d.voidRows.size(), std::size_t(2));
        // An array where the object of lists is expected gives empty lists, not an exception.
        _server->enqueue(testsupport::ScriptedResponse::json(200, "[]"));
        QVERIFY(waitTask(ReportRepo::discounts(f)).daily.empty());

        _server->enqueue(testsupport::ScriptedResponse::json(200, "[]"));
        waitTask(ReportRepo::targets(QStringLiteral("2026-01-01"), QStringLiteral("2026-03-01")));
        // Targets are read from a table, so the period travels in the query string and not in a
        // JSON body.
        const auto q = _server->lastRequest().query();
        QCOMPARE(_server->lastRequest().path, QStringLiteral("/rest/v1/branch_targets"));
        QCOMPARE(q.queryItemValue(QStringLiteral("period"), QUrl::FullyDecoded).isEmpty(), false);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it; without that the meta-object code would be missing at link time.
QUILLORA_TEST(TestReportModels)
#include "test_report_models.moc"
