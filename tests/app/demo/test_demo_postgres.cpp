// Holds the demo backend's REST emulation against the real database: the same rows go
// into PostgreSQL 15 (started here in a temporary folder) and into a demo table, and
// every query of the table below runs through the emulation and through its SQL; the
// rows returned, their order and the exact count must agree.
//
// Collation: the database is created with LC_COLLATE "C" (texts order by code point,
// which the emulation does too) and LC_CTYPE "C.UTF-8" (so ILIKE folds the case of
// accented letters as the emulation's case-insensitive match does). The session zone
// is the clock's zone (Africa/Cairo): a time written without an offset means the same
// moment to both.

#include "app/demo/demo_contract.h"
#include "app/demo/demo_rest.h"
#include "app/demo/demo_store.h"
#include "app/domain/operations/store_requisition_rules.h"
#include "app/reports/report_data.h"
#include "app/screens/cost_control/invoice_upload_screen.h"
#include "app/screens/cost_control/recipe_kit.h"
#include "app/screens/purchasing/purchase_orders_rules.h"
#include "tests/app/demo/demo_requests.h"
#include "tests/support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <sys/stat.h>
#include <numeric>
#include <set>
#include <unistd.h>

using app::DemoAnswer;
using app::DemoContract;
using app::DemoRest;
using app::DemoStore;
using app::DemoTables;
using app::Json;

namespace {

// Debian's folder for the version 15 programs. initTestCase() skips the whole class when initdb or
// psql is not in it.
const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

// Mixed kinds on purpose: numbers stored as numbers and as text, booleans as text,
// times written with Z, with an offset, without one, with micro- and milliseconds.
const char* const kRows = R"([
 {"id":1,"status":"open","name":"Café Nile","amount":99.5,"qty":3,"done":true,"day":"2026-03-01","at":"2026-03-10T02:30:00Z","code":"0041"},
 {"id":2,"status":"Open","name":"café nile","amount":"150","qty":"7","done":"true","day":"2026-03-09","at":"2026-03-10 09:15:00","code":"9"},
 {"id":3,"status":"closed","name":"CAFÉ","amount":100,"qty":10,"done":false,"day":null,"at":"2026-03-10T05:00:00+02:00","code":"10"},
 {"id":4,"status":null,"name":"Éclair","amount":5.0,"qty":null,"done":null,"day":"2026-02-28","at":"2026-03-10T03:00:00.000Z","code":null},
 {"id":5,"status":"","name":"eclair","amount":5,"qty":0,"done":false,"at":"2026-03-10T03:00:00.123456+00:00","code":"0041"},
 {"id":6,"status":"paid","name":"Tea\ncoffee","amount":"99.50","qty":2,"done":true,"day":"2026-03-10","at":null,"code":"a"},
 {"id":7,"status":"paid","name":"50% off","amount":-2.25,"qty":-1,"done":null,"day":"2026-03-10","at":"2026-03-09T23:59:59.999Z","code":"A"},
 {"id":8,"status":"open","name":"under_score","amount":null,"qty":5,"done":true,"day":"2026-01-15","at":"2026-03-10 04:59:00","code":"b"},
 {"id":9,"status":"Closed","name":"قهوة","amount":1e3,"qty":12,"done":false,"day":"2026-03-02","at":"2026-03-10T03:00:00Z","code":"B"},
 {"id":10,"status":"open","name":"zeta","amount":"0","qty":"12","done":"false","day":"2026-03-05","at":"2026-03-11T00:00:00+02:00","code":"é"},
 {"id":11,"status":"paid","name":"Apple, Inc.","amount":12.345,"qty":4,"done":true,"day":null,"at":"2026-03-10T06:00:00+05:30","code":"Z"},
 {"id":12,"status":null,"name":null,"amount":7,"qty":null,"done":null,"day":null,"at":null,"code":null},
 {"id":13,"status":"open","name":"a\\b","amount":"1e2","qty":1,"done":true,"day":"2026-03-03","at":"2026-03-10T03:00:00+00","code":"ß"},
 {"id":14,"status":"void","name":"Émile","amount":0.1,"qty":8,"done":false,"day":"2026-03-04","at":"2026-03-10T12:00:00Z","code":"😀"}
])";

// One query written twice, for the emulation and for the database. queriesAgreeWithTheDatabase()
// puts the SQL parts into one SELECT and appends the REST part to the probe's address, so both
// sides must be edited together.
struct Case {
    const char* rest; // the query string after select=id
    const char* where; // its SQL condition
    // When this is empty the order is not under test: the SQL sorts by id and the demo's ids are
    // sorted the same way before comparing.
    const char* order; // its SQL order; empty: compared in id order
    // Applies to the rows only. The exact count ignores offset and limit on both sides, so 14 rows
    // with OFFSET 3 LIMIT 4 still count as 14.
    const char* page; // SQL OFFSET/LIMIT, matching the query's own
};

