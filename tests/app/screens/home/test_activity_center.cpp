/*
 * Drives the activity centre screen as a user and its live stream would, and checks the rows,
 * widgets and requests that result. Most tests put rows into the demo store and show the screen,
 * which then loads and opens its stream. Others feed rows straight into the emission handler and
 * script the answers of a local HTTP server, to pin down an exact request or a failure. Live rows
 * and paged older rows are held apart and joined for the feed, so several tests follow an event
 * from one list to the other. Event times count back from the pinned clock, which keeps windows
 * and day headings fixed.
 */
#include "app/core/widgets/tappable.h"
#include "app/demo/demo_store.h"
#include "app/screens/home/activity_center_screen.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/data/loopback_backend.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPaintEvent>
#include <QPushButton>
#include <QTest>
#include <QTimeLine>

using app::ActivityCenterScreen;
using app::Json;
using app::Rows;

namespace {

// An event `minutes` before the pinned now (2026-03-10 09:00 UTC).
Json centreEvent(
    const std::string& id, int minutes, const char* severity = "info", const char* module = "finance")
{
    // A larger `minutes` means an older event: 5 gives 08:55 UTC on the pinned day. The long long
    // factor does the multiplication in 64 bits.
    const QDateTime at = testsupport::defaultTestMoment().addSecs(-60LL * minutes);
    return Json { { "id", id }, { "happened_at", at.toString(Qt::ISODateWithMs).toStdString() },
        { "severity", severity }, { "module", module }, { "title", "Petty cash submitted" },
        { "branch_name", "Zamalek" }, { "metadata", Json::object() } };
}

// The emission handler takes one JSON array, the shape in which the stream delivers its window.
Json toArray(const Rows& rows)
{
    return Json(rows);
}

// Keeps the row order, so comparing the result checks sorting as well as membership.
QStringList ids(const Rows& rows)
{
    QStringList out;
    for (const Json& r : rows)
        out << app::rowText(r, "id");
    return out;
}

// Gives null when there is no such button, which tests also use to prove that one is absent.
QAbstractButton* button(QWidget& w, const QString& name)
{
    return w.findChild<QAbstractButton*>(name);
}

// A missing button fails the test with its name and returns before the null pointer is used.
void click(QWidget& w, const QString& name)
{
    QAbstractButton* b = button(w, name);
    QVERIFY2(b, qPrintable(name));
    b->click();
}

// The rows must be in the store before show(), because showing the screen starts its load. They
// replace the seeded events, so a test sees just its own rows. Returns once loading has ended.
void openOnDemo(ActivityCenterScreen& s, Rows stored)
{
    app::DemoStore::tables().ensure("activity_events") = std::move(stored);
    s.resize(400, 800);
    s.show();
    QTRY_VERIFY(!s.loading());
}

// Motion on and a short pulse for one test (the test main turns motion off).
struct QuickPulse {
    // Read before the constructor body changes the timing, so the destructor can put the old value
    // back.
    int was = ActivityCenterScreen::timings().pulseMs;
    QuickPulse()
    {
        // Declare the object before the screen: the settings are then in place when the pulse is
        // created, and are restored after the screen is gone.
        qputenv("QUILLORA_REDUCED_MOTION", "0");
        ActivityCenterScreen::timings().pulseMs = 400;
    }
    ~QuickPulse()
    {
        qputenv("QUILLORA_REDUCED_MOTION", "1");
        ActivityCenterScreen::timings().pulseMs = was;
    }
};

// Everything painted inside a widget, in its coordinates.
class PaintedArea : public QObject {
public:
    explicit PaintedArea(QWidget* root)
        : _root(root)
    {
        // A filter on the application sees the paint events of all widgets, so children need not
        // be known or hooked one by one.
        qApp->installEventFilter(this);
    }
    ~PaintedArea() override { qApp->removeEventFilter(this); }
    QRegion area;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            // Widgets of other windows are left out. A paint region is in its own widget's
            // coordinates, so it is moved to the root's before it joins the area.
            if (w == _root || _root->isAncestorOf(w))
                area += static_cast<QPaintEvent*>(e)->region().translated(w->mapTo(_root, QPoint()));
        }
        // Only listens: false lets the event go on to its widget.
        return false;
    }

