/*
 * Tests the import rules below the screen, following a file's path: text is split into rows, cells
 * are read as numbers, a plan of typed records is built or the file is refused with a message, and
 * records are sent in batches. Planning yields either a plan or a refusal text, and two small
 * helpers unwrap the one a test expects. All of this works on bytes in memory except the batch
 * run, which posts to a loopback server so that a refusal halfway can be scripted.
 */
#include "app/screens/more/csv_import_rules.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/http/network_transport.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QElapsedTimer>
#include <QTest>

using app::Json;

namespace {

// The lookup result is dereferenced unchecked, so the id must be one of the known import targets.
const app::ImportTarget& csvTarget(const char* id)
{
    return *app::importTargetById(QString::fromLatin1(id));
}

// For files that must be accepted. A refusal ends the whole test process through qFatal, because a
// helper that returns a value cannot use QVERIFY, which returns without one.
app::ImportPlan csvPlanOk(const char* id, const QByteArray& bytes)
{
    auto planned = app::planImport(csvTarget(id), bytes, QStringLiteral("tenant-1"));
    if (const QString* why = std::get_if<QString>(&planned))
        qFatal("refused: %s", qPrintable(*why));
    return std::get<app::ImportPlan>(planned);
}

// An accepted file gives an empty string, which cannot start with the expected text, so a missing
// refusal fails the test.
QString csvRefusal(const char* id, const QByteArray& bytes)
{
    auto planned = app::planImport(csvTarget(id), bytes, QStringLiteral("tenant-1"));
    const QString* why = std::get_if<QString>(&planned);
    return why ? *why : QString();
}

} // namespace

