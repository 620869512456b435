/*
 * Tests the signed receipt screen from filled form to stored row: validation, signature counts,
 * flags and alerts, photo upload, and the AI reading of receipts already stored. Each test builds
 * a screen, waits for its first load, acts through the screen's own fields and methods, and then
 * compares the demo store, the snack bar text or the captured dialog. Rows are found by signer
 * name, so each submitted receipt uses its own name. Entering demo mode in init must come before
 * any screen is built.
 */
#include "app/core/screens/signed_receipt_screen.h"
#include "app/core/widgets/qc_kit.h"
#include "app/utils/date_helpers.h"
#include "app/core/widgets/number_field.h"
#include "platform/ui/text_block.h"
#include "tests/app/core/screens/receipt_screens_fixture.h"
#include "tests/support/test_registry.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>

using app::Json;
using core::SignedReceiptScreen;

namespace {

// Overwrites every text field, so an argument left out clears its field instead of keeping the old
// text. The photo and the kind are not touched and have to be set separately.
void signedFill(SignedReceiptScreen& s, const QString& signer, const QStringList& sigs,
    const QString& check = {}, const QString& discount = {}, const QString& company = {})
{
    s.signerField()->setText(signer);
    s.companyField()->setText(company);
    s.checkField()->setText(check);
    s.discountField()->setText(discount);
    // All three signature fields are written whatever the kind needs; positions past the end of
    // the list become empty. With one name given, fields two and three are cleared.
    for (int i = 0; i < 3; ++i)
        s.signatureField(i)->setText(i < sigs.size() ? sigs[i] : QString());
}

// Returns a copy of the row, so it keeps its old values after a later write; call it again to see
// changes. A null result means no receipt is stored for that signer, which the refusal tests rely
// on. The name must be the stored, trimmed one.
Json signedStored(const QString& signer)
{
    return receipttest::storeRowWhere("signed_receipts", "signer_name", signer);
}

} // namespace

// The captured dialog data is a member because the fixture fills it while a test runs and the test
// reads it afterwards.
class TestSignedReceiptScreen : public QObject {
    Q_OBJECT
    receipttest::Captured _captured;
    std::shared_ptr<receipttest::HoldingTransport> _transport;

private slots:
    void init()
    {
        // Cleared before the fixture gets hold of it, so a dialog captured by an earlier test
        // cannot satisfy a check in this one.
        _captured = {};
        _transport = receipttest::enterDemo(_captured);
    }
    void cleanup() { receipttest::leaveDemo(); }

    void statusFilterKeepsFlaggedOnly()
    {
        SignedReceiptScreen screen;
        receipttest::waitLoaded(screen);
        // With no filter the screen must show as many rows as the store holds, which gives the
        // baseline that the return to "all" is compared with below.
        QCOMPARE(screen.rows().size(), receipttest::storeRows("signed_receipts").size());
        QVERIFY(screen.findChild<QWidget*>(QStringLiteral("panelRecorded")));
        screen.setStatusFilter(QStringLiteral("flagged"));
        receipttest::waitLoaded(screen);
        // The loop below would pass on an empty list, so the filter must first be shown to return
        // something.
        QVERIFY(!screen.rows().empty());
        for (const Json& r : screen.rows())
            QCOMPARE(r["is_flagged"], Json(true));
        // Under the flagged filter the recorded panel has to go away altogether, not just stand
        // empty, while the review panel stays.
        QVERIFY(!screen.findChild<QWidget*>(QStringLiteral("panelRecorded")));
        QVERIFY(screen.findChild<QWidget*>(QStringLiteral("panelNeedsReview")));
        screen.setStatusFilter(QStringLiteral("all"));
        receipttest::waitLoaded(screen);
        QCOMPARE(screen.rows().size(), receipttest::storeRows("signed_receipts").size());
        // The row lines: the kind and company, the branch and day, the check, the signatories.
        const Json discount = signedStored(QStringLiteral("Sherif Mansour"));
        // List rows carry the record id in their object name, so the test finds the right one
        // without depending on sort order.
        auto* row = screen.findChild<core::QcRow*>(QStringLiteral("row_") + app::rowText(discount, "id"));
        QVERIFY(row);
        // shownLines is read by position, so adding or moving a line in the row changes which
        // index these checks need.
        QCOMPARE(row->shownLines().at(1), QStringLiteral("Discount · Azure Loyalty"));
        QCOMPARE(row->shownLines().at(3), QStringLiteral("Check EGP 2,350"));
        QVERIFY(row->shownLines().at(4).startsWith(QStringLiteral("Signed by ")));
    }