private:
    QWidget* _root;
};

// Asks for activation and waits for the window system to grant it. False means it never came, so
// callers wrap this in QVERIFY.
bool activate(QWidget& w)
{
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

} // namespace

class TestActivityCenter : public QObject {
    Q_OBJECT
    testsupport::LoopbackHttpServer* _server = nullptr;

private slots:
    // useDemoBackend() drops the store, so the tables() call after it builds fresh ones for each
    // test. The clock is pinned first, so whatever reads the time during set-up sees the fixed
    // moment.
    void init()
    {
        testsupport::pinDefaultClock();
        testsupport::useDemoBackend();
        app::DemoStore::tables(); // seed
    }
    void cleanup()
    {
        // Null in tests that stay on the demo store, where delete does nothing. Freed here so that
        // a test ended early by a failed check still gives its server back.
        delete _server;
        _server = nullptr;
        testsupport::leaveDemoBackend();
    }

    void firstPageLiveReplacementAndClose()
    {
        Rows stored;
        // Sixty events, ten more than one page: e100 is the newest at 10 minutes and e159 the
        // oldest at 69, so the first page ends with e149.
        for (int i = 0; i < 60; ++i)
            stored.push_back(centreEvent("e" + std::to_string(100 + i), 10 + i));
        // On the heap because the test deletes it midway and then looks at what is left of the
        // stream.
        auto* s = new ActivityCenterScreen;
        openOnDemo(*s, stored);
        QCOMPARE(int(s->liveRows().size()), 50);
        QCOMPARE(app::rowText(s->liveRows().front(), "id"), QStringLiteral("e100"));
        QCOMPARE(s->subtitleText(), QStringLiteral("50 events"));
        QVERIFY(s->stream());
        QCOMPARE(s->stream()->query().limit, 50);
        QCOMPARE(s->stream()->query().orderColumn, QStringLiteral("happened_at"));

        // Every emission is the whole window; an empty one while rows show changes nothing.
        s->_onEmission(toArray({ centreEvent("new", 1), centreEvent("e100", 10) }));
        QCOMPARE(ids(s->liveRows()), QStringList({ "new", "e100" }));
        QVERIFY(s->findChild<QWidget*>("event_new"));
        s->_onEmission(Json::array());
        QCOMPARE(int(s->liveRows().size()), 2);

        // The stream and the pulse end with the screen.
        QPointer<platform::backend::RealtimeStream> stream(s->stream());
        QVERIFY(s->pulse());
        delete s;
        QVERIFY(!stream);
    }

    // The live badge's endless pulse repaints its dot and nothing else of the window, at
    // its step rate, and it pauses while another window is the active one.
    void pulseRepaintsTheDotOnlyAndPausesInTheBackground()
    {
        const QuickPulse quick;
        ActivityCenterScreen s;
        openOnDemo(s, { centreEvent("e1", 5) });
        QVERIFY(activate(s));
        // A blinking text cursor would paint outside the badge and spoil the measured area.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus(); // no blinking cursor
        QTRY_COMPARE(s.pulse()->state(), QTimeLine::Running);
        auto* badge = s.findChild<QWidget*>(QStringLiteral("liveBadge"));
        QVERIFY(badge);
        QTest::qWait(600); // the opening's own animations end

        // Created only after the opening has settled, so the area collects nothing but
        // steady-state painting.
        PaintedArea painted(&s);
        QTest::qWait(500);
        // Proves that the pulse did paint. An empty area would say nothing about where it paints.
        QVERIFY(!painted.area.isEmpty());
        QCOMPARE(s.pulse()->updateInterval(), ActivityCenterScreen::kPulseStepMs);
        const QRect box = painted.area.boundingRect();
        const QRect badgeBox(badge->mapTo(&s, QPoint()), badge->size());
        // The union of all repaints must lie in the badge and be no larger than 12 by 12 pixels,
        // so repainting the whole badge would fail if it is bigger than the dot.
        QVERIFY2(badgeBox.contains(box) && box.width() <= 12 && box.height() <= 12,
            qPrintable(QStringLiteral("painted %1,%2 %3x%4 in a badge of %5x%6")
                           .arg(box.x())
                           .arg(box.y())
                           .arg(box.width())
                           .arg(box.height())
                           .arg(badgeBox.width())
                           .arg(badgeBox.height())));

        // A second window of the same process takes the activation away, and the pulse must resume
        // when it comes back.
        QWidget other;
        other.resize(200, 100);
        other.show();
        QVERIFY(activate(other));
        QTRY_COMPARE(s.pulse()->state(), QTimeLine::Paused);
        QVERIFY(activate(s));
        QTRY_COMPARE(s.pulse()->state(), QTimeLine::Running);
    }

