#pragma once

// The device's position through QtPositioning is a module of its own, positions.so beside
// the application library, opened the first time a position is asked for: loading it
// with the program would cost every start for what a few screens do.

#include <functional>

namespace platform::geo {

// The system's default position source, one fix at a time.
class PositionFix {
public:
    using Done = std::function<void(bool found, double latitude, double longitude)>;
    virtual ~PositionFix() = default;
    // Asks for one fix within `timeoutMs`; `done` is called once, on the interface thread,
    // unless the source goes first.
    virtual void request(int timeoutMs, Done done) = 0;
};

} // namespace platform::geo

extern "C" {

// A new source of fixes (the caller owns it); null when the system has no position source.
typedef platform::geo::PositionFix* (*QuilloraPositionFix)();

} // extern "C"

#define QUILLORA_POSITION_FIX_SYMBOL "quillora_position_fix"
#define QUILLORA_POSITIONS_MODULE "positions.so"
