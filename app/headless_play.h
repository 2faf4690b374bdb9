#pragma once
// The show played offscreen on the virtual clock: snapshots at chosen times, or the
// timedemo with its report of frame rates per section.

#include "app/command_line.h"
#include "app/frame_driver.h"
#include "platform/clock.h"

#include <chrono>

// `programStart`: when the program started, for the start-up time the timedemo reports.
// Returns the exit status.
int playHeadless(const Options& options, FrameDriver::Services services, VirtualClock& clock,
                 std::chrono::steady_clock::time_point programStart);
