/*
 * Checks the project screens on two levels: the helpers for figures, labels, money, typed budgets
 * and category grouping run on literal rows, while one long test drives the list and detail
 * screens on the demo backend. That test is a chain in which later stages use what earlier ones
 * left: enter the demo, plant a cost, load the list, save a project through the sheet, open the
 * detail of a listed one. Loading is asynchronous, so the test waits for it to end before reading
 * rows. The demo state is shared by the whole process, so cleanup leaves it.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/projects/project_detail_screen.h"
#include "app/screens/projects/projects_kit.h"
#include "app/screens/projects/projects_screen.h"
#include "app/utils/format_finance.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/ui/bottom_sheet.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;
using app::Rows;

class TestProjects : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each test function and each data row, so no row
    // inherits the clock of another.
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // Only the demo test enters the demo, so the exit is conditional. It sits here because a
        // failed check returns from the test function at once, while cleanup still runs.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        // Also reached by tests that never called useDemoBackend(), so it has to cope with that.
        testsupport::leaveDemoBackend();
    }

    void figures_data()
    {
        QTest::addColumn<double>("budget");
        QTest::addColumn<double>("actual");
        QTest::addColumn<bool>("over");
        QTest::addColumn<double>("listBar");
        QTest::addColumn<double>("detailBar");
        // Without a budget there is nothing to divide by, so the third argument of projectFigures
        // decides the bar: empty by default, full for the detail. Any cost above a zero budget
        // counts as over.
        QTest::newRow("no budget, costs") << 0.0 << 500.0 << true << 0.0 << 1.0;
        QTest::newRow("nothing") << 0.0 << 0.0 << false << 0.0 << 0.0;
        // Spending exactly the budget is not over; the comparison is strict.
        QTest::newRow("spent to budget") << 1000.0 << 1000.0 << false << 1.0 << 1.0;
        // 2500 / 1000 is 2.5, but the bar stops at 1.
        QTest::newRow("overspent") << 1000.0 << 2500.0 << true << 1.0 << 1.0;
        QTest::newRow("part spent") << 1000.0 << 250.0 << false << 0.25 << 0.25;
    }
    void figures()
    {
        QFETCH(double, budget);
        QFETCH(double, actual);
        QFETCH(bool, over);
        QFETCH(double, listBar);
        QFETCH(double, detailBar);
        const app::ProjectFigures list = app::projectFigures(budget, actual);
        QCOMPARE(list.over, over);
        // Remaining is not clamped: the overspent row expects 1000 - 2500 = -1500.
        QCOMPARE(list.remaining, budget - actual);
        QCOMPARE(list.progress, listBar);
        QCOMPARE(app::projectFigures(budget, actual, true).progress, detailBar);
    }

    void labelsAndMoney()
    {
        QCOMPARE(app::projectKind("capex").label, QStringLiteral("Capex"));
        QCOMPARE(app::projectKind(QString()).label, QStringLiteral("Other"));
        // An unknown kind keeps its raw code as the label and is marked as not to be translated,
        // while an empty kind becomes Other.
        const app::ProjectKind raw = app::projectKind("training");
        QCOMPARE(raw.label, QStringLiteral("training"));
        QVERIFY(!raw.translate);
        QCOMPARE(app::projectStatusLabel("on_hold"), QStringLiteral("On hold"));
        QCOMPARE(app::projectStatusLabel("paused"), QStringLiteral("paused"));
        QCOMPARE(app::fmtFinanceWhole(0.5), QStringLiteral("EGP 1"));
        QCOMPARE(app::fmtFinanceWhole(1234.4), QStringLiteral("EGP 1,234"));
        QCOMPARE(app::fmtProjectOverspend(-1500), QStringLiteral("+EGP 1,500"));
        // Ids are compared as text, so the number 5 and the string "5" share one key, and amounts
        // may be strings: 120.5 + 79.5 = 200. The row without a project_id adds no key.
        const auto actuals = app::projectActuals({ Json { { "project_id", 5 }, { "amount", "120.5" } },
            Json { { "project_id", "5" }, { "amount", 79.5 } }, Json { { "amount", 1000 } } });
        QCOMPARE(actuals.value("5"), 200.0);
        QCOMPARE(actuals.size(), 1);
    }

    void typedBudgets_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<double>("budget");
        QTest::newRow("plain") << "150000" << true << 150000.0;
        QTest::newRow("decimal") << " 12.5 " << true << 12.5;
        // An empty field is a valid budget of zero, unlike text that does not read as a number.
        QTest::newRow("empty") << "" << true << 0.0;
        QTest::newRow("grouping comma") << "1,000" << false << 0.0;
        QTest::newRow("negative") << "-5" << false << 0.0;
        QTest::newRow("words") << "lots" << false << 0.0;
    }
    void typedBudgets()
    {
        QFETCH(QString, typed);
        QFETCH(bool, saved);
        QFETCH(double, budget);
        const app::ProjectDraft d
            = app::projectDraft("  Hood  ", "capex", "planned", typed, QStringLiteral("br-1"));
        QCOMPARE(bool(d.row), saved);
        // A refused draft has no row, so return before the row is dereferenced below.
        if (!saved) {
            QVERIFY(!d.refusal.isEmpty());
            return;
        }
        QCOMPARE(app::rowNumber(*d.row, "budget"), budget);
        QCOMPARE(app::rowText(*d.row, "name"), QStringLiteral("Hood"));
        QCOMPARE(app::rowText(*d.row, "branch_id"), QStringLiteral("br-1"));
        // A name of spaces alone is refused even though the budget is good.
        QVERIFY(!app::projectDraft(" ", "capex", "planned", "1", std::nullopt).row);
        QVERIFY(app::rowField(*app::projectDraft("X", "event", "active", "1", std::nullopt).row, "branch_id")
                    .is_null());
    }

    void categories()
    {
        // Budgets and costs are joined by category text. A null or missing category goes under the
        // fallback name, so 200 and 75 meet in Uncategorized, but an empty string stays a category
        // of its own.
        const Rows budgets { Json { { "category", "electrical" }, { "budget_amount", 1000 } },
            Json { { "category", "Zoning" }, { "budget_amount", "500" } },
            Json { { "category", nullptr }, { "budget_amount", 200 } },
            Json { { "category", "" }, { "budget_amount", 50 } } };
        const Rows costs { Json { { "category", "Zoning" }, { "amount", 2000 } },
            Json { { "category", "Electrical" }, { "amount", 300 } }, Json { { "amount", 75 } } };
        const auto rows = app::projectCategoryRows(budgets, costs, QStringLiteral("Uncategorized"));
        QStringList names;
        for (const auto& r : rows)
            names << r.category;
        // Character codes: upper case first, letter case makes distinct categories.
        QCOMPARE(names, QStringList({ "", "Electrical", "Uncategorized", "Zoning", "electrical" }));
        QCOMPARE(rows[1].budget, 0.0); // cost-only category
        QCOMPARE(rows[2].budget, 200.0);
        QCOMPARE(rows[2].actual, 75.0);
        QCOMPARE(rows[3].actual, 2000.0);
        QCOMPARE(rows[4].actual, 0.0); // budget-only category
    }

    void demoProjectsAndDetail()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // A cost booked to a project that is not listed counts nowhere.
        app::DemoStore::tables()
            .ensure("project_costs")
            .push_back(Json { { "id", "pc-ghost" }, { "project_id", "prj-gone" }, { "amount", 99999 } });
        // Created after the planted cost is in the table, so that the first load already has to
        // leave it out.
        app::ProjectsScreen s;
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QCOMPARE(int(s.projects().size()), 4);
        QCOMPARE(s.actualOf("prj-1"), 1148000.0);
        QCOMPARE(s._totalBudget(), 1930000.0);
        // This comes to 1,478,250; counting the planted cost would give 1,578,249.
        QCOMPARE(s._totalActual(), 1148000.0 + 267650.0 + 42000.0 + 20600.0);

        // Two taps on "Save Project" insert one project.
        s._openCreateSheet();
        auto* sheet = s.window()->findChild<platform::ui::BottomSheet*>("newProjectSheet");
        QVERIFY(sheet);
        sheet->findChild<QLineEdit*>("projectName")->setText("Terrace refit");
        sheet->findChild<QLineEdit*>("projectBudget")->setText("1,000");
        auto* save = sheet->findChild<QPushButton*>("saveProject");
        emit save->clicked();
        QVERIFY(save->isEnabled()); // refused, the sheet keeps its input
        QCOMPARE(sheet->findChild<QLineEdit*>("projectBudget")->text(), QStringLiteral("1,000"));
        // The reason is under the budget field, not in a snack bar.
        auto* budget = sheet->findChild<app::NumberField*>();
        QVERIFY(budget);
        QCOMPARE(budget->error(), QStringLiteral("Use a point for decimals and no thousands separators"));
        QCOMPARE(int(app::DemoStore::tables().rows("projects").size()), 4);
        sheet->findChild<QLineEdit*>("projectBudget")->setText("40000");
        // Emitting clicked() skips the enabled check that click() makes, so the second save
        // reaches the handler even if the first one disabled the button.
        emit save->clicked();
        emit save->clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading() && int(s.projects().size()) == 5, 8000);
        // Gives a second insert, had one been started, time to land before the table is counted.
        QTest::qWait(50);
        QCOMPARE(int(app::DemoStore::tables().rows("projects").size()), 5);
        QCOMPARE(app::rowText(s.projects().front(), "name"), QStringLiteral("Terrace refit"));

        Json ramadan;
        for (const Json& p : s.projects())
            if (app::rowText(p, "id") == "prj-2")
                ramadan = p;
        QVERIFY(ramadan.is_object());
        app::ProjectDetailScreen detail(ramadan);
        detail.show();
        QTRY_VERIFY_WITH_TIMEOUT(!detail.loading(), 8000);
        QStringList names;
        // The detail splits the project's costs by category, so the sum over its rows must equal
        // the figure in the list.
        double actual = 0;
        for (const auto& r : detail.rows()) {
            names << r.category;
            actual += r.actual;
        }
        QCOMPARE(names, QStringList({ "Catering staff", "Tent & decor", "Uncategorized" }));
        QCOMPARE(actual, s.actualOf("prj-2"));

        // No id and a name of spaces: the title falls back to a default, and the load still has to
        // end, with no rows.
        app::ProjectDetailScreen blank(Json { { "name", "  " } });
        QCOMPARE(blank.title(), QStringLiteral("Project"));
        blank.show();
        QTRY_VERIFY_WITH_TIMEOUT(!blank.loading(), 8000);
        QVERIFY(blank.rows().empty());
    }
};

QUILLORA_TEST(TestProjects)
#include "test_projects.moc"
