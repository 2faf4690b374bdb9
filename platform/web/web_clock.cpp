#include "platform/clock.h"

#include <emscripten/emscripten.h>

#include <cmath>

// The page's high-resolution clock, milliseconds since the page opened; wrapped like the
// native tick counter.
std::uint32_t WallClock::nowMs() const {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(emscripten_get_now())));
}
