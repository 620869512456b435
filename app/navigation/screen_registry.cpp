#include "app/navigation/screen_registry.h"

#include "app/l10n/translations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"

#include <QHash>
#include <QWidget>

namespace app {

struct ScreenRegistry::Impl {
    QHash<QString, ScreenFactory> factories;
};

ScreenRegistry& ScreenRegistry::instance()
{
    static ScreenRegistry registry;
    return registry;
}

ScreenRegistry::Impl& ScreenRegistry::impl() const
{
    // Built on first use, so registrations made by static initialisers of any file
    // find it ready whatever the initialisation order.
    static Impl data;
    return data;
}

bool ScreenRegistry::add(const QString& className, ScreenFactory factory)
{
    if (factory)
        impl().factories.insert(className, std::move(factory));
    return true;
}

void ScreenRegistry::remove(const QString& className)
{
    impl().factories.remove(className);
}

bool ScreenRegistry::has(const QString& className) const
{
    return impl().factories.contains(className);
}

QWidget* ScreenRegistry::create(const QString& className, const Json& args) const
{
    const auto it = impl().factories.constFind(className);
    if (it == impl().factories.constEnd())
        return nullptr;
    QWidget* screen = (*it)(args);
    // The same screen can be opened again as it was opened: after a switch of language
    // or theme the navigator builds its pages anew.
    if (screen)
        platform::ui::Navigator::setRenewal(
            screen, [className, args] { return ScreenRegistry::instance().create(className, args); });
    return screen;
}

QStringList ScreenRegistry::names() const
{
    QStringList out = impl().factories.keys();
    out.sort();
    return out;
}

bool openScreen(QWidget* from, QWidget* screen)
{
    if (!screen) {
        platform::ui::showSnack(from, platform::ui::SnackTone::Neutral, app::tr(notAvailableYetText()));
        return false;
    }
    platform::ui::Navigator* nav = platform::ui::Navigator::of(from);
    if (!nav) {
        delete screen;
        return false;
    }
    nav->push(screen);
    return true;
}

bool openScreenBuilt(QWidget* from, std::function<QWidget*()> make)
{
    QWidget* screen = make ? make() : nullptr;
    if (screen)
        platform::ui::Navigator::setRenewal(screen, std::move(make));
    return openScreen(from, screen);
}

bool openScreenNamed(QWidget* from, const QString& className, const Json& args)
{
    return openScreen(from, ScreenRegistry::instance().create(className, args));
}

} // namespace app
