#pragma once
// The show played on the virtual clock at the capture's frame rate, every frame handed to
// FFmpeg or to the PNG folder, the sound to the same place, cut to the frames.

#include "app/command_line.h"
#include "app/frame_driver.h"
#include "platform/clock.h"

// `frameWidth` × `frameHeight`: the window's frame, which holds the show's picture.
// Returns the exit status.
int playCapture(const Options& options, FrameDriver::Services services, VirtualClock& clock, int frameWidth,
                int frameHeight);
