#pragma once
// The display mode of the show window; effects read it to restore the viewport.

extern int screenWidth;
extern int screenHeight;