    void emptyFirstEmissionShowsEmptyState()
    {
        ActivityCenterScreen s;
        openOnDemo(s, {});
        // With no rows yet, an empty emission is taken as the real answer, unlike an empty one
        // that arrives while rows show.
        QVERIFY(s.findChild<QWidget*>("activityEmpty"));
        QVERIFY(!button(s, "loadOlder"));
        QCOMPARE(s.subtitleText(), QStringLiteral("0 events"));
    }

    // Four events share the boundary moment; the live window (ordered by time only) holds
    // two of them that are not the lowest ids. The next page brings exactly the other two.
    void loadMoreKeepsBoundaryTies()
    {
        Rows stored;
        // The 48 events lie 10 to 57 minutes back, the four tied ones at 100 and three older ones
        // at 200 to 202. That makes 55 in all, of which the live window holds 50.
        for (int i = 0; i < 48; ++i)
            stored.push_back(centreEvent("e" + std::to_string(100 + i), 10 + i));
        for (const char* id : { "t3", "t1", "t4", "t2" })
            stored.push_back(centreEvent(id, 100));
        for (int i = 0; i < 3; ++i)
            stored.push_back(centreEvent("o" + std::to_string(i), 200 + i));
        ActivityCenterScreen s;
        openOnDemo(s, stored);
        // Sets the window by hand, so that t3 and t1 are the tied rows in it whatever order the
        // store gives to equal times.
        s._onEmission(toArray(Rows(stored.begin(), stored.begin() + 50))); // …, t3, t1
        QVERIFY(button(s, "loadOlder"));
        click(s, "loadOlder");
        QTRY_VERIFY(!s.loadingMore());
        // Tied rows come first, by id downwards, then the rest by time. t3 and t1 are not fetched
        // again because the request leaves out ids already shown at the boundary.
        QCOMPARE(ids(s.olderRows()), QStringList({ "t4", "t2", "o0", "o1", "o2" }));
        QVERIFY(!s.moreAvailable()); // a short page: the button does not come back
        QVERIFY(!button(s, "loadOlder"));
        QStringList all = ids(s._all());
        QCOMPARE(all.size(), 55);
        // The size must stay 55 once duplicates are removed, which shows that no event is in both
        // lists.
        all.removeDuplicates();
        QCOMPARE(all.size(), 55);

        // After paging, an event sliding out of the live window stays in the feed.
        Rows window(stored.begin(), stored.begin() + 49); // t1 leaves
        window.insert(window.begin(), centreEvent("fresh", 1));
        s._onEmission(toArray(window));
        QCOMPARE(int(s._all().size()), 56);
        QCOMPARE(app::rowText(s.olderRows().front(), "id"), QStringLiteral("t1"));
    }