    // Signatures counted against the kind's need; flagged receipts raise their alert.
    void submissionsCountTheKindsSignatures()
    {
        SignedReceiptScreen screen;
        receipttest::waitLoaded(screen);
        // The branch is known only once loading has finished, and is kept here because the stored
        // photo path must start with it.
        const QString branch = *screen.formBranch();
        screen.setFormMode(true);
        // Name and photo are both missing here, and the message is about the name, so the name is
        // checked first. The next submit has a name and gets as far as the photo.
        testsupport::waitTask(screen.runSubmit());
        QCOMPARE(receipttest::snackOf(&screen), QStringLiteral("Enter the signer's name."));
        signedFill(screen, QStringLiteral("Maj. Tarek"), {});
        testsupport::waitTask(screen.runSubmit());
        QCOMPARE(receipttest::snackOf(&screen),
            QStringLiteral("Photograph the signed receipt — the photo is required."));

        // A discount with one signature: flagged, count 1 of 2.
        screen.takePhoto(receipttest::picked(QStringLiteral("RECEIPT.PNG"), "PNG"));
        // Spaces around the signer and company check trimming: the row is later found as "Maj.
        // Tarek" and the company must be "Nile Club".
        signedFill(screen, QStringLiteral(" Maj. Tarek "), { QStringLiteral("Mona") }, QStringLiteral("200"),
            QStringLiteral("50"), QStringLiteral(" Nile Club "));
        // Counted before submitting, since the demo data may already hold alerts of this type.
        // Only the difference matters.
        const int alerts = receipttest::alertsOfType(QStringLiteral("signed_unsigned"));
        testsupport::waitTask(screen.runSubmit());
        QCOMPARE(receipttest::snackOf(&screen), QStringLiteral("Signed receipt recorded."));
        const Json a = signedStored(QStringLiteral("Maj. Tarek"));
        QCOMPARE(app::rowText(a, "receipt_type"), QStringLiteral("discount"));
        // A missing signature does not block the submission. One name against a need of two gives
        // a stored receipt that is flagged, with the count in its reason.
        QCOMPARE(a["signatures_count"], Json(1));
        QCOMPARE(a["is_flagged"], Json(true));
        QCOMPARE(
            app::rowText(a, "flag_reason"), QStringLiteral("Only 1 of 2 required signatures on the receipt"));
        QVERIFY(!app::rowText(a, "flagged_at").isEmpty());
        // The time is stored without a trailing Z, so it is not marked as UTC.
        QVERIFY(!app::rowText(a, "flagged_at").contains(QLatin1Char('Z')));
        QCOMPARE(a["check_amount"], Json(200.0));
        QCOMPARE(a["discount_amount"], Json(50.0));
        // The percentage is worked out from the two amounts, not typed: 50 of 200 is 25.
        QCOMPARE(a["discount_pct"], Json(25.0));
        QCOMPARE(app::rowText(a, "signer_company"), QStringLiteral("Nile Club"));
        // A field the form left empty is stored as null and not as an empty string.
        QCOMPARE(a["approver3_name"], Json(nullptr));
        const QString path = app::rowText(a, "receipt_image_url");
        QVERIFY(path.startsWith(branch + QLatin1Char('/')));
        QVERIFY(path.endsWith(QStringLiteral(".PNG")));
        QCOMPARE(app::DemoStore::storage().find("signed-receipts", path.toStdString())->contentType,
            QByteArray("image/png"));
        QCOMPARE(receipttest::alertsOfType(QStringLiteral("signed_unsigned")), alerts + 1);
        // The alert points back to the receipt by id and table, and its message repeats the same
        // flag reason that the row holds.
        const Json alert
            = receipttest::alertFor(app::rowText(a, "id"), QStringLiteral("Signed receipt missing"));
        QCOMPARE(app::rowText(alert, "message"),
            QStringLiteral(
                "Signed receipt missing signatures: \"Maj. Tarek\" — Only 1 of 2 required signatures on "
                "the receipt"));
        QCOMPARE(app::rowText(alert, "ref_table"), QStringLiteral("signed_receipts"));

        // Corporate with three names, switched to discount: two counted and stored, the
        // third still suggested afterwards.
        screen.setFormMode(true);
        screen.setKind(QStringLiteral("corporate"));
        // The signature blocks follow the kind only after pending events have run, so the test
        // settles before looking for the third one.
        receipttest::settle();
        QVERIFY(screen.findChild<QWidget*>(QStringLiteral("signatureBlock3")));
        screen.takePhoto(receipttest::picked(QStringLiteral("r.jpg"), "JPG"));
        signedFill(screen, QStringLiteral("Dina Samir"),
            { QStringLiteral("Mona"), QStringLiteral("Hany"), QStringLiteral("Zeyad") }, QString(),
            QStringLiteral("50"));
        screen.setKind(QStringLiteral("discount"));
        receipttest::settle();
        QVERIFY(!screen.findChild<QWidget*>(QStringLiteral("signatureBlock3")));
        // Switching to discount removes the block from view but keeps its text, so the name is not
        // lost if the user switches back.
        QCOMPARE(screen.signatureField(2)->text(), QStringLiteral("Zeyad"));
        testsupport::waitTask(screen.runSubmit());
        const Json b = signedStored(QStringLiteral("Dina Samir"));
        // Three names were typed, but a discount needs two, so two are counted and the third is
        // not stored. Two of two is enough, hence no flag, no reason, no time and no further
        // alert.
        QCOMPARE(b["signatures_count"], Json(2));
        QCOMPARE(b["is_flagged"], Json(false));
        QCOMPARE(b["flag_reason"], Json(nullptr));
        QCOMPARE(b["flagged_at"], Json(nullptr));
        QCOMPARE(b["approver3_name"], Json(nullptr));
        QCOMPARE(b["check_amount"], Json(nullptr));
        // A discount of 50 was entered without a check amount. There is nothing to divide by, so
        // the percentage is null and not zero.
        QCOMPARE(b["discount_pct"], Json(nullptr));
        QCOMPARE(receipttest::alertsOfType(QStringLiteral("signed_unsigned")), alerts + 1);
        QVERIFY(screen.signatories().contains(QStringLiteral("Zeyad")));
        // Signer names are suggested per kind: the new name joins the discount list and must not
        // leak into the officer one.
        QVERIFY(
            screen.signerNames().value(QStringLiteral("discount")).contains(QStringLiteral("Dina Samir")));
        QVERIFY(
            !screen.signerNames().value(QStringLiteral("officer")).contains(QStringLiteral("Dina Samir")));

        // Hospitality with two signatures: flagged 2 of 3; a check typed with a comma is refused.
        screen.setFormMode(true);
        screen.setKind(QStringLiteral("hospitality"));
        receipttest::testClock()->advance(1500); // a later photo, a new object name
        screen.takePhoto(receipttest::picked(QStringLiteral("r.jpg"), "JPG"));
        signedFill(screen, QStringLiteral("Guest Relations"),
            { QStringLiteral("Mona"), QStringLiteral("Hany") }, QStringLiteral("1,250"));
        testsupport::waitTask(screen.runSubmit());
        // The error sits on the number field that wraps the line edit, so the test goes up to the
        // parent widget to read it.
        auto* check = qobject_cast<app::NumberField*>(screen.checkField()->parentWidget());
        QVERIFY(check);
        QCOMPARE(check->error(), QStringLiteral("Use a point for decimals and no thousands separators"));
        // The refusal comes before anything is stored, so there must be no row for this signer
        // yet.
        QVERIFY(signedStored(QStringLiteral("Guest Relations")).is_null());
        // Only the check is corrected. The second submit succeeds with the photo, names and kind
        // left from the first try, which shows that a refused form keeps them.
        screen.checkField()->setText(QStringLiteral("1250"));
        testsupport::waitTask(screen.runSubmit());
        QCOMPARE(receipttest::snackOf(&screen), QStringLiteral("Signed receipt recorded."));
        const Json c = signedStored(QStringLiteral("Guest Relations"));
        QCOMPARE(
            app::rowText(c, "flag_reason"), QStringLiteral("Only 2 of 3 required signatures on the receipt"));
        // After a successful submission the kind is back to discount, although this receipt was
        // sent as hospitality.
        QCOMPARE(screen.kind(), QStringLiteral("discount"));
    }

