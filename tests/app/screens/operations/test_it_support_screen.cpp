/*
 * Checks the wording, colours and next steps of support tickets, then a ticket's path through the
 * screen. The first three tests call free functions on small pieces of JSON and need no demo; one
 * of them switches the application's language for a moment, which is shared state and has to be
 * set back. The last test enters the demo, moves a ticket on, saves a new one with a photo, and
 * reads the results from the it_requests table.
 */
#include "app/app_state.h"
#include "app/demo/demo_store.h"
#include "app/screens/operations/it_support_screen.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using app::Json;
using app::Rows;

class TestItSupportScreen : public QObject {
    Q_OBJECT
private slots:
    void vocabulary_data()
    {
        // Tickets are given as JSON text, so that a missing status can be tested as well as a
        // present one. Colours are compared by name, which shows as readable text when a row
        // fails.
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("next");
        QTest::newRow("pending") << R"({"status":"pending"})"
                                 << "pending"
                                 << app::colmera::mutedText.name()
                                 << "Start"
                                 << "in_progress";
        // A ticket without a status is treated as pending in its badge, its colour and its next
        // step.
        QTest::newRow("no status") << R"({})"
                                   << "pending"
                                   << app::colmera::mutedText.name()
                                   << "Start"
                                   << "in_progress";
        QTest::newRow("in progress") << R"({"status":"in_progress"})"
                                     << "in progress"
                                     << app::colmera::warning.name()
                                     << "Resolve"
                                     << "resolved";
        // Resolved is the end of the line: both the label and the next status are empty, so there
        // is no action left to offer.
        QTest::newRow("resolved") << R"({"status":"resolved"})"
                                  << "resolved"
                                  << app::colmera::success.name()
                                  << ""
                                  << "";
        // An unknown status is shown with its underscores turned into spaces and in the muted
        // colour, and it can still be resolved, so such a ticket does not get stuck.
        QTest::newRow("other") << R"({"status":"on_hold_now"})"
                               << "on hold now"
                               << app::colmera::mutedText.name()
                               << "Resolve"
                               << "resolved";
    }
    void vocabulary()
    {
        QFETCH(QString, ticket);
        QFETCH(QString, badge);
        QFETCH(QString, colour);
        QFETCH(QString, action);
        QFETCH(QString, next);
        const QString status = app::itStatusOf(Json::parse(ticket.toStdString()));
        QCOMPARE(app::itStatusBadge(status), badge);
        QCOMPARE(app::itStatusColor(status).name(), colour);
        // The second argument chooses the language of the label: false gives English here, and
        // true gives the Arabic word checked in prioritiesAndFilter.
        QCOMPARE(app::itActionOf(status, false).label, action);
        QCOMPARE(app::itActionOf(status, false).next, next);
    }

    // The words as written in English (the category "pos" too); in Arabic the status
    // vocabulary's words.
    void wordsAsWrittenAndArabic()
    {
        QCOMPARE(app::itWord(QStringLiteral("pos")), QStringLiteral("pos"));
        QCOMPARE(app::itWord(QStringLiteral("in_progress")), QStringLiteral("in progress"));
        // The language is held by the one AppState instance. The results are collected first and
        // English is set again before anything is compared, because a failing comparison returns
        // at once and would leave Arabic on for later tests.
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        const QString arabic = app::itStatusBadge(QStringLiteral("in_progress"));
        const QString category = app::itWord(QStringLiteral("network"));
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QCOMPARE(arabic, QStringLiteral("قيد التنفيذ"));
        QVERIFY(!arabic.contains(QLatin1String("progress"), Qt::CaseInsensitive));
        QVERIFY(!category.contains(QLatin1String("network"), Qt::CaseInsensitive));
    }

