/*
 * Runs AlertsScreen against the demo store and checks its list, its sheets and the rows it writes
 * back. A test usually fills the alerts table, builds the screen, waits for its first load and
 * then acts through a method or a button. Results are read from the screen, the store or the sheet
 * carried by previewShown. The confirm hook, the branch cache and the screen registry are shared
 * between tests, so init() or the test itself resets them.
 */
#include "app/data/ref_data.h"
#include "app/demo/demo_store.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/home/alerts_screen.h"
#include "app/utils/values.h"
#include "app/widgets/remote_photo_view.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/navigator.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::AlertsScreen;
using app::Json;

namespace {

// ref_table is left out when not given, but ref_id is written either way, as null by default. Rows
// share one created_at unless a test changes it, so tests that index the list count on stored
// order.
Json alert(const char* id, const char* type, const Json& isRead, const char* refTable = nullptr,
    const Json& refId = nullptr)
{
    Json a { { "id", id }, { "type", type }, { "message", std::string("message ") + id },
        { "is_read", isRead }, { "created_at", "2026-03-10T08:00:00Z" }, { "branch_id", nullptr } };
    if (refTable)
        a["ref_table"] = refTable;
    a["ref_id"] = refId;
    return a;
}

// Replaces the whole table, seeded rows included, so it has to run before the screen is built.
void setAlerts(app::Rows rows)
{
    app::DemoStore::tables().ensure("alerts") = std::move(rows);
}

// An id that is not in the table gives false, just like an unread row.
bool readInStore(const char* id)
{
    for (const Json& a : app::DemoStore::tables().ensure("alerts"))
        if (a["id"] == id)
            return app::rowFlag(a, "is_read");
    return false;
}

QStringList texts(const QWidget& w)
{
    QStringList out;
    for (const auto* t : w.findChildren<platform::ui::TextBlock*>())
        out << t->text();
    return out;
}

void waitLoaded(AlertsScreen& s)
{
    QTRY_VERIFY(!s.loading());
}

} // namespace

class TestAlertsScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        testsupport::useDemoBackend();
        app::DemoStore::tables(); // seed
        // The hook is static, so it is set again before each test. This also drops the lambda from
        // clearAllMarksTheLoadedUnread(), which holds a reference to a local variable.
        AlertsScreen::setConfirm([](QWidget*, int) { return true; });
        // QSignalSpy keeps signal arguments as QVariant, so the pointer type is registered before
        // a test reads a sheet out of previewShown.
        qRegisterMetaType<platform::ui::BottomSheet*>();
    }
    void cleanup() { testsupport::leaveDemoBackend(); }

    void unreadByDefaultAndHistory()
    {
        setAlerts({ alert("a1", "finance", false), alert("a2", "hr", true), alert("a3", "stock", nullptr) });
        AlertsScreen screen;
        waitLoaded(screen);
        QCOMPARE(screen.alerts().size(), size_t(3));
        QCOMPARE(screen.shownMessages().size(), 2); // null counts as unread
        QCOMPARE(screen.subtitleText(), QStringLiteral("2 unread"));
        screen.setHistory(true);
        QCOMPARE(screen.shownMessages().size(), 3);
        QCOMPARE(screen.subtitleText(), QStringLiteral("3 total"));
    }

    void cardsNameEveryBranchIncludingInactiveOnes()
    {
        // Branch names may be cached from an earlier test, which would hide the branch added
        // below. The second call at the end keeps "Old Harbour" out of later tests.
        app::RefData::invalidate();
        app::Rows& branches = app::DemoStore::tables().ensure("branches");
        branches.push_back(Json { { "id", "b-closed" }, { "name", "Old Harbour" }, { "is_active", false },
            { "tenant_id", branches.front()["tenant_id"] } });
        Json a = alert("a1", "finance", false);
        a["branch_id"] = "b-closed";
        setAlerts({ a, alert("a2", "hr", false) });
        AlertsScreen screen;
        waitLoaded(screen);
        // Names may arrive after the alerts, hence the retry. 08:00 against the pinned clock gives
        // 1h, and the joining bar after the name proves that the text ends there.
        QTRY_VERIFY(texts(screen).join(QLatin1Char('|')).contains(QStringLiteral("1h ago  ·  Old Harbour|")));
        app::RefData::invalidate();
    }

    void onlyTheNewestHundred()
    {
        // Rows are stored oldest first, one minute apart, from id-0 at 00:00 to id-119 at 01:59.
        // The screen must put the newest in front and keep 100.
        app::Rows rows;
        for (int i = 0; i < 120; ++i) {
            Json a = alert("x", "finance", false);
            a["id"] = "id-" + std::to_string(i);
            a["created_at"] = QDateTime(QDate(2026, 3, 1), QTime(0, 0), QTimeZone::utc())
                                  .addSecs(i * 60)
                                  .toString(Qt::ISODate)
                                  .toStdString();
            rows.push_back(a);
        }
        setAlerts(rows);
        AlertsScreen screen;
        waitLoaded(screen);
        QCOMPARE(screen.alerts().size(), size_t(100));
        QCOMPARE(app::rowText(screen.alerts().front(), "id"), QStringLiteral("id-119"));
    }

    void clearAllMarksTheLoadedUnread()
    {
        setAlerts({ alert("a1", "finance", false), alert("a2", "hr", true), alert("a3", "stock", nullptr) });
        AlertsScreen screen;
        waitLoaded(screen);
        // waitFor() runs the event loop until the coroutine ends. A reload may still be under way
        // then, so it is waited for separately.
        QCoro::waitFor(screen._markAllRead());
        QTRY_VERIFY(!screen.loading());
        QVERIFY(readInStore("a1") && readInStore("a3"));
        QVERIFY(screen.shownMessages().isEmpty());
        QVERIFY(screen.findChild<QPushButton*>("viewHistory")); // all read: history offered
        // Nothing left: no question, nothing written.
        bool asked = false;
        // The assignment both records that the question was asked and answers yes.
        AlertsScreen::setConfirm([&asked](QWidget*, int) { return asked = true; });
        QCoro::waitFor(screen._markAllRead());
        QVERIFY(!asked);
    }

    void detailSheetButtons()
    {
        setAlerts({ alert("f1", "finance", false), alert("h1", "hr", false), alert("h2", "hr", true) });
        AlertsScreen screen;
        waitLoaded(screen);
        const auto& rows = screen.alerts();
        auto* finance = screen._showDetail(rows[0]);
        // finance has a destination and hr has none, which decides goTo. markRead is there for the
        // unread hr alert and absent from the read one.
        QVERIFY(finance->findChild<QPushButton*>("goTo"));
        QCOMPARE(finance->findChild<QPushButton*>("goTo")->text(), QStringLiteral("Go to Finance"));
        finance->reject();
        auto* hr = screen._showDetail(rows[1]);
        QVERIFY(!hr->findChild<QPushButton*>("goTo"));
        QPushButton* read = hr->findChild<QPushButton*>("markRead");
        QVERIFY(read);
        read->click();
        QTRY_VERIFY(readInStore("h1"));
        auto* readHr = screen._showDetail(rows[2]);
        QVERIFY(!readHr->findChild<QPushButton*>("goTo") && !readHr->findChild<QPushButton*>("markRead"));
        readHr->reject();
    }

    void settlementPreviewWithoutSlip()
    {
        // The id matches no settlement, so the preview still opens but shows the noSlip part. c1
        // is unread and c2 read, which decides whether markRead is offered.
        setAlerts({ alert("c1", "card_settlement_variance", false, "card_settlements", "no-such-settlement"),
            alert("c2", "card_settlement_variance", true, "card_settlements", "no-such-settlement") });
        AlertsScreen screen;
        waitLoaded(screen);
        QSignalSpy shown(&screen, &AlertsScreen::previewShown);
        screen._onTapAlert(screen.alerts()[0]);
        QTRY_COMPARE(shown.count(), 1);
        auto* sheet = shown[0][0].value<platform::ui::BottomSheet*>();
        QVERIFY(sheet->findChild<QWidget*>("noSlip"));
        QVERIFY(sheet->findChild<QPushButton*>("markRead"));
        sheet->reject(); // closing leaves it unread and reloads
        QTRY_VERIFY(!screen.loading());
        QVERIFY(!readInStore("c1"));
        screen._onTapAlert(screen.alerts()[1]);
        QTRY_COMPARE(shown.count(), 2);
        auto* readSheet = shown[1][0].value<platform::ui::BottomSheet*>();
        QVERIFY(
            readSheet->findChild<QPushButton*>("goTo") && !readSheet->findChild<QPushButton*>("markRead"));
        readSheet->reject();
    }

    // The seeded variance alert opens its settlement with the slip photo fetched
    // through the signed link the demo storage hands out.
    void settlementPreviewShowsTheSeededSlip()
    {
        AlertsScreen screen;
        waitLoaded(screen);
        const auto& rows = screen.alerts();
        // Searched by type, so the test does not depend on where the seeded alert stands in the
        // list.
        const auto variance = std::find_if(rows.begin(), rows.end(),
            [](const Json& a) { return app::rowText(a, "type") == QLatin1String("card_settlement_variance"); });
        QVERIFY(variance != rows.end());
        QSignalSpy shown(&screen, &AlertsScreen::previewShown);
        screen._onTapAlert(*variance);
        QTRY_COMPARE(shown.count(), 1);
        auto* sheet = shown[0][0].value<platform::ui::BottomSheet*>();
        QVERIFY(!sheet->findChild<QWidget*>("noSlip"));
        auto* slip = sheet->findChild<app::RemotePhotoView*>("slip");
        QVERIFY(slip);
        // The photo is still being fetched when the sheet opens, so its state is polled.
        QTRY_COMPARE(slip->state(), app::RemotePhotoView::State::Shown);
        sheet->reject();
    }

    void receiptAlertsOpenTheReview()
    {
        setAlerts({ alert("v1", "void_unsigned", true, "void_authorizations", "void-9") });
        Json seen;
        app::ScreenRegistry::instance().add("ReceiptReviewScreen", [&seen](const Json& args) {
            seen = args;
            return new QWidget;
        });
        // The review opens as a pushed screen, not a sheet, so the alerts screen has to sit in a
        // navigator here.
        platform::ui::Navigator nav;
        auto* screen = new AlertsScreen;
        nav.push(screen);
        waitLoaded(*screen);
        screen->_onTapAlert(screen->alerts()[0]);
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(seen, (Json { { "table", "void_authorizations" }, { "id", "void-9" } }));
        // Created only after the first load, so the one signal it counts is the reload set off by
        // coming back.
        QSignalSpy reloaded(screen, &AlertsScreen::loaded);
        nav.back();
        QTRY_COMPARE(reloaded.count(), 1); // reloaded on return
        app::ScreenRegistry::instance().remove("ReceiptReviewScreen");
    }
};

QUILLORA_TEST(TestAlertsScreen)
#include "test_alerts_screen.moc"
