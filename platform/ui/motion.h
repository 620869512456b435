#pragma once

namespace platform::ui {

// True when the environment asks for no animations (QUILLORA_REDUCED_MOTION set to
// anything but "0"; the test main sets it). Read on every call so a tool can switch it.
bool reducedMotion();
// The duration to animate for: `ms`, or 0 when motion is reduced.
int motionMs(int ms);

} // namespace platform::ui
