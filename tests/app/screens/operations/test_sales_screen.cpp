/*
 * Runs the whole sales screen, from its requests to the texts on its cards, against either the
 * demo store or a loopback HTTP server with canned answers. A test first sets up its backend, then
 * builds the screen, waits for the first load, and only then opens day cards, changes the year or
 * reloads. The order matters because the backend client is global and the screen uses the one that
 * is in place. The server records its requests, so tests can check both what was asked and how
 * often. The clock, the screen's timings and the demo mode are also shared, and are reset around
 * each test.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/operations/sales_screen.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <map>
#include <set>

using app::Json;
using app::SalesScreen;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;

namespace {

// A loopback backend with the sales views, the day's sources and the comps function.
struct SalesServer {
    testsupport::LoopbackHttpServer server;
    // The handler looks up this map on every request, so a test can replace an answer after
    // construction and the next request gets the new one.
    QMap<QString, ScriptedResponse> answers; // path -> answer; anything else an empty list

    SalesServer()
    {
        // 2026 has a net of 1000 + 2000 = 3000. The only 2025 row is March with 800, which leaves
        // February without a prior-year match.
        answers.insert(QStringLiteral("/rest/v1/v_sales_monthly"),
            ScriptedResponse::json(200,
                R"([{"month_key":"2026-03","revenue":1100,"net_sale":1000,"covers":40,"trading_days":9,"branch_name":"Marina","brand_name":"Azure Bistro"},
                    {"month_key":"2026-02","revenue":2200,"net_sale":2000,"covers":80,"trading_days":28,"branch_name":"Downtown","brand_name":null},
                    {"month_key":"2025-03","revenue":900,"net_sale":800,"covers":30,"trading_days":31,"branch_name":"Marina","brand_name":"Azure Bistro"}])"));
        // Two dates make two cards. 10 March has a row without a branch name, to show that it
        // still counts and gets a placeholder.
        answers.insert(QStringLiteral("/rest/v1/v_sales_daily"),
            ScriptedResponse::json(200,
                R"([{"date":"2026-03-10","revenue":600,"net_sale":500,"covers":20,"branch_name":"Marina"},
                    {"date":"2026-03-10","revenue":300,"net_sale":250,"covers":11,"branch_name":null},
                    {"date":"2026-03-09","revenue":100,"net_sale":90,"covers":4,"branch_name":"Downtown"}])"));
        // The amounts total 1200, with 500 in cash and 500 by card, which leaves 200 for the C.L
        // line.
        answers.insert(QStringLiteral("/rest/v1/sales"),
            ScriptedResponse::json(
                200, R"([{"amount":1000,"cash":400,"card":500},{"amount":200,"cash":100,"card":0}])"));
        // These receipts are the fallback for comps. Their amounts differ from those of the comps
        // function, so a test can tell which source was used.
        answers.insert(QStringLiteral("/rest/v1/signed_receipts"),
            ScriptedResponse::json(200,
                R"([{"receipt_type":"officer","check_amount":120},{"receipt_type":"hospitality","check_amount":60}])"));
        // The second order has no payment method, to show on which side such an order is counted.
        answers.insert(QStringLiteral("/rest/v1/talabat_orders"),
            ScriptedResponse::json(
                200, R"([{"total":80,"payment_method":"cash on delivery"},{"total":50}])"));
        // The officer amount of 0 makes that bucket fall back to the receipts, while hospitality
        // keeps its own 250.
        answers.insert(QStringLiteral("/functions/v1/apex-shift-delivery"),
            ScriptedResponse::json(
                200, R"({"comps":[{"bucket":"officer","amount":0},{"bucket":"hospitality","amount":250}]})"));
        // The handler captures this object, so it must stay at the same address while the server
        // is in use.
        server.setHandler([this](const RecordedRequest& r) {
            return answers.value(r.path, ScriptedResponse::json(200, "[]"));
        });
        // The client has to be pointed at the loopback server before any screen is built. The
        // session store starts empty, so no saved session is picked up.
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
    }

    int count(const QString& path) const
    {
        int n = 0;
        // The comparison yields a bool, which adds 1 for each request with this exact path.
        for (const RecordedRequest& r : server.requests())
            n += r.path == path;
        return n;
    }
    RecordedRequest last(const QString& path) const
    {
        RecordedRequest out;
        // The loop runs to the end on purpose, so the latest match wins. If the path was never
        // requested, the result is a default request and checks on its query fail.
        for (const RecordedRequest& r : server.requests())
            if (r.path == path)
                out = r;
        return out;
    }
};

void waitLoaded(SalesScreen& s)
{
    QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
}

QStringList textsOf(const QWidget* w, const char* name)
{
    // Callers read single texts with value(0), which gives an empty string for an empty list, so a
    // missing text fails the comparison instead of crashing.
    QStringList out;
    for (const auto* t : w->findChildren<platform::ui::TextBlock*>(QString::fromLatin1(name)))
        out << t->text();
    return out;
}

QStringList allTexts(const QWidget* w)
{
    QStringList out;
    for (const auto* t : w->findChildren<platform::ui::TextBlock*>())
        out << t->text();
    return out;
}

// The card is found by its ISO day, such as 2026-03-10. The result is null when the screen shows
// no card for that day.
app::SalesDateCard* cardOf(SalesScreen& s, const QString& day)
{
    for (auto* c : s.dateCards())
        if (c->day() == day)
            return c;
    return nullptr;
}

} // namespace

class TestSalesScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        // The timings are one set shared by all screens, and a test may shorten them, so each test
        // starts from the defaults.
        SalesScreen::timings() = SalesScreen::Timings {};
    }
    void cleanup()
    {
        // Only a test that entered the demo has to leave it. Leaving is asynchronous, so it is
        // waited for before the demo backend is taken away.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        SalesScreen::timings() = SalesScreen::Timings {};
    }

    void demoViewsAgreeWithTheSalesRows()
    {
        // The backend must be in place before the demo is entered, and the demo must be fully
        // entered before the screen starts to load.
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        SalesScreen screen;
        waitLoaded(screen);
        QCOMPARE(screen.year(), QStringLiteral("2026"));
        QCOMPARE(screen.years().back(), QStringLiteral("2020"));
        QVERIFY(!screen.monthly().empty());
        // Keys of the form 2026-03 sort as text in date order, so this proves that no future month
        // was loaded.
        for (const Json& m : screen.monthly())
            QVERIFY(app::rowText(m, "month_key") <= app::cairoBusinessMonth());

        // Every day card sums the store's rows of its day.
        std::map<QString, double> netByDay;
        std::set<QString> days;
        for (const Json& s : app::DemoStore::tables().rows("sales")) {
            const QString d = app::rowText(s, "date");
            // The same limits as the screen's daily list: from 60 days back, and only rows that
            // belong to a branch.
            if (d >= app::cairoBusinessDaysAgo(60) && !app::rowField(s, "branch_id").is_null()) {
                netByDay[d] += app::DemoStore::_net(s);
                days.insert(d);
            }
        }
        const auto cards = screen.dateCards();
        // There is one card for each distinct day that has sales, and none for days without.
        QCOMPARE(std::size_t(cards.size()), days.size());
        app::SalesDateCard* today = cardOf(screen, app::cairoBusinessToday());
        QVERIFY(today);
        QCOMPARE(textsOf(today, "dayNet").value(0), app::salesMoney(netByDay[app::cairoBusinessToday()]));
        QCOMPARE(textsOf(today, "daySubtitle").value(0).endsWith(QStringLiteral(" covers across 3 branches")),
            true);

        // The branch ranking: three outlets, the largest first, with their brands.
        QCOMPARE(screen.branchTotals().size(), 3);
        QCOMPARE(screen.branchTotals().front().branchName, QStringLiteral("Azure Bistro Downtown"));
        QCOMPARE(screen.branchTotals().front().brandName, QStringLiteral("Azure Bistro"));

        // Opening today's card shows the seeded comps: the signed receipts through the comps function.
        QSignalSpy shown(today, &app::SalesDateCard::breakdownShown);
        // Expanding starts the fetch. The spy is created before this, so the signal cannot be
        // missed even if it comes at once.
        today->setExpanded(true);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 5000);
        // The breakdown has to be checked first, because the lines below dereference it.
        QVERIFY(today->breakdown());
        QCOMPARE(today->breakdown()->officer, 1840.0);
        QCOMPARE(today->breakdown()->discSigned, 2350.0);
        QVERIFY(today->breakdown()->totCash > 0);
    }

    void loadsBothViewsWithTheirFilters()
    {
        SalesServer s;
        SalesScreen screen;
        waitLoaded(screen);
        const QUrlQuery monthly = s.last(QStringLiteral("/rest/v1/v_sales_monthly")).query();
        QCOMPARE(monthly.queryItemValue(QStringLiteral("month_key")), QStringLiteral("lte.2026-03"));
        QVERIFY(monthly.queryItemValue(QStringLiteral("order")).startsWith(QStringLiteral("month_key.desc")));
        QCOMPARE(monthly.queryItemValue(QStringLiteral("limit")), QStringLiteral("500"));
        const QUrlQuery daily = s.last(QStringLiteral("/rest/v1/v_sales_daily")).query();
        // Both limits are filters on the same column, so the date parameter occurs twice and all
        // its values are read.
        QCOMPARE(daily.allQueryItemValues(QStringLiteral("date")),
            QStringList({ QStringLiteral("gte.") + app::cairoBusinessDaysAgo(60),
                QStringLiteral("lte.") + app::cairoBusinessToday() }));
        // Up to 5,000 rows in pages of 1,000, newest first, the branch keeping a day's rows in place.
        QCOMPARE(daily.queryItemValue(QStringLiteral("limit")), QStringLiteral("1000"));
        QCOMPARE(daily.queryItemValue(QStringLiteral("order")),
            QStringLiteral("date.desc.nullslast,branch_id.asc.nullslast"));

        QCOMPARE(screen.dateCards().size(), 2);
        app::SalesDateCard* day = cardOf(screen, QStringLiteral("2026-03-10"));
        // 500 + 250 = 750 net and 20 + 11 = 31 covers. The row without a branch name counts as the
        // second branch.
        QCOMPARE(textsOf(day, "dayNet").value(0), app::salesMoney(750));
        QCOMPARE(textsOf(day, "daySubtitle").value(0), QStringLiteral("31 covers across 2 branches"));
        // The texts are joined because contains on a list matches whole entries only, and the
        // comparison is just part of one. The change is (3000 - 800) / 800 = 2.75, so 275.0%.
        const QStringList netKpi = allTexts(screen.findChild<QWidget*>(QStringLiteral("netKpi")));
        // 2026 has March and February (3,000); 2025's same months hold only March (800).
        QVERIFY(
            netKpi.join(QLatin1Char('|')).contains(QStringLiteral(" gross · ▲ 275.0% vs 2025 (same 2 mo)")));
    }

    void changingTheYearReadsNothing()
    {
        SalesServer s;
        SalesScreen screen;
        waitLoaded(screen);
        // The first load is over by now, so any request above this number would come from changing
        // the year.
        const int before = int(s.server.requests().size());
        screen.yearPicker()->setCurrentText(QStringLiteral("2025"));
        QCOMPARE(screen.year(), QStringLiteral("2025"));
        // A wrongly started request would need a moment to reach the server, so the count is taken
        // after a short pause.
        QTest::qWait(50);
        QCOMPARE(int(s.server.requests().size()), before);
        // The rows for 2025 come from the list already in memory, which holds just one for that
        // year.
        QCOMPARE(screen._filteredMonthly().size(), std::size_t(1));
        screen.yearPicker()->setCurrentText(QStringLiteral("2023"));
        QTRY_VERIFY(allTexts(&screen).contains(QStringLiteral("No data for selected year")));
        QCOMPARE(int(s.server.requests().size()), before);
    }

    void aCardFetchesItsBreakdownOnce()
    {
        SalesServer s;
        SalesScreen screen;
        waitLoaded(screen);
        app::SalesDateCard* day = cardOf(screen, QStringLiteral("2026-03-10"));
        // Loading the screen must not fetch any breakdown; a card asks for its own only when it is
        // opened.
        QVERIFY(day && !day->requested());
        QSignalSpy shown(day, &app::SalesDateCard::breakdownShown);
        day->setExpanded(true);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 5000);
        // Closing and opening again must reuse the breakdown already there. The pause after it
        // gives a second fetch time to show up in the counts.
        day->setExpanded(false);
        day->setExpanded(true);
        QTest::qWait(100);
        for (const char* path : { "/rest/v1/sales", "/rest/v1/signed_receipts", "/rest/v1/talabat_orders",
                 "/functions/v1/apex-shift-delivery" })
            QCOMPARE(s.count(QString::fromLatin1(path)), 1);
        // Each source is limited to the card's day, but the column differs: sales use date and
        // delivery orders use order_date.
        QCOMPARE(s.last(QStringLiteral("/rest/v1/sales")).query().queryItemValue(QStringLiteral("date")),
            QStringLiteral("eq.2026-03-10"));
        QCOMPARE(s.last(QStringLiteral("/rest/v1/talabat_orders"))
                     .query()
                     .queryItemValue(QStringLiteral("order_date")),
            QStringLiteral("eq.2026-03-10"));
        // The function gets the day in a JSON body and not in the query. Parsing it keeps the
        // check independent of spacing.
        QCOMPARE(Json::parse(s.last(QStringLiteral("/functions/v1/apex-shift-delivery")).body.toStdString()),
            Json({ { "date", "2026-03-10" } }));

        const app::DayBreakdown& b = *day->breakdown();
        QCOMPARE(b.cl, 200.0); // 1200 - 500 - 500
        QCOMPARE(b.officer, 120.0); // the point of sale has 0: the receipts
        // The choice of source is made for each bucket: hospitality has 250 from the function, so
        // the receipts' 60 is not used.
        QCOMPARE(b.hospitality, 250.0);
        // "cash on delivery" counts as cash, 80, and the order without a payment method goes to
        // the card side, 50.
        QCOMPARE(b.talCash, 80.0);
        QCOMPARE(b.talCard, 50.0);
        const QStringList shownTexts = allTexts(day);
        QVERIFY(shownTexts.contains(QStringLiteral("Talabat & Other Delivery")));
        QVERIFY(shownTexts.contains(QStringLiteral("—"))); // the row without a branch name
        // The canned sales rows carry no category amounts, so that section is left out.
        QVERIFY(!shownTexts.contains(QStringLiteral("Category")));
        QCOMPARE(textsOf(day, "deliveryNote").size(), 1);
    }

    void lateCompsFallBackToTheReceipts()
    {
        SalesServer s;
        // The answer is copied, changed and put back. The amount 999 occurs nowhere else, so it
        // would show up at once if the late answer were used.
        ScriptedResponse late = s.answers.value(QStringLiteral("/functions/v1/apex-shift-delivery"));
        late.body = R"({"comps":[{"bucket":"officer","amount":999},{"bucket":"hospitality","amount":999}]})";
        late.delayMs = 1500;
        s.answers.insert(QStringLiteral("/functions/v1/apex-shift-delivery"), late);
        // The limit of 200 ms lies well below the 1500 ms delay, and it must be set before the
        // card is opened.
        SalesScreen::timings().compsTimeoutMs = 200;
        SalesScreen screen;
        waitLoaded(screen);
        app::SalesDateCard* day = cardOf(screen, QStringLiteral("2026-03-09"));
        QSignalSpy shown(day, &app::SalesDateCard::breakdownShown);
        day->setExpanded(true);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 5000);
        // Both amounts come from the receipts. The server ignores the date filter, so 9 March gets
        // the same 120 and 60 as any other day.
        QCOMPARE(day->breakdown()->officer, 120.0);
        QCOMPARE(day->breakdown()->hospitality, 60.0);
        QCOMPARE(day->breakdown()->discSigned, 0.0);
    }

    void aFailedRefreshKeepsTheLastLists()
    {
        SalesServer s;
        SalesScreen screen;
        waitLoaded(screen);
        QCOMPARE(screen.monthly().size(), std::size_t(3));
        // Only the daily view fails; the monthly one still answers normally. One failed read must
        // be enough to report an error while both old lists stay.
        s.answers.insert(QStringLiteral("/rest/v1/v_sales_daily"),
            ScriptedResponse::json(500, R"({"code":"XX000","message":"boom","details":null,"hint":null})"));
        // The spy must exist before the reload. The signal is expected after a failed load as
        // well, and it is what shows that the reload has ended.
        QSignalSpy loaded(&screen, &SalesScreen::loaded);
        screen._load();
        QVERIFY(loaded.wait(8000));
        QVERIFY(!screen.loading());
        QCOMPARE(screen.monthly().size(), std::size_t(3));
        QCOMPARE(screen.daily().size(), std::size_t(3));
        // The cards are checked along with the lists, because a failed refresh must not clear what
        // the user already sees.
        QCOMPARE(screen.dateCards().size(), 2);
        auto* snack = platform::ui::SnackBar::current(&screen);
        QVERIFY(snack);
        // Only the fixed beginning is compared, since the rest of the message depends on the
        // error.
        QVERIFY(snack->text().startsWith(QStringLiteral("Could not load sales data: ")));
    }
};

QUILLORA_TEST(TestSalesScreen)
#include "test_sales_screen.moc"
