#include "app/app_state.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/exports/pdf_exports_screen.h"
#include "app/services/document_writers.h"
#include "app/theme/palette.h"
#include "platform/ui/snack_bar.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::PdfExportsScreen;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;

namespace {

// Points the global backend client at a loopback server, so the screen's reads go through the real
// network transport. It must stay alive until the awaited pick has finished, since the client
// knows only the server's address.
struct ExportsServer {
    testsupport::LoopbackHttpServer server;
    // Keyed by request path without the query. It is read when a request arrives, so tests may add
    // answers after construction.
    QMap<QString, ScriptedResponse> answers;

    ExportsServer()
    {
        // The handler captures this, so the object has to stay where it was built. A path without
        // an answer gets status 200 and an empty list, which is how
        // noMaintenanceRequestsStillOpensTheDialog gets its empty table.
        server.setHandler([this](const RecordedRequest& r) {
            return answers.value(r.path, ScriptedResponse::json(200, "[]"));
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        // The session store starts with an empty optional, so no saved session is found.
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
    }
};

// What the tests' pickers were asked and answer.
struct PickerLog {
    QString title;
    QStringList items;
    // Index into items. An empty optional plays a dialog closed without a choice; day and range
    // work the same way.
    std::optional<int> choice;
    // The limits and the preselected day that the screen passed in, kept for the tests to check.
    QDate first, last, initial;
    std::optional<QDate> day;
    std::optional<std::pair<QDate, QDate>> range;
};

// Replaces all three pickers with lambdas that record their arguments and answer at once, so no
// dialog blocks the test. They hold log by reference: it must live as long as the screen may open
// a picker, and its answers can still be changed between two picks.
void answerPickers(PickerLog& log)
{
    PdfExportsScreen::pickers().choose = [&log](QWidget*, const QString& title, const QStringList& items) {
        log.title = title;
        log.items = items;
        return log.choice;
    };
    PdfExportsScreen::pickers().date
        = [&log](QWidget*, QDate initial, QDate first, QDate last, const QString&) {
              log.initial = initial;
              log.first = first;
              log.last = last;
              return log.day;
          };
    // The preselected end of the range has no name here and is not recorded; only its start lands
    // in initial.
    PdfExportsScreen::pickers().range = [&log](QWidget*, QDate start, QDate, QDate first, QDate last) {
        log.initial = start;
        log.first = first;
        log.last = last;
        return log.range;
    };
}

} // namespace

class TestPdfExportsScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        app::AppState::instance().setLanguage(QStringLiteral("en"));
    }
    void cleanup()
    {
        // The writers installed by tests capture locals by reference, so they are dropped as soon
        // as the test ends.
        app::documentWriters() = app::DocumentWriters {};
        app::AppState::instance().setLanguage(QStringLiteral("en"));
    }

    void cardsWithoutWritersAreDisabled()
    {
        // Writers install themselves when the program loads; this case has none.
        app::documentWriters() = app::DocumentWriters {};
        // The screen must be registered under this exact name.
        QVERIFY(app::ScreenRegistry::instance().has(QStringLiteral("PdfExportsScreen")));
        // Writers the subsystems install at load time are taken away first.
        app::documentWriters() = app::DocumentWriters {};
        PdfExportsScreen screen;
        const auto cards = screen.cards();
        QCOMPARE(cards.size(), 4);
        QStringList titles;
        // Without a writer a card is both marked unavailable and disabled as a widget, so it
        // cannot be clicked.
        for (auto* c : cards) {
            titles << c->title();
            QVERIFY(!c->available());
            QVERIFY(!c->isEnabled());
        }
        // The order matters beyond the look: other tests reach the payroll card as index 1 and the
        // maintenance card as index 3.
        QCOMPARE(titles,
            (QStringList {
                "Employee Profile", "Payroll Register", "Attendance Report", "Maintenance Order" }));
    }

    void arabicTitles()
    {
        // The language is set before the screen is built, so the titles are made in Arabic from
        // the start.
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        PdfExportsScreen screen;
        QCOMPARE(screen.cards().at(1)->title(), QStringLiteral("سجل الرواتب"));
        QCOMPARE(screen.cards().at(3)->subtitle(), QStringLiteral("تذكرة صيانة قابلة للطباعة"));
    }

