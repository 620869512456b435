#pragma once

// The fixed places and people of the demo group: the three outlets and the central
// kitchen, and the staff roster of 24 (eight per outlet, one name each). The seeding
// run, the demo users and the seeded records that name a member of staff all take
// their names from here, so a name means one person everywhere in the demo.

#include <string>
#include <string_view>

namespace app {

inline constexpr int kDemoOutlets = 3;
inline constexpr int kDemoStaffPerOutlet = 8;
inline constexpr int kDemoStaff = kDemoOutlets * kDemoStaffPerOutlet;

// The outlet at position i mod 3: Downtown, Marina, City Walk.
const char* demoOutletId(int i);
const char* demoOutletName(int i);
const char* demoKitchenId();

// The i-th (mod 12) of the twelve first names the staff names are made of; the sample
// guests and review authors use the same list.
const char* demoFirstName(int i);

// Staff member n, from 1 to 24: the first eight work at Downtown, the next eight at
// Marina, the last eight at City Walk.
std::string demoStaffId(int n);
std::string demoStaffName(int n);
const char* demoStaffPosition(int n);
int demoStaffOutlet(int n);
// The number of the first member of staff at `outlet` holding `position`; 0 when the
// outlet has none.
int demoStaffAt(int outlet, std::string_view position);
// The name of that member of staff (empty when there is none).
std::string demoStaffNameAt(int outlet, std::string_view position);

} // namespace app
