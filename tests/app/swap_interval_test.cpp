/*
 * Runs applySwapInterval through a table of cases, a lambda playing the driver, and checks both
 * the intervals requested and the one reported.
 */
#include "app/swap_interval.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

struct Case {
    const char* name;
    bool onDisplay;
    bool vsync;
    std::set<int> driverTakes;
    // Requests in order, refused ones included: a driver taking {0, 1} refuses -1, so 1 follows.
    std::vector<int> asked;
    int result;
};

// The rows expecting only 0 offer -1 and 1 too, so a refusal can't be what leads there.
const Case cases[] = {
    {"on a display, adaptive offered", true, true, {-1, 0, 1}, {-1}, -1},
    {"on a display, adaptive refused", true, true, {0, 1}, {-1, 1}, 1},
    {"on a display, nothing taken", true, true, {}, {-1, 1}, noSwapIntervalSet},
    {"on a display, VSync off", true, false, {-1, 0, 1}, {0}, 0},
    {"on the virtual clock", false, true, {-1, 0, 1}, {0}, 0},
    {"on the virtual clock, VSync off", false, false, {-1, 0, 1}, {0}, 0},
};

TEST(SwapInterval, WaitsForTheRefreshOnlyOnADisplayWithVSyncPreferringAdaptive) {
    for (const Case& c : cases) {
        std::vector<int> asked;
        const int result = applySwapInterval(c.onDisplay, c.vsync, [&](int interval) {
            asked.push_back(interval);
            return c.driverTakes.count(interval) > 0;
        });
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
}

}  // namespace
