/*
 * Registers the table's plug-ins on the engine in table order, each with the registrar the engine
 * returns for its name.
 */
#include "host/core/native_plugins.h"

#include "host/core/engine.h"

#include <string>

namespace host {

void RegisterNativePlugins(Engine& engine)
{
    for (const NativePlugin& plugin : kNativePlugins) {
        const std::string name(plugin.registrationName);
        engine.RegisterPlugin(name, engine.GetRegistrarForPlugin(name));
    }
}

} // namespace host
