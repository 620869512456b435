#pragma once

// The native plug-ins the host registers on the engine, in their fixed order.

#include <array>
#include <string_view>

namespace host {

class Engine;

struct NativePlugin {
    std::string_view kind; // what the application uses it for
    std::string_view registrationName; // the name it registers under
};

inline constexpr std::array<NativePlugin, 8> kNativePlugins { {
    { "app links", "app_links" },
    { "connectivity", "connectivity" },
    { "file selection", "file_selection" },
    { "push core", "push_core" },
    { "geolocation", "geolocation" },
    { "local authentication", "local_auth" },
    { "printing", "printing" },
    { "URL launching", "url_launcher" },
} };

// For each plug-in in order: its registrar from the engine, handed to its entry.
void RegisterNativePlugins(Engine& engine);

} // namespace host
