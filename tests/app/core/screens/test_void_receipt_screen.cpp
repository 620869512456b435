/*
 * Drives a whole void receipt screen against the demo store: it loads the list, fills in the form,
 * submits, runs AI readings and opens photos. Results are checked twice, on the screen through its
 * widgets and messages, and in the store through rows, photos and alerts. Each slot runs between
 * enterDemo and leaveDemo, with a capture object for dialogs and opened links and a transport that
 * counts analysis calls and can delay chosen requests. A slot builds its own screen and, before it
 * relies on rows or branches, waits for the first load.
 */
#include "app/core/screens/void_receipt_screen.h"
#include "app/core/widgets/qc_kit.h"
#include "app/utils/date_helpers.h"
#include "app/core/widgets/number_field.h"
#include "platform/ui/text_block.h"
#include "tests/app/core/screens/receipt_screens_fixture.h"
#include "tests/support/test_registry.h"

#include <QLineEdit>
#include <QSignalSpy>

using app::Json;
using core::VoidReceiptScreen;

namespace {

// Sets all the text fields on each call, so nothing typed by an earlier call is left over; missing
// signatures become empty fields. The branch, the item type and the photo are not touched.
void voidFill(VoidReceiptScreen& s, const QString& item, const QString& reason, const QStringList& sigs,
    const QString& amount = {})
{
    s.itemField()->setText(item);
    s.reasonField()->setText(reason);
    s.amountField()->setText(amount);
    for (int i = 0; i < 3; ++i)
        s.signatoryField(i)->setText(i < sigs.size() ? sigs[i] : QString());
}

} // namespace

class TestVoidReceiptScreen : public QObject {
    Q_OBJECT
    receipttest::Captured _captured;
    // Kept so that a slot can slow down requests through slowMark and compare analyzeCalls before
    // and after a step.
    std::shared_ptr<receipttest::HoldingTransport> _transport;

private slots:
    void init()
    {
        // Emptied first, so that links and dialogs of an earlier slot are not counted in this one.
        _captured = {};
        _transport = receipttest::enterDemo(_captured);
    }
    // Qt Test runs this after a failed slot too, so demo mode does not stay on for the next one.
    void cleanup() { receipttest::leaveDemo(); }

    void listSplitsFlaggedFromRecorded()
    {
        VoidReceiptScreen screen;
        receipttest::waitLoaded(screen);
        // With a single branch, the front and back branch used in these slots would be the same.
        QVERIFY(screen.branches().size() > 1);
        // The form starts on the first branch, so a user can submit without choosing one.
        QCOMPARE(screen.formBranch(), std::optional<QString>(app::rowText(screen.branches().front(), "id")));
        QCOMPARE(screen.rows().size(), receipttest::storeRows("void_authorizations").size());
        QVERIFY(screen.findChild<QWidget*>(QStringLiteral("branchChips")));
        auto* review = screen.findChild<QWidget*>(QStringLiteral("panelNeedsReview"));
        auto* recorded = screen.findChild<QWidget*>(QStringLiteral("panelRecorded"));
        QVERIFY(review && recorded);
        const Json flagged
            = receipttest::storeRowWhere("void_authorizations", "item_name", "Grilled Sea Bass");
        // Rows are found by object name, "row_" plus the row's id. Searching inside the review
        // panel, not the whole screen, is what proves that the flagged slip was put there.
        auto* row = review->findChild<core::QcRow*>(QStringLiteral("row_") + app::rowText(flagged, "id"));
        QVERIFY(row);
        QVERIFY(row->flagShown());
        QVERIFY(row->shownLines().contains(QStringLiteral("Kitchen error")));
        // A filter with no match keeps the filters and shows the empty state.
        screen._setPreset(QStringLiteral("yesterday"));
        receipttest::waitLoaded(screen);
        screen.toggleBranch(app::rowText(screen.branches().back(), "id"));
        receipttest::waitLoaded(screen);
        screen._setPreset(QStringLiteral("today"));
        receipttest::waitLoaded(screen);
        for (const Json& r : screen.rows())
            QCOMPARE(app::rowText(r, "date"), app::cairoBusinessToday());
        // Whether today's rows exist for the toggled branch depends on the demo data, so the empty
        // state is checked only when the list is empty. The chips have to stay, or the user could
        // not widen the filter again.
        if (screen.rows().empty()) {
            QVERIFY(screen.findChild<QWidget*>(QStringLiteral("emptyState")));
            QVERIFY(screen.findChild<QWidget*>(QStringLiteral("presetChip_today")));
        }
    }

