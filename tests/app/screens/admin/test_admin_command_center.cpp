/*
 * Checks the admin overview: how old the sales data is, which attention cards are raised, how
 * audit rows look, and which counts are loaded. Free functions take the date, the time and the
 * counts as arguments, so most rules are tested without a screen. Two tests build the screen
 * itself, one over the demo backend and one over a local HTTP server that refuses a single read.
 * Expected dates depend on the pinned clock, which a test may pin again for itself.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/admin/admin_command_center_screen.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::AdminAttention;
using app::AdminCommandCenterScreen;
using app::AdminCounts;

class TestAdminCommandCenter : public QObject {
    Q_OBJECT
private slots:
    // Set again before each test, so a test that pins another moment does not affect the next one.
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void posFreshness_data()
    {
        QTest::addColumn<QString>("newest");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("severity"); // of the POS card; empty when none
        // Without any sale there is no date to count from; 999 stands in as an age far past the
        // danger limit.
        QTest::newRow("no sales") << QString() << 999 << "—" << app::colmera::danger << "HIGH";
        QTest::newRow("today") << "2026-03-10" << 0 << "Today" << app::colmera::success << "";
        // 10 March minus 12 March is -2 days; a date in the future is held at 0 and reads as
        // today.
        QTest::newRow("a later date") << "2026-03-12" << 0 << "Today" << app::colmera::success << "";
        QTest::newRow("yesterday") << "2026-03-09" << 1 << "1d ago" << app::colmera::success << "";
        // Two days is a warning and three is already danger, so these two rows fix the border
        // between the severities.
        QTest::newRow("two days") << "2026-03-08" << 2 << "2d ago" << app::colmera::warning << "MEDIUM";
        QTest::newRow("three days") << "2026-03-07" << 3 << "3d ago" << app::colmera::danger << "HIGH";
    }
    void posFreshness()
    {
        QFETCH(QString, newest);
        QFETCH(int, days);
        QFETCH(QString, label);
        QFETCH(QColor, colour);
        QFETCH(QString, severity);
        // 11:00 in Cairo on 10 March.
        const QDateTime now = platform::clock().nowLocal();
        // Left empty when there is no date: no sales at all differs from an invalid date.
        std::optional<QDate> d;
        if (!newest.isEmpty())
            d = QDate::fromString(newest, Qt::ISODate);
        const int stale = app::adminPosStaleDays(d, now);
        QCOMPARE(stale, days);
        QCOMPARE(app::adminPosLabel(d, stale), label);
        QCOMPARE(app::adminPosColor(stale), colour);
        for (bool apex : { true, false }) {
            // All counts are zero, so the only card that can appear is the one for sales data.
            const QList<AdminAttention> cards = app::adminAttentionCards(AdminCounts {}, stale, label, apex);
            if (severity.isEmpty()) {
                QVERIFY(cards.isEmpty());
                // The list is empty in this case, and reading cards[0] would be out of range.
                continue;
            }
            QCOMPARE(cards.size(), 1);
            QCOMPARE(cards[0].severity, severity);
            if (apex) {
                // The title is built from the label in lower case, such as "POS data is 2d ago".
                // Without apex the title is fixed and the card opens another screen.
                QCOMPARE(cards[0].title, QStringLiteral("POS data is ") + label.toLower());
                QCOMPARE(cards[0].screen, QStringLiteral("PosSyncScreen"));
            } else {
                QCOMPARE(cards[0].title, QStringLiteral("No recent sales data"));
                QCOMPARE(cards[0].screen, QStringLiteral("PosConnectionsScreen"));
            }
        }
    }


    // Across a clock change the age still counts calendar dates: the day summer time
    // starts has 23 hours, the day it ends 25.
    void posAgeCountsCalendarDates_data()
    {
        QTest::addColumn<QString>("newest");
        QTest::addColumn<QString>("nowUtc");
        QTest::addColumn<int>("days");
        // In Cairo this is 00:30 on 25 April. Only 23.5 hours have passed since the 24th began, so
        // dividing hours by 24 would give 0 and not 1.
        QTest::newRow("after the short day, 00:30") << "2026-04-24" << "2026-04-24T21:30:00Z" << 1;
        // 24 + 23.5 = 47.5 hours since the 23rd began: two calendar dates, but only one full
        // 24-hour span.
        QTest::newRow("two days past the short day") << "2026-04-23" << "2026-04-24T21:30:00Z" << 2;
        // 23:30 on 30 October, 25 + 23.5 = 48.5 hours after the 29th began. Hours would give 2
        // days, the calendar gives 1.
        QTest::newRow("after the long day, 23:30") << "2026-10-29" << "2026-10-30T21:30:00Z" << 1;
        // 24.5 hours into the same date, which must still count as 0.
        QTest::newRow("the long day itself, 23:30") << "2026-10-29" << "2026-10-29T21:30:00Z" << 0;
    }
    void posAgeCountsCalendarDates()
    {
        QFETCH(QString, newest);
        QFETCH(QString, nowUtc);
        QFETCH(int, days);
        // Replaces the time set in init, and nowLocal then turns this UTC moment into the local
        // date.
        testsupport::pinClock(nowUtc);
        QCOMPARE(app::adminPosStaleDays(QDate::fromString(newest, Qt::ISODate), platform::clock().nowLocal()), days);
    }
    void queuesRaiseCardsInOrder()
    {
        // The counts left at zero raise no card, and an age of 0 adds none for sales data, so
        // exactly three remain.
        AdminCounts c;
        c.pendingEdits = 2;
        c.migrationLeads = 1;
        c.pendingProducts = 4;
        const QList<AdminAttention> cards = app::adminAttentionCards(c, 0, QStringLiteral("Today"), false);
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards[0].title, QStringLiteral("2 change(s) awaiting approval"));
        QCOMPARE(cards[1].title, QStringLiteral("1 new migration lead(s)"));
        QCOMPARE(cards[2].title, QStringLiteral("4 product submission(s) to moderate"));
        QCOMPARE(cards[2].severity, QStringLiteral("LOW"));
        QCOMPARE(app::adminSeverityColor(QStringLiteral("LOW")), app::colmera::info);
    }

    void auditRowRules()
    {
        // Underscores become spaces and only the first letter is raised.
        QCOMPARE(app::adminAuditAction(QStringLiteral("leave_request_approved")),
            QStringLiteral("Leave request approved"));
        QCOMPARE(app::adminAuditAction(QString()), QStringLiteral("—"));
        // The category is compared without regard to case, as the next line confirms with another
        // spelling.
        QCOMPARE(app::adminAuditDot(QStringLiteral("SECURITY")), app::colmera::danger);
        QCOMPARE(app::adminAuditDot(QStringLiteral("Security")), app::colmera::danger);
        QCOMPARE(app::adminAuditDot(QStringLiteral("settings")), app::colmera::info);
        QCOMPARE(app::adminAuditDot(QString()), app::colmera::success);
    }

    // The seven-day bound names its zone, so the backend reads the same instant from any
    // device: a Cairo device in summer sends the UTC moment, not its wall clock.
    void sevenDayBoundIsAnInstant()
    {
        testsupport::pinClock(QStringLiteral("2026-07-15T09:00:00Z"));
        // 09:00 UTC is noon in Cairo in July. The bound keeps 09:00 and ends in Z, so the local
        // offset does not slip into it.
        const QString bound = app::adminSevenDaysAgo(platform::clock().nowUtc());
        QCOMPARE(bound, QStringLiteral("2026-07-08T09:00:00.000Z"));
    }

    void loadsTheDemoFigures()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        AdminCommandCenterScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        // The expected values are cast because QCOMPARE needs the same type on both sides.
        QCOMPARE(s.counts().pendingEdits, qint64(3)); // the seeded edits still pending
        qint64 openLeads = 0; // "done" leads are not counted
        for (const app::Json& r : app::DemoStore::tables().rows("migration_requests"))
            if (app::rowText(r, "status") == QLatin1String("new") || app::rowText(r, "status") == QLatin1String("pending"))
                ++openLeads;
        // Guards the comparison below, which would also hold if both sides were zero.
        QVERIFY(openLeads > 0);
        QCOMPARE(s.counts().migrationLeads, openLeads);
        QCOMPARE(s.counts().pendingProducts, qint64(3)); // verified and invoice rows are not
        QCOMPARE(s.counts().activeDevices, qint64(3));
        QCOMPARE(s.counts().branches, qint64(4));
        QCOMPARE(s.counts().activeStaff, qint64(24));
        QVERIFY(s.counts().auditWeek >= 9);
        // The week has at least nine audit rows, so six shows that the list is shorter than the
        // count.
        QCOMPARE(int(s.recentAudit().size()), 6);
        QCOMPARE(s._posLabel(), QStringLiteral("Today"));
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("recentActivity")));
        // Cards and tiles are found by a prefix and the name of the screen they open. With edits
        // pending, the "all clear" panel must be absent.
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("attention_PendingEditsScreen")));
        QVERIFY(!s.findChild<QWidget*>(QStringLiteral("allClear")));
        // The admin workspace's tiles, the setup wizard among them.
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("module_SetupWizardScreen")));
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("module_AuditLogScreen")));
    }

    // One refused read keeps every figure as it was and says why.
    void aFailedReadKeepsTheFigures()
    {
        // Declared before the screen, so it is destroyed after it and can answer for as long as
        // the screen exists.
        testsupport::LoopbackHttpServer server;
        server.setHandler([](const testsupport::RecordedRequest& r) {
            // Only this table is refused; every other read succeeds.
            if (r.path.contains(QLatin1String("migration_requests")))
                return testsupport::ScriptedResponse::json(403, R"({"code":"42501","message":"denied"})");
            auto ok = testsupport::ScriptedResponse::json(200, "[]");
            // The part after the slash is the total, so each successful count reports 5 although
            // the body is empty.
            return ok.withHeader("Content-Range", "0-0/5");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        // Must come before the screen is built, since the screen starts to load at once. The
        // session store begins empty.
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        AdminCommandCenterScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        // The other reads reported 5, so a 0 here shows that the figures are not taken over one by
        // one when a read fails.
        QCOMPARE(s.counts().pendingEdits, qint64(0));
        QCOMPARE(s.counts().branches, qint64(0));
        auto* bar = platform::ui::SnackBar::current(&s);
        QVERIFY(bar);
        QVERIFY(bar->text().startsWith(QStringLiteral("Could not load admin: ")));
        // The seven-day count went out as an instant with its zone.
        bool sawBound = false;
        // The count is sent as a HEAD request. Its query is decoded first, because the colons in
        // the time may be percent-encoded; seven days before the pinned 10 March, 09:00 UTC is 3
        // March at the same hour.
        for (const auto& r : server.requests())
            if (r.path.contains(QLatin1String("audit_log")) && r.method == "HEAD")
                sawBound = sawBound
                    || QString::fromUtf8(QByteArray::fromPercentEncoding(r.rawQuery))
                           .contains(QLatin1String("gte.2026-03-03T09:00:00.000Z"));
        QVERIFY(sawBound);
    }
};

QUILLORA_TEST(TestAdminCommandCenter)
#include "test_admin_command_center.moc"