// Every operator the program sends, with nulls on purpose, and the groups and orders
// its screens build.
const Case kCases[] = {
    // comparisons on a column with nulls: only `is` matches null
    { "status=eq.open", "status = 'open'", "", "" },
    { "status=neq.paid", "status <> 'paid'", "", "" },
    { "status=eq.", "status = ''", "", "" },
    { "status=not.eq.open", "NOT (status = 'open')", "", "" },
    { "status=in.(open,paid)", "status IN ('open','paid')", "", "" },
    { "status=not.in.(open,paid)", "NOT (status IN ('open','paid'))", "", "" },
    { "status=in.()", "status = ANY('{}')", "", "" },
    { "status=in.(\"\",void)", "status IN ('','void')", "", "" },
    { "status=is.null", "status IS NULL", "", "" },
    { "status=not.is.null", "status IS NOT NULL", "", "" },
    { "status=gt.o", "status > 'o'", "", "" },
    { "status=lte.Open", "status <= 'Open'", "", "" },
    // numbers stored as numbers and as text
    { "amount=gt.99.5", "amount > 99.5", "", "" },
    { "amount=gte.100", "amount >= 100", "", "" },
    { "amount=lt.5", "amount < 5", "", "" },
    { "amount=lte.5", "amount <= 5", "", "" },
    { "amount=eq.5", "amount = 5", "", "" },
    { "amount=eq.99.5", "amount = 99.5", "", "" },
    { "amount=neq.5", "amount <> 5", "", "" },
    { "amount=not.gt.50", "NOT (amount > 50)", "", "" },
    { "amount=in.(5,100,1000)", "amount IN (5,100,1000)", "", "" },
    { "amount=not.in.(5,100)", "NOT (amount IN (5,100))", "", "" },
    { "qty=gte.7", "qty >= 7", "", "" },
    { "qty=eq.12", "qty = 12", "", "" },
    { "qty=lt.0", "qty < 0", "", "" },
    // booleans, also stored as text
    { "done=is.true", "done IS TRUE", "", "" },
    { "done=is.false", "done IS FALSE", "", "" },
    { "done=not.is.true", "done IS NOT TRUE", "", "" },
    { "done=eq.true", "done = true", "", "" },
    { "done=neq.true", "done <> true", "", "" },
    { "done=is.null", "done IS NULL", "", "" },
    // dates and timestamps in several forms
    { "day=gte.2026-03-01", "day >= '2026-03-01'", "", "" },
    { "day=lt.2026-03-05", "day < '2026-03-05'", "", "" },
    { "day=eq.2026-03-10", "day = '2026-03-10'", "", "" },
    { "at=gte.2026-03-10T03:00:00.000Z", "at >= '2026-03-10T03:00:00.000Z'", "", "" },
    { "at=lt.2026-03-10T03:00:00Z", "at < '2026-03-10T03:00:00Z'", "", "" },
    { "at=eq.2026-03-10T03:00:00Z", "at = '2026-03-10T03:00:00Z'", "", "" },
    { "at=gt.2026-03-10T03:00:00.123Z", "at > '2026-03-10T03:00:00.123Z'", "", "" },
    { "at=lte.2026-03-10", "at <= '2026-03-10'", "", "" },
    { "at=gte.2026-03-10 05:00:00", "at >= '2026-03-10 05:00:00'", "", "" },
    // like and ilike: accents, case, wildcards, escapes, line breaks
    { "name=like.50*", "name LIKE '50%'", "", "" },
    { "name=ilike.*caf%C3%A9*", "name ILIKE '%café%'", "", "" },
    { "name=ilike.*CAF%C3%89*", "name ILIKE '%CAFÉ%'", "", "" },
    { "name=ilike.%C3%A9clair", "name ILIKE 'éclair'", "", "" },
    { "name=like.under_score", "name LIKE 'under_score'", "", "" },
    { "name=like.under%5C_score", "name LIKE 'under\\_score'", "", "" },
    { "name=like.*coffee*", "name LIKE '%coffee%'", "", "" },
    { "name=ilike.*nile", "name ILIKE '%nile'", "", "" },
    { "name=not.ilike.*caf%C3%A9*", "NOT (name ILIKE '%café%')", "", "" },
    { "name=like.*%5C%25*", "name LIKE '%\\%%'", "", "" },
    { "name=like.a%5C%5Cb", "name LIKE 'a\\\\b'", "", "" },
    { "code=like._", "code LIKE '_'", "", "" },
    { "code=ilike.%C3%89", "code ILIKE 'É'", "", "" },
    // or/and groups, nested, negated, quoted values
    { "or=(status.eq.closed,day.is.null)", "status = 'closed' OR day IS NULL", "", "" },
    { "or=(amount.gt.100,and(status.eq.open,done.is.true))",
        "amount > 100 OR (status = 'open' AND done IS TRUE)", "", "" },
    { "or=(name.ilike.%22*apple,%20inc*%22,id.eq.9)", "name ILIKE '%apple, inc%' OR id = 9", "", "" },
    { "or=(id.in.(1,2),status.eq.void)", "id IN (1,2) OR status = 'void'", "", "" },
    { "not.or=(status.eq.open,status.eq.paid)", "NOT (status = 'open' OR status = 'paid')", "", "" },
    { "and=(amount.gte.5,or(done.is.true,day.is.null))", "amount >= 5 AND (done IS TRUE OR day IS NULL)", "",
        "" },
    { "or=(status.neq.paid,qty.lt.3)", "status <> 'paid' OR qty < 3", "", "" },
    { "not.and=(status.eq.open,done.is.true)", "NOT (status = 'open' AND done IS TRUE)", "", "" },
    { "or=(done.eq.false,done.is.null)&status=not.is.null",
        "(done = false OR done IS NULL) AND status IS NOT NULL", "", "" },
    { "or=(at.lt.2026-03-10T03:00:00Z,not.and(id.gte.5,id.lte.9))&done=not.is.null",
        "(at < '2026-03-10T03:00:00Z' OR NOT (id >= 5 AND id <= 9)) AND done IS NOT NULL", "", "" },
    { "or=(status.eq.open,status.eq.Closed)&amount=gte.0&qty=not.is.null",
        "(status = 'open' OR status = 'Closed') AND amount >= 0 AND qty IS NOT NULL", "", "" },
    // order: several keys, nulls first and last, the database's defaults
    { "order=amount.desc.nullslast,id.asc", "true", "amount DESC NULLS LAST, id", "" },
    { "order=amount.asc,id.asc", "true", "amount, id", "" },
    { "order=amount.desc,id.asc", "true", "amount DESC, id", "" },
    { "order=status.asc.nullsfirst,qty.desc.nullslast,id.asc", "true",
        "status NULLS FIRST, qty DESC NULLS LAST, id", "" },
    { "order=name.asc,id.asc", "true", "name, id", "" },
    { "order=name.desc.nullslast,id.asc", "true", "name DESC NULLS LAST, id", "" },
    { "order=code.asc,id.desc", "true", "code, id DESC", "" },
    { "order=at.asc,id.asc", "true", "at, id", "" },
    { "order=at.desc.nullslast,id.asc", "true", "at DESC NULLS LAST, id", "" },
    { "order=day.desc.nullslast,id.desc", "true", "day DESC NULLS LAST, id DESC", "" },
    { "order=done.asc,id.asc", "true", "done, id", "" },
    // offset, limit and exact counts
    { "order=id.asc&offset=3&limit=4", "true", "id", "OFFSET 3 LIMIT 4" },
    { "status=not.is.null&order=name.desc.nullslast,id.asc&limit=5", "status IS NOT NULL",
        "name DESC NULLS LAST, id", "LIMIT 5" },
    { "amount=gte.0&order=amount.asc,id.asc&offset=2&limit=3", "amount >= 0", "amount, id",
        "OFFSET 2 LIMIT 3" },
    { "order=id.asc&offset=20&limit=5", "true", "id", "OFFSET 20 LIMIT 5" },
    { "order=id.asc&limit=0", "true", "id", "LIMIT 0" },
};

// Queries the database refuses: the emulation must refuse them too.
struct Refusal {
    // Appended after select=id, and also used as the name of the test's data row.
    const char* rest;
    // The value is a quoted literal, so the database tries to convert it to the column's type.
    // Unquoted, abc would be read as a column name and refused with another code.
    const char* sql;
    const char* code; // the SQLSTATE both answer
};
const Refusal kRefusals[] = {
    { "amount=eq.abc", "SELECT id FROM probe WHERE amount = 'abc'", "22P02" },
    { "qty=in.(1,x)", "SELECT id FROM probe WHERE qty IN ('1','x')", "22P02" },
    { "done=eq.maybe", "SELECT id FROM probe WHERE done = 'maybe'", "22P02" },
    { "at=gt.yesterday-ish", "SELECT id FROM probe WHERE at > 'yesterday-ish'", "22007" },
};

// Writes a JSON value as an untyped SQL literal. Strings are quoted whatever they hold, so a
// number kept as text, such as "150", becomes '150' and the database converts it to the column's
// type on insert.
QString sqlLiteral(const Json& v)
{
    if (v.is_null())
        return QStringLiteral("NULL");
    // A quote inside the text is doubled, so O'Neil becomes 'O''Neil'. Backslashes stay as they
    // are, because PostgreSQL's ordinary literals give them no special meaning by default.
    if (v.is_string())
        return QLatin1Char('\'')
            + QString::fromStdString(v.get<std::string>()).replace(QLatin1Char('\''), QStringLiteral("''"))
            + QLatin1Char('\'');
    // The JSON text of a number or a boolean, such as 99.5 or true, is valid SQL as it stands.
    return QString::fromStdString(v.dump());
}

// A seeded value as a literal of its column's type.
QString typedLiteral(const Json& v, std::string_view type)
{
    if (v.is_null())
        return QStringLiteral("NULL");
    const QString t = QString::fromUtf8(type.data(), qsizetype(type.size()));
    // Has to come before the string case: a JSON string must keep its own double quotes to be
    // valid jsonb, so x is written as '"x"'::jsonb. Wrapping the dump in a Json string lets
    // sqlLiteral() do the quoting.
    if (type == "jsonb")
        return sqlLiteral(Json(v.dump())) + QStringLiteral("::jsonb");
    // JSON writes a list in brackets, which is not the text form of a PostgreSQL array, so the
    // list goes in as jsonb and is unpacked: ["a","b"] gives a two-element text[] and [] gives an
    // empty array.
    if (type.ends_with("[]") && v.is_array())
        return QStringLiteral("ARRAY(SELECT jsonb_array_elements_text(%1::jsonb))::%2")
            .arg(sqlLiteral(Json(v.dump())), t);
    if (v.is_string())
        return sqlLiteral(v) + QStringLiteral("::") + t;
    // An object or list in a column of another type goes in as its JSON text, cast to that type.
    if (v.is_object() || v.is_array())
        return sqlLiteral(Json(v.dump())) + QStringLiteral("::") + t;
    // The parentheses matter for negative numbers, since :: binds tighter than the minus sign:
    // (-2.25)::numeric casts the whole value.
    return QLatin1Char('(') + sqlLiteral(v) + QStringLiteral(")::") + t;
}

// Rows matched one by one with the database's: the database gives a row without an id
// one of its own.
bool everyRowHasAnId(const app::Rows& rows)
{
    // An empty table passes as well, so the callers check the number of rows themselves.
    return std::all_of(rows.begin(), rows.end(), [](const Json& r) { return r.contains("id") && !r["id"].is_null(); });
}