    // A flagging reading: the row's AI columns, the flag, a fraud alert; a clean reading
    // of a flagged receipt keeps its flag.
    void aiReadings()
    {
        SignedReceiptScreen screen;
        receipttest::waitLoaded(screen);
        // This copy is taken before the reading, so the old reason can be compared with the new
        // one afterwards.
        const Json officer = signedStored(QStringLiteral("Capt. Ahmed Reda"));
        const QString oldReason = app::rowText(officer, "flag_reason");
        const int frauds = receipttest::alertsOfType(QStringLiteral("signature_fraud"));
        testsupport::waitTask(screen._analyzeExisting(officer));
        const Json read = signedStored(QStringLiteral("Capt. Ahmed Reda"));
        QCOMPARE(app::rowText(read, "ai_fraud_risk"), QStringLiteral("high"));
        QCOMPARE(read["ai_reviewed"], Json(true));
        QCOMPARE(read["is_flagged"], Json(true));
        QCOMPARE(app::rowText(read, "flag_reason"),
            QStringLiteral("Signature does not match the signer's earlier receipts"));
        QVERIFY(!app::rowText(read, "flagged_at").isEmpty());
        QVERIFY(read["ai_extracted"].is_object());
        // Exactly one fraud alert is added by the high-risk reading; the same count is used again
        // at the end for the clean one.
        QCOMPARE(receipttest::alertsOfType(QStringLiteral("signature_fraud")), frauds + 1);
        const Json alert
            = receipttest::alertFor(app::rowText(officer, "id"), QStringLiteral("AI review: possible"));
        QCOMPARE(app::rowText(alert, "message"),
            QStringLiteral(
                "AI review: possible signature fraud on \"Capt. Ahmed Reda\" — Signature does not match "
                "the signer's earlier receipts"));
        // The result dialog is caught by the fixture instead of being read from the screen, as a
        // title and label/value pairs.
        QCOMPARE(_captured.dialogTitle, QStringLiteral("AI checked this receipt"));
        QVERIFY(
            _captured.dialogLines.contains(qMakePair(QStringLiteral("Fraud risk"), QStringLiteral("high"))));
        QVERIFY(
            _captured.dialogLines.contains(qMakePair(QStringLiteral("Check"), QStringLiteral("EGP 1,840"))));
        // Guards the reason check above: had the demo row started with that same text, the reading
        // would not have been shown to change anything.
        QVERIFY(oldReason != app::rowText(read, "flag_reason"));
        // The list has to be rebuilt with the new reading before the risk line can be found in the
        // row.
        receipttest::settle();
        auto* row = screen.findChild<core::QcRow*>(QStringLiteral("row_") + app::rowText(officer, "id"));
        QVERIFY(row);
        auto* risk = row->findChild<platform::ui::TextBlock*>(QStringLiteral("aiRisk"));
        QVERIFY(risk);
        QCOMPARE(risk->text(), QStringLiteral("AI fraud risk: high"));

        // A clean reading of a receipt flagged at insert leaves the flag, its reason and
        // time. (The demo reader rates rows flagged in the store "high", so the flag is
        // set on the copy the screen sends and written to the store after the reading.)
        Json flagged = signedStored(QStringLiteral("Rania Fouad"));
        // The copy above is taken before this loop changes the store, so the reason and time
        // written here are not in the record handed to the reading. They must survive the update
        // that follows.
        for (Json& r : app::DemoStore::tables().ensure("signed_receipts"))
            if (app::rowText(r, "id") == app::rowText(flagged, "id")) {
                r["flag_reason"] = "Only 2 of 3 required signatures on the receipt";
                r["flagged_at"] = "2026-03-09T20:00:00";
            }
        testsupport::waitTask(screen._analyzeExisting(flagged));
        const Json clean = signedStored(QStringLiteral("Rania Fouad"));
        // A medium risk is stored on the row but does not replace the flag reason or its time, and
        // the fraud alert count stays where the first reading left it.
        QCOMPARE(app::rowText(clean, "ai_fraud_risk"), QStringLiteral("medium"));
        QCOMPARE(app::rowText(clean, "flag_reason"),
            QStringLiteral("Only 2 of 3 required signatures on the receipt"));
        QCOMPARE(app::rowText(clean, "flagged_at"), QStringLiteral("2026-03-09T20:00:00"));
        QCOMPARE(receipttest::alertsOfType(QStringLiteral("signature_fraud")), frauds + 1);
    }

