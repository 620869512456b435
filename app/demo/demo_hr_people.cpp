// The people side of the demo: each member of staff's file (branch name, department,
// legacy code, identity numbers, join date), sixty days of clock-ins with late and
// absent days and two people who stopped showing up, bank accounts, allowances,
// documents and a profile photo, pending advances, contracts about to end and review
// ratings.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_random.h"
#include "app/demo/demo_storage.h"
#include "app/demo/demo_store.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QBuffer>
#include <QDate>
#include <QImage>

#include <cstdio>
#include <set>

namespace app {

namespace {

constexpr const char* kPeopleTenant = "demo";

const char* peopleDepartment(const std::string& position)
{
    const QString p = QString::fromStdString(position).toLower();
    if (p.contains(QLatin1String("chef")) || p.contains(QLatin1String("cook"))
        || p.contains(QLatin1String("kitchen")))
        return "Kitchen";
    if (p.contains(QLatin1String("manager")))
        return "Management";
    if (p.contains(QLatin1String("cashier")))
        return "Finance";
    return "Service";
}

// Row keys of the people file, apart from the store's own running ids.
int peopleIdCounter = 0;

std::string peopleId()
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "de3a7e00-0000-0000-0000-%012d", ++peopleIdCounter);
    return buf;
}

std::string peopleDigits(long long base, int n, int width)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, base + 7919LL * n);
    return buf;
}

QByteArray peoplePhoto()
{
    QImage img(128, 128, QImage::Format_RGB32);
    img.fill(QColor(0xBF, 0x5B, 0x21));
    // A light disc on the accent ground, drawn pixel by pixel (no font needed).
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            if ((x - 64) * (x - 64) + (y - 52) * (y - 52) < 26 * 26
                || ((x - 64) * (x - 64) + (y - 128) * (y - 128) < 48 * 48))
                img.setPixel(x, y, qRgb(0xF6, 0xF1, 0xE7));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG", 85);
    return bytes;
}

int peopleStaffNumber(const Json& e)
{
    const std::string id = rowText(e, "id").toStdString();
    for (int n = 1; n <= kDemoStaff; ++n)
        if (demoStaffId(n) == id)
            return n;
    return 0;
}

