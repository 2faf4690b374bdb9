#include "app/playback_clock.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One step of a session: the clock moves to `clockMs`, then `action` happens, and the show
// is then at `showMs`.
struct Step {
    std::uint32_t clockMs;
    const char* action;  // "start N", "pause", "resume", "seek N" or "" (time passes)
    std::uint32_t showMs;
    bool paused;
};

void play(const std::vector<Step>& steps) {
    VirtualClock clock;
    PlaybackClock playback(clock);
    for (const Step& s : steps) {
        clock.set(s.clockMs);
        const std::string action = s.action;
        if (action.rfind("start ", 0) == 0) playback.start(static_cast<std::uint32_t>(std::stoul(action.substr(6))));
        if (action == "pause") playback.pause();
        if (action == "resume") playback.resume();
        if (action.rfind("seek ", 0) == 0) playback.seek(static_cast<std::uint32_t>(std::stoul(action.substr(5))));
        EXPECT_EQ(playback.showTime(), s.showMs) << "at clock " << s.clockMs << " after \"" << action << "\"";
        EXPECT_EQ(playback.paused(), s.paused) << "at clock " << s.clockMs;
        // Show time 0 lies where the show time says, paused or not.
        EXPECT_EQ(s.clockMs - playback.startTime(), s.showMs) << "at clock " << s.clockMs;
    }
}

TEST(PlaybackClock, PausedTimeStandsStillAndIsLeftOut) {
    play({
        {3500, "start 0", 0, false},
        {4000, "", 500, false},
        {4000, "pause", 500, true},
        {9000, "", 500, true},
        {9000, "pause", 500, true},  // twice changes nothing
        {9000, "resume", 500, false},
        {9100, "", 600, false},
        {9100, "resume", 600, false},  // a running show goes on as it was
        {9200, "", 700, false},
    });
}

TEST(PlaybackClock, SeeksMoveTheShowPausedOrNot) {
    play({
        {1000, "start 0", 0, false},
        {2000, "seek 7000", 7000, false},
        {2500, "", 7500, false},
        {2500, "seek 2500", 2500, false},  // back
        {3000, "pause", 3000, true},
        {8000, "seek 10000", 10000, true},  // a paused show stays paused at the new time
        {9000, "", 10000, true},
        {9000, "resume", 10000, false},
        {9040, "", 10040, false},
    });
}

// A show that begins later than the clock's own time 0 wraps the start below it.
TEST(PlaybackClock, AStartLaterInTheShowThanTheClockWrapsTheStartTime) {
    play({
        {0, "start 120000", 120000, false},
        {20, "", 120020, false},
        {20, "pause", 120020, true},
        {500, "resume", 120020, false},
        {520, "", 120040, false},
    });
}

}  // namespace
