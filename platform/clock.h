#pragma once
// The one time source of the frame driver: the wall clock for a viewer, a virtual clock
// for the headless modes and the capture to video.

#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary origin; wraps like a 32-bit counter.
    virtual std::uint32_t nowMs() const = 0;
};

class WallClock : public Clock {
public:
    std::uint32_t nowMs() const override;
};

// Time moves only when told to.
class VirtualClock : public Clock {
public:
    std::uint32_t nowMs() const override { return now_; }
    void set(std::uint32_t ms) { now_ = ms; }
    void advance(std::uint32_t ms) { now_ += ms; }

private:
    std::uint32_t now_ = 0;
};
