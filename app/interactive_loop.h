#pragma once
// The show in its window on the wall clock: the viewer's keys, focus and resizing, and
// frames whenever nothing waits.

#include "app/frame_driver.h"

// How a run of the show ended.
struct PlayOutcome {
    int status = 0;
    // The data held none of the show's files; told once the window is gone, or the box
    // would hide behind a full-screen window.
    bool dataMissing = false;
};

// Plays until the show ends, the viewer closes it or a signal comes. `fullscreen`: the
// window takes the focus back while the show runs.
PlayOutcome playInteractive(FrameDriver::Services services, bool fullscreen);
