/*
 * Tests requests for quotation from the pure helpers up to the open screen. The helpers are fed
 * small JSON literals and cover bid counts, ranking, supplier names and the check of a typed bid.
 * The screen tests find a seeded request by title, open its bids sheet, wait for it to load, and
 * then award or add bids. They compare what the sheet shows with the rows in the demo store,
 * because the rule of one awarded bid per request has to hold in the data and not just on screen.
 * They rely on the demo being entered before a screen is built.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/procurement/rfq_screen.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::RfqBidsSheet;
using app::RfqScreen;
using app::Rows;

namespace {

// Turns a JSON array literal into the row list the helpers take; malformed text makes the parse
// throw.
Rows rfqTestRows(const char* json)
{
    return app::rowsOf(Json::parse(json));
}

// Returns the position of the first request with this title, or -1. The position belongs to the
// list as it is now, so look it up again after a reload.
int rfqTestIndex(const RfqScreen& s, const QString& title)
{
    const Rows rows = s.rfqs();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (app::rowText(rows[i], "title") == title)
            return int(i);
    return -1;
}

// Reads the store and not the sheet, so it counts the awards really written for one request.
int rfqTestAwardedCount(const QString& rfqId)
{
    int n = 0;
    for (const Json& b : app::DemoStore::tables().rows("rfq_bids"))
        if (app::rowText(b, "rfq_id") == rfqId && app::rowFlag(b, "awarded"))
            ++n;
    return n;
}

} // namespace

class TestRfq : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The clock, the in-memory preferences and the demo
    // backend are put in place first, and entering the demo is waited for, so a test can build its
    // screen at once.
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    // Undoes init() in reverse: the demo is left while its backend and the preferences are still
    // installed, and only then are those removed.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(nullptr);
    }

    void bidCountsAndBestBids()
    {
        Rows rfqs = rfqTestRows(R"([{"id":"a"},{"id":"b"},{"id":"c","status":null}])");
        const Rows bids = rfqTestRows(R"([{"rfq_id":"a","total":1500},{"rfq_id":"a","total":1200},
            {"rfq_id":"a","total":1200},{"rfq_id":"a","total":null},{"rfq_id":null,"total":5},{"rfq_id":"c","total":"7"}])");
        // Request "a" has four bids, 1500, 1200, 1200 and null: all four are counted, and the best
        // is 1200 because null takes no part. The bid whose rfq_id is null goes to no request, not
        // even "c". Request "b" has no bids, so its count is 0 and its best bid is null.
        app::rfqApplyBids(rfqs, bids);
        QCOMPARE(app::rowNumber(rfqs[0], "_bidCount"), 4.0);
        QCOMPARE(app::rowNumber(rfqs[0], "_bestBid"), 1200.0);
        QCOMPARE(app::rowNumber(rfqs[1], "_bidCount"), 0.0);
        QVERIFY(rfqs[1]["_bestBid"].is_null());
        // A total stored as text is not a number: counted, never best.
        QCOMPARE(app::rowNumber(rfqs[2], "_bidCount"), 1.0);
        QVERIFY(rfqs[2]["_bestBid"].is_null());
        // Four requests give a total of 4 with one open and one awarded. The null status and
        // "closed" count only in the total, although a null status is labelled "Open" below.
        const app::RfqCounts c = app::rfqCounts(
            rfqTestRows(R"([{"status":"open"},{"status":"awarded"},{"status":null},{"status":"closed"}])"));
        QCOMPARE(c.total, 4);
        QCOMPARE(c.open, 1);
        QCOMPARE(c.awarded, 1);
        QCOMPARE(app::rfqStatusLabel(Json(nullptr)), QStringLiteral("Open"));
        QCOMPARE(app::rfqMoney(1200), QStringLiteral("1,200"));
        QCOMPARE(app::rfqFmtDate(Json("2025-03-05")), QStringLiteral("5 Mar"));
        // Text that is not a date is shown as it stands.
        QCOMPARE(app::rfqFmtDate(Json("soon")), QStringLiteral("soon"));
        // The range runs from 1 January of the year before the given day to 1 January three years
        // after its year: 2031 gives 2030 to 2034.
        QCOMPARE(
            app::rfqNeededByRange(QDate(2031, 5, 1)), std::make_pair(QDate(2030, 1, 1), QDate(2034, 1, 1)));
    }

    void rankingAndTies()
    {
        // The input order is n, x, p, q. Sorting by total puts the two bids of 900 first, in the
        // order they came, then 1000, and the bid without a total last even though it was given
        // first.
        const Rows ranked = app::rfqRankBids(rfqTestRows(
            R"([{"id":"n","total":null},{"id":"x","total":1000},{"id":"p","total":900},{"id":"q","total":900}])"));
        QStringList order;
        for (const Json& b : ranked)
            order << app::rowText(b, "id");
        QCOMPARE(order, (QStringList { "p", "q", "x", "n" }));
        const auto lowest = app::rfqLowestTotal(ranked);
        QCOMPARE(*lowest, 900.0);
        // Both tied bids count as lowest. The mark follows the value, not the first place in the
        // ranking.
        QVERIFY(app::rfqIsLowest(ranked[0], lowest));
        QVERIFY(app::rfqIsLowest(ranked[1], lowest));
        QVERIFY(!app::rfqIsLowest(ranked[2], lowest));
        QVERIFY(!app::rfqIsLowest(ranked[3], lowest));
        // With no numeric total there is no lowest value at all, rather than a lowest of 0.
        QVERIFY(!app::rfqLowestTotal(rfqTestRows(R"([{"total":null}])")));
    }

    void supplierNames_data()
    {
        QTest::addColumn<QString>("bid");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("name");
        QTest::newRow("arabic first")
            << R"({"suppliers":{"name_en":"Blue","name_ar":"بلو"}})" << true << "بلو";
        // A missing Arabic name falls back to the English one.
        QTest::newRow("arabic missing") << R"({"suppliers":{"name_en":"Blue"}})" << true << "Blue";
        // A chosen name that is present but empty is not replaced by the other language; it reads
        // as an unknown supplier.
        QTest::newRow("chosen empty")
            << R"({"suppliers":{"name_en":"","name_ar":"بلو"}})" << false << "Unknown supplier";
        QTest::newRow("no supplier") << R"({"suppliers":null})" << false << "Unknown supplier";
    }
    void supplierNames()
    {
        QFETCH(QString, bid);
        QFETCH(bool, arabic);
        QFETCH(QString, name);
        QCOMPARE(app::rfqBidSupplierName(Json::parse(bid.toStdString()), arabic), name);
    }

    // The keys column lists the fields of the built row in the order they were added, so both a
    // stray key and a changed order fail the comparison. It is empty for refused input.
    void bidForm_data()
    {
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("keys");
        QTest::newRow("fine") << "s1"
                              << " 950.5 "
                              << " 3 "
                              << " fresh "
                              << ""
                              << "rfq_id,supplier_id,total,lead_time_days,notes";
        // An empty lead time and blank notes leave their keys out of the row instead of storing
        // null or "".
        QTest::newRow("no optional keys") << "s1"
                                          << "950"
                                          << ""
                                          << "   "
                                          << ""
                                          << "rfq_id,supplier_id,total";
        QTest::newRow("zero") << "s1"
                              << "0"
                              << ""
                              << ""
                              << "Select a supplier and enter a valid total"
                              << "";
        QTest::newRow("negative") << "s1"
                                  << "-5"
                                  << ""
                                  << ""
                                  << "Select a supplier and enter a valid total"
                                  << "";
        QTest::newRow("grouped") << "s1"
                                 << "1,200"
                                 << ""
                                 << ""
                                 << "Select a supplier and enter a valid total"
                                 << "";
        QTest::newRow("no supplier") << ""
                                     << "950"
                                     << ""
                                     << ""
                                     << "Select a supplier and enter a valid total"
                                     << "";
        // The total is valid here, so the refusal is about the lead time, which must be whole
        // days.
        QTest::newRow("half a day") << "s1"
                                    << "950"
                                    << "2.5"
                                    << ""
                                    << "Enter the lead time in whole days"
                                    << "";
    }
    void bidForm()
    {
        QFETCH(QString, supplier);
        QFETCH(QString, total);
        QFETCH(QString, lead);
        QFETCH(QString, notes);
        QFETCH(QString, message);
        QFETCH(QString, keys);
        const app::RfqBidCheck c = app::rfqBidRow(QStringLiteral("r1"), { supplier, total, lead, notes });
        QCOMPARE(c.message, message);
        // A row exists exactly when there is no message, so a caller may test either one.
        QCOMPARE(c.row.has_value(), message.isEmpty());
        if (c.row) {
            QStringList got;
            for (auto it = c.row->begin(); it != c.row->end(); ++it)
                got << QString::fromStdString(it.key());
            QCOMPARE(got.join(QLatin1Char(',')), keys);
        }
    }

    void tiedLowestBidsAndOneAward()
    {
        RfqScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        const int index = rfqTestIndex(s, QStringLiteral("Weekly produce — Zamalek kitchen"));
        QVERIFY(index >= 0);
        const QString rfqId = app::rowText(s.rfqs()[std::size_t(index)], "id");
        // The seeded bids are 900, 900 and 1000, so the best bid is 900 and the sheet must tag two
        // bids as lowest.
        QCOMPARE(app::rowNumber(s.rfqs()[std::size_t(index)], "_bestBid"), 900.0);
        RfqBidsSheet* sheet = s._openBids(index);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loading() && sheet->bids().size() == 3, 5000);
        QCOMPARE(sheet->findChildren<QWidget*>(QStringLiteral("lowestTag")).size(), 2);

        // Award the dearer bid, then at once one of the tied lowest: the request never ends
        // with two awarded bids, and the last award wins.
        const Json dearer = sheet->bids()[2];
        // Bids come ranked by total, so index 2 is the 1000 one. It is held as a copy, which stays
        // valid when the sheet replaces its bids after an award.
        QCOMPARE(app::rowNumber(dearer, "total"), 1000.0);
        QSignalSpy done(sheet, &RfqBidsSheet::awardFinished);
        // Both awards are requested before either is waited for, so the second does not depend on
        // the test having seen the first one finish.
        auto first = sheet->_award(dearer);
        auto second = sheet->_award(sheet->bids()[0]);
        testsupport::waitTask(std::move(first));
        testsupport::waitTask(std::move(second));
        // Each award reports its own end, so two signals are due even though only one award
        // remains.
        QTRY_COMPARE(done.count(), 2);
        QCOMPARE(rfqTestAwardedCount(rfqId), 1);
        QTRY_VERIFY(!sheet->loading());
        QVERIFY(app::rowFlag(sheet->bids()[0], "awarded"));
        // Moves the award back to the dearer bid. The awarded tag follows it, while the two lowest
        // tags stay, since they depend on totals and not on the award.
        testsupport::waitTask(sheet->_award(dearer));
        QCOMPARE(sheet->findChildren<QWidget*>(QStringLiteral("awardedTag")).size(), 1);
        QCOMPARE(sheet->findChildren<QWidget*>(QStringLiteral("lowestTag")).size(), 2);
        // The button is found by the bid's id after the award, and the button of the bid that
        // already holds the award must be disabled.
        auto* awardedButton
            = sheet->findChild<QPushButton*>(QStringLiteral("award_") + app::rowText(dearer, "id"));
        QVERIFY(awardedButton && !awardedButton->isEnabled());
        QCOMPARE(app::rowText(sheet->rfq(), "status"), QStringLiteral("awarded"));

        // Awarding another bid moves the mark.
        testsupport::waitTask(sheet->_award(sheet->bids()[0]));
        QCOMPARE(rfqTestAwardedCount(rfqId), 1);
        QCOMPARE(app::rowText(sheet->bids()[0], "awarded"), QStringLiteral("true"));
        // The list behind the sheet reloads too. The request's position is looked up again below
        // because the old index belonged to the earlier list.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        QCOMPARE(
            app::rowText(
                s.rfqs()[std::size_t(rfqTestIndex(s, QStringLiteral("Weekly produce — Zamalek kitchen")))],
                "status"),
            QStringLiteral("awarded"));
    }

    // Two buyers on one open request: the second award, made from a sheet that still
    // shows the request open, writes nothing and says the request was already decided.
    void aRequestAwardedMeanwhileIsAlreadyDecided()
    {
        RfqScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        const int index = rfqTestIndex(s, QStringLiteral("Weekly produce — Zamalek kitchen"));
        QVERIFY(index >= 0);
        const QString rfqId = app::rowText(s.rfqs()[std::size_t(index)], "id");
        RfqBidsSheet* sheet = s._openBids(index);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loading() && sheet->bids().size() == 3, 5000);
        // The rest depends on the sheet still holding the state from before the other award; if it
        // already said awarded, the next award would be a permitted move.
        QVERIFY(app::rowText(sheet->rfq(), "status") != QLatin1String("awarded"));
        // Elsewhere, meanwhile: the dearest bid is awarded.
        const QString other = app::rowText(sheet->bids()[2], "id");
        // Writes straight into the store, so the sheet hears nothing of it. The flag is set on one
        // bid and cleared on its siblings, which keeps a single award per request.
        for (Json& b : app::DemoStore::tables().ensure("rfq_bids"))
            if (app::rowText(b, "rfq_id") == rfqId)
                b["awarded"] = app::rowText(b, "id") == other;
        for (Json& r : app::DemoStore::tables().ensure("rfqs"))
            if (app::rowText(r, "id") == rfqId)
                r["status"] = "awarded";
        QSignalSpy done(sheet, &RfqBidsSheet::awardFinished);
        testsupport::waitTask(sheet->_award(sheet->bids()[0]));
        QCOMPARE(done.count(), 1);
        // The signal's first argument tells whether the award was written: false here, true for
        // the retry at the end.
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(rfqTestAwardedCount(rfqId), 1);
        // A count of one would also hold if the award had moved to another bid, so each bid of the
        // request is checked against the one awarded elsewhere.
        for (const Json& b : app::DemoStore::tables().rows("rfq_bids"))
            if (app::rowText(b, "rfq_id") == rfqId)
                QCOMPARE(app::rowFlag(b, "awarded"), app::rowText(b, "id") == other);
        auto* snack = platform::ui::SnackBar::current(sheet);
        QVERIFY(snack);
        QCOMPARE(snack->text(), QStringLiteral("This request was already decided; the bids are refreshed"));
        // The sheet now knows the request as awarded: awarding again from it moves the mark.
        QCOMPARE(app::rowText(sheet->rfq(), "status"), QStringLiteral("awarded"));
        // The same call now succeeds. What has changed is the status the sheet holds, so choosing
        // another bid counts as a deliberate change of an award it knows about.
        testsupport::waitTask(sheet->_award(sheet->bids()[0]));
        QCOMPARE(done.count(), 2);
        QCOMPARE(done.at(1).at(0).toBool(), true);
        QCOMPARE(rfqTestAwardedCount(rfqId), 1);
    }

    // The bid form refuses the total and the lead time under their own fields, with no
    // snack bar over the button: nothing is written and the form keeps what was typed.
    void bidFormRefusesUnderTheField_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("underTotal");
        QTest::addColumn<QString>("underLead");
        // The lead time is empty, which is allowed, so only the total shows an error.
        QTest::newRow("grouped total") << "1,480"
                                       << ""
                                       << "Use a point for decimals and no thousands separators"
                                       << "";
        QTest::newRow("zero total") << "0"
                                    << "2"
                                    << "Enter a valid amount"
                                    << "";
        QTest::newRow("half a day") << "480"
                                    << "2.5"
                                    << ""
                                    << "Whole numbers only";
        // 4000 is a whole number, so it passes the check that stops 2.5 and is refused for its
        // size, nearly eleven years, with a different message.
        QTest::newRow("ten years and more") << "480"
                                            << "4000"
                                            << ""
                                            << "Enter the lead time in whole days";
    }
    void bidFormRefusesUnderTheField()
    {
        QFETCH(QString, total);
        QFETCH(QString, lead);
        QFETCH(QString, underTotal);
        QFETCH(QString, underLead);
        RfqScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        RfqBidsSheet* sheet = s._openBids(rfqTestIndex(s, QStringLiteral("Cleaning supplies")));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loading() && !sheet->suppliers().empty(), 5000);
        // Counted before the form opens, so the last check shows that the click added no bid.
        const std::size_t before = app::DemoStore::tables().rows("rfq_bids").size();
        QPointer<platform::ui::BottomSheet> form(sheet->_addBid());
        QVERIFY(form);
        const auto fields = form->findChildren<app::NumberField*>();
        // The fields are told apart by their order among the form's children: total first, lead
        // time second. Swapping them in the form would put the input in the wrong field.
        QCOMPARE(fields.size(), 2);
        fields[0]->setText(total);
        fields[1]->setText(lead);
        auto* save = form->findChild<QPushButton*>(QStringLiteral("saveBid"));
        QVERIFY(save);
        save->click();
        // The errors are read straight after the click without waiting, so the refusal has to be
        // shown while the click is being handled.
        QCOMPARE(fields[0]->error(), underTotal);
        QCOMPARE(fields[1]->error(), underLead);
        QCOMPARE(fields[0]->text(), total);
        QVERIFY(!platform::ui::SnackBar::current(form));
        QCOMPARE(app::DemoStore::tables().rows("rfq_bids").size(), before);
    }

    void addingABidAndCreatingARequest()
    {
        RfqScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        const int index = rfqTestIndex(s, QStringLiteral("Cleaning supplies"));
        RfqBidsSheet* sheet = s._openBids(index);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loading() && !sheet->suppliers().empty(), 5000);
        // The request starts with no bids, which is why exactly one is expected after the save.
        QVERIFY(sheet->findChild<QWidget*>(QStringLiteral("noBids")));
        const std::size_t before = app::DemoStore::tables().rows("rfq_bids").size();
        QPointer<platform::ui::BottomSheet> form(sheet->_addBid());
        // Calls the save directly with no supplier. It must return false and write nothing, and
        // the same form is then used for the valid bid.
        const bool refused
            = testsupport::waitTask(sheet->_saveBid({ QString(), QStringLiteral("500"), {}, {} }, form));
        QVERIFY(!refused);
        QCOMPARE(app::DemoStore::tables().rows("rfq_bids").size(), before);
        const QString supplier = app::rowText(sheet->suppliers()[0], "id");
        QVERIFY(testsupport::waitTask(
            sheet->_saveBid({ supplier, QStringLiteral("480"), QStringLiteral("2"), {} }, form)));
        QCOMPARE(app::DemoStore::tables().rows("rfq_bids").size(), before + 1);
        // The sheet has its new bid as soon as the save task ends, so no further wait is needed
        // here.
        QCOMPARE(sheet->bids().size(), std::size_t(1));
        // The form goes away through the event loop, so this waits until the QPointer turns null
        // instead of checking once.
        QTRY_VERIFY(!form);

        const std::size_t rfqs = app::DemoStore::tables().rows("rfqs").size();
        QPointer<platform::ui::BottomSheet> create(s._openCreateSheet());
        // A title of spaces is refused. The needed-by date is left unset, which the call accepts
        // as an argument.
        QVERIFY(!testsupport::waitTask(s._create(QStringLiteral("   "), std::nullopt, create)));
        QCOMPARE(app::DemoStore::tables().rows("rfqs").size(), rfqs);
        // The title is trimmed before it is stored: the search below looks for "Ice" without the
        // spaces.
        QVERIFY(testsupport::waitTask(s._create(QStringLiteral(" Ice "), QDate(2026, 7, 1), create)));
        QCOMPARE(app::DemoStore::tables().rows("rfqs").size(), rfqs + 1);
        const Json* stored = nullptr;
        for (const Json& r : app::DemoStore::tables().rows("rfqs"))
            if (app::rowText(r, "title") == QLatin1String("Ice"))
                stored = &r;
        QVERIFY(stored);
        const Json& row = *stored;
        QCOMPARE(app::rowText(row, "status"), QStringLiteral("open"));
        QCOMPARE(app::rowText(row, "needed_by"), QStringLiteral("2026-07-01"));
        // The screen reloads after the create, and only then can the new request be found in its
        // list.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        QVERIFY(rfqTestIndex(s, QStringLiteral("Ice")) >= 0);
    }
};

QUILLORA_TEST(TestRfq)
#include "test_rfq.moc"
