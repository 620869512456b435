#include "app/state/preview_write_lock.h"
#include "app/state/view_context.h"
#include "app/utils/json.h"
#include "tests/support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

using app::PreviewWriteLock;

class TestPreviewWriteLock : public QObject {
    Q_OBJECT
private slots:
    void blocks_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("address"); // path and query as sent, after the project address
        QTest::addColumn<bool>("blocked");
        QTest::newRow("table read") << QByteArray("GET") << "/rest/v1/employees" << false;
        QTest::newRow("head") << QByteArray("HEAD") << "/rest/v1/sales" << false;
        QTest::newRow("options") << QByteArray("OPTIONS") << "/storage/v1/object/x" << false;
        QTest::newRow("rpc read as GET") << QByteArray("GET") << "/rest/v1/rpc/approve_cycle_count" << false;
        QTest::newRow("read-only rpc") << QByteArray("POST") << "/rest/v1/rpc/home_dashboard" << false;
        QTest::newRow("writing rpc") << QByteArray("POST") << "/rest/v1/rpc/approve_cycle_count" << true;
        QTest::newRow("rpt_ prefix") << QByteArray("POST") << "/rest/v1/rpc/rpt_daily_sales" << false;
        QTest::newRow("report_ is not rpt_") << QByteArray("POST") << "/rest/v1/rpc/report_daily" << true;
        QTest::newRow("case matters") << QByteArray("POST") << "/rest/v1/rpc/Rpt_x" << true;
        QTest::newRow("rpc with a query") << QByteArray("POST") << "/rest/v1/rpc/hr_gaps?x=1" << false;
        QTest::newRow("lower-case method") << QByteArray("post") << "/rest/v1/rpc/approve_cycle_count" << true;
        QTest::newRow("screen visits insert") << QByteArray("POST") << "/rest/v1/screen_visits" << false;
        QTest::newRow("screen visits insert, encoded") << QByteArray("POST") << "/rest/v1/screen%5Fvisits" << false;
        QTest::newRow("screen visits update") << QByteArray("PATCH") << "/rest/v1/screen_visits?id=eq.1" << true;
        QTest::newRow("screen visits delete") << QByteArray("DELETE") << "/rest/v1/screen_visits" << true;
        QTest::newRow("screen visits upsert by PUT") << QByteArray("PUT") << "/rest/v1/screen_visits" << true;
        QTest::newRow("screen visits must end the path") << QByteArray("POST") << "/rest/v1/screen_visits_x" << true;
        QTest::newRow("screen visits below a table") << QByteArray("POST") << "/rest/v1/tasks/rest/v1/screen_visits" << true;
        QTest::newRow("screen visits only in the query") << QByteArray("POST") << "/rest/v1/tasks?x=/rest/v1/screen_visits" << true;
        QTest::newRow("screen visits marker in the query") << QByteArray("POST") << "/rest/v1/tasks?x=screen_visits" << true;
        QTest::newRow("encoded query mark") << QByteArray("POST") << "/rest/v1/tasks%3F/rest/v1/screen_visits" << true;
        QTest::newRow("screen visits with a parameter") << QByteArray("POST") << "/rest/v1/screen_visits;x" << true;
        QTest::newRow("table update") << QByteArray("PATCH") << "/rest/v1/employees" << true;
        QTest::newRow("table delete") << QByteArray("DELETE") << "/rest/v1/alerts" << true;
        QTest::newRow("upper-case root") << QByteArray("POST") << "/REST/v1/screen_visits" << true;
        QTest::newRow("rpc name with a slash") << QByteArray("POST") << "/rest/v1/rpc/hr_x/approve_cycle_count" << true;
        QTest::newRow("signed link") << QByteArray("POST") << "/storage/v1/object/sign/employee-photos/a.jpg" << false;
        QTest::newRow("listing") << QByteArray("POST") << "/storage/v1/object/list/employee-photos" << false;
        QTest::newRow("signed link by DELETE") << QByteArray("DELETE") << "/storage/v1/object/sign/employee-photos/a.jpg" << true;
        QTest::newRow("upload") << QByteArray("POST") << "/storage/v1/object/employee-photos/a.jpg" << true;
        QTest::newRow("upload through a signed-link prefix")
            << QByteArray("POST") << "/storage/v1/object/employee-photos/x/storage/v1/object/sign/a" << true;
        QTest::newRow("upload climbing into a table")
            << QByteArray("POST") << "/storage/v1/object/b/x/auth/v1/../../../../rest/v1/tasks" << true;
        QTest::newRow("upload climbing, encoded")
            << QByteArray("POST") << "/storage/v1/object/b/%2e%2e/%2e%2e/%2e%2e/rest/v1/screen_visits" << true;
        QTest::newRow("read-only function") << QByteArray("POST") << "/functions/v1/apex-proxy" << false;
        QTest::newRow("read-only function with sub-path") << QByteArray("POST") << "/functions/v1/talabat-list/x" << false;
        QTest::newRow("writing function") << QByteArray("POST") << "/functions/v1/notify-sms" << true;
        QTest::newRow("writing function named after a read-only one")
            << QByteArray("POST") << "/functions/v1/notify-sms/functions/v1/apex-proxy" << true;
        QTest::newRow("token refresh") << QByteArray("POST") << "/auth/v1/token?grant_type=refresh_token" << false;
        QTest::newRow("sign-in by password") << QByteArray("POST") << "/auth/v1/token?grant_type=password" << true;
        QTest::newRow("two grants") << QByteArray("POST") << "/auth/v1/token?grant_type=refresh_token&grant_type=password" << true;
        QTest::newRow("token without grant") << QByteArray("POST") << "/auth/v1/token" << true;
        QTest::newRow("sign out") << QByteArray("POST") << "/auth/v1/logout" << false;
        QTest::newRow("sign out with scope") << QByteArray("POST") << "/auth/v1/logout?scope=local" << false;
        QTest::newRow("sign out climbing to the user") << QByteArray("PUT") << "/auth/v1/logout/../user" << true;
        QTest::newRow("sign out climbing, POST") << QByteArray("POST") << "/auth/v1/logout/../user" << true;
        QTest::newRow("sign out, encoded climb") << QByteArray("POST") << "/auth/v1/logout/%2E%2E/signup" << true;
        QTest::newRow("set password") << QByteArray("PUT") << "/auth/v1/user" << true;
        QTest::newRow("sign-up") << QByteArray("POST") << "/auth/v1/signup" << true;
        QTest::newRow("recovery") << QByteArray("POST") << "/auth/v1/recover" << true;
        QTest::newRow("other path") << QByteArray("POST") << "/somewhere/else" << false;
        QTest::newRow("backslash") << QByteArray("POST") << "/rest/v1/screen_visits%5C..%5Ctasks" << true;
        QTest::newRow("prefixed project path, read-only rpc") << QByteArray("PUT") << "/proj/rest/v1/rpc/dashboard_x" << false;
        QTest::newRow("prefixed project path, table write") << QByteArray("POST") << "/proj/rest/v1/tasks" << true;
    }
    void blocks()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, address);
        QFETCH(bool, blocked);
        const QUrl url = QUrl::fromEncoded("https://xyz.example.co" + address.toUtf8(), QUrl::StrictMode);
        QVERIFY(url.isValid());
        QCOMPARE(PreviewWriteLock::blocks(method, url), blocked);
    }

    void listsAreComplete()
    {
        QCOMPARE(PreviewWriteLock::readOnlyRpcPrefixes().size(), 46);
        QCOMPARE(PreviewWriteLock::readOnlyFunctions().size(), 4);
    }

    void refusalBodyNamesTheRule()
    {
        const auto body = app::Json::parse(PreviewWriteLock::refusalBody().toStdString());
        QCOMPARE(body.dump(), std::string(R"({"code":"42501","message":"Preview mode is read-only. Exit View-As to make changes.","error":"Preview mode is read-only. Exit View-As to make changes.","statusCode":"403","details":null,"hint":null})"));
    }

    void viewContextSetsTheFlagAndNotifiesOnlyOnChange()
    {
        app::ViewContext v;
        QSignalSpy spy(&v, &app::ViewContext::changed);
        v.exit();
        QCOMPARE(spy.count(), 0);
        QVERIFY(!app::previewActive());

        v.enter(QStringLiteral("b1"), QStringLiteral("Maadi"), QStringLiteral("manager"), QStringLiteral("Ali — manager"));
        QVERIFY(app::previewActive());
        QVERIFY(v.active());
        QCOMPARE(v.userLabel(), std::optional<QString>(QStringLiteral("Ali — manager")));
        v.enter(std::nullopt, std::nullopt, QStringLiteral("gm"));
        QCOMPARE(v.roleKey(), std::optional<QString>(QStringLiteral("gm")));
        QCOMPARE(v.branchId(), std::nullopt);
        QCOMPARE(v.userLabel(), std::nullopt);
        QCOMPARE(spy.count(), 2);

        v.exit();
        QVERIFY(!app::previewActive());
        QVERIFY(!v.active() && !v.roleKey() && !v.branch());
        QCOMPARE(spy.count(), 3);
        v.exit();
        QCOMPARE(spy.count(), 3);
    }
};

QUILLORA_TEST(TestPreviewWriteLock)
#include "test_preview_write_lock.moc"
