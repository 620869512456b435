/*
 * Gives each loader its own shared counters, which running loads keep alive.
 */
#include "app/widgets/screen_load.h"

namespace app {

ScreenLoad::ScreenLoad()
    : _state(std::make_shared<State>())
{
}

} // namespace app
