/*
 * Checks SearchScreen from typed text to shown rows, mostly against a local HTTP server that
 * records each request and sends scripted answers. Text set in the field or a tapped filter chip
 * starts a search, which asks its sources one after another and ends with the searched signal, the
 * event most tests wait for. The server's log then shows what was asked and results() what was
 * kept. init creates the server before pointing the backend at it, and cleanup undoes that in
 * reverse. One test swaps in the demo backend to search seeded rows.
 */
#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/screens/home/search_screen.h"
#include "app/theme/colmera_theme.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/data/loopback_backend.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/pixel_count.h"
#include "tests/support/test_registry.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::SearchResult;
using app::SearchScreen;
using testsupport::LoopbackHttpServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;

namespace {

// Answers with status 200 and the rows as JSON. A delay lets a test hold one answer back so that a
// later one overtakes it.
ScriptedResponse rowsAnswer(const Json& rows, int delayMs = 0)
{
    ScriptedResponse r = ScriptedResponse::json(200, QByteArray::fromStdString(rows.dump()));
    r.delayMs = delayMs;
    return r;
}

// The table is the last segment of the path, so a path ending in "/tasks" gives "tasks"; the query
// string is not part of it.
QString tableOf(const RecordedRequest& r)
{
    return r.path.section(QLatin1Char('/'), -1);
}

// Lists tables in the order the requests were recorded, repeats included, so a test can check both
// the sequence and what was never asked.
QStringList tablesAsked(const LoopbackHttpServer& server)
{
    QStringList out;
    for (const RecordedRequest& r : server.requests())
        out << tableOf(r);
    return out;
}

// Types `text` into the field and waits for that search to finish.
void typeAndWait(SearchScreen& screen, const QString& text)
{
    // The spy must exist before the text changes, or a search that ends quickly would be missed
    // and the wait would time out.
    QSignalSpy done(&screen, &SearchScreen::searched);
    screen.queryField()->setText(text);
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 5000);
    QVERIFY(!screen.searching());
}

// Undoes the percent-encoding, so that expected values can be written as the plain filter text.
QString decoded(const RecordedRequest& r, const QString& name)
{
    return r.query().queryItemValue(name, QUrl::FullyDecoded);
}

const Json kOmar = Json::parse(R"([{"id":"e1","name":"Omar Adel","role":"Waiter"}])");
// Carries both names, so the title shown reveals which language the screen used; the tests start
// in English and expect "Olive Oil".
const Json kOil
    = Json::parse(R"([{"id":"i1","name":"زيت","name_en":"Olive Oil","current_stock":24,"unit":"L"}])");
const Json kTask = Json::parse(R"([{"id":"t1","title":"Weekly stock count","status":"open"}])");

} // namespace

