// The demo's work orders: trades, technicians, maintenance requests across every stage
// with their spare parts and dispatch rows, fault photos in storage, IT tickets, and
// the answers of the claim function and of the two edge functions the dispatch calls.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_storage.h"
#include "app/demo/demo_store.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <map>
#include <vector>

namespace app {

namespace {

// Stamped as `tenant_id` on each row seeded below.
constexpr const char* kMtDemoTenant = "demo";
// The request rows build their photo links from this bucket and the storage seeder fills it, so
// both must use this one name or the links lead to no picture.
constexpr const char* kMtDemoBucket = "maintenance-photos";

// A UTC timestamp counted back from the clock's present moment, so it shifts between two seedings.
// Zero gives the present itself, which the claim function uses for `claimed_at`.
std::string mtDemoAgo(qint64 hours)
{
    return DemoStore::_isoUtc(platform::clock().nowUtc().addSecs(-hours * 3600));
}

// A moment on a business day before today (or after, for a negative count), at a fixed
// hour, so two seedings of one day agree.
std::string mtDemoDayAt(int daysAgo)
{
    // The Z fixes the hour at 09:00 UTC rather than local time; only the date comes from the
    // business calendar.
    return (cairoBusinessDaysAgo(daysAgo) + QStringLiteral("T09:00:00.000Z")).toStdString();
}

// Shared by the request seeding, which links to a picture, and the storage seeding, which writes
// it. Number 2 gives `seed/maint_fault_2.png` on both sides.
QString mtDemoPhotoPath(int n)
{
    return QStringLiteral("seed/maint_fault_%1.png").arg(n);
}

// A fault photo: a tinted panel with the fault named on it.
QByteArray mtDemoPhoto(const QString& caption, const QColor& tint)
{
    QImage img(640, 360, QImage::Format_RGB32);
    img.fill(tint);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // White at an opacity of 40 out of 255 merely lightens the tint beneath, so one brush serves
    // each background colour.
    p.setBrush(QColor(255, 255, 255, 40));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(60, 60, 520, 240), 24, 24);
    p.setPen(Qt::white);
    QFont f;
    // A size in pixels keeps the caption in the same proportion to the 640 by 360 picture whatever
    // the screen's resolution.
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, caption);
    // The painter has to finish with the image before it is encoded below.
    p.end();
    QByteArray png;
    // The buffer writes straight into `png`, which is declared first so that it outlives the
    // buffer.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return png;
}

// Fixed ids and link keys of the seeded rows, the same on every seeding and apart from
// the store's generated ids: a hash of the row's kind and number, written as a UUID.
std::string mtDemoId(const char* kind, int n)
{
    // MD5 gives 32 hex digits, cut into groups of 8, 4, 4, 4 and 12. The digits at positions 12
    // and 16 are skipped and replaced by the fixed 4 and 8, which keeps the length right. The kind
    // is part of the hashed text, so trade 1 and technician 1 get different ids.
    const QByteArray h
        = QCryptographicHash::hash(QByteArray(kind) + '-' + QByteArray::number(n), QCryptographicHash::Md5)
              .toHex();
    return (h.mid(0, 8) + '-' + h.mid(8, 4) + "-4" + h.mid(13, 3) + "-8" + h.mid(17, 3) + '-' + h.mid(20, 12))
        .toStdString();
}

std::string mtDemoSeedToken(int n)
{
    // The 40 hex digits of the hash are cut to 24, the same length as the keys `mtDemoToken`
    // makes.
    return QCryptographicHash::hash("mt-token-" + QByteArray::number(n), QCryptographicHash::Sha1)
        .toHex()
        .left(24)
        .toStdString();
}

// A fresh link key for a dispatch row written during the demo.
std::string mtDemoToken()
{
    static const char* alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    // `bounded(36)` yields 0 to 35, exactly the indexes of the alphabet; a change to the alphabet
    // needs the same change here.
    for (int i = 0; i < 24; ++i)
        s += alphabet[QRandomGenerator::global()->bounded(36)];
    return s;
}

// Whether the technician's `trades` list holds this trade. The match is exact, so spelling and
// case must agree between the requests and the technicians; a row whose `trades` is not an array
// matches nothing.
bool mtTradesOfDemo(const Json& tech, const char* trade)
{
    const Json& list = rowField(tech, "trades");
    if (list.is_array())
        for (const Json& v : list)
            if (toText(v) == QString::fromUtf8(trade))
                return true;
    return false;
}

// One seeded request. The status decides what else is made for it: who claimed it, whether it has
// spare parts and whether it has completion times.
struct MtDemoRequest {
    const char* trade;
    // An index handed to `demoOutletId`, not an id in itself.
    int outlet;
    const char* priority;
    const char* status;
    const char* description;
    // Whole days are taken from this by integer division, so 30 hours count as one day.
    int ageHours;
    int photo; // 0: none; n: seeded photo n
};

