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
        QTest::addColumn<QString>("path");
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
        QTest::newRow("rpc name cut at ?") << QByteArray("POST") << "/rest/v1/rpc/hr_gaps?x=1" << false;
        QTest::newRow("lower-case method") << QByteArray("post") << "/rest/v1/rpc/approve_cycle_count" << true;
        QTest::newRow("screen visits") << QByteArray("POST") << "/rest/v1/screen_visits" << false;
        QTest::newRow("screen visits must end the path") << QByteArray("POST") << "/rest/v1/screen_visits_x" << true;
        QTest::newRow("table update") << QByteArray("PATCH") << "/rest/v1/employees" << true;
        QTest::newRow("table delete") << QByteArray("DELETE") << "/rest/v1/alerts" << true;
        QTest::newRow("signed link") << QByteArray("POST") << "/storage/v1/object/sign/employee-photos/a.jpg" << false;
        QTest::newRow("listing") << QByteArray("POST") << "/storage/v1/object/list/employee-photos" << false;
        QTest::newRow("upload") << QByteArray("POST") << "/storage/v1/object/employee-photos/a.jpg" << true;
        QTest::newRow("read-only function") << QByteArray("POST") << "/functions/v1/apex-proxy" << false;
        QTest::newRow("read-only function with sub-path") << QByteArray("POST") << "/functions/v1/talabat-list/x" << false;
        QTest::newRow("writing function") << QByteArray("POST") << "/functions/v1/notify-sms" << true;
        QTest::newRow("token refresh") << QByteArray("POST") << "/auth/v1/token" << false;
        QTest::newRow("sign out") << QByteArray("POST") << "/auth/v1/logout" << false;
        QTest::newRow("other path") << QByteArray("POST") << "/somewhere/else" << false;
        QTest::newRow("prefixed project path") << QByteArray("PUT") << "/proj/rest/v1/rpc/dashboard_x" << false;
    }
    void blocks()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, blocked);
        QCOMPARE(PreviewWriteLock::blocks(method, path), blocked);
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
