/*
 * Checks the branch screen in demo mode and the rule that decides which typed names it takes. The
 * name rule is a plain data-driven check that needs no backend. The other test enters demo mode,
 * waits for the first load, then drives the add sheet twice, once with a blank name and once with
 * a real one, and looks at the demo store after each try. Demo mode is shared state that outlives
 * a single test, so cleanup takes it down again after each one.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/operations/branch_screen.h"
#include "app/utils/values.h"
#include "platform/ui/bottom_sheet.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

using app::Json;

class TestBranchScreen : public QObject {
    Q_OBJECT
private slots:
    // The name checks never enter demo mode, so leaving it depends on isDemo, while the test
    // backend is put back either way. Demo mode is left first, with that backend still in place.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void namesOfBlanksAreRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "   " << false;
        QTest::newRow("a name") << "Zamalek" << true;
        QTest::newRow("name with blanks") << "  Zamalek " << true;
    }
    void namesOfBlanksAreRefused()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QCOMPARE(app::branchNameAccepted(typed), accepted);
    }

    void demoBranchesListedAndAdded()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        QWidget window;
        window.resize(700, 800);
        auto* screen = new app::BranchScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(int(screen->rows().size()), 4);
        // By name; the central kitchen without a location shows its name alone.
        QCOMPARE(app::rowText(screen->rows().front(), "name"), QStringLiteral("Azure Bistro Downtown"));

        auto* sheet = screen->_showAdd();
        // The sheet may be deleted once it closes; the QPointer then turns null instead of
        // dangling, so the later checks test it before asking for visibility.
        QPointer<platform::ui::BottomSheet> open(sheet);
        sheet->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("   "));
        sheet->findChild<QPushButton*>(QStringLiteral("addButton"))->click();
        // Lets the event loop run for a moment, so that a sheet closing or a row written by
        // mistake has time to show. Checked at once, both conditions below could pass too early.
        QTest::qWait(50);
        QVERIFY(open && open->isVisible());
        QCOMPARE(app::DemoStore::tables().rows("branches").size(), std::size_t(4));

        sheet->findChild<QLineEdit*>(QStringLiteral("nameField"))
            ->setText(QStringLiteral("Azure Bistro Zamalek"));
        sheet->findChild<QLineEdit*>(QStringLiteral("locationField"))
            ->setText(QStringLiteral("26th of July St"));
        sheet->findChild<QPushButton*>(QStringLiteral("addButton"))->click();
        QTRY_VERIFY(!open || !open->isVisible());
        QTRY_COMPARE(int(screen->rows().size()), 5);
        QTRY_VERIFY(!screen->loading());
        const auto& stored = app::DemoStore::tables().rows("branches");
        const auto it = std::find_if(stored.begin(), stored.end(),
            [](const Json& b) { return app::rowText(b, "name") == QStringLiteral("Azure Bistro Zamalek"); });
        // Has to come before the dereference below, because a missing row leaves the iterator at
        // end().
        QVERIFY(it != stored.end());
        QCOMPARE(app::rowText(*it, "location"), QStringLiteral("26th of July St"));
        // A row without `is_active` lists as active.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int inactive = 0;
        // findChildren also returns pills of replaced rows that still wait for deletion, which is
        // why deferred deletes are flushed first; without that the count of 5 could come out too
        // high.
        for (auto* pill : screen->findChildren<QLabel*>(QStringLiteral("statusPill")))
            inactive += pill->text() == QStringLiteral("Inactive");
        QCOMPARE(inactive, 0);
        QCOMPARE(screen->findChildren<QLabel*>(QStringLiteral("statusPill")).size(), 5);
    }
};

QUILLORA_TEST(TestBranchScreen)
#include "test_branch_screen.moc"