// The schema file, cut where its foreign keys begin.
QStringList schemaParts()
{
    // An empty list means that the file can't be read or has lost its heading; the caller notices
    // because it asks for exactly two parts.
    QFile f(QStringLiteral(QUILLORA_SOURCE_DIR "/docs/backend-schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    // The heading is matched to the letter, on a line of its own, so rewording it in the schema
    // file breaks the split.
    const qsizetype at = text.indexOf(QStringLiteral("\n-- Foreign keys\n"));
    if (at < 0)
        return {};
    // The rows go in between the two parts. Without foreign keys the tables can be filled in any
    // order, and adding the keys afterwards makes the database check every row already stored.
    return { text.left(at), text.mid(at) };
}

} // namespace

// Qt Test runs the slots in the order they are declared, and this class depends on it:
// initTestCase() starts the server and fills the probe table, theSeededRowsLoadIntoTheSchema()
// builds the schema_load database, and the tests after it compare the demo store with that
// database or skip when it did not load. They share one server, so a slot moved above the loading
// one would be skipped.
class TestDemoPostgres : public QObject {
    Q_OBJECT
private slots:
    // A machine that can't run PostgreSQL skips the class instead of failing it. Only faults in
    // the preparation itself, such as a temporary folder that can't be made, count as failures.
    void initTestCase()
    {
        if (!QFile::exists(kBin + QStringLiteral("initdb")) || !QFile::exists(kBin + QStringLiteral("psql")))
            QSKIP("PostgreSQL 15 is not installed (Debian package postgresql-15, see scripts/install-deps)");
        // This folder holds the data, the log and the server's Unix socket. Linux allows 108 bytes
        // for a socket path, so the folder's path has to stay short.
        _dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/quillora-pg-XXXXXX"));
        QVERIFY(_dir->isValid());
        // The server refuses to run as root: run it as the database's own system user.
        if (geteuid() == 0) {
            // Prefers the account the Debian package creates and falls back to nobody, which can
            // run the server just as well once it owns the folder.
            const passwd* user = getpwnam("postgres");
            if (!user)
                user = getpwnam("nobody");
            if (!user)
                QSKIP("Running as root and no other user to start PostgreSQL as");
            _runAs = QString::fromLocal8Bit(user->pw_name);
            // The temporary folder belongs to root and is closed to others, so without the change
            // of owner initdb could not write into it.
            QVERIFY(chown(QFile::encodeName(_dir->path()).constData(), user->pw_uid, user->pw_gid) == 0);
        }
        // Listening on port 0 lets the system pick a free port. The socket is closed again so that
        // PostgreSQL can take that port.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        _port = probe.serverPort();
        probe.close();

        const QString data = _dir->filePath(QStringLiteral("data"));
        QString output;
        // The superuser is named quillora and trust authentication asks for no password, which is
        // why psql() can connect without one. The locale options are the ones the comparison of
        // texts depends on.
        if (!server({ kBin + QStringLiteral("initdb"), QStringLiteral("-D"), data, QStringLiteral("-U"),
                        QStringLiteral("quillora"), QStringLiteral("--auth=trust"),
                        QStringLiteral("--encoding=UTF8"), QStringLiteral("--lc-collate=C"),
                        QStringLiteral("--lc-ctype=C.UTF-8") },
                &output))
            QSKIP(qPrintable(QStringLiteral("initdb could not create a database: ") + output));
        // The socket goes into the temporary folder instead of the system's run folder, which
        // needs rights of its own. Turning fsync off saves time and costs nothing here, since the
        // data is thrown away.
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                                    .arg(_port)
                                    .arg(_dir->path());
        // With -w the command returns only when the server accepts connections, so the first
        // psql() call below doesn't come too early.
        if (!server({ kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), data, QStringLiteral("-o"),
                        options, QStringLiteral("-l"), _dir->filePath(QStringLiteral("server.log")),
                        QStringLiteral("-w"), QStringLiteral("start") },
                &output)) {
            // pg_ctl itself says little about a failed start; the reason is in the server's log,
            // so that is added to the message.
            QFile log(_dir->filePath(QStringLiteral("server.log")));
            log.open(QIODevice::ReadOnly);
            QSKIP(qPrintable(QStringLiteral("PostgreSQL could not start: ") + output
                + QString::fromLocal8Bit(log.readAll())));
        }
        // Set only after a successful start, because Qt Test calls cleanupTestCase() even when
        // this function skips or fails.
        _started = true;

        const Json rows = Json::parse(kRows);
        QString sql = QStringLiteral("CREATE TABLE probe (id integer PRIMARY KEY, status text, name text, "
                                     "amount numeric, qty integer, "
                                     "done boolean, day date, at timestamptz, code text);\n");
        // The INSERT names no columns, so this list must keep the order of the CREATE TABLE above.
        static const char* const columns[]
            = { "id", "status", "name", "amount", "qty", "done", "day", "at", "code" };
        for (const Json& r : rows) {
            QStringList values;
            // A key the row doesn't have is inserted as NULL; row 5, for example, has no "day".
            for (const char* c : columns)
                values << sqlLiteral(r.contains(c) ? r[c] : Json());
            sql += QStringLiteral("INSERT INTO probe VALUES (%1);\n").arg(values.join(QLatin1Char(',')));
        }
        QString error;
        QVERIFY2(psql(sql, nullptr, &error), qPrintable(error));
        // The demo keeps the rows as written, with "150" as text, while the database has converted
        // them to numeric, boolean or timestamptz. That difference is what the queries are meant
        // to bridge.
        _tables.ensure("probe") = app::Rows(rows.begin(), rows.end());
    }

    void cleanupTestCase()
    {
        // An immediate stop skips the orderly shutdown, which is fine for data about to be
        // deleted. It has to happen before the temporary folder goes, or the server would be left
        // running without its files.
        if (_started)
            server({ kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"),
                       _dir->filePath(QStringLiteral("data")), QStringLiteral("-m"),
                       QStringLiteral("immediate"), QStringLiteral("stop") },
                nullptr);
    }

    // Every query: the same ids in the same order, and the same exact count.
    void queriesAgreeWithTheDatabase()
    {
        // All cases go to the database in a single script, so psql starts once. Each SELECT prints
        // one line of index, ids and count.
        QString sql;
        for (std::size_t i = 0; i < std::size(kCases); ++i) {
            const Case& c = kCases[i];
            const QString order = *c.order ? QString::fromUtf8(c.order) : QStringLiteral("id");
            // row_number() records each row's place in the wanted order and string_agg() joins the
            // ids by it; the count is taken without the page. For order=id.asc&offset=3&limit=4
            // the line ends in 4,5,6,7|14.
            sql += QStringLiteral("SELECT %1, coalesce((SELECT string_agg(id::text, ',' ORDER BY n) FROM "
                                  "(SELECT id, row_number() OVER (ORDER BY %3) AS n FROM probe WHERE %2 "
                                  "ORDER BY %3 %4) s), ''), (SELECT count(*) FROM probe WHERE %2);\n")
                       .arg(i)
                       .arg(QString::fromUtf8(c.where), order, QString::fromUtf8(c.page));
        }
        QString out, error;
        QVERIFY2(psql(sql, &out, &error), qPrintable(error));
        // Only numbers are printed, so a line break inside a probe name can't split a line.
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), qsizetype(std::size(kCases)));
        int compared = 0;
        QStringList differences;
        for (const QString& line : lines) {
            const QStringList f = line.split(QLatin1Char('|'));
            // The first field is the case's index, so a line finds its case without relying on the
            // order of the output.
            const Case& c = kCases[f[0].toInt()];
            const DemoAnswer a = get(QString::fromUtf8(c.rest));
            QStringList ids;
            for (const Json& r : a.value)
                ids << QString::number(r["id"].get<int>());
            // Compared as numbers, since as texts 10 would come before 2 and never match the
            // database's integer order.
            if (!*c.order)
                std::sort(ids.begin(), ids.end(),
                    [](const QString& x, const QString& y) { return x.toInt() < y.toInt(); });
            // The exact count follows the slash, as in 3-6/14. Without a slash indexOf() gives -1
            // and the whole header is taken, which then differs from the database's count.
            const QByteArray range = a.extraHeaders.value("content-range");
            const QString total = QString::fromLatin1(range.mid(range.indexOf('/') + 1));
            ++compared;
            // Differences are collected and reported together, so one run shows every query that
            // disagrees.
            if (a.status != 200 || ids.join(QLatin1Char(',')) != f[1] || total != f[2])
                differences << QStringLiteral("%1: demo %2 [%3] total %4, database [%5] total %6")
                                   .arg(QString::fromUtf8(c.rest))
                                   .arg(a.status)
                                   .arg(ids.join(QLatin1Char(',')), total, f[1], f[2]);
        }
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
        QCOMPARE(compared, int(std::size(kCases)));
    }

    void refusalsAgreeWithTheDatabase_data()
    {
        QTest::addColumn<int>("index");
        // Only the index travels through the data table; the test looks the rest up in kRefusals.
        for (std::size_t i = 0; i < std::size(kRefusals); ++i)
            QTest::newRow(kRefusals[i].rest) << int(i);
    }
    void refusalsAgreeWithTheDatabase()
    {
        QFETCH(int, index);
        const Refusal& r = kRefusals[index];
        QString error;
        // Verbose messages include the SQLSTATE, as in "ERROR:  22P02: ...", which the next check
        // looks for. The statement has to fail, so a true result from psql() is an error here.
        QVERIFY(
            !psql(QStringLiteral("\\set VERBOSITY verbose\n") + QString::fromUtf8(r.sql) + QLatin1Char(';'),
                nullptr, &error));
        QVERIFY2(error.contains(QString::fromLatin1(r.code)), qPrintable(error));
        const DemoAnswer a = get(QString::fromUtf8(r.rest));
        // The emulation must refuse with status 400 and the same SQLSTATE in the body's "code".
        QCOMPARE(a.status, 400);
        QCOMPARE(a.value["code"].get<std::string>(), std::string(r.code));
    }

    // The schema file loads into PostgreSQL and every row the demo seeds goes into it:
    // the columns' types, the keys, not-null and the foreign keys agree with the data.
    void theSeededRowsLoadIntoTheSchema()
    {
        const QStringList parts = schemaParts();
        QCOMPARE(parts.size(), 2);
        QString out, error;
        // A database of its own keeps the product's tables apart from the probe table, which lives
        // in the default one.
        QVERIFY2(psql(QStringLiteral("CREATE DATABASE schema_load;"), nullptr, &error), qPrintable(error));
        // Here the first error stops the script and fails the test: without its tables, every
        // later insert would fail as well.
        QVERIFY2(psql(parts[0], nullptr, &error, QStringLiteral("schema_load")), qPrintable(error));
        const DemoContract& contract = DemoContract::product();
        // Seeds the store anew, so changes made by other tests in the same process don't get in.
        // The tests below read this same store and count on it still holding exactly the rows
        // inserted here.
        DemoStore::drop();
        const app::DemoTables& tables = DemoStore::tables();
        QString inserts;
        int rows = 0;
        // Entry n names the table of line n of the script. This holds as long as each INSERT takes
        // one line and is pushed here in the same step.
        std::vector<std::string> tableOfLine { "" }; // lines count from 1
        for (const std::string& name : tables.names()) {
            // A view has no rows of its own to insert, and a table the contract doesn't know has
            // no column types.
            if (!contract.hasRelation(name) || contract.isView(name))
                continue;
            for (const Json& r : tables.rows(name)) {
                QStringList columns, values;
                for (auto it = r.begin(); it != r.end(); ++it) {
                    // An empty type means that the contract has no such column: the demo row
                    // carries a key of its own, which is left out.
                    const std::string_view type = contract.columnType(name, it.key());
                    if (type.empty())
                        continue;
                    columns << QLatin1Char('"') + QString::fromStdString(it.key()) + QLatin1Char('"');
                    values << typedLiteral(it.value(), type);
                }
                // The rows stand for stored ones: a moment the demo holds none of stays
                // empty rather than taking the insert's default.
                if (!r.contains("created_at") && !contract.columnType(name, "created_at").empty()) {
                    // Named explicitly because a column left out of an INSERT takes its default,
                    // which would give the row a moment the demo doesn't have.
                    columns << QStringLiteral("\"created_at\"");
                    values << QStringLiteral("NULL");
                }
                // All three texts go in through one arg() call, which never scans the inserted
                // text again, so a percent sign in a seeded value stays as it is.
                inserts += QStringLiteral("INSERT INTO public.%1 (%2) VALUES (%3);\n")
                               .arg(QString::fromStdString(name), columns.join(QLatin1Char(',')),
                                   values.join(QLatin1Char(',')));
                tableOfLine.push_back(name);
                ++rows;
            }
        }
        // Run from a file, so that each refusal names its line (and so its table).
        QFile script(_dir->filePath(QStringLiteral("seeded_rows.sql")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(inserts.toUtf8());
        script.close();
        // Reads on past refused rows so that all of them show. psql's result says nothing about
        // them in this mode, so the error text is searched instead. Terse messages take one line
        // each, which the search by line needs.
        psql(QStringLiteral("\\set VERBOSITY terse\n\\i ") + script.fileName() + QLatin1Char('\n'), nullptr, &error,
            QStringLiteral("schema_load"), false);
        QStringList refusals;
        for (const QString& line : error.split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("ERROR:")))
                refusals << line;
        // Kept to tell the refused rows from the refused foreign keys, which are added to the same
        // list.
        const qsizetype rowRefusals = refusals.size();
        // The foreign keys are added to tables that are already filled, so a row pointing at a
        // missing one makes its constraint fail here.
        psql(parts[1], nullptr, &error, QStringLiteral("schema_load"), false);
        for (const QString& line : error.split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("ERROR:")))
                refusals << line;
        qInfo("schema loaded, %d seeded rows inserted with %d refusals, foreign keys with %d",
            rows, int(rowRefusals), int(refusals.size() - rowRefusals));
        // Grouped by table and message, the value taken out.
        std::map<QString, int> byMessage;
        // Captures the script's line number. A foreign key's message doesn't come from that
        // script, so it doesn't match.
        static const QRegularExpression at(QStringLiteral("^psql:[^:]*seeded_rows.sql:(\\d+):"));
        // Takes out quoted names, key values such as (id)=(7) and character positions, so that the
        // same fault in many rows counts as one message.
        static const QRegularExpression value(QStringLiteral("\"[^\"]*\"|\\(.*\\)=\\(.*\\)| at character \\d+"));
        for (const QString& r : refusals) {
            // Without a match the captured text is empty and converts to 0, which is the blank
            // entry tableOfLine starts with.
            const std::size_t line = at.match(r).captured(1).toULongLong();
            const QString table = line < tableOfLine.size() ? QString::fromStdString(tableOfLine[line]) : QString();
            // The map counts equal messages per table, so a hundred rows refused for one reason
            // are shown as a single line with its count.
            ++byMessage[table + QLatin1Char(' ') + r.mid(r.indexOf(QStringLiteral("ERROR:"))).replace(value, QStringLiteral("…"))];
        }
        QStringList shown;
        for (const auto& [message, count] : byMessage)
            shown << QStringLiteral("%1 × %2").arg(count).arg(message);
        QVERIFY2(refusals.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
        // Guards against a pass on an empty or nearly empty seed, where there would be nothing to
        // refuse.
        QVERIFY(rows > 1000);
        // Reached only when the checks above have held, because a failed QVERIFY returns from the
        // function. The later tests run only with this set.
        _schemaLoaded = true;
    }

    // The requests a screen makes of a table (a range filter on a column, ordered by it
    // either way, a page, the exact count) agree between the demo and the database on
    // the seeded rows, with the columns' own types: numbers order as numbers, moments as
    // moments, whatever the seeded values look like.
    void requestsAgreeOnTheSchema()
    {
        if (!_schemaLoaded)
            QSKIP("the schema did not load");
        const DemoContract& contract = DemoContract::product();
        app::DemoTables& tables = DemoStore::tables();
        // One read in both forms. The SQL has no LIMIT, since firstRowsAndCounts() needs the full
        // result for the count and cuts the rows itself.
        struct Request {
            std::string table;
            QString rest;
            QString sql;
        };
        std::vector<Request> requests;
        for (const std::string& name : tables.names()) {
            // Each request selects id and breaks ties by it, so tables without that column can't
            // take part.
            if (!contract.hasRelation(name) || contract.isView(name) || contract.columnType(name, "id").empty())
                continue;
            const app::Rows& rows = tables.rows(name);
            // An order says nothing with fewer than two rows, and ids the database made up could
            // not be matched with the demo's.
            if (rows.size() < 2 || !everyRowHasAnId(rows))
                continue;
            const QString table = QString::fromStdString(name);
            for (const std::string& column : *contract.columns(name)) {
                const std::string_view type = contract.columnType(name, column);
                // jsonb and array columns get no range filter. The id is already the second key of
                // each order.
                if (type == "jsonb" || type.ends_with("[]") || column == "id")
                    continue;
                // A middle value of the seeded ones for the range.
                std::vector<const Json*> present;
                // Holds pointers into the table's rows, which stay valid because nothing changes
                // the table while the requests are built.
                for (const Json& r : rows)
                    if (r.contains(column) && !r[column].is_null())
                        present.push_back(&r[column]);
                if (present.empty())
                    continue;
                // The middle by position in the seeded order, not by size: of five values it is
                // the third. It is a value the column really holds, so the filter finds at least
                // one row.
                const Json& middle = *present[present.size() / 2];
                const QString c = QString::fromStdString(column);
                const QString q = QLatin1Char('"') + c + QLatin1Char('"');
                // Percent-encoding keeps characters such as & or + in the value from being read as
                // part of the query's own syntax.
                const QString value = QString::fromUtf8(
                    QUrl::toPercentEncoding(QString::fromStdString(DemoRest::textForm(middle))));
                // The ascending order needs no rule for nulls, because the >= filter has already
                // dropped them. The descending request below has no filter, so there nullslast
                // decides where they go.
                requests.push_back({ name,
                    // (the value holds percent signs: joined, not through arg())
                    c + QStringLiteral("=gte.") + value + QStringLiteral("&order=") + c
                        + QStringLiteral(".asc,id.asc&limit=20"),
                    QStringLiteral("SELECT id FROM public.%1 WHERE %2 >= %3 ORDER BY %2, id")
                        .arg(table, q, typedLiteral(middle, type)) });
                requests.push_back({ name, QStringLiteral("order=%1.desc.nullslast,id.asc&limit=20").arg(c),
                    QStringLiteral("SELECT id FROM public.%1 ORDER BY %2 DESC NULLS LAST, id").arg(table, q) });
            }
        }
        QStringList queries;
        for (const Request& r : requests)
            queries << r.sql;
        QString error;
        // The 20 must match the limit=20 written into each request above.
        const QStringList lines = firstRowsAndCounts(queries, QStringLiteral("q(a)"), QStringLiteral("a"), 20, &error);
        // The error text is cleared on success, so an empty one means that all the queries ran.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(lines.size(), qsizetype(requests.size()));
        QStringList differences;
        for (const QString& line : lines) {
            const QStringList f = line.split(QLatin1Char('|'));
            const Request& r = requests[std::size_t(f[0].toInt())];
            // The demo answers from the same rows that were inserted into the database, now
            // through the REST path.
            const DemoAnswer a = demoGet(r.table, QStringLiteral("select=id&") + r.rest, tables);
            QStringList ids;
            for (const Json& row : a.value)
                ids << QString::fromStdString(DemoRest::textForm(row["id"]));
            const QByteArray range = a.extraHeaders.value("content-range");
            const QString total = QString::fromLatin1(range.mid(range.indexOf('/') + 1));
            // The ids are joined by semicolons in the order received, so one pair swapped is
            // enough to make a difference.
            if (a.status != 200 || ids.join(QLatin1Char(';')) != f[1] || total != f[2])
                differences << QString::fromStdString(r.table) + QLatin1Char('?') + r.rest
                        + QStringLiteral(": demo %1 [%2] total %3, database [%4] total %5")
                                   .arg(a.status)
                                   .arg(ids.join(QLatin1Char(';')).left(60), total, f[1].left(60), f[2]);
        }
        qInfo("%d requests compared with %d differences", int(requests.size()), int(differences.size()));
        // At most 30 differences are shown; the line logged above gives the full number.
        QVERIFY2(differences.isEmpty(), qPrintable(differences.mid(0, 30).join(QLatin1Char('\n'))));
    }

    // Embeds along every foreign key of the contract agree with the database's joins on
    // the seeded rows: the to-one row (null when the key finds none), the to-many rows,
    // and an !inner embed's exact count.
    void embedsAgreeOnTheSchema()
    {
        if (!_schemaLoaded)
            QSKIP("the schema did not load");
        const DemoContract& contract = DemoContract::product();
        app::DemoTables& tables = DemoStore::tables();
        // The check for rows is needed because everyRowHasAnId() accepts an empty table.
        const auto allHaveIds = [&](const std::string& t) {
            return !tables.rows(t).empty() && everyRowHasAnId(tables.rows(t));
        };
        struct Embed {
            std::string table;
            QString rest;
            QString sql; // rows of (id, embedded ids joined by ","), then the count
            bool many = false;
        };
        std::vector<Embed> embeds;
        for (const DemoContract::ForeignKey& fk : contract.foreignKeys()) {
            // Counts the keys between the same two tables, this one included. With more than one,
            // the table's name alone doesn't say which key an embed should follow, so such pairs
            // are left out.
            const auto twins = std::count_if(contract.foreignKeys().begin(), contract.foreignKeys().end(),
                [&](const DemoContract::ForeignKey& k) { return k.table == fk.table && k.target == fk.target; });
            if (twins > 1 || !allHaveIds(fk.table) || !allHaveIds(fk.target))
                continue;
            const QString child = QString::fromStdString(fk.table);
            const QString parent = QString::fromStdString(fk.target);
            const QString key = QLatin1Char('"') + QString::fromStdString(fk.column) + QLatin1Char('"');
            // From the child to its parent. The left join keeps a child whose key finds nothing,
            // and its embedded id becomes an empty text, the same as the demo's null embed gives
            // below.
            embeds.push_back({ fk.table, QStringLiteral("select=id,") + parent + QStringLiteral("(id)&order=id.asc&limit=30"),
                QStringLiteral("SELECT c.id, coalesce(p.id, '') FROM public.%1 c LEFT JOIN public.%2 p ON p.id = c.%3 "
                               "ORDER BY c.id")
                    .arg(child, parent, key) });
            // With !inner a child without a parent disappears from the rows and also from the
            // exact count, as it does in the plain join.
            embeds.push_back({ fk.table, QStringLiteral("select=id,") + parent + QStringLiteral("!inner(id)&order=id.asc&limit=30"),
                QStringLiteral("SELECT c.id, p.id FROM public.%1 c JOIN public.%2 p ON p.id = c.%3 ORDER BY c.id")
                    .arg(child, parent, key) });
            // From the parent to its children, grouped to one row per parent. A parent without
            // children stays, with an empty list.
            embeds.push_back({ fk.target, QStringLiteral("select=id,") + child + QStringLiteral("(id)&order=id.asc&limit=30"),
                QStringLiteral("SELECT p.id, coalesce(string_agg(c.id, ',' ORDER BY c.id), '') FROM public.%2 p "
                               "LEFT JOIN public.%1 c ON c.%3 = p.id GROUP BY p.id ORDER BY p.id")
                    .arg(child, parent, key),
                true });
        }
        QStringList queries;
        for (const Embed& e : embeds)
            queries << e.sql;
        QString error;
        // Each row is written as id:embedded ids, so a parent p1 with the children c1 and c2 reads
        // p1:c1,c2. The limit of 30 is the one in the requests.
        const QStringList lines
            = firstRowsAndCounts(queries, QStringLiteral("q(a, b)"), QStringLiteral("a || ':' || b"), 30, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(lines.size(), qsizetype(embeds.size()));
        QStringList differences;
        for (const QString& line : lines) {
            const QStringList f = line.split(QLatin1Char('|'));
            const Embed& e = embeds[std::size_t(f[0].toInt())];
            const DemoAnswer a = demoGet(e.table, e.rest, tables);
            QStringList got;
            for (const Json& row : a.value) {
                QStringList inner;
                for (auto it = row.begin(); it != row.end(); ++it) {
                    // The request selects only the id and one embed, so whatever isn't the id is
                    // the embed.
                    if (it.key() == "id")
                        continue;
                    const Json& v = it.value();
                    if (v.is_array()) {
                        // An array is a to-many embed and an object a to-one embed. A null adds
                        // nothing, which leaves the part after the colon empty.
                        for (const Json& c : v)
                            inner << QString::fromStdString(DemoRest::textForm(c["id"]));
                        // The request gives the embedded rows no order, so they are sorted here to
                        // match the ordered list from the database.
                        inner.sort();
                    } else if (v.is_object())
                        inner << QString::fromStdString(DemoRest::textForm(v["id"]));
                }
                got << QString::fromStdString(DemoRest::textForm(row["id"])) + QLatin1Char(':')
                        + inner.join(QLatin1Char(','));
            }
            const QByteArray range = a.extraHeaders.value("content-range");
            const QString total = QString::fromLatin1(range.mid(range.indexOf('/') + 1));
            if (a.status != 200 || got.join(QLatin1Char(';')) != f[1] || total != f[2]) {
                // From the first row that differs.
                const QStringList want = f[1].split(QLatin1Char(';'));
                // Skips the rows both sides agree on, so that the shortened texts start where they
                // part.
                qsizetype at = 0;
                while (at < got.size() && at < want.size() && got[at] == want[at])
                    ++at;
                differences << QString::fromStdString(e.table) + QLatin1Char('?') + e.rest
                        + QStringLiteral(": demo %1 [%2] total %3, database [%4] total %5")
                              .arg(a.status)
                              .arg(got.mid(at).join(QLatin1Char(';')).left(120), total,
                                  want.mid(at).join(QLatin1Char(';')).left(120), f[2]);
            }
        }
        qInfo("%d embeds compared with %d differences", int(embeds.size()), int(differences.size()));
        QVERIFY2(differences.isEmpty(), qPrintable(differences.mid(0, 30).join(QLatin1Char('\n'))));
    }

    // On every seeded table: a HEAD count gives the database's count; a read without a
    // limit stops at the backend's 1,000 rows, in the database's order; a read for one
    // object answers it when one row matches and PGRST116 when none or two do.
    void countsCapsAndSingleRowsAgree()
    {
        if (!_schemaLoaded)
            QSKIP("the schema did not load");
        const DemoContract& contract = DemoContract::product();
        app::DemoTables& tables = DemoStore::tables();
        QString sql;
        std::vector<std::string> names;
        for (const std::string& name : tables.names()) {
            const app::Rows& rows = tables.rows(name);
            if (!contract.hasRelation(name) || contract.isView(name) || rows.size() < 2 || !everyRowHasAnId(rows))
                continue;
            // The LIMIT 1000 stands for the cap that the demo has to apply by itself, since the
            // read below sends no limit.
            sql += QStringLiteral("SELECT %1, (SELECT count(*) FROM public.%2), coalesce((SELECT string_agg(id, "
                                  "',' ORDER BY id) FROM (SELECT id FROM public.%2 ORDER BY id LIMIT 1000) s), '');\n")
                       .arg(names.size())
                       .arg(QString::fromStdString(name));
            // Pushed after the SQL has used names.size(), so the index printed on each line is
            // this table's position in the list.
            names.push_back(name);
        }
        QString out, error;
        QVERIFY2(psql(sql, &out, &error, QStringLiteral("schema_load")), qPrintable(error));
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), qsizetype(names.size()));
        QStringList differences;
        int capped = 0;
        for (const QString& line : lines) {
            const QStringList f = line.split(QLatin1Char('|'));
            const std::string& name = names[std::size_t(f[0].toInt())];
            const QString base = QStringLiteral("https://demo.invalid/rest/v1/") + QString::fromStdString(name);
            // Every request asks for the exact count; the Accept header is set only for the reads
            // of one object.
            const auto send = [&](const QByteArray& method, const QString& query, const QByteArray& accept) {
                platform::http::Headers headers { { "Prefer", "count=exact" } };
                if (!accept.isEmpty())
                    headers.set("Accept", accept);
                return DemoRest::rest(method, QUrl(base + QLatin1Char('?') + query), headers, name, std::nullopt, tables);
            };
            // A HEAD answer is judged by its header alone: the count has to be in content-range.
            const DemoAnswer head = send("HEAD", QStringLiteral("select=id"), {});
            const QByteArray range = head.extraHeaders.value("content-range");
            if (QString::fromLatin1(range.mid(range.indexOf('/') + 1)) != f[1])
                differences << QString::fromStdString(name) + QStringLiteral(": HEAD count ") + QString::fromLatin1(range)
                        + QStringLiteral(", database ") + f[1];
            const DemoAnswer all = send("GET", QStringLiteral("select=id&order=id.asc"), {});
            QStringList ids;
            for (const Json& r : all.value)
                ids << QString::fromStdString(DemoRest::textForm(r["id"]));
            // Counts the tables with more rows than the cap, so the test can insist below that the
            // cap was really met.
            capped += f[1].toInt() > 1000;
            if (ids.join(QLatin1Char(',')) != f[2])
                differences << QString::fromStdString(name) + QStringLiteral(": %1 rows read, database %2 of %3")
                                   .arg(ids.size())
                                   .arg(f[2].count(QLatin1Char(',')) + 1)
                                   .arg(f[1]);
            // Two ids always exist, because tables with fewer than two rows were left out above.
            const QStringList first = f[2].split(QLatin1Char(',')).mid(0, 2);
            // This media type asks a PostgREST backend for a bare object instead of an array,
            // which is possible only when exactly one row matches.
            const QByteArray object("application/vnd.pgrst.object+json");
            // One match, two matches and none. The last two must both give 406, since neither is a
            // single row.
            const struct {
                QString query;
                int status;
            } singles[] = { { QStringLiteral("select=id&id=eq.") + first[0], 200 },
                { QStringLiteral("select=id&id=in.(") + first.join(QLatin1Char(',')) + QLatin1Char(')'), 406 },
                { QStringLiteral("select=id&id=eq.none"), 406 } };
            for (const auto& one : singles) {
                const DemoAnswer a = send("GET", one.query, object);
                // A success must carry the id that was asked for and a refusal the code PGRST116,
                // each as an object and not as a list.
                const bool fits = a.status == one.status
                    && a.value.is_object()
                    && (one.status == 200 ? a.value.contains("id") && DemoRest::textForm(a.value.at("id")) == first[0].toStdString()
                                          : a.value.value("code", std::string()) == "PGRST116");
                if (!fits)
                    differences << QString::fromStdString(name) + QLatin1Char('?') + one.query
                            + QStringLiteral(" as one object: %1 %2").arg(a.status).arg(QString::fromStdString(a.value.dump()).left(80));
            }
        }
        qInfo("%d tables counted, read (%d of them past the cap) and read as one object with %d differences",
            int(names.size()), capped, int(differences.size()));
        // Fails when no seeded table exceeds 1,000 rows, because then the cap would go untested
        // without anyone noticing.
        QVERIFY(capped > 0);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.mid(0, 30).join(QLatin1Char('\n'))));
    }

    // An upsert on every unique key of the contract (and every key of more than one
    // column) against the database's own unique index: merging a duplicate changes the
    // stored row, ignoring it leaves the row, and neither adds one.
    void upsertsMeetTheUniqueIndexes()
    {
        if (!_schemaLoaded)
            QSKIP("the schema did not load");
        const DemoContract& contract = DemoContract::product();
        QStringList differences;
        int compared = 0;
        for (const std::string& name : DemoStore::tables().names()) {
            std::vector<std::vector<std::string>> keys = contract.uniqueKeys(name);
            // A primary key of a single column is not tried here; one of several columns joins the
            // unique keys.
            if (const std::vector<std::string> primary = contract.primaryKey(name); primary.size() > 1)
                keys.push_back(primary);
            const app::Rows& seeded = DemoStore::tables().rows(name);
            for (const std::vector<std::string>& key : keys) {
                // Takes a seeded row in which every column of the key is set. By default a unique
                // index treats nulls as different from each other, so a key with a null would
                // never meet a duplicate.
                const auto row = std::find_if(seeded.begin(), seeded.end(), [&](const Json& r) {
                    return std::all_of(key.begin(), key.end(), [&](const std::string& c) {
                        return r.contains(c) && !r[c].is_null();
                    });
                });
                const auto* columns = contract.columns(name);
                // The column to change is a plain text one outside the key. Ids are passed over,
                // because the text "upserted" in a reference would break a foreign key.
                const auto other = std::find_if(columns->begin(), columns->end(), [&](const std::string& c) {
                    return contract.columnType(name, c) == "text" && c != "id" && c != "tenant_id"
                        && !c.ends_with("_id") && std::find(key.begin(), key.end(), c) == key.end();
                });
                if (row == seeded.end() || other == columns->end())
                    continue;
                // Both runs send the same duplicate. Merging has to leave "upserted" in the row,
                // ignoring has to leave the seeded text.
                for (const bool merge : { true, false }) {
                    Json body = Json::object();
                    QStringList cols, values, where;
                    // The key's columns build the demo's body, the INSERT's lists and the WHERE
                    // that finds the row again, so all of them speak of the same row.
                    for (const std::string& c : key) {
                        body[c] = (*row)[c];
                        cols << QLatin1Char('"') + QString::fromStdString(c) + QLatin1Char('"');
                        values << typedLiteral((*row)[c], contract.columnType(name, c));
                        where << cols.last() + QStringLiteral(" = ") + values.last();
                    }
                    body[*other] = "upserted";
                    // The server fills a row's tenant from the signed-in user: the database's
                    // insert carries the seeded row's tenant, as the server's would.
                    QString filled, filledValue;
                    // Added only when the table has the column, the key doesn't already name it
                    // and the seeded row holds a value; otherwise the INSERT would name it twice
                    // or set it to null.
                    if (!contract.columnType(name, "tenant_id").empty() && std::find(key.begin(), key.end(), "tenant_id") == key.end()
                        && row->contains("tenant_id") && !(*row)["tenant_id"].is_null()) {
                        filled = QStringLiteral(", \"tenant_id\"");
                        filledValue = QStringLiteral(", ") + typedLiteral((*row)["tenant_id"], contract.columnType(name, "tenant_id"));
                    }
                    const QString changed = QLatin1Char('"') + QString::fromStdString(*other) + QLatin1Char('"');
                    const QString table = QStringLiteral("public.") + QString::fromStdString(name);
                    // The rollback puts the seeded rows back, so each comparison starts from the
                    // same state. ON CONFLICT also demands a unique index on exactly these
                    // columns, so a key that the contract lists and the schema lacks is refused by
                    // the database.
                    const QString sql = QStringLiteral("BEGIN;\nINSERT INTO %1 (%2%7, %3) VALUES (%4%8, 'upserted') "
                                                       "ON CONFLICT (%2) DO %5;\nSELECT (SELECT count(*) FROM %1), "
                                                       "(SELECT %3 FROM %1 WHERE %6);\nROLLBACK;\n")
                                            .arg(table, cols.join(QLatin1Char(',')), changed, values.join(QLatin1Char(',')),
                                                merge ? QStringLiteral("UPDATE SET %1 = EXCLUDED.%1").arg(changed)
                                                      : QStringLiteral("NOTHING"),
                                                where.join(QStringLiteral(" AND ")), filled, filledValue);
                    QString out, error;
                    if (!psql(sql, &out, &error, QStringLiteral("schema_load"))) {
                        // A refusal by the database is noted as a difference and the loop goes on,
                        // so one bad key doesn't hide the others.
                        differences << QString::fromStdString(name) + QStringLiteral(": the database refused: ") + error.trimmed();
                        continue;
                    }
                    const QStringList f = out.trimmed().split(QLatin1Char('|'));
                    // The emulation writes into a copy, the counterpart of the rollback: the
                    // shared store keeps matching the database.
                    app::DemoTables copy = DemoStore::tables();
                    // The key's columns are joined by commas, so a key of a and b gives
                    // on_conflict=a,b.
                    const QUrl url(QStringLiteral("https://demo.invalid/rest/v1/") + QString::fromStdString(name)
                        + QStringLiteral("?on_conflict=")
                        + QString::fromStdString(std::accumulate(std::next(key.begin()), key.end(), key.front(),
                            [](std::string a, const std::string& b) { return a + "," + b; })));
                    const platform::http::Headers headers { { "Prefer",
                        merge ? "resolution=merge-duplicates" : "resolution=ignore-duplicates" } };
                    const DemoAnswer a = DemoRest::rest("POST", url, headers, name, body.dump(), copy);
                    // Finds the row again by its key. The values are compared in their text form,
                    // so the same value stored in another JSON kind still matches.
                    const auto stored = std::find_if(copy.rows(name).begin(), copy.rows(name).end(), [&](const Json& r) {
                        return std::all_of(key.begin(), key.end(), [&](const std::string& c) {
                            return r.contains(c) && DemoRest::textForm(r[c]) == DemoRest::textForm((*row)[c]);
                        });
                    });
                    // A missing row or column gives an empty text, which is also how psql prints a
                    // NULL.
                    const QString demoValue = stored == copy.rows(name).end() || !stored->contains(*other)
                        ? QString()
                        : QString::fromStdString(DemoRest::textForm((*stored)[*other]));
                    ++compared;
                    // The row count shows that nothing was added, and the value shows whether the
                    // stored row was changed or left alone.
                    if (a.status >= 300 || QString::number(copy.rows(name).size()) != f.value(0) || demoValue != f.value(1))
                        differences << QStringLiteral("%1 on (%2), %3: demo %4, %5 rows, %6; database %7 rows, %8")
                                           .arg(QString::fromStdString(name), cols.join(QLatin1Char(',')),
                                               merge ? QStringLiteral("merged") : QStringLiteral("ignored"))
                                           .arg(a.status)
                                           .arg(copy.rows(name).size())
                                           .arg(demoValue, f.value(0), f.value(1));
                }
            }
        }
        qInfo("%d upserts compared with %d differences", compared, int(differences.size()));
        // Ensures that enough keys had a usable row and column; keys without one are passed over
        // silently.
        QVERIFY(compared >= 10);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    }

    // Every database function called with the arguments the program sends, read into the
    // function's parameters as the backend reads a call's JSON body (one record of the
    // parameters' types, passed by name; a key the body leaves out takes the default):
    // the call reaches the stub's "not implemented", never a conversion or lookup error.
    // Lists of ids, lists of lines, empty lists and nulls for the optional parameters.
    void rpcArgumentsConvertToTheParameters()
    {
        if (!_schemaLoaded)
            QSKIP("the schema did not load");
        const DemoContract& contract = DemoContract::product();
        // One call to try: the function, a label for the messages and the JSON body. Its index in
        // the list ties it to its line in the outcome table.
        struct Call {
            std::string rpc;
            QString form;
            Json args;
        };
        std::vector<Call> calls;
        std::vector<std::string> names = contract.rpcNames(true);
        for (const std::string& n : contract.rpcNames(false))
            names.push_back(n);
        // Gathers each function's optional parameters from the contract's lines, leaving out the
        // lines that describe results.
        std::map<std::string, std::vector<std::string>, std::less<>> optional;
        for (const DemoContract::Line& l : contract.lines())
            if (l.entry == DemoContract::Entry::Rpc && !l.member.empty() && !l.member.starts_with("result.")
                && l.schema.find("optional") != std::string::npos)
                optional[l.name].push_back(l.member);
        for (const std::string& rpc : names) {
            const Json every = demotest::everyArgumentFor(rpc);
            calls.push_back({ rpc, QStringLiteral("every parameter"), every });
            for (const std::string& p : *contract.rpcParameters(rpc)) {
                const std::string_view type = contract.parameterType(rpc, p);
                // Each list parameter is also sent empty on its own, with all the others filled,
                // so a failure points at that parameter.
                if (type.ends_with("[]") || (type == "jsonb" && every[p].is_array())) {
                    Json empty = every;
                    empty[p] = Json::array();
                    calls.push_back({ rpc, QString::fromStdString(p) + QStringLiteral(" empty"), empty });
                }
            }
            // Null and absent are different cases: a null is passed on as NULL and must convert,
            // while an absent key works only if the function declares a default.
            if (const auto it = optional.find(rpc); it != optional.end()) {
                Json nulls = every, left = every;
                for (const std::string& p : it->second) {
                    nulls[p] = nullptr;
                    left.erase(p);
                }
                calls.push_back({ rpc, QStringLiteral("optional ones null"), nulls });
                calls.push_back({ rpc, QStringLiteral("optional ones left out"), left });
            }
        }
        // The bodies the program's own builders make.
        for (const std::string& rpc : names) {
            const auto* params = contract.rpcParameters(rpc);
            if (!params->count("p_branches"))
                continue;
            // The empty list stands for all branches, so the filter's own form of "no restriction"
            // is sent as well.
            for (const QStringList& branches :
                { QStringList { QString::fromLatin1(demotest::kDowntown), QStringLiteral("de300000-0000-0000-0000-000000000102") },
                    QStringList {} }) {
                app::ReportFilters f;
                f.from = QStringLiteral("2026-02-10");
                f.to = QStringLiteral("2026-03-10");
                f.branchIds = branches;
                Json args = demotest::everyArgumentFor(rpc);
                // Functions with a date range take the report's whole base body over the sample
                // arguments; the others take just the branch parameter from the filters.
                if (params->count("p_from"))
                    args.update(app::ReportRepo::_base(f));
                else
                    args["p_branches"] = f.branchParam();
                calls.push_back({ rpc, branches.isEmpty() ? QStringLiteral("report filters, all branches")
                                                          : QStringLiteral("report filters, two branches"),
                    args });
            }
        }
        // The first line has a received quantity but no expiry date and the second the reverse, so
        // the builders below also meet lines with a value missing.
        const app::Rows lines { Json { { "id", "de300000-0000-0000-0000-000000000901" }, { "quantity", 4 } },
            Json { { "id", "de300000-0000-0000-0000-000000000902" }, { "quantity", 2.5 } } };
        const QMap<QString, double> received { { QStringLiteral("de300000-0000-0000-0000-000000000901"), 3.5 } };
        const QMap<QString, QDate> expiry { { QStringLiteral("de300000-0000-0000-0000-000000000902"), QDate(2026, 9, 30) } };
        calls.push_back({ "receive_po", QStringLiteral("the receiving sheet's lines"),
            Json { { "p_po_id", "de300000-0000-0000-0000-000000000900" },
                { "p_lines", app::posReceiveLines(lines, received, expiry) } } });
        calls.push_back({ "confirm_requisition_receipt", QStringLiteral("the receipt's lines"),
            Json { { "p_req_id", "de300000-0000-0000-0000-000000000900" },
                { "p_lines", app::reqReceiptLines(lines, received) } } });
        // The invoice's figures are texts, as a form holds them. The total carries a thousands
        // separator, so the builder has to turn "1,234.50" into something the database can read: 2
        // x 617.25 = 1234.50.
        app::InvHeader header;
        header.supplier = QStringLiteral("Nile Foods");
        header.invoiceNo = QStringLiteral("INV-77");
        header.date = QStringLiteral("2026-03-09");
        header.total = QStringLiteral("1,234.50");
        app::InvLine line;
        line.productName = QStringLiteral("Rice");
        line.qty = QStringLiteral("2");
        line.unitPrice = QStringLiteral("617.25");
        line.lineTotal = QStringLiteral("1234.5");
        calls.push_back({ "post_purchase_invoice", QStringLiteral("the read invoice"),
            Json { { "p_header", app::invHeaderJson(header, std::nullopt) },
                { "p_lines", app::invLinesJson({ line }) } } });
        const Json ingredients = Json::array({ Json { { "product_id", "de300000-0000-0000-0000-000000000903" }, { "qty", 0.25 } } });
        // Once with all figures and once with the defaults, where the price is absent.
        for (const app::RcpRecipeFigures& figures : { app::RcpRecipeFigures { 4, 85.5, 30 }, app::RcpRecipeFigures {} })
            calls.push_back({ "save_recipe_costing",
                figures.price ? QStringLiteral("the costing form, every figure") : QStringLiteral("the costing form, yield only"),
                app::rcpRecipeSaveParams("de300000-0000-0000-0000-000000000904", figures, ingredients) });

        QStringList differences;
        // Calls already reported for a parameter the function doesn't have. Their result is
        // ignored later, so they aren't reported twice.
        std::set<std::size_t> unknown;
        // A temporary table lives as long as its session, so creating it, filling it and reading
        // it must all happen in one psql() script.
        QString sql = QStringLiteral("CREATE TEMP TABLE outcome (n integer, state text, message text);\n");
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const Call& c = calls[i];
            QStringList named, record;
            for (auto it = c.args.begin(); it != c.args.end(); ++it) {
                const std::string_view type = contract.parameterType(c.rpc, it.key());
                const QString q = QLatin1Char('"') + QString::fromStdString(it.key()) + QLatin1Char('"');
                if (type.empty()) {
                    // The backend finds no function of that parameter (PGRST202).
                    differences << QStringLiteral("%1 (%2): %3 is no parameter of it")
                                       .arg(QString::fromStdString(c.rpc), c.form, q);
                    unknown.insert(i);
                    continue;
                }
                // Each argument is passed by name from a record a, whose column of that name has
                // the parameter's type. A body with p_id thus gives "p_id" := a."p_id".
                named << q + QStringLiteral(" := a.") + q;
                record << q + QLatin1Char(' ') + QString::fromUtf8(type.data(), qsizetype(type.size()));
            }
            const QString call = QStringLiteral("public.\"%1\"(%2)")
                                     .arg(QString::fromStdString(c.rpc), named.join(QStringLiteral(", ")));
            // json_to_record() needs at least one column in its list, so a function called without
            // arguments is performed directly.
            const QString perform = record.isEmpty()
                ? QStringLiteral("PERFORM %1;").arg(call)
                : QStringLiteral("PERFORM %1 FROM json_to_record(%2::json) AS a(%3);")
                      .arg(call, sqlLiteral(Json(c.args.dump())), record.join(QStringLiteral(", ")));
            // Each call has a block of its own that catches any error and stores its SQLSTATE and
            // text. Without it, the first error would stop the script and the remaining calls
            // would never run.
            sql += QStringLiteral("DO $call$ BEGIN\n%1\nINSERT INTO outcome VALUES (%2, 'returned', '');\n"
                                  "EXCEPTION WHEN OTHERS THEN INSERT INTO outcome VALUES (%2, SQLSTATE, SQLERRM);\n"
                                  "END $call$;\n")
                       .arg(perform)
                       .arg(i);
        }
        sql += QStringLiteral("SELECT n, state, message FROM outcome ORDER BY n;\n");
        QString out, error;
        QVERIFY2(psql(sql, &out, &error, QStringLiteral("schema_load")), qPrintable(error));
        const QStringList rows = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Each block inserts exactly one row, whether the call returns or fails, so the numbers
        // have to match.
        QCOMPARE(rows.size(), qsizetype(calls.size()));
        int converted = 0;
        for (const QString& row : rows) {
            const QStringList f = row.split(QLatin1Char('|'));
            const Call& c = calls[std::size_t(f[0].toInt())];
            if (unknown.count(std::size_t(f[0].toInt())))
                continue;
            // P0001 is the code of a plain RAISE EXCEPTION. Getting the stub's own message proves
            // that the function was found and all arguments were converted before its body ran.
            if (f.value(1) == QStringLiteral("P0001") && f.value(2) == QStringLiteral("not implemented"))
                ++converted;
            else
                differences << QStringLiteral("%1 (%2): %3 %4, sent %5")
                                   .arg(QString::fromStdString(c.rpc), c.form, f.value(1), f.mid(2).join(QLatin1Char('|')),
                                       QString::fromStdString(c.args.dump()).left(160));
        }
        qInfo("%d RPC calls converted with %d differences", converted, int(differences.size()));
        // There are at least as many good calls as functions, so an emptied list of calls can't
        // pass.
        QVERIFY(converted >= int(names.size()));
        QVERIFY2(differences.isEmpty(), qPrintable(differences.mid(0, 30).join(QLatin1Char('\n'))));
    }

