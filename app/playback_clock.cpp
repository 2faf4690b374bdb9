/*
 * Keeps one reference per state, the start time while running and the held show time while paused;
 * pausing and resuming convert one into the other.
 */
#include "app/playback_clock.h"

#include "platform/clock.h"

void PlaybackClock::start(std::uint32_t showMs) {
    paused_ = false;
    startTime_ = clock_.nowMs() - showMs;
}

std::uint32_t PlaybackClock::showTime() const { return paused_ ? heldTime_ : clock_.nowMs() - startTime_; }

void PlaybackClock::pause() {
    if (paused_) return;
    // Has to come before paused_ is set, or showTime would return the old heldTime_.
    heldTime_ = showTime();
    paused_ = true;
}

void PlaybackClock::resume() {
    if (!paused_) return;
    paused_ = false;
    startTime_ = clock_.nowMs() - heldTime_;
}

void PlaybackClock::seek(std::uint32_t showMs) {
    if (paused_)
        heldTime_ = showMs;
    else
        startTime_ = clock_.nowMs() - showMs;
}

std::uint32_t PlaybackClock::startTime() const { return paused_ ? clock_.nowMs() - heldTime_ : startTime_; }