    void prioritiesAndFilter()
    {
        // Defaults are checked with the known values: a ticket without a priority counts as
        // medium, and an unknown priority gets the info colour.
        QCOMPARE(app::itPriorityOf(Json::object()), QStringLiteral("medium"));
        QCOMPARE(app::itPriorityColor(QStringLiteral("urgent")), app::colmera::danger);
        QCOMPARE(app::itPriorityColor(QStringLiteral("high")), app::colmera::warning);
        QCOMPARE(app::itPriorityColor(QStringLiteral("odd")), app::colmera::info);
        QCOMPARE(app::itPriorityColor(QStringLiteral("low")), app::colmera::mutedText);
        QCOMPARE(app::itActionOf(QStringLiteral("pending"), true).label, QStringLiteral("بدء"));
        // Three tickets: one without a status, one pending and one resolved. The filter compares
        // the stored status, not the one the badge falls back to, so "pending" finds only the
        // second.
        const Rows rows = app::rowsOf(
            Json::parse(R"([{"id":"1"},{"id":"2","status":"pending"},{"id":"3","status":"resolved"}])"));
        QCOMPARE(int(app::itFiltered(rows, QStringLiteral("all")).size()), 3);
        // A ticket without a status is pending on its card but listed only under "All".
        QCOMPARE(int(app::itFiltered(rows, QStringLiteral("pending")).size()), 1);
    }

    void demoTicketsMoveOnAndNewOnesAreSaved()
    {
        opstest::enterDemo();
        {
            // Declared in an inner block, so the window and its screen are destroyed before
            // leaveDemo runs.
            QWidget window;
            window.resize(700, 800);
            auto* screen = new app::ItSupportScreen(&window);
            window.show();
            QTRY_VERIFY(!screen->loading());
            QCOMPARE(screen->tickets().size(), app::DemoStore::tables().rows("it_requests").size());
            QVERIFY(!screen->tickets().empty());
            screen->setFilter(QStringLiteral("resolved"));
            // Lets widgets replaced by the filter change be destroyed before the test goes on.
            opstest::flushDeletes();
            for (const Json& t : app::itFiltered(screen->tickets(), QStringLiteral("resolved")))
                QCOMPARE(app::rowText(t, "status"), QStringLiteral("resolved"));

            QString pending;
            // Keeps the id of the last pending ticket. An id is enough, as the stored row is
            // looked up by it once the status has been changed.
            for (const Json& t : screen->tickets())
                if (app::rowText(t, "status") == QLatin1String("pending"))
                    pending = app::rowText(t, "id");
            testsupport::waitTask(screen->_updateStatus(pending, QStringLiteral("in_progress")));
            QTRY_VERIFY(!screen->loading());
            for (const Json& t : app::DemoStore::tables().rows("it_requests"))
                if (app::rowText(t, "id") == pending)
                    QCOMPARE(app::rowText(t, "status"), QStringLiteral("in_progress"));

            QVERIFY(!testsupport::waitTask(screen->_save(app::ItNewTicket {}))); // no title
            app::ItNewTicket ticket;
            ticket.title = QStringLiteral("  Printer jam ");
            ticket.category = QStringLiteral("printer");
            // A small picture is encoded as JPEG straight into ticket.photo through the buffer, so
            // the save receives real image bytes. The stored address must then end in .jpg.
            QImage img(20, 20, QImage::Format_RGB32);
            img.fill(Qt::green);
            QBuffer buffer(&ticket.photo);
            buffer.open(QIODevice::WriteOnly);
            img.save(&buffer, "JPEG");
            QVERIFY(testsupport::waitTask(screen->_save(ticket)));
            QTRY_VERIFY(!screen->loading());
            // Stays null if no row has the trimmed title, so is_object() is checked before any
            // field is read. The title went in as "  Printer jam ".
            Json saved;
            for (const Json& t : app::DemoStore::tables().rows("it_requests"))
                if (app::rowText(t, "title") == QLatin1String("Printer jam"))
                    saved = t;
            QVERIFY(saved.is_object());
            // No priority was set on the new ticket, so the default has to be stored.
            QCOMPARE(app::rowText(saved, "priority"), QStringLiteral("medium"));
            QVERIFY(saved["branch_id"].is_null()); // "All Branches"
            QVERIFY(app::rowText(saved, "photo_url").contains(QStringLiteral("/it_requests/it_")));
            QVERIFY(app::rowText(saved, "photo_url").endsWith(QStringLiteral(".jpg")));
        }
        opstest::leaveDemo();
    }
};

QUILLORA_TEST(TestItSupportScreen)
#include "test_it_support_screen.moc"
