/*
 * Keeps one process-wide table of registrars, entries and registration order, looked up by plug-in
 * name. Registering marks the registrar, records the name, then runs the entry set for that name
 * or else the built-in one. An entry has to be set before its plug-in registers, because a
 * repeated registration returns early without running it.
 */
#include "platform/registrar/plugin_registrar.h"

#include <map>
#include <memory>

namespace platform::registrar {

namespace {

struct Registry {
    std::map<std::string, std::unique_ptr<PluginRegistrar>, std::less<>> registrars;
    std::map<std::string, RegistrationEntry, std::less<>> entries;
    std::vector<std::string> order;
};

// Touched on the UI thread only, like every other plug-in call.
Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

PluginRegistrar* registrarFor(std::string_view name)
{
    auto& registrars = registry().registrars;
    auto it = registrars.find(name);
    if (it == registrars.end())
        it = registrars.emplace(std::string(name), std::make_unique<PluginRegistrar>(std::string(name)))
                 .first;
    return it->second.get();
}

void setRegistrationEntry(std::string_view name, RegistrationEntry entry)
{
    registry().entries[std::string(name)] = std::move(entry);
}

void registerPlugin(std::string_view name, PluginRegistrar* registrar)
{
    // A registrar made for another name is swapped for the one stored under `name`.
    if (!registrar || registrar->name() != name)
        registrar = registrarFor(name);
    if (registrar->_registered)
        return;
    // Marked before the entry runs, so an entry that registers its own name again returns at once
    // instead of recursing.
    registrar->_registered = true;
    registry().order.emplace_back(name);
    const auto& entries = registry().entries;
    const auto it = entries.find(name);
    // A copy, so the entry may be replaced in the map while it runs.
    const RegistrationEntry entry = it != entries.end() ? it->second : builtInRegistrationEntry(name);
    if (entry)
        entry(*registrar);
}

std::vector<std::string> registeredPlugins()
{
    return registry().order;
}

bool isRegistered(std::string_view name)
{
    const auto& registrars = registry().registrars;
    const auto it = registrars.find(name);
    return it != registrars.end() && it->second->registered();
}

void* plugin(std::string_view name)
{
    const auto& registrars = registry().registrars;
    const auto it = registrars.find(name);
    return it != registrars.end() && it->second->registered() ? it->second->instance() : nullptr;
}

void resetForTests()
{
    Registry& r = registry();
    // Destroys the registrars: pointers obtained from registrarFor dangle after this.
    r.registrars.clear();
    r.entries.clear();
    r.order.clear();
}

} // namespace platform::registrar
