#pragma once

// The one registry of screens, keyed by class name ("PettyCashScreen"). Each area
// registers its own screens; the workspace catalogue, the bottom bar, the quick
// actions, the activity sheets and the alerts screen open screens only through it, so
// an entry whose screen is not registered yet can be shown disabled rather than opening
// a stand-in.

#include "app/utils/json.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace app {

// Creates a new instance of a screen. Most screens ignore `args`; the few that are
// opened with arguments read them by name (the receipt review: "table" and "id").
using ScreenFactory = std::function<QWidget*(const Json& args)>;

class ScreenRegistry {
public:
    static ScreenRegistry& instance();

    // Registers (or replaces) the factory of a class name. Returns true so that it can
    // initialise a file-scope constant.
    bool add(const QString& className, ScreenFactory factory);
    // Removes a registration (tests).
    void remove(const QString& className);
    bool has(const QString& className) const;
    // A new instance of the screen, or nullptr when the class is not registered.
    QWidget* create(const QString& className, const Json& args = Json::object()) const;
    // The registered class names, sorted.
    QStringList names() const;

private:
    ScreenRegistry() = default;
    struct Impl;
    Impl& impl() const;
};

// The disabled entry's text for a screen that is not registered.
inline QString notAvailableYetText()
{
    return QStringLiteral("Not available yet");
}

// Pushes `screen` onto the navigator that holds `from`. A null screen (its class is
// not registered) shows "Not available yet" as a snack instead; without a navigator the
// screen is dropped. Returns whether the screen was pushed.
bool openScreen(QWidget* from, QWidget* screen);
// Opens the registered screen of a class name the same way.
bool openScreenNamed(QWidget* from, const QString& className, const Json& args = Json::object());
// Pushes the screen that `make` builds; `make` can build it again, as a registered
// screen can, when a switch of language or theme builds the open screens anew.
bool openScreenBuilt(QWidget* from, std::function<QWidget*()> make);

} // namespace app

// Registers a screen class built with no arguments:
//   QUILLORA_REGISTER_SCREEN(PettyCashScreen)
// placed in the screen's .cpp inside namespace app.
#define QUILLORA_REGISTER_SCREEN(Class)                                                                      \
    namespace {                                                                                              \
    const bool registeredScreen_##Class = ::app::ScreenRegistry::instance().add(                             \
        QStringLiteral(#Class), [](const ::app::Json&) -> QWidget* { return new Class(); });                 \
    }

// Registers a screen class built from the arguments it is opened with; the factory is
// a lambda `[](const ::app::Json& args) -> QWidget* { ... }`:
//   QUILLORA_REGISTER_SCREEN_WITH_ARGS(LeaveDetailScreen,
//       [](const ::app::Json& args) -> QWidget* { return new LeaveDetailScreen(rowText(args, "id")); })
#define QUILLORA_REGISTER_SCREEN_WITH_ARGS(Class, ...)                                                       \
    namespace {                                                                                              \
    const bool registeredScreen_##Class                                                                      \
        = ::app::ScreenRegistry::instance().add(QStringLiteral(#Class), __VA_ARGS__);                        \
    }
