#pragma once

// The one place where the native plug-ins register and where the application finds
// them. The host asks for the registrar of each plug-in by name and runs that
// plug-in's registration entry with it; the application then asks here whether a
// plug-in is present and reaches it by name.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registrar {

// One plug-in's registrar; lives for the whole process.
class PluginRegistrar {
public:
    explicit PluginRegistrar(std::string name)
        : _name(std::move(name))
    {
    }

    const std::string& name() const { return _name; }
    bool registered() const { return _registered; }

    // What the plug-in offers the application once registered, read when asked (so a
    // service replaced later is the one found); set by its entry.
    void offer(std::function<void*()> accessor) { _accessor = std::move(accessor); }
    void* instance() const { return _accessor ? _accessor() : nullptr; }

private:
    friend void registerPlugin(std::string_view, PluginRegistrar*);
    std::string _name;
    bool _registered = false;
    std::function<void*()> _accessor;
};

using RegistrationEntry = std::function<void(PluginRegistrar&)>;

// The registrar of the plug-in `name` (created on first use).
PluginRegistrar* registrarFor(std::string_view name);

// A plug-in layer names its registration entry here (in place of a built-in one, see
// builtInRegistrationEntry). A plug-in registered without an entry is recorded and
// does nothing more.
void setRegistrationEntry(std::string_view name, RegistrationEntry entry);

// The entries of the platform layers that are plug-ins of this program; empty for a
// name without one.
RegistrationEntry builtInRegistrationEntry(std::string_view name);

// Runs the registration entry of `name` with `registrar` (registrarFor(name) when
// null) and records the registration; a second registration of a name is ignored.
void registerPlugin(std::string_view name, PluginRegistrar* registrar);

// The plug-ins registered so far, in the order they registered.
std::vector<std::string> registeredPlugins();
bool isRegistered(std::string_view name);
// The instance a registered plug-in offers, or null.
void* plugin(std::string_view name);
template <typename T> T* pluginAs(std::string_view name)
{
    return static_cast<T*>(plugin(name));
}

// Forgets every registration and every entry set with setRegistrationEntry; for tests.
void resetForTests();

} // namespace platform::registrar
