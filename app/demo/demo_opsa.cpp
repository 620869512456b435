// The demo backend's answers for operations oversight: the CCTV incident register with
// its camera stills in storage, the misconduct case one of them opened, the CCTV
// classifier's suggestion and the translation of new reports.

#include "app/data/cctv_categories.h"
#include "app/demo/demo_executive.h"
#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_storage.h"
#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>

namespace app {

namespace {

// Both seeders below use this bucket: the first builds public URLs from it and the second puts the
// pictures there, so a still opens only while the two agree on bucket and path.
constexpr const char* kOpsaBucket = "cctv-photos";

// One incident of the register. Its position in the table, counted from 1, goes into the paths of
// its stills, so both seeders have to walk the table in the same order.
struct OpsaCctvSeed {
    int ageDays;
    int outlet;
    const char* category;
    const char* time;
    const char* details;
    const char* detailsEn; // null: not translated yet
    const char* action;
    int staff; // 0: nobody identified
    const char* comment;
    int photos; // 0, 1 or 2 stills; -1 a clip
};

// Kept in order of rising age, because the rows are stored as they stand here. The seeder adds at
// most four hours to an age and the ages differ by a day or more, so the order survives that
// shift.
constexpr OpsaCctvSeed kOpsaCctvSeeds[] = {
    { 2, 0, "Uniform Violation", "1:40 PM",
        "Cashier at the front counter without a hair net during the lunch rush",
        "Cashier at the front counter without a hair net during the lunch rush", "No Action", 0, nullptr, 1 },
    { 3, 1, "Phone Use During Work", "8:15 PM", "Waiter on his phone at the pass while two tables waited",
        "Waiter on his phone at the pass while two tables waited", "Warning", 11,
        "Spoke with him after the shift", 1 },
    { 5, 2, "Food Safety Violation", "11:05 AM", "Raw chicken stored above the salad station in the walk-in",
        "Raw chicken stored above the salad station in the walk-in", "No Action", 0, nullptr, 2 },
    { 9, 0, "Poor Customer Service", "9:30 PM", "Guest left without being served after waiting 20 minutes",
        "Guest left without being served after waiting 20 minutes", "Written Notice", 4,
        "Retrained on the table greeting standard", -1 },
    { 12, 1, "Late Arrival", "10:20 AM", "Opening shift started 35 minutes late; doors opened at 10:20",
        "Opening shift started 35 minutes late; doors opened at 10:20", "Misconduct", 13,
        "Third late opening this month", 0 },
    { 20, 2, "Other", "4:50 PM", "موظف يأكل داخل المطبخ أثناء التحضير",
        "Staff member eating inside the kitchen during prep", "No Action", 0, nullptr, 1 },
};

// A camera still: a dim room from above with a counter, a figure and the camera's
// caption, as a CCTV export looks.
QByteArray opsaCctvStill(int seed, const QString& caption)
{
    // The picture depends on the seed and caption alone, so a new seeding draws the same still
    // again. The table gives seeds from 2 to 7.
    QImage img(960, 540, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient floor(0, 0, 960, 540);
    floor.setColorAt(0, QColor(58, 62, 66));
    floor.setColorAt(1, QColor(30, 33, 36));
    p.fillRect(img.rect(), floor);
    // floor tiles
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    for (int x = 0; x < 960; x += 80)
        p.drawLine(x, 0, x + 200, 540);
    // counter and shelves
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 96, 70));
    // The seed slides the counter so that stills differ: its left edge is at 120 for seed 2 and at
    // 270 for seed 7, where its right edge, 790, is still inside the 960 pixels.
    p.drawRoundedRect(QRectF(60 + seed * 30, 300, 520, 90), 8, 8);
    p.setBrush(QColor(90, 100, 108));
    p.drawRect(QRectF(640, 60, 260, 40));
    p.drawRect(QRectF(640, 140, 260, 40));
    // a figure
    const QPointF at(300 + seed * 70, 240);
    p.setBrush(QColor(200, 170, 140));
    p.drawEllipse(at, 26, 26);
    // The red part grows with the seed and a QColor part ends at 255. Seed 7 gives 40 + 210 = 250,
    // so a higher seed needs a smaller step.
    p.setBrush(QColor(40 + seed * 30, 70, 120));
    p.drawRoundedRect(QRectF(at.x() - 40, at.y() + 30, 80, 120), 18, 18);
    // noise bands
    p.setBrush(QColor(255, 255, 255, 10));
    // Two faint rows in six, laid over the scene but before the caption, which therefore stays
    // sharp.
    for (int y = 0; y < 540; y += 6)
        p.drawRect(QRectF(0, y, 960, 2));
    // caption
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(240, 240, 240));
    p.drawText(QRectF(20, 12, 920, 30), Qt::AlignLeft | Qt::AlignVCenter, caption);
    p.setPen(QColor(230, 60, 60));
    // Shares the caption's rectangle and is aligned to the right, so both sit on one line; a much
    // longer caption would run into it.
    p.drawText(QRectF(20, 12, 920, 30), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("● REC"));
    // Painting has to be finished before the image is encoded below.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return png;
}

