#pragma once

// The access tables of the demo company: roles with their matrices, the members with
// their roles and profiles, join requests, company names and pending record edits.

#include <QString>

namespace app {

// The account the demo runs as: the owner's membership row carries this user id, so
// the access screens can tell the demo user's own row from the others.
QString demoOwnerUserId();

} // namespace app