    // Missing branch data, item, reason or photo stop the submission in that order; a
    // typed amount that does not read in full is refused and kept.
    void refusalsWriteNothing()
    {
        VoidReceiptScreen screen;
        receipttest::waitLoaded(screen);
        screen.setFormMode(true);
        // The number of rows is taken before the first attempt and compared after the last, so one
        // check covers all the refusals.
        const auto before = receipttest::storeRows("void_authorizations").size();
        testsupport::waitTask(screen.runSubmit());
        QCOMPARE(receipttest::snackOf(&screen), QStringLiteral("Enter the voided item name."));
        // A reason made of blanks counts as missing.
        voidFill(screen, QStringLiteral("Sea Bass"), QStringLiteral("  "), {});
        testsupport::waitTask(screen.runSubmit());
        QCOMPARE(receipttest::snackOf(&screen), QStringLiteral("Enter the void reason."));
        voidFill(screen, QStringLiteral("Sea Bass"), QStringLiteral("Kitchen error"), {});
        testsupport::waitTask(screen.runSubmit());
        QCOMPARE(receipttest::snackOf(&screen),
            QStringLiteral("Photograph the void slip — the photo is required."));
        // The name says SVG but the bytes are a PNG, and the photo is accepted: the content
        // decides, not the name.
        screen.takePhoto(receipttest::picked(QStringLiteral("evil.svg"), "PNG"));
        QVERIFY(screen.hasPhoto());
        // All the required parts are now present, so the amount is the only thing left that can
        // stop the submission.
        voidFill(
            screen, QStringLiteral("Sea Bass"), QStringLiteral("Kitchen error"), {}, QStringLiteral("1,250"));
        testsupport::waitTask(screen.runSubmit());
        // The refused amount says why under its own field.
        auto* amount = qobject_cast<app::NumberField*>(screen.amountField()->parentWidget());
        QVERIFY(amount);
        QCOMPARE(amount->error(), QStringLiteral("Use a point for decimals and no thousands separators"));
        QVERIFY(amount->message()->isVisibleTo(&screen));
        // The typed text stays in the field and the form stays open, so the user can correct it in
        // place.
        QCOMPARE(screen.amountField()->text(), QStringLiteral("1,250"));
        QVERIFY(screen.formMode());
        QCOMPARE(receipttest::storeRows("void_authorizations").size(), before);

        // A "photo" whose bytes are no picture is not taken.
        VoidReceiptScreen other;
        // The reverse of the case above: a harmless name with SVG text inside, and the photo is
        // not taken.
        platform::pickers::PickedFile svg;
        svg.name = QStringLiteral("slip.png");
        svg.bytes = QByteArray("<svg onload=alert(1)>");
        other.takePhoto(svg);
        QVERIFY(!other.hasPhoto());
    }