class TestCsvImportRules : public QObject {
    Q_OBJECT
private slots:
    void readerTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("rows");
        using L = QList<QStringList>;
        QTest::newRow("plain LF") << QStringLiteral("a,b\n1,2\n") << L { { "a", "b" }, { "1", "2" } };
        QTest::newRow("CR LF") << QStringLiteral("a,b\r\n1,2\r\n") << L { { "a", "b" }, { "1", "2" } };
        // A carriage return alone also ends a row, and the last row needs no line end.
        QTest::newRow("lone CR") << QStringLiteral("a,b\r1,2") << L { { "a", "b" }, { "1", "2" } };
        QTest::newRow("quoted comma") << QStringLiteral("a\n\"x, y\"\n") << L { { "a" }, { "x, y" } };
        QTest::newRow("quoted line break")
            << QStringLiteral("a,b\n\"one\ntwo\",3") << L { { "a", "b" }, { "one\ntwo", "3" } };
        QTest::newRow("doubled quote")
            << QStringLiteral("a\n\"say \"\"hi\"\"\"") << L { { "a" }, { "say \"hi\"" } };
        // A quote in mid-field switches quoting on and the next switches it off. In ab"c,d"e the
        // comma is therefore text and both quotes vanish, leaving abc,de.
        QTest::newRow("quote inside a field")
            << QStringLiteral("a\nab\"c,d\"e") << L { { "a" }, { "abc,de" } };
        QTest::newRow("blank lines dropped") << QStringLiteral("a\n\n   \n1\n\n") << L { { "a" }, { "1" } };
        // A line of commas is a row of empty cells, unlike a blank line, and is dropped only when
        // it comes last.
        QTest::newRow("commas-only line kept inside")
            << QStringLiteral("a,b\n,\n1,2") << L { { "a", "b" }, { "", "" }, { "1", "2" } };
        QTest::newRow("commas-only last line dropped")
            << QStringLiteral("a,b\n1,2\n,") << L { { "a", "b" }, { "1", "2" } };
        QTest::newRow("nothing trimmed") << QStringLiteral(" a , b ") << L { { " a ", " b " } };
        // The mark stays part of the first cell here; removing it is left to planning, as the
        // employees test below shows with a file that begins with one.
        QTest::newRow("byte-order mark kept by the reader") << QStringLiteral(
            "\uFEFFname\nx") << L { { QString(QChar(0xFEFF)) + QStringLiteral("name") }, { "x" } };
    }
    void readerTable()
    {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, rows);
        QCOMPARE(app::parseCsv(text), rows);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("cell");
        // The expected value is the JSON text, which also tells whole numbers from fractions: 42
        // and 42.0 would not match.
        QTest::addColumn<QString>("json"); // empty: refused
        QTest::newRow("grouped with decimals") << "1,250.50"
                                               << "1250.5";
        QTest::newRow("grouped millions") << "-1,234,567"
                                          << "-1234567";
        QTest::newRow("leading zeros") << "007"
                                       << "7";
        QTest::newRow("decimal") << "12.5"
                                 << "12.5";
        QTest::newRow("fraction only") << ".5"
                                       << "0.5";
        // Exponent notation yields a floating-point value even when the result is whole, hence
        // 1000.0.
        QTest::newRow("exponent") << "1e3"
                                  << "1000.0";
        QTest::newRow("blanks around") << "  42 "
                                       << "42";
        // A comma is accepted only as a thousands separator. Reading 12,5 as 125 would store ten
        // times the intended amount, so the cell is refused.
        QTest::newRow("decimal comma") << "12,5"
                                       << "";
        QTest::newRow("short group") << "1,25"
                                     << "";
        QTest::newRow("long group") << "1,2500"
                                    << "";
        // The group after the comma is complete, but the leading part may have at most three
        // digits.
        QTest::newRow("grouping from four digits") << "1250,000"
                                                   << "";
        QTest::newRow("currency word") << "EGP 100"
                                       << "";
        QTest::newRow("letters") << "abc"
                                 << "";
        QTest::newRow("grouped with exponent") << "1,000e3"
                                               << "";
    }
    void numbers()
    {
        QFETCH(QString, cell);
        QFETCH(QString, json);
        const std::optional<Json> v = app::readImportNumber(cell);
        if (json.isEmpty()) {
            // The cell is the failure message, so a number accepted by mistake is named in the
            // output.
            QVERIFY2(!v, qPrintable(cell));
        } else {
            QVERIFY2(v, qPrintable(cell));
            QCOMPARE(QString::fromStdString(v->dump()), json);
        }
    }

    void recordsCarryTheTenantAndTypedValues()
    {
        // The header begins with a byte-order mark and pads the name column, and still has to
        // match. Of the four data rows, the one with only commas and the one with no name yield no
        // record, which leaves Mona and Ali.
        const app::ImportPlan plan = csvPlanOk("employees",
            "\xEF\xBB\xBF name ,role,salary,tenant_id,phone\r\n"
            "Mona,Cashier,\"1,250.50\",other-tenant,007\r\n"
            ",,,,\r\n"
            "Ali,Waiter,9000,,\r\n"
            ",Chef,7000,,\r\n");
        QCOMPARE(plan.dataRows, 4);
        QCOMPARE(int(plan.records.size()), 2);
        const Json& mona = plan.records[0];
        // The file's own tenant_id is ignored in favour of the caller's tenant, so a file cannot
        // write into another tenant. Salary becomes a number, while phone stays text and keeps its
        // leading zeros. Comparing the dump also fixes the key order.
        QCOMPARE(QString::fromStdString(mona.dump()),
            QStringLiteral(
                R"({"tenant_id":"tenant-1","name":"Mona","role":"Cashier","salary":1250.5,"phone":"007"})"));
        QCOMPARE(plan.records[1]["salary"], Json(9000));
        // Skipped rows are the data rows less the records: 4 - 2 = 2. With none skipped, as in the
        // next call, the bracket is left out.
        QCOMPARE(app::importSuccessText(2, QStringLiteral("Employees"), 2, plan.dataRows),
            QStringLiteral("✓ Imported 2 Employees row(s) (2 skipped)."));
        QCOMPARE(app::importSuccessText(3, QStringLiteral("Suppliers"), 3, 3),
            QStringLiteral("✓ Imported 3 Suppliers row(s)."));
    }

    void refusalsBeforeAnyInsert_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("bytes");
        // Only the start of the message is compared, so a row may leave out the tail, such as the
        // list of columns found.
        QTest::addColumn<QString>("starts");
        QTest::newRow("empty") << "employees" << QByteArray() << "Could not read file bytes";
        // One byte over the limit, the smallest file that must be refused for its size.
        QTest::newRow("too large") << "employees" << QByteArray(app::kImportMaxBytes + 1, 'a')
                                   << "File too large";
        QTest::newRow("Windows-1256")
            << "employees" << QByteArray("name\n\xE3\xCD\xE3\xCF\n") << "The file is not UTF-8 text";
        QTest::newRow("header only") << "employees" << QByteArray("name\n\n  \n") << "File has no data rows";
        // Unknown names are listed in header order. The file's id column is refused as well, so a
        // file cannot choose row ids.
        QTest::newRow("unknown column") << "employees" << QByteArray("name,salary,bonus,id\nMona,100,5,x\n")
                                        << "Unknown column(s): bonus, id. Allowed: name, role, position, "
                                           "phone, email, salary, branch_id, hire_date";
        QTest::newRow("case matters: a missing column, said before the allow-list")
            << "employees" << QByteArray("Name,role\nMona,Cashier\n")
            << "Missing required column(s): name. Found: Name, role";
        QTest::newRow("missing and unknown: missing first")
            << "sales" << QByteArray("date,bonus\n2024-01-31,4\n") << "Missing required column(s): amount.";
        QTest::newRow("missing required") << "sales" << QByteArray("date,covers\n2024-01-31,4\n")
                                          << "Missing required column(s): amount. Found: date, covers";
        // Row numbers count the header as row 1, so the first data row is row 2, as in a
        // spreadsheet.
        QTest::newRow("decimal comma refused") << "employees" << QByteArray("name,salary\nMona,\"12,5\"\n")
                                               << "Row 2, column salary: \"12,5\" is not a number";
        QTest::newRow("currency word refused") << "sales" << QByteArray("date,amount\n2024-01-31,EGP 100\n")
                                               << "Row 2, column amount: \"EGP 100\" is not a number";
        // The only row has covers but neither date nor amount. It is skipped rather than reported,
        // and with no record left the file is refused.
        QTest::newRow("nothing taken")
            << "sales" << QByteArray("date,amount,covers\n,,4\n") << "No valid rows to import";
    }
    void refusalsBeforeAnyInsert()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, starts);
        const QString why = csvRefusal(target.toLatin1().constData(), bytes);
        QVERIFY2(why.startsWith(starts), qPrintable(why));
    }

    // 5 MB of one-letter lines are 2.6 million rows: the reader stops at row 50,001 and
    // refuses the file, so the work is bounded by the row cap, not by the byte cap.
    void rowsPastTheCapAreRefusedBeforeReadingOn()
    {
        QByteArray lines("name\n");
        // Each line adds two bytes and the loop stops before passing the byte limit, so the size
        // check lets the file through and only the row cap can refuse it.
        while (lines.size() + 2 <= app::kImportMaxBytes)
            lines += "a\n";
        // One line end belongs to the header and is not a data row.
        const int dataRows = int(lines.count('\n')) - 1;
        QVERIFY(dataRows > 2'000'000);
        int lastHeard = 0;
        int calls = 0;
        QElapsedTimer clock;
        clock.start();
        auto planned = app::planImport(csvTarget("menu_items"), lines, QStringLiteral("tenant-1"),
            [&](int rows) {
                lastHeard = rows;
                ++calls;
            });
        const qint64 ms = clock.elapsed();
        QCOMPARE(std::get<QString>(planned), app::kImportTooManyRows);
        QCOMPARE(lastHeard, app::kImportMaxRows); // counted while reading, never past the cap
        // Progress is reported once per thousand rows, so a cap of 50,000 gives 50 calls, the last
        // one at the cap itself.
        QCOMPARE(calls, app::kImportMaxRows / 1000);
        qInfo("2.6 million one-letter rows refused after %d rows in %lld ms", lastHeard, ms);

        // Exactly the cap is taken.
        QByteArray atCap("name\n");
        for (int i = 0; i < app::kImportMaxRows; ++i)
            atCap += "a\n";
        // No progress callback is given here, so planning has to work without one.
        auto taken = app::planImport(csvTarget("menu_items"), atCap, QStringLiteral("tenant-1"));
        QVERIFY(std::holds_alternative<app::ImportPlan>(taken));
        QCOMPARE(int(std::get<app::ImportPlan>(taken).records.size()), app::kImportMaxRows);
    }

    void batchesOfFiveHundred()
    {
        const QList<QPair<int, int>> b = app::importBatches(1001);
        // Each pair is a start index and a count. 1001 rows give 0 to 499, 500 to 999 and the
        // single row 1000; an exact multiple gets no empty batch at the end.
        QCOMPARE(b, (QList<QPair<int, int>> { { 0, 500 }, { 500, 500 }, { 1000, 1 } }));
        QCOMPARE(app::importBatches(500).size(), 1);
        QVERIFY(app::importBatches(0).isEmpty());
    }

    // 1,001 rows go as 500, 500 and 1; the second refused stops the run, and the
    // message tells how many were stored.
    void aRefusedBatchStopsAndSaysWhatWasStored()
    {
        testsupport::LoopbackHttpServer server;
        int posts = 0;
        QList<int> sizes;
        server.setHandler([&](const testsupport::RecordedRequest& r) {
            ++posts;
            // The body is a JSON array of records, so its length is the size of the batch.
            sizes << int(Json::parse(r.body.toStdString()).size());
            if (posts == 2)
                return testsupport::ScriptedResponse::json(
                    409, R"({"code":"23505","message":"duplicate key"})");
            return testsupport::ScriptedResponse::json(201, "[]");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        app::Rows records;
        for (int i = 0; i < 1001; ++i)
            records.push_back(Json { { "tenant_id", "t" }, { "name", "n" + std::to_string(i) } });
        QList<int> heard;
        // Only the stored count is kept; the second argument is ignored.
        const std::function<void(int, int)> onProgress = [&](int stored, int) { heard << stored; };
        const app::ImportOutcome out
            = testsupport::waitTask(app::runImportBatches(QStringLiteral("employees"), records, onProgress));
        // Two requests for three batches: the last row is never sent once the second batch is
        // refused.
        QCOMPARE(sizes, (QList<int> { 500, 500 }));
        QCOMPARE(out.inserted, 500);
        // Progress is heard only after a batch has been stored, so the refused one adds no entry.
        QCOMPARE(heard, QList<int> { 500 });
        QVERIFY(out.failure);
        const QString text = app::importFailureText(out.inserted, 1001, *out.failure);
        QVERIFY2(
            text.startsWith(QStringLiteral("Imported 500 of 1001 row(s), then failed: ")), qPrintable(text));
        // With nothing stored the message drops the partial count and gives just the reason.
        QCOMPARE(
            app::importFailureText(0, 10, QStringLiteral("boom")), QStringLiteral("Import failed: boom"));
    }
};

QUILLORA_TEST(TestCsvImportRules)
#include "test_csv_import_rules.moc"