// An entry's position gives its request id, so inserting or reordering entries changes the ids of
// those after it. Finished requests need an age of at least 48 hours for their completion to fall
// before today, and those with parts need more than two hours, because the parts are dated two
// hours after the request.
const MtDemoRequest kMtDemoRequests[] = {
    { "AC", 0, "high", "open", "AC unit in the dining hall blows warm air", 3, 1 },
    { "Plumbing", 1, "critical", "open", "Kitchen sink drain blocked, water on the floor", 6, 2 },
    { "Electrical", 2, "normal", "picked_up", "Two ceiling lights flicker at the entrance", 20, 0 },
    { "Kitchen Equipment", 0, "high", "parts_pending", "Fryer thermostat not holding temperature", 30, 3 },
    { "Kitchen Equipment", 1, "normal", "parts_approved", "Dishwasher door seal leaking", 52, 0 },
    { "Plumbing", 2, "normal", "purchased", "Mixer tap in the bar cracked", 75, 0 },
    { "Carpentry", 0, "normal", "repaired", "Loose hinge on the terrace door", 120, 0 },
    { "AC", 1, "high", "closed", "AC filter change overdue in the office", 200, 0 },
};

} // namespace

QUILLORA_DEMO_SEEDER(55_maint_orders, [](DemoTables& t) {
    // Each kind of row has its own counter, starting again from zero on each run, so the ids made
    // from them repeat from one seeding to the next.
    int nTrade = 0, nTech = 0, nReq = 0, nDisp = 0, nPart = 0, nTicket = 0;
    Rows& trades = t.ensure("maintenance_trades");
    const std::pair<const char*, const char*> tradeNames[] = { { "AC", "تكييف" }, { "Plumbing", "سباكة" },
        { "Electrical", "كهرباء" }, { "Kitchen Equipment", "معدات المطبخ" }, { "Carpentry", "نجارة" } };
    int sort = 0;
    // `sort` grows by ten before it is stored, so the trades get 10, 20, 30, 40 and 50 in the
    // order listed.
    for (const auto& [en, ar] : tradeNames)
        trades.push_back(Json { { "id", mtDemoId("mt-trade", ++nTrade) }, { "tenant_id", kMtDemoTenant },
            { "name", en }, { "name_ar", ar }, { "sort", (sort += 10) }, { "is_active", true },
            { "created_at", mtDemoAgo(2000) } });

    Rows& techs = t.ensure("maintenance_technicians");
    struct Tech {
        const char* name;
        const char* phone;
        std::vector<const char*> trades;
        bool outsource;
    };
    // An empty phone becomes an empty `phones` array rather than an array holding an empty text.
    // Carpentry has only an outsourced technician, so its request ends up with no dispatch row and
    // no assignee.
    const Tech techSeeds[] = {
        { "Hany Said", "01001234567", { "AC", "Electrical" }, false },
        { "Karim Fathy", "01112345678", { "Plumbing" }, false },
        { "Mostafa Adel", "01223456789", { "Kitchen Equipment", "Electrical" }, false },
        { "CoolAir Services", "01556677889", { "AC" }, true },
        { "FixIt Plumbing Co.", "01099887766", { "Plumbing" }, true },
        { "Wood & Co.", "", { "Carpentry" }, true },
    };
    std::map<std::string, std::string> techIds;
    for (const Tech& s : techSeeds) {
        Json tradesJson = Json::array();
        for (const char* tr : s.trades)
            tradesJson.push_back(tr);
        const std::string id = mtDemoId("mt-tech", ++nTech);
        techIds[s.name] = id;
        techs.push_back(Json { { "id", id }, { "tenant_id", kMtDemoTenant }, { "name", s.name },
            { "phones", *s.phone ? Json::array({ s.phone }) : Json::array() }, { "trades", tradesJson },
            { "is_outsource", s.outsource }, { "user_id", nullptr }, { "is_active", true },
            { "notes", nullptr }, { "created_at", mtDemoAgo(1500) } });
    }
    // The ids were given in listed order above, so sorting does not change them. The order matters
    // below, where the first matching technician claims a request: for Electrical that is Hany
    // Said, ahead of Mostafa Adel.
    std::sort(techs.begin(), techs.end(),
        [](const Json& a, const Json& b) { return rowText(a, "name") < rowText(b, "name"); });

    // Used here only to form public links; the pictures themselves are stored by the storage
    // seeder further down.
    auto bucket = platform::backend::BackendClient::instance().storage(QString::fromLatin1(kMtDemoBucket));
    Rows& requests = t.ensure("maintenance_requests");
    Rows& parts = t.ensure("maintenance_parts");
    Rows& dispatch = t.ensure("maintenance_dispatch");
    for (const MtDemoRequest& s : kMtDemoRequests) {
        const std::string id = mtDemoId("mt-request", ++nReq);
        const QString status = QString::fromLatin1(s.status);
        // The row stays local until the end of the loop body, because the photo, the completion
        // times and the claim are filled in after this.
        Json row { { "id", id }, { "tenant_id", kMtDemoTenant }, { "branch_id", demoOutletId(s.outlet) },
            { "brand_id", nullptr }, { "equipment_id", nullptr }, { "trade", s.trade },
            { "category", s.trade }, { "priority", s.priority }, { "status", s.status },
            { "description", s.description }, { "description_ar", s.description }, { "title", s.description },
            { "reported_by", nullptr }, { "reported_by_email", "manager@demo.quillora.app" },
            { "reported_by_name", "manager@demo.quillora.app" }, { "assigned_to", nullptr },
            { "assigned_technician_id", nullptr }, { "claimed_at", nullptr }, { "completed_at", nullptr },
            { "resolved_at", nullptr }, { "created_at", mtDemoAgo(s.ageHours) } };
        if (s.photo > 0) {
            row["photo_url"] = bucket.getPublicUrl(mtDemoPhotoPath(s.photo)).toStdString();
            row["media_type"] = "photo";
        }
        if (status == QLatin1String("repaired") || status == QLatin1String("closed")) {
            // One day less than the request's age in whole days: 120 hours give 5 - 1 = 4 days
            // ago. The claim below uses the full 5 days, so it comes before the completion.
            row["completed_at"] = mtDemoDayAt(s.ageHours / 24 - 1);
            row["resolved_at"] = mtDemoDayAt(s.ageHours / 24 - 1);
        }
        // Who was notified: the trade's in-house technicians; one of them claimed
        // everything past "open".
        bool claimed = false;
        for (const Json& tech : techs) {
            if (rowFlag(tech, "is_outsource") || !mtTradesOfDemo(tech, s.trade))
                continue;
            // True at most once per request, for the first matching technician; those after stay
            // "notified". An open request has no claimant at all.
            const bool claims = status != QLatin1String("open") && !claimed;
            claimed = claimed || claims;
            // Braced initialisers run from left to right, so `nDisp` is already raised by the id
            // when the token reads it, and both carry the same number. The -1 for `eta_date` means
            // tomorrow.
            dispatch.push_back(
                Json { { "id", mtDemoId("mt-dispatch", ++nDisp) }, { "tenant_id", kMtDemoTenant },
                    { "request_id", id }, { "technician_id", rowField(tech, "id") }, { "trade", s.trade },
                    { "is_outsource", false }, { "status", claims ? "claimed" : "notified" },
                    { "eta_date", claims ? Json(cairoBusinessDaysAgo(-1).toStdString()) : Json(nullptr) },
                    { "token", mtDemoSeedToken(nDisp) }, { "created_by", nullptr },
                    { "created_at", mtDemoAgo(s.ageHours) } });
            if (claims) {
                // Repeats the claim on the request itself, so the request and its dispatch row
                // name the same technician.
                row["assigned_technician_id"] = rowField(tech, "id");
                row["claimed_at"] = mtDemoDayAt(s.ageHours / 24);
            }
        }
        // The three parts stages map to the status of the part rows; for other stages the null
        // pointer means no parts are seeded.
        const char* partsStatus = status == QLatin1String("parts_pending") ? "pending"
            : status == QLatin1String("parts_approved")                    ? "approved"
            : status == QLatin1String("purchased")                         ? "purchased"
                                                                           : nullptr;
        if (partsStatus) {
            // Two lines per request in a parts stage, both with the same status. `total_cost`
            // stays null, so the cost is known only as quantity and unit cost, here 1 × 850 and
            // below 2 × 120.
            parts.push_back(Json { { "id", mtDemoId("mt-part", ++nPart) }, { "tenant_id", kMtDemoTenant },
                { "request_id", id },
                { "part_name", status == QLatin1String("purchased") ? "Mixer tap" : "Thermostat" },
                { "qty", 1 }, { "unit_cost", 850 }, { "total_cost", nullptr }, { "status", partsStatus },
                { "created_at", mtDemoAgo(s.ageHours - 2) } });
            parts.push_back(Json { { "id", mtDemoId("mt-part", ++nPart) }, { "tenant_id", kMtDemoTenant },
                { "request_id", id }, { "part_name", "Door seal" }, { "qty", 2 }, { "unit_cost", 120 },
                { "total_cost", nullptr }, { "status", partsStatus },
                { "created_at", mtDemoAgo(s.ageHours - 2) } });
        }
        // Added only now that the claim is written into it; `row` must not be read after the move.
        requests.push_back(std::move(row));
    }
    Rows& tickets = t.ensure("it_requests");
    struct Ticket {
        const char* category;
        const char* priority;
        const char* status;
        const char* title;
        const char* description;
        int outlet;
        int ageHours;
    };
    const Ticket ticketSeeds[] = {
        { "pos", "urgent", "pending", "POS terminal 2 freezes on card payment",
            "Restarting helps for ten minutes", 0, 2 },
        { "printer", "high", "in_progress", "Kitchen printer prints blank tickets", "", 1, 9 },
        { "network", "medium", "pending", "Guest Wi-Fi drops every hour", "Router in the back office", 2,
            26 },
        { "software", "low", "resolved", "Update the menu board screen", "New prices from Sunday", 0, 80 },
    };
    // `photo_url` is null on each ticket, and a ticket without a description keeps an empty text,
    // not null.
    for (const Ticket& s : ticketSeeds)
        tickets.push_back(Json { { "id", mtDemoId("mt-ticket", ++nTicket) }, { "tenant_id", kMtDemoTenant },
            { "branch_id", demoOutletId(s.outlet) }, { "category", s.category }, { "priority", s.priority },
            { "status", s.status }, { "title", s.title }, { "description", s.description },
            { "photo_url", nullptr }, { "created_at", mtDemoAgo(s.ageHours) } });
})