    void payrollTakesTheWholeMonth()
    {
        QString month;
        // Captures of a coroutine lambda live in the lambda object, not in the coroutine's own
        // frame, so the writer must not be replaced while its task runs.
        app::documentWriters().installPayrollRegister([&month](QWidget*, QString m) -> QCoro::Task<> {
            month = m;
            co_return;
        });
        PickerLog log;
        // Any day stands for its month: the 17th reaches the writer as "2026-03" with the day
        // dropped.
        log.day = QDate(2026, 3, 17);
        answerPickers(log);
        PdfExportsScreen screen;
        QVERIFY(screen.cards().at(1)->available());
        testsupport::waitTask(screen._pickMonth());
        QCOMPARE(month, QStringLiteral("2026-03"));
        // The picker offers days from the start of 2020 up to the pinned today, so a future month
        // cannot be chosen.
        QCOMPARE(log.first, QDate(2020, 1, 1));
        QCOMPARE(log.last, platform::clock().nowLocal().date());
        // A dismissed picker calls nothing.
        month.clear();
        // The earlier result was cleared above, so a month found after this second pick could only
        // come from an unwanted call.
        log.day.reset();
        testsupport::waitTask(screen._pickMonth());
        QVERIFY(month.isEmpty());
    }

    void attendanceRangeIsBounded()
    {
        std::pair<QDate, QDate> got;
        app::documentWriters().installAttendanceReport([&got](QWidget*, QDate a, QDate b) -> QCoro::Task<> {
            got = { a, b };
            co_return;
        });
        PickerLog log;
        // Both ends are handed on unchanged: the writer gets 2 and 9 January, with no day added or
        // taken away.
        log.range = std::make_pair(QDate(2026, 1, 2), QDate(2026, 1, 9));
        answerPickers(log);
        PdfExportsScreen screen;
        testsupport::waitTask(screen._pickAttendance());
        QCOMPARE(got.first, QDate(2026, 1, 2));
        QCOMPARE(got.second, QDate(2026, 1, 9));
        const QDate today = platform::clock().nowLocal().date();
        QCOMPARE(log.first, QDate(2020, 1, 1));
        QCOMPARE(log.last, today);
        // The range offered at first starts 30 days before today.
        QCOMPARE(log.initial, today.addDays(-30));
    }

    void employeeListHoldsTheFirstFifty()
    {
        ExportsServer s;
        QByteArray rows = "[";
        // Builds 60 employees, e0 to e59. The names are padded to two digits ("Staff 07"), so
        // sorting by name gives the same order as sorting by number and index 7 is e7 either way.
        for (int i = 0; i < 60; ++i)
            rows += (i ? "," : "")
                + QStringLiteral("{\"id\":\"e%1\",\"name\":\"Staff %2\"}")
                      .arg(i)
                      .arg(i, 2, 10, QLatin1Char('0'))
                      .toUtf8();
        rows += "]";
        s.answers.insert("/rest/v1/employees", ScriptedResponse::json(200, rows));
        QString chosenId;
        app::documentWriters().installEmployeeProfile([&chosenId](QWidget*, QString id) -> QCoro::Task<> {
            chosenId = id;
            co_return;
        });
        PickerLog log;
        log.choice = 7;
        answerPickers(log);
        PdfExportsScreen screen;
        testsupport::waitTask(screen._pickEmployee());
        QCOMPARE(log.title, QStringLiteral("Select Employee"));
        // All 60 rows arrive, but the dialog lists 50 of them.
        QCOMPARE(log.items.size(), 50);
        QCOMPARE(chosenId, QStringLiteral("e7"));
        const RecordedRequest r = s.server.requests().last();
        QCOMPARE(r.query().queryItemValue("is_active"), QStringLiteral("eq.true"));
        // The request allows up to 500 rows, so the cut to 50 is made by the screen and not by the
        // backend.
        QCOMPARE(r.query().queryItemValue("limit"), QStringLiteral("500"));
    }

