#pragma once
// Keeps the driver at most a few frames behind the program. Some drivers (Mesa's software
// rasteriser with no window to show on, for one) let the program queue frame after frame
// without ever waiting, then stall for all of them at once: the picture falls a second
// behind the music and a timed frame takes as long as sixty. A fence closes every frame;
// the program waits for the one `limit` frames back, as a swap chain would.

#include <SDL2/SDL_opengl.h>

#include <array>
#include <cstddef>

class FramesInFlight {
public:
    static constexpr std::size_t limit = 2;

    // Waits with the fence calls of glDispatch; without a context offering GL_ARB_sync (and
    // the table loaded for it by the time frames end) nothing is waited.
    FramesInFlight();
    // Deletes the fences while the context is still current.
    void release();

    // Called after each frame is handed to the driver.
    void frameEnded();

    std::size_t inFlight() const { return count_; }
    bool active() const;

private:
    bool offered_;
    std::array<GLsync, limit + 1> fences_{};  // a ring, oldest at first_
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};
