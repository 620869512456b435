#pragma once

// The tenant the session works in, readable below the session state (the demo answers
// scope their rows by it). The session state keeps it here: AppState::tenantId() reads
// this value and every change of the tenant (saved value loaded, bootstrap, demo entry
// and exit, sign-out) writes it. One value for the process, like the tenant's brands.

#include <QString>

namespace app {

// The tenant a fresh install starts with, and the one sign-out returns to.
inline constexpr const char* kDefaultTenant = "00000000-0000-0000-0000-000000000001";

// kDefaultTenant until the session state sets another.
const QString& currentTenantId();
void setCurrentTenantId(const QString& id);

} // namespace app
