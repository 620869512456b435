/*
 * Checks the guest list and the guest detail screen at three levels: text and JSON rules called
 * directly, the queries a loopback HTTP server records, and an interaction written into the demo
 * tables. The backend client is process-wide, so it is set up before a screen is constructed,
 * because construction is enough to start loading. After that, each step that triggers a read
 * waits until loading has ended before it looks at rows or at the last request.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/crm/crm_screen.h"
#include "app/utils/values.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QTest>

using app::Json;

namespace {

// Points the backend at a loopback server answering every read with `rows`.
void crmTestServer(testsupport::LoopbackHttpServer& server, const QByteArray& rows = "[]")
{
    // rows is captured by value because the handler runs after this function has returned, when a
    // default argument bound to the reference no longer exists.
    server.setHandler([rows](const testsupport::RecordedRequest&) {
        return testsupport::ScriptedResponse::json(200, rows);
    });
    platform::backend::BackendConfig config;
    config.baseUrl = server.baseUrl();
    config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
    // The session store is given an empty optional, so the client starts without a saved session.
    platform::backend::BackendClient::initialize(config, std::make_shared<platform::http::NetworkTransport>(),
        std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
}

// Undoes the percent-encoding, so that tests can search for readable filter text with its quotes,
// commas and backslashes.
QString crmTestQuery(const testsupport::RecordedRequest& r)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(r.rawQuery));
}

} // namespace

class TestCrm : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // Only some tests enter the demo, so leaving it is conditional. It comes before the demo
        // backend is taken down.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void cleansTheSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cleaned");
        // Commas and parentheses separate and group the members of an or filter, so they are
        // dropped from the typed text. One blank stays between the words.
        QTest::newRow("comma and parentheses") << " (Ahmed, Ali) "
                                               << "Ahmed Ali";
        // Text made of nothing but syntax ends up empty, just like blanks.
        QTest::newRow("only syntax") << ",(),, "
                                     << "";
        QTest::newRow("blanks") << "   "
                                << "";
        QTest::newRow("quotes and backslash") << "O\"Brien\\"
                                              << "OBrien";
        // The wildcards pass through cleaning unchanged, since they are escaped later, when the
        // query is built; searchGoesOutEscaped covers that half.
        QTest::newRow("wildcards stay for escaping") << "50%_off*"
                                                     << "50%_off*";
    }
    void cleansTheSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QString, cleaned);
        QCOMPARE(app::crmCleanSearch(typed), cleaned);
    }

    // What leaves the application: the cleaned text in an or-group of two ilike members,
    // its wildcards escaped so they match only themselves; no filter for an empty search.
    void searchGoesOutEscaped()
    {
        testsupport::LoopbackHttpServer server;
        crmTestServer(server);
        app::CrmScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        // The last recorded request is the one that belongs to the load just finished, which is
        // why each look at it follows a wait.
        QVERIFY(!crmTestQuery(server.requests().last()).contains(QLatin1String("or=")));
        s.searchField()->setText(QStringLiteral("(Ahmed, Ali)"));
        s.submitSearch();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        const QString q = crmTestQuery(server.requests().last());
        QVERIFY2(q.contains(QLatin1String("name.ilike.\"%Ahmed Ali%\"")), qPrintable(q));
        QVERIFY2(q.contains(QLatin1String("phone.ilike.\"%Ahmed Ali%\"")), qPrintable(q));
        // The order also holds while a search is active, and guests without a last_seen come at
        // the end.
        QVERIFY(q.contains(QLatin1String("order=last_seen.desc.nullslast")));
        // 50%_x* first becomes 50\%\_x\* for the pattern and then 50\\%\\_x\\* inside the quotes.
        // The C++ literal below doubles each backslash once more.
        s.searchField()->setText(QStringLiteral("50%_x*"));
        s.submitSearch();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        const QString e = crmTestQuery(server.requests().last());
        // Escaped for the pattern, then each backslash doubled inside the quoted member.
        QVERIFY2(e.contains(QLatin1String("\"%50\\\\%\\\\_x\\\\*%\"")), qPrintable(e));
        // A typed % left unescaped would show up as %50% and act as a wildcard.
        QVERIFY2(!e.contains(QLatin1String("%50%")), qPrintable(e));
        // Clearing empties the field and also loads again, this time without the filter.
        s.clearSearch();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QVERIFY(!crmTestQuery(server.requests().last()).contains(QLatin1String("or=")));
        QVERIFY(s.searchField()->text().isEmpty());
    }

    // A full page of 1,000 asks for the next range, which comes back short.
    void readsEveryPage()
    {
        testsupport::LoopbackHttpServer server;
        QByteArray page = "[";
        // Makes ids 0 to 999, with visits as the text "2" and a comma in front of each row except
        // the first.
        for (int i = 0; i < 1000; ++i)
            page += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i) + R"(,"visits":"2"})";
        page += "]";
        int calls = 0;
        // The answer follows the number of the call and not the range asked for: the full page
        // first, then an empty list.
        server.setHandler([&](const testsupport::RecordedRequest&) {
            ++calls;
            return testsupport::ScriptedResponse::json(200, calls == 1 ? page : QByteArray("[]"));
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        app::CrmScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        // A full page cannot tell whether more rows follow, so a second read is needed, and its
        // empty answer ends the loading.
        QCOMPARE(calls, 2);
        QCOMPARE(int(s.rows().size()), 1000);
        const app::CrmTotals t = app::crmTotals(s.rows());
        QCOMPARE(t.visits, 2000.0); // visits stored as text count
    }

    void tileRules()
    {
        const Json nameless = Json::parse(R"({"name":"  ","visits":"abc","total_spend":null,
            "phone":" 0100 ","area":"Maadi","last_brand":"","last_items":" Burger "})");
        // A name of blanks only is treated as missing, and the same dash is used for the name and
        // the avatar.
        QCOMPARE(app::crmGuestName(nameless), QStringLiteral("—"));
        QCOMPARE(app::crmAvatar(nameless), QStringLiteral("—"));
        // Text that is not a number and a null both count as 0, so one bad row cannot spoil a
        // total.
        QCOMPARE(app::crmNum(nameless, "visits"), 0.0);
        QCOMPARE(app::crmNum(nameless, "total_spend"), 0.0);
        // The lines are trimmed, and the empty last_brand is left out instead of making a blank
        // line.
        QCOMPARE(app::crmTileLines(nameless),
            (QStringList { QStringLiteral("0100"), QStringLiteral("Maadi"), QStringLiteral("Burger") }));
        QCOMPARE(app::crmAvatar(Json::parse(R"({"name":"omar"})")), QStringLiteral("O"));
        // An empty kind falls back to note, while a given kind keeps its spelling and case.
        QCOMPARE(app::crmKindLabel(Json::parse(R"({"kind":""})")), QStringLiteral("note"));
        QCOMPARE(app::crmKindLabel(Json::parse(R"({"kind":"VIP Call"})")), QStringLiteral("VIP Call"));
        // Cairo is two hours ahead of UTC on 1 March 2025.
        QCOMPARE(app::crmFmtDate(Json("2025-03-01T10:05:00Z")), QStringLiteral("1 Mar 2025, 12:05 PM"));
        // Text that cannot be read as a date is shown as it came, and null gives an empty string.
        QCOMPARE(app::crmFmtDate(Json("yesterday")), QStringLiteral("yesterday"));
        QCOMPARE(app::crmFmtDate(Json()), QString());
    }

    // The demo guests, their totals, and a logged interaction written with exactly the
    // three keys; a blank kind is refused and writes nothing.
    void demoGuestAndInteraction()
    {
        // The demo backend has to be in place before the demo is entered, and both before the
        // screen is built.
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::CrmScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QCOMPARE(int(s.rows().size()), 64);
        QVERIFY(app::crmTotals(s.rows()).spend > 0);
        const Json guest = s.rows().front();
        app::GuestDetailScreen d(guest);
        d.resize(800, 700);
        d.show();
        QTRY_VERIFY_WITH_TIMEOUT(!d.loading(), 8000);
        const int before = int(d.rows().size());
        QWidget* sheet = d._addInteraction();
        auto* kind = sheet->findChild<QLineEdit*>(QStringLiteral("kindField"));
        QCOMPARE(kind->text(), QStringLiteral("note"));
        // Blanks replace the default note, so the first click has to be refused with the hint and
        // the sheet stays usable for the second.
        kind->setText(QStringLiteral("   "));
        auto* save = sheet->findChild<QPushButton*>(QStringLiteral("saveButton"));
        QTest::mouseClick(save, Qt::LeftButton);
        // isVisibleTo asks about visibility relative to the sheet, so the answer does not depend
        // on the sheet's own windows being shown.
        QVERIFY(
            sheet->findChild<platform::ui::TextBlock*>(QStringLiteral("kindRequired"))->isVisibleTo(sheet));
        kind->setText(QStringLiteral(" Call "));
        QTest::mouseClick(save, Qt::LeftButton);
        // One more row after two clicks shows that the refused click added nothing.
        QTRY_COMPARE_WITH_TIMEOUT(int(d.rows().size()), before + 1, 8000);
        // The newest interaction is at the front of the list, and its kind is stored without the
        // typed blanks.
        const Json& added = d.rows().front();
        QCOMPARE(app::rowText(added, "kind"), QStringLiteral("Call"));
        // The table is counted as well as the screen's list. Exactly one match is right only while
        // no demo interaction has the kind Call.
        int written = 0;
        for (const Json& r : app::DemoStore::tables().rows("crm_interactions"))
            if (app::rowText(r, "kind") == QLatin1String("Call")) {
                ++written;
                QCOMPARE(app::rowText(r, "guest_id"), app::rowText(guest, "id"));
                QCOMPARE(app::rowText(r, "note"), QString());
            }
        QCOMPARE(written, 1);
    }
};

QUILLORA_TEST(TestCrm)
#include "test_crm.moc"