// Both numbers count from 1: the second still of the third report is seed/cctv_report_3_2.png.
QString opsaStillPath(int report, int still)
{
    return QStringLiteral("seed/cctv_report_%1_%2.png").arg(report).arg(still);
}

// The id of the first tenant row, or "demo" while the table has no rows.
Json opsaTenantOf(const DemoTables& t)
{
    const Rows& tenants = t.rows("tenants");
    return tenants.empty() ? Json("demo") : rowField(tenants.front(), "id");
}

// One character from U+0600 to U+06FF is enough, so a mixed Arabic and English text counts as
// Arabic.
bool opsaHasArabic(const QString& s)
{
    static const QRegularExpression arabic(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
    return arabic.match(s).hasMatch();
}

} // namespace

// Stores the report rows and the URLs of their stills; the pictures themselves are drawn by the
// storage seeder below. All times count back from one reading of the clock.
QUILLORA_DEMO_SEEDER(60_opsa_cctv, [](DemoTables& t) {
    const QDateTime now = platform::clock().nowUtc();
    const Json tenant = opsaTenantOf(t);
    auto bucket = platform::backend::BackendClient::instance().storage(QString::fromLatin1(kOpsaBucket));
    Rows& reports = t.ensure("cctv_reports");
    Rows& misconducts = t.ensure("misconducts");
    Rows cases;
    int n = 0;
    for (const OpsaCctvSeed& s : kOpsaCctvSeeds) {
        ++n;
        // The hours keep the filing times from all falling at the same time of day: the second
        // report is filed 3 days and 2 hours ago, the fifth exactly 12 days ago.
        const QDateTime filed = now.addDays(-s.ageDays).addSecs(-3600 * (n % 5));
        Json row { { "id", DemoStore::newId() }, { "tenant_id", tenant },
            { "branch_id", demoOutletId(s.outlet) }, { "report_type", s.category },
            { "report_type_ar", cctvCategoryArabic(QString::fromUtf8(s.category)).toStdString() },
            { "incident_time", s.time }, { "details", s.details },
            { "details_en", s.detailsEn ? Json(s.detailsEn) : Json(nullptr) }, { "image_url", nullptr },
            { "media_urls", nullptr }, { "media_types", nullptr }, { "mgr_action", s.action },
            { "mgr_comment", s.comment ? Json(s.comment) : Json(nullptr) },
            { "mgr_comment_en", s.comment ? Json(s.comment) : Json(nullptr) },
            { "employee_id", s.staff ? Json(demoStaffId(s.staff)) : Json(nullptr) },
            { "reported_by", "Manager" }, { "created_at", DemoStore::_isoUtc(filed) } };
        // A single still goes into image_url, while two stills or a clip go into media_urls, with
        // media_types naming the kind at the same index. With 0 photos all three stay null.
        if (s.photos == 1) {
            row["image_url"] = bucket.getPublicUrl(opsaStillPath(n, 1)).toStdString();
        } else if (s.photos == 2) {
            row["media_urls"] = Json::array({ bucket.getPublicUrl(opsaStillPath(n, 1)).toStdString(),
                bucket.getPublicUrl(opsaStillPath(n, 2)).toStdString() });
            row["media_types"] = Json::array({ "photo", "photo" });
        } else if (s.photos < 0) {
            row["media_urls"] = Json::array({ "https://media.quillora-demo.example/cctv/clip-0412.mp4" });
            row["media_types"] = Json::array({ "video" });
        }
        // A case needs a member of staff as well as the action, since it is filed against that
        // person. Among these seeds only the late opening, with staff number 13, opens one, and
        // the case takes the report's own filing time.
        if (QString::fromLatin1(s.action) == QLatin1String("Misconduct") && s.staff)
            cases.push_back(Json { { "tenant_id", tenant }, { "employee_id", demoStaffId(s.staff) },
                { "type", s.category }, { "description", s.details }, { "status", "pending" },
                { "created_at", DemoStore::_isoUtc(filed) } });
        reports.push_back(std::move(row)); // newest first, as the seeds stand
    }
    // Generated ids follow the table order: the reports, then their cases.
    for (Json& c : cases) {
        Json withId { { "id", DemoStore::newId() } };
        for (auto it = c.begin(); it != c.end(); ++it)
            withId[it.key()] = it.value();
        misconducts.push_back(std::move(withId));
    }
})

