/*
 * Checks overtime from the pure rules (amount, typed hours, merging of two sources) up to the
 * screen, its lazily built cards and its add dialog. The screen tests run in demo mode and wait
 * for loading() to end before they touch entries. Writes are verified by counting rows in the demo
 * store's overtime_logs table, not by trusting the screen. The dialog is driven in two ways: by
 * clicking its save button, which shows the error under the field, and by calling _save directly,
 * which shows the returned result.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/screens/hr/overtime_screen.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/clock/clock.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QComboBox>
#include <QDialog>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>

using app::Json;
using testsupport::waitTask;

class TestOvertimeScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        // Demo mode is left only if it is still on, and before the backend beneath it is taken
        // away.
        if (app::AppConfig::isDemo())
            waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void amount_data()
    {
        QTest::addColumn<double>("salary");
        QTest::addColumn<double>("hours");
        QTest::addColumn<double>("amount");
        // Both paid rows fit salary / 208 × 1.5 × hours: 5200 / 208 is 25, times 1.5 is 37.5,
        // times 2 hours is 75. For the half hour, 6240 / 208 × 1.5 × 0.5 is 22.5.
        QTest::newRow("5,200 a month, 2 h") << 5200.0 << 2.0 << 75.0;
        // A salary of 0 gives an amount of 0, so hours can still be worked out for someone whose
        // pay is not shown.
        QTest::newRow("no salary visible") << 0.0 << 3.0 << 0.0;
        QTest::newRow("half hour") << 6240.0 << 0.5 << 22.5;
    }
    void amount()
    {
        QFETCH(double, salary);
        QFETCH(double, hours);
        QFETCH(double, amount);
        QCOMPARE(app::overtimeAmount(salary, hours), amount);
    }

    void hoursMustBeAPlainPositiveNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::newRow("2") << QStringLiteral("2") << true;
        QTest::newRow("1.5") << QStringLiteral("1.5") << true;
        QTest::newRow("0") << QStringLiteral("0") << false;
        QTest::newRow("negative") << QStringLiteral("-1") << false;
        // A comma is refused, not guessed at: "1,5" could otherwise turn into 1.5 or 15.
        QTest::newRow("comma") << QStringLiteral("1,5") << false;
        QTest::newRow("text") << QStringLiteral("two") << false;
    }
    void hoursMustBeAPlainPositiveNumber()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        // The result is an optional that stays empty for refused text, so zero hours and
        // unreadable hours look the same to the caller.
        QCOMPARE(app::overtimeHours(typed).has_value(), ok);
    }

    void mergeSortsAndKeepsBothSources()
    {
        // Punches carry the name and work_date directly, while the logs below use date and a
        // nested employees object. Hany's punch has no date, to show where undated entries go.
        const Json punches
            = Json::parse(R"([{"name":"Mona","ot_hours":1.5,"amount":60,"work_date":"2026-03-08",
            "worked_hours":10.5},{"name":"Hany","ot_hours":1,"amount":40}])");
        const app::Rows logs
            = app::rowsOf(Json::parse(R"([{"id":"l1","hours":2,"amount":75,"date":"2026-03-08",
            "reason":"Banquet","employees":{"name":"Mona"}},{"id":"l2","hours":1,"amount":30,"date":"2026-03-09"}])"));
        // The newest date comes first: l2 of 9 March, then Mona's two entries of 8 March with the
        // punch ahead of the log, then Hany.
        const app::Rows merged = app::overtimeMerge(punches, logs);
        QCOMPARE(int(merged.size()), 4);
        QCOMPARE(app::rowText(merged[0], "date"), QStringLiteral("2026-03-09"));
        // l2 has no employees object; the entry is kept and its name is left empty.
        QCOMPARE(app::rowText(merged[0], "name"), QString());
        QCOMPARE(app::rowText(merged[3], "name"), QStringLiteral("Hany")); // undated last
        // The auto flag tells a punch from a logged entry. Mona's two entries share a name and a
        // date, yet neither replaces the other.
        QVERIFY(app::rowFlag(merged[1], "auto")); // same date: both kept
        QVERIFY(!app::rowFlag(merged[2], "auto"));
        // A result that is not a list leaves only the logged entries.
        QCOMPARE(int(app::overtimeMerge(Json::object(), logs).size()), 2);
    }

    // A month of punches is hundreds of entries: their cards are built as the list
    // comes into view, and scrolling to the end builds one card per entry.
    void cardsAreBuiltAsTheListScrolls()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::OvertimeScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        const std::size_t all = screen->entries().size();
        // The demo month has to be long enough that the first batch of cards cannot cover it, or
        // the check for fewer cards than entries would mean nothing.
        QVERIFY2(all > 48, qPrintable(QString::number(all)));
        QTRY_VERIFY(screen->shownCards() > 0);
        QVERIFY(screen->shownCards() < all);
        // The screen's own count must agree with the card widgets that really exist.
        QCOMPARE(std::size_t(screen->findChildren<QWidget*>(QStringLiteral("overtimeCard")).size()),
            screen->shownCards());
        QWidget* card = screen->findChild<QWidget*>(QStringLiteral("overtimeCard"));
        QScrollArea* scroll = nullptr;
        // Walks up from a card to the nearest scroll area around it, so the test scrolls the list
        // itself and not some other scroll area of the window.
        for (QWidget* w = card; w && !scroll; w = w->parentWidget())
            scroll = qobject_cast<QScrollArea*>(w);
        QVERIFY(scroll);
        // Each jump to the bottom can add cards and so move the maximum further down, hence the
        // repeated jumps with events processed in between. The limit of 100 rounds makes a list
        // that stops growing fail at the comparison below instead of looping forever.
        for (int i = 0; i < 100 && screen->shownCards() < all; ++i) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
        }
        QCOMPARE(screen->shownCards(), all);
        const QList<QWidget*> cards = screen->findChildren<QWidget*>(QStringLiteral("overtimeCard"));
        QCOMPARE(std::size_t(cards.size()), all);
        // In the entries' order: the last card shows the last entry's amount.
        const auto* amount = cards.last()->findChild<platform::ui::TextBlock*>(QStringLiteral("amount"));
        QVERIFY(amount);
        // Only the end of the text is compared, so anything in front of the figure is free to
        // differ. The figure is the amount rounded to a whole number with English thousands
        // separators.
        QVERIFY(amount->text().endsWith(
            QLocale(QLocale::English).toString(app::roundHalfAway(app::rowNumber(screen->entries().back(), "amount")), 'f', 0)));
    }

    // The dialog refuses hours that do not read, or are not above zero, under the hours
    // field: nothing is written and the dialog keeps what was typed.
    void dialogRefusesHoursUnderTheField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        // Each kind of bad input has its own message. "0" reads as a number and fails only the
        // check for being above zero, while an empty field is asked for a number.
        QTest::newRow("decimal comma") << "1,5"
                                       << "Use a point for decimals and no thousands separators";
        QTest::newRow("letters") << "2h"
                                 << "Type digits and one decimal point only";
        QTest::newRow("zero") << "0"
                              << "Enter valid hours > 0";
        QTest::newRow("empty") << ""
                               << "Enter a number";
    }
    void dialogRefusesHoursUnderTheField()
    {
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::OvertimeScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QDialog* dialog = waitTask(screen->_add());
        QVERIFY(dialog);
        auto* pick = dialog->findChild<QComboBox*>(QStringLiteral("employee"));
        QVERIFY(pick);
        // An employee is chosen first, so that the hours are the only thing left to refuse.
        pick->setCurrentIndex(0);
        auto* hours = dialog->findChild<app::NumberField*>();
        QVERIFY(hours);
        hours->setText(typed);
        // The count is taken before the click, since the demo store already holds logs of its own.
        const std::size_t before = app::DemoStore::tables().rows("overtime_logs").size();
        auto* save = dialog->findChild<QPushButton*>(QStringLiteral("save"));
        QVERIFY(save);
        // Goes through the real button, so the wiring from the dialog to the check is covered too.
        save->click();
        QCOMPARE(hours->error(), reason);
        QCOMPARE(hours->text(), typed);
        // The reason belongs under the field only; a snack bar on the dialog would say it twice.
        QVERIFY(!platform::ui::SnackBar::current(dialog));
        QCOMPARE(app::DemoStore::tables().rows("overtime_logs").size(), before);
        QVERIFY(dialog->isVisible());
    }

    void logsFromTheDialogAndDeletes()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::OvertimeScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        int autos = 0;
        for (const Json& e : screen->entries())
            autos += app::rowFlag(e, "auto") ? 1 : 0;
        // The demo data must yield entries made from punches, or the screen would be showing only
        // half of its sources.
        QVERIFY(autos > 0);
        QDialog* dialog = waitTask(screen->_add());
        QVERIFY(dialog);
        QVERIFY(!screen->dialogEmployees().empty());
        // A copy, so the salary used further down stays valid even if the screen replaces its
        // employee list.
        const Json first = screen->dialogEmployees().front();
        const QString id = app::rowText(first, "id");
        const std::size_t before = app::DemoStore::tables().rows("overtime_logs").size();
        // Refused hours write nothing and keep the dialog.
        QVERIFY(!waitTask(screen->_save(id, QStringLiteral("0"), {}, dialog)));
        QVERIFY(!waitTask(screen->_save(id, QStringLiteral("1,5"), {}, dialog)));
        QCOMPARE(app::DemoStore::tables().rows("overtime_logs").size(), before);
        QVERIFY(waitTask(screen->_save(id, QStringLiteral("2"), QStringLiteral("Gala"), dialog)));
        const app::Rows& logs = app::DemoStore::tables().rows("overtime_logs");
        QCOMPARE(logs.size(), before + 1);
        // The test does not know the new row's id beforehand, so it finds the row by the reason it
        // has just saved.
        Json made;
        for (const Json& l : logs)
            if (app::rowText(l, "reason") == QLatin1String("Gala"))
                made = l;
        // The amount is stored with the log, worked out from the chosen employee's salary and 2
        // hours.
        QCOMPARE(app::rowNumber(made, "amount"), app::overtimeAmount(app::rowNumber(first, "salary"), 2));
        // Today comes from the platform clock and not from the system, so the check also holds
        // while that clock is pinned.
        QCOMPARE(app::rowText(made, "date"), platform::clock().nowLocal().date().toString(Qt::ISODate));
        QCOMPARE(app::rowText(made, "tenant_id"), app::AppState::tenantId());
        // The screen must finish loading after the save before the delete starts, so that the two
        // do not overlap.
        QTRY_VERIFY(!screen->loading());
        QVERIFY(waitTask(screen->_delete(app::rowText(made, "id"))));
        // Back to the starting count: the delete removed one row and left the demo store's own
        // logs in place.
        QCOMPARE(app::DemoStore::tables().rows("overtime_logs").size(), before);
    }
};

QUILLORA_TEST(TestOvertimeScreen)
#include "test_overtime_screen.moc"
