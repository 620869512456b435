/*
 * Checks the job openings screen: the line on a card, the count of active openings, and posting
 * and filling on the demo backend. The demo test types into the real dialog and then looks both at
 * the screen's rows, which reload after a change, and at the store's table. Its counts build on
 * each other, from the seeded rows through one post to one fill, so the steps depend on their
 * order.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/openings/openings_screen.h"
#include "app/utils/values.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using app::Json;

class TestOpeningsScreen : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // The card test never enters the demo, so the exit is made only when the demo is on.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void cardLineAndCount()
    {
        // The name of the linked branch wins over the typed one, which serves only when the link
        // is null. A null type reads as full-time.
        QCOMPARE(app::openingsLine(
                     Json::parse(R"({"branch_name":"typed","branches":{"name":"Marina"},"type":null})")),
            QStringLiteral("Marina · Full-time"));
        QCOMPARE(
            app::openingsLine(Json::parse(R"({"branch_name":"typed","branches":null,"type":"Part-time"})")),
            QStringLiteral("typed · Part-time"));
        const app::Rows rows
            = app::rowsOf(Json::parse(R"([{"status":"active"},{"status":"filled"},{},{"status":"Active"}])"));
        // Only the exact text active counts: filled, a missing status and a capitalised Active are
        // left out, which leaves one.
        QCOMPARE(app::openingsActiveCount(rows), 1);
    }

    void demoOpeningsPostedAndFilledOnce()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        QWidget window;
        window.resize(700, 800);
        auto* screen = new app::OpeningsScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(int(screen->rows().size()), 4);
        QCOMPARE(app::openingsActiveCount(screen->rows()), 3);

        // A blank title is refused and the dialog keeps its entries.
        auto* dialog = screen->_add();
        // Closing may delete the dialog; the guarded pointer then turns null instead of dangling.
        QPointer<platform::ui::ModalDialog> open(dialog);
        dialog->findChild<QLineEdit*>(QStringLiteral("titleField"))->setText(QStringLiteral("  "));
        dialog->findChild<QLineEdit*>(QStringLiteral("branchField"))->setText(QStringLiteral("Marina"));
        dialog->findChild<QPushButton*>(QStringLiteral("postButton"))->click();
        // Gives a wrongly accepted post time to close the dialog before it is checked to be still
        // open.
        QTest::qWait(50);
        QVERIFY(open && open->isVisible());
        QCOMPARE(
            dialog->findChild<QLineEdit*>(QStringLiteral("branchField"))->text(), QStringLiteral("Marina"));
        dialog->findChild<QLineEdit*>(QStringLiteral("titleField"))->setText(QStringLiteral("Waiter"));
        dialog->findChild<QPushButton*>(QStringLiteral("postButton"))->click();
        // Hidden and deleted both count as closed.
        QTRY_VERIFY(!open || !open->isVisible());
        QTRY_COMPARE(int(screen->rows().size()), 5);
        bool found = false;
        for (const Json& r : app::DemoStore::tables().rows("job_openings"))
            if (app::rowText(r, "title") == QStringLiteral("Waiter")) {
                found = true;
                QCOMPARE(app::rowText(r, "branch_name"), QStringLiteral("Marina"));
                // The tenant is not typed anywhere in the dialog; the stored row must still carry
                // the current one.
                QCOMPARE(app::rowText(r, "tenant_id"), app::AppState::tenantId());
                QCOMPARE(app::rowText(r, "status"), QStringLiteral("active")); // the column's default
            }
        QVERIFY(found);

        // Marking filled changes an open one once; a second try finds it filled.
        QVERIFY(testsupport::waitTask(screen->_fill(QStringLiteral("demo-opening-2"))));
        QTRY_VERIFY(!screen->loading());
        QVERIFY(!testsupport::waitTask(screen->_fill(QStringLiteral("demo-opening-2"))));
        QCOMPARE(platform::ui::SnackBar::current(screen)->text(),
            QStringLiteral("This opening was already filled"));
        QTRY_VERIFY(!screen->loading());
        // Three seeded open ones and the new one, less the one just filled.
        QCOMPARE(app::openingsActiveCount(screen->rows()), 3);
    }
};

QUILLORA_TEST(TestOpeningsScreen)
#include "test_openings_screen.moc"