QUILLORA_DEMO_STORAGE_SEEDER(60_opsa_cctv, [](DemoTables&, DemoStorage& storage) {
    // Counts as the report seeder does, from 1 and including reports without stills; skipping
    // those would shift the later paths away from the stored URLs.
    int n = 0;
    for (const OpsaCctvSeed& s : kOpsaCctvSeeds) {
        ++n;
        // A clip's -1 becomes 0 here, so nothing is drawn for it. The third report gets two
        // stills, with seeds 4 and 5, captioned CAM 04 and CAM 05, and its figure moves from x =
        // 580 to x = 650.
        for (int still = 1; still <= std::max(0, s.photos); ++still)
            storage.put(kOpsaBucket, opsaStillPath(n, still).toStdString(),
                opsaCctvStill(n + still,
                    QStringLiteral("CAM %1  %2")
                        .arg(n + still, 2, 10, QLatin1Char('0'))
                        .arg(QString::fromLatin1(s.time))),
                "image/png");
    }
})

// The maintenance copilot's answer lives beside its seeded data (demo_equipment.cpp).
Json demoMaintenanceCopilotAnswer(const Json& body);

// The CCTV classifier reads a still and names the closest category; other callers of
// the same function get a short plain answer.
QUILLORA_DEMO_FUNCTION(opsa_claude_proxy, "claude-proxy", [](const Json& body) {
    // The order of the checks decides the answer: an assistant chat goes first, then the
    // maintenance copilot, and only then does an image count. A copilot question with a picture
    // therefore still reaches the copilot.
    if (demoIsAssistantChat(body))
        return demoAssistantAnswer(body);
    bool hasImage = false;
    const Json& messages = rowField(body, "messages");
    if (messages.is_array())
        for (const Json& m : messages) {
            // Content that is not a list of parts, such as a plain string, cannot hold an image
            // part and is passed over.
            const Json& content = rowField(m, "content");
            if (content.is_array())
                for (const Json& part : content)
                    hasImage = hasImage || rowText(part, "type") == QLatin1String("image");
        }
    if (rowText(body, "system").contains(QLatin1String("Maintenance Copilot")))
        return demoMaintenanceCopilotAnswer(body);
    // The answer is the same for any image. The JSON object follows a line of prose inside the
    // text, so the text as a whole does not parse as JSON.
    if (hasImage)
        return Json { { "text",
            "Reviewed the still.\n{\"category\":\"Uniform Violation\",\"details\":\"Staff member at the "
            "counter "
            "without a hair net or cap\"}" } };
    return Json { { "text",
        "This is the demo assistant: connect your company to get answers from your own data." } };
})

// Fills the English texts the new reports lack: a text already in English is kept as
// written; the demo has no translator, so an Arabic text stays untranslated.
QUILLORA_DEMO_FUNCTION(opsa_translate_cctv, "translate-cctv", [](const Json&) {
    int translated = 0;
    // Without a reports table there is nothing to fill and the answer is a count of 0.
    Rows* reports = DemoStore::tables().find("cctv_reports");
    if (reports)
        for (Json& r : *reports) {
            for (const auto& [from, to] :
                { std::pair { "details", "details_en" }, std::pair { "mgr_comment", "mgr_comment_en" } }) {
                const QString original = rowText(r, from);
                // An English text already present is never overwritten, so a second call with no
                // new reports counts 0.
                if (original.isEmpty() || !rowText(r, to).isEmpty() || opsaHasArabic(original))
                    continue;
                r[to] = original.toStdString();
                // Counts texts, not reports: a report that gets both its details and its comment
                // filled adds 2.
                ++translated;
            }
        }
    return Json { { "translated", translated } };
})

} // namespace app
