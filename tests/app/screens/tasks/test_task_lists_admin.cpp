/*
 * Checks the checklist administration: the helpers for sort numbers, saved values and the card
 * line first, then the two screens on a demo backend. A screen test sets up the backend, enters
 * the demo, builds the screen and waits for its first load. Actions go through the sheet's
 * widgets, found by object name, or directly through the save coroutines. What was written is then
 * read from DemoStore, so those checks do not rest on what the screen displays.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/tasks/task_list_items_screen.h"
#include "app/screens/tasks/task_lists_admin_screen.h"
#include "app/utils/values.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/app/screens/tasks/task_screen_wait.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::Rows;

namespace {

// Points into the store's table at the first match, or is null if there is none. An insert or
// delete may move the rows, so a test that needs one for longer copies it, as the delete test
// does.
const Json* demoRow(const char* table, const QString& column, const QString& value)
{
    for (const Json& r : app::DemoStore::tables().rows(table))
        if (app::rowText(r, column.toStdString()) == value)
            return &r;
    return nullptr;
}

Rows demoRowsWhere(const char* table, const char* column, const QString& value)
{
    Rows out;
    for (const Json& r : app::DemoStore::tables().rows(table))
        if (app::rowText(r, column) == value)
            out.push_back(r);
    return out;
}

} // namespace

class TestTaskListsAdmin : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // The helper tests never enter the demo, so leaving it is conditional. The demo is left
        // while its backend is still in place, the reverse of how the screen tests begin.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        // The delete test installs a lambda that refers to its own local variables. It has to be
        // replaced before another test asks, because those are gone by then.
        app::taskConfirmDelete() = [](QWidget*, const QString&) { return true; };
    }

    void nextSortFollowsTheLargestLoaded_data()
    {
        QTest::addColumn<Json>("steps");
        QTest::addColumn<qint64>("next");
        QTest::newRow("empty list") << Json::array() << qint64(1);
        QTest::newRow("1 and 5") << Json::parse(R"([{"sort":1},{"sort":5}])") << qint64(6);
        // A null sort and a missing one count as nothing, so numbering starts at 1 as for an empty
        // list.
        QTest::newRow("all null") << Json::parse(R"([{"sort":null},{"title":"x"}])") << qint64(1);
        // The result is the largest plus one, not the number of steps plus one: 3 + 1 = 4, where
        // counting two rows would give 3, which is taken.
        QTest::newRow("gap after a delete") << Json::parse(R"([{"sort":1},{"sort":3}])") << qint64(4);
    }
    void nextSortFollowsTheLargestLoaded()
    {
        QFETCH(Json, steps);
        QFETCH(qint64, next);
        QCOMPARE(app::taskNextSort(app::rowsOf(steps)), next);
    }

    void checklistValuesAndCardLine()
    {
        app::TaskListDraft blank;
        blank.name = QStringLiteral("   ");
        QVERIFY(!app::taskListValues(blank));

        app::TaskListDraft d;
        d.name = QStringLiteral("  Opening  ");
        d.nameAr = QStringLiteral("   ");
        const auto v = app::taskListValues(d);
        QVERIFY(v);
        // Texts are trimmed, and one that is blank after trimming becomes null.
        QCOMPARE((*v)["name"], Json("Opening"));
        QVERIFY((*v)["name_ar"].is_null());
        QVERIFY((*v)["brand_id"].is_null());
        QCOMPARE((*v)["frequency"], Json("daily"));
        QCOMPARE((*v)["active"], Json(true));

        // A stored row without `active` opens switched on; an unknown frequency is kept.
        const Json row = Json::parse(R"({"name":"X","frequency":"hourly","active":null,"brand_id":"gone"})");
        const app::TaskListDraft fromRow = app::taskListDraftOf(&row);
        QVERIFY(fromRow.active);
        QCOMPARE(fromRow.frequency, QStringLiteral("hourly"));
        QCOMPARE(app::taskListValues(fromRow)->at("brand_id"), Json("gone"));

        // The brand name comes from the nested brands object, which this row lacks, so the
        // brand_id "gone" does not show. A null active adds nothing to the line; the stored false
        // below brings "inactive".
        QCOMPARE(app::taskListLine(row, 0), QStringLiteral("All brands · Hourly · 0 items"));
        const Json off
            = Json::parse(R"({"frequency":"weekly","active":false,"brands":{"name":"Coast Café"}})");
        QCOMPARE(app::taskListLine(off, 3), QStringLiteral("Coast Café · Weekly · 3 items · inactive"));
    }

    void demoChecklistsLoadWithCounts()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::TaskListsAdminScreen screen;
        testsupport::waitScreenLoaded(screen);
        QCOMPARE(int(screen.rows().size()), 4);
        // Ordered by name.
        QCOMPARE(app::rowText(screen.rows().front(), "name"), QStringLiteral("Closing checklist"));
        QCOMPARE(screen.counts().value(QStringLiteral("demo-list-open")), 5);
        QCOMPARE(screen.counts().value(QStringLiteral("demo-list-audit")), 3);
        QCOMPARE(int(screen.brands().size()), 2);
        QStringList lines;
        for (auto* t : screen.findChildren<platform::ui::TextBlock*>(QStringLiteral("listLine")))
            lines << t->text();
        QVERIFY(lines.contains(QStringLiteral("Azure Bistro · Weekly · 4 items")));
        QVERIFY(lines.contains(QStringLiteral("Coast Café · Monthly · 3 items · inactive")));
    }

    void sheetCreatesEditsAndDeletesAfterAsking()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        QWidget window;
        window.resize(800, 700);
        auto* screen = new app::TaskListsAdminScreen(&window);
        // isVisible() is true only inside a window that is shown; without this the checks on the
        // open sheet would say nothing.
        window.show();
        testsupport::waitScreenLoaded(*screen);

        // A blank name is refused and nothing is written.
        auto* sheet = screen->_editList(std::nullopt);
        sheet->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("  "));
        sheet->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QCOMPARE(platform::ui::SnackBar::current(screen)->text(), QStringLiteral("Enter a name"));
        QCOMPARE(app::DemoStore::tables().rows("task_lists").size(), std::size_t(4));
        QVERIFY(sheet->isVisible());

        // Created with a brand and a weekly frequency; the blank Arabic name is stored null.
        sheet->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral(" Bar audit "));
        auto* brand = sheet->findChild<QComboBox*>(QStringLiteral("brandField"));
        QCOMPARE(brand->itemText(0), QStringLiteral("All brands"));
        brand->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the test sends it. Entry 0 is "All brands", so entry 1 is the first loaded brand.
        emit brand->activated(1);
        auto* weekly = sheet->findChild<platform::ui::ChoiceChip*>(QStringLiteral("freq_weekly"));
        weekly->click();
        weekly->click(); // tapping the chosen chip keeps it chosen
        QVERIFY(weekly->isChecked());
        QVERIFY(!sheet->findChild<platform::ui::ChoiceChip*>(QStringLiteral("freq_daily"))->isChecked());
        // The sheet may be deleted once it closes. The QPointer turns null then, so the poll
        // accepts a hidden sheet or a destroyed one without reading freed memory.
        QPointer<platform::ui::BottomSheet> open(sheet);
        sheet->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QTRY_VERIFY(!open || !open->isVisible());
        const Json* made = demoRow("task_lists", QStringLiteral("name"), QStringLiteral("Bar audit"));
        QVERIFY(made);
        QCOMPARE(app::rowText(*made, "tenant_id"), app::AppState::tenantId());
        QVERIFY(app::rowField(*made, "name_ar").is_null());
        QCOMPARE(app::rowText(*made, "frequency"), QStringLiteral("weekly"));
        QCOMPARE(app::rowText(*made, "brand_id"), app::rowText(screen->brands().front(), "id"));
        QTRY_COMPARE(int(screen->rows().size()), 5);

        // Delete asks first: a "no" keeps the row, a "yes" removes only the checklist.
        const Json row = *demoRow("task_lists", QStringLiteral("id"), QStringLiteral("demo-list-open"));
        int asked = 0;
        bool answer = false;
        // One lambda serves both answers: it reads answer by reference, so flipping the variable
        // changes the reply, and asked proves that the question was put.
        app::taskConfirmDelete() = [&](QWidget*, const QString&) {
            ++asked;
            return answer;
        };
        sheet = screen->_editList(row);
        sheet->findChild<QPushButton*>(QStringLiteral("deleteButton"))->click();
        QCOMPARE(asked, 1);
        QVERIFY(demoRow("task_lists", QStringLiteral("id"), QStringLiteral("demo-list-open")));
        answer = true;
        // The sheet is still there after the "no", so the same one is clicked again. The guard
        // pointer is moved to it first, because this click closes it.
        open = sheet;
        sheet->findChild<QPushButton*>(QStringLiteral("deleteButton"))->click();
        QTRY_VERIFY(!demoRow("task_lists", QStringLiteral("id"), QStringLiteral("demo-list-open")));
        QTRY_VERIFY(!open || !open->isVisible());
        // The five items stay in their table: deleting a checklist does not cascade to them.
        QCOMPARE(
            int(demoRowsWhere("task_list_items", "list_id", QStringLiteral("demo-list-open")).size()), 5);
    }

    void editKeepsAnUnknownBrand()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::TaskListsAdminScreen screen;
        testsupport::waitScreenLoaded(screen);
        // The brand is changed on a copy, so the store does not have it yet. Saving must write the
        // id as it stands, not reset it to null because no loaded brand matches.
        Json row = screen.rows().front();
        row["brand_id"] = "brand-of-another-day";
        app::TaskListDraft d = app::taskListDraftOf(&row);
        QVERIFY(testsupport::waitTask(screen._saveList(row, d)));
        const Json* stored = demoRow("task_lists", QStringLiteral("id"), app::rowText(row, "id"));
        QCOMPARE(app::rowText(*stored, "brand_id"), QStringLiteral("brand-of-another-day"));
        // An edit need not write the tenant, but if the column is there it has to hold the current
        // one.
        QVERIFY(
            !stored->contains("tenant_id") || app::rowText(*stored, "tenant_id") == app::AppState::tenantId());
    }

    void stepsTakeTheNextSortAndKeepGaps()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // A fresh checklist: its first step gets 1.
        app::TaskListDraft d;
        d.name = QStringLiteral("Fresh");
        {
            app::TaskListsAdminScreen lists;
            testsupport::waitScreenLoaded(lists);
            QVERIFY(testsupport::waitTask(lists._saveList(std::nullopt, d)));
        }
        const QString id
            = app::rowText(*demoRow("task_lists", QStringLiteral("name"), QStringLiteral("Fresh")), "id");
        QWidget window;
        window.resize(800, 700);
        auto* screen = new app::TaskListItemsScreen(id, QStringLiteral("Fresh"), &window);
        window.show();
        testsupport::waitScreenLoaded(*screen);
        QVERIFY(screen->rows().empty());
        for (const char* t : { "One", "Two", "Three" }) {
            // The next sort is worked out from loaded rows, so the reload has to finish before the
            // next save; otherwise two items could get the same number.
            QVERIFY(testsupport::waitTask(
                screen->_saveItem(std::nullopt, QString::fromLatin1(t), QStringLiteral(" "))));
            testsupport::waitScreenLoaded(*screen);
        }
        QCOMPARE(int(screen->rows().size()), 3);
        QCOMPARE(app::rowNumber(screen->rows()[0], "sort"), 1.0);
        QCOMPARE(app::rowNumber(screen->rows()[2], "sort"), 3.0);
        QVERIFY(app::rowField(screen->rows()[0], "title_ar").is_null());
        QVERIFY(!testsupport::waitTask(screen->_saveItem(std::nullopt, QStringLiteral("  "), {})));
        QCOMPARE(platform::ui::SnackBar::current(screen)->text(), QStringLiteral("Enter the item"));

        // Deleting the middle one: the circles read 1 and 2, the stored sorts stay 1 and 3.
        auto* sheet = screen->_editItem(screen->rows()[1]);
        sheet->findChild<QPushButton*>(QStringLiteral("deleteButton"))->click();
        QTRY_COMPARE(int(screen->rows().size()), 2);
        testsupport::waitScreenLoaded(*screen);
        QCOMPARE(app::rowNumber(screen->rows()[1], "sort"), 3.0);
        // Labels replaced by a reload may still be waiting for their deferred deletion.
        // findChildren would return them too and the circles would read more than "1" and "2", so
        // pending deletions are carried out first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList circles;
        for (auto* l : screen->findChildren<QLabel*>(QStringLiteral("position")))
            circles << l->text();
        QCOMPARE(circles, QStringList({ "1", "2" }));
        // The next one goes after the largest.
        QVERIFY(testsupport::waitTask(screen->_saveItem(std::nullopt, QStringLiteral("Four"), {})));
        QCOMPARE(
            app::rowNumber(*demoRow("task_list_items", QStringLiteral("title"), QStringLiteral("Four")), "sort"),
            4.0);
    }
};

QUILLORA_TEST(TestTaskListsAdmin)
#include "test_task_lists_admin.moc"