    // A failed upload keeps the form as it was and says so; nothing is stored.
    void failedUploadKeepsTheForm()
    {
        SignedReceiptScreen screen;
        receipttest::waitLoaded(screen);
        screen.setFormMode(true);
        screen.takePhoto(receipttest::picked(QStringLiteral("r.jpg"), "JPG"));
        // This first submission is meant to go through, so that its photo takes the object name
        // the second one will want. The clock is not moved in between.
        signedFill(screen, QStringLiteral("First Guest"), { QStringLiteral("A"), QStringLiteral("B") });
        testsupport::waitTask(screen.runSubmit());
        // The same moment gives the same object name, which is never overwritten.
        screen.setFormMode(true);
        screen.takePhoto(receipttest::picked(QStringLiteral("r.jpg"), "JPG"));
        signedFill(screen, QStringLiteral("Second Guest"), { QStringLiteral("A") }, QStringLiteral("300"));
        // The spy is created after the first submission, so its first entry belongs to the failing
        // one.
        QSignalSpy done(&screen, &core::ReceiptSlipScreen::submitFinished);
        testsupport::waitTask(screen.runSubmit());
        QCOMPARE(receipttest::snackOf(&screen),
            QStringLiteral("The photo could not be uploaded. Check the connection and try again."));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        // After the failure the form must still be open, no longer saving, and still hold the
        // photo, so the user can simply try again.
        QVERIFY(screen.formMode() && !screen.saving() && screen.hasPhoto());
        QCOMPARE(screen.signerField()->text(), QStringLiteral("Second Guest"));
        QCOMPARE(screen.checkField()->text(), QStringLiteral("300"));
        QVERIFY(signedStored(QStringLiteral("Second Guest")).is_null());
    }

