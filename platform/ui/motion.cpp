/*
 * Turns durations into zero while an environment variable is set, non-empty and not "0".
 */
#include "platform/ui/motion.h"

#include <QtGlobal>

namespace platform::ui {

bool reducedMotion()
{
    const QByteArray v = qgetenv("QUILLORA_REDUCED_MOTION");
    return !v.isEmpty() && v != "0";
}

int motionMs(int ms) { return reducedMotion() ? 0 : ms; }

} // namespace platform::ui
