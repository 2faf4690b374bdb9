/*
 * Reads the viewer's wall clock from SDL's millisecond tick counter.
 */
#include "platform/clock.h"

#include <SDL2/SDL_timer.h>

std::uint32_t WallClock::nowMs() const { return SDL_GetTicks(); }