private:
    DemoAnswer get(const QString& query)
    {
        // The query is appended to a fixed select=id, so the texts in kCases and kRefusals start
        // with their filter or order.
        const QUrl url(QStringLiteral("https://demo.invalid/rest/v1/probe?select=id&") + query);
        // Uses the probe's own tables and never the demo store, so these tests don't depend on the
        // seed.
        return DemoRest::rest("GET", url, { { "Prefer", "count=exact" } }, "probe", std::nullopt, _tables);
    }

    // Per query (as "index|first rows|count"): its first `limit` rows, each row's text
    // joined by ";", and how many rows it gives in all. `columns` names the query's
    // columns ("q(a, b)"), `row` the text of one row.
    QStringList firstRowsAndCounts(
        const QStringList& queries, const QString& columns, const QString& row, int limit, QString* error)
    {
        QString sql;
        // row_number() without an order of its own numbers the rows as the inner query delivers
        // them, which carries that query's ORDER BY into string_agg(). The count is taken from the
        // same query without the limit, to match the backend's exact count.
        for (qsizetype i = 0; i < queries.size(); ++i)
            sql += QStringLiteral("SELECT %1, coalesce((SELECT string_agg(%2, ';' ORDER BY n) FROM "
                                  "(SELECT q.*, row_number() OVER () AS n FROM (%3) %4 LIMIT %5) s), ''), "
                                  "(SELECT count(*) FROM (%3) c);\n")
                       .arg(i)
                       .arg(row, queries[i], columns)
                       .arg(limit);
        QString out;
        // On failure psql() has left its message in error and the list is empty.
        if (!psql(sql, &out, error, QStringLiteral("schema_load")))
            return {};
        // A run that succeeded may still have printed notices; clearing them lets the callers
        // treat any text as a failure.
        error->clear();
        return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The demo's answer to a read of a table, with its exact count.
    static DemoAnswer demoGet(const std::string& table, const QString& query, app::DemoTables& tables)
    {
        const QUrl url(QStringLiteral("https://demo.invalid/rest/v1/") + QString::fromStdString(table)
            + QLatin1Char('?') + query);
        return DemoRest::rest("GET", url, { { "Prefer", "count=exact" } }, table, std::nullopt, tables);
    }

    // Runs a server program, as the other user when running as root.
    bool server(QStringList command, QString* output)
    {
        // The -- ends runuser's own options, so that -D and the rest reach the PostgreSQL program.
        if (!_runAs.isEmpty())
            command = QStringList { QStringLiteral("-u"), _runAs, QStringLiteral("--") } + command;
        QProcess p;
        // Both output channels end up in one text, so the message shown on failure is complete.
        p.setProcessChannelMode(QProcess::MergedChannels);
        // start() takes the list by reference, so it sees the list after takeFirst() has removed
        // the program's name from it.
        p.start(_runAs.isEmpty() ? command.takeFirst() : QStringLiteral("runuser"), command);
        // A program still running after two minutes is killed, and the second wait collects it;
        // its exit status is then not a normal one, so the result is false.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
        }
        if (output)
            *output = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // Feeds a script to psql and tells whether it ended well. With stopOnError the first SQL error
    // ends the run with a non-zero exit code. Without it errors don't change the result, so the
    // caller has to read them from the error text. Each call is a session of its own: settings and
    // temporary tables don't last until the next.
    bool psql(const QString& script, QString* out, QString* error,
        const QString& database = QStringLiteral("postgres"), bool stopOnError = true)
    {
        QProcess p;
        // -X ignores the user's own psql settings, -q drops messages such as INSERT 0 1, and -At
        // prints bare rows with fields split by a bar. The parsing in the tests depends on all of
        // them.
        p.start(kBin + QStringLiteral("psql"),
            { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"), QStringLiteral("-v"),
                stopOnError ? QStringLiteral("ON_ERROR_STOP=1") : QStringLiteral("ON_ERROR_STOP=0"),
                QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                QStringLiteral("-p"), QString::number(_port), QStringLiteral("-U"),
                QStringLiteral("quillora"), QStringLiteral("-d"), database });
        // The zone belongs to the session, so it is set again on every call. Without it, a time
        // written without an offset would be read in the server's zone and could name another
        // moment than in the demo.
        p.write((QStringLiteral("SET TimeZone = 'Africa/Cairo';\n") + script).toUtf8());
        // Closing the input tells psql that the script has ended; otherwise it would wait for more
        // until the time limit.
        p.closeWriteChannel();
        p.waitForFinished(120000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // Created in initTestCase(), so null until then. Its destructor removes the folder with
    // everything in it.
    std::unique_ptr<QTemporaryDir> _dir;
    // Empty means that the server programs run as the current user.
    QString _runAs;
    quint16 _port = 0;
    bool _started = false;
    // Set by the loading test alone; while it is false, the tests that need the schema_load
    // database skip.
    bool _schemaLoaded = false;
    // Holds the probe table only. The tests on the product's schema use the demo store's tables
    // instead.
    DemoTables _tables;
};

QUILLORA_TEST(TestDemoPostgres)
#include "test_demo_postgres.moc"