    void noMaintenanceRequestsStillOpensTheDialog()
    {
        ExportsServer s;
        bool called = false;
        app::documentWriters().installMaintenanceOrder([&called](QWidget*, QStringList) -> QCoro::Task<> {
            called = true;
            co_return;
        });
        PickerLog log;
        // A marker that the picker overwrites when it opens. With an empty title, a dialog that
        // never opened would be harder to tell apart.
        log.title = QStringLiteral("(not opened)");
        answerPickers(log);
        PdfExportsScreen screen;
        testsupport::waitTask(screen._pickMaintenance());
        QCOMPARE(log.title, QStringLiteral("Select Request"));
        QVERIFY(log.items.isEmpty());
        // No choice is set in the log, so the empty dialog is dismissed and the writer stays
        // unused.
        QVERIFY(!called);
    }

    void aFailedReadShowsInRed()
    {
        ExportsServer s;
        s.answers.insert(
            "/rest/v1/employees", ScriptedResponse::json(500, R"({"message":"boom","code":"XX000"})"));
        // The writer does nothing; it is there so that a missing writer cannot be the reason for
        // the outcome.
        app::documentWriters().installEmployeeProfile([](QWidget*, QString) -> QCoro::Task<> { co_return; });
        PickerLog log;
        answerPickers(log);
        PdfExportsScreen screen;
        screen.resize(600, 500);
        screen.show();
        testsupport::waitTask(screen._pickEmployee());
        auto* snack = platform::ui::SnackBar::current(&screen);
        QVERIFY(snack);
        // The prefix is the screen's own text and the reason follows it, so only the beginning is
        // compared.
        QVERIFY2(snack->text().startsWith(QStringLiteral("Could not load employees: ")),
            qPrintable(snack->text()));
        QCOMPARE(snack->background(), QColor(0xB9, 0x1C, 0x1C));
        QVERIFY(log.title.isEmpty()); // no dialog
    }

    // Pictures of the launcher for review: QUILLORA_SHOTS_DIR=<folder>.
    void shots()
    {
        const QString dir = qEnvironmentVariable("QUILLORA_SHOTS_DIR");
        if (dir.isEmpty())
            QSKIP("QUILLORA_SHOTS_DIR not set");
        // Gives the pictures at least one available card.
        app::documentWriters().installPayrollRegister([](QWidget*, QString) -> QCoro::Task<> { co_return; });
        // Makes four pictures, one for each pair of language and scheme, for example
        // pdf_exports_ar_dark.png.
        for (const bool arabic : { false, true })
            for (const bool dark : { false, true }) {
                app::AppState::instance().setLanguage(arabic ? QStringLiteral("ar") : QStringLiteral("en"));
                app::colmera::useScheme(dark);
                PdfExportsScreen screen;
                screen.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
                // The screen stands alone here, so it is given the page colour of the current
                // scheme as its own background.
                QPalette pal = screen.palette();
                pal.setColor(QPalette::Window, app::colmera::scheme().page);
                screen.setPalette(pal);
                screen.setAutoFillBackground(true);
                screen.resize(700, 520);
                screen.show();
                // Runs the event loop for a moment so the shown screen is laid out and painted
                // before it is grabbed.
                QTest::qWait(50);
                screen.grab().save(QStringLiteral("%1/pdf_exports_%2_%3.png")
                                       .arg(dir, arabic ? QStringLiteral("ar") : QStringLiteral("en"),
                                           dark ? QStringLiteral("dark") : QStringLiteral("light")));
            }
        // The colour scheme is global and cleanup resets only writers and language, so the light
        // scheme is put back here.
        app::colmera::useScheme(false);
    }

    void aFailingWriterIsNotShownAsDone()
    {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is therefore kept in the task and comes out where the task is awaited, not
        // from the call itself.
        app::documentWriters().installPayrollRegister([](QWidget*, QString) -> QCoro::Task<> {
            throw std::runtime_error("printer on fire");
            co_return;
        });
        PickerLog log;
        log.day = QDate(2026, 2, 1);
        answerPickers(log);
        PdfExportsScreen screen;
        screen.resize(600, 500);
        screen.show();
        testsupport::waitTask(screen._pickMonth());
        auto* snack = platform::ui::SnackBar::current(&screen);
        QVERIFY(snack);
        // The text of the exception has to reach the user; a general failure message would not be
        // enough.
        QVERIFY(snack->text().contains(QStringLiteral("printer on fire")));
    }
};

QUILLORA_TEST(TestPdfExportsScreen)
#include "test_pdf_exports_screen.moc"
