// The demo's SMS wallet, SMS gateway, payment page and phone push.
//
// The wallet is a ledger of movements kept in a table of the demo's own
// ("demo_sms_ledger"): the balance is the sum of the deltas, this month's use the sum of
// this month's sends. `sms-broadcast` takes the SMS a message needs from it and answers
// how many phones it reached; when the wallet is too small it refuses with status 402
// (Payment Required) and the refusal's fields, and sends nothing. The payment page is an https address
// of the demo's own; a push reaches nobody and says so.
//
// Seeded: message templates, past broadcasts to staff and guests, in-app broadcasts of
// the last two days, the guests' area, brand and spend where the guest list lacks them
// and the staff's departments where they lack one.

#include "app/demo/demo_sms.h"

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_store.h"
#include "app/utils/sms_segments.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"

#include <QDate>

#include <array>
#include <cmath>

namespace app {

namespace {

// Serves the demo's SMS calls from the DemoStore tables, with the ledger as the one piece of state
// that the wallet and the send share. A send that costs something appends a negative movement, and
// the next wallet call sees it because both add the ledger up afresh instead of storing a balance.
// The payment page and the push touch no table. The seeder reads branches and employees, so those
// rows must be there first, and it appends its own rows without looking for earlier ones, so a
// second run on the same tables would double them.
constexpr const char* kDemoSmsLedger = "demo_sms_ledger";

// A negative argument gives a time in the past. The text is in UTC and starts with year and month,
// which demoSmsWallet relies on when it matches movements by prefix.
std::string demoSmsIso(qint64 secsFromNow)
{
    return platform::toUtf8(
        platform::clock().nowUtc().toUTC().addSecs(secsFromNow).toString(Qt::ISODateWithMs));
}

// Takes the tenant from the first employee row; with no employees the seeded rows carry an empty
// tenant id.
std::string demoSmsTenant(const DemoTables& t)
{
    const Rows& employees = t.rows("employees");
    return employees.empty() ? std::string() : rowText(employees.front(), "tenant_id").toStdString();
}

// Adds up the whole ledger, expired allowances included. A delta that gives no whole number counts
// as 0 instead of spoiling the sum.
qint64 demoSmsBalance(const Rows& ledger)
{
    qint64 sum = 0;
    for (const Json& e : ledger)
        sum += wholeNumber(rowNumber(e, "delta")).value_or(0);
    return sum;
}

// Counts outlets by adding the condition as 0 or 1; the back office earns no allowance. The wallet
// and the seeder share this count, so the allowance shown and the seeded credit agree.
qint64 demoSmsActiveBranches(const DemoTables& t)
{
    qint64 n = 0;
    for (const Json& b : t.rows("branches"))
        n += rowFlag(b, "is_active") && !rowFlag(b, "is_back_office");
    return n;
}

} // namespace

Json demoSmsWallet()
{
    DemoTables& t = DemoStore::tables();
    const Rows& ledger = t.ensure(kDemoSmsLedger);
    // The month is taken in UTC, like the created_at texts it is compared with; a local month
    // would miscount movements near midnight on the first.
    const QString month = platform::clock().nowUtc().toString(QStringLiteral("yyyy-MM"));
    qint64 used = 0;
    for (const Json& e : ledger) {
        const qint64 delta = wholeNumber(rowNumber(e, "delta")).value_or(0);
        const QString reason = rowText(e, "reason");
        // An expired allowance lowers the balance but is not use, so it is left out. Subtracting
        // the negative delta makes the total positive: -48, -4 and -22 in the current month give
        // 74.
        if (delta < 0 && reason != QLatin1String("allowance_expired")
            && rowText(e, "created_at").startsWith(month))
            used -= delta;
    }
    // The order comes from the position in the ledger, not from created_at, so new movements have
    // to be appended at the end.
    Json history = Json::array();
    // Newest first, the last twenty movements.
    for (auto it = ledger.rbegin(); it != ledger.rend() && history.size() < 20; ++it)
        history.push_back(Json { { "reason", rowField(*it, "reason") },
            { "created_at", rowField(*it, "created_at") }, { "delta", rowField(*it, "delta") } });
    // The allowance is worked out from the branches as they are now, so it can differ from the
    // monthly_allowance movement already in the ledger. Three active outlets give 300.
    return Json { { "balance", demoSmsBalance(ledger) }, { "allowance", demoSmsActiveBranches(t) * 100 },
        { "used_month", used }, { "history", history } };
}

// Prices the message first, checks the balance next and writes last, so a refusal leaves the
// ledger as it was. Two segments to five phones need 10 and add a movement of -10.
Json demoSmsSend(const Json& body)
{
    DemoTables& t = DemoStore::tables();
    Rows& ledger = t.ensure(kDemoSmsLedger);
    qint64 phones = 0;
    // Anything but an array leaves the count at 0. The string test has to come before get, which
    // throws on other types; empty strings are skipped, and a number listed twice is counted and
    // charged twice.
    if (const Json& list = rowField(body, "phones"); list.is_array())
        for (const Json& p : list)
            phones += p.is_string() && !p.get<std::string>().empty();
    // Widened before multiplying so that the product is computed in 64 bits.
    const qint64 needed = qint64(smsSegments(rowText(body, "message"))) * phones;
    const qint64 balance = demoSmsBalance(ledger);
    // A message that costs exactly the balance still goes out and leaves the wallet at 0.
    if (needed > balance)
        throw DemoFunctionRefusal(
            402, Json { { "error", "insufficient_credits" }, { "needed", needed }, { "balance", balance } });
    // A send without cost, such as one with no phones, leaves no zero movement in the history.
    if (needed > 0)
        ledger.push_back(Json { { "id", DemoStore::newId() }, { "reason", "broadcast" }, { "delta", -needed },
            { "created_at", demoSmsIso(0) } });
    return Json { { "sent", phones }, { "failed", 0 } };
}

// Adds no movement to the ledger, so asking for a payment page leaves the balance unchanged.
Json demoSmsCheckout(const Json& body)
{
    return Json { { "url",
        "https://pay.quillora.app/demo/checkout?pack=" + rowText(body, "pack").toStdString() } };
}

Json demoSmsPush(const Json&)
{
    return Json { { "sent", 0 }, { "devices", 0 } };
}

namespace {

void demoSmsSeed(DemoTables& t)
{
    const std::string tenant = demoSmsTenant(t);

    // The wallet's movements, oldest first.
    Rows& ledger = t.ensure(kDemoSmsLedger);
    // Must be the same count as the wallet uses, since it sets the size of the seeded monthly
    // allowance below.
    const qint64 branches = demoSmsActiveBranches(t);
    const QDate today = platform::clock().nowUtc().date();
    // Seconds back from now to the first of the month, one hour earlier in the day: on the 15th at
    // 10:00 this reaches the 1st at 09:00.
    const qint64 intoMonth = (today.day() - 1) * 86400LL + 3600;
    struct Movement {
        const char* reason;
        qint64 delta;
        // A positive age; it is negated when the movement is written.
        qint64 secsAgo;
    };
    // The deltas add up to 1140 plus 100 for each active outlet, so three outlets start with a
    // balance of 1440. Changing an entry changes what demoSmsSend can afford.
    const std::array<Movement, 7> moves { {
        { "stripe_pack", 1000, 40 * 86400LL },
        { "allowance_expired", -36, intoMonth + 60 },
        { "monthly_allowance", branches * 100, intoMonth },
        { "broadcast", -48, intoMonth / 2 + 7200 },
        { "scheduled_report", -4, intoMonth / 3 + 3600 },
        { "manual_grant", 250, 5400 },
        { "broadcast", -22, 1800 },
    } };
    for (const Movement& m : moves)
        ledger.push_back(Json { { "id", DemoStore::newId() }, { "reason", m.reason }, { "delta", m.delta },
            { "created_at", demoSmsIso(-m.secsAgo) } });

    Rows& templates = t.ensure("sms_templates");
    // Either language may be nullptr, so that templates with one text only are covered too.
    struct Template {
        const char* name;
        const char* category;
        const char* en;
        const char* ar;
    };
    const std::array<Template, 6> texts { {
        { "Shift reminder", "hr",
            "Reminder: your shift starts at {time} tomorrow. Please arrive 10 minutes early.",
            "تذكير: تبدأ ورديتك غداً الساعة {time}. يرجى الحضور قبلها بعشر دقائق." },
        { "Payday", "finance", "Salaries for this month have been transferred. Check your bank account.",
            "تم تحويل رواتب هذا الشهر. يرجى مراجعة حسابك البنكي." },
        { "Staff iftar", "events", "Join us for the staff iftar on Thursday at the main branch.", nullptr },
        { "Deep clean", "ops", "Deep cleaning tonight after closing. All kitchen staff please stay 1 hour.",
            "تنظيف شامل الليلة بعد الإغلاق. على جميع العاملين بالمطبخ البقاء ساعة إضافية." },
        { "Uniform check", "ops", nullptr, "فحص الزي الرسمي غداً قبل بدء الوردية." },
        { "Welcome", "general", "Welcome to the team! Your manager will meet you at the entrance.",
            "أهلاً بك في الفريق! سيقابلك مديرك عند المدخل." },
    } };
    // The pointer is tested before a Json is built from it, because a string cannot be made from a
    // null pointer; the missing language is stored as null.
    for (const Template& x : texts)
        templates.push_back(Json { { "id", DemoStore::newId() }, { "name", x.name },
            { "category", x.category }, { "message_en", x.en ? Json(x.en) : Json(nullptr) },
            { "message_ar", x.ar ? Json(x.ar) : Json(nullptr) }, { "tenant_id", tenant } });

    Rows& sms = t.ensure("sms_broadcasts");
    const Rows& outlets = t.rows("branches");
    const Json firstBranch = outlets.empty() ? Json(nullptr) : rowField(outlets.front(), "id");
    struct Sent {
        const char* name;
        const char* message;
        const char* status;
        const char* target;
        int recipients, sent, failed;
        qint64 secsAgo;
    };
    // In finished broadcasts sent and failed add up to the recipients, as in 11 + 1 = 12; the one
    // still sending has 0 in both.
    const std::array<Sent, 5> sends { {
        { "Weekend shift reminder", "Reminder: weekend shifts start at 9:00. Please arrive on time.", "sent",
            "all_employees", 24, 24, 0, 6 * 86400LL },
        { "Customers · Zamalek", "This week only: 20% off brunch at Azure Bistro. Show this SMS.", "sent",
            "customers", 12, 11, 1, 3 * 86400LL },
        { "Kitchen deep clean", "Deep cleaning tonight after closing.", "failed", "department", 5, 0, 5,
            2 * 86400LL },
        { "Branch meeting", "Team meeting tomorrow at 8:00 before opening.", "sent", "branch", 7, 6, 1,
            86400LL },
        { "Ramadan hours", "From Saturday we open at 18:00 until 02:00.", "sending", "all_employees", 24, 0,
            0, 900 },
    } };
    for (const Sent& s : sends) {
        const std::string at = demoSmsIso(-s.secsAgo);
        // Wrapped in string_view so that the text is compared and not the pointer.
        const bool branch = std::string_view(s.target) == "branch";
        const bool dept = std::string_view(s.target) == "department";
        // A failed broadcast counts as finished too: it gets a sent_at 40 seconds after its
        // created_at, while one still sending gets null.
        const bool finished = std::string_view(s.status) != "sending";
        sms.push_back(Json { { "id", DemoStore::newId() }, { "name", s.name }, { "message", s.message },
            { "status", s.status }, { "target_type", s.target },
            { "target_branch_id", branch ? firstBranch : Json(nullptr) },
            { "target_dept", dept ? Json("Kitchen") : Json(nullptr) }, { "recipient_count", s.recipients },
            { "lang", "en" }, { "sent_count", s.sent }, { "failed_count", s.failed },
            { "sent_at", finished ? Json(demoSmsIso(-s.secsAgo + 40)) : Json(nullptr) }, { "created_at", at },
            { "tenant_id", tenant } });
    }

    Rows& popups = t.ensure("broadcast_messages");
    struct Popup {
        const char* title;
        const char* body;
        const char* by;
        qint64 secsAgo;
    };
    const std::array<Popup, 3> notes { {
        { "Health inspection Thursday",
            "Inspectors visit all branches on Thursday. Fridges and logs must be ready.", "Karim Nassar",
            3 * 3600LL },
        { "New menu live", "The spring menu is live on every till from today.", "Karim Nassar", 26 * 3600LL },
        { "Eid bonus", "The Eid bonus is paid with this month's salary.", "Owner", 5 * 86400LL },
    } };
    for (const Popup& p : notes)
        popups.push_back(Json { { "id", DemoStore::newId() }, { "title", p.title }, { "body", p.body },
            { "created_by_name", p.by }, { "created_at", demoSmsIso(-p.secsAgo) }, { "tenant_id", tenant } });

    // The guests' area, last brand and spend, where the guest list has none.
    static constexpr std::array<const char*, 5> areas { "Zamalek", "Maadi", " New Cairo ", "Heliopolis",
        "Maadi" };
    static constexpr std::array<const char*, 3> brands { "Azure Bistro", "Coast Café", "Azure Bistro" };
    // Counts all guests, also those that already have values, so what a guest receives depends on
    // its place in the table alone.
    int k = 0;
    for (Json& g : t.ensure("crm_guests")) {
        // Every ninth guest without the key (k = 8, 17, ...) gets a null area, so the missing case
        // shows up. A key that is present is kept, even when its value is null.
        if (!g.contains("area"))
            g["area"] = k % 9 == 8 ? Json(nullptr) : Json(areas[std::size_t(k) % areas.size()]);
        if (!g.contains("last_brand"))
            g["last_brand"] = brands[std::size_t(k) % brands.size()];
        // Spreads the spend between 350 and 5549 without randomness: k = 7 gives 5481 and k = 8
        // wraps round to 1014.
        if (!g.contains("total_spend"))
            g["total_spend"] = 350 + (k * 733) % 5200;
        ++k;
    }

    // A department for every member of staff without one.
    static constexpr std::array<const char*, 6> departments { "Kitchen", "Service", "Cashier", "Management",
        "Delivery", "Security" };
    // Starts again for the staff; the seventh employee (k = 6) is back at Kitchen if the
    // department is missing.
    k = 0;
    for (Json& e : t.ensure("employees")) {
        if (!e.contains("department"))
            e["department"] = departments[std::size_t(k) % departments.size()];
        ++k;
    }
}

} // namespace

} // namespace app

// The wallet takes no arguments, so the lambda drops the request's parameters.
QUILLORA_DEMO_RPC(sms_wallet, [](const ::app::Json&) { return ::app::demoSmsWallet(); })
QUILLORA_DEMO_FUNCTION(sms_broadcast, "sms-broadcast", ::app::demoSmsSend)
QUILLORA_DEMO_FUNCTION(checkout_session, "create-checkout-session", ::app::demoSmsCheckout)
QUILLORA_DEMO_FUNCTION(push_notification, "send-push-notification", ::app::demoSmsPush)
QUILLORA_DEMO_SEEDER(60_sms, [](::app::DemoTables& t) { ::app::demoSmsSeed(t); })