    void flaggedAndSignedSubmissions()
    {
        VoidReceiptScreen screen;
        receipttest::waitLoaded(screen);
        // Read before submitting, since the stored photo's path must start with this branch.
        const QString branch = *screen.formBranch();
        screen.setFormMode(true);
        // The picked name is a full Windows path. Only its extension should survive into the
        // stored path, in upper case as written.
        screen.takePhoto(receipttest::picked(QStringLiteral("C:\\phone\\SLIP.JPG"), "JPG"));
        QCOMPARE(screen.photoContentType(), std::optional<QByteArray>("image/jpeg"));
        // The middle signature is blank, so two of three count. Sara must stay third, as Cashier,
        // and not move up into the gap.
        voidFill(screen, QStringLiteral("  Mixed Grill "), QStringLiteral("Guest left early"),
            { QStringLiteral("Hany"), QStringLiteral("   "), QStringLiteral("Sara") },
            QStringLiteral("450.5"));
        // The demo data may already hold alerts of this type, so later checks compare with this
        // number and not with zero.
        const int alerts = receipttest::alertsOfType(QStringLiteral("void_unsigned"));
        // The spy has to exist before the submission runs, or it would miss the signal.
        QSignalSpy done(&screen, &core::ReceiptSlipScreen::submitFinished);
        testsupport::waitTask(screen.runSubmit());
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QCOMPARE(receipttest::snackOf(&screen), QStringLiteral("Void receipt recorded."));
        QVERIFY(!screen.formMode());
        QVERIFY(screen.itemField()->text().isEmpty());

        // Looking the row up by the trimmed name also proves that the blanks around "Mixed Grill"
        // were removed before saving.
        const Json row
            = receipttest::storeRowWhere("void_authorizations", "item_name", QStringLiteral("Mixed Grill"));
        QVERIFY(!row.is_null());
        QCOMPARE(app::rowText(row, "status"), QStringLiteral("flagged"));
        QCOMPARE(row["signatures_count"], Json(2));
        QCOMPARE(row["is_flagged"], Json(true));
        QCOMPARE(app::rowText(row, "flag_reason"),
            QStringLiteral("Only 2 of 3 required signatures on the void slip"));
        // A blank signature is stored as null, not as blanks, so it cannot pass for a name later.
        QCOMPARE(row["approver2_name"], Json(nullptr));
        QCOMPARE(app::rowText(row, "approver1_role"), QStringLiteral("Kitchen Manager"));
        QCOMPARE(row["amount"], Json(450.5));
        QCOMPARE(app::rowText(row, "date"), app::cairoBusinessToday());
        const QString path = app::rowText(row, "receipt_image_url");
        QVERIFY(path.startsWith(branch + QLatin1Char('/') + app::cairoBusinessToday() + QLatin1Char('_')));
        QVERIFY(path.endsWith(QStringLiteral(".JPG")));
        // The row's path must lead to a real object in the bucket, stored with the type found in
        // its bytes.
        const app::DemoStorage::Object* photo
            = app::DemoStore::storage().find("void-receipts", path.toStdString());
        QVERIFY(photo);
        QCOMPARE(photo->contentType, QByteArray("image/jpeg"));
        QCOMPARE(receipttest::alertsOfType(QStringLiteral("void_unsigned")), alerts + 1);
        const Json alert = receipttest::alertFor(app::rowText(row, "id"), QStringLiteral("Unsigned void: "));
        QCOMPARE(app::rowText(alert, "message"),
            QStringLiteral(
                "Unsigned void: \"Mixed Grill\" — Only 2 of 3 required signatures on the void slip"));
        QCOMPARE(app::rowText(alert, "ref_table"), QStringLiteral("void_authorizations"));
        QCOMPARE(app::rowText(alert, "ref_id"), app::rowText(row, "id"));
        QCOMPARE(alert["is_read"], Json(false));
        // The typed reason is offered next time on this screen, the names under their titles.
        QVERIFY(screen.reasons().contains(QStringLiteral("Guest left early")));
        QVERIFY(
            screen.knownNames().value(QStringLiteral("Kitchen Manager")).contains(QStringLiteral("Hany")));
        QVERIFY(screen.knownNames().value(QStringLiteral("Cashier")).contains(QStringLiteral("Sara")));
        // Learned reasons belong to one screen object; a fresh one offers just the standard list.
        QCOMPARE(VoidReceiptScreen().reasons(), core::voidStandardReasons());

        // Three signatories on a beverage void: signed, no alert, the bar supervisor's title.
        screen.setFormMode(true);
        screen.setItemType(QStringLiteral("beverage"));
        screen.takePhoto(receipttest::picked(QStringLiteral("slip.png"), "PNG"));
        voidFill(screen, QStringLiteral("Mango Juice"), QStringLiteral("Customer refused"),
            { QStringLiteral("Karim"), QStringLiteral("Mona"), QStringLiteral("Sara") },
            QStringLiteral("abc "));
        testsupport::waitTask(screen.runSubmit());
        QVERIFY(screen.formMode()); // "abc " is refused
        // The photo is not taken again here. The submission below succeeds, so a refused amount
        // leaves the photo in the form.
        voidFill(screen, QStringLiteral("Mango Juice"), QStringLiteral("Customer refused"),
            { QStringLiteral("Karim"), QStringLiteral("Mona"), QStringLiteral("Sara") });
        testsupport::waitTask(screen.runSubmit());
        const Json signedRow
            = receipttest::storeRowWhere("void_authorizations", "item_name", QStringLiteral("Mango Juice"));
        QCOMPARE(app::rowText(signedRow, "status"), QStringLiteral("signed"));
        QCOMPARE(signedRow["is_flagged"], Json(false));
        QCOMPARE(signedRow["flag_reason"], Json(nullptr));
        // An empty amount is stored as null, which keeps "not given" apart from zero.
        QCOMPARE(signedRow["amount"], Json(nullptr));
        QCOMPARE(app::rowText(signedRow, "approver1_role"), QStringLiteral("Bar Supervisor"));
        QVERIFY(app::rowText(signedRow, "receipt_image_url").endsWith(QStringLiteral(".png")));
        // Still one more than at the start: that one came from Mixed Grill, and the fully signed
        // void added none.
        QCOMPARE(receipttest::alertsOfType(QStringLiteral("void_unsigned")), alerts + 1);
        // After a successful submission the item type falls back from beverage to food.
        QCOMPARE(screen.itemType(), QStringLiteral("food"));
    }

