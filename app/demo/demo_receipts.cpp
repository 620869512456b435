// The demo's void slips and signed receipts: a photo for each seeded row and the AI
// reading the backend gives of a slip, read from the row the photo belongs to.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_storage.h"
#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "platform/core/utf8.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace app {

namespace {

// Draws slip photos with Qt, stores them as PNG files and answers reading requests about them.
// receiptsDemoSeed first gives each row lacking one a photo path; receiptsDemoStorage then draws
// the row's slip and stores it under that path; receiptsDemoAnalyze later uses the path to get
// back to the row. No pixels are examined: the answer is built from the row's fields. For void
// slips, receiptsDemoNames supplies both the strokes drawn and the signature count reported, so
// picture and reading agree while the row is unchanged.
QByteArray receiptsDemoSlip(const QString& heading, const QStringList& lines, int signatures)
{
    QImage img(420, 560, QImage::Format_RGB32);
    img.fill(QColor(0xFB, 0xF8, 0xF2));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x1E, 0x1B, 0x14));
    QFont f = p.font();
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 24, 420, 40), Qt::AlignCenter, heading);
    f.setPixelSize(17);
    f.setBold(false);
    p.setFont(f);
    // Text rows are 34 pixels apart, so up to nine fit above the signature area, which starts at
    // 400; the ninth ends at 390.
    int y = 90;
    for (const QString& l : lines) {
        p.drawText(QRect(32, y, 356, 28), Qt::AlignLeft | Qt::AlignVCenter, l);
        y += 34;
    }
    p.setPen(QPen(QColor(0x1D, 0x3F, 0x9E), 2.2));
    // All three rules are drawn, but only the first `signatures` of them get a stroke. Signing
    // fills from the top, so a row naming just approvers 2 and 3 shows strokes on lines one and
    // two.
    for (int i = 0; i < 3; ++i) {
        const int sy = 400 + i * 48;
        p.drawLine(40, sy + 24, 380, sy + 24);
        if (i < signatures) {
            QPainterPath path(QPointF(60, sy + 18));
            path.cubicTo(90, sy - 10, 120, sy + 30, 150, sy + 8);
            path.cubicTo(180, sy - 6, 200, sy + 26, 240, sy + 12);
            p.drawPath(path);
        }
    }
    // Painting is finished before the image is encoded below.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// The running number keeps paths apart when branch and date are the same: n = 0 ends in
// _1700000010000.png, n = 1 in _1700000010001.png.
std::string receiptsDemoPath(const Json& row, int n)
{
    return rowText(row, "branch_id").toStdString() + "/" + rowText(row, "date").toStdString() + "_17000000"
        + std::to_string(10000 + n) + ".png";
}

// Counts from 0 to 3; a name made only of spaces counts as missing.
int receiptsDemoNames(const Json& row)
{
    int n = 0;
    for (const char* c : { "approver1_name", "approver2_name", "approver3_name" })
        n += !rowText(row, c).trimmed().isEmpty();
    return n;
}

// The row whose photo is at `path`, when the photo is in its bucket.
const Json* receiptsDemoRowOf(const char* table, const char* bucket, const QString& path)
{
    // A matching row is not enough: without a stored photo the caller gets nullptr and reports the
    // slip as unreadable.
    if (!DemoStore::storage().find(bucket, path.toStdString()))
        return nullptr;
    for (const Json& r : DemoStore::tables().rows(table))
        if (!path.isEmpty() && rowText(r, "receipt_image_url") == path)
            return &r;
    return nullptr;
}

