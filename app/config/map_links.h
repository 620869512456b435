#pragma once

// Web map search links: the map service's base address is a setting ("links/map_search",
// for example an https address of a map site); without one, or with a base that is not
// https, no link is made.

#include <QString>
#include <QUrl>

namespace app {

inline constexpr const char* kMapSearchSetting = "links/map_search";

// "<base>/maps/search/?api=1&query=<query>", the query percent-encoded; empty when no
// https base is set.
QUrl mapSearchUrl(const QString& query);
// The same for a position, both numbers written in full as plain decimals.
QUrl mapSearchUrl(double latitude, double longitude);

} // namespace app
