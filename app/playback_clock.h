#pragma once
// The show's time base over a clock: the show time is the clock's time since the show
// started, less the time it spent paused. Seeking moves it to another show time, paused or
// not. Like the clock, the arithmetic is unsigned and wraps, so a show that starts later
// than time 0 of its clock (--start) needs no special case.

#include <cstdint>

class Clock;

class PlaybackClock {
public:
    explicit PlaybackClock(const Clock& clock) : clock_(clock) {}

    // The show is at `showMs` now and runs.
    void start(std::uint32_t showMs);
    std::uint32_t showTime() const;

    // Pausing twice, or resuming a running show, changes nothing.
    void pause();
    void resume();
    bool paused() const { return paused_; }
    // The show is at `showMs` now; a paused show stays paused there.
    void seek(std::uint32_t showMs);

    // The clock's time at which the show was (or would have been) at time 0.
    std::uint32_t startTime() const;

private:
    const Clock& clock_;
    std::uint32_t startTime_ = 0;
    bool paused_ = false;
    std::uint32_t heldTime_ = 0;  // the show time while paused
};
