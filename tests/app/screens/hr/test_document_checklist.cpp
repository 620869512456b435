/*
 * Checks the staff document checklist: ten ticks per employee, kept as text in the preference
 * store. Ticks go in through DocumentsTab::_tog() and are read back through _dc(), with the store
 * set by platform::setPrefs() as the global state between them. A test that builds a tab therefore
 * installs a store first, and cleanup() removes it. The decoding and search tests call free
 * functions and need neither a store nor a widget.
 */
#include "app/screens/hr/document_checklist_tab.h"
#include "platform/prefs/preference_store.h"
#include "tests/support/test_registry.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fills just the fields these tests depend on: the id names the stored entry, the name and role
// feed the search. Everything else keeps its default.
app::EmpModel docsEmployee(const QString& id, const QString& name, const QString& role)
{
    app::EmpModel e;
    e.id = id;
    e.name = name;
    e.role = role;
    return e;
}

} // namespace

class TestDocumentChecklist : public QObject {
    Q_OBJECT
private slots:
    // The store is global, so one left behind would carry ticks into the next test, and an ini
    // store would outlive the temporary directory that holds its file.
    void cleanup() { platform::setPrefs(nullptr); }

    // A tick is written as the JSON text of ten booleans and read back after a restart.
    void ticksSurviveARestart()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.ini"));
        const QList<app::EmpModel> staff { docsEmployee(
            QStringLiteral("e1"), QStringLiteral("Omar  Said"), QStringLiteral("Cashier")) };
        {
            // The inner scope destroys the tab before its store is replaced.
            platform::setPrefs(std::make_shared<platform::IniPreferenceStore>(file));
            app::DocumentsTab tab(staff);
            // An employee with nothing stored yet reads as no ticks, not as an error.
            QCOMPARE(app::documentChecklistDone(tab._dc(staff[0])), 0);
            tab._tog(staff[0], 0, true);
            // The key is "docs_" followed by the employee id, here e1.
            QCOMPARE(platform::prefs().getString(QStringLiteral("docs_e1")),
                std::optional<QString>(
                    QStringLiteral("[true,false,false,false,false,false,false,false,false,false]")));
        }
        // The first store is dropped before a new one opens the same path, so nothing held by the
        // old object can carry the tick over.
        platform::setPrefs(nullptr);
        platform::setPrefs(std::make_shared<platform::IniPreferenceStore>(file));
        app::DocumentsTab again(staff);
        const app::DocTicks t = again._dc(staff[0]);
        // Together these two checks show that the tick came back at its own position and that no
        // other position was set.
        QVERIFY(t[0]);
        QCOMPARE(app::documentChecklistDone(t), 1);
    }

    // All ten ticked shows the banner; unticking one removes it.
    void completeBanner()
    {
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        const QList<app::EmpModel> staff { docsEmployee(
            QStringLiteral("e2"), QStringLiteral("Sara"), QStringLiteral("Chef")) };
        app::DocumentsTab tab(staff);
        tab.select(staff[0]);
        for (int i = 0; i < 10; ++i)
            tab._tog(staff[0], i, true);
        QVERIFY(tab.findChild<QWidget*>(QStringLiteral("docsComplete")));
        tab._tog(staff[0], 4, false);
        // A widget removed with deleteLater() can still be found until its deferred delete is
        // delivered, and no event loop is running here to do that. Without this flush the banner
        // could still turn up below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!tab.findChild<QWidget*>(QStringLiteral("docsComplete")));
    }

    // Stored texts of other shapes read position by position; garbage reads as none ticked.
    void decodeStoredText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("done");
        QTest::newRow("ten") << QStringLiteral("[true,true,false,false,false,false,false,false,false,true]")
                             << 3;
        // Positions missing from a short list count as unticked.
        QTest::newRow("short") << QStringLiteral("[true,true]") << 2;
        // Eleven values are stored, but the eleventh has no position to go to, so the count stops
        // at 10.
        QTest::newRow("long") << QStringLiteral("[true,true,true,true,true,true,true,true,true,true,true]")
                              << 10;
        // Only a JSON true is a tick: the number 1 and the string "true" are not, which leaves one
        // of the three.
        QTest::newRow("not booleans") << QStringLiteral("[1,\"true\",true]") << 1;
        QTest::newRow("not json") << QStringLiteral("yes") << 0;
    }
    void decodeStoredText()
    {
        QFETCH(QString, stored);
        QFETCH(int, done);
        QCOMPARE(app::documentChecklistDone(app::documentChecklistDecode(stored)), done);
    }

    // The search matches the cleaned name or the role, sorted by cleaned name.
    void searchByCleanNameOrRole()
    {
        const QList<app::EmpModel> staff { docsEmployee(QStringLiteral("1"), QStringLiteral("Zeina  Farouk"),
                                               QStringLiteral("Waiter")),
            docsEmployee(QStringLiteral("2"), QStringLiteral("Adel Nour"), QStringLiteral("Waiter")),
            docsEmployee(QStringLiteral("3"), QStringLiteral("Hana Ali"), QStringLiteral("Chef")) };
        // The stored name has two spaces and capitals, the query one space and none, so this
        // matches only if the name is cleaned and case is ignored.
        QCOMPARE(app::documentChecklistFiltered(staff, QStringLiteral("zeina farouk")).size(), 1);
        const QList<app::EmpModel> waiters = app::documentChecklistFiltered(staff, QStringLiteral("waiter"));
        QCOMPARE(waiters.size(), 2);
        // Zeina comes first in the input, yet Adel, id 2, leads the result because it is sorted by
        // name.
        QCOMPARE(waiters[0].id, QStringLiteral("2"));
    }
};

QUILLORA_TEST(TestDocumentChecklist)
#include "test_document_checklist.moc"
