/*
 * Checks the rules behind void and signed receipts one function at a time, without building a
 * screen. Literal inputs go into functions in core and the result is compared with the exact text,
 * date, number or JSON expected. Slots with a matching _data slot run once for each row of that
 * table. The shared state is the test clock and the language in AppState, which init sets again
 * before each run. The AI slots feed hand-made answers in and check the row update, the flag and
 * the alert text that come out.
 */
#include "app/core/app_state.h"
#include "app/core/screens/void_signed_rules.h"
#include "app/core/utils/receipt_photos.h"
#include "app/utils/values.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using app::Json;

namespace {

// Encodes a small picture in memory, so the content type check gets the bytes of a real encoder
// and not a hand-written header. The format is the name of a Qt image writer, such as "PNG" or
// "JPG".
QByteArray voidRulesImage(const char* format)
{
    QImage img(8, 8, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels; filling it makes the encoded bytes the same on each
    // run.
    img.fill(Qt::white);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

} // namespace

class TestVoidReceiptRules : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each slot and each data row, so a clock or language changed by one
    // slot does not reach the next.
    void init()
    {
        testsupport::pinDefaultClock(); // business day 10 March 2026
        core::AppState::instance().setLanguage(QStringLiteral("en"));
    }

    // The stored photo keeps a plain extension as written; anything else becomes "jpg".
    void photoExtensions_data()
    {
        // The column names and types must match the QFETCH lines in photoExtensions, which look
        // the values up by name.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::newRow("upper-case JPG kept") << "SLIP.JPG"
                                             << "JPG";
        QTest::newRow("png") << "slip.png"
                             << "png";
        QTest::newRow("jpeg") << "IMG_2041.jpeg"
                              << "jpeg";
        QTest::newRow("last dot wins") << "a.tar.gz"
                                       << "gz";
        // Without a dot the whole name is tried as the extension. "photo" has five letters and is
        // kept, while "jpegxl" below has six and is not, so five is the longest that passes.
        QTest::newRow("no dot, short base") << "photo"
                                            << "photo";
        QTest::newRow("no dot, long base") << "photograph"
                                           << "jpg";
        // The dot belongs to the folder. Only "slip", the text after the last slash, counts, so no
        // slash can get into the stored name.
        QTest::newRow("dot in a folder") << "../slips.v2/slip"
                                         << "slip";
        QTest::newRow("windows path") << "C:\\Users\\x\\scan.PNG"
                                      << "PNG";
        // What remains after the last slash is "passwd", which has six letters and so falls back
        // to "jpg".
        QTest::newRow("climbing path") << "../../etc/passwd"
                                       << "jpg";
        QTest::newRow("empty after dot") << "slip."
                                         << "jpg";
        QTest::newRow("six letters") << "slip.jpegxl"
                                     << "jpg";
        // "$(rm)" is five characters long and would pass on length alone; it is the characters
        // that rule it out.
        QTest::newRow("shell text") << "slip.$(rm)"
                                    << "jpg";
        QTest::newRow("blank inside") << "slip.p g"
                                      << "jpg";
        QTest::newRow("slash after dot") << "slip.png/evil"
                                         << "evil";
        // These two characters are digits in Unicode, so a test such as QChar::isDigit would let
        // them through. The rule takes plain ASCII only.
        QTest::newRow("arabic digits") << "slip.١٢"
                                       << "jpg";
        QTest::newRow("query text") << "slip.php?x=1"
                                    << "jpg";
        // In many regular expression dialects "$" also matches just before a final line feed, so a
        // pattern that ends in "$" would accept this name. The match has to cover the text to its
        // very end.
        QTest::newRow("line feed after the extension") << "slip.png\n"
                                                       << "jpg";
        // The same trap on the path without a dot, where the whole name "w" plus line feed is the
        // candidate.
        QTest::newRow("line feed without a dot") << "w\n"
                                                 << "jpg";
    }
    void photoExtensions()
    {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QCOMPARE(core::receiptPhotoExtension(name), ext);
    }

    // The path is built as branch/day_milliseconds.extension. The branch id becomes a single
    // folder name, so it must not bring slashes or dots of its own.
    void photoPathStaysInItsBranchFolder()
    {
        // The fourth argument is the picked file's name and gives the extension; "void.jpg" is the
        // fallback name and is not used here. The hyphen in "b-1" is allowed and stays.
        QCOMPARE(core::receiptPhotoPath(QStringLiteral("b-1"), QStringLiteral("2026-03-10"), 1773133200000,
                     QStringLiteral("SLIP.JPG"), QStringLiteral("void.jpg")),
            std::optional<QString>(QStringLiteral("b-1/2026-03-10_1773133200000.JPG")));
        // Each dot and slash of "../b/1" turns into an underscore, which gives "___b_1". The
        // picked name is empty, so the extension comes from "receipt.jpg".
        QCOMPARE(core::receiptPhotoPath(QStringLiteral("../b/1"), QStringLiteral("2026-03-10"), 5, QString(),
                     QStringLiteral("receipt.jpg")),
            std::optional<QString>(QStringLiteral("___b_1/2026-03-10_5.jpg")));
        // No branch: the object would be "/<day>_<ms>.jpg" at the bucket's root.
        for (const QString& none : { QString(), QStringLiteral("   ") })
            QCOMPARE(core::receiptPhotoPath(none, QStringLiteral("2026-03-10"), 5, QString(),
                         QStringLiteral("receipt.jpg")),
                std::nullopt);
    }

    // The type is read from the data and not from a file name. PNG and JPEG are recognised; the
    // SVG text and the GIF header below yield no type.
    void contentTypeComesFromTheBytes()
    {
        QCOMPARE(
            core::receiptPhotoContentType(voidRulesImage("PNG")), std::optional<QByteArray>("image/png"));
        QCOMPARE(
            core::receiptPhotoContentType(voidRulesImage("JPG")), std::optional<QByteArray>("image/jpeg"));
        QCOMPARE(core::receiptPhotoContentType(QByteArray("<svg onload=alert(1)>")), std::nullopt);
        // The length of 10 has to be given because the header contains zero bytes; without it
        // QByteArray would stop at the first one.
        QCOMPARE(core::receiptPhotoContentType(QByteArray("GIF89a\x01\x00\x01\x00", 10)), std::nullopt);
    }

    void onlySecureLinksOpen_data()
    {
        // A link passes when its scheme is https and it names a host; each refused row breaks one
        // of these conditions.
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("ok");
        QTest::newRow("https") << "https://x.example/storage/v1/object/sign/a.png?token=t" << true;
        QTest::newRow("http") << "http://x.example/a.png" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("relative") << "/storage/v1/object/sign/a.png" << false;
        // The scheme is right, but the three slashes leave the host empty, so checking the scheme
        // alone would not be enough.
        QTest::newRow("no host") << "https:///a.png" << false;
    }
    void onlySecureLinksOpen()
    {
        QFETCH(QString, link);
        QFETCH(bool, ok);
        QCOMPARE(core::isSecurePhotoLink(link), ok);
    }

    // Presets are worked out from the pinned business day, 10 March 2026. Both ends of a range
    // belong to it, so a single day has the same date twice.
    void dayRanges()
    {
        using R = core::ReceiptDayRange;
        QCOMPARE(core::receiptDayRange(QStringLiteral("today"), {}),
            std::optional<R>(R { "2026-03-10", "2026-03-10" }));
        QCOMPARE(core::receiptDayRange(QStringLiteral("yesterday"), {}),
            std::optional<R>(R { "2026-03-09", "2026-03-09" }));
        // A week is the last seven days with today included: 4 to 10 March. It does not start on a
        // fixed weekday.
        QCOMPARE(core::receiptDayRange(QStringLiteral("week"), {}),
            std::optional<R>(R { "2026-03-04", "2026-03-10" }));
        // The month runs from its first day up to today, not to the month's end.
        QCOMPARE(core::receiptDayRange(QStringLiteral("month"), {}),
            std::optional<R>(R { "2026-03-01", "2026-03-10" }));
        // No range means no limit on the day. "custom" gives the same result as long as no dates
        // have been picked.
        QCOMPARE(core::receiptDayRange(QStringLiteral("all"), {}), std::nullopt);
        QCOMPARE(core::receiptDayRange(QStringLiteral("custom"), {}), std::nullopt);
        const core::ReceiptCustomRange range = std::pair(QDate(2026, 2, 28), QDate(2026, 3, 5));
        QCOMPARE(core::receiptDayRange(QStringLiteral("custom"), range),
            std::optional<R>(R { "2026-02-28", "2026-03-05" }));
        // Early on the 11th in Cairo (before 03:00 UTC) the business day is still the 10th.
        testsupport::pinClock(QStringLiteral("2026-03-11T02:30:00Z"));
        QCOMPARE(core::receiptDayRange(QStringLiteral("today"), {})->from, QStringLiteral("2026-03-10"));
    }

    // Labels show day/month without leading zeros or the year. A range that starts and ends on the
    // same day shrinks to one date.
    void customChipLabels()
    {
        QCOMPARE(core::receiptCustomLabel(
                     QStringLiteral("custom"), std::pair(QDate(2026, 3, 5), QDate(2026, 3, 5))),
            QStringLiteral("5/3"));
        QCOMPARE(core::receiptCustomLabel(
                     QStringLiteral("custom"), std::pair(QDate(2026, 2, 28), QDate(2026, 3, 5))),
            QStringLiteral("28/2–5/3"));
        // The picked dates show only while the custom preset is active; under "week" the chip goes
        // back to its plain word although a range is still passed in.
        QCOMPARE(core::receiptCustomLabel(
                     QStringLiteral("week"), std::pair(QDate(2026, 2, 28), QDate(2026, 3, 5))),
            QStringLiteral("Custom"));
        core::AppState::instance().setLanguage(QStringLiteral("ar"));
        QCOMPARE(core::receiptCustomLabel(QStringLiteral("all"), {}), QStringLiteral("مخصص"));
        // The language is shared by the whole process, so it is put back here as well; after a
        // failed comparison above, the next init does it.
        core::AppState::instance().setLanguage(QStringLiteral("en"));
    }

    void flagTextsAndBadges()
    {
        QCOMPARE(core::voidFlagReason(2), QStringLiteral("Only 2 of 3 required signatures on the void slip"));
        QCOMPARE(core::voidAlertMessage(QStringLiteral("Sea Bass"), core::voidFlagReason(0)),
            QStringLiteral("Unsigned void: \"Sea Bass\" — Only 0 of 3 required signatures on the void slip"));
        // The first number is the signatures found and the second those required, which varies by
        // kind of receipt. For voids the second number is fixed at three.
        QCOMPARE(
            core::signedFlagReason(1, 2), QStringLiteral("Only 1 of 2 required signatures on the receipt"));
        QCOMPARE(core::signedAlertMessage(QStringLiteral("Capt. Reda"), core::signedFlagReason(2, 3)),
            QStringLiteral(
                "Signed receipt missing signatures: \"Capt. Reda\" — Only 2 of 3 required signatures on "
                "the receipt"));

        // The blanks around "B" are deliberate: the name still counts as a signature, and the
        // signed-by line below shows it trimmed.
        const Json three { { "approver1_name", "A" }, { "approver2_name", " B " },
            { "approver3_name", "C" } };
        // The flag wins over the count: all three names are present, yet the badge reads
        // "Unsigned".
        Json flaggedThree = three;
        flaggedThree["is_flagged"] = true;
        QCOMPARE(core::voidBadgeText(flaggedThree), QStringLiteral("Unsigned"));
        QCOMPARE(core::voidBadgeText(three), QStringLiteral("3/3 signed"));
        // A null flag counts as not flagged, and a name made of blanks is no signature, so only
        // "A" is left: 1 of 3.
        const Json nullFlag { { "is_flagged", nullptr }, { "approver1_name", "A" },
            { "approver2_name", "  " } };
        QCOMPARE(core::voidBadgeText(nullFlag), QStringLiteral("1/3 signed"));
        QCOMPARE(core::receiptSignedByLine(three), QStringLiteral("Signed by A, B, C"));
        QCOMPARE(core::receiptSignedByLine(nullFlag), QStringLiteral("Signed by A"));
        QCOMPARE(core::receiptSignedByLine(Json::object()), QString());

        // A discount needs two signatures. Three names still show as "2/2", so the shown count
        // does not go past the required number.
        Json discount = three;
        discount["receipt_type"] = "discount";
        QCOMPARE(core::signedBadgeText(discount), QStringLiteral("2/2 signed"));
        Json hospitality = three;
        hospitality["receipt_type"] = "hospitality";
        QCOMPARE(core::signedBadgeText(hospitality), QStringLiteral("3/3 signed"));
        hospitality["is_flagged"] = true;
        QCOMPARE(core::signedBadgeText(hospitality), QStringLiteral("Unsigned"));
        // Only the first letter is raised; the underscore stays as it is.
        QCOMPARE(core::signedKindLabel(QStringLiteral("staff_meal")), QStringLiteral("Staff_meal"));
        QCOMPARE(core::signedRequiredSigs(QStringLiteral("discount")), 2);
        QCOMPARE(core::signedRequiredSigs(QStringLiteral("staff_meal")), 3);
        QCOMPARE(core::voidApprover1Title(QStringLiteral("beverage")), QStringLiteral("Bar Supervisor"));
        QCOMPARE(core::voidApprover1Title(QStringLiteral("other")), QStringLiteral("Approver"));
    }

    void bulkTexts()
    {
        // The arguments are whether a run is going, slips done, slips in the run, and slips still
        // waiting. The last one appears only in the idle label, and there only when it is above
        // zero.
        QCOMPARE(core::receiptBulkLabel(true, 0, 3, 3), QStringLiteral("Analyzing 0/3…"));
        QCOMPARE(core::receiptBulkLabel(true, 2, 3, 3), QStringLiteral("Analyzing 2/3…"));
        QCOMPARE(core::receiptBulkLabel(false, 0, 0, 4), QStringLiteral("Analyze all (4)"));
        QCOMPARE(core::receiptBulkLabel(false, 0, 0, 0), QStringLiteral("Analyze all"));
        // The arguments are the total and the failures, and the successes are worked out: 3 - 1 =
        // 2. With no failures the bracket is left out.
        QCOMPARE(core::receiptBulkMessage(3, 1), QStringLiteral("Analyzed 2 / 3 (1 failed)."));
        QCOMPARE(core::receiptBulkMessage(2, 0), QStringLiteral("Analyzed 2 / 2."));
    }

    // A typed amount that does not read in full is refused, never stored as 0 or a part.
    void typedAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<double>("value"); // -1: none
        // A blank amount is not an error. It gives no value, and that differs from both a refusal
        // and a zero.
        QTest::newRow("blank") << "  " << false << -1.0;
        QTest::newRow("plain") << "1250" << false << 1250.0;
        QTest::newRow("decimals") << " 1250.50 " << false << 1250.5;
        // The comma is refused because it is ambiguous: it may separate thousands, as here, or
        // decimals, as in the next row.
        QTest::newRow("thousands comma") << "1,250" << true << -1.0;
        QTest::newRow("decimal comma") << "12,5" << true << -1.0;
        QTest::newRow("letters") << "abc" << true << -1.0;
        QTest::newRow("negative") << "-3" << true << -1.0;
        QTest::newRow("exponent") << "1e3" << true << -1.0;
    }
    void typedAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QFETCH(double, value);
        const core::ReceiptTypedAmount a = core::receiptTypedAmount(typed);
        QCOMPARE(a.refused, refused);
        // The table cannot hold an empty optional, so -1 stands for it. This works because no row
        // expects a negative amount.
        QCOMPARE(a.value, value < 0 ? std::nullopt : std::optional<double>(value));
    }

    // The percentage is the discount over the check: 50 / 200 * 100 = 25. Without a check there is
    // nothing to divide by, so the percentage is missing while the discount is kept.
    void signedAmountsAndPercentage()
    {
        const core::SignedAmounts a = core::signedAmounts(200.0, 50.0);
        QCOMPARE(a.check, std::optional<double>(200));
        QCOMPARE(a.discount, std::optional<double>(50));
        QCOMPARE(a.pct, std::optional<double>(25));
        const core::SignedAmounts b = core::signedAmounts(std::nullopt, 50.0);
        QCOMPARE(b.check, std::nullopt);
        QCOMPARE(b.discount, std::optional<double>(50));
        QCOMPARE(b.pct, std::nullopt);
        // The percentage is not capped: 250 on a check of 100 gives 250.
        QCOMPARE(core::signedAmounts(100.0, 250.0).pct, std::optional<double>(250));
        // A check of zero is treated as no check, which also keeps it from becoming a divisor.
        QCOMPARE(core::signedAmounts(0.0, 0.0).check, std::nullopt);
    }

    void voidReadings()
    {
        const Json row { { "id", "v1" }, { "item_name", "Sea Bass" } };
        // The fraction is cut off, not rounded. Rounding 2.7 would give 3, the required number,
        // and the slip would not be flagged.
        core::VoidAiOutcome two
            = core::voidAiOutcome(Json { { "extracted", { { "signature_count", 2.7 } } } }, row);
        QCOMPARE(two.count, std::optional<int>(2));
        QVERIFY(two.flagged);
        QCOMPARE(two.update["ai_signature_count"], Json(2));
        QCOMPARE(two.update["ai_reviewed"], Json(true));
        QCOMPARE(two.update["is_flagged"], Json(true));
        QCOMPARE(app::rowText(two.update, "flag_reason"),
            QStringLiteral("AI: only 2 signature(s) visible on the slip (3 required)"));
        QCOMPARE(two.alertMessage,
            QStringLiteral("AI review: void \"Sea Bass\" shows only 2 signature(s) — 3 required"));

        const core::VoidAiOutcome three
            = core::voidAiOutcome(Json { { "extracted", { { "signature_count", 3 } } } }, row);
        QVERIFY(!three.flagged);
        // The flag columns are absent from the update and not set to false, so a good reading does
        // not clear a flag already on the row.
        QVERIFY(!three.update.contains("is_flagged") && !three.update.contains("flag_reason"));

        // An answer without extracted data gives a null count and an empty object. An unknown
        // count does not flag the slip, unlike a count that is too low.
        const core::VoidAiOutcome none = core::voidAiOutcome(Json { { "extracted", nullptr } }, row);
        QCOMPARE(none.count, std::nullopt);
        QCOMPARE(none.update["ai_signature_count"], Json(nullptr));
        QCOMPARE(none.update["ai_extracted"], Json::object());
        QVERIFY(!none.flagged);

        // A count no whole number holds is no count: nothing is flagged on it.
        for (const Json& huge : { Json(1e300), Json("-1e30"), Json(-9.3e18) }) {
            // -9.3e18 lies just below the smallest 64-bit integer, about -9.22e18. Converting a
            // double outside the target's range is undefined in C++, so the range has to be tested
            // before the conversion.
            const core::VoidAiOutcome past = core::voidAiOutcome(Json { { "extracted", { { "signature_count", huge } } } }, row);
            QCOMPARE(past.count, std::nullopt);
            QVERIFY(!past.flagged);
            QCOMPARE(past.update["ai_signature_count"], Json(nullptr));
        }

        // QFAIL is reached only if the call returns normally. The text starts with "Exception: ",
        // and the screen's failure message repeats it as it is.
        try {
            core::voidAiOutcome(Json { { "error", "blurred photo" } }, row);
            QFAIL("an answer with an error must fail");
        } catch (const std::exception& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Exception: blurred photo"));
        }
    }

    void signedReadings()
    {
        const Json row { { "id", "s1" }, { "signer_name", "Rania" } };
        const Json flagged { { "extracted", { { "signature_desc", "initials" } } }, { "fraud_risk", "high" },
            { "fraud_notes", "<b>differs</b>" }, { "is_flagged", true }, { "flag_reason", "Mismatch" } };
        // The time is passed in and not read from a clock, and it comes back unchanged as
        // flagged_at.
        const core::SignedAiOutcome f
            = core::signedAiOutcome(flagged, row, QStringLiteral("2026-03-10T11:00:00.000"));
        QVERIFY(f.flagged);
        QCOMPARE(app::rowText(f.update, "ai_signature_desc"), QStringLiteral("initials"));
        // The notes go into the update exactly as they arrived, markup included; nothing is
        // escaped at this step.
        QCOMPARE(app::rowText(f.update, "ai_fraud_notes"), QStringLiteral("<b>differs</b>"));
        QCOMPARE(app::rowText(f.update, "flag_reason"), QStringLiteral("Mismatch"));
        QCOMPARE(app::rowText(f.update, "flagged_at"), QStringLiteral("2026-03-10T11:00:00.000"));
        QCOMPARE(
            f.alertMessage, QStringLiteral("AI review: possible signature fraud on \"Rania\" — Mismatch"));

        // A reading that does not flag (is_flagged missing, false or a text) leaves the flag columns alone.
        for (const Json& v : { Json(false), Json("true"), Json(nullptr) }) {
            // Only a real JSON true flags the receipt, so the text "true" does not. The review
            // columns are still written, with a null risk because the answer gave none.
            const core::SignedAiOutcome n = core::signedAiOutcome(Json { { "is_flagged", v } }, row, {});
            QVERIFY(!n.flagged);
            QVERIFY(!n.update.contains("is_flagged") && !n.update.contains("flagged_at"));
            QCOMPARE(n.update["ai_fraud_risk"], Json(nullptr));
            QCOMPARE(n.update["ai_reviewed"], Json(true));
        }
        QCOMPARE(core::signedFraudRiskText(Json::object()), QStringLiteral("—"));
        QCOMPARE(core::signedFraudRiskText(Json { { "fraud_risk", "medium" } }), QStringLiteral("medium"));
        QCOMPARE(core::signedRiskSeverity(QStringLiteral("high")), core::QlSeverity::critical);
        QCOMPARE(core::signedRiskSeverity(QStringLiteral("medium")), core::QlSeverity::attention);
        QCOMPARE(core::signedRiskSeverity(QStringLiteral("low")), core::QlSeverity::good);
        QCOMPARE(core::signedRiskSeverity(QStringLiteral("unknown")), core::QlSeverity::good);
        QCOMPARE(core::receiptAiAmount(Json(1250)), QStringLiteral("EGP 1,250"));
        // An amount sent as numeric text is formatted like a number; text that is no number shows
        // a dash.
        QCOMPARE(core::receiptAiAmount(Json("1250")), QStringLiteral("EGP 1,250"));
        QCOMPARE(core::receiptAiAmount(Json("n/a")), QStringLiteral("—"));
    }

    // A row counts as analysed if it was marked as reviewed or if it holds an AI result.
    void analysedRows()
    {
        QVERIFY(core::voidAnalyzed(Json { { "ai_reviewed", true } }));
        // Zero signatures is still a result. The test is whether a count is present, not whether
        // it is above zero.
        QVERIFY(core::voidAnalyzed(Json { { "ai_signature_count", 0 } }));
        QVERIFY(!core::voidAnalyzed(Json { { "ai_reviewed", "true" } }));
        QVERIFY(core::signedAnalyzed(Json { { "ai_fraud_risk", "low" } }));
        QVERIFY(!core::signedAnalyzed(Json { { "ai_reviewed", false } }));
    }

    void suggestions()
    {
        // Names are grouped by the title they signed under. The first signatory's title comes from
        // the row, or is "Approver" when that is null; the second signs as Branch Manager and the
        // third as Cashier.
        const app::Rows voids { Json { { "approver1_name", " Omar " }, { "approver1_role", "Bar Supervisor" },
                                    { "approver2_name", "Mona" }, { "approver3_name", nullptr } },
            Json { { "approver1_name", "Adel" }, { "approver1_role", nullptr }, { "approver2_name", "Mona" },
                { "approver3_name", "  " } } };
        const QMap<QString, QStringList> known = core::voidKnownNames(voids);
        QCOMPARE(known.value(QStringLiteral("Bar Supervisor")), QStringList { QStringLiteral("Omar") });
        QCOMPARE(known.value(QStringLiteral("Approver")), QStringList { QStringLiteral("Adel") });
        // Mona is in both rows but is offered once.
        QCOMPARE(known.value(QStringLiteral("Branch Manager")), QStringList { QStringLiteral("Mona") });
        // The third names are null and blank, so the title gets no entry at all, not even an empty
        // list.
        QVERIFY(!known.contains(QStringLiteral("Cashier")));

        const app::Rows receipts { Json { { "receipt_type", "officer" }, { "signer_name", "bob" },
                                       { "approver1_name", "zed" } },
            Json { { "receipt_type", "officer" }, { "signer_name", "Bob" }, { "approver2_name", "Amr" } },
            Json { { "receipt_type", nullptr }, { "signer_name", "alice" }, { "signer_company", "Club" } } };
        const core::SignedSuggestions s = core::signedSuggestions(receipts);
        // Names that differ only in case are both kept. The list is sorted: "bob" comes first in
        // the rows but second here.
        QCOMPARE(s.signers.value(QStringLiteral("officer")),
            (QStringList { QStringLiteral("Bob"), QStringLiteral("bob") }));
        // A receipt without a type is filed under "other".
        QCOMPARE(s.signers.value(QStringLiteral("other")), QStringList { QStringLiteral("alice") });
        QCOMPARE(s.companies.value(QStringLiteral("other")), QStringList { QStringLiteral("Club") });
        // Signatories are pooled over all receipt types and approver columns, then sorted, while
        // signers and companies are kept per type.
        QCOMPARE(s.signatories, (QStringList { QStringLiteral("Amr"), QStringLiteral("zed") }));
        // The new name goes in at its sorted place and not at the end; a blank name leaves the
        // list unchanged.
        QCOMPARE(core::signedWithName({ QStringLiteral("b") }, QStringLiteral("A")),
            (QStringList { QStringLiteral("A"), QStringLiteral("b") }));
        QCOMPARE(core::signedWithName({ QStringLiteral("b") }, QStringLiteral("  ")),
            QStringList { QStringLiteral("b") });
    }
};

// The .moc include below is needed because a class with Q_OBJECT is declared in a .cpp file.
QUILLORA_TEST(TestVoidReceiptRules)
#include "test_void_receipt_rules.moc"