    // The AI reading of the seeded slip with two signatures flags it again and raises a
    // second alert; a failing reading changes nothing and says why.
    void aiReadingOfOneSlip()
    {
        VoidReceiptScreen screen;
        receipttest::waitLoaded(screen);
        const Json seeded
            = receipttest::storeRowWhere("void_authorizations", "item_name", "Grilled Sea Bass");
        // This slip was already flagged, so the check is that the count grows by one and not that
        // an alert exists.
        const int alerts = receipttest::alertsOfType(QStringLiteral("void_unsigned"));
        testsupport::waitTask(screen._analyzeExisting(seeded));
        const Json after = receipttest::storeRowWhere("void_authorizations", "item_name", "Grilled Sea Bass");
        QCOMPARE(after["ai_signature_count"], Json(2));
        QCOMPARE(after["ai_reviewed"], Json(true));
        // The AI's reason replaces the one the row had before.
        QCOMPARE(app::rowText(after, "flag_reason"),
            QStringLiteral("AI: only 2 signature(s) visible on the slip (3 required)"));
        QCOMPARE(app::rowText(after, "status"), QStringLiteral("flagged"));
        QCOMPARE(receipttest::alertsOfType(QStringLiteral("void_unsigned")), alerts + 1);
        const Json alert = receipttest::alertFor(app::rowText(seeded, "id"), QStringLiteral("AI review: void "));
        QCOMPARE(app::rowText(alert, "message"),
            QStringLiteral("AI review: void \"Grilled Sea Bass\" shows only 2 signature(s) — 3 required"));
        QCOMPARE(app::rowText(alert, "ref_table"), QStringLiteral("void_authorizations"));
        QCOMPARE(app::rowText(alert, "type"), QStringLiteral("void_unsigned"));
        QCOMPARE(_captured.dialogTitle, QStringLiteral("AI read this void"));
        QVERIFY(_captured.dialogLines.contains(
            qMakePair(QStringLiteral("Signatures visible"), QStringLiteral("2 / 3"))));
        QVERIFY(
            _captured.dialogLines.contains(qMakePair(QStringLiteral("Amount"), QStringLiteral("EGP 640"))));
        // Lets the screen rebuild its list, so that the row found next is one that shows the new
        // reading.
        receipttest::settle();
        auto* row = screen.findChild<core::QcRow*>(QStringLiteral("row_") + app::rowText(seeded, "id"));
        QVERIFY(row);
        auto* caption = row->findChild<platform::ui::TextBlock*>(QStringLiteral("aiCaption"));
        QVERIFY(caption);
        QCOMPARE(caption->text(), QStringLiteral("AI: 2 signature(s) visible"));

        // A row whose slip the reader cannot read.
        Json broken = seeded;
        broken["receipt_image_url"] = "nowhere/slip.png";
        const int dialogs = _captured.dialogs;
        testsupport::waitTask(screen._analyzeExisting(broken));
        QCOMPARE(receipttest::snackOf(&screen),
            QStringLiteral("AI analysis failed: Exception: The slip photo could not be read"));
        // A failed reading shows a message and opens no dialog, so the count stands still.
        QCOMPARE(_captured.dialogs, dialogs);
        // The mark of the row being read must be released after a failure too, or the row would
        // look busy for good.
        QCOMPARE(screen.analysingRowId(), std::nullopt);
        Json none = seeded;
        none["receipt_image_url"] = nullptr;
        // Without a photo the reading stops before any request, which the unchanged call count
        // proves.
        const int calls = _transport->analyzeCalls;
        testsupport::waitTask(screen._analyzeExisting(none));
        QCOMPARE(receipttest::snackOf(&screen), QStringLiteral("No photo to analyze on this void."));
        QCOMPARE(_transport->analyzeCalls, calls);
    }

