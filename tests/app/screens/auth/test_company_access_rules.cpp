/*
 * Checks the rules behind joining a company as plain functions, with no screen and no network.
 * They cover the order and preselection of branches, the form check, the messages for reason
 * codes, the request body, the way back between steps and the choice of logo address. Inputs are
 * small JSON texts or strings, and optional results are mostly flattened to an empty string so
 * that they compare easily.
 */
#include "app/screens/auth/company_access_rules.h"
#include "app/utils/values.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;

class TestCompanyAccessRules : public QObject {
    Q_OBJECT
private slots:
    // Suggested branches come first, ordinary ones follow by name, and the back office goes last
    // even though "A" would lead the alphabet. "C" precedes "c" although the input has them the
    // other way round, and the entry that is not an object is dropped. With a single suggested
    // branch, its numeric id 2 is preset as the text "2".
    void branchOrderAndPreset()
    {
        const Json branches = Json::parse(R"([
            {"id": 1, "name": "A", "back_office": true},
            {"id": 2, "name": "B", "suggested": true},
            {"id": 3, "name": "c"},
            "not a record",
            {"id": 4, "name": "C"}
        ])");
        const app::Rows sorted = app::sortJoinBranches(branches);
        QStringList labels;
        for (const Json& b : sorted)
            labels << app::joinBranchLabel(b, QStringLiteral("office"));
        QCOMPARE(labels, QStringList({"B", "C", "c", "A · office"}));
        QCOMPARE(app::presetJoinBranch(sorted).value_or(QString()), QStringLiteral("2"));
    }

    // The suggested flag outranks back_office: the office stays in the leading group, ahead of "Y"
    // by name, while the unflagged "Z" ends up last. A null answer gives an empty list.
    void suggestedOfficeCountsAsSuggested()
    {
        const Json branches = Json::parse(R"([
            {"id": "x", "name": "Z"},
            {"id": "o", "name": "Office", "back_office": true, "suggested": true},
            {"id": "y", "name": "Y", "suggested": true}
        ])");
        const app::Rows sorted = app::sortJoinBranches(branches);
        QCOMPARE(app::rowText(sorted[0], "id"), QStringLiteral("o"));
        QCOMPARE(app::rowText(sorted[1], "id"), QStringLiteral("y"));
        QCOMPARE(app::rowText(sorted[2], "id"), QStringLiteral("x"));
        QVERIFY(!app::presetJoinBranch(sorted)); // two suggested: nothing preset
        QVERIFY(app::sortJoinBranches(Json()).empty());
    }

    // The checks run in the order name, email, phone, branch, position, and the first failure is
    // the one reported. The first row breaks all five and still answers invalid_name; each later
    // failing row has valid fields before the one it targets.
    void formCheckOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("reason");
        QTest::newRow("short name first") << " Al " << "bad" << "1" << "" << "" << "invalid_name";
        QTest::newRow("email") << "Ali Hassan" << "ali@x" << "+20 (10) 1234-5678" << "b1" << "HR" << "invalid_email";
        // The last part of the domain needs more than one letter: ".c" is refused here, while
        // ".eg" passes in the "ok" row.
        QTest::newRow("one-letter ending") << "Ali Hassan" << "ali@x.c" << "01012345678"
                                                                          << "b1" << "HR" << "invalid_email";
        // Digits are what count: this number has nine and fails, while "+20 (10) 1234-5678" has
        // twelve and passes with its signs and blanks.
        QTest::newRow("nine digits") << "Ali Hassan" << "ali@x.com" << "010 123 456" << "b1" << "HR" << "invalid_phone";
        QTest::newRow("no branch") << "Ali Hassan" << "ali@x.com" << "+20 (10) 1234-5678" << "" << "HR"
                                   << "invalid_branch";
        QTest::newRow("no position") << "Ali Hassan" << "ali@x.com" << "+20 (10) 1234-5678" << "b1" << ""
                                     << "invalid_position";
        QTest::newRow("ok") << "Ali Hassan" << " ali.h+1@my-co.com.eg " << "+20 (10) 1234-5678" << "b1" << "HR" << "";
    }
    void formCheckOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, phone);
        QFETCH(QString, branch);
        QFETCH(QString, position);
        QFETCH(QString, reason);
        // Branch and position are optional arguments, so an empty column stands for nothing
        // chosen.
        auto opt = [](const QString& s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
        QCOMPARE(app::joinFormReason(name, email, phone, opt(branch), opt(position)).value_or(QString()), reason);
    }

    void reasonMessages()
    {
        QCOMPARE(app::accessReasonMessage("network"), QStringLiteral("No connection. Check your internet and try again."));
        QCOMPARE(app::accessReasonMessage("invalid_name"), QStringLiteral("Enter your full name."));
        QCOMPARE(app::accessReasonMessage(""), QStringLiteral("Something went wrong. Please try again."));
        // An unknown code gets the same general message as an empty one, so a raw code is not
        // shown to the user.
        QCOMPARE(app::accessReasonMessage("weird"), QStringLiteral("Something went wrong. Please try again."));
        // Only a real boolean true counts as accepted; the string "true" and an absent answer do
        // not.
        QVERIFY(!app::accessAccepted(Json::parse(R"({"ok":"true"})")));
        QVERIFY(!app::accessAccepted(std::nullopt));
        QVERIFY(app::accessAccepted(Json::parse(R"({"ok":true})")));
    }

    // Comparing the dumped text makes the key order part of the check. Blanks are cut at the ends
    // only, so "+20 10" keeps its inner one. An empty employee code and a null alias stay in the
    // body instead of being left out.
    void submitBodyKeepsKeyOrderAndTrims()
    {
        const Json body = app::accessSubmitBody("t1", " +20 10 ", " 123456 ", " Ali ", " a@b.co ", "7", "HR", "", Json());
        QCOMPARE(QString::fromStdString(body.dump()),
                 QStringLiteral(R"({"action":"submit","tenant_id":"t1","phone":"+20 10","code":"123456",)"
                                R"("full_name":"Ali","email":"a@b.co","branch_id":"7","position":"HR",)"
                                R"("employee_code":"","alias":null})"));
    }

    // An empty result means there is no earlier step. From "sent" and "status" the way back leads
    // to the company, not to the code entry that came before.
    void backRoad()
    {
        QCOMPARE(app::joinBackStep("find"), QString());
        QCOMPARE(app::joinBackStep("company"), QStringLiteral("find"));
        QCOMPARE(app::joinBackStep("request_code"), QStringLiteral("request"));
        QCOMPARE(app::joinBackStep("status_code"), QStringLiteral("status_phone"));
        QCOMPARE(app::joinBackStep("sent"), QStringLiteral("company"));
        QCOMPARE(app::joinBackStep("status"), QStringLiteral("company"));
    }

    void initialAndStatus()
    {
        QCOMPARE(app::companyInitial(""), QStringLiteral("?"));
        QCOMPARE(app::companyInitial("azure"), QStringLiteral("A"));
        QCOMPARE(app::joinStatusKind(Json::parse(R"({"status":"pending"})")), QStringLiteral("waiting"));
        QCOMPARE(app::joinStatusKind(Json::parse(R"({"status":"expired"})")), QStringLiteral("expired"));
    }

    // The lookup answers anyone before sign-in: its logo is fetched only from an https
    // address with a host, never plain http or a LAN address over http.
    void logoOnlyOverHttps_data()
    {
        // An empty second column means the address is refused.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("fetched");
        QTest::newRow("https") << "https://cdn.example.com/acme.png"
                               << "https://cdn.example.com/acme.png";
        QTest::newRow("blanks around") << "  https://cdn.example.com/a.png "
                                       << "https://cdn.example.com/a.png";
        QTest::newRow("plain http") << "http://cdn.example.com/acme.png" << "";
        QTest::newRow("LAN over http") << "http://192.168.1.10/admin/logo.png" << "";
        QTest::newRow("loopback over http") << "http://127.0.0.1:8080/x.png" << "";
        // The scheme must match as a whole; a test for the prefix "http" would let this one
        // through.
        QTest::newRow("httpx lookalike") << "httpx://cdn.example.com/a.png" << "";
        QTest::newRow("upper-case scheme word") << "HTTP://cdn.example.com/a.png" << "";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        // The scheme is right here, but the third slash leaves the host empty, which is enough to
        // refuse it.
        QTest::newRow("no host") << "https:///a.png" << "";
        QTest::newRow("empty") << "" << "";
    }
    void logoOnlyOverHttps()
    {
        QFETCH(QString, address);
        QFETCH(QString, fetched);
        const std::optional<QUrl> link = app::companyLogoLink(address);
        QCOMPARE(link ? link->toString() : QString(), fetched);
    }
};

QUILLORA_TEST(TestCompanyAccessRules)
#include "test_company_access_rules.moc"