void peopleSeed(DemoTables& t)
{
    DemoRandom rng(2604);
    peopleIdCounter = 0;
    // The seeded day of today's punches is the business day; history runs back from it.
    const QDate today = QDate::fromString(cairoBusinessToday(), Qt::ISODate);
    for (Json& e : t.ensure("employees")) {
        const int n = peopleStaffNumber(e);
        if (!n)
            continue;
        const std::string position = rowText(e, "role").toStdString();
        e["branch_name"] = demoOutletName(demoStaffOutlet(n));
        e["department"] = peopleDepartment(position);
        // Staff with a point-of-sale code keep it as their legacy code; of the others,
        // every sixth has none.
        if (rowField(e, "ihalvern_id").is_null())
            e["ihalvern_id"] = n % 6 == 0 ? Json(nullptr) : Json(1000 + n);
        e["national_id"] = "2" + peopleDigits(9001010100000LL, n, 13);
        e["insurance_no"] = peopleDigits(40000000LL, n, 8);
        e["bank_name"] = n % 3 == 0 ? "QNB" : "CIB";
        e["bank_account"] = peopleDigits(100200300400LL, n, 12);
        e["pay_method"] = n % 5 == 0 ? "cash" : (n % 3 == 0 ? "qnb" : "cib");
        if (n == 1)
            e["photo_url"] = "employee_" + rowText(e, "id").toStdString() + "_photo.jpg";
    }
    // Two data-quality findings for the dashboard: a missing phone and a short one.
    Rows& employees = t.ensure("employees");
    if (employees.size() >= 24) {
        employees[22]["phone"] = nullptr;
        employees[23]["phone"] = "010012345";
    }

    // Two people who stopped showing up: the first two members of staff without a punch
    // today get none in the last six days either.
    Rows& attendance = t.ensure("attendance");
    std::set<int> gaps;
    for (int n = 1; n <= kDemoStaff && gaps.size() < 2; ++n) {
        bool punched = false;
        for (const Json& a : attendance)
            punched = punched || rowText(a, "employee_id").toStdString() == demoStaffId(n);
        if (!punched)
            gaps.insert(n);
    }
    for (int d = 1; d <= 60; ++d) {
        const QDate day = today.addDays(-d);
        if (day.dayOfWeek() == Qt::Friday)
            continue;
        const std::string date = day.toString(Qt::ISODate).toStdString();
        for (int n = 1; n <= kDemoStaff; ++n) {
            if (gaps.count(n) && d <= 6)
                continue;
            const double roll = rng.nextFrac();
            if (roll < 0.08)
                continue; // no punch that day
            const bool late = roll > 0.9;
            const bool absent = roll >= 0.08 && roll < 0.12;
            const int minute = late ? 25 + rng.nextInt(30) : rng.nextInt(15);
            char in[32], out[32];
            std::snprintf(in, sizeof in, "%sT%02d:%02d:00.000", date.c_str(), late ? 9 : 8, minute);
            std::snprintf(
                out, sizeof out, "%sT%02d:%02d:00.000", date.c_str(), 17 + rng.nextInt(2), rng.nextInt(60));
            attendance.push_back(Json { { "id", peopleId() }, { "employee_id", demoStaffId(n) },
                { "branch_id", demoOutletId(demoStaffOutlet(n)) }, { "date", date },
                { "clock_in", absent ? date + "T00:00:00.000" : std::string(in) },
                { "clock_out", absent ? Json(date + "T00:00:00.000") : Json(std::string(out)) },
                { "status", absent ? "absent" : (late ? "late" : "present") },
                { "tenant_id", kPeopleTenant } });
        }
    }

    Rows& banks = t.ensure("employee_bank_accounts");
    Rows& allowances = t.ensure("employee_allowances");
    Rows& documents = t.ensure("employee_documents");
    static const char* const kBanks[] = { "CIB", "QNB", "NBE", "Banque Misr" };
    static const char* const kDocs[] = { "National ID", "Health Certificate", "CV", "Employment Contract" };
    for (int n = 1; n <= 12; ++n) {
        banks.push_back(Json { { "id", peopleId() }, { "employee_id", demoStaffId(n) },
            { "bank_name", kBanks[n % 4] }, { "account_number", peopleDigits(100200300400LL, n, 12) },
            { "is_primary", true }, { "tenant_id", kPeopleTenant } });
        allowances.push_back(Json { { "id", peopleId() }, { "employee_id", demoStaffId(n) },
            { "allowance_type", "Transportation" }, { "amount", 400 + 50 * (n % 4) },
            { "tenant_id", kPeopleTenant } });
        if (n % 2)
            allowances.push_back(Json { { "id", peopleId() }, { "employee_id", demoStaffId(n) },
                { "allowance_type", "Meals" }, { "amount", 300 }, { "tenant_id", kPeopleTenant } });
        const Json code = rowField(employees[std::size_t(n - 1)], "ihalvern_id");
        if (code.is_null())
            continue; // no legacy code, so no documents
        for (int k = 0; k < 1 + n % 4; ++k) {
            const std::string path = "doc_" + toText(code).toStdString() + "_" + std::to_string(k) + ".jpg";
            documents.push_back(
                Json { { "id", peopleId() }, { "ihalvern_id", code }, { "tenant_id", kPeopleTenant },
                    { "doc_name", kDocs[k] }, { "doc_path", path }, { "file_name", path },
                    { "uploaded_on",
                        today.addDays(-30 - n).toString(Qt::ISODate).toStdString() + "T10:00:00.000" } });
        }
    }
    banks.push_back(Json { { "id", peopleId() }, { "employee_id", demoStaffId(1) }, { "bank_name", "Cash" },
        { "account_number", "Paid at the branch" }, { "is_primary", false },
        { "tenant_id", kPeopleTenant } });

    Rows& advances = t.ensure("salary_advances");
    advances.push_back(Json { { "id", peopleId() }, { "employee_id", demoStaffId(4) }, { "amount", 1500 },
        { "status", "pending" }, { "tenant_id", kPeopleTenant } });
    advances.push_back(Json { { "id", peopleId() }, { "employee_id", demoStaffId(12) }, { "amount", 2000 },
        { "status", "pending" }, { "tenant_id", kPeopleTenant } });
    Rows& contracts = t.ensure("contracts");
    contracts.push_back(Json { { "id", peopleId() }, { "employee_id", demoStaffId(3) },
        { "type", "Fixed term" }, { "status", "active" },
        { "start_date", today.addYears(-1).addDays(12).toString(Qt::ISODate).toStdString() },
        { "end_date", today.addDays(12).toString(Qt::ISODate).toStdString() },
        { "tenant_id", kPeopleTenant } });
    contracts.push_back(Json { { "id", peopleId() }, { "employee_id", demoStaffId(18) },
        { "type", "Fixed term" }, { "status", "active" },
        { "start_date", today.addYears(-1).addDays(25).toString(Qt::ISODate).toStdString() },
        { "end_date", today.addDays(25).toString(Qt::ISODate).toStdString() },
        { "tenant_id", kPeopleTenant } });
    Rows& reviews = t.ensure("performance_reviews");
    for (int n = 1; n <= 10; ++n)
        reviews.push_back(Json { { "id", peopleId() }, { "employee_id", demoStaffId(n) },
            { "rating", 3 + (n % 3) }, { "tenant_id", kPeopleTenant } });
}

} // namespace

} // namespace app

QUILLORA_DEMO_SEEDER(90_hr_people, [](app::DemoTables& t) { app::peopleSeed(t); })

QUILLORA_DEMO_STORAGE_SEEDER(90_hr_people_photo, [](app::DemoTables& t, app::DemoStorage& storage) {
    storage.put("employee-photos", "employee_" + app::demoStaffId(1) + "_photo.jpg", app::peoplePhoto(),
        "image/jpeg");
    // One stored file for every seeded document row, named by its path (staff with a
    // point-of-sale code carry that code in the name, the others their legacy one).
    for (const app::Json& d : t.rows("employee_documents"))
        if (const std::string path = app::rowText(d, "doc_path").toStdString(); !path.empty())
            storage.put("employee-documents", path, app::peoplePhoto(), "image/jpeg");
})

// New staff are current staff unless the row says otherwise, as the database's default.
QUILLORA_DEMO_INSERT_DEFAULTS(employees, [](app::Json& row) {
    if (!row.contains("is_active") || row["is_active"].is_null())
        row["is_active"] = true;
})
