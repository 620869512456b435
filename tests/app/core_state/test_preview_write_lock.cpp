/*
 * Checks the lock that keeps View-As previews read-only: which requests it refuses, that its RPC
 * lists agree with the program, what a refusal says, and how ViewContext switches the preview
 * flag. A long table sends method and address pairs through PreviewWriteLock::blocks. The list
 * check does not trust a hand-kept inventory: it scans the program's own sources with regular
 * expressions, collects the RPC names found there and compares them both ways with the read-only
 * and write lists. It therefore needs the source tree on disk when the test runs, and new ways of
 * calling an RPC must be taught to the patterns.
 */
#include "app/state/preview_write_lock.h"
#include "app/state/view_context.h"
#include "app/utils/json.h"
#include "tests/support/test_registry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using app::PreviewWriteLock;

namespace {

// The RPC names in the sources of the program, each with the files naming it: the name
// given to a call of the backend client's rpc() or of a function that forwards its name
// to it, a variable holding the name (every text in its assignment, or returned by the
// function it is assigned from), and the names the demo backend answers (it answers
// every call of the program).
QMap<QString, QStringList> rpcNamesInTheSources()
{
    // Captures a quoted lower-case name. Every pattern built from this piece gains one capture
    // group, which is why the group numbers used further down depend on how the pieces are joined.
    static const QString name = QStringLiteral("\"([a-z][a-z0-9_]*)\"");
    // The wrapper is optional, so "home_dashboard" and QStringLiteral("home_dashboard") both yield
    // home_dashboard.
    static const QString literal = QStringLiteral("(?:QStringLiteral|QLatin1String)?\\(?\\s*") + name;
    // A new helper that forwards its first argument to rpc() has to be added here, or the names
    // passed to it are not collected.
    static const QString callee = QStringLiteral("(?:\\.rpc|callReport|callBaseReport|homeSideCall|_commit)\\(\\s*");
    static const QRegularExpression direct(callee + literal);
    // Matches a plain identifier as the first argument, as in .rpc(fn, args). The comma or bracket
    // after it keeps out expressions such as a nested function call.
    static const QRegularExpression byVariable(callee + QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\s*[,)]"));
    // Three alternatives with a group each: 1 is the bare word in the macro, 2 the text given to
    // addRpc, 3 the text compared with name. A match fills one and leaves the other two empty.
    static const QRegularExpression demo(QStringLiteral("(?:QUILLORA_DEMO_RPC\\(\\s*([a-z][a-z0-9_]*)|addRpc\\(\\s*")
        + literal + QStringLiteral("|name == QLatin1String\\(") + name + QStringLiteral(")"));
    static const QRegularExpression texts(name);
    // Files whose calls pass on a parameter: the names reach them through the callees above.
    static const QStringList forwarders { QStringLiteral("app/reports/report_data.cpp"),
        QStringLiteral("app/screens/home/home_screen.cpp"),
        QStringLiteral("app/screens/cost_control/production_orders_screen.cpp"),
        QStringLiteral("app/screens/cost_control/production_entry_sheet.cpp") };
    QMap<QString, QStringList> out;
    // The source directory is fixed when the test is built, and names are reported relative to it
    // so that the forwarders list and the messages can use short paths.
    const QDir root(QStringLiteral(QUILLORA_SOURCE_DIR));
    QDirIterator files(root.filePath(QStringLiteral("app")), { QStringLiteral("*.cpp"), QStringLiteral("*.h") },
        QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString rel = root.relativeFilePath(path);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(f.readAll());
        // Ignores an empty capture and lists a file once per name, however often it makes the
        // call.
        const auto add = [&](const QString& rpc) {
            if (!rpc.isEmpty() && !out[rpc].contains(rel))
                out[rpc] << rel;
        };
        for (auto m = direct.globalMatch(source); m.hasNext();)
            add(m.next().captured(1));
        // (demo_extensions.h defines the registering macro itself.)
        if (rel.startsWith(QLatin1String("app/demo/")) && rel != QLatin1String("app/demo/demo_extensions.h")) {
            // In the demo store the names compared are RPCs only inside its rpc().
            const qsizetype rpcAt = source.indexOf(QStringLiteral("Json DemoStore::rpc("));
            // Cuts out the body of DemoStore::rpc, from its signature to the first closing brace
            // standing alone at the start of a line. This relies on inner braces being indented.
            const QString storeRpc
                = rpcAt < 0 ? QString() : source.mid(rpcAt, source.indexOf(QStringLiteral("\n}\n"), rpcAt) - rpcAt);
            for (auto m = demo.globalMatch(source); m.hasNext();) {
                const auto hit = m.next();
                // Macro and addRpc matches have an empty group 3 and always count. A name
                // comparison counts only if the same text occurs in the body of rpc(), since
                // elsewhere name may be something other than an RPC.
                if (hit.captured(3).isEmpty() || storeRpc.contains(hit.captured(0)))
                    add(hit.captured(1) + hit.captured(2) + hit.captured(3));
            }
        }
        // For a call through a variable, the name is looked up in the text that assigned it,
        // within the same file.
        for (auto m = byVariable.globalMatch(source); m.hasNext();) {
            const auto use = m.next();
            const QString variable = use.captured(1);
            // The last declaration of the variable before the call.
            const QRegularExpression assigned(QStringLiteral("\\bQString\\s+") + variable + QStringLiteral("\\s*=(?!=)\\s*([^;]*);"));
            QRegularExpressionMatch last;
            for (auto a = assigned.globalMatch(source); a.hasNext();) {
                const auto hit = a.next();
                // Matches arrive in source order, so the last one kept is the nearest declaration
                // above the call; a variable of the same name further down belongs to other code.
                if (hit.capturedStart() < use.capturedStart())
                    last = hit;
            }
            bool found = false;
            if (last.hasMatch()) {
                const QString statement = last.captured(1);
                // Takes every quoted name up to the semicolon, so a choice such as late ? "a_one"
                // : "a_two" adds both a_one and a_two.
                for (auto t = texts.globalMatch(statement); t.hasNext();) {
                    add(t.next().captured(1));
                    found = true;
                }
                // Assigned from a function of the file: the names it returns.
                static const QRegularExpression call(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\("));
                // A statement starting with QStringLiteral( also matches here, but no definition
                // of it turns up in the file, so the search below gives -1 and adds nothing.
                if (const auto c = call.match(statement.trimmed()); c.hasMatch()) {
                    // Looks for the definition, not a call or a prototype: return type at the
                    // start of a line, then the name, the parameters without a semicolon, and an
                    // opening brace.
                    const qsizetype at = source.indexOf(QRegularExpression(
                        QStringLiteral("\\n[A-Za-z:<> ]*\\b") + c.captured(1) + QStringLiteral("\\([^;{]*\\)\\s*\\{")));
                    const qsizetype end = at < 0 ? -1 : source.indexOf(QStringLiteral("\n}\n"), at);
                    static const QRegularExpression returned(QStringLiteral("return\\s+QStringLiteral\\(") + name);
                    // The test of at guards the case where the function is not defined in this
                    // file; no returned names are read then.
                    for (auto r = returned.globalMatch(source.mid(at, end - at)); at >= 0 && r.hasNext();) {
                        add(r.next().captured(1));
                        found = true;
                    }
                }
            }
            // An unresolved variable becomes an entry that cannot be on either list, so
            // everyCalledRpcIsOnAList fails and names the variable and file instead of passing
            // over the call.
            if (!found && !forwarders.contains(rel))
                add(QStringLiteral("<unknown name in a variable '") + variable + QStringLiteral("'>"));
        }
    }
    return out;
}

} // namespace

class TestPreviewWriteLock : public QObject {
    Q_OBJECT
private slots:
    // Rows come in near pairs, a request that passes beside one that differs in a single respect
    // and is refused, so a loosened rule shows up by name.
    void blocks_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("address"); // path and query as sent, after the project address
        QTest::addColumn<bool>("blocked");
        QTest::newRow("table read") << QByteArray("GET") << "/rest/v1/employees" << false;
        QTest::newRow("head") << QByteArray("HEAD") << "/rest/v1/sales" << false;
        QTest::newRow("options") << QByteArray("OPTIONS") << "/storage/v1/object/x" << false;
        // The RPC is on the write side, yet a GET passes: for reading methods the name is not what
        // decides.
        QTest::newRow("rpc read as GET") << QByteArray("GET") << "/rest/v1/rpc/approve_cycle_count" << false;
        QTest::newRow("read-only rpc") << QByteArray("POST") << "/rest/v1/rpc/home_dashboard" << false;
        QTest::newRow("writing rpc") << QByteArray("POST") << "/rest/v1/rpc/approve_cycle_count" << true;
        QTest::newRow("read-only report") << QByteArray("POST") << "/rest/v1/rpc/rpt_sales_daily" << false;
        // Names are judged whole, never by their look: a write named like the reads is refused.
        QTest::newRow("write named like an hr read") << QByteArray("POST") << "/rest/v1/rpc/hr_approve_leave" << true;
        QTest::newRow("write named like a report") << QByteArray("POST") << "/rest/v1/rpc/rpt_sales_daily_fix" << true;
        QTest::newRow("my_ is no pass") << QByteArray("POST") << "/rest/v1/rpc/my_request_leave" << true;
        QTest::newRow("dashboard_ is no pass") << QByteArray("POST") << "/rest/v1/rpc/dashboard_reset" << true;
        // Neither a similar prefix nor a different case helps a name that is not listed exactly.
        QTest::newRow("report_ is not rpt_") << QByteArray("POST") << "/rest/v1/rpc/report_daily" << true;
        QTest::newRow("case matters") << QByteArray("POST") << "/rest/v1/rpc/Rpt_sales_daily" << true;
        // The query is not part of the RPC name, so ?x=1 does not stop the name from being found
        // on the read-only list.
        QTest::newRow("rpc with a query") << QByteArray("POST") << "/rest/v1/rpc/hr_attendance_gaps?x=1" << false;
        QTest::newRow("lower-case method") << QByteArray("post") << "/rest/v1/rpc/approve_cycle_count" << true;
        // Inserting a screen visit is let through during a preview, though it writes a table. The
        // rows after it fence that exception in: POST only, and only for exactly this path.
        QTest::newRow("screen visits insert") << QByteArray("POST") << "/rest/v1/screen_visits" << false;
        // %5F is an encoded underscore, so the address has to be compared in decoded form to be
        // recognised as screen_visits.
        QTest::newRow("screen visits insert, encoded") << QByteArray("POST") << "/rest/v1/screen%5Fvisits" << false;
        QTest::newRow("screen visits update") << QByteArray("PATCH") << "/rest/v1/screen_visits?id=eq.1" << true;
        QTest::newRow("screen visits delete") << QByteArray("DELETE") << "/rest/v1/screen_visits" << true;
        QTest::newRow("screen visits upsert by PUT") << QByteArray("PUT") << "/rest/v1/screen_visits" << true;
        QTest::newRow("screen visits must end the path") << QByteArray("POST") << "/rest/v1/screen_visits_x" << true;
        QTest::newRow("screen visits below a table") << QByteArray("POST") << "/rest/v1/tasks/rest/v1/screen_visits" << true;
        // The permitted path appears only after the question mark; the table written to is tasks,
        // so the request is refused.
        QTest::newRow("screen visits only in the query") << QByteArray("POST") << "/rest/v1/tasks?x=/rest/v1/screen_visits" << true;
        QTest::newRow("screen visits marker in the query") << QByteArray("POST") << "/rest/v1/tasks?x=screen_visits" << true;
        // %3F decodes to a question mark inside the path and starts no query. Splitting the
        // address after decoding would misread this one.
        QTest::newRow("encoded query mark") << QByteArray("POST") << "/rest/v1/tasks%3F/rest/v1/screen_visits" << true;
        QTest::newRow("screen visits with a parameter") << QByteArray("POST") << "/rest/v1/screen_visits;x" << true;
        QTest::newRow("table update") << QByteArray("PATCH") << "/rest/v1/employees" << true;
        QTest::newRow("table delete") << QByteArray("DELETE") << "/rest/v1/alerts" << true;
        QTest::newRow("upper-case root") << QByteArray("POST") << "/REST/v1/screen_visits" << true;
        QTest::newRow("rpc name with a slash") << QByteArray("POST") << "/rest/v1/rpc/hr_x/approve_cycle_count" << true;
        // Signing and listing are POST requests that store no file, so they pass, while the same
        // signing path with DELETE is refused.
        QTest::newRow("signed link") << QByteArray("POST") << "/storage/v1/object/sign/employee-photos/a.jpg" << false;
        QTest::newRow("listing") << QByteArray("POST") << "/storage/v1/object/list/employee-photos" << false;
        QTest::newRow("signed link by DELETE") << QByteArray("DELETE") << "/storage/v1/object/sign/employee-photos/a.jpg" << true;
        QTest::newRow("upload") << QByteArray("POST") << "/storage/v1/object/employee-photos/a.jpg" << true;
        // The signing path must be where the address begins, not somewhere inside the name of an
        // uploaded object.
        QTest::newRow("upload through a signed-link prefix")
            << QByteArray("POST") << "/storage/v1/object/employee-photos/x/storage/v1/object/sign/a" << true;
        QTest::newRow("upload climbing into a table")
            << QByteArray("POST") << "/storage/v1/object/b/x/auth/v1/../../../../rest/v1/tasks" << true;
        // %2e%2e is an encoded "..", and the address ends like the permitted insert; climbing
        // segments are refused in this spelling too.
        QTest::newRow("upload climbing, encoded")
            << QByteArray("POST") << "/storage/v1/object/b/%2e%2e/%2e%2e/%2e%2e/rest/v1/screen_visits" << true;
        QTest::newRow("read-only function") << QByteArray("POST") << "/functions/v1/apex-proxy" << false;
        // For functions the name alone is judged, so a path below a read-only one still passes.
        QTest::newRow("read-only function with sub-path") << QByteArray("POST") << "/functions/v1/talabat-list/x" << false;
        QTest::newRow("writing function") << QByteArray("POST") << "/functions/v1/notify-sms" << true;
        QTest::newRow("writing function named after a read-only one")
            << QByteArray("POST") << "/functions/v1/notify-sms/functions/v1/apex-proxy" << true;
        // Refreshing keeps the existing session alive and passes. The grant in the query decides:
        // a password grant, a second grant beside the refresh, or none at all is refused.
        QTest::newRow("token refresh") << QByteArray("POST") << "/auth/v1/token?grant_type=refresh_token" << false;
        QTest::newRow("sign-in by password") << QByteArray("POST") << "/auth/v1/token?grant_type=password" << true;
        QTest::newRow("two grants") << QByteArray("POST") << "/auth/v1/token?grant_type=refresh_token&grant_type=password" << true;
        QTest::newRow("token without grant") << QByteArray("POST") << "/auth/v1/token" << true;
        QTest::newRow("sign out") << QByteArray("POST") << "/auth/v1/logout" << false;
        QTest::newRow("sign out with scope") << QByteArray("POST") << "/auth/v1/logout?scope=local" << false;
        // Begins like the permitted sign-out but leads to /auth/v1/user once ".." is resolved.
        QTest::newRow("sign out climbing to the user") << QByteArray("PUT") << "/auth/v1/logout/../user" << true;
        QTest::newRow("sign out climbing, POST") << QByteArray("POST") << "/auth/v1/logout/../user" << true;
        QTest::newRow("sign out, encoded climb") << QByteArray("POST") << "/auth/v1/logout/%2E%2E/signup" << true;
        QTest::newRow("set password") << QByteArray("PUT") << "/auth/v1/user" << true;
        QTest::newRow("sign-up") << QByteArray("POST") << "/auth/v1/signup" << true;
        QTest::newRow("recovery") << QByteArray("POST") << "/auth/v1/recover" << true;
        // A path outside the backend's known roots is left alone, even for POST.
        QTest::newRow("other path") << QByteArray("POST") << "/somewhere/else" << false;
        // %5C is an encoded backslash; the address starts with the permitted table but does not
        // match it as a whole.
        QTest::newRow("backslash") << QByteArray("POST") << "/rest/v1/screen_visits%5C..%5Ctasks" << true;
        // The project may sit below a path of its own, so the roots are also recognised after a
        // prefix. A read-only RPC passes with PUT as well.
        QTest::newRow("prefixed project path, read-only rpc") << QByteArray("PUT") << "/proj/rest/v1/rpc/dashboard_roles" << false;
        QTest::newRow("prefixed project path, table write") << QByteArray("POST") << "/proj/rest/v1/tasks" << true;
    }
    void blocks()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, address);
        QFETCH(bool, blocked);
        // StrictMode refuses a malformed address instead of repairing it, so a mistyped row fails
        // at isValid() and does not quietly test another path.
        const QUrl url = QUrl::fromEncoded("https://xyz.example.co" + address.toUtf8(), QUrl::StrictMode);
        QVERIFY(url.isValid());
        QCOMPARE(PreviewWriteLock::blocks(method, url), blocked);
    }

    void listsAreComplete()
    {
        // Pins the number of functions allowed in a preview, so extending that list needs a
        // deliberate change here.
        QCOMPARE(PreviewWriteLock::readOnlyFunctions().size(), 4);
        for (const QString& name : PreviewWriteLock::writeRpcs()) {
            // A name on both lists would be contradictory; each listed name is also sent through
            // blocks() to show that the lists are what the lock acts on.
            QVERIFY2(!PreviewWriteLock::readOnlyRpcs().contains(name), qPrintable(name));
            QVERIFY2(PreviewWriteLock::blocks("POST", QUrl("https://x.example.co/rest/v1/rpc/" + name)),
                qPrintable(name));
        }
        for (const QString& name : PreviewWriteLock::readOnlyRpcs())
            QVERIFY2(!PreviewWriteLock::blocks("POST", QUrl("https://x.example.co/rest/v1/rpc/" + name)),
                qPrintable(name));
    }

    // Every RPC name the code calls is on the read-only list or the write list, and every
    // listed name is still called: a new RPC cannot pass a preview unnoticed.
    void everyCalledRpcIsOnAList()
    {
        const QMap<QString, QStringList> called = rpcNamesInTheSources();
        // Without this floor, a wrong source directory or a broken pattern would find few names or
        // none, and the unlisted check below would pass with nothing to check.
        QVERIFY2(called.size() > 40, qPrintable(QString::number(called.size())));
        QStringList unlisted;
        // The map is ordered by name and each entry carries its files, so the failure message is
        // stable and says where to look.
        for (auto it = called.cbegin(); it != called.cend(); ++it)
            if (!PreviewWriteLock::readOnlyRpcs().contains(it.key()) && !PreviewWriteLock::writeRpcs().contains(it.key()))
                unlisted << it.key() + QStringLiteral(" (") + it.value().join(QStringLiteral(", ")) + QLatin1Char(')');
        QVERIFY2(unlisted.isEmpty(), qPrintable(QStringLiteral("not on a list: ") + unlisted.join(QStringLiteral("; "))));
        QStringList stale;
        // Loops over pointers to the two lists, which avoids copying them; it needs both functions
        // to return references to lasting lists.
        for (const QStringList* list : { &PreviewWriteLock::readOnlyRpcs(), &PreviewWriteLock::writeRpcs() })
            for (const QString& name : *list)
                if (!called.contains(name))
                    stale << name;
        QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("listed, never called: ") + stale.join(QStringLiteral(", "))));
    }

    void refusalBodyNamesTheRule()
    {
        const auto body = app::Json::parse(PreviewWriteLock::refusalBody().toStdString());
        // Comparing the dumped text pins the order of the keys and the two null fields as well as
        // the values.
        QCOMPARE(body.dump(), std::string(R"({"code":"42501","message":"Preview mode is read-only. Exit View-As to make changes.","error":"Preview mode is read-only. Exit View-As to make changes.","statusCode":"403","details":null,"hint":null})"));
    }

    void viewContextSetsTheFlagAndNotifiesOnlyOnChange()
    {
        app::ViewContext v;
        QSignalSpy spy(&v, &app::ViewContext::changed);
        // Leaving when no preview is active changes nothing and must stay silent.
        v.exit();
        QCOMPARE(spy.count(), 0);
        QVERIFY(!app::previewActive());

        v.enter(QStringLiteral("b1"), QStringLiteral("Maadi"), QStringLiteral("manager"), QStringLiteral("Ali — manager"));
        QVERIFY(app::previewActive());
        QVERIFY(v.active());
        QCOMPARE(v.userLabel(), std::optional<QString>(QStringLiteral("Ali — manager")));
        // Entering again while active replaces the whole view and does not merge: the branch and
        // user label of the first call are gone, and this counts as the second change.
        v.enter(std::nullopt, std::nullopt, QStringLiteral("gm"));
        QCOMPARE(v.roleKey(), std::optional<QString>(QStringLiteral("gm")));
        QCOMPARE(v.branchId(), std::nullopt);
        QCOMPARE(v.userLabel(), std::nullopt);
        QCOMPARE(spy.count(), 2);

        v.exit();
        QVERIFY(!app::previewActive());
        QVERIFY(!v.active() && !v.roleKey() && !v.branch());
        // Two enters and one effective exit make three signals; the exit after this adds none.
        QCOMPARE(spy.count(), 3);
        v.exit();
        QCOMPARE(spy.count(), 3);
    }
};

QUILLORA_TEST(TestPreviewWriteLock)
#include "test_preview_write_lock.moc"
