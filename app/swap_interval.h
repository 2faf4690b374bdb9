#pragma once
// How the show's buffer swaps are paced. Played on a display with VSync on, a swap waits for
// the screen's refresh, so motion is even at the monitor's rate: adaptive where the driver
// offers it (a frame that misses a refresh is shown at once instead of a whole refresh
// later), else every refresh. With VSync off, and on the virtual clock (the timedemo,
// snapshots, capture), swaps are not paced at all.

#include <functional>

// The driver's own pacing stays: it took none of the intervals asked for.
constexpr int noSwapIntervalSet = -2;

// Asks `setInterval` for the intervals in order of preference (it returns whether it took
// one) and returns the interval it took, or noSwapIntervalSet.
int applySwapInterval(bool onDisplay, bool vsync, const std::function<bool(int interval)>& setInterval);
