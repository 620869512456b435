// The registration entries of the platform layers that the host registers as native
// plug-ins. Each offers the layer's installed service; the application finds it
// through the registrar by the plug-in's name.

#include "platform/connectivity/connectivity.h"
#include "platform/launcher/launcher.h"
#include "platform/pickers/pickers.h"
#include "platform/registrar/plugin_registrar.h"

namespace platform::registrar {

RegistrationEntry builtInRegistrationEntry(std::string_view name)
{
    if (name == "connectivity")
        return [](PluginRegistrar& r) {
            r.offer([] { return static_cast<void*>(&connectivity::connectivity()); });
        };
    if (name == "file_selection")
        return [](PluginRegistrar& r) { r.offer([] { return static_cast<void*>(&pickers::pickers()); }); };
    if (name == "url_launcher")
        return [](PluginRegistrar& r) { r.offer([] { return static_cast<void*>(&launcher::launcher()); }); };
    // app_links, push_core, geolocation, local_auth and printing: registered by name.
    return {};
}

} // namespace platform::registrar