    // The exact older-page request, against a server: the boundary row's own timestamp
    // text (microseconds kept) and the ids already shown at it.
    void olderPageQuery()
    {
        // Replaces the demo client from init() with one that talks to a local server, which
        // records what it is asked.
        _server = new testsupport::LoopbackHttpServer;
        testsupport::useLoopbackBackend(*_server);
        _server->enqueue(testsupport::ScriptedResponse::json(200, "[]"));
        ActivityCenterScreen s; // not shown: no stream, rows given directly
        Json b = centreEvent("b", 0);
        b["happened_at"] = "2026-03-09T08:00:00.123456+00:00";
        // The same moment to the microsecond under another id, so the boundary has two rows to
        // leave out.
        Json a = b;
        a["id"] = "a";
        s._onEmission(toArray({ centreEvent("x", 5), b, a }));
        testsupport::waitTask(s._loadMore());
        QCOMPARE(_server->requests().size(), 1);
        const QByteArray query = QByteArray::fromPercentEncoding(_server->lastRequest().rawQuery);
        // Asks for rows up to and including the boundary moment, but takes those at that moment
        // only if their id is not yet shown. A plain "less than" would lose unseen ties, and a
        // plain "less or equal" would repeat shown ones. Rounding the time to milliseconds would
        // move the boundary.
        QCOMPARE(query,
            QByteArray("select=*&happened_at=lte.2026-03-09T08:00:00.123456+00:00"
                       "&or=(happened_at.lt.\"2026-03-09T08:00:00.123456+00:00\",id.not.in.(b,a))"
                       "&order=happened_at.desc.nullslast,id.desc.nullslast&limit=50"));
        // The empty answer is shorter than a page of 50, which marks the end of the feed.
        QVERIFY(!s.moreAvailable());
    }

    void failedLoadsShowErrorAndRetry()
    {
        _server = new testsupport::LoopbackHttpServer;
        testsupport::useLoopbackBackend(*_server);
        bool fail = true;
        // The handler holds `fail` by reference, so changing the variable later switches the
        // server from errors to good answers.
        _server->setHandler([&fail](const testsupport::RecordedRequest&) {
            return fail ? testsupport::ScriptedResponse::json(500, R"({"message":"boom"})")
                        : testsupport::ScriptedResponse::json(200, "[]");
        });
        ActivityCenterScreen s;
        s._onEmission(toArray({ centreEvent("a", 5) }));

        // An older page that fails: red snack, nothing else changes, the button stays.
        testsupport::waitTask(s._loadMore());
        auto* snack = platform::ui::SnackBar::current(&s);
        QVERIFY(snack);
        QVERIFY2(snack->text().startsWith("Could not load older events: "), qPrintable(snack->text()));
        QCOMPARE(snack->background(), QColor(0xB9, 0x1C, 0x1C));
        QVERIFY(s.moreAvailable());
        QVERIFY(!s.loadingMore());
        QCOMPARE(int(s.olderRows().size()), 0);
        QVERIFY(button(s, "loadOlder"));

        // A stream error whose fallback read fails too: the stream's error, with a retry.
        testsupport::waitTask(s._onStreamError(QStringLiteral("channel closed")));
        QCOMPARE(s.error().value_or(QString()), QStringLiteral("channel closed"));
        auto* err = s.findChild<app::ErrorWidget2*>("activityError");
        QVERIFY(err);
        QCOMPARE(err->messageText()->text(), QStringLiteral("Could not load activity: channel closed"));
        QVERIFY(s.findChild<QWidget*>("activityChips")); // the filter bar stays usable

        // Must come before the click, as the retry sends its request to the same handler.
        fail = false;
        err->retryButton()->click();
        QTRY_VERIFY(!s.loading());
        QVERIFY(!s.error());
        QVERIFY(s.findChild<QWidget*>("activityEmpty"));
    }

