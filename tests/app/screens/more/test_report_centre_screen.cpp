/*
 * Checks the report centre: its tile list, the rows each report folds from table data, and the
 * detail screen with its filters and exports. Folding is tested by calling fetchReportCentre
 * against CentreServer, a local HTTP server with scripted answers that also records requests, so
 * both the cells and the query filters can be compared. The screen tests run mostly on demo data
 * instead. A CentreServer has to exist before a fetch or a screen is started, since its
 * constructor points the shared backend client at itself.
 */
#include "app/l10n/translations.h"
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/data/ref_data.h"
#include "app/demo/demo_store.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/report_centre_screen.h"
#include "app/services/report_exporter.h"
#include "app/utils/values.h"
#include "platform/documents/document_output.h"
#include "platform/documents/export_files.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/pdf_text.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using app::_ReportDef;
using app::_ReportDetailScreen;
using app::Json;
using app::ReportCentreQuery;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;

namespace {

// An unknown key gives a default definition with an empty key rather than stopping the test.
_ReportDef defOf(const QString& key)
{
    for (const _ReportDef& d : app::reportCentreDefs())
        if (d.key == key)
            return d;
    return {};
}

// A loopback backend answering each table with scripted rows (anything else: []).
struct CentreServer {
    testsupport::LoopbackHttpServer server;
    QMap<QString, QByteArray> answers;

    // Starts answering before the client is configured. The handler captures this object, so it
    // must stay in place for as long as requests may arrive.
    CentreServer()
    {
        server.setHandler([this](const RecordedRequest& r) {
            return ScriptedResponse::json(200, answers.value(r.path, "[]"));
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        // Replaces the shared client with one that talks to the loopback address and keeps its
        // session in memory.
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
    }
    // Answers are stored under the full request path; a second call for the same table replaces
    // the first. Filters in the query have no effect on what is sent back.
    void answer(const QString& table, const QByteArray& json) { answers.insert("/rest/v1/" + table, json); }
    // Returns the recorded requests for one table in order, so last() is the query of the latest
    // fetch.
    QList<RecordedRequest> requestsTo(const QString& table) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests())
            if (r.path == "/rest/v1/" + table)
                out << r;
        return out;
    }
};

// Runs a report for the fixed range 15 March to 14 April 2026, which starts in mid-month so that
// month rounding shows. Without a branch the report covers them all.
app::Rows fetch(const QString& key, std::optional<QString> branch = std::nullopt)
{
    return testsupport::waitTask(
        app::fetchReportCentre(key, ReportCentreQuery { QDate(2026, 3, 15), QDate(2026, 4, 14), branch }));
}

// Joins the display cells of a row with bars, so a whole report can be compared as a short list of
// strings.
QStringList cellsOf(const QString& key, const app::Rows& rows)
{
    QStringList out;
    for (const Json& r : rows)
        out << app::reportCentreRowValues(key, r).join(QLatin1Char('|'));
    return out;
}

void waitLoaded(_ReportDetailScreen& s)
{
    QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
}

} // namespace

class TestReportCentreScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // Some tests use the loopback server and never enter the demo, so the exit is conditional.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        // Cached reference data came from this test's backend and must not reach the next one.
        app::RefData::invalidate();
    }

    void theCentreListsThirteenTilesInOrder()
    {
        QVERIFY(app::ScreenRegistry::instance().has(QStringLiteral("ReportCentreScreen")));
        app::ReportCentreScreen screen;
        QCOMPARE(screen.tiles().size(), 13);
        QCOMPARE(screen.tiles().first()->objectName(), QStringLiteral("tile_sales_daily"));
        QCOMPARE(screen.tiles().last()->objectName(), QStringLiteral("tile_headcount"));
        QCOMPARE(defOf("covers_avg").icon, QStringLiteral("\U0001F37D\uFE0F"));
    }

    // Every report opens with rows in demo mode, and its CSV holds the cells shown.
    // Every report's column headers in Arabic: the table on screen speaks the interface's
    // language (13 reports, each header with its row).
    void headersInArabic()
    {
        for (const _ReportDef& d : app::reportCentreDefs()) {
            for (const QString& head : app::reportCentreColumns(d.key)) {
                // A header that comes back unchanged counts as untranslated. The currency code is
                // checked as well, because a translated header could still carry it.
                const QString ar = app::trL(head, true);
                QVERIFY2(ar != head, qPrintable(d.key + QStringLiteral(": ") + head));
                QVERIFY2(!ar.contains(QStringLiteral("EGP")), qPrintable(ar));
            }
        }
    }

    void everyReportHasDemoRows_data()
    {
        QTest::addColumn<QString>("key");
        // The rows are made from the report list itself, so a report added there is tested without
        // a change here.
        for (const _ReportDef& d : app::reportCentreDefs())
            QTest::newRow(qPrintable(d.key)) << d.key;
    }
    void everyReportHasDemoRows()
    {
        QFETCH(QString, key);
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        _ReportDetailScreen screen(defOf(key));
        screen.resize(800, 700);
        screen.show();
        // The branches are awaited along with the rows, because the branch picker is checked
        // below.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading() && !screen.branches().empty(), 8000);
        QVERIFY2(!screen.rows().empty(), qPrintable(key));
        QVERIFY(screen.table());
        QCOMPARE(screen.table()->rowCount(), int(screen.rows().size()));
        QCOMPARE(screen.table()->columnCount(), int(screen._columns().size()));
        QVERIFY(!screen.exportButton()->isHidden());
        QVERIFY(screen.branchPicker());

        screen.exportCsv();
        // The path is rebuilt from the screen's own title and dates with the exporter's naming
        // function, so the test follows a change of the naming rule.
        const QString path = platform::documents::exportFolder() + QLatin1Char('/')
            + app::ReportExporter::fileName(
                screen.def().title, screen.fromDate(), screen.toDate(), QStringLiteral("csv"));
        QFile f(path);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray bytes = f.readAll();
        // The file must start with the header text itself, without a UTF-8 byte order mark.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One line for the header and one for each row.
        QCOMPARE(lines.size(), int(screen.rows().size()) + 1);
        // The file holds the shown row with its figures ungrouped: each reads as a number.
        QStringList written;
        const QStringList plain
            = app::reportCentreRowValues(key, screen.rows().front(), app::CentreFigures::plain);
        // Compares the first row cell by cell. A cell that parses as a number once its commas are
        // gone, such as 1,050.00, must be written in a form that parses directly and has the same
        // value; other cells must be written exactly as shown.
        for (int c = 0; c < screen.table()->columnCount(); ++c) {
            const QString shown = screen.table()->item(0, c)->text();
            QString figure = shown;
            if (bool grouped = false; figure.remove(QLatin1Char(',')).toDouble(&grouped), grouped) {
                bool number = false;
                plain.value(c).toDouble(&number);
                QVERIFY2(number, qPrintable(plain.value(c)));
                QCOMPARE(plain.value(c).toDouble(), figure.toDouble());
            } else {
                QCOMPARE(plain.value(c), shown);
            }
            // Each cell is expected in quotes, numbers included.
            written << QLatin1Char('"') + plain.value(c) + QLatin1Char('"');
        }
        QCOMPARE(lines.value(1), written.join(QLatin1Char(',')));
        auto* snack = platform::ui::SnackBar::current(&screen);
        QVERIFY(snack && snack->text().contains(QFileInfo(path).fileName()));
    }

    // Choosing a branch in the picker rebuilds the filters from inside the picker's own
    // signal and narrows the next load.
    void choosingABranchReloads()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        _ReportDetailScreen screen(defOf("headcount"));
        screen.resize(800, 700);
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading() && screen.branchPicker(), 8000);
        // The unfiltered row count is kept to prove that the branch really narrowed the result and
        // that the demo did not start with a single row.
        const int before = int(screen.rows().size());
        QComboBox* picker = screen.branchPicker();
        QCOMPARE(picker->itemText(0), QStringLiteral("All Branches"));
        picker->setCurrentIndex(1);
        // QComboBox sends activated for a user's choice but not for setCurrentIndex, so the signal
        // is emitted by hand.
        emit picker->activated(1);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        QCOMPARE(screen.branchId(), std::optional<QString>(picker->itemData(1).toString()));
        QCOMPARE(int(screen.rows().size()), 1);
        QVERIFY(before > 1);
        // The rebuilt filters hold a new picker, which must show the chosen branch again instead
        // of falling back to the first entry.
        QVERIFY(screen.branchPicker() != picker);
        QCOMPARE(screen.branchPicker()->currentIndex(), 1);
    }

    void salesFolding()
    {
        CentreServer s;
        // The rows mix the cases that matter: an amount as text, null discount and covers, a
        // branch without a name, and a date before the range. The server does not filter, so all
        // four rows reach the folding code.
        s.answer("sales",
            R"([{"date":"2026-04-02","branch_id":"b1","amount":900,"discount_amount":100,"covers":4,"branches":{"name":"Marina"}},
                {"date":"2026-04-02","branch_id":"b1","amount":"50","discount_amount":null,"covers":null,"branches":{"name":"Marina"}},
                {"date":"2026-04-03","branch_id":"b2","amount":300,"discount_amount":0,"covers":3,"branches":null},
                {"date":"2026-03-01","branch_id":"b2","amount":10,"discount_amount":0,"covers":1,"branches":null}])");
        // Days come newest first and rows of the same day and branch are merged: 900 + 100 + 50 =
        // 1,050.00. Null covers count as zero, and a branch without a name leaves its cell empty.
        QCOMPARE(cellsOf("sales_daily", fetch("sales_daily")),
            (QStringList { "2026-04-03||300.00|3", "2026-04-02|Marina|1,050.00|4", "2026-03-01||10.00|1" }));
        // April adds up both branches: 1,050 + 300 = 1,350.00.
        QCOMPARE(cellsOf("sales_monthly", fetch("sales_monthly")),
            (QStringList { "2026-04|1,350.00", "2026-03|10.00" }));
        // Monthly revenue reads from the first of the From date's month.
        const QUrlQuery monthly = s.requestsTo("sales").last().query();
        QVERIFY(monthly.allQueryItemValues("date").contains("gte.2026-03-01"));
        // The average is revenue over covers: 1,050 / 4 = 262.50 and 310 / 4 = 77.50. A branch
        // without a name is shown by its id here. b2 appears although b1 was asked for, because
        // the scripted server ignores the filter; the filter itself is checked in the query below.
        QCOMPARE(cellsOf("covers_avg", fetch("covers_avg", QStringLiteral("b1"))),
            (QStringList { "Marina|4|1,050.00|262.50", "b2|4|310.00|77.50" }));
        const QUrlQuery covers = s.requestsTo("sales").last().query();
        QCOMPARE(covers.queryItemValue("covers"), QStringLiteral("gt.0"));
        QCOMPARE(covers.queryItemValue("branch_id"), QStringLiteral("eq.b1"));
        // Unlike the monthly report, this one starts on the From date itself and includes the To
        // date.
        QVERIFY(covers.allQueryItemValues("date").contains("gte.2026-03-15"));
        QVERIFY(covers.allQueryItemValues("date").contains("lte.2026-04-14"));
    }

    void countsAndMissingStatuses()
    {
        CentreServer s;
        s.answer("expense_claims",
            R"([{"amount":100,"status":"approved"},{"amount":null,"status":null},{"amount":50.5,"status":"approved"}])");
        s.answer("purchase_orders", R"([{"status":null},{"status":"received"}])");
        s.answer("maintenance_requests", R"([{"status":null},{"status":"repaired"},{"status":null}])");
        s.answer("inventory_movements",
            R"([{"movement_type":"transfer_out","total_value":10},{"movement_type":null,"total_value":null}])");
        // A claim without a status counts as pending and a null amount as zero; the approved ones
        // add up to 100 + 50.5 = 150.50.
        QCOMPARE(cellsOf("expense_claims", fetch("expense_claims")),
            (QStringList { "approved|2|150.50", "pending|1|0.00" }));
        // The fallback for a missing status differs by report: unknown for purchase orders, open
        // for maintenance requests.
        QCOMPARE(cellsOf("purchase_orders", fetch("purchase_orders")),
            (QStringList { "unknown|1", "received|1" }));
        QCOMPARE(
            cellsOf("maintenance_sum", fetch("maintenance_sum")), (QStringList { "open|2", "repaired|1" }));
        // Underscores in the movement type are shown as spaces.
        QCOMPARE(cellsOf("inventory_moves", fetch("inventory_moves")),
            (QStringList { "transfer out|1|10.00", "unknown|1|0.00" }));
        // Creation-time reports run from the From day to the day after To.
        const QUrlQuery q = s.requestsTo("expense_claims").last().query();
        // Creation times carry an hour, so the upper bound is "before 15 April": a "up to 14
        // April" bound would lose what was created during that last day.
        QVERIFY(q.allQueryItemValues("created_at").contains("gte.2026-03-15"));
        QVERIFY(q.allQueryItemValues("created_at").contains("lt.2026-04-15"));
        QCOMPARE(q.queryItemValue("limit"), QStringLiteral("1000")); // pages of 1,000, up to 2,000
    }

    void trainingAndSmsIgnoreTheBranch()
    {
        CentreServer s;
        s.answer("training_programs", R"([{"id":"p1","name":"Fire Safety"},{"id":"p2","name":"Allergens"}])");
        // Replaces the handler set by the constructor, because the sessions answer depends on the
        // programme asked for. Other tables still fall through to the stored answers.
        s.server.setHandler([&s](const RecordedRequest& r) {
            if (r.path == "/rest/v1/training_sessions")
                return ScriptedResponse::json(200,
                    r.query().queryItemValue("program_id") == "eq.p1" ? R"([{"id":"s1"},{"id":"s2"}])"
                                                                      : "[]");
            if (r.path == "/rest/v1/training_enrollments")
                return ScriptedResponse::json(200, R"([{"id":"e1"},{"id":"e2"},{"id":"e3"}])");
            if (r.path == "/rest/v1/sms_credit_ledger")
                return ScriptedResponse::json(
                    200, R"([{"delta":500},{"delta":0},{"delta":-7},{"delta":null}])");
            if (r.path == "/rest/v1/sms_log")
                return ScriptedResponse::json(200, R"([{"id":1},{"id":2}])");
            return ScriptedResponse::json(200, s.answers.value(r.path, "[]"));
        });
        // Fire Safety has two sessions and three passed enrolments, giving 3. Allergens has no
        // sessions and is still listed, with 0.
        QCOMPARE(cellsOf("training_compliance", fetch("training_compliance", QStringLiteral("b1"))),
            (QStringList { "Fire Safety|3", "Allergens|0" }));
        QCOMPARE(s.requestsTo("training_enrollments").size(), 1); // none for a programme without sessions
        QCOMPARE(s.requestsTo("training_enrollments").first().query().queryItemValue("status"),
            QStringLiteral("eq.passed"));
        // Positive deltas are credits added and negative ones credits used, shown without the
        // sign: 500 and 7. The zero and the null change neither sum, and the messages are the two
        // log rows.
        QCOMPARE(cellsOf("sms_usage", fetch("sms_usage", QStringLiteral("b1"))),
            (QStringList { "Credits Added|500", "Credits Used|7", "Messages Sent|2" }));
        // Branch b1 was passed to both fetches, yet the requests for these tables must not mention
        // it.
        for (const QString& t : { QStringLiteral("training_programs"), QStringLiteral("sms_credit_ledger") })
            for (const RecordedRequest& r : s.requestsTo(t))
                QVERIFY(!r.query().hasQueryItem(QStringLiteral("branch_id")));
    }

    void aValueOfTheWrongKindFailsTheLoad_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("rows");
        // Text is refused for a claim amount, whereas salesFolding shows that a sales amount may
        // arrive as text.
        QTest::newRow("claim amount as text")
            << "expense_claims"
            << "expense_claims" << QByteArray(R"([{"amount":"12","status":"paid"}])");
        // Covers are whole numbers, so 2.5 fails the load instead of being rounded.
        QTest::newRow("covers with a fraction")
            << "sales_daily"
            << "sales" << QByteArray(R"([{"date":"2026-04-01","amount":1,"covers":2.5}])");
        QTest::newRow("delta as text") << "sms_usage"
                                       << "sms_credit_ledger" << QByteArray(R"([{"delta":"5"}])");
    }
    void aValueOfTheWrongKindFailsTheLoad()
    {
        QFETCH(QString, key);
        QFETCH(QString, table);
        QFETCH(QByteArray, rows);
        CentreServer s;
        s.answer(table, rows);
        _ReportDetailScreen screen(defOf(key));
        screen.resize(700, 600);
        screen.show();
        QSignalSpy loaded(&screen, &_ReportDetailScreen::loaded);
        // The signal is awaited because it is sent for a failed load too; an empty row list alone
        // would look the same before loading ended.
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, 8000);
        QVERIFY(screen.rows().empty());
        // One bad value discards the whole report: no partial table is left and the export button
        // is hidden.
        QVERIFY(!screen.table());
        QVERIFY(screen.exportButton()->isHidden());
        auto* snack = platform::ui::SnackBar::current(&screen);
        QVERIFY(snack);
        QVERIFY(snack->text().startsWith(QStringLiteral("Could not load report: ")));
        QCOMPARE(snack->background(), QColor(0xB9, 0x1C, 0x1C));
    }

    void defaultRangeIsThirtyDaysThroughToday()
    {
        CentreServer s;
        _ReportDetailScreen screen(defOf("purchase_orders"));
        const QDate today = platform::clock().nowLocal().date();
        QCOMPARE(screen.toDate(), today);
        // 2,592,000 seconds are 30 times 86,400, so the start is 30 days of elapsed time before
        // now, cut to its date.
        QCOMPARE(screen.fromDate(), platform::clock().nowLocal().addSecs(-2'592'000).date());
        // The first load is allowed to finish, so that the next wait is about the load started by
        // setRange.
        waitLoaded(screen);
        // A From date after the To date finds nothing and shows the empty state.
        screen.setRange(today, today.addDays(-3));
        waitLoaded(screen);
        QVERIFY(screen.findChild<QWidget*>(QStringLiteral("emptyState")));
    }

    void exportFailuresShowInRed()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        _ReportDetailScreen screen(defOf("headcount"));
        screen.resize(700, 600);
        screen.show();
        waitLoaded(screen);
        QVERIFY(!screen.rows().empty());

        // The export folder cannot be made: a plain file stands where it goes.
        const QString folder = platform::documents::exportFolder();
        // An earlier export may have made the folder already, and a file cannot take its name
        // until it is gone.
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        screen.exportCsv();
        // The blocking file is removed before the checks, because a failed check returns at once
        // and would leave it in the way of later exports.
        QFile::remove(folder);
        auto* snack = platform::ui::SnackBar::current(&screen);
        QVERIFY(snack);
        QVERIFY2(snack->text().startsWith(QStringLiteral("Export failed: ")), qPrintable(snack->text()));
        QCOMPARE(snack->background(), QColor(0xB9, 0x1C, 0x1C));

        QByteArray printed;
        // Takes the place of real printing: the PDF bytes are kept for reading and true reports
        // the print as done.
        const auto old
            = platform::documents::setPrintHandler([&](QWidget*, const QByteArray& pdf, const QString&) {
                  printed = pdf;
                  return true;
              });
        screen.exportPdf();
        // The old handler is put back before the checks that can return early, since this one
        // refers to local variables.
        platform::documents::setPrintHandler(old);
        const QString text = testsupport::pdfText(printed);
        // The printed page must carry the report's title, its description and a column header.
        QVERIFY(text.contains(QStringLiteral("Employee Headcount")));
        QVERIFY(text.contains(QStringLiteral("Active staff by branch & dept")));
        QVERIFY(text.contains(QStringLiteral("Active Staff")));
    }
};

QUILLORA_TEST(TestReportCentreScreen)
#include "test_report_centre_screen.moc"
