#pragma once
// The show's one window and its OpenGL context.

#include <SDL2/SDL.h>

struct WindowConfig {
    int width = 640;
    int height = 480;
    bool fullscreen = true;  // borderless over the whole screen, display switched to the mode
    // Full screen at the desktop's own resolution, without a mode switch; width and height
    // are then only the size of the window before it fills the screen.
    bool desktop = false;
    // An OpenGL ES 2 context, for the shader renderer, in place of the compatibility profile.
    bool openGlEs = false;
};

// Creates the window with a compatibility-profile context (double buffer, 24 depth bits,
// 8 stencil bits) and makes the context current. False with a reason in SDL_GetError()
// when either cannot be created.
bool openShowWindow(const WindowConfig& config);

// Switches the display to the window's size at 32 bits per pixel; the desktop mode comes
// back when the window closes. Does nothing for a windowed show.
void switchDisplayMode();

// From now on the show draws at `width` × `height` into an offscreen target, which every
// swap places centred in the window's frame (see frame_placement.h). False, with the show
// drawing into the window as before, when the driver cannot make the target.
bool drawOffscreen(int width, int height);
bool drawsOffscreen();
// Places the offscreen picture in the window's back buffer and leaves that bound for
// reading; the next swap shows it. Nothing to do while the show draws into the window.
void presentFrame();

void swapBuffers();

// Deletes the context and the window; the display returns to the desktop mode.
void closeShowWindow();

SDL_Window* showWindow();
