// Petty cash, cheques and expense claims in demo mode, and the AI cheque reading. The
// report centre's seeding already puts plain petty-cash and claim rows in place; this step
// gives them what the cash screens show (direction, category, employee, an approved amount
// below the request, a receipt photo) and fills the cheque register. Sales for the finance
// hub's chart come from the built-in seeding.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_storage.h"
#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QPainter>

#include <array>
#include <string>

namespace app {

namespace {

// Completes petty-cash and claim rows that are already in their tables, fills an empty cheque
// table, and paints the two pictures those rows refer to. Rows hold only a storage path; a
// separate storage step puts the image under the same path, and the two constants here keep both
// sides equal. Most petty-cash and claim columns are set only when the key is absent, so earlier
// values survive. The cheque reading is a fixed answer that does not depend on the seeded tables.
constexpr const char* kCashReceiptPath = "petty_cash_1767225600000_fuel_receipt.png";
// The name contains demo-cheque-2, the id the second entry of kCheques receives.
constexpr const char* kCashChequePhoto = "cheque_demo-cheque-2_1767225600000_scan.png";

// Negative offsets give past days, so a pending cheque with -4 is already four days overdue.
std::string cashDemoDay(int daysFromToday)
{
    return platform::clock().nowLocal().date().addDays(daysFromToday).toString(Qt::ISODate).toStdString();
}

// Paints a caption on a bordered sheet and returns it as PNG bytes. Drawing text needs a running
// QGuiApplication for its fonts.
QByteArray cashDemoPaper(const QString& caption)
{
    QImage img(480, 220, QImage::Format_RGB32);
    img.fill(QColor(0xFB, 0xF8, 0xF2));
    QPainter p(&img);
    p.setPen(QColor(0x1E, 0x1B, 0x14));
    // The outline covers 8 to 471 across and 8 to 211 down, which leaves eight pixels free on each
    // side of the 480 by 220 image.
    p.drawRect(8, 8, 463, 203);
    QFont f = p.font();
    f.setPixelSize(22);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, caption);
    // Painting is ended before the save so that the encoder reads a finished image.
    p.end();
    QByteArray bytes;
    // The buffer writes straight into bytes, which is declared first and so outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

void cashDemoSeed(DemoTables& t)
{
    static constexpr std::array<const char*, 6> kReasons { "Gas cylinder refill", "Cleaning supplies",
        "Taxi to supplier", "Plumber visit", "Vegetables top-up", "Printer paper" };
    static constexpr std::array<const char*, 4> kCategories { "other", "raw_material", "service", "tool" };
    // k is the row's position and picks its values below, so the result depends on the order of
    // the table.
    int k = 0;
    for (Json& row : t.ensure("petty_cash")) {
        // A key that is present but null counts as set and is left alone.
        if (!row.contains("direction"))
            row["direction"] = k % 4 == 3 ? "Head Office" : "Branch";
        // Every fourth row loses its branch even if it already had a direction. Rows 3, 7 and so
        // on, counted from 0, are the ones that get Head Office by default.
        if (k % 4 == 3)
            row["branch_id"] = nullptr;
        if (!row.contains("category"))
            row["category"] = kCategories[static_cast<std::size_t>(k % 4)];
        // The description is replaced without a check, unlike the columns around it.
        row["description"] = kReasons[static_cast<std::size_t>(k % 6)];
        if (!row.contains("approved_amount"))
            row["approved_amount"] = nullptr;
        if (!row.contains("receipt_path"))
            row["receipt_path"] = k == 0 ? Json(kCashReceiptPath) : Json(nullptr);
        ++k;
    }
    // One approval allowed less than was asked.
    for (Json& row : t.ensure("petty_cash"))
        if (rowText(row, "status") == QLatin1String("approved")) {
            // A request of 350 is approved at 310; from 90 downwards the floor of 50 applies. The
            // break leaves later approved rows as they were.
            row["approved_amount"] = std::max(50.0, rowNumber(row, "amount") - 40);
            break;
        }

    static constexpr std::array<const char*, 5> kClaimCategories { "Transport", "Supplies", "Food", "Uniform",
        "Other" };
    const Rows& employees = t.rows("employees");
    k = 0;
    for (Json& row : t.ensure("expense_claims")) {
        // Steps of three spread the claims over the staff: with ten employees the first five go to
        // positions 0, 3, 6, 9 and 2. With no employees the key stays absent, and the test also
        // prevents a remainder by zero. Each employee row must have an id, since a const lookup
        // cannot add one.
        if (!row.contains("employee_id") && !employees.empty())
            row["employee_id"] = employees[static_cast<std::size_t>(k * 3) % employees.size()]["id"];
        if (!row.contains("category"))
            row["category"] = kClaimCategories[static_cast<std::size_t>(k % 5)];
        ++k;
    }

    Rows& cheques = t.ensure("cheques");
    // Existing cheques end the whole function here, including the purchasing cheque at the bottom.
    // Seeding for other tables has to go above this line.
    if (!cheques.empty())
        return;
    struct ChequeSeed {
        const char* no;
        const char* bank;
        const char* party;
        double amount;
        const char* direction;
        const char* purpose;
        const char* status;
        int due; // days from today
        bool photo;
    };
    // Position decides the id, and the second entry is the one with a photo. Its number and amount
    // are also painted on the picture, so moving or changing it means changing the photo path and
    // caption too.
    static constexpr std::array<ChequeSeed, 9> kCheques { {
        { "004512", "National Bank of Egypt", "Nile Fresh Produce", 18500, "Issued", "Supplier", "pending", 6,
            false },
        { "004513", "National Bank of Egypt", "Cairo Properties", 65000, "Issued", "Rent", "pending", 21,
            true },
        { "118820", "Banque Misr", "Zamalek Events Co.", 42000, "Received", "Other", "pending", 3, false },
        { "004498", "National Bank of Egypt", "Delta Dairy", 9800, "Issued", "Supplier", "pending", -4,
            false },
        { "004480", "CIB", "Egyptian Tax Authority", 31250, "Issued", "Tax", "cleared", -20, false },
        { "223017", "QNB", "Heliopolis Catering", 15600, "Received", "Other", "bounced", -9, false },
        { "004501", "National Bank of Egypt", "Petty cash float", 5000, "Issued", "Petty Cash", "cleared", -2,
            false },
        { "004505", "National Bank of Egypt", "Misprint", 0.0, "Issued", "Other", "void", 0, false },
        { "004520", "CIB", "Utilities — Electricity", 7300, "Issued", "Utilities", "cancelled", 12, false },
    } };
    int n = 0;
    for (const ChequeSeed& c : kCheques) {
        ++n;
        // An amount of zero is stored as 1200, which happens to the voided misprint. The purpose
        // is wrapped in std::string so that the text is compared and not the pointers; only the
        // petty cash float gets a batch_ref.
        Json row { { "id", "demo-cheque-" + std::to_string(n) }, { "cheque_no", c.no },
            { "bank_name", c.bank }, { "party_name", c.party },
            { "amount", c.amount > 0 ? c.amount : 1200.0 }, { "direction", c.direction },
            { "purpose", c.purpose }, { "status", c.status }, { "notes", "" },
            { "due_date", cashDemoDay(c.due) },
            { "image_path", c.photo ? Json(kCashChequePhoto) : Json(nullptr) },
            { "batch_ref", std::string(c.purpose) == "Petty Cash" ? Json("PC-07") : Json(nullptr) },
            { "tenant_id", "demo" }, { "created_at", DemoStore::_nowIso() } };
        cheques.push_back(std::move(row));
    }
    // The outgoing cheque purchasing issues when a supplier invoice matches its order.
    cheques.push_back(Json { { "id", "demo-cheque-po" }, { "cheque_no", nullptr }, { "bank_name", nullptr },
        { "party_name", "Al Ahram Meats" }, { "amount", 23400 }, { "direction", "out" },
        { "purpose", "PO PO-1042" }, { "status", "pending" }, { "due_date", nullptr },
        { "image_path", nullptr }, { "batch_ref", nullptr }, { "issue_date", cashDemoDay(-1) },
        { "tenant_id", "demo" }, { "created_at", DemoStore::_nowIso() } });
}

// A plausible reading: the cheque the demo's photo shows, due in two weeks.
Json cashDemoChequeScan(const Json& body)
{
    // Only the presence of the image text is checked; it is not decoded. A failure comes back as
    // ok false with an error, not as an exception.
    if (rowText(body, "file_base64").isEmpty())
        return Json { { "ok", false }, { "error", "no image" } };
    // The fields sit one level down under data, and the date moves with the current day.
    return Json { { "ok", true },
        { "data",
            { { "cheque_no", "004533" }, { "bank_name", "National Bank of Egypt" },
                { "payee_name", "Nile Fresh Produce" }, { "amount", 12500 },
                { "cheque_date", cashDemoDay(14) } } } };
}

} // namespace

} // namespace app

QUILLORA_DEMO_SEEDER(72_cash, app::cashDemoSeed)
QUILLORA_DEMO_STORAGE_SEEDER(72_cash, [](app::DemoTables&, app::DemoStorage& storage) {
    // The path must be the one stored in receipt_path, or the first petty-cash row would point to
    // no image.
    storage.put("petty-cash-receipts", app::kCashReceiptPath,
        app::cashDemoPaper(QStringLiteral("FUEL  EGP 350")), "image/png");
    // The caption repeats the number and amount of demo-cheque-2, the row that carries this path.
    storage.put("cheque-photos", app::kCashChequePhoto,
        app::cashDemoPaper(QStringLiteral("NBE  #004513  EGP 65,000")), "image/png");
})
QUILLORA_DEMO_FUNCTION(cheque_scan, "cheque-scan", app::cashDemoChequeScan)
