// The demo group's guests beyond the built-in sample: spend, area and last visit of
// each CRM profile, a few logged interactions, loyalty phones and tiers, gift cards in
// every state, review sources and links, two rating snapshots per outlet with
// TripAdvisor figures, campaign details, today's bookings at Downtown with its
// waitlist, and the voice box's letters (three from one device).

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDateTime>
#include <QTimeZone>

#include <array>
#include <string>

namespace app {

namespace {

// Completes guest-facing demo rows that are already in the tables and adds new ones beside them.
// Guests, loyalty accounts, reviews, branches, campaigns and reservations are edited in place,
// while interactions, gift cards, ratings, waitlist entries and letters are appended. One seeder
// does it all in a single pass, using small helpers for ids and for three kinds of time: an age
// from now, an offset from local midnight, and a wall-clock time without a zone. Variety comes
// from the row index modulo a small number, so the values depend on the order of the rows.
constexpr const char* kDemoGuestsTenant = "demo";

// Takes an age in seconds and gives UTC text with milliseconds. It reads the clock at each call,
// so two seedings on one day give different values.
std::string demoGuestsUtcAgo(qint64 secs)
{
    return platform::clock().nowUtc().addSecs(-secs).toString(Qt::ISODateWithMs).toStdString();
}

// A moment `secs` before the local midnight that opens today, so every seeding of one
// day gives the same value.
std::string demoGuestsBeforeToday(qint64 secs)
{
    // Midnight is built in the local zone first and converted to UTC after; taking midnight in UTC
    // would move the start of the day by the zone's offset. A negative `secs` gives a moment after
    // midnight.
    const QDateTime midnight(platform::clock().nowLocal().date(), QTime(0, 0), platform::clock().localZone());
    return midnight.toUTC().addSecs(-secs).toString(Qt::ISODateWithMs).toStdString();
}

// A wall-clock booking moment on the local date `dayOffset` days from today.
std::string demoGuestsWall(int dayOffset, int hour, int minute)
{
    const QDate d = platform::clock().nowLocal().date().addDays(dayOffset);
    // UTC serves only as a zone without clock changes, so the hour and minute come out as given.
    // The pattern writes no offset: 19:30 becomes "T19:30:00.000".
    return QDateTime(d, QTime(hour, minute), QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
        .toStdString();
}

// A logged interaction's kind as the guest team typed it: in the language the demo is
// entered in (the kind is free text, compared with nothing).
std::string demoInteractionKind(const char* kind)
{
    if (!app::isArabic())
        return kind;
    // A kind with no Arabic wording falls through to the English text below.
    if (const std::optional<QString> ar = screenWording(u"DemoInteractionKinds", QString::fromUtf8(kind)))
        return ar->toStdString();
    return kind;
}

// Adding 1000 keeps the number at four digits for k from 0 to 8999. The prefix keeps the tables
// apart, so k must be unique within one prefix.
std::string demoGuestsId(const char* prefix, int k)
{
    return std::string(prefix) + std::to_string(1000 + k);
}

// The tables edited in place must be filled before this runs: on an empty one the loops do nothing
// and no row is created. References to several tables are held across later ensure calls, so
// ensure must not move existing tables.
void demoGuestsSeed(DemoTables& t)
{
    static constexpr std::array<const char*, 6> areas { "Zamalek", "Maadi", "New Cairo", "Heliopolis",
        "Sheikh Zayed", "Dokki" };
    static constexpr std::array<const char*, 5> items { "Sea bass, lemonade", "Flat white ×2, croissant",
        "Classic burger, fries", "Mango juice, shakshuka", "Grilled chicken bowl" };
    Rows& guests = t.ensure("crm_guests");
    for (std::size_t k = 0; k < guests.size(); ++k) {
        Json& g = guests[k];
        const double visits = rowNumber(g, "visits");
        // The spend per visit runs from 420 to 630 in steps of 35 and then starts over: the guest
        // at k = 3 with 10 visits gets 10 * 525 = 5250.
        g["total_spend"] = int(visits * (420 + 35 * int(k % 7)));
        g["area"] = areas[k % areas.size()];
        g["last_brand"] = k % 2 == 0 ? "Azure Bistro" : "Coast Café";
        // Every third guest gets no last_items from here, so readers have to cope with the field
        // being absent.
        if (k % 3 != 2)
            g["last_items"] = items[k % items.size()];
        // Each guest was last seen 90 minutes before the one ahead: k = 0 gives 23:00 yesterday
        // and k = 1 gives 21:30, on days without a clock change.
        g["last_seen"] = demoGuestsBeforeToday(qint64(k) * 5400 + 3600);
    }

    Rows& interactions = t.ensure("crm_interactions");
    static constexpr std::array<std::pair<const char*, const char*>, 5> log { {
        { "visit", "Celebrated an anniversary on the terrace." },
        { "call", "Asked to book the window table next Friday." },
        { "complaint", "Food arrived lukewarm; offered a dessert on the house." },
        { "", "Prefers oat milk." },
        { "note", "" },
    } };
    // Each further guest gets one entry less: five, four and three, twelve in all. The blank kind
    // thus reaches the first two guests and the blank note only the first. The unsigned
    // subtraction cannot wrap, because k stays below 3 and the log has five entries. The ids use k
    // * 10 + l, which stays unique while the log has at most ten entries.
    for (std::size_t k = 0; k < 3 && k < guests.size(); ++k)
        for (std::size_t l = 0; l < log.size() - k; ++l)
            interactions.push_back(Json { { "id", demoGuestsId("demo-int-", int(k * 10 + l)) },
                { "guest_id", rowText(guests[k], "id").toStdString() }, { "kind", demoInteractionKind(log[l].first) },
                { "note", log[l].second }, { "created_at", demoGuestsUtcAgo(qint64(l) * 86400 * 3 + 7200) },
                { "tenant_id", kDemoGuestsTenant } });

    Rows& loyalty = t.ensure("loyalty_accounts");
    static constexpr std::array<const char*, 4> tiers { "Gold", "Silver", "", "Platinum" };
    for (std::size_t k = 0; k < loyalty.size(); ++k) {
        Json& a = loyalty[k];
        // The step of 37 gives each account its own number: k = 1 ends in 5550137.
        a["phone"] = "+20 10" + std::to_string(5550100 + int(k) * 37);
        // A blank tier is not written at all, so the third account of each four keeps whatever
        // tier field it already had, or none.
        if (tiers[k % tiers.size()][0] != '\0')
            a["tier"] = tiers[k % tiers.size()];
        a["created_at"] = demoGuestsUtcAgo(qint64(k) * 86400 * 4 + 600);
    }

    Rows& cards = t.ensure("gift_cards");
    struct Card {
        const char* code;
        int initial;
        int balance;
        const char* status;
    };
    // The balance is what is left of the initial value: GIFT-2402 has 180 of 500, and the redeemed
    // card has 0. The statuses are stored as spelled here, including the capital in "Expired".
    static constexpr std::array<Card, 6> gift { {
        { "GIFT-2401", 1000, 1000, "active" },
        { "GIFT-2402", 500, 180, "active" },
        { "GIFT-2403", 750, 0, "redeemed" },
        { "GIFT-2404", 300, 300, "Expired" },
        { "GIFT-2405", 250, 250, "void" },
        { "GIFT-2406", 1500, 1500, "frozen" },
    } };
    for (std::size_t k = 0; k < gift.size(); ++k)
        cards.push_back(Json { { "id", demoGuestsId("demo-gift-", int(k)) }, { "code", gift[k].code },
            { "initial_value", gift[k].initial }, { "balance", gift[k].balance },
            { "status", gift[k].status }, { "branch_id", demoOutletId(int(k)) },
            { "created_at", demoGuestsUtcAgo(qint64(k) * 86400 * 6 + 900) },
            { "tenant_id", kDemoGuestsTenant } });

    Rows& reviews = t.ensure("guest_reviews");
    for (std::size_t k = 0; k < reviews.size(); ++k) {
        Json& r = reviews[k];
        // The fourth review of each four is from TripAdvisor, the other three from Google; source
        // and link follow the same flag so that they agree.
        const bool ta = k % 4 == 3;
        r["source"] = ta ? "tripadvisor" : "google";
        r["source_url"] = ta ? "https://www.tripadvisor.com/ShowUserReviews-demo-" + std::to_string(k)
                             : "https://maps.google.com/?cid=demo" + std::to_string(k);
    }

    Rows& ratings = t.ensure("branch_ratings");
    // Both arrays are indexed by outlet number, so they need an entry for each outlet below
    // kDemoOutlets.
    static constexpr std::array<double, 3> latest { 4.6, 4.4, 4.1 };
    static constexpr std::array<int, 3> counts { 1184, 862, 431 };
    for (int i = 0; i < kDemoOutlets; ++i) {
        const QDate today = platform::clock().nowLocal().date();
        ratings.push_back(Json { { "id", demoGuestsId("demo-rating-", i) }, { "branch_id", demoOutletId(i) },
            { "rating", latest[std::size_t(i)] }, { "review_count", counts[std::size_t(i)] },
            { "snapshot_date", today.toString(Qt::ISODate).toStdString() },
            { "tenant_id", kDemoGuestsTenant } });
        // The snapshot of a week ago lies 0.2 and 40 reviews below today's: the first outlet goes
        // from 1144 to 1184 reviews. Its ids are offset by 10, so they stay clear of today's for
        // up to ten outlets.
        ratings.push_back(
            Json { { "id", demoGuestsId("demo-rating-", 10 + i) }, { "branch_id", demoOutletId(i) },
                { "rating", latest[std::size_t(i)] - 0.2 }, { "review_count", counts[std::size_t(i)] - 40 },
                { "snapshot_date", today.addDays(-7).toString(Qt::ISODate).toStdString() },
                { "tenant_id", kDemoGuestsTenant } });
    }
    for (Json& b : t.ensure("branches")) {
        // Copied into a std::string so that the comparisons below go by content. Branches other
        // than the first two outlets stay untouched, and the second gets a link but no rating or
        // count.
        const std::string id = rowText(b, "id").toStdString();
        if (id == demoOutletId(0)) {
            b["tripadvisor_rating"] = 4.5;
            b["tripadvisor_review_count"] = 212;
            b["tripadvisor_url"] = "https://www.tripadvisor.com/Restaurant_Review-demo-downtown";
        } else if (id == demoOutletId(1)) {
            b["tripadvisor_url"] = "http://www.tripadvisor.com/Restaurant_Review-demo-marina";
        }
    }

    Rows& campaigns = t.ensure("marketing_campaigns");
    // Both campaigns are edited or neither is; with fewer than two rows the indexing below would
    // run past the end.
    if (campaigns.size() >= 2) {
        campaigns[0]["channel"] = "sms";
        campaigns[0]["segment"] = "Zamalek regulars";
        campaigns[0]["body"] = "Terrace nights are back this Thursday — live oud from 8 PM.";
        // The negative offset points forward: two days and 20 hours after the midnight that opened
        // today, which is 20:00 local time the day after tomorrow unless the clocks change.
        campaigns[0]["scheduled_for"] = demoGuestsBeforeToday(-(2 * 86400 + 20 * 3600));
        // Stored as text here and as a number in the second campaign, so readers of sent_count
        // meet both types.
        campaigns[0]["sent_count"] = "0";
        campaigns[0]["created_at"] = demoGuestsUtcAgo(3600);
        campaigns[1]["channel"] = "email";
        campaigns[1]["body"] = "Double points on every visit this weekend.";
        campaigns[1]["sent_count"] = 0;
        campaigns[1]["created_at"] = demoGuestsUtcAgo(86400);
    }

    // Today's bookings at Downtown (and one tomorrow), each status once.
    Rows& bookings = t.ensure("reservations");
    struct Booking {
        const char* guest;
        int party;
        int day, hour, minute;
        const char* table;
        const char* status;
        const char* notes;
    };
    static constexpr std::array<Booking, 5> plan { {
        { "Mariam Adel", 4, 0, 13, 0, "T2", "seated", "" },
        { "Omar Nabil", 2, 0, 19, 30, "T4", "booked", "Window seat, anniversary" },
        { "Hana Samir", 6, 0, 20, 0, "", "no_show", "" },
        { "Youssef Kamal", 3, 0, 21, 0, "T7", "booked", "" },
        { "Laila Fathy", 2, 1, 20, 0, "T4", "booked", "" },
    } };
    // The plan is laid over existing rows by position, and the shorter of the two lists ends the
    // loop; extra reservations keep their old values.
    for (std::size_t k = 0; k < bookings.size() && k < plan.size(); ++k) {
        Json& b = bookings[k];
        const Booking& p = plan[k];
        b["branch_id"] = demoOutletId(0);
        b["guest_name"] = p.guest;
        b["phone"] = "+20 12" + std::to_string(4440100 + int(k) * 11);
        b["party_size"] = p.party;
        b["reserved_for"] = demoGuestsWall(p.day, p.hour, p.minute);
        // Empty table and notes are skipped rather than written as blanks, so a value already on
        // the row would remain.
        if (p.table[0] != '\0')
            b["table_ref"] = p.table;
        b["status"] = p.status;
        if (p.notes[0] != '\0')
            b["notes"] = p.notes;
        b["created_at"] = demoGuestsUtcAgo(86400 + qint64(k) * 600);
    }

    Rows& waitlist = t.ensure("waitlist");
    static constexpr std::array<std::pair<const char*, int>, 3> walkins { { { "Karim Hassan", 3 },
        { "Nour Ali", 2 }, { "Tarek Mostafa", 5 } } };
    // Quoted waits are 10, 15 and 20 minutes, and the entries were made 5, 20 and 35 minutes ago.
    // Only the last walk-in is already seated.
    for (std::size_t k = 0; k < walkins.size(); ++k)
        waitlist.push_back(Json { { "id", demoGuestsId("demo-wait-", int(k)) },
            { "branch_id", demoOutletId(0) }, { "guest_name", walkins[k].first },
            { "party_size", walkins[k].second }, { "quoted_wait_min", 10 + 5 * int(k) },
            { "status", k == 2 ? "seated" : "waiting" },
            { "created_at", demoGuestsUtcAgo(qint64(k) * 900 + 300) }, { "tenant_id", kDemoGuestsTenant } });

    Rows& letters = t.ensure("voice_letters");
    struct Letter {
        const char* category;
        const char* body;
        const char* sender;
        const char* device;
        bool read;
        int outlet;
    };
    // An empty category or device means the field is left out of the row, while the sender is
    // stored as it stands, even when blank or only spaces.
    static constexpr std::array<Letter, 8> mail { {
        { "theft", "Cash drawer at the bar was short twice this week during the late shift.", "",
            "ab12-cd34-ef56", false, 0 },
        { "safety", "The fire exit near the kitchen is blocked by boxes again.", "   ", "ab12-cd34-ef56",
            false, 0 },
        { "complaint", "Shift swaps are approved without asking the team.", "Ahmed", "", true, 1 },
        { "suggestion", "A staff meal rota would help the morning team.", "", "77f0-9a1b", false, 2 },
        { "harassment", "A customer keeps making rude comments to the servers.", "", "ab12-cd34-ef56", false,
            1 },
        { "", "Thank you for fixing the AC in the locker room.", "Sara", "ab-c", true, 2 },
        { "other", "Can the schedule be posted a week earlier?", "", "", true, 0 },
        { "complaint", "The dishwasher has been leaking since Monday.", "", "5c5c-0011", false, 1 },
    } };
    for (std::size_t k = 0; k < mail.size(); ++k) {
        // Letters run from newest to oldest: the first is 20 minutes old, and each next one 20000
        // seconds older, a little over five and a half hours.
        Json row { { "id", demoGuestsId("demo-letter-", int(k)) },
            { "branch_id", demoOutletId(mail[k].outlet) }, { "body", mail[k].body },
            { "sender_name", mail[k].sender }, { "is_read", mail[k].read },
            { "created_at", demoGuestsUtcAgo(qint64(k) * 20000 + 1200) },
            { "tenant_id", kDemoGuestsTenant } };
        if (mail[k].category[0] != '\0')
            row["category"] = mail[k].category;
        if (mail[k].device[0] != '\0')
            row["device_id"] = mail[k].device;
        letters.push_back(std::move(row));
    }
}

} // namespace

} // namespace app

QUILLORA_DEMO_SEEDER(60_guests, [](app::DemoTables& t) { app::demoGuestsSeed(t); })