QUILLORA_DEMO_STORAGE_SEEDER(55_maint_orders, [](DemoTables&, DemoStorage& storage) {
    // The numbers 1 to 3 are the `photo` values used in `kMtDemoRequests`. A request with a new
    // number needs a picture stored here too, or its link has nothing behind it.
    storage.put(kMtDemoBucket, mtDemoPhotoPath(1).toStdString(),
        mtDemoPhoto(QStringLiteral("AC unit · warm air"), QColor(0x1A, 0x4A, 0x7A)), "image/png");
    storage.put(kMtDemoBucket, mtDemoPhotoPath(2).toStdString(),
        mtDemoPhoto(QStringLiteral("Blocked drain"), QColor(0x12, 0x3B, 0x2F)), "image/png");
    storage.put(kMtDemoBucket, mtDemoPhotoPath(3).toStdString(),
        mtDemoPhoto(QStringLiteral("Fryer thermostat"), QColor(0xBF, 0x5B, 0x21)), "image/png");
})

// Every new dispatch row gets its link key, as the database does.
QUILLORA_DEMO_INSERT_DEFAULTS(maintenance_dispatch, [](Json& row) {
    // Only a null token is filled in; one that came with the row is kept.
    if (rowField(row, "token").is_null())
        row["token"] = mtDemoToken();
})

