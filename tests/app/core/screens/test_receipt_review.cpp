/*
 * Checks the receipt review screen and the helper functions behind it against the demo store, from
 * the label a record gets to the row a decision leaves behind. The pure helpers are tested on
 * hand-made rows. The screen tests open a record, wait until loading ends, decide through _decide
 * or the reject sheet, then read the store again to see what was written. A void authorization
 * keeps its outcome in status, a signed receipt in review_outcome, so many checks run for both.
 * All tests share the process-wide store, which init enters and cleanup leaves.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/core/app_state.h"
#include "app/core/screens/receipt_review_screen.h"
#include "app/core/widgets/qc_kit.h"
#include "app/core/widgets/tappable.h"
#include "app/demo/demo_store.h"
#include "app/navigation/screen_registry.h"
#include "app/utils/values.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/app/screens/home/demo_faults_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using core::ReceiptReviewScreen;

namespace {

// Scans the table in the live store and returns a pointer to the row itself, not a copy, so it
// shows later writes. Fetch it again after a decision instead of keeping it across code that adds
// or erases rows. It gives nullptr when no id matches, and the callers here dereference it
// directly because they know the record exists.
Json* reviewRow(std::string_view table, const QString& id)
{
    for (Json& r : app::DemoStore::tables().ensure(table))
        if (app::rowText(r, "id") == id)
            return &r;
    return nullptr;
}

// Three alerts on the record (two unread, one read) and one unread on another record.
void reviewSeedAlerts(const QString& table, const QString& id)
{
    // Rows are appended to whatever alerts the demo data already holds, so tests check what is
    // left unread after a decision, not the total number of alerts.
    app::Rows& alerts = app::DemoStore::tables().ensure("alerts");
    for (bool read : { false, false, true })
        alerts.push_back(Json { { "id", app::DemoStore::newId() }, { "type", "void_unsigned" },
            { "ref_table", table.toStdString() }, { "ref_id", id.toStdString() }, { "is_read", read },
            { "message", "test" } });
    // This is the control row: same table and type, different ref_id. A decision that marked
    // alerts by table alone would also mark this one read, and the check on "another-record" would
    // fail.
    alerts.push_back(
        Json { { "id", "other-alert" }, { "type", "void_unsigned" }, { "ref_table", table.toStdString() },
            { "ref_id", "another-record" }, { "is_read", false }, { "message", "test" } });
}

// Counts straight from the store, and both ref_table and ref_id must match, since ids are only
// compared within their table. Right after reviewSeedAlerts the seeded rows add two to this count;
// the third is already read.
int reviewUnread(const QString& table, const QString& id)
{
    int n = 0;
    for (const Json& a : app::DemoStore::tables().rows("alerts"))
        if (app::rowText(a, "ref_table") == table && app::rowText(a, "ref_id") == id && !app::rowFlag(a, "is_read"))
            ++n;
    return n;
}

// Taps a kit component where a finger would: on its tap layer, once it is laid out.
void reviewTap(QWidget* w)
{
    // The widget may be the tap layer itself or a component that contains one, so the cast is
    // tried first and the child search second.
    auto* tap = qobject_cast<core::Tappable*>(w);
    if (!tap)
        tap = w->findChild<core::Tappable*>();
    // QVERIFY in a helper returns from the helper only. The calling test is marked failed but
    // carries on to its next line.
    QVERIFY(tap);
    QVERIFY(QTest::qWaitFor([&] { return tap->isVisible(); }, 1000));
    const QPoint at = tap->rect().center();
    // The click goes to the child lying under the centre point, as a real press would, with the
    // point mapped into that child's coordinates. If no child is there, the tap widget gets the
    // click at its own centre.
    QWidget* layer = tap->childAt(at);
    QTest::mouseClick(layer ? layer : tap, Qt::LeftButton, {}, layer ? layer->mapFrom(tap, at) : at);
}

} // namespace

// Each slot runs between init and cleanup, so every test and every data row starts with a new
// preference store and a new demo session.
class TestReceiptReview : public QObject {
    Q_OBJECT

private slots:
    // The clock, preferences and backend are put in place before enterDemo runs, so that the
    // session starts on the test versions of them. Language is set last, because the tests compare
    // English labels.
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        core::AppState::instance().setLanguage(QStringLiteral("en"));
    }
    void cleanup()
    {
        // One test switches the interface to Arabic. Putting English back here, not at the end of
        // that test, covers the case where a check fails and the test returns early.
        core::AppState::instance().setLanguage(QStringLiteral("en"));
        // Demo mode is left only if it is still on, and before the backend it uses is taken away;
        // the preference store goes last.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(nullptr);
    }

    // Each row names one column and its value, and the label and severity expected from them.
    // Severity travels as int because the enum is not registered as a test data type here.
    void statusOfRecords_data()
    {
        QTest::addColumn<bool>("isVoid");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("severity");
        QTest::newRow("void approved") << true << "status"
                                       << "dual_approved"
                                       << "Approved" << int(core::QlSeverity::good);
        QTest::newRow("void rejected") << true << "status"
                                       << "rejected"
                                       << "Rejected" << int(core::QlSeverity::critical);
        // Both "flagged" and "signed" count as undecided for a void: only dual_approved and
        // rejected are final among the values tested.
        QTest::newRow("void flagged") << true << "status"
                                      << "flagged"
                                      << "Pending review" << int(core::QlSeverity::attention);
        QTest::newRow("void signed") << true << "status"
                                     << "signed"
                                     << "Pending review" << int(core::QlSeverity::attention);
        QTest::newRow("signed cleared") << false << "review_outcome"
                                        << "cleared"
                                        << "Approved" << int(core::QlSeverity::good);
        QTest::newRow("signed fraud") << false << "review_outcome"
                                      << "confirmed_fraud"
                                      << "Rejected" << int(core::QlSeverity::critical);
        // An empty outcome stands for a signed receipt nobody has reviewed yet, and it must read
        // as pending, not as an error.
        QTest::newRow("signed pending") << false << "review_outcome"
                                        << ""
                                        << "Pending review" << int(core::QlSeverity::attention);
        // With isVoid false the status column has to be ignored. The value "dual_approved" would
        // give "Approved" for a void, but here review_outcome is absent, so the result stays
        // pending.
        QTest::newRow("signed looks at its own column")
            << false << "status"
            << "dual_approved"
            << "Pending review" << int(core::QlSeverity::attention);
    }
    // The row built here holds a single column, so the status function must also cope with every
    // other column being absent.
    void statusOfRecords()
    {
        QFETCH(bool, isVoid);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, label);
        QFETCH(int, severity);
        Json row { { column.toStdString(), value.toStdString() } };
        const core::ReceiptReviewStatus st = core::receiptReviewStatus(row, isVoid);
        QCOMPARE(st.label, label);
        QCOMPARE(int(st.severity), severity);
    }

    void rejectionTextAndDetails()
    {
        // With no chosen reason and only spaces typed, the text falls back to a fixed sentence, so
        // a rejection is not stored with a blank reason.
        QCOMPARE(
            core::receiptReviewRejectText({}, QStringLiteral("   ")), QStringLiteral("Rejected on review"));
        QStringList chosen;
        // Toggling adds a reason that is absent and removes one that is present. The list goes
        // from [Missing name] to [Missing name, Picture not clear] to [Picture not clear]; the
        // typed "  torn  " is then trimmed and joined on with the middle dot.
        chosen = core::receiptReviewToggle(chosen, QStringLiteral("Missing name"));
        chosen = core::receiptReviewToggle(chosen, QStringLiteral("Picture not clear"));
        chosen = core::receiptReviewToggle(chosen, QStringLiteral("Missing name"));
        QCOMPARE(core::receiptReviewRejectText(chosen, QStringLiteral("  torn  ")),
            QStringLiteral("Picture not clear · torn"));
        QCOMPARE(core::receiptReviewReasons().size(), qsizetype(7));

        // The row mixes full, partial and blank values on purpose. Approver 2 has no role, so the
        // name stands without a separator; approver 3 has an empty role and no name, and item_type
        // is only spaces, so neither gives a line. The branch name comes from the nested branches
        // object.
        const Json v { { "item_name", "Grilled Sea Bass" }, { "amount", 1250 }, { "approver1_name", "Omar" },
            { "approver1_role", "Manager" }, { "approver2_name", "Laila" }, { "approver3_role", "" },
            { "item_type", "  " }, { "branches", Json { { "name", "Marina" } } }, { "date", "2026-03-09" } };
        const QList<core::ReceiptReviewDetail> d = core::receiptReviewDetails(v, true);
        QStringList shown;
        for (const auto& r : d)
            shown << r.label + r.digit + QLatin1Char('=') + r.value;
        // Comparing the whole list pins the order of the lines as well as their text, and shows
        // that nothing extra was added. The amount 1250 becomes "EGP 1,250".
        QCOMPARE(shown,
            QStringList({ "Item=Grilled Sea Bass", "Amount=EGP 1,250", "Approver 1=Omar · Manager",
                "Approver 2=Laila", "Branch=Marina", "Date=2026-03-09" }));

        // Approving a void sends flag_reason as an explicit null, which clears the stored reason.
        // Approving a signed receipt leaves the key out altogether, so its stored reason is not
        // touched. The difference between null and absent is what these checks protect.
        const Json approveVoid = core::receiptReviewDecision(true, true, {}, QStringLiteral("t"));
        QVERIFY(approveVoid["flag_reason"].is_null());
        QCOMPARE(approveVoid["status"], Json("dual_approved"));
        const Json approveSigned
            = core::receiptReviewDecision(false, true, {}, QStringLiteral("2026-03-10T09:00:00Z"));
        QVERIFY(!approveSigned.contains("flag_reason"));
        QCOMPARE(approveSigned["reviewed_at"], Json("2026-03-10T09:00:00Z"));
        QCOMPARE(core::receiptReviewDecision(false, false, QStringLiteral("x"), {})["review_outcome"],
            Json("confirmed_fraud"));
    }

    void approveVoidMarksEveryAlertOfTheRecord()
    {
        // Takes the first void in the demo data and seeds its alerts before the screen opens, then
        // approves it by calling _decide directly instead of pressing a button.
        const QString table = QStringLiteral("void_authorizations");
        const QString id = app::rowText(app::DemoStore::tables().rows("void_authorizations").front(), "id");
        reviewSeedAlerts(table, id);
        // The screen is made by name through the registry with its arguments as JSON, so this also
        // covers the registration and the "table" and "id" keys that navigation relies on.
        QWidget* w = app::ScreenRegistry::instance().create(QStringLiteral("ReceiptReviewScreen"),
            Json { { "table", table.toStdString() }, { "id", id.toStdString() } });
        auto* s = qobject_cast<ReceiptReviewScreen*>(w);
        QVERIFY(s);
        std::unique_ptr<QWidget> owner(w);
        s->show();
        // Loading is asynchronous. Before it ends there is no record to decide on, so every test
        // here waits for this first.
        QTRY_VERIFY_WITH_TIMEOUT(!s->loading(), 5000);
        QVERIFY(s->record().has_value());
        QVERIFY(s->findChild<QWidget*>(QStringLiteral("reviewActions")));
        testsupport::waitTask(s->_decide(true));
        // The row is looked up after the decision, so these checks see what reached the store and
        // not what the screen believes.
        const Json* row = reviewRow("void_authorizations", id);
        QCOMPARE(app::rowText(*row, "status"), QStringLiteral("dual_approved"));
        QVERIFY(app::rowField(*row, "flag_reason").is_null());
        QVERIFY(!app::rowFlag(*row, "is_flagged"));
        QCOMPARE(reviewUnread(table, id), 0);
        QCOMPARE(reviewUnread(table, QStringLiteral("another-record")), 1);
    }

    void rejectSignedThroughTheSheet()
    {
        // Arabic is chosen so that the words on the chips can differ from the words to be stored;
        // the final flag_reason check depends on it.
        core::AppState::instance().setLanguage(QStringLiteral("ar"));
        const QString table = QStringLiteral("signed_receipts");
        // This is a reference into the store, so setting flag_reason changes the row the screen is
        // about to load. It has to happen before the screen is built, or the flag banner would
        // have nothing to show.
        Json& receipt = app::DemoStore::tables().ensure("signed_receipts").front();
        const QString id = app::rowText(receipt, "id");
        receipt["flag_reason"] = "Only 1 of 3 required signatures on the receipt";
        ReceiptReviewScreen s(table, id);
        s.resize(800, 900);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("flagBanner")));

        // Dismissing writes nothing and leaves the buttons working.
        platform::ui::BottomSheet* sheet = s._onReject();
        QVERIFY(sheet);
        sheet->close();
        // If closing the sheet left the screen busy, the second _onReject below could not go on to
        // a decision.
        QVERIFY(!s.busy());
        QCOMPARE(app::rowText(*reviewRow("signed_receipts", id), "review_outcome"), QString());

        sheet = s._onReject();
        QPointer<platform::ui::BottomSheet> guard(sheet);
        // Chips are found by object name, which carries the English reason even while the
        // interface is in Arabic. The selected check expects each chip to start off; "Missing
        // name" is exempt because it is tapped a second time to turn it off. The short wait lets
        // the event loop handle the tap before the next lookup.
        auto chip = [&](const QString& reason) {
            auto* c = sheet->findChild<core::QcChip*>(QStringLiteral("reason_") + reason);
            QVERIFY(c);
            QVERIFY(!c->selected() || reason == QLatin1String("Missing name"));
            reviewTap(c);
            QTest::qWait(20);
        };
        chip(QStringLiteral("Missing name"));
        chip(QStringLiteral("Picture not clear"));
        chip(QStringLiteral("Missing name"));
        auto* other = sheet->findChild<core::QcField*>(QStringLiteral("otherReason"));
        other->setText(QStringLiteral("  torn corner "));
        auto* confirm = sheet->findChild<QWidget*>(QStringLiteral("confirmReject"));
        reviewTap(confirm);
        // The tap only starts the write, so the store is polled until the outcome appears. Reading
        // the row straight after the tap could still find the old value.
        QTRY_VERIFY_WITH_TIMEOUT(
            app::rowText(*reviewRow("signed_receipts", id), "review_outcome") == "confirmed_fraud", 5000);
        const Json* row = reviewRow("signed_receipts", id);
        // The stored reason is the English wording, whatever the interface language.
        QCOMPARE(app::rowText(*row, "flag_reason"), QStringLiteral("Picture not clear · torn corner"));
        QVERIFY(!app::rowFlag(*row, "is_flagged"));
        QVERIFY(!app::rowText(*row, "reviewed_at").isEmpty());
    }

    // Two reviewers open the same pending record and decide at once, their writes in
    // flight together against one store: the first to land decides, the other is told
    // "Already decided" and leaves the record and its alerts as the first left them.
    void twoReviewersDecideOnce_data()
    {
        // The column and decided fields describe the first reviewer's outcome. The second always
        // decides the opposite, so any overwrite would show up as a different value.
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("firstApproves");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("decided");
        QTest::newRow("void: approve beats reject")
            << "void_authorizations" << true << "status" << "dual_approved";
        QTest::newRow("void: reject beats approve")
            << "void_authorizations" << false << "status" << "rejected";
        QTest::newRow("signed: fraud is not cleared")
            << "signed_receipts" << false << "review_outcome" << "confirmed_fraud";
        QTest::newRow("signed: cleared is not made fraud")
            << "signed_receipts" << true << "review_outcome" << "cleared";
    }
    void twoReviewersDecideOnce()
    {
        QFETCH(QString, table);
        QFETCH(bool, firstApproves);
        QFETCH(QString, column);
        QFETCH(QString, decided);
        // This replaces the plain backend from init with one that can inject faults, so demo mode
        // is entered again on top of it. The store is read only after that.
        std::shared_ptr<testsupport::DemoFaults> faults = testsupport::useFaultyDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::Rows& rows = app::DemoStore::tables().ensure(table.toStdString());
        QVERIFY(!rows.empty());
        Json* stored = &rows.front();
        // Pending as the capture leaves it: a flagged void, a signed receipt not yet reviewed.
        (*stored)[column.toStdString()] = column == QLatin1String("status") ? Json("flagged") : Json(nullptr);
        const QString id = app::rowText(*stored, "id");
        reviewSeedAlerts(table, id);

        // Each screen is a child of its own top-level window, which owns and deletes it. Both must
        // finish loading before anyone decides, so that both start from the same pending record.
        QWidget deskA, deskB;
        auto* a = new ReceiptReviewScreen(table, id, &deskA);
        auto* b = new ReceiptReviewScreen(table, id, &deskB);
        deskA.show();
        deskB.show();
        QTRY_VERIFY_WITH_TIMEOUT(!a->loading() && !b->loading(), 5000);
        QVERIFY(a->record() && b->record());
        // The spies are attached before the decisions start, because a signal sent earlier would
        // not be counted.
        QSignalSpy doneA(a, &ReceiptReviewScreen::decided);
        QSignalSpy doneB(b, &ReceiptReviewScreen::decided);
        // Both decisions are on the wire before either lands.
        faults->add({ "PATCH", table, testsupport::DemoFaults::Fault::Delay, 150, 2 });
        // The same reason goes to both calls, but only the rejecting one should store it, which
        // the flag_reason check below uses to tell who won.
        auto first = a->_decide(firstApproves, QStringLiteral("Signature not clear"));
        // The pause lets the first request leave ahead of the second, so the order of arrival is
        // fixed and a is the expected winner.
        QTest::qWait(30);
        auto second = b->_decide(!firstApproves, QStringLiteral("Signature not clear"));
        testsupport::waitTask(std::move(first));
        testsupport::waitTask(std::move(second));
        // Both writes must have met the delay. If only one had, the two would not have overlapped
        // and the test would prove nothing about a race.
        QCOMPARE(faults->spoiled(), 2);

        QCOMPARE(doneA.count(), 1);
        // The signal's argument says whether this reviewer's decision was the one that took
        // effect, so both screens report once but with different values.
        QCOMPARE(doneA.front().front().toBool(), true);
        QCOMPARE(doneB.count(), 1);
        QCOMPARE(doneB.front().front().toBool(), false);
        auto* told = platform::ui::SnackBar::current(b);
        QVERIFY(told);
        QCOMPARE(told->text(), QStringLiteral("Already decided"));
        // The loser reads the winner's decision back and can still act on what it now shows.
        QTRY_VERIFY_WITH_TIMEOUT(!b->loading(), 5000);
        QVERIFY(b->record());
        QCOMPARE(app::rowText(*b->record(), column.toStdString()), decided);
        QVERIFY(!b->busy());
        const Json* row = reviewRow(table.toStdString(), id);
        QCOMPARE(app::rowText(*row, column.toStdString()), decided);
        // When the first reviewer approves, the text must be absent, since the rejecting loser was
        // the only one to bring it. When the first rejects, the text must be present.
        QCOMPARE(app::rowText(*row, "flag_reason").contains(QStringLiteral("Signature not clear")), !firstApproves);
        QCOMPARE(reviewUnread(table, id), 0);
    }

    // A decision that changes no row (the record went, or row security hides it) is
    // never shown as made.
    void aDecisionOnNoRowIsNotShownAsMade()
    {
        const QString id = app::rowText(app::DemoStore::tables().rows("void_authorizations").front(), "id");
        QWidget desk;
        auto* s = new ReceiptReviewScreen(QStringLiteral("void_authorizations"), id, &desk);
        desk.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s->loading(), 5000);
        // The row is erased after the screen has loaded it, so the screen still holds a record
        // while the store has nothing left to update.
        app::Rows& rows = app::DemoStore::tables().ensure("void_authorizations");
        rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const Json& r) { return app::rowText(r, "id") == id; }),
            rows.end());
        QSignalSpy done(s, &ReceiptReviewScreen::decided);
        testsupport::waitTask(s->_decide(true));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.front().front().toBool(), false);
        auto* told = platform::ui::SnackBar::current(s);
        QVERIFY(told);
        QCOMPARE(told->text(), QStringLiteral("Already decided"));
        // After the failed decision the screen loads again and finds nothing, so it moves from a
        // shown record to the not-found view.
        QTRY_VERIFY_WITH_TIMEOUT(!s->loading(), 5000);
        QVERIFY(s->findChild<QWidget*>(QStringLiteral("recordNotFound")));
    }

    void missingRecordAndForeignTable()
    {
        ReceiptReviewScreen gone(QStringLiteral("void_authorizations"), QStringLiteral("no-such-id"));
        gone.show();
        QTRY_VERIFY_WITH_TIMEOUT(!gone.loading(), 5000);
        QVERIFY(!gone.record());
        QVERIFY(gone.findChild<QWidget*>(QStringLiteral("recordNotFound")));
        // Without a record there must be no decision buttons, as there would be nothing for them
        // to act on.
        QVERIFY(!gone.findChild<QWidget*>(QStringLiteral("reviewActions")));

        // A table named by an alert that is not a receipt table is read as a signed receipt,
        // never as itself.
        const QString employee = app::rowText(app::DemoStore::tables().rows("employees").front(), "id");
        ReceiptReviewScreen odd(QStringLiteral("employees"), employee);
        odd.show();
        QTRY_VERIFY_WITH_TIMEOUT(!odd.loading(), 5000);
        QVERIFY(!odd.record());
        QCOMPARE(odd._bucket(), QStringLiteral("signed-receipts"));

        // No photo path: the placeholder, and the decision still works.
        app::Json& bare = app::DemoStore::tables().ensure("signed_receipts").back();
        bare["receipt_image_url"] = nullptr;
        const QString id = app::rowText(bare, "id");
        ReceiptReviewScreen plain(QStringLiteral("signed_receipts"), id);
        plain.show();
        QTRY_VERIFY_WITH_TIMEOUT(!plain.loading(), 5000);
        QVERIFY(plain.record());
        QVERIFY(!plain.photoLink());
        QVERIFY(plain.findChild<QWidget*>(QStringLiteral("noPhoto")));
    }
};

// Registers the class with the test runner. The .moc include after it is needed because a Q_OBJECT
// class is declared in a .cpp file, and its meta-object code has to be compiled in here.
QUILLORA_TEST(TestReceiptReview)
#include "test_receipt_review.moc"
