/*
 * Checks the functions behind the maintenance orders with plain values and no screen: status
 * labels and groups, buttons, technician pools, message texts, parts and technician records. Input
 * rows are written as JSON in each test, passed straight in, and results are compared exactly, so
 * the order inside a list counts as much as its content. A method ending in _data fills a table,
 * and Qt runs the method of the same name once per row of it. The only shared state touched is the
 * language in AppState, which the last test switches to Arabic and puts back to English.
 */
#include "app/app_state.h"
#include "app/domain/operations/maintenance_orders_model.h"
#include "app/screens/operations/maintenance_screen.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "tests/support/test_registry.h"

#include <QTest>
#include <QUrlQuery>

using app::Json;
using app::Rows;

namespace {

// The tests pass an array of objects and then pick rows by index, so the order written in the
// literal is the order they rely on.
Rows mtTestRows(const char* json)
{
    return app::rowsOf(Json::parse(json));
}

} // namespace

class TestMaintenanceOrdersModel : public QObject {
    Q_OBJECT
private slots:
    void statusLabelsAndColours_data()
    {
        // QFETCH looks columns up by these names and types at run time, so a renamed column breaks
        // the test below without a compile error.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("colour");
        // Colours travel as name() strings of the form #rrggbb, which a failure prints readably.
        // That form has no alpha, so two colours differing only in transparency would compare
        // equal.
        QTest::newRow("open") << "open"
                              << "New"
                              << app::colmera::danger.name();
        QTest::newRow("picked_up") << "picked_up"
                                   << "In Progress"
                                   << app::colmera::warning.name();
        QTest::newRow("parts_pending") << "parts_pending"
                                       << "Awaiting Approval"
                                       << app::colmera::secondaryText.name();
        QTest::newRow("parts_approved") << "parts_approved"
                                        << "Approved"
                                        << app::colmera::scheme().green.name();
        QTest::newRow("purchased") << "purchased"
                                   << "Purchased"
                                   << app::colmera::info.name();
        // Repaired and closed share one colour, so only the label tells them apart.
        QTest::newRow("repaired") << "repaired"
                                  << "Repaired"
                                  << app::colmera::success.name();
        QTest::newRow("closed") << "closed"
                                << "Closed"
                                << app::colmera::success.name();
        QTest::newRow("rejected") << "rejected"
                                  << "Rejected"
                                  << app::colmera::mutedText.name();
        // A status outside the known set is returned as its own label in the muted colour, so the
        // user still sees something for it.
        QTest::newRow("unknown shows itself") << "on_hold"
                                              << "on_hold"
                                              << app::colmera::mutedText.name();
        // The same fallback applied to an empty status gives an empty label, not a placeholder.
        QTest::newRow("empty") << ""
                               << ""
                               << app::colmera::mutedText.name();
    }
    void statusLabelsAndColours()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QString, colour);
        QCOMPARE(app::mtStatusLabel(status), label);
        QCOMPARE(app::mtStatusColor(status).name(), colour);
    }

    void prioritiesAndGroups()
    {
        QCOMPARE(app::mtPriorityLabel(QStringLiteral("normal")), QStringLiteral("Normal"));
        QCOMPARE(app::mtPriorityLabel(QStringLiteral("high")), QStringLiteral("Urgent"));
        QCOMPARE(app::mtPriorityLabel(QStringLiteral("critical")), QStringLiteral("Critical"));
        // An unlisted priority gives an empty label, whereas an unlisted status gives itself back.
        // A caller that needs some text must fall back to the code on its own, as the SMS text in
        // dispatchTexts does.
        QCOMPARE(app::mtPriorityLabel(QStringLiteral("medium")), QString());
        const Rows requests = mtTestRows(R"([{"id":"1","status":"closed"},{"id":"2","status":"open"},
            {"id":"3","status":"rejected"},{"id":"4","status":"repaired"},{"id":"5","status":"purchased"}])");
        // With "rejected" in neither group, the other four requests split two and two between done
        // and open.
        const Rows done = app::mtByStatus(requests, app::mtDoneStatuses());
        QCOMPARE(int(done.size()), 2);
        QCOMPARE(app::rowText(done[0], "id"), QStringLiteral("1")); // load order kept
        // "rejected" belongs to neither group.
        QCOMPARE(int(app::mtByStatus(requests, app::mtOpenStatuses()).size()), 2);
    }

    void buttonsPerStatus_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("inPool");
        QTest::addColumn<QStringList>("labels");
        // A null technician id counts as unclaimed. Only an open, unclaimed request in the user's
        // pool swaps "Pick Up" for "Assign to me".
        QTest::newRow("open in my pool") << R"({"status":"open","assigned_technician_id":null})" << true
                                         << QStringList { "Assign to me", "Forward" };
        QTest::newRow("open not in pool")
            << R"({"status":"open"})" << false << QStringList { "Pick Up", "Forward" };
        // Once a technician id is set, being in the pool no longer changes the buttons.
        QTest::newRow("open claimed, even in pool") << R"({"status":"open","assigned_technician_id":"t1"})"
                                                    << true << QStringList { "Pick Up", "Forward" };
        QTest::newRow("picked_up") << R"({"status":"picked_up"})" << false
                                   << QStringList { "Repaired", "Request Parts", "Forward" };
        QTest::newRow("parts_pending")
            << R"({"status":"parts_pending"})" << false << QStringList { "Approve", "Reject" };
        // Approved parts lead only to the purchase, so a request reaches "Repaired" from here by
        // way of "purchased".
        QTest::newRow("parts_approved: no Repaired")
            << R"({"status":"parts_approved"})" << false << QStringList { "Log Purchase" };
        QTest::newRow("purchased") << R"({"status":"purchased"})" << false << QStringList { "Repaired" };
        QTest::newRow("repaired") << R"({"status":"repaired"})" << false << QStringList {};
    }
    void buttonsPerStatus()
    {
        QFETCH(QString, request);
        QFETCH(bool, inPool);
        QFETCH(QStringList, labels);
        QStringList got;
        // The labels are gathered in the order returned, so swapping two buttons fails the
        // comparison too.
        for (const app::MtButton& b : app::mtOpenButtons(Json::parse(request.toStdString()), inPool))
            got << b.label;
        QCOMPARE(got, labels);
    }

    void poolsAndTechnicians()
    {
        // Each row carries its own case: "b" is inactive with a lower-case trade, "c" is outside
        // and has no login, "d" lacks the outsource flag, and "e" has two trades and is explicitly
        // active.
        const Rows techs = mtTestRows(R"([
            {"id":"a","name":"Adel","user_id":"u1","trades":["Plumbing"],"is_outsource":false},
            {"id":"b","name":"Bassem","user_id":"u1","trades":["plumbing"],"is_outsource":false,"is_active":false},
            {"id":"c","name":"Cool Co","user_id":null,"trades":["Plumbing"],"is_outsource":true},
            {"id":"d","name":"Dina","trades":["Plumbing"]},
            {"id":"e","name":"Emad","trades":["Plumbing","AC"],"is_outsource":false,"is_active":true}])");
        // A login linked to two rows gives both, in list order; no login gives none.
        QCOMPARE(app::mtMyTechIds(techs, QStringLiteral("u1")), (QStringList { "a", "b" }));
        // An empty login must not match rows whose user_id is null or absent, here "c", "d" and
        // "e". Otherwise a user who is not signed in would be taken for those technicians.
        QVERIFY(app::mtMyTechIds(techs, QString()).isEmpty());
        // Exact trade names; inactive left out; a missing outsource flag matches neither.
        QStringList inHouse;
        // "a" has no is_active field and is still listed, so a missing flag reads as active.
        for (const Json& t : app::mtTechsForTrade(techs, QStringLiteral("Plumbing"), false))
            inHouse << app::rowText(t, "id");
        QCOMPARE(inHouse, (QStringList { "a", "e" }));
        // Only "c" is marked as outside, so the same trade asked for with true gives one row.
        QCOMPARE(int(app::mtTechsForTrade(techs, QStringLiteral("Plumbing"), true).size()), 1);

        // Being in the pool takes both one of the user's technician ids and a dispatch that is
        // still live. r1 meets both, r2 was forwarded away, and r3 belongs to "z".
        const Rows dispatch = mtTestRows(R"([
            {"request_id":"r1","technician_id":"a","status":"notified"},
            {"request_id":"r2","technician_id":"a","status":"forwarded_away"},
            {"request_id":"r3","technician_id":"z","status":"notified"}])");
        const QStringList mine { "a", "b" };
        QVERIFY(app::mtInMyPool(dispatch, mine, QStringLiteral("r1")));
        QVERIFY(!app::mtInMyPool(dispatch, mine, QStringLiteral("r2")));
        QVERIFY(!app::mtInMyPool(dispatch, mine, QStringLiteral("r3")));
        // An empty id list is what mtMyTechIds gives a user with no technician row, and it puts
        // them in no pool.
        QVERIFY(!app::mtInMyPool(dispatch, {}, QStringLiteral("r1")));
    }

    void dispatchLines()
    {
        const Rows techs = mtTestRows(R"([{"id":"a","name":"Adel"},{"id":"b","name":"Bassem"}])");
        // In r1 the claimed row stands between two notified ones, so the result cannot come from
        // simply taking the first or last row.
        const Rows dispatch = mtTestRows(R"([
            {"request_id":"r1","technician_id":"b","status":"notified"},
            {"request_id":"r1","technician_id":"a","status":"claimed","eta_date":"2026-01-02"},
            {"request_id":"r1","technician_id":"x","status":"notified"},
            {"request_id":"r2","technician_id":"a","status":"notified"},
            {"request_id":"r2","technician_id":"b","status":"notified"},
            {"request_id":"r3","technician_id":"a","status":"forwarded_away"},
            {"request_id":"r4","technician_id":"gone","status":"claimed"}])");
        QCOMPARE(app::mtDispatchLine(dispatch, techs, QStringLiteral("r1")),
            QStringLiteral("Assigned: Adel · ETA 2026-01-02"));
        // With no claim on r2, the line counts its notified rows, two here, and names nobody.
        QCOMPARE(app::mtDispatchLine(dispatch, techs, QStringLiteral("r2")),
            QStringLiteral("2 technician(s) notified — awaiting claim"));
        // A forwarded dispatch is neither a claim nor a waiting notification, so r3 gives an empty
        // line, just like a request with no dispatch at all.
        QCOMPARE(app::mtDispatchLine(dispatch, techs, QStringLiteral("r3")), QString());
        // A claim by a technician who is not in the list still reads as assigned, with "-" for the
        // name. Without an eta_date the ETA part is left out.
        QCOMPARE(app::mtDispatchLine(dispatch, techs, QStringLiteral("r4")), QStringLiteral("Assigned: -"));
        QCOMPARE(app::mtDispatchLine(dispatch, techs, QStringLiteral("none")), QString());
    }

    void dispatchTexts()
    {
        QCOMPARE(
            app::mtInHouseSms(QStringLiteral("critical"), QStringLiteral("AC"), QStringLiteral("Marina")),
            QStringLiteral(
                "New Critical AC maintenance request at Marina. Open Quillora - Maintenance to claim it."));
        // A priority without a label is written as it stands.
        QCOMPARE(app::mtInHouseSms(QStringLiteral("medium"), QStringLiteral("AC"), QStringLiteral("-")),
            QStringLiteral(
                "New medium AC maintenance request at -. Open Quillora - Maintenance to claim it."));
        QCOMPARE(app::mtAlertMessage(QStringLiteral("Plumbing"), QStringLiteral("-")),
            QStringLiteral("New Plumbing request at -"));
        // The token is a query value: whatever it holds cannot add a parameter or a path.
        const QString token = QStringLiteral("ab&admin=1 #x/y+z");
        // The base address ends in a slash and the path is joined with a single one, which the
        // prefix check below fixes.
        const QString link = app::mtExternalLink(QStringLiteral("https://x.example.co/"), token);
        QVERIFY(link.startsWith(QStringLiteral("https://x.example.co/functions/v1/mt-external?token=")));
        const QUrl url(link);
        const QUrlQuery query(url);
        // With this token an unescaped "&" would give a second item, and an unescaped "#" would
        // cut the value short and move the rest into the fragment. One item that decodes to the
        // full token rules out both.
        QCOMPARE(query.queryItems().size(), 1);
        QCOMPARE(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), token);
        QVERIFY(url.fragment().isEmpty());
        QCOMPARE(app::mtOutsideSms(QStringLiteral("AC"), QStringLiteral("Marina"), QStringLiteral("L")),
            QStringLiteral("AC job at Marina. View & confirm: L"));
    }

    void tradesOrderAndSort()
    {
        const Rows trades = mtTestRows(
            R"([{"name":"AC","sort":10},{"name":null,"sort":20},{"name":"Plumbing","sort":30}])");
        // The trade with a null name is skipped and the others keep their order.
        QCOMPARE(app::mtTradeNames(trades), (QStringList { "AC", "Plumbing" }));
        // The argument is the number of trades already listed, and the result is one more than it
        // times ten: 0 gives 10 and 3 gives 40.
        QCOMPARE(app::mtNextTradeSort(0), 10);
        QCOMPARE(app::mtNextTradeSort(3), 40);
        const Json tech = Json::parse(R"({"phones":["010", "  ", 5, "011 "],"trades":["AC", 7]})");
        // Blank entries are dropped and the number 5 is read as text, but "011 " keeps its
        // trailing space: stored phones are not trimmed on reading.
        QCOMPARE(app::mtPhonesOf(tech), (QStringList { "010", "5", "011 " }));
        QCOMPARE(app::mtTradesOf(tech), (QStringList { "AC", "7" }));
        QVERIFY(app::mtPhonesOf(Json::object()).isEmpty());
    }

    void partsAmountsAndLines()
    {
        // A null total falls back to unit cost times quantity, 12.5 x 2 = 25, and the cost may be
        // text.
        QCOMPARE(app::mtPartAmount(Json::parse(R"({"total_cost":null,"unit_cost":"12.5","qty":2})")), 25.0);
        // A stored total wins over the product, so this gives 40 and not 25.
        QCOMPARE(app::mtPartAmount(Json::parse(R"({"total_cost":40,"unit_cost":12.5,"qty":2})")), 40.0);
        QCOMPARE(app::mtPartAmount(Json::parse(R"({"unit_cost":"abc","qty":2})")), 0.0);

        // Each line is name, quantity and unit cost as typed. The second has a blank name and is
        // skipped despite its quantity, so three lines give two rows.
        const app::MtPartRows ok = app::mtPartRows(QStringLiteral("r"),
            { { QStringLiteral("  Seal "), QString(), QString() },
                { QStringLiteral(" "), QStringLiteral("3"), QString() },
                { QStringLiteral("Tap"), QStringLiteral("2"), QStringLiteral("150.50") } });
        QCOMPARE(int(ok.rows.size()), 2);
        QCOMPARE(app::rowText(ok.rows[0], "part_name"), QStringLiteral("Seal"));
        // An empty quantity means 1 and an empty cost means 0. Only text that was typed and cannot
        // be used is refused.
        QCOMPARE(app::rowNumber(ok.rows[0], "qty"), 1.0);
        QCOMPARE(app::rowNumber(ok.rows[0], "unit_cost"), 0.0);
        QCOMPARE(app::rowNumber(ok.rows[1], "unit_cost"), 150.5);
        QCOMPARE(app::rowText(ok.rows[1], "status"), QStringLiteral("pending"));
        QVERIFY(!ok.rows[0].contains("tenant_id"));
        // A typed amount that is not a plain number is refused, not stored as 1 or 0.
        for (const char* bad : { "1,250", "abc", "0", "-2" }) {
            // One bad entry leaves no rows at all, and refused holds the text as typed so that it
            // can be shown back.
            const app::MtPartRows r = app::mtPartRows(
                QStringLiteral("r"), { { QStringLiteral("Tap"), QString::fromLatin1(bad), QString() } });
            QVERIFY2(r.rows.empty() && r.refused == QLatin1String(bad), bad);
        }
        // The cost goes through the same check: "12,5" is refused even though the empty quantity
        // beside it is accepted.
        QCOMPARE(app::mtPartRows(
                     QStringLiteral("r"), { { QStringLiteral("Tap"), QString(), QStringLiteral("12,5") } })
                     .refused,
            QStringLiteral("12,5"));
    }

    void technicianRecordAndPrintLine()
    {
        app::MtTechForm f;
        f.name = QStringLiteral("  Adel ");
        f.phones = { QStringLiteral(" 010 "), QStringLiteral("  "), QString() };
        // mtTechRecord sees only the form and not the list of trades, so a trade that is no longer
        // listed is kept.
        f.trades = { QStringLiteral("AC"), QStringLiteral("Removed Trade") };
        f.outsource = true;
        f.userId = QStringLiteral("u1");
        const Json r = app::mtTechRecord(f);
        QCOMPARE(app::rowText(r, "name"), QStringLiteral("Adel"));
        // Phones are trimmed and blanks dropped when the record is built, so "010" is stored
        // without its spaces.
        QCOMPARE(r["phones"], Json::array({ "010" }));
        QCOMPARE(r["trades"], Json::array({ "AC", "Removed Trade" }));
        QVERIFY(r["user_id"].is_null()); // an outside technician has no login
        f.outsource = false;
        QCOMPARE(app::rowText(app::mtTechRecord(f), "user_id"), QStringLiteral("u1"));

        QCOMPARE(app::mtPrintChoiceLine(Json::parse(R"({"id":"x","status":"open","description":"Leak"})")),
            QStringLiteral("[open] Leak"));
        // A missing status leaves empty brackets, and the Arabic description stands in when there
        // is no English one. With neither, the id is shown, as the next check proves.
        QCOMPARE(app::mtPrintChoiceLine(Json::parse(R"({"id":"x","description_ar":"تسريب"})")),
            QStringLiteral("[] تسريب"));
        QCOMPARE(
            app::mtPrintChoiceLine(Json::parse(R"({"id":"x","status":"open"})")), QStringLiteral("[open] x"));
        // A status code of several words reads as its label in English too.
        QCOMPARE(app::mtPrintChoiceLine(Json::parse(R"({"id":"x","status":"picked_up","description":"Leak"})")),
            QStringLiteral("[") + app::mtStatusLabel(QStringLiteral("picked_up")) + QStringLiteral("] Leak"));
        QVERIFY(!app::mtStatusLabel(QStringLiteral("picked_up")).contains(QLatin1Char('_')));

        // In Arabic the status reads as its label and the Arabic description comes first.
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        // The text is kept and compared only after the language is back to English. A failing
        // QCOMPARE returns at once, so comparing earlier could leave Arabic set for the tests that
        // follow.
        const QString arabic = app::mtPrintChoiceLine(
            Json::parse(R"({"id":"x","status":"picked_up","description":"Leak","description_ar":"تسريب"})"));
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QCOMPARE(arabic, QString::fromUtf8("[قيد التنفيذ] تسريب"));
    }
};

// The .moc include that follows is required because a class with Q_OBJECT is defined in this .cpp.
QUILLORA_TEST(TestMaintenanceOrdersModel)
#include "test_maintenance_orders_model.moc"
