// Training and workforce analytics in demo mode: the programme catalogue with its
// categories, durations and repeat intervals, sessions before and after today with
// trainers, rooms and seats, enrolment outcomes, the staff who left over the last two
// years (matched to the roster by their old employee numbers), the hires per year, and
// the review quarters and notes. The report centre's step seeds the first programmes,
// sessions and passes; this step fills in what they lack and adds the rest.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDate>
#include <array>
#include <map>
#include <string>

namespace app {

namespace {

constexpr const char* kTrainingTenant = "demo";

std::string trainingDay(int daysFromToday)
{
    return platform::clock().nowLocal().date().addDays(daysFromToday).toString(Qt::ISODate).toStdString();
}

std::string trainingAgo(qint64 secs)
{
    return DemoStore::_isoUtc(platform::clock().nowUtc().addSecs(-secs));
}

// A moment on a day before today, fixed for the day (the same whenever the day is seeded).
std::string trainingEnrolledAt(int daysAgo, int minute)
{
    return trainingDay(-daysAgo) + "T08:" + (minute % 60 < 10 ? "0" : "") + std::to_string(minute % 60)
        + ":00.000Z";
}

std::string trainingId(const char* prefix, int n)
{
    return std::string("tr-") + prefix + "-" + std::to_string(n);
}

struct TrainingProgramSeed {
    const char* name;
    const char* category;
    const char* description;
    double hours;
    int score;
    int recurrence; // 0: one-time
    bool mandatory;
    bool active;
};

// The report centre's four programmes first (by name), then the ones added here.
constexpr std::array<TrainingProgramSeed, 10> kTrainingPrograms { {
    { "Food Safety Level 1", "food_safety", "Safe storage, temperatures and cross-contamination.", 2.0, 80,
        12, true, true },
    { "Fire Safety", "operations", "Extinguishers, exits and the evacuation drill.", 1.5, 70, 12, true,
        true },
    { "Allergen Awareness", "food_safety", "The fourteen allergens and how to tell a guest.", 1.0, 75, 0,
        true, true },
    { "Guest Service Basics", "service", "Greeting, order taking and handling a complaint.", 3.0, 70, 0,
        false, true },
    { "Hand Hygiene", "hygiene", "Washing, gloves and when to change them.", 0.5, 0, 6, false, true },
    { "New Joiner Orientation", "orientation", nullptr, 4.0, 0, 0, false, true },
    { "Cash Handling", "finance", "Opening float, drops and the end-of-day count.", 1.5, 80, 0, false, true },
    { "POS Basics", "technical", "Orders, voids and splitting a bill on the till.", 2.0, 70, 0, false, true },
    { "Payroll Self-Service", "hr", "Payslips, leave balances and requests in the app.", 1.0, 0, 0, false,
        true },
    { "Old Menu Briefing", "general", "Replaced by the new menu briefing.", 1.0, 0, 0, false, false },
} };

void trainingPrograms(DemoTables& t)
{
    Rows& programs = t.ensure("training_programs");
    int added = 0;
    for (const TrainingProgramSeed& p : kTrainingPrograms) {
        Json* row = nullptr;
        for (Json& r : programs)
            if (rowText(r, "name") == QLatin1String(p.name))
                row = &r;
        if (!row) {
            programs.push_back(Json { { "id", trainingId("program", added++) }, { "name", p.name },
                { "tenant_id", kTrainingTenant } });
            row = &programs.back();
        }
        Json& r = *row;
        r["name_ar"] = nullptr;
        r["category"] = p.category;
        r["description"] = p.description ? Json(p.description) : Json(nullptr);
        r["duration_hours"] = p.hours;
        r["passing_score"] = p.score > 0 ? Json(p.score) : Json(nullptr);
        r["recurrence_months"] = p.recurrence > 0 ? Json(p.recurrence) : Json(nullptr);
        r["is_mandatory"] = p.mandatory;
        r["is_active"] = p.active;
    }
}

QString trainingProgramId(const DemoTables& t, const char* name)
{
    for (const Json& r : t.rows("training_programs"))
        if (rowText(r, "name") == QLatin1String(name))
            return rowText(r, "id");
    return {};
}

void trainingSessions(DemoTables& t)
{
    Rows& sessions = t.ensure("training_sessions");
    static constexpr std::array<const char*, 3> trainers { "Mona Adel", "Karim Fathy", "Hala Samir" };
    // The report centre's sessions lie in the past: they were held and completed.
    int k = 0;
    for (Json& s : sessions) {
        if (rowField(s, "status").is_null())
            s["status"] = "completed";
        if (!s.contains("branch_id"))
            s["branch_id"] = k % 3 == 2 ? Json(nullptr) : Json(demoOutletId(k));
        if (!s.contains("trainer_name"))
            s["trainer_name"] = trainers[std::size_t(k % 3)];
        if (!s.contains("location"))
            s["location"] = "Training room";
        if (!s.contains("session_time"))
            s["session_time"] = "10:00 AM";
        if (!s.contains("capacity"))
            s["capacity"] = 12;
        ++k;
    }
    struct Upcoming {
        const char* program;
        int day;
        const char* status;
        int outlet; // -1: all branches
        const char* time;
        const char* location;
        int capacity; // 0: none
        int enrolled;
        bool mostlyPassed = false;
    };
    static constexpr std::array<Upcoming, 8> upcoming { {
        { "Food Safety Level 1", 1, "scheduled", 0, "10:00 AM", "Downtown training room", 12, 5 },
        { "Fire Safety", 3, "scheduled", -1, "3:00 PM", "Central Kitchen yard", 20, 8 },
        { "Allergen Awareness", 7, "scheduled", 1, nullptr, nullptr, 0, 0 },
        { "Guest Service Basics", 0, "in_progress", 2, "11:30 AM", "City Walk dining room", 10, 6 },
        { "Hand Hygiene", 5, "cancelled", 0, "9:00 AM", nullptr, 8, 0 },
        { "POS Basics", -3, "completed", 1, "4:00 PM", "Marina office", 6, 6 },
        { "Cash Handling", -21, "completed", 2, "2:00 PM", "City Walk office", 0, 4 },
        { "Allergen Awareness", -30, "completed", -1, "9:00 AM", "Downtown training room", 16, 16, true },
    } };
    Rows& enrolments = t.ensure("training_enrollments");
    static constexpr std::array<const char*, 6> outcomes { "passed", "attended", "passed", "failed",
        "no_show", "excused" };
    int n = 0;
    for (const Upcoming& u : upcoming) {
        const std::string id = trainingId("session", n);
        Json row { { "id", id }, { "program_id", trainingProgramId(t, u.program).toStdString() },
            { "branch_id", u.outlet < 0 ? Json(nullptr) : Json(demoOutletId(u.outlet)) },
            { "trainer_name", trainers[std::size_t(n % 3)] },
            { "location", u.location ? Json(u.location) : Json(nullptr) },
            { "session_date", trainingDay(u.day) }, { "session_time", u.time ? Json(u.time) : Json(nullptr) },
            { "status", u.status }, { "capacity", u.capacity > 0 ? Json(u.capacity) : Json(nullptr) },
            { "tenant_id", kTrainingTenant } };
        sessions.push_back(std::move(row));
        const bool held = u.day < 0;
        for (int e = 0; e < u.enrolled; ++e) {
            const int staff = 1 + (n * 5 + e * 3) % kDemoStaff;
            enrolments.push_back(Json { { "id", trainingId("enrolment", n * 20 + e) }, { "session_id", id },
                { "employee_id", demoStaffId(staff) },
                { "status",
                    !held ? "enrolled"
                          : (u.mostlyPassed && e % 5 != 4 ? "passed" : outcomes[std::size_t(e % 6)]) },
                { "enrolled_at", trainingEnrolledAt(1 + n, e) },
                { "completed_at", held ? Json(trainingDay(u.day) + "T17:00:00.000") : Json(nullptr) },
                { "tenant_id", kTrainingTenant } });
        }
        ++n;
    }
    // The report centre's passes carry their moment; an unknown outcome becomes enrolled.
    int m = 0;
    for (Json& e : enrolments) {
        if (rowText(e, "status") == QLatin1String("registered"))
            e["status"] = "enrolled";
        if (!e.contains("enrolled_at"))
            e["enrolled_at"] = trainingEnrolledAt(12 + m % 20, m);
        ++m;
    }
}

// The staff who left: resignations and terminations over the last two years, at the
// three outlets and the kitchen, most of them named on the roster by their old number.
void trainingLeavers(DemoTables& t)
{
    Rows& exits = t.ensure("staff_terminations");
    if (!exits.empty())
        return;
    std::vector<Json> numbers;
    for (const Json& e : t.rows("employees"))
        if (!rowField(e, "ihalvern_id").is_null())
            numbers.push_back(rowField(e, "ihalvern_id"));
    static constexpr std::array<const char*, 4> branchNames { "Downtown", "Marina", "City Walk",
        "Central Kitchen" };
    static constexpr std::array<const char*, 4> resignWhy { "Moved to another city", "Better offer",
        "Studies", "" };
    static constexpr std::array<const char*, 2> termWhy { "Repeated lateness", "Cash shortage at the till" };
    const QDate today = platform::clock().nowLocal().date();
    for (int k = 0; k < 46; ++k) {
        // Spread over 24 months back, more of them in the recent months.
        const int monthsBack = k % 4 == 0 ? 1 : (k * 7) % 24;
        QDate d = QDate(today.year(), today.month(), 1).addMonths(-monthsBack).addDays((k * 5) % 27);
        if (d > today)
            d = today.addDays(-(k % 9) - 1); // nobody has left in the future
        const bool resign = k % 5 != 1 && k % 5 != 3;
        Json number = numbers.empty() ? Json(nullptr) : numbers[std::size_t(k) % numbers.size()];
        if (k % 17 == 16)
            number = 99000 + k; // no longer on the roster
        exits.push_back(
            Json { { "id", trainingId("exit", k) }, { "ter_date", d.toString(Qt::ISODate).toStdString() },
                { "ter_reason", resign ? "resignation" : "termination" },
                { "reason", resign ? resignWhy[std::size_t(k % 4)] : termWhy[std::size_t(k % 2)] },
                { "brand_name", k % 4 == 2 ? "Coast Café" : "Azure Bistro" },
                { "branch_name", branchNames[std::size_t((k * 3) % 4)] }, { "ihalvern_id", number },
                { "tenant_id", kTrainingTenant } });
    }
    // Rows the filters never count: another spelling of the reason, and no branch.
    exits.push_back(Json { { "id", trainingId("exit", 90) }, { "ter_date", trainingDay(-40) },
        { "ter_reason", "Resignation" }, { "reason", "" }, { "brand_name", "Azure Bistro" },
        { "branch_name", "Marina" }, { "ihalvern_id", nullptr }, { "tenant_id", kTrainingTenant } });
    exits.push_back(Json { { "id", trainingId("exit", 91) }, { "ter_date", trainingDay(-70) },
        { "ter_reason", "termination" }, { "reason", "" }, { "brand_name", "Azure Bistro" },
        { "branch_name", "  " }, { "ihalvern_id", nullptr }, { "tenant_id", kTrainingTenant } });
}

// The quarter, notes and moment of the seeded reviews, newest first, and a few halves.
void trainingReviews(DemoTables& t)
{
    static constexpr std::array<const char*, 5> notes { "Great with guests; ready to train new joiners.",
        "Reliable on busy nights.", "", "Needs to work on punctuality.", "Keeps the station spotless." };
    static constexpr std::array<double, 10> ratings { 4.5, 4.0, 3.5, 5.0, 2.5, 3.0, 4.0, 3.5, 4.5, 3.0 };
    const QDate today = platform::clock().nowLocal().date();
    int k = 0;
    for (Json& r : t.ensure("performance_reviews")) {
        const QDate when = today.addDays(-9 * k - 2);
        if (!r.contains("quarter"))
            r["quarter"]
                = QStringLiteral("Q%1 %2").arg((when.month() - 1) / 3 + 1).arg(when.year()).toStdString();
        if (!r.contains("notes"))
            r["notes"] = notes[std::size_t(k % 5)];
        if (!r.contains("created_at"))
            r["created_at"] = trainingAgo((9LL * k + 2) * 86400LL);
        if (k < int(ratings.size()))
            r["rating"] = ratings[std::size_t(k)];
        ++k;
    }
}

void trainingSeed(DemoTables& t)
{
    trainingPrograms(t);
    trainingSessions(t);
    trainingLeavers(t);
    trainingReviews(t);
}

// Hires per calendar year: the roster's hire dates, over a steady base for earlier years.
Json trainingHiresByYear(const Json&)
{
    std::map<int, int> hires;
    const int year = platform::clock().nowLocal().date().year();
    for (int y = year - 3; y <= year; ++y)
        hires[y] = 18 + (y % 4) * 3;
    for (const Json& e : DemoStore::tables().rows("employees")) {
        const QDate d = QDate::fromString(rowText(e, "hire_date").left(10), Qt::ISODate);
        if (d.isValid())
            ++hires[d.year()];
    }
    Json out = Json::array();
    for (const auto& [y, n] : hires)
        out.push_back(Json { { "yr", y }, { "hires", n } });
    return out;
}

} // namespace

QUILLORA_DEMO_SEEDER(97_training, trainingSeed)
QUILLORA_DEMO_RPC(quillora_hires_by_year, trainingHiresByYear)

} // namespace app

// What the database fills in on insert: a new programme is active, a new session scheduled.
QUILLORA_DEMO_INSERT_DEFAULTS(training_programs, [](app::Json& row) {
    if (!row.contains("is_active") || row["is_active"].is_null())
        row["is_active"] = true;
})
QUILLORA_DEMO_INSERT_DEFAULTS(training_sessions, [](app::Json& row) {
    if (!row.contains("status") || row["status"].is_null())
        row["status"] = "scheduled";
})
QUILLORA_DEMO_INSERT_DEFAULTS(training_enrollments, [](app::Json& row) {
    if (!row.contains("enrolled_at") || row["enrolled_at"].is_null())
        row["enrolled_at"] = app::DemoStore::_nowIso();
})
