/*
 * Offers swap intervals to the callback and stops at the first one accepted: -1, then 1, for a
 * display with VSync, otherwise just 0.
 */
#include "app/swap_interval.h"

#include <initializer_list>

int applySwapInterval(bool onDisplay, bool vsync, const std::function<bool(int interval)>& setInterval) {
    constexpr int adaptive = -1, everyRefresh = 1, unpaced = 0;
    const auto wanted = onDisplay && vsync ? std::initializer_list<int>{adaptive, everyRefresh}
                                           : std::initializer_list<int>{unpaced};
    for (int interval : wanted)
        if (setInterval(interval)) return interval;
    return noSwapIntervalSet;
}