// What the slip reader makes of a photo: the signatures it can see and what the slip
// says; for signed receipts a description of the signature and a fraud rating.
Json receiptsDemoAnalyze(const Json& body)
{
    const QString type = rowText(body, "type");
    const QString path = rowText(body, "image_storage_path");
    // The type is compared exactly, including case; anything but "void" or "signed" falls through
    // to the error at the end.
    if (type == QLatin1String("void")) {
        const Json* row = receiptsDemoRowOf("void_authorizations", "void-receipts", path);
        if (!row)
            return Json { { "error", "The slip photo could not be read" } };
        const int seen = receiptsDemoNames(*row);
        return Json { { "extracted",
            { { "signature_count", seen }, { "item_name", rowField(*row, "item_name") },
                { "amount", rowField(*row, "amount") }, { "reason", rowField(*row, "reason") },
                { "notes",
                    seen < 3 ? "The cashier's line is blank."
                             : "All three signature lines are signed." } } } };
    }
    if (type == QLatin1String("signed")) {
        const Json* row = receiptsDemoRowOf("signed_receipts", "signed-receipts", path);
        if (!row)
            return Json { { "error", "The receipt photo could not be read" } };
        // The row's stored flag decides the description, risk, notes and flag together, so the
        // parts of the answer cannot contradict each other.
        const bool suspicious = rowFlag(*row, "is_flagged");
        const QString kind = rowText(*row, "receipt_type");
        // The flag is tested first, so a flagged hospitality receipt is "high", not "medium";
        // unflagged ones of other types are "low".
        const char* risk = suspicious ? "high" : kind == QLatin1String("hospitality") ? "medium" : "low";
        Json answer { { "extracted",
                          { { "signature_desc",
                                suspicious ? "Short initials, unlike the full signature on file"
                                           : "Full cursive signature in blue ink" },
                              { "check_amount", rowField(*row, "check_amount") },
                              { "discount_amount", rowField(*row, "discount_amount") } } },
            { "fraud_risk", risk },
            { "fraud_notes",
                suspicious ? "The signature does not match the signer's earlier receipts."
                           : "The signature matches the name printed on the receipt." },
            { "is_flagged", suspicious } };
        // The key is absent, not null, when the receipt is not flagged.
        if (suspicious)
            answer["flag_reason"] = "Signature does not match the signer's earlier receipts";
        return answer;
    }
    return Json { { "error", "Unknown receipt type" } };
}

// One counter runs across both tables and advances only when a path is assigned. Rows that already
// have a path keep it.
void receiptsDemoSeed(DemoTables& t)
{
    int n = 0;
    for (Json& r : t.ensure("void_authorizations"))
        if (rowText(r, "receipt_image_url").isEmpty())
            r["receipt_image_url"] = receiptsDemoPath(r, n++);
    for (Json& r : t.ensure("signed_receipts"))
        if (rowText(r, "receipt_image_url").isEmpty())
            r["receipt_image_url"] = receiptsDemoPath(r, n++);
}

// Each photo is stored under exactly the text in receipt_image_url, since receiptsDemoRowOf uses
// that one string for both the bucket lookup and the row match. The bucket names must match those
// in receiptsDemoAnalyze too.
void receiptsDemoStorage(DemoTables& t, DemoStorage& storage)
{
    for (const Json& r : t.rows("void_authorizations"))
        storage.put("void-receipts", rowText(r, "receipt_image_url").toStdString(),
            receiptsDemoSlip(QStringLiteral("VOID SLIP"),
                { rowText(r, "item_name"), QStringLiteral("EGP ") + rowText(r, "amount"), rowText(r, "reason"),
                    rowText(r, "date") },
                receiptsDemoNames(r)),
            "image/png");
    for (const Json& r : t.rows("signed_receipts"))
        storage.put("signed-receipts", rowText(r, "receipt_image_url").toStdString(),
            receiptsDemoSlip(rowText(r, "receipt_type").toUpper() + QStringLiteral(" RECEIPT"),
                { rowText(r, "signer_name"), rowText(r, "signer_company"),
                    QStringLiteral("Check EGP ") + rowText(r, "check_amount"),
                    QStringLiteral("Discount EGP ") + rowText(r, "discount_amount") },
                receiptsDemoNames(r)),
            "image/png");
}

} // namespace

} // namespace app

// The storage step depends on the row step: without the paths written there, photos of rows
// lacking one would be stored under an empty name.
QUILLORA_DEMO_SEEDER(74_receipts, app::receiptsDemoSeed)
QUILLORA_DEMO_STORAGE_SEEDER(74_receipts, app::receiptsDemoStorage)
QUILLORA_DEMO_FUNCTION(analyze_receipt, "analyze-receipt", app::receiptsDemoAnalyze)