    // The bulk reading sends each unread slip once, shows its progress, and keeps the
    // rows it is reading from a second reading meanwhile.
    void bulkReading()
    {
        VoidReceiptScreen screen;
        receipttest::waitLoaded(screen);
        // A copy taken before the run, because slips leave the candidates once they are read.
        const app::Rows list = screen.candidates();
        QVERIFY(list.size() >= 2);
        for (const Json& c : list)
            QVERIFY(!core::voidAnalyzed(c));
        const int calls = _transport->analyzeCalls;
        // Delays the analysis requests, so the run lasts long enough for its middle state to be
        // seen.
        _transport->slowMark = QStringLiteral("/functions/v1/analyze-receipt");
        QSignalSpy finished(&screen, &core::ReceiptSlipScreen::analysisFinished);
        auto run = screen._reanalyzeAll();
        // The run is awaited in a side coroutine and not with waitTask, which would return only at
        // the end. The QTRY macros below keep the event loop turning, so the run moves on while
        // the slot watches.
        auto driver = [&]() -> QCoro::Task<> { co_await std::move(run); }();
        QTRY_VERIFY_WITH_TIMEOUT(screen.bulkRunning(), 2000);
        QCOMPARE(screen.bulkTotal(), int(list.size()));
        receipttest::settle();
        auto* button = screen.findChild<core::QcSecondaryButton*>(QStringLiteral("analyzeAllButton"));
        QVERIFY(button);
        // A row of the running reading is not read again meanwhile.
        testsupport::waitTask(screen._analyzeExisting(list.back()));
        // No single row is marked as being read, so the extra request was turned away.
        QCOMPARE(screen.analysingRowId(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(screen.bulkDone() >= 1, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 8000);
        // Exactly one call for each slip. A second reading of the last row would push the count
        // one higher.
        QCOMPARE(_transport->analyzeCalls, calls + int(list.size()));
        QCOMPARE(receipttest::snackOf(&screen), QStringLiteral("Analyzed %1 / %1.").arg(list.size()));
        receipttest::waitLoaded(screen);
        QVERIFY(screen.candidates().empty());
        // All slips are read by now, so another run ends at once with a message.
        testsupport::waitTask(screen._reanalyzeAll());
        QCOMPARE(receipttest::snackOf(&screen), QStringLiteral("Nothing left to analyze."));
        _transport->slowMark.clear();
    }

    void markAllAnalyzed()
    {
        VoidReceiptScreen screen;
        receipttest::waitLoaded(screen);
        QVERIFY(!screen.candidates().empty());
        testsupport::waitTask(screen._markAllAnalyzed());
        // The message counts all the rows in the list, not just those that were still waiting.
        QCOMPARE(receipttest::snackOf(&screen),
            QStringLiteral("Marked as analyzed: %1").arg(screen.rows().size()));
        QVERIFY(screen.candidates().empty());
        for (const Json& r : receipttest::storeRows("void_authorizations")) {
            QCOMPARE(r["ai_reviewed"], Json(true));
            // Marking as analysed must not raise flags: the seeded Grilled Sea Bass is the only
            // row that may carry one.
            QVERIFY(!app::rowFlag(r, "is_flagged")
                || app::rowText(r, "item_name") == QLatin1String("Grilled Sea Bass"));
        }
    }

    // Two loads in flight: the older answer, arriving last, is dropped.
    void newestLoadWins()
    {
        VoidReceiptScreen screen;
        receipttest::waitLoaded(screen);
        const std::size_t all = screen.rows().size();
        const QString branch = app::rowText(screen.branches().back(), "id");
        // Only requests that filter by branch contain this text, so the first load below is
        // delayed and the unfiltered one is not.
        _transport->slowMark = QStringLiteral("branch_id=in.");
        screen.toggleBranch(branch); // slow
        screen.clearBranchFilter(); // fast, newer
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 3000);
        // The newer, unfiltered load has been applied, so the full list is back.
        QCOMPARE(screen.rows().size(), all);
        // This wait has to outlast the transport's delay; if it were shorter, the checks below
        // would pass before the late answer arrived.
        QTest::qWait(600); // the older answer arrives now
        // Had the late answer been applied, the list would now hold the rows of the toggled branch
        // only.
        QCOMPARE(screen.rows().size(), all);
        QVERIFY(!screen.loading());
        _transport->slowMark.clear();
    }

    void slipPhotoLinks()
    {
        VoidReceiptScreen screen;
        receipttest::waitLoaded(screen);
        // An empty path ends in a message, and no link is opened.
        testsupport::waitTask(screen._viewReceipt(QString()));
        QCOMPARE(receipttest::snackOf(&screen), QStringLiteral("No photo for this receipt"));
        QVERIFY(_captured.links.isEmpty());
        const QString path = app::rowText(screen.rows().front(), "receipt_image_url");
        testsupport::waitTask(screen._viewReceipt(path));
        // The link lands in the capture object, so it can be counted and inspected here.
        QCOMPARE(_captured.links.size(), 1);
        QVERIFY(_captured.links.front().startsWith(
            QStringLiteral("https://demo.invalid/storage/v1/object/sign/")));
        // No such object exists, so no link can be made for it. The count stays at one from the
        // step before.
        testsupport::waitTask(screen._viewReceipt(QStringLiteral("missing/slip.png")));
        QCOMPARE(receipttest::snackOf(&screen), QStringLiteral("Could not open photo"));
        QCOMPARE(_captured.links.size(), 1);
    }

    void cancelClearsTheForm()
    {
        VoidReceiptScreen screen;
        receipttest::waitLoaded(screen);
        // Remembered because cancelling resets the item type and the texts but must leave the
        // branch alone.
        const auto branch = screen.formBranch();
        screen.setFormMode(true);
        // Two changes of type in a row rebuild the form's pages twice. If each rebuild added an
        // arrow to the reason field, there would be more than one action below.
        screen.setItemType(QStringLiteral("beverage"));
        screen.setItemType(QStringLiteral("shisha"));
        receipttest::settle();
        // Rebuilt pages leave each suggestion input with its one drop-down arrow.
        QCOMPARE(screen.reasonField()->actions().size(), 1);
        voidFill(screen, QStringLiteral("Double apple"), QStringLiteral("x"), { QStringLiteral("A") });
        screen.takePhoto(receipttest::picked(QStringLiteral("a.png"), "PNG"));
        screen.cancelForm();
        QVERIFY(!screen.formMode());
        QVERIFY(!screen.hasPhoto());
        // The type goes back to food, the same default as after a successful submission.
        QCOMPARE(screen.itemType(), QStringLiteral("food"));
        QVERIFY(screen.itemField()->text().isEmpty() && screen.signatoryField(0)->text().isEmpty());
        QCOMPARE(screen.formBranch(), branch);
    }
};

// As in the rules tests, the generated .moc is included at the end because the Q_OBJECT class is
// declared in this .cpp file.
QUILLORA_TEST(TestVoidReceiptScreen)
#include "test_void_receipt_screen.moc"