// The claim: false when another technician holds the request; otherwise the claiming
// technician's dispatch row turns "claimed" and the request records who and when.
QUILLORA_DEMO_RPC(mt_claim_request, [](const Json& params) -> Json {
    const QString requestId = rowText(params, "p_request");
    const QString tech = rowText(params, "p_technician");
    DemoTables& t = DemoStore::tables();
    for (Json& r : t.ensure("maintenance_requests")) {
        if (rowText(r, "id") != requestId)
            continue;
        // An empty holder means nobody has claimed the request. The same technician may claim
        // again: that succeeds and renews `claimed_at`.
        const QString holder = rowText(r, "assigned_technician_id");
        if (!holder.isEmpty() && holder != tech)
            return false;
        r["assigned_technician_id"] = tech.toStdString();
        r["claimed_at"] = mtDemoAgo(0);
        r["assigned_to"] = rowField(params, "p_user");
        // Only an open request moves on; one at a later stage keeps its status while still taking
        // the claimant.
        if (rowText(r, "status") == QLatin1String("open"))
            r["status"] = "picked_up";
        // Updates dispatch rows that already exist and adds none. Other technicians' rows for the
        // request keep their status.
        for (Json& d : t.ensure("maintenance_dispatch"))
            if (rowText(d, "request_id") == requestId && rowText(d, "technician_id") == tech)
                d["status"] = "claimed";
        return true;
    }
    // An unknown request id gives the same answer as a request held by someone else.
    return false;
})

QUILLORA_DEMO_FUNCTION(maint_mt_external, "mt-external", [](const Json& body) -> Json {
    // A fixed answer: the token goes back as it was sent, and no table is read or changed.
    return Json { { "ok", true }, { "token", rowField(body, "token") }, { "status", "viewed" } };
})

} // namespace app
