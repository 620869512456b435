/*
 * Tests the shared pieces the finance registers use to decide a petty cash request and to show
 * their lists. The main path is cashDecideOnScreen: it marks the row in a set, sends the write,
 * then calls back into the screen through a CashDecisionFlow. The tests pass counters as callbacks
 * and use a demo backend that can refuse or delay the write, then compare the counters with the
 * row in DemoStore. The button and list helpers are tested on bare widgets without a backend.
 */
#include "app/app_state.h"
#include "app/demo/demo_store.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_faults_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using app::Json;

namespace {

// Returns empty text when no snack bar is showing, so callers can compare without a null check.
QString decisionSnack(QWidget* w)
{
    auto* snack = platform::ui::SnackBar::current(w);
    return snack ? snack->text() : QString();
}

// Takes the first pending request of the seeded data; an empty id means there is none.
QString pendingPettyId()
{
    for (const Json& r : app::DemoStore::tables().rows("petty_cash"))
        if (app::rowText(r, "status") == QLatin1String("pending"))
            return app::rowText(r, "id");
    return {};
}

// Reads the store directly, so it shows what was really written and not what a screen believes.
QString pettyStatus(const QString& id)
{
    for (const Json& r : app::DemoStore::tables().rows("petty_cash"))
        if (app::rowText(r, "id") == id)
            return app::rowText(r, "status");
    return {};
}

} // namespace

