/*
 * Answers lookups about the demo's outlets, kitchen and staff from constant tables, with nothing
 * stored between calls. A staff number from 1 to 24 is the key: less one, its quotient by eight
 * gives the outlet and its remainder the position. demoStaffAt goes the opposite way, from outlet
 * and position to the number.
 */
#include "app/demo/demo_people.h"

#include <array>
#include <cstdio>

namespace app {

namespace {

constexpr std::array<const char*, kDemoOutlets> kPeopleOutletIds {
    "de300000-0000-0000-0000-000000000101",
    "de300000-0000-0000-0000-000000000102",
    "de300000-0000-0000-0000-000000000103",
};
constexpr std::array<const char*, kDemoOutlets> kPeopleOutletNames { "Azure Bistro Downtown",
    "Azure Bistro Marina", "Coast Café City Walk" };

constexpr std::array<const char*, 12> kPeopleFirstNames { "Omar", "Nour", "Karim", "Salma", "Youssef",
    "Mariam", "Hassan", "Laila", "Tarek", "Dina", "Mostafa", "Hana" };
constexpr std::array<const char*, 4> kPeopleSurnames { "Adel", "Fathy", "Samir", "Nabil" };
constexpr std::array<const char*, kDemoStaffPerOutlet> kPeoplePositions { "Branch Manager", "Head Chef",
    "Waiter", "Waiter", "Barista", "Cashier", "Steward", "Line Cook" };

// Staff numbers start at 1; a 0 would wrap round to a huge unsigned index.
std::size_t peopleIndex(int n)
{
    return static_cast<std::size_t>(n - 1);
}

} // namespace

const char* demoOutletId(int i)
{
    return kPeopleOutletIds[static_cast<std::size_t>(i % kDemoOutlets)];
}

const char* demoOutletName(int i)
{
    return kPeopleOutletNames[static_cast<std::size_t>(i % kDemoOutlets)];
}

const char* demoFirstName(int i)
{
    return kPeopleFirstNames[static_cast<std::size_t>(i % 12)];
}

const char* demoKitchenId()
{
    return "de300000-0000-0000-0000-000000000190";
}

std::string demoStaffId(int n)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "de3ee000-0000-0000-0000-%012d", n);
    return buf;
}

// Twelve first names and four surnames: the second run of twelve moves the surname on
// by one, so no two of the 24 share a full name.
std::string demoStaffName(int n)
{
    // Number 1 is Omar Adel and number 13 is Omar Fathy: i = 12 gives (12 + 1) % 4 = 1. Without i
    // / 12 both would be Omar Adel.
    const std::size_t i = peopleIndex(n);
    return std::string(kPeopleFirstNames[i % 12]) + " " + kPeopleSurnames[(i + i / 12) % 4];
}

const char* demoStaffPosition(int n)
{
    return kPeoplePositions[peopleIndex(n) % kDemoStaffPerOutlet];
}

int demoStaffOutlet(int n)
{
    return static_cast<int>(peopleIndex(n) / kDemoStaffPerOutlet);
}

int demoStaffAt(int outlet, std::string_view position)
{
    // The first match wins, so "Waiter" gives the earlier of the two. A cashier at outlet 1 is 8 +
    // 5 + 1 = 14.
    for (int k = 0; k < kDemoStaffPerOutlet; ++k)
        if (position == kPeoplePositions[static_cast<std::size_t>(k)])
            return outlet * kDemoStaffPerOutlet + k + 1;
    return 0;
}

std::string demoStaffNameAt(int outlet, std::string_view position)
{
    const int n = demoStaffAt(outlet, position);
    return n ? demoStaffName(n) : std::string();
}

} // namespace app