    void bulkReadingCountsFailures()
    {
        SignedReceiptScreen screen;
        receipttest::waitLoaded(screen);
        // One receipt whose photo the reader cannot read.
        for (Json& r : app::DemoStore::tables().ensure("signed_receipts"))
            if (app::rowText(r, "signer_name") == QLatin1String("Rania Fouad"))
                r["receipt_image_url"] = "elsewhere/unreadable.png";
        testsupport::waitTask(screen._loadReceipts());
        const int total = int(screen.candidates().size());
        // At least two candidates are needed, so that the run includes a success next to the
        // failure and does not stop at the first error.
        QVERIFY(total >= 2);
        testsupport::waitTask(screen._reanalyzeAll());
        // The first number counts successes only. With four candidates the text would be "Analyzed
        // 3 / 4 (1 failed)."
        QCOMPARE(receipttest::snackOf(&screen),
            QStringLiteral("Analyzed %1 / %2 (1 failed).").arg(total - 1).arg(total));
        // Receipts that were read drop out of the candidates, while the failed one stays and can
        // be tried again.
        QCOMPARE(int(screen.candidates().size()), 1);
    }
};

// Adds the class to the test runner; the .moc include must follow the class, since it holds the
// meta-object code for its Q_OBJECT.
QUILLORA_TEST(TestSignedReceiptScreen)
#include "test_signed_receipt_screen.moc"
