#pragma once
// The browser's side of the show window: the page's canvas and its WebGL 1 context.

// Keeps each frame in the canvas after it is shown, so the page can read it back (the
// snapshots); it costs a copy per frame, so only asked for there. Takes effect at the next
// openShowWindow.
void keepCanvasFrames(bool keep);
