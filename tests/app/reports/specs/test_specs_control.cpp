/*
 * Checks the control reports on discounts, voids, signed receipts, payments and cash on three
 * levels. The catalogue entries are compared with their expected shape, the result functions are
 * fed hand-made rows to check KPIs, charts and notes, and whole runs go through a loopback server
 * or the demo backend. The two lookup helpers find a KPI by its English label and a report by its
 * id. Language, demo mode and backend are shared by the process, so cleanup() restores them after
 * each test. The last test only saves pictures and is skipped unless a folder is given.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/reports/report_screen.h"
#include "app/reports/specs/specs_control.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QUrlQuery>

using app::Json;
using app::ReportKpi;
using app::ReportResult;
using app::Rows;

namespace {

// Returns the first KPI with this label, as a reference into r, so r must outlive its use. A label
// that is not found gives an empty KPI and a warning that names it, which explains the failed
// comparison that follows.
const ReportKpi& controlKpiNamed(const ReportResult& r, const char* label)
{
    for (const ReportKpi& k : r.kpis)
        if (k.label == QLatin1String(label))
            return k;
    // Static, so that the returned reference stays valid after the call.
    static const ReportKpi none;
    qWarning("no KPI %s", label);
    return none;
}

// Throws for an unknown id, since a test cannot go on without its report. The reference points
// into the catalogue, so the catalogue has to outlive the call.
const app::ReportSpec& controlSpecNamed(const char* id)
{
    for (const app::ReportSpec& s : app::kControlSpecs())
        if (s.id == QLatin1String(id))
            return s;
    throw std::runtime_error("no such spec");
}

// One branch-day as the backend sends it. reconciled is a Json and not a bool, so a test can also
// pass the text "true".
Json settlementRow(double slips, const Json& reconciled, double cards, double charged)
{
    return Json { { "slips", slips }, { "reconciled", reconciled }, { "card_total", cards },
        { "charged", charged } };
}

// An empty branch list means no restriction by branch.
app::ReportFilters controlFilters(QStringList branches = {})
{
    app::ReportFilters f = app::ReportFilters::ofPreset(app::DatePreset::last30, std::move(branches));
    return f;
}

} // namespace

class TestSpecsControl : public QObject {
    Q_OBJECT
private slots:
    // The last30 preset depends on the current day; a fixed clock gives the same range on every
    // run.
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        // Leaving demo mode is a task and is waited for, so it has ended before the demo backend
        // is taken away.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void fiveSpecsInCatalogueOrder()
    {
        // Ids and groups are collected and compared as whole lists, which checks number and order
        // at once.
        QStringList ids, groups;
        for (const app::ReportSpec& s : app::kControlSpecs()) {
            ids << s.id;
            groups << s.group;
            QCOMPARE(s.order, 2);
            QCOMPARE(s.pageSize, 50);
            QVERIFY(!s.serverPaged);
            QVERIFY(s.offers(app::FilterKind::dates) && s.offers(app::FilterKind::branches)
                && s.offers(app::FilterKind::search));
            // With the three kinds found above, a size of 3 leaves no room for a further filter.
            QCOMPARE(s.filters.size(), std::size_t(3));
            QCOMPARE(s.defaultPreset, app::DatePreset::last30);
            QVERIFY(s.run);
            QVERIFY(!s.drill && !s.categories);
        }
        QCOMPARE(ids,
            (QStringList { "discounts", "voids", "signed_receipts", "payments", "cash_reconciliation" }));
        // Reports of one group stand next to each other in the catalogue.
        QCOMPARE(groups, (QStringList { "discounts", "discounts", "discounts", "payments", "payments" }));
        QStringList accountant;
        for (const app::ReportColumn& c : controlSpecNamed("payments").columns)
            if (c.accountantOnly)
                accountant << c.key;
        QCOMPARE(accountant, (QStringList { "visa", "mastercard", "meeza", "amex", "other_card" }));
        // The 13 columns include the five card brands marked for the accountant, which leaves 8
        // without the mark.
        QCOMPARE(controlSpecNamed("payments").columns.size(), std::size_t(13));
        QCOMPARE(controlSpecNamed("voids").columns.back().key, QStringLiteral("status"));
        QVERIFY(controlSpecNamed("voids").columns.back().accountantOnly);
    }

    void settlementStatus_data()
    {
        QTest::addColumn<Json>("row");
        QTest::addColumn<QString>("status");
        // The number of slips is decided first: with none, neither the reconciled mark nor the
        // 9,000 charged matters.
        QTest::newRow("no slip though reconciled") << settlementRow(0, true, 0, 9000) << "No slip";
        // The mark comes before the amounts: the slips are 11,000 above the till, far past the
        // margin, and the day still counts as reconciled.
        QTest::newRow("reconciled") << settlementRow(1, true, 20000, 9000) << "Reconciled";
        // 10,050 - 10,000 is exactly 50, and the margin itself is still accepted; the next row is
        // one piastre further and is not.
        QTest::newRow("at the 50 pound margin") << settlementRow(2, false, 10050, 10000) << "Awaiting check";
        QTest::newRow("past the margin") << settlementRow(2, false, 10050.01, 10000) << "Over POS";
        // Only a JSON true counts as reconciled. The text falls through to the amounts, where 100
        // against 10,000 is not over.
        QTest::newRow("reconciled as text is not")
            << settlementRow(2, "true", 100, 10000) << "Awaiting check";
        // Numbers sent as text are read as numbers: 3 slips, and 900 - 100 = 800 is past the
        // margin.
        QTest::newRow("slips as text") << Json { { "slips", "3" }, { "reconciled", nullptr },
            { "card_total", 900 }, { "charged", "100" } }
                                       << "Over POS";
        // Missing fields count as zero, so an empty row has no slip.
        QTest::newRow("nothing known") << Json::object() << "No slip";
    }
    void settlementStatus()
    {
        QFETCH(Json, row);
        QFETCH(QString, status);
        QCOMPARE(app::controlSettlementStatus(row), status);
    }

    void settlementKpis()
    {
        // No day has a slip, so there is no charged amount to divide by and the share shows the
        // placeholder instead of 0%. The days still count in "0 / 2".
        const Rows none { settlementRow(0, false, 0, 1000), settlementRow(0, true, 0, 2000) };
        const ReportResult r = app::controlPaymentsResult(none);
        QCOMPARE(controlKpiNamed(r, "Card share (days with a slip)").value, app::noValue());
        QCOMPARE(*controlKpiNamed(r, "Card slips").sub, QStringLiteral("0 / 2 branch-days have a slip"));
        QCOMPARE(controlKpiNamed(r, "Over POS").value, QStringLiteral("0"));
        // The colour is a warning and is left unset while the count is zero.
        QVERIFY(!controlKpiNamed(r, "Over POS").color);
        QVERIFY(r.charts.empty());
        QCOMPARE(r.notes.size(), 1);

        // Against the margin of 50, the first day is over by 200 and the last by 60, so two days
        // count as over. The second is 600 below, and the third has no slip.
        const Rows mixed { settlementRow(2, false, 1200, 1000), settlementRow(1, false, 400, 1000),
            settlementRow(0, false, 0, 3000), settlementRow(1, false, 60, 0) };
        const ReportResult m = app::controlPaymentsResult(mixed);
        // Charged counts all four days, 1,000 + 1,000 + 3,000 + 0, including the one without a
        // slip; the slips add up to 1,200 + 400 + 60.
        QCOMPARE(controlKpiNamed(m, "POS charged").value, app::fmtEgp(5000));
        QCOMPARE(controlKpiNamed(m, "Card slips").value, app::fmtEgp(1660));
        QCOMPARE(*controlKpiNamed(m, "Card slips").sub, QStringLiteral("3 / 4 branch-days have a slip"));
        // 1,660 over the 2,000 charged on slip days.
        QCOMPARE(controlKpiNamed(m, "Card share (days with a slip)").value, QStringLiteral("83.0%"));
        QCOMPARE(controlKpiNamed(m, "Over POS").value, QStringLiteral("2"));
        QCOMPARE(*controlKpiNamed(m, "Over POS").color, app::colmera::danger);
        // The share of a single day is a percentage and may pass 100: 1,200 of 1,000 is 120.
        QCOMPARE(m.rows[0]["card_share"], Json(120.0));
        // Nothing was charged on this day, so the cell is null instead of the result of a division
        // by zero.
        QVERIFY(m.rows[3]["card_share"].is_null());
        // The backend's keys stay in the row.
        QCOMPARE(m.rows[2]["charged"], Json(3000.0));
    }

    void settlementStatusTranslatedButCountedByCode()
    {
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        const ReportResult r = app::controlPaymentsResult(
            { settlementRow(2, false, 20000, 100), settlementRow(0, false, 0, 100) });
        // A row carries its status twice: "_status" is the fixed English code, "status" the text
        // shown in the user's language.
        QCOMPARE(r.rows[0]["_status"], Json("Over POS"));
        QVERIFY(app::rowText(r.rows[0], "status") != QLatin1String("Over POS"));
        QVERIFY(!app::rowText(r.rows[0], "status").isEmpty());
        QVERIFY(app::rowText(r.rows[1], "status") != QLatin1String("No slip"));
        // Counted by the code; a count by the shown text would find nothing in Arabic. The KPI
        // labels in the result stay English, which is why the lookup by label still works here.
        QCOMPARE(controlKpiNamed(r, "Over POS").value, QStringLiteral("1"));
        QVERIFY(!controlKpiNamed(r, "Card slips").sub->contains(QLatin1String("branch-days")));
    }

    void discountsEdges()
    {
        // Without rows the sums are a true zero, but a rate has nothing to divide by and shows the
        // placeholder.
        const ReportResult empty = app::controlDiscountsResult({});
        QCOMPARE(controlKpiNamed(empty, "Discount given").value, app::fmtEgp(0));
        QCOMPARE(controlKpiNamed(empty, "Gross sales").value, app::fmtEgp(0));
        QCOMPARE(controlKpiNamed(empty, "Discount rate").value, app::noValue());
        QCOMPARE(controlKpiNamed(empty, "Branch-days with discounts").value, QStringLiteral("0 / 0"));
        QVERIFY(empty.charts.empty());

        const Rows oneDay {
            Json { { "date", "2026-03-02" }, { "branch_name", "A" }, { "gross", 1000 }, { "discount", 30 } },
            Json { { "date", "2026-03-02" }, { "branch_name", "B" }, { "gross", 0 }, { "discount", 0 } },
            Json { { "date", "2026-03-02" }, { "branch_name", "C" }, { "gross", 2000 }, { "discount", 80 } }
        };
        const ReportResult one = app::controlDiscountsResult(oneDay);
        // All three rows fall on one date, and a chart by day is drawn only from two dates on.
        QVERIFY(one.charts.empty());
        QCOMPARE(app::rowText(one.rows[0], "branch_name"), QStringLiteral("C")); // largest discount first
        // Sorted by discount the rows are C with 80, A with 30 and B with 0, so the last one is B.
        QVERIFY(one.rows[2]["rate"].is_null()); // gross 0: an empty cell
        // 80 of 2,000 is 4 percent.
        QCOMPARE(app::rowNumber(one.rows[0], "rate"), 4.0);
        // The rate comes from the sums, 110 of 3,000 = 3.67%, not from an average of the rows' own
        // rates.
        QCOMPARE(controlKpiNamed(one, "Discount rate").value, QStringLiteral("3.67%"));
        // B has a row but no discount, so it counts only in the total.
        QCOMPARE(controlKpiNamed(one, "Branch-days with discounts").value, QStringLiteral("2 / 3"));

        Rows twoDays = oneDay;
        // The earlier day is added last, which shows below that the chart sorts by date and not by
        // arrival.
        twoDays.push_back(
            Json { { "date", "2026-03-01" }, { "branch_name", "A" }, { "gross", 500 }, { "discount", 5 } });
        const ReportResult two = app::controlDiscountsResult(twoDays);
        QCOMPARE(two.charts.size(), std::size_t(1));
        QCOMPARE(two.charts[0].title, QStringLiteral("Discount by day"));
        QCOMPARE(two.charts[0].labels, (QStringList { "1 Mar", "2 Mar" }));
        // The branches of a day are added up: 30 + 0 + 80 = 110 for 2 March.
        QCOMPARE(two.charts[0].values, (QList<double> { 5, 110 }));
    }

    void voidsAndReceiptsFlags()
    {
        app::ReportDiscounts d;
        // One amount is sent as text and still counts: 100 + 50 + 25 = 175.
        d.voidRows = { Json { { "amount", 100 }, { "is_flagged", true } },
            Json { { "amount", "50" }, { "is_flagged", true } },
            Json { { "amount", 25 }, { "is_flagged", false } } };
        d.voidsByBranch = { Json { { "branch_name", "A" }, { "amount", 175 } } };
        const ReportResult v = app::controlVoidsResult(d);
        QCOMPARE(controlKpiNamed(v, "Voids").value, QStringLiteral("3"));
        QCOMPARE(controlKpiNamed(v, "Amount voided").value, app::fmtEgp(175));
        QCOMPARE(controlKpiNamed(v, "Flagged").value, QStringLiteral("2"));
        QCOMPARE(*controlKpiNamed(v, "Flagged").color, QColor(0xB9, 0x1C, 0x1C));
        // voidsByReason is empty here, so there is neither a reason nor a line below it.
        QCOMPARE(controlKpiNamed(v, "Top reason").value, app::noValue());
        QVERIFY(!controlKpiNamed(v, "Top reason").sub);
        QVERIFY(v.charts.empty()); // one branch
        QCOMPARE(v.rows[0]["flag"], Json("Yes"));
        // The cell of an unflagged row is an empty text, not "No".
        QCOMPARE(v.rows[2]["flag"], Json(""));

        d.voidRows = { Json { { "is_flagged", false } } };
        // The second reason has the larger count, yet "Kitchen error" is reported below: the KPI
        // takes the first entry and does not sort, so the order of this list decides.
        d.voidsByReason = { Json { { "reason", "Kitchen error" }, { "count", 4 } },
            Json { { "reason", "Other" }, { "count", 9 } } };
        // With a second branch there is something to compare, and the chart appears.
        d.voidsByBranch.push_back(Json { { "branch_name", "B" }, { "amount", 20 } });
        const ReportResult w = app::controlVoidsResult(d);
        QCOMPARE(controlKpiNamed(w, "Flagged").value, QStringLiteral("0"));
        QVERIFY(!controlKpiNamed(w, "Flagged").color);
        QCOMPARE(controlKpiNamed(w, "Top reason").value, QStringLiteral("Kitchen error"));
        QCOMPARE(*controlKpiNamed(w, "Top reason").sub, QStringLiteral("4 voids"));
        QCOMPARE(w.charts.size(), std::size_t(1));
        QCOMPARE(w.charts[0].labels, (QStringList { "A", "B" }));

        // Neither null nor the text "true" counts as flagged, only the JSON true of the third row.
        d.compRows
            = { Json { { "check_amount", 900 }, { "discount_amount", 900 }, { "is_flagged", nullptr } },
                  Json { { "check_amount", 100 }, { "is_flagged", "true" } },
                  Json { { "check_amount", 50 }, { "discount_amount", 10 }, { "is_flagged", true } } };
        const ReportResult s = app::controlSignedReceiptsResult(d);
        QCOMPARE(s.rows[0]["flag"], Json(""));
        QCOMPARE(s.rows[1]["flag"], Json(""));
        QCOMPARE(controlKpiNamed(s, "Flagged").value, QStringLiteral("1"));
        // Unlike the voids, a flagged receipt gives this KPI no colour.
        QVERIFY(!controlKpiNamed(s, "Flagged").color);
        QCOMPARE(controlKpiNamed(s, "Check value").value, app::fmtEgp(1050));
        // The second row has no discount and adds 0: 900 + 0 + 10 = 910.
        QCOMPARE(controlKpiNamed(s, "Discount written off").value, app::fmtEgp(910));
        // d still holds two branches of voids from above, so the signed receipts draw nothing from
        // them.
        QVERIFY(s.charts.empty()); // no comps
        QVERIFY(s.notes.isEmpty());
    }

    void cashVariance_data()
    {
        QTest::addColumn<QList<double>>("variances");
        QTest::addColumn<bool>("red");
        // The sum is -0.4: a shortage of less than one pound is still red.
        QTest::newRow("short by 40 piastres") << QList<double> { -0.1, -0.3 } << true;
        QTest::newRow("exactly zero") << QList<double> { 120, -120 } << false;
        // In binary doubles 0.1 + 0.2 - 0.3 leaves about 5.6e-17 instead of 0; such a remainder
        // must not bring a colour.
        QTest::newRow("zero but for rounding") << QList<double> { 0.1, 0.2, -0.3 } << false;
        QTest::newRow("over") << QList<double> { 5 } << false;
    }
    void cashVariance()
    {
        QFETCH(QList<double>, variances);
        QFETCH(bool, red);
        Rows audits;
        for (double v : variances)
            audits.push_back(Json { { "variance", v }, { "branches", { { "name", "Downtown" } } } });
        // An audit without a variance adds nothing to the sum, so the expected colour stays that
        // of the listed values. Its missing branch has to give a null cell and not an error.
        audits.push_back(Json { { "variance", nullptr }, { "branches", nullptr } });
        const ReportResult r = app::controlCashResult(audits);
        QCOMPARE(bool(controlKpiNamed(r, "Net variance").color), red);
        // The name arrives nested in "branches" and is lifted into a column of its own.
        QCOMPARE(app::rowText(r.rows.front(), "branch_name"), QStringLiteral("Downtown"));
        QVERIFY(r.rows.back()["branch_name"].is_null());
    }

    // The cap applies after the branch filter: the request carries the branches.
    void cashReadFiltersBranchesInTheRequest()
    {
        testsupport::LoopbackHttpServer server;
        // The same single audit answers whatever is asked, so the test judges the request and not
        // a filtering by the server.
        server.setHandler([](const testsupport::RecordedRequest&) {
            return testsupport::ScriptedResponse::json(200,
                R"([{"date":"2026-03-02","branch_id":"b2","apex_revenue":100,"actual_cash":90,"variance":-10,"branches":{"name":"Marina"}}])");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));

        // The second id has a comma in it, which also separates the entries of an "in" filter. It
        // must therefore be quoted in the request, as checked below, or it would be read as two
        // ids.
        const app::ReportFilters f = controlFilters({ QStringLiteral("b2"), QStringLiteral("b,3") });
        const ReportResult r = testsupport::waitTask(
            controlSpecNamed("cash_reconciliation").run(f, app::ReportView::simple, 0));
        QCOMPARE(r.rows.size(), std::size_t(1));
        QCOMPARE(controlKpiNamed(r, "Net variance").value, app::fmtEgp(-10));
        // The answer holds 1 row where 1,000 were asked for, so the reading ends there and no
        // second page is requested.
        QCOMPARE(server.requests().size(), 1);
        const QUrlQuery q = server.requests().first().query();
        QCOMPARE(q.queryItemValue(QStringLiteral("branch_id"), QUrl::FullyDecoded),
            QStringLiteral("in.(b2,\"b,3\")"));
        // Up to 2,000 audits, read in pages of 1,000 in a total order.
        QCOMPARE(q.queryItemValue(QStringLiteral("limit")), QStringLiteral("1000"));
        // Many audits can share a date; the id settles their order, so a row is neither repeated
        // nor skipped between two pages.
        QCOMPARE(q.queryItemValue(QStringLiteral("order")),
            QStringLiteral("date.desc.nullslast,id.asc.nullslast"));
        // The range is two conditions on the same parameter, and both end days belong to it.
        QCOMPARE(q.allQueryItemValues(QStringLiteral("date"), QUrl::FullyDecoded),
            (QStringList { "gte." + f.from, "lte." + f.to }));

        testsupport::waitTask(
            controlSpecNamed("cash_reconciliation").run(controlFilters(), app::ReportView::simple, 0));
        const QUrlQuery all = server.requests().last().query();
        // Without chosen branches the condition is left out altogether; an empty "in" list would
        // match no row.
        QVERIFY(!all.hasQueryItem(QStringLiteral("branch_id")));
    }

    void everyReportHasDemoRows()
    {
        // The demo backend has to be in place before demo mode is entered.
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        for (const app::ReportSpec& s : app::kControlSpecs()) {
            // Run in the accountant view, since the loop below also checks the columns marked for
            // the accountant.
            const ReportResult r
                = testsupport::waitTask(s.run(controlFilters(), app::ReportView::accountant, 0));
            QVERIFY2(!r.rows.empty(), qPrintable(s.id));
            QCOMPARE(r.kpis.size(), std::size_t(4));
            // A column finds its value by key, so a key missing from the row would show as an
            // empty column. review_outcome is the one key that may be absent.
            for (const app::ReportColumn& c : s.columns)
                QVERIFY2(
                    r.rows.front().contains(c.key.toStdString()) || c.key == QLatin1String("review_outcome"),
                    qPrintable(s.id + QLatin1Char('.') + c.key));
        }
        // One branch chosen: only its audits come back.
        const QString marina = app::rowText(app::DemoStore::tables().rows("branches")[1], "id");
        const ReportResult one
            = testsupport::waitTask(controlSpecNamed("cash_reconciliation")
                                        .run(controlFilters({ marina }), app::ReportView::simple, 0));
        // Checked first, because the loop below would pass on an empty result without comparing
        // anything.
        QVERIFY(!one.rows.empty());
        for (const Json& row : one.rows)
            QCOMPARE(app::rowText(row, "branch_id"), marina);
        const ReportResult pay = testsupport::waitTask(
            controlSpecNamed("payments").run(controlFilters(), app::ReportView::simple, 0));
        QStringList codes;
        for (const Json& row : pay.rows)
            codes << app::rowText(row, "_status");
        QVERIFY(codes.contains(QStringLiteral("No slip")));
        // At least one day has another status, so the demo shows days with and without a slip.
        QVERIFY(codes.size() > codes.count(QStringLiteral("No slip")));
    }

    // Pictures of the five reports in both languages and both themes, for looking at them
    // in a real window: QUILLORA_CONTROL_GALLERY=<folder> QT_QPA_PLATFORM=xcb DISPLAY=...
    void gallery()
    {
        const QString folder = qEnvironmentVariable("QUILLORA_CONTROL_GALLERY");
        // An ordinary test run has no folder set and ends here.
        if (folder.isEmpty())
            QSKIP("set QUILLORA_CONTROL_GALLERY to a folder to take the pictures");
        QDir().mkpath(folder);
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        for (const char* lang : { "en", "ar" })
            for (const bool dark : { false, true }) {
                app::AppState::instance().setLanguage(QString::fromLatin1(lang));
                // The direction belongs to the application and is set beside the language, so that
                // the Arabic pictures are laid out from right to left.
                QApplication::setLayoutDirection(
                    QLatin1String(lang) == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
                app::applyColmeraTheme(dark ? app::colmeraDarkTheme() : app::colmeraTheme());
                for (const app::ReportSpec& s : app::kControlSpecs())
                    for (const app::ReportView view :
                        { app::ReportView::simple, app::ReportView::accountant }) {
                        // Only the payments report is taken in both views, which makes 6 pictures
                        // for each language and theme, 24 in all.
                        if (view == app::ReportView::accountant && s.id != QLatin1String("payments"))
                            continue;
                        app::ReportScreen screen(s);
                        screen.resize(1400, 900);
                        screen.show();
                        // The screen loads its rows on its own after it opens; the view is
                        // switched and the picture taken only once they are there.
                        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
                        screen.setView(view);
                        // Runs the event loop for a moment, so that the layout and painting that
                        // follow the switch are done before the grab.
                        QTest::qWait(400);
                        // One arg() call with several texts fills the places in a single pass, so
                        // a percent sign in the folder name is not taken for a place.
                        const QString name
                            = QStringLiteral("%1/%2_%3_%4%5.png")
                                  .arg(folder, s.id, QLatin1String(lang),
                                      dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                      view == app::ReportView::accountant ? QStringLiteral("_accountant")
                                                                          : QString());
                        QVERIFY(screen.grab().save(name));
                    }
            }
        // cleanup() does not restore the direction or the theme, so both are put back here for the
        // tests that follow.
        QApplication::setLayoutDirection(Qt::LeftToRight);
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        app::applyColmeraTheme(app::colmeraTheme());
    }
};

QUILLORA_TEST(TestSpecsControl)
#include "test_specs_control.moc"