class TestSearchScreen : public QObject {
    Q_OBJECT
    LoopbackHttpServer* _server = nullptr;

private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        // A new server for each test starts with an empty request log. It has a parent, but
        // cleanup deletes it explicitly so that it does not live on into the next test.
        _server = new LoopbackHttpServer(this);
        testsupport::useLoopbackBackend(*_server);
    }
    void cleanup()
    {
        // The backend is detached before the server is deleted, so nothing is still pointed at a
        // server that is gone.
        testsupport::leaveDemoBackend();
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        delete _server;
        _server = nullptr;
    }

    // The exact requests of each filter: sources in order, columns, five rows, the
    // contains-pattern percent-encoded.
    void requestsOfEachFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("queries");
        // %25 is an encoded percent sign: the server reads the pattern %ab%, which matches the
        // text anywhere in the name.
        const QString employees = "employees?select=id,name,role&name=ilike.%25ab%25&limit=5";
        // Stock is matched by either name, so the two patterns sit in one or-list instead of two
        // requests.
        const QString inventory = "inventory?select=id,name,name_en,current_stock,unit"
                                  "&or=(name.ilike.%25ab%25,name_en.ilike.%25ab%25)&limit=5";
        const QString tasks = "tasks?select=id,title,status&title=ilike.%25ab%25&limit=5";
        QTest::newRow("All") << "All" << QStringList { employees, inventory, tasks };
        QTest::newRow("Employees") << "Employees" << QStringList { employees };
        QTest::newRow("Inventory") << "Inventory" << QStringList { inventory };
        QTest::newRow("Tasks") << "Tasks" << QStringList { tasks };
        // This filter has no source: the search still ends and shows the empty state, but sends
        // nothing.
        QTest::newRow("Sales") << "Sales" << QStringList {};
    }
    void requestsOfEachFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, queries);
        _server->setHandler([](const RecordedRequest&) { return rowsAnswer(Json::array()); });
        SearchScreen screen;
        // Typed as "Ab" but expected as "ab" in the requests: the text is put in lower case before
        // it is sent.
        typeAndWait(screen, "Ab");
        // Drops the requests caused by typing, so that only those of the chip are compared.
        _server->clear();
        // A tapped chip searches the field's text again.
        QSignalSpy done(&screen, &SearchScreen::searched);
        // The key goes to the Tappable inside the chip. For "All", already the active filter, the
        // tap must search again all the same.
        QTest::keyClick(
            screen.findChild<QWidget*>("filter_" + filter)->findChild<core::Tappable*>(), Qt::Key_Space);
        QTRY_VERIFY(!done.isEmpty());
        QCOMPARE(screen.filter(), filter);
        QStringList sent;
        for (const RecordedRequest& r : _server->requests())
            sent << tableOf(r) + '?' + QString::fromUtf8(r.rawQuery);
        QCOMPARE(sent, queries);
        QVERIFY(screen.results().isEmpty());
        QVERIFY(screen.findChild<QWidget*>("noResults"));
    }

    // Typed text is one literal value: list syntax, wildcards and escapes change nothing.
    void hostileTextStaysOneValue_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("employeeFilter");
        QTest::addColumn<QString>("inventoryOr");
        // As a single parameter the text goes out unchanged. Inside the or-list, commas and
        // parentheses would end the value, so they are removed and the rest is quoted.
        QTest::newRow("list syntax") << "a,b) or(x.eq.1"
                                     << "ilike.%a,b) or(x.eq.1%"
                                     << "(name.ilike.\"%ab orx.eq.1%\",name_en.ilike.\"%ab orx.eq.1%\")";
        // Each wildcard gets a backslash, so 50%_* becomes 50\%\_\*. Inside the quotes of the
        // or-list the backslash itself is escaped once more, giving 50\\%\\_\\*.
        QTest::newRow("wildcards")
            << "50%_*"
            << "ilike.%50\\%\\_\\*%"
            << "(name.ilike.\"%50\\\\%\\\\_\\\\*%\",name_en.ilike.\"%50\\\\%\\\\_\\\\*%\")";
    }
    void hostileTextStaysOneValue()
    {
        QFETCH(QString, typed);
        QFETCH(QString, employeeFilter);
        QFETCH(QString, inventoryOr);
        _server->setHandler([](const RecordedRequest&) { return rowsAnswer(Json::array()); });
        SearchScreen screen;
        typeAndWait(screen, typed);
        // One request for each source, whatever was typed. The parameter counts below show that
        // the text did not split into extra ones either.
        QCOMPARE(_server->requests().size(), 3);
        const RecordedRequest employees = _server->requests()[0];
        QCOMPARE(employees.query().queryItems().size(), 3); // select, name, limit
        QCOMPARE(decoded(employees, "name"), employeeFilter);
        const RecordedRequest inventory = _server->requests()[1];
        QCOMPARE(inventory.query().queryItems().size(), 3);
        QCOMPARE(decoded(inventory, "or"), inventoryOr);
        // Tasks use the same single-parameter form as employees, so the expected value is shared.
        QCOMPARE(decoded(_server->requests()[2], "title"), QString(employeeFilter));
    }

    // A failing query ends the search: what came before it stays, the rest is not asked.
    void failureKeepsEarlierResults_data()
    {
        // The sources run in sequence, so the failing table is the last one asked, and the kept
        // titles are those of the tables before it.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("employees") << "employees" << QStringList { "employees" } << QStringList {};
        QTest::newRow("inventory") << "inventory" << QStringList { "employees", "inventory" }
                                   << QStringList { "Omar Adel" };
        QTest::newRow("tasks") << "tasks" << QStringList { "employees", "inventory", "tasks" }
                               << QStringList { "Omar Adel", "Olive Oil" };
    }
    void failureKeepsEarlierResults()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, kept);
        // Answers depend only on the table, not on the typed text. The failing name is captured by
        // value because the handler outlives this statement.
        _server->setHandler([failing](const RecordedRequest& r) {
            const QString table = tableOf(r);
            if (table == failing)
                return ScriptedResponse::json(500, R"({"message":"boom","code":"XX000"})");
            return rowsAnswer(table == "employees" ? kOmar : table == "inventory" ? kOil : kTask);
        });
        SearchScreen screen;
        screen.show();
        typeAndWait(screen, "o");
        QCOMPARE(tablesAsked(*_server), asked);
        QStringList titles;
        for (const SearchResult& r : screen.results())
            titles << r.title;
        QCOMPARE(titles, kept);
        // The failure must also be told to the user, with the results that were kept still in
        // place.
        auto* snack = platform::ui::SnackBar::current(&screen);
        QVERIFY(snack);
        QVERIFY2(snack->text().startsWith("Search failed: "), qPrintable(snack->text()));
        QCOMPARE(snack->background(), QColor(0xB9, 0x1C, 0x1C));
    }

    void allGathersEachKindInOrder()
    {
        _server->setHandler([](const RecordedRequest& r) {
            const QString table = tableOf(r);
            return rowsAnswer(table == "employees" ? kOmar : table == "inventory" ? kOil : kTask);
        });
        SearchScreen screen;
        typeAndWait(screen, "o");
        // Each kind builds its second line from other columns: the role, the stock with its unit,
        // or the status. 24 and "L" become "24 L".
        const QList<SearchResult> expected { { "Employee", "Omar Adel", "Waiter" },
            { "Inventory", "Olive Oil", "24 L" }, { "Task", "Weekly stock count", "open" } };
        QCOMPARE(screen.results(), expected);
        QCOMPARE(screen.findChildren<QWidget*>(QRegularExpression("^result_")).size(), 3);

        // Clearing the field empties the list and asks nothing.
        const auto asked = _server->requests().size();
        screen.queryField()->clear();
        QVERIFY(screen.results().isEmpty());
        QVERIFY(!screen.searching());
        // Gives a wrongly started search time to reach the server before the count is compared.
        QTest::qWait(50);
        QCOMPARE(_server->requests().size(), asked);
        QVERIFY(screen.findChild<QWidget*>("searchPrompt"));
    }

    // Every keystroke searches; an earlier search that answers last changes nothing.
    void newestSearchWins()
    {
        _server->setHandler([](const RecordedRequest& r) {
            const QString name = decoded(r, "name");
            // The search for "o" is held back for 400 ms, while the one for "om" is answered at
            // once, so the older answer arrives last.
            if (name == "ilike.%o%")
                return rowsAnswer(Json::parse(R"([{"id":"e9","name":"Old Match","role":null}])"), 400);
            return rowsAnswer(kOmar);
        });
        SearchScreen screen;
        // With one source, each keystroke causes exactly one request, which keeps the two searches
        // easy to tell apart.
        screen.setFilter("Employees");
        QSignalSpy done(&screen, &SearchScreen::searched);
        QTest::keyClicks(screen.queryField(), "om");
        // Both requests must have left, otherwise the slow answer would never come and the test
        // would prove nothing.
        QVERIFY(_server->waitForRequests(2));
        // The overtaken search does not emit searched, so the count has to stay at one even after
        // its answer is in.
        QTRY_COMPARE(done.size(), 1);
        QTest::qWait(600); // the slow first answer arrives meanwhile
        QCOMPARE(done.size(), 1);
        QCOMPARE(screen.results(), (QList<SearchResult> { { "Employee", "Omar Adel", "Waiter" } }));
        QVERIFY(!screen.searching());
        QCOMPARE(decoded(_server->requests()[0], "name"), QString("ilike.%o%"));
        QCOMPARE(decoded(_server->requests()[1], "name"), QString("ilike.%om%"));
    }

    void closedScreenDropsLateAnswers()
    {
        _server->setHandler([](const RecordedRequest&) {
            ScriptedResponse r = ScriptedResponse::json(500, R"({"message":"late"})");
            // The delay leaves time to delete the screen between the request and its answer.
            r.delayMs = 150;
            return r;
        });
        auto* screen = new SearchScreen;
        screen->show();
        screen->queryField()->setText("o");
        // Without this wait the screen could be deleted before anything was sent, and no late
        // answer would exist.
        QVERIFY(_server->waitForRequests(1));
        // The search is still suspended here. Its continuation must not touch the screen, its
        // results or a snack bar once the answer arrives.
        delete screen;
        QTest::qWait(300); // the failure arrives with nobody to tell
        QCOMPARE(_server->requests().size(), 1);
    }

    // The language chooses the name, and English falls back to the main name when name_en holds
    // nothing. Stock keeps its fraction only when there is one: 2.5 stays "2.5" and 3 is "3".
    void inventoryRows_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sub");
        const QString both = R"({"name":"زيت زيتون","name_en":"Olive Oil","current_stock":2.5,"unit":"L"})";
        QTest::newRow("Arabic shows name") << both << true << "زيت زيتون"
                                           << "2.5 L";
        QTest::newRow("English shows name_en") << both << false << "Olive Oil"
                                               << "2.5 L";
        QTest::newRow("English falls back to name")
            << R"({"name":"كمون","name_en":"","current_stock":3,"unit":"kg"})" << false << "كمون"
            << "3 kg";
        // Null stock counts as 0 and a null unit adds no text, but the blank between them stays,
        // hence "0 " with a trailing space.
        QTest::newRow("null stock and unit")
            << R"({"name":"x","current_stock":null,"unit":null})" << false << "x"
            << "0 ";
    }
    void inventoryRows()
    {
        QFETCH(QString, row);
        QFETCH(bool, arabic);
        QFETCH(QString, title);
        QFETCH(QString, sub);
        const SearchResult r = app::searchInventoryResult(Json::parse(row.toStdString()), arabic);
        QCOMPARE(r.title, title);
        QCOMPARE(r.sub, sub);
        // Null columns become blank text rather than failing the conversion, which would end the
        // whole search.
        QCOMPARE(app::searchEmployeeResult(Json::parse(R"({"name":null,"role":null})")),
            (SearchResult { "Employee", "", "" }));
    }

    // In demo mode the seeded staff, stock and tasks are found, stock by either name.
    void findsSeededRowsInDemo()
    {
        // Replaces the loopback server that init installed; cleanup leaves either backend in the
        // same way.
        testsupport::useDemoBackend();
        SearchScreen screen;
        typeAndWait(screen, "OLIVE oil"); // a blank: quoted inside the or-list
        QCOMPARE(screen.results(), (QList<SearchResult> { { "Inventory", "Olive Oil", "24 L" } }));
        // The language changes while the screen is open, and the next search must already use it
        // for the title.
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        typeAndWait(screen, "زيت");
        QCOMPARE(screen.results(), (QList<SearchResult> { { "Inventory", "زيت زيتون", "24 L" } }));
        typeAndWait(screen, "a");
        QStringList kinds;
        for (const SearchResult& r : screen.results())
            kinds << r.type;
        // Five is the row limit of each source, so a broad term such as "a" fills all three kinds
        // to that limit.
        QCOMPARE(kinds.count("Employee"), 5);
        QCOMPARE(kinds.count("Inventory"), 5);
        QCOMPARE(kinds.count("Task"), 5);
        // The employees take places 0 to 4, so the first stock row at 5 shows that kinds are
        // grouped and not mixed.
        QCOMPARE(kinds.indexOf("Inventory"), 5);
        // Taken literally this text occurs in no seeded row, so the demo backend must honour the
        // escapes as well.
        typeAndWait(screen, "50%_*");
        QVERIFY(screen.results().isEmpty());
    }

    // Under the application's own style the typed words stand out on the dark bar.
    void typedTextShowsUnderTheApplicationStyle()
    {
        // The style sheet belongs to the whole application, so the old one is kept to be put back.
        const QString before = qApp->styleSheet();
        app::applyColmeraTheme(app::colmeraTheme());
        SearchScreen screen;
        screen.resize(400, 600);
        screen.show();
        QLineEdit* field = screen.queryField();
        field->blockSignals(true); // no search needed to draw the words
        field->setText(QStringLiteral("WWWW"));
        // Renders the field into an image, so the check sees the colours that the style sheet
        // really produces, not the ones the widget reports.
        const QImage shot = field->grab().toImage();
        const int light = testsupport::lightPixels(shot, 200);
        // Restored before the check, because a failing QVERIFY2 returns at once and would leave
        // the theme on for later tests.
        qApp->setStyleSheet(before);
        // More than 40 light pixels must be found; dark words on the dark bar would leave hardly
        // any. The count is printed when the check fails.
        QVERIFY2(light > 40, qPrintable(QString::number(light)));
    }
};

QUILLORA_TEST(TestSearchScreen)
#include "test_search_screen.moc"