    void filtersNarrow()
    {
        Rows stored
            = { centreEvent("crit", 5, "critical", "finance"), centreEvent("warn", 6, "warning", "hr"),
                  centreEvent("info", 7, "info", "hr"), centreEvent("old", 3 * 24 * 60, "info", "it") };
        // The padding must not show up in the branch options or stop the branch filter from
        // matching.
        stored[1]["branch_name"] = "  Maadi ";
        stored[2]["metadata"] = { { "cheque_no", "A-77" } };
        ActivityCenterScreen s;
        openOnDemo(s, stored);
        const auto shown = [&s] { return ids(s._filtered()); };
        QCOMPARE(shown(), QStringList({ "crit", "warn", "info" })); // 48 h hides "old"
        // "old" is 72 hours back: outside the 48-hour window but inside the week.
        click(s, "window_Week");
        QCOMPARE(shown().size(), 4);
        click(s, "window_48h");

        click(s, "severity_critical");
        QCOMPARE(shown(), QStringList({ "crit" }));
        click(s, "severity_warning"); // excludes critical
        QCOMPARE(shown(), QStringList({ "warn" }));
        // A second click on the selected severity takes the filter off again.
        click(s, "severity_warning");
        QCOMPARE(shown().size(), 3);

        click(s, "module_hr");
        QCOMPARE(shown(), QStringList({ "warn", "info" }));
        click(s, "module_hr"); // the selected chip clears
        QCOMPARE(shown().size(), 3);

        QCOMPARE(s._branchOptions(), QStringList({ "Maadi", "Zamalek" }));
        click(s, "branchChip");
        // The picker is looked up from the window, not among the screen's own children.
        auto* picker = s.window()->findChild<platform::ui::BottomSheet*>("branchPicker");
        QVERIFY(picker);
        click(*picker, "branch_Maadi");
        QCOMPARE(shown(), QStringList({ "warn" }));
        QCOMPARE(button(s, "branchChip")->text(), QStringLiteral("Maadi"));
        // Lifts the branch filter, because filters add up and the search below expects a row from
        // Zamalek.
        s.setBranch(std::nullopt);

        // The search is trimmed, ignores case and looks at metadata keys too: "cheque_no" is a key
        // of the "info" event alone. The subtitle counts the filtered rows.
        s.searchField()->setText(QStringLiteral(" CHEQUE_no "));
        QCOMPARE(shown(), QStringList({ "info" }));
        QCOMPARE(s.subtitleText(), QStringLiteral("1 events"));
        click(s, "clearSearch");
        QCOMPARE(s.filters().search, QString());
        QCOMPARE(shown().size(), 3);

        s.setSearch(QStringLiteral("nothing like this"));
        QVERIFY(s.findChild<QWidget*>("activityEmpty"));
        QVERIFY(!button(s, "loadOlder"));
    }

    void dayHeadingsOnTheFixedClock()
    {
        // Now is 12:00 on the UTC+3 clock of 10 March; that day began at 21:00 UTC on the 9th.
        Rows stored = { centreEvent("today", 12 * 60), centreEvent("yesterday1", 12 * 60 + 1),
            centreEvent("yesterday2", 30 * 60), centreEvent("older", 36 * 60 + 1) };
        stored.push_back(centreEvent("broken", 1));
        stored.back()["happened_at"] = "not a time";
        ActivityCenterScreen s;
        openOnDemo(s, stored);
        // An event with an unreadable time passes no bounded window, so "All" is needed to see the
        // broken one.
        click(s, "window_All");
        QStringList names;
        int total = 0;
        for (auto* heading : s.findChildren<QWidget*>(QRegularExpression("^section_"))) {
            names << heading->findChild<platform::ui::TextBlock*>("sectionName")->text();
            total += heading->findChild<platform::ui::TextBlock*>("sectionCount")->text().toInt();
        }
        // "today" falls exactly on midnight and still counts as today; one minute earlier is
        // yesterday. 30 hours back is 06:00 on the 9th, and 36 hours and 1 minute is 23:59 on the
        // 8th. The broken time joins OLDER, so the sections hold 1, 2 and 2 events.
        QCOMPARE(names, QStringList({ "TODAY", "YESTERDAY", "OLDER" }));
        QCOMPARE(total, 5);
        QCOMPARE(s.subtitleText(), QStringLiteral("5 events"));
        QCOMPARE(s.findChildren<app::AppCard*>(QRegularExpression("^event_")).size(), 5);
    }

    void tappedCardOpensTheEventSheet()
    {
        ActivityCenterScreen s;
        openOnDemo(s, { centreEvent("a", 5) });
        auto* card = s.findChild<app::AppCard*>("event_a");
        QVERIFY(card && card->tapTarget());
        // Uses the keyboard instead of the mouse, so it also checks that a card can be opened with
        // the space key.
        QTest::keyClick(card->tapTarget(), Qt::Key_Space);
        QTRY_VERIFY(s.window()->findChild<platform::ui::DraggableSheet*>("activityEventSheet"));
    }
};

QUILLORA_TEST(TestActivityCenter)
#include "test_activity_center.moc"