class TestCashDecision : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        // Preferences live in memory and start empty for each test, so nothing is carried over
        // from one to the next.
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
    }

    // One decision as the registers take it: the row is marked busy while the write runs
    // and free afterwards, whatever the answer; the list is reloaded only after a write
    // that reached the backend; a refused write leaves the row as it was and says why
    // after the screen's own words.
    void decisionFlow_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("seenStatus");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("reloads");
        QTest::addColumn<int>("rebuilds");
        QTest::addColumn<QString>("snack");
        // One rebuild shows the row as busy. The reload then brings the new state, so no second
        // rebuild is needed.
        QTest::newRow("decided") << false << "pending" << "rejected" << 1 << 1 << QString();
        // The screen saw "approved" while the store holds "pending", which plays a row changed by
        // someone else. Nothing is written, but the list is reloaded to show the real state.
        QTest::newRow("decided meanwhile") << false << "approved" << "pending" << 1 << 1 << "Already decided";
        // Nothing is reloaded after a refusal, so a second rebuild is needed to free the row
        // again.
        QTest::newRow("refused") << true << "pending" << "pending" << 0 << 2 << "Could not reject: ";
    }
    void decisionFlow()
    {
        QFETCH(bool, refused);
        QFETCH(QString, seenStatus);
        QFETCH(QString, stored);
        QFETCH(int, reloads);
        QFETCH(int, rebuilds);
        QFETCH(QString, snack);
        using Fault = testsupport::DemoFaults::Fault;
        std::shared_ptr<testsupport::DemoFaults> faults = testsupport::useFaultyDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        const QString id = pendingPettyId();
        QVERIFY(!id.isEmpty());
        if (refused)
            faults->add({ "PATCH", "/rest/v1/petty_cash", Fault::Refuse, 0, 1 });

        QWidget screen;
        screen.resize(600, 400);
        screen.show();
        // Ids of the rows being decided. The flow gets a pointer to it, so it must live as long as
        // the screen does.
        QSet<QString> deciding;
        int rebuilt = 0, reloaded = 0, finished = 0;
        bool busyWhileWriting = false;
        app::CashDecisionFlow flow { &screen, &deciding,
            [&] {
                ++rebuilt;
                // Looked at during each rebuild and kept once true; the later rebuild of a refused
                // write runs after the mark is gone and must not undo it.
                busyWhileWriting = busyWhileWriting || deciding.contains(id);
            },
            [&]() -> QCoro::Task<> {
                ++reloaded;
                co_return;
            },
            [&] { ++finished; }, QStringLiteral("Could not reject: ") };
        Json values = Json::object();
        values["status"] = "rejected";
        testsupport::waitTask(app::cashDecideOnScreen(
            std::move(flow), QStringLiteral("petty_cash"), id, std::move(values), seenStatus));

        QVERIFY(busyWhileWriting);
        QVERIFY(deciding.isEmpty());
        QCOMPARE(rebuilt, rebuilds);
        QCOMPARE(reloaded, reloads);
        // The last callback runs exactly once for each of the three outcomes, so a screen can rely
        // on it to tidy up.
        QCOMPARE(finished, 1);
        QCOMPARE(pettyStatus(id), stored);
        // A successful decision may show a message of its own, so only the failure wording is
        // ruled out.
        if (snack.isEmpty())
            QVERIFY(!decisionSnack(&screen).startsWith(QStringLiteral("Could not")));
        else
            QVERIFY2(decisionSnack(&screen).startsWith(snack), qPrintable(decisionSnack(&screen)));
        // Text longer than the prefix proves that a reason was added after it.
        if (refused)
            QVERIFY(decisionSnack(&screen).size() > snack.size());
    }

    // A screen closed while its decision is written is not touched afterwards.
    void decisionOnClosedScreen()
    {
        using Fault = testsupport::DemoFaults::Fault;
        std::shared_ptr<testsupport::DemoFaults> faults = testsupport::useFaultyDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        const QString id = pendingPettyId();
        // The delay keeps the write under way long enough for the screen to be deleted in the
        // middle of it.
        faults->add({ "PATCH", "/rest/v1/petty_cash", Fault::Delay, 100, 1 });
        // Screen and set are on the heap so that the test can destroy them while the task still
        // waits.
        auto* screen = new QWidget;
        auto* deciding = new QSet<QString>;
        int after = 0;
        app::CashDecisionFlow flow { screen, deciding, {},
            [&]() -> QCoro::Task<> {
                ++after;
                co_return;
            },
            [&] { ++after; }, QStringLiteral("Could not reject: ") };
        Json values = Json::object();
        values["status"] = "rejected";
        auto task = app::cashDecideOnScreen(std::move(flow), QStringLiteral("petty_cash"), id, std::move(values));
        // The event loop has not run yet, so the mark must have been set before the task first
        // paused. That leaves no gap for a second tap.
        QVERIFY(deciding->contains(id));
        delete screen;
        // The mark belongs to the gone screen: nothing writes to it any more.
        delete deciding;
        testsupport::waitTask(std::move(task));
        // Neither the reload nor the final callback may run, since both would work on a deleted
        // screen. The write itself is not cancelled and still lands in the store.
        QCOMPARE(after, 0);
        QCOMPARE(pettyStatus(id), QStringLiteral("rejected"));
    }

    // The decision button: its tap runs the decision; a row being decided shows it disabled.
    void decisionButton_data()
    {
        // The enum is passed as an int and cast back in the test, so it needs no registration as a
        // test data type.
        QTest::addColumn<int>("look");
        QTest::addColumn<bool>("busy");
        QTest::newRow("filled, free") << int(app::CashDecisionLook::Filled) << false;
        QTest::newRow("outlined, busy") << int(app::CashDecisionLook::Outlined) << true;
        QTest::newRow("tinted, free") << int(app::CashDecisionLook::Tinted) << false;
    }
    void decisionButton()
    {
        QFETCH(int, look);
        QFETCH(bool, busy);
        QWidget parent;
        int taps = 0;
        QPushButton* b = app::cashDecisionButton(QStringLiteral("Reject"), QStringLiteral("reject_7"),
            app::colmera::danger, app::CashDecisionLook(look), busy, [&] { ++taps; }, &parent);
        QCOMPARE(b->parentWidget(), &parent);
        QCOMPARE(b->objectName(), QStringLiteral("reject_7"));
        QCOMPARE(b->text(), QStringLiteral("Reject"));
        QCOMPARE(b->height(), 36);
        QCOMPARE(b->isEnabled(), !busy);
        // click() does nothing on a disabled button, so a busy row cannot start a second decision.
        b->click();
        QCOMPARE(taps, busy ? 0 : 1);
    }

    // A rebuilt body takes the old one out of the screen's column and away; the card list
    // holds one card per row in order, then the empty rest.
    void bodyAndCardList()
    {
        QWidget screen;
        auto* column = new QVBoxLayout(&screen);
        QWidget* body = nullptr;
        // body starts as null and is passed by reference: the call stores the new widget in it and
        // returns that widget's layout. With bodyPlacedByCaller the column is left to the caller,
        // which is why the body is added by hand next.
        QVBoxLayout* first = app::replaceBody(column, body, &screen, app::bodyPlacedByCaller, QStringLiteral("listBody"));
        column->addWidget(body, 1);
        // A QPointer turns null when its widget is destroyed, so the deletion can be checked later
        // without touching freed memory.
        QPointer<QWidget> old = body;
        QCOMPARE(first->spacing(), 0);
        QVBoxLayout* second = app::replaceBody(column, body, &screen, app::bodyPlacedByCaller, {}, -1);
        QVERIFY(body != old);
        // The old body leaves the column at once, though it is destroyed later.
        QCOMPARE(column->indexOf(old), -1);
        // A spacing of -1 means the style's default, so the expected value comes from a plain
        // layout instead of a fixed number.
        QWidget probe;
        QCOMPARE(second->spacing(), (new QVBoxLayout(&probe))->spacing());
        // Deferred deletions wait for the event loop, which does not run here, so they are
        // delivered by hand. The layout in first goes with the old body and must not be used after
        // this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);

        const app::Rows rows { Json { { "id", "a" } }, Json { { "id", "b" } }, Json { { "id", "c" } } };
        QScrollArea* scroll = app::cardColumnScroll(
            rows,
            [](const Json& r, QWidget* page) {
                // The builder parents each card to the page it is given, so the cards are
                // destroyed with the page.
                auto* card = new QWidget(page);
                card->setObjectName(QStringLiteral("card_") + app::rowText(r, "id"));
                return card;
            },
            body, QMargins(16, 10, 16, 16));
        QVERIFY(scroll->widgetResizable());
        auto* col = qobject_cast<QVBoxLayout*>(scroll->widget()->layout());
        QVERIFY(col);
        // Three cards and the stretch below them, which takes the spare height so the cards stay
        // at the top.
        QCOMPARE(col->count(), 4);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(col->itemAt(i)->widget()->objectName(), QStringLiteral("card_") + QChar(u'a' + i));
        QVERIFY(col->itemAt(3)->spacerItem());
        QCOMPARE(col->contentsMargins(), QMargins(16, 10, 16, 16));

        QWidget* none = app::emptyListNote(QStringLiteral("No requests"), body, QStringLiteral("noRequests"));
        QCOMPARE(none->objectName(), QStringLiteral("noRequests"));
        auto* note = none->findChild<platform::ui::TextBlock*>();
        QVERIFY(note);
        QCOMPARE(note->text(), QStringLiteral("No requests"));
    }
};

QUILLORA_TEST(TestCashDecision)
#include "test_cash_decision.moc"
