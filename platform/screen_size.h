#pragma once
// The display mode of the show window: set once when the window opens, read by the effects
// that draw into a corner of the frame and restore the full-screen viewport afterwards.

extern int screenWidth;
extern int screenHeight;
